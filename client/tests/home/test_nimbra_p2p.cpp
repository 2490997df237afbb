// The plug-in channel client against a scripted plug-in loaded through the real host layer: the
// argument map of every wrapper, answers and failures, and the fan-out of events to listeners.
#include <QtTest>
#include <stdexcept>

#include "fake_plugin.h"
#include "nimbra_host/binary_messenger.h"
#include "nimbra_host/standard_codec.h"

// The call table of a data-driven test holds the calls themselves.
Q_DECLARE_METATYPE(std::function<void()>)

using fake::EncodableValue;
using fake::map;
using fake::str;

namespace {

// Turns a value into its encoded form, so that expected and sent arguments can be held in a test
// table column and compared as plain byte arrays. The QByteArray copies the data, so it stays
// valid after the encoder's buffer is gone.
QByteArray bytes(const EncodableValue& v) {
  const auto b = nimbra::host::StandardMessageCodec::EncodeMessage(v);
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Names the width explicitly, so that the expected value is a 32-bit integer and not another of
// the number types a value can hold.
EncodableValue i32(int v) { return EncodableValue(int32_t{v}); }

// One call of one listener. The optionals keep a field that was absent from the event apart from
// one that was present but empty.
struct Seen {
  QString who;
  std::optional<QString> pSN;
  std::optional<qint64> type;
  std::optional<QString> pMsg;
  std::optional<QString> mode;
};

}  // namespace

// The plug-in is loaded once and NimbraP2p is static, so subscriptions carry over from one test to
// the next. Listeners are local objects that leave the lists when destroyed, which keeps them from
// hearing the events of later tests.
class TestNimbraP2p : public QObject {
  Q_OBJECT
  QStringList debug_;

 private slots:
  void initTestCase() {
    QVERIFY(fake::load());
    NimbraP2p::debugSink = [this](const QString& line) { debug_ << line; };
  }

  // The sink captures this object, so it is taken away before the object and its list go.
  void cleanupTestCase() { NimbraP2p::debugSink = nullptr; }

  // Qt Test runs this before each data row as well, which the exact call counts below rely on:
  // "destroyPlay all" and "destroyPlay one" use the same method and each expects a single call.
  void init() {
    fake::reset();
    debug_.clear();
  }

  void wrappersSendTheirArgumentMaps_data() {
    QTest::addColumn<std::function<void()>>("call");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("args");
    // The expected map is encoded while the table is built; the call itself is only stored, and
    // runs later in the test function.
    const auto row = [](const char* name, std::function<void()> call, const char* method, const EncodableValue& args) {
      QTest::newRow(name) << call << QString::fromLatin1(method) << bytes(args);
    };
    const EncodableValue cam = map({{"deviceId", str("cam1")}});
    // What a wrapper sends when its caller names no device: destroyPlay() and stopVideo() without
    // an id go out with an empty one.
    const EncodableValue all = map({{"deviceId", str("")}});
    // The caller passes nothing; the three flags come from the wrapper.
    row("APP_init", [] { NimbraP2p::p2pInit(); }, "APP_init",
        map({{"bAutoReconnect", EncodableValue(true)},
             {"nEncryMethodOfMsg", EncodableValue(true)},
             {"nEncryMethodOfAV", EncodableValue(false)}}));
    // The argument is a null value here, not an empty map.
    row("APP_uninit", [] { NimbraP2p::p2pUnInit(); }, "APP_uninit", EncodableValue());
    // The caller gives three values; the wrapper adds localIp as an empty string.
    row("APP_connect", [] { NimbraP2p::p2pConnect("cam1", "a:1,b:2", "K3y"); }, "APP_connect",
        map({{"deviceId", str("cam1")}, {"stunServers", str("a:1,b:2")}, {"accessKey", str("K3y")}, {"localIp", str("")}}));
    row("APP_disconnect", [] { NimbraP2p::p2pDisConnect("cam1"); }, "APP_disconnect", cam);
    row("preparePlay", [] { NimbraP2p::preparePlay("cam1"); }, "preparePlay", cam);
    row("destroyPlay all", [] { NimbraP2p::destroyPlay(); }, "destroyPlay", all);
    row("destroyPlay one", [] { NimbraP2p::destroyPlay("cam1"); }, "destroyPlay", cam);
    // The mute flag travels as the integer 1 or 0, unlike the flags of APP_init, which stay
    // booleans.
    row("startVideo muted", [] { NimbraP2p::startVideo("cam1", 5, true); }, "startVideo",
        map({{"deviceId", str("cam1")}, {"quality", i32(5)}, {"isMute", i32(1)}}));
    row("startVideo sound", [] { NimbraP2p::startVideo("cam1", 2, false); }, "startVideo",
        map({{"deviceId", str("cam1")}, {"quality", i32(2)}, {"isMute", i32(0)}}));
    row("stopVideo all", [] { NimbraP2p::stopVideo(); }, "stopVideo", all);
    row("startAudio", [] { NimbraP2p::startAudio("cam1"); }, "startAudio", cam);
    row("stopAudio", [] { NimbraP2p::stopAudio("cam1"); }, "stopAudio", cam);
    row("changeQuality", [] { NimbraP2p::changeQuality("cam1", 6); }, "changeQuality",
        map({{"deviceId", str("cam1")}, {"quality", i32(6)}}));
    // bOneStep is filled in by the wrapper when the caller leaves it out.
    row("ptzControl", [] { NimbraP2p::ptzControl("cam1", 3); }, "ptzControl",
        map({{"deviceId", str("cam1")}, {"cmd", i32(3)}, {"bOneStep", EncodableValue(false)}}));
    row("startRecord", [] { NimbraP2p::startRecord("cam1", "/r/cam1/"); }, "startRecord",
        map({{"deviceId", str("cam1")}, {"path", str("/r/cam1/")}}));
    row("stopRecord", [] { NimbraP2p::stopRecord("cam1"); }, "stopRecord", cam);
    row("snapshot", [] { NimbraP2p::snapshot("cam1", "/i/cam1/"); }, "snapshot",
        map({{"deviceId", str("cam1")}, {"path", str("/i/cam1/")}}));
    row("changeFocus", [] { NimbraP2p::changeFocus("cam1", 1); }, "changeFocus",
        map({{"deviceId", str("cam1")}, {"focus", i32(1)}}));
    row("getFocus", [] { NimbraP2p::getFocus("cam1"); }, "getFocus", cam);
    // Without a type from the caller the wrapper sends 518.
    row("sendEmptyCommand", [] { NimbraP2p::sendEmptyCommand("cam1"); }, "sendEmptyCommand",
        map({{"deviceId", str("cam1")}, {"msgType", i32(518)}}));
    row("ts2Mp4", [] { NimbraP2p::ts2Mp4("/a.ts", "/a.mp4"); }, "ts2Mp4",
        map({{"inFile", str("/a.ts")}, {"outFile", str("/a.mp4")}}));
    // Level and tag are the wrapper's own; only the message comes from the caller.
    row("nimbraLog", [] { NimbraP2p::nimbraLog("hello"); }, "nimbraLog",
        map({{"level", i32(3)}, {"tag", str("NIMBRA_LOG_TAG")}, {"msg", str("hello")}}));
  }

  void wrappersSendTheirArgumentMaps() {
    QFETCH(std::function<void()>, call);
    QFETCH(QString, method);
    QFETCH(QByteArray, args);
    call();
    QVERIFY(fake::waitCalls(method, 1));
    const auto seen = fake::calls(method);
    // Exactly one call, so a wrapper that sent its message twice would fail even with the right
    // arguments.
    QCOMPARE(seen.size(), size_t{1});
    QCOMPARE(bytes(seen[0].args), args);
  }

  // Integer answers, error answers, answers of the wrong type, and answers for a closed caller.
  void answersArriveQueued() {
    // 2 to the power of 40 does not fit into 32 bits, so the comparison below fails if the answer
    // is narrowed on its way to the caller.
    fake::script("preparePlay", EncodableValue(int64_t{1} << 40));
    fake::script("getFocus", str("not a number"));
    // The third argument makes this an error answer with the code "busy".
    fake::script("startAudio", EncodableValue(), "busy");
    std::optional<qint64> texture;
    QString wrongType, failed;
    bool returned = false, earlyAnswer = false;
    NimbraP2p::preparePlay("cam1", {nullptr, [&](qint64 v) {
                                      // Becomes true, and stays so, if the handler runs while
                                      // preparePlay() is still on the stack. Callers may count on
                                      // their own code after the call running first.
                                      earlyAnswer = earlyAnswer || !returned;
                                      texture = v;
                                    }});
    returned = true;
    // Both handlers write to the same variable, so one comparison shows which of them ran and, for
    // an error, with what code.
    NimbraP2p::getFocus("cam1", {nullptr, [&](qint64) { wrongType = "value"; },
                                 [&](const P2pError& e) { wrongType = e.code; }});
    NimbraP2p::startAudio("cam1", {nullptr, {}, [&](const P2pError& e) { failed = e.code; }});
    // The first field of the callback set is the object the answer belongs to. It is deleted while
    // the answer is still pending, after which neither the value nor the error handler may run.
    auto* gone = new QObject;
    bool goneCalled = false;
    NimbraP2p::stopAudio("cam1", {gone, [&](qint64) { goneCalled = true; }, [&](const P2pError&) { goneCalled = true; }});
    delete gone;
    bool last = false;
    NimbraP2p::stopVideo("cam1", {nullptr, [&](qint64) { last = true; }});
    QVERIFY(fake::waitFor([&] { return last; }));  // answers come in order: all before it are in
    QVERIFY(!earlyAnswer);
    QCOMPARE(texture, std::optional<qint64>(int64_t{1} << 40));
    // The plug-in answered successfully with text; this code comes from the client, which turns an
    // answer it cannot read as an integer into an error.
    QCOMPARE(wrongType, QStringLiteral("not_integer"));
    QCOMPARE(failed, QStringLiteral("busy"));
    QVERIFY(!goneCalled);
  }

  // The plug-in refuses to prepare or to destroy a player: the caller hears the plug-in's own
  // code. A caller's callback that throws is its own failure, not the call's: it is reported to
  // the crash capture as it is, and the call's error handler is not told of a failure.
  void prepareAndDestroyFailuresAndThrowingCallbacks() {
    fake::script("preparePlay", EncodableValue(), "no_device");
    fake::script("destroyPlay", EncodableValue(), "no_player");
    QString prepareError, destroyError;
    NimbraP2p::preparePlay("cam1", {nullptr, [&](qint64) { prepareError = "value"; },
                                    [&](const P2pError& e) { prepareError = e.code; }});
    NimbraP2p::destroyPlay("cam1", {nullptr, [&](qint64) { destroyError = "value"; },
                                    [&](const P2pError& e) { destroyError = e.code; }});
    // Both start empty and are filled by whichever handler runs, so the wait also ends when a
    // value arrives by mistake; the comparisons then show it.
    QVERIFY(fake::waitFor([&] { return !prepareError.isEmpty() && !destroyError.isEmpty(); }));
    QCOMPARE(prepareError, QStringLiteral("no_device"));
    QCOMPARE(destroyError, QStringLiteral("no_player"));

    // Crash reports go into "crash" under the current directory. A fresh directory makes the count
    // below exact and keeps the report out of the working tree.
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    // Replaces the refusal scripted above, so this call succeeds and the only failure is the one
    // the handler throws.
    fake::script("preparePlay", EncodableValue(int64_t{3}));
    bool answered = false;
    QString reported;
    NimbraP2p::preparePlay("cam1", {nullptr,
                                    [&](qint64) {
                                      answered = true;
                                      throw std::runtime_error("the caller's own failure");
                                    },
                                    [&](const P2pError& e) { reported = e.code; }});
    const bool arrived = fake::waitFor([&] { return answered; });
    // One more round of events, so that an error call queued behind the exception would arrive
    // before its absence is checked.
    QCoreApplication::processEvents();
    // Put back before the checks, because a failed QVERIFY returns from the function at once.
    QDir::setCurrent(before);
    QVERIFY(arrived);
    QCOMPARE(reported, QString());
    const QStringList reports = QDir(cwd.filePath("crash")).entryList(QDir::Files);
    QCOMPARE(reports.size(), 1);
    QFile report(QDir(cwd.filePath("crash")).filePath(reports[0]));
    QVERIFY(report.open(QIODevice::ReadOnly));
    QVERIFY(report.readAll().contains("the caller's own failure"));
  }

  void eventsReachListenersInOrder() {
    QVERIFY(openChannels());
    std::vector<Seen> seen;
    P2pMsgFunction a([&](auto pSN, auto type, auto pMsg, auto mode) { seen.push_back({"a", pSN, type, pMsg, mode}); });
    P2pMsgFunction b([&](auto pSN, auto type, auto pMsg, auto mode) { seen.push_back({"b", pSN, type, pMsg, mode}); });
    // Registered in the opposite order to their declaration, so the result b, a can only come from
    // the order of registration.
    QVERIFY(NimbraP2p::registerMsgCallback(&b));
    QVERIFY(NimbraP2p::registerMsgCallback(&a));
    QVERIFY(!NimbraP2p::registerMsgCallback(&b));  // once only, order kept
    // Removing a null listener is refused with false.
    QVERIFY(!NimbraP2p::unRegisterMsgCallback(nullptr));
    const int before = NimbraP2p::msgCallbackCount();

    // The state number and the mode reach listeners as text, "10" and "2", while the event type
    // 153 is an integer. The checks follow without a wait, as the listeners have run when this
    // returns.
    QVERIFY(fake::emitState("cam1", 10, 2));
    QCOMPARE(seen.size(), size_t{2});
    QCOMPARE(seen[0].who, QStringLiteral("b"));
    QCOMPARE(seen[1].who, QStringLiteral("a"));
    QCOMPARE(seen[1].pSN, std::optional<QString>("cam1"));
    QCOMPARE(seen[1].type, std::optional<qint64>(153));
    QCOMPARE(seen[1].pMsg, std::optional<QString>("10"));
    QCOMPARE(seen[1].mode, std::optional<QString>("2"));

    // Without a device id the event still reaches everyone, with the id absent.
    seen.clear();
    QVERIFY(fake::emitEvent(map({{"nMsgType", i32(279)}, {"pMsg", str("1")}})));
    QCOMPARE(seen.size(), size_t{2});
    // Absent fields arrive as empty optionals, not as empty strings.
    QVERIFY(!seen[0].pSN);
    QVERIFY(!seen[0].mode);
    QCOMPARE(NimbraP2p::msgCallbackCount(), before);
  }

  // Wrong value types, a throwing listener, a registration during the dispatch: the rest of that
  // dispatch is skipped, the failure is printed and logged, and the next event is handled afresh.
  void failedDispatchesStopAndAreLogged_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("prefix");
    // The number picks the misbehaviour in the test below. Kinds 0, 3 and 5 are malformed events,
    // 4 is an error on the stream, and 1 and 2 come from the listener itself.
    QTest::newRow("integer pMsg") << 0 << "msgEventChannel: ";
    QTest::newRow("listener throws") << 1 << "msgEventChannel: ";
    QTest::newRow("registers during dispatch") << 2 << "msgEventChannel: ";
    QTest::newRow("not a map") << 3 << "msgEventChannel: ";
    QTest::newRow("stream error") << 4 << "msgEventChannel: ";
    QTest::newRow("av string avType") << 5 << "avEventChannel: ";
  }

  void failedDispatchesStopAndAreLogged() {
    QFETCH(int, kind);
    QFETCH(QString, prefix);
    QVERIFY(openChannels());
    QStringList calls;
    P2pMsgFunction late([&](auto...) { calls << "late"; });
    bool armed = true;  // misbehaves on the first event only
    P2pMsgFunction first([&](auto...) {
      calls << "first";
      // The exchange yields true on the first call only and disarms the listener. For kind 1 the
      // first event throws, while the second passes through and shows that the channel recovered.
      if (!std::exchange(armed, false)) return;
      if (kind == 1) throw std::runtime_error("listener broke");
      if (kind == 2) NimbraP2p::registerMsgCallback(&late);
    });
    P2pMsgFunction second([&](auto...) { calls << "second"; });
    P2pAvFunction avFirst([&](auto...) { calls << "avFirst"; });
    NimbraP2p::registerMsgCallback(&first);
    NimbraP2p::registerMsgCallback(&second);
    NimbraP2p::registerAvCallback(&avFirst);

    switch (kind) {
      case 0:
        QVERIFY(fake::emitEvent(map({{"pSN", str("cam1")}, {"nMsgType", i32(153)}, {"pMsg", i32(10)}})));
        // The event is rejected while its fields are read, so not even the first listener is
        // called.
        QCOMPARE(calls, QStringList());
        break;
      case 1:
      case 2:
        QVERIFY(fake::emitState("cam1", 1));
        // The first listener had already run when the dispatch broke off; the second is skipped
        // for this event.
        QCOMPARE(calls, QStringList{"first"});
        break;
      case 3:
        QVERIFY(fake::emitEvent(str("just text")));
        QCOMPARE(calls, QStringList());
        break;
      case 4:
        // Sends an error down the event stream in place of an event. Its code has to turn up in
        // the logged text below.
        QVERIFY(fake::control("emitError", map({{"channel", str("nimbra_msg_callback")}, {"code", str("E42")}}))
                    .Get<bool>());
        QCOMPARE(calls, QStringList());
        break;
      case 5:
        // The same type check on the media channel: avType must be an integer, and the failure
        // carries that channel's prefix.
        QVERIFY(fake::emitEvent(map({{"pSN", str("cam1")}, {"avType", str("1")}}), "nimbra_av_callback"));
        QCOMPARE(calls, QStringList());
        break;
    }
    QVERIFY(fake::waitCalls("nimbraLog", 1));
    const QString logged = fake::calls("nimbraLog")[0].text("msg");
    QVERIFY2(logged.startsWith(prefix), qPrintable(logged));
    // The very same line goes to the debug sink and to the plug-in's log.
    QVERIFY(debug_.contains(logged));
    if (kind == 4) QVERIFY(logged.contains("E42"));

    // The subscription stays: the next event goes to every listener again.
    calls.clear();
    // Only kind 2 tried to add this listener. Taking it out here lets all kinds expect the same
    // three calls.
    NimbraP2p::unRegisterMsgCallback(&late);
    QVERIFY(fake::emitState("cam1", 1));
    QVERIFY(fake::emitEvent(map({{"pSN", str("cam1")}, {"avType", i32(1)}}), "nimbra_av_callback"));
    QCOMPARE(calls, (QStringList{"first", "second", "avFirst"}));
  }

  // A later p2pInit listens anew; the plug-in keeps only the newest listener, so an event is
  // still handled once.
  void newestSubscriptionWins() {
    QVERIFY(openChannels());
    const int listensBefore = fake::listens("nimbra_msg_callback");
    QVERIFY(openChannels());
    // The second opening subscribes again instead of reusing the first subscription. If the older
    // one were still served, the count below would be 2.
    QCOMPARE(fake::listens("nimbra_msg_callback"), listensBefore + 1);
    int count = 0;
    P2pMsgFunction l([&](auto...) { ++count; });
    NimbraP2p::registerMsgCallback(&l);
    QVERIFY(fake::emitState("cam1", 1));
    QCOMPARE(count, 1);
  }

  void destroyedListenersLeaveTheLists() {
    // Compared as differences, so the test does not depend on listeners that others have
    // registered.
    const int msgs = NimbraP2p::msgCallbackCount();
    const int avs = NimbraP2p::avCallbackCount();
    {
      P2pMsgFunction m([](auto...) {});
      P2pAvFunction a([](auto...) {});
      NimbraP2p::registerMsgCallback(&m);
      NimbraP2p::registerAvCallback(&a);
      QCOMPARE(NimbraP2p::msgCallbackCount(), msgs + 1);
    }
    QCOMPARE(NimbraP2p::msgCallbackCount(), msgs);
    QCOMPARE(NimbraP2p::avCallbackCount(), avs);
  }

  // A messenger that stands in for the host's for a while (a benchmark's, watching the calls) and
  // goes before the process ends: the channels subscribed through it unsubscribe through it while
  // it still exists, so that nothing is left pointing at it when the process's static objects go;
  // afterwards the channels work on the host's messenger again.
  void aStandInMessengerTakesItsChannelsWithIt() {
    QStringList unsubscribed;  // outlives the messenger
    int calls = 0;
    {
      PassingMessenger standIn(NimbraP2p::host()->messenger(), &calls, &unsubscribed);
      const NimbraP2p::MessengerOverride use(&standIn);
      QVERIFY(openChannels());
      QVERIFY(calls > 0);
      QVERIFY(unsubscribed.isEmpty());
    }
    // Sorted, so that the order in which the two channels unsubscribe does not matter.
    unsubscribed.sort();
    QCOMPARE(unsubscribed, (QStringList{NimbraP2p::kAvChannel, NimbraP2p::kMsgChannel}));
    QVERIFY(openChannels());
    int events = 0;
    P2pMsgFunction l([&](auto...) { ++events; });
    NimbraP2p::registerMsgCallback(&l);
    // Reopening went through the host's messenger, and a count of exactly 1 shows that the event
    // arrives and is not handled twice.
    QVERIFY(fake::emitState("cam1", 1));
    QCOMPARE(events, 1);
  }

 private:
  // Passes everything on to another messenger; counts the calls and notes each channel whose
  // handler is taken away.
  class PassingMessenger : public nimbra::host::BinaryMessenger {
   public:
    // The three pointers are borrowed, so the messenger behind it, the counter and the list must
    // outlive this object.
    PassingMessenger(nimbra::host::BinaryMessenger* inner, int* calls, QStringList* unsubscribed)
        : inner_(inner), calls_(calls), unsubscribed_(unsubscribed) {}
    // The method is const, but the counter lives with the caller and is changed through the
    // pointer, so no mutable member is needed.
    void Send(const std::string& channel, const uint8_t* message, size_t size,
              nimbra::host::BinaryReply reply) const override {
      ++*calls_;
      inner_->Send(channel, message, size, std::move(reply));
    }
    void SetMessageHandler(const std::string& channel, nimbra::host::BinaryMessageHandler handler) override {
      // An empty handler is how a channel is unsubscribed. The test has to come before the handler
      // is moved on, since a moved-from function may look empty in any case.
      if (!handler) *unsubscribed_ << QString::fromStdString(channel);
      inner_->SetMessageHandler(channel, std::move(handler));
    }

   private:
    nimbra::host::BinaryMessenger* inner_;
    int* calls_;
    QStringList* unsubscribed_;
  };

  // p2pInit and its answer: both subscriptions are made when it completes.
  static bool openChannels() {
    // The flag is set by the answer, which arrives only while waitFor() runs the event loop.
    // Returns false if the answer or either subscription fails to come in time; the second wait
    // starts only after the first has succeeded.
    bool done = false;
    NimbraP2p::p2pInit({nullptr, [&](qint64) { done = true; }});
    return fake::waitFor([&] { return done; }) && fake::waitFor([] {
             return fake::listens("nimbra_msg_callback") > 0 && fake::listens("nimbra_av_callback") > 0;
           });
  }
};

QTEST_MAIN(TestNimbraP2p)
#include "test_nimbra_p2p.moc"
