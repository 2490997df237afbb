/*
 * Drives the P2P plug-in through one method channel and receives its events through two event
 * channels. The wrappers pack their arguments and go through callInt or callDone to invoke(),
 * which brings the answer or failure back through deliver() to the caller's reply. The answer
 * handler of p2pInit subscribes to the events; onMsgEvent and onAvEvent then decode them and fan
 * them out to the registered listeners. The state is file-wide and has no locks, so calls and
 * registrations belong on the UI thread. At exit, closeOpenPlugin closes a plug-in that is still
 * open.
 */
#include "nimbra_p2p/nimbra_p2p.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/crash_capture.h"
#include "nimbra_host/event_channel.h"
#include "nimbra_host/method_channel.h"
#include "qt_host.h"

using nimbra::host::EncodableMap;
using nimbra::host::EncodableValue;

namespace {

// The channels on the current messenger; remade when the messenger changes and dropped before the
// host goes, so that no channel outlives the messenger it points at.
struct Channels {
  explicit Channels(nimbra::host::BinaryMessenger* m)
      : messenger(m),
        method(m, NimbraP2p::kMethodChannel.toStdString()),
        msg(m, NimbraP2p::kMsgChannel.toStdString()),
        av(m, NimbraP2p::kAvChannel.toStdString()) {}
  // Not owned; channels() compares it with the wanted messenger to see when the set must be
  // remade.
  nimbra::host::BinaryMessenger* messenger;
  nimbra::host::MethodChannel method;
  nimbra::host::EventChannel msg;
  nimbra::host::EventChannel av;
};

// Owned by the application object as its QObject parent; the destroyed handler in host() sets it
// back to null.
nimbra::host::QtHost* gHost = nullptr;
// While set, it takes the host's place in channels(), and both ensurePlugin and closeOpenPlugin do
// nothing.
nimbra::host::BinaryMessenger* gTestMessenger = nullptr;
std::unique_ptr<Channels> gChannels;
// True only while InvokeMethod is running; deliver() reads it to tell an answer given inside the
// call from a later one.
bool gInCall = false;
bool gPluginLoaded = false;
bool gPluginOpen = false;  // "APP_init" sent and no "APP_uninit" since
// Set by the first loadPlugin whether it succeeds or not, so ensurePlugin does not retry a failed
// load.
bool gPluginTried = false;  // a reply that arrives inside the call is posted instead

// These pointers own nothing: a listener leaves its list in its destructor, so no entry outlives
// its object.
std::vector<P2pMsgListener*> gMsgListeners;
std::vector<P2pAvListener*> gAvListeners;
quint64 gMsgGeneration = 0;  // counts changes of each list, so a dispatch can see one
quint64 gAvGeneration = 0;

void debugLine(const QString& line) {
  qDebug().noquote() << line;
  if (NimbraP2p::debugSink) NimbraP2p::debugSink(line);
}

Channels& channels() {
  nimbra::host::BinaryMessenger* wanted = gTestMessenger ? gTestMessenger : NimbraP2p::host()->messenger();
  // Only the messenger's address is compared. Subscriptions are not carried over to the new
  // channels; events arrive again after the next successful p2pInit.
  if (!gChannels || gChannels->messenger != wanted) {
    // Dropped before the new set is made, so the two never exist side by side.
    gChannels.reset();
    gChannels = std::make_unique<Channels>(wanted);
  }
  return *gChannels;
}

// The explicit size keeps NUL bytes inside the text, where a bare char pointer would end at the
// first one.
QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A null QString becomes an empty string, so the channel carries text in either case.
EncodableValue text(const QString& s) { return EncodableValue(s.toStdString()); }

// An answer of another type than the call's (the only failure of an answer itself).
struct WrongAnswerType : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs an answer on the UI thread: now when the call has returned already, else posted.
void deliver(std::function<void()> task) {
  // Without the posting, a plug-in that answers at once would run the caller's callback before the
  // wrapper had returned, and the caller would see two different orders of events.
  if (!gInCall) return task();
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

// Reached when a reply carries no onError, so that a failed call still leaves a trace.
void unhandledFailure(const QString& method, const P2pError& error) {
  CrashCapture::catchError(QStringLiteral("plug-in call \"%1\" failed: %2").arg(method, error.text()),
                           CrashCapture::currentStack());
}

// Sends one call; `answer` gets the success value, `fail` the failure (both on the UI thread).
void invoke(const QString& method, const EncodableValue& arguments, QPointer<const QObject> context,
            std::function<void(const EncodableValue&)> answer, std::function<void(const P2pError&)> fail) {
  // A QPointer is null both when no context was given and when the object has died since, so the
  // first case is noted now. Without a context the answer is delivered in any case; with one that
  // has died it is dropped silently.
  const bool bound = !context.isNull();
  auto alive = [context, bound] { return !bound || !context.isNull(); };
  auto onError = [method, fail, alive](const P2pError& e) {
    deliver([method, fail, alive, e] {
      if (!alive()) return;
      if (fail) fail(e);
      else unhandledFailure(method, e);
    });
  };
  auto result = std::make_unique<nimbra::host::MethodResultFunctions>(
      [answer, alive, onError](const EncodableValue& value) {
        deliver([answer, alive, onError, value] {
          if (!alive()) return;
          // A wrong answer type goes through onError and so through deliver() again, where the
          // context is checked once more and a missing handler is still reported.
          try {
            if (answer) answer(value);
          } catch (const WrongAnswerType& e) {
            // A wrong answer type fails the call like an error answer.
            onError(P2pError{QStringLiteral("not_integer"), QString::fromUtf8(e.what())});
          } catch (...) {
            // The caller's own callback failed, not the call: reported as what it is.
            CrashCapture::catchCurrentException();
          }
        });
      },
      [onError](const std::string& code, const std::string& message, const EncodableValue&) {
        onError(P2pError{fromStd(code), fromStd(message)});
      },
      [onError, method] {
        onError(P2pError{QStringLiteral("not_implemented"), QStringLiteral("no plug-in handles \"%1\"").arg(method)});
      });
  gInCall = true;
  try {
    channels().method.InvokeMethod(method.toStdString(), arguments, std::move(result));
  } catch (...) {
    // Left set, the flag would make deliver() post every later answer instead of running it
    // directly.
    gInCall = false;
    throw;
  }
  gInCall = false;
}

qint64 integerOf(const EncodableValue& value) {
  if (auto v = value.AsInteger()) return *v;
  throw WrongAnswerType("the answer is not an integer");
}

void callInt(const QString& method, const EncodableValue& arguments, const P2pIntReply& reply) {
  // Copied out because `reply` is only a reference and the answer may come after the caller's
  // object is gone.
  auto onValue = reply.onValue;
  invoke(method, arguments, reply.context,
         [onValue](const EncodableValue& v) {
           // Converted before the callback is looked at, so a wrong type fails the call even when
           // nobody asked for the value.
           const qint64 n = integerOf(v);
           if (onValue) onValue(n);
         },
         reply.onError);
}

void callDone(const QString& method, const EncodableValue& arguments, const P2pDoneReply& reply) {
  auto onDone = reply.onDone;
  invoke(method, arguments, reply.context,
         [onDone](const EncodableValue&) {
           // The answer's value is ignored: any type, null included, counts as success.
           if (onDone) onDone();
         },
         reply.onError);
}

EncodableValue idMap(const QString& deviceId) {
  return EncodableMap{{EncodableValue("deviceId"), text(deviceId.isNull() ? QString() : deviceId)}};
}

EncodableValue with(EncodableValue map, const char* key, EncodableValue value) {
  // Adds the key or replaces its value; std::get throws if the value holds no map. The map is
  // passed through by value so that calls can be chained: with(idMap("cam1"), "quality", 2) gives
  // deviceId "cam1" and quality 2.
  std::get<EncodableMap>(map)[EncodableValue(key)] = std::move(value);
  return map;
}

// The event as a map with text keys; throws when it is not a map or a key is not text.
std::map<std::string, const EncodableValue*> textKeyed(const EncodableValue& event) {
  // The result points into `event` instead of copying its values, so it must not be used after the
  // event is gone.
  const auto* m = event.Get<EncodableMap>();
  if (!m) throw std::runtime_error("the event is not a map");
  std::map<std::string, const EncodableValue*> out;
  for (const auto& [k, v] : *m) {
    const auto* key = k.Get<std::string>();
    if (!key) throw std::runtime_error("the event has a key that is not text");
    out[*key] = &v;
  }
  return out;
}

const EncodableValue* member(const std::map<std::string, const EncodableValue*>& map, const char* key) {
  auto it = map.find(key);
  // A missing key and a null value look the same to the readers, which return nullopt for both and
  // throw only for a value of the wrong type.
  return it == map.end() || it->second->IsNull() ? nullptr : it->second;
}

std::optional<QString> readText(const std::map<std::string, const EncodableValue*>& map, const char* key) {
  const EncodableValue* v = member(map, key);
  if (!v) return std::nullopt;
  const auto* s = v->Get<std::string>();
  if (!s) throw std::runtime_error(std::string("type error: \"") + key + "\" is not a String");
  return fromStd(*s);
}

std::optional<qint64> readInt(const std::map<std::string, const EncodableValue*>& map, const char* key) {
  const EncodableValue* v = member(map, key);
  if (!v) return std::nullopt;
  auto n = v->AsInteger();
  if (!n) throw std::runtime_error(std::string("type error: \"") + key + "\" is not an int");
  return *n;
}

QString describe(const EncodableValue& v);

// Only for the debug output. Maps are described recursively, so one entry avType with the value 2
// gives "{avType: 2}"; types without a branch here, such as lists, become "<value>".
QString describe(const EncodableValue& v) {
  if (v.IsNull()) return QStringLiteral("null");
  if (auto* s = v.Get<std::string>()) return fromStd(*s);
  if (auto n = v.AsInteger()) return QString::number(*n);
  if (auto* b = v.Get<bool>()) return *b ? QStringLiteral("true") : QStringLiteral("false");
  if (auto* d = v.Get<double>()) return QString::number(*d);
  if (auto* m = v.Get<EncodableMap>()) {
    QStringList parts;
    for (const auto& [k, val] : *m) parts << describe(k) + QStringLiteral(": ") + describe(val);
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
  }
  return QStringLiteral("<value>");
}

QString opt(const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); }
QString opt(std::optional<qint64> n) { return n ? QString::number(*n) : QStringLiteral("null"); }

void failure(const QString& prefix, const QString& what) {
  const QString line = prefix + what;
  debugLine(line);
  // This cannot loop: the error handler in nimbraLog is empty, so a log call that fails does not
  // come back here.
  NimbraP2p::nimbraLog(line);
}

// Calls every listener in order; a listener that throws, or a change of the list during the
// dispatch, ends it (the caller reports the failure).
template <class L, class Call>
void fanOut(std::vector<L*>& list, const quint64& generation, Call call) {
  // Each successful add or remove raises the counter. With listeners A, B and C, if A removes
  // itself the counter goes from 5 to 6, and B and C miss this event.
  const quint64 start = generation;
  for (size_t i = 0; i < list.size(); ++i) {
    call(list[i]);
    // Checked after each call and before the next index is used, since an erase shifts the later
    // entries and could skip one. A change made by the last listener throws as well.
    if (generation != start) throw std::runtime_error("concurrent modification of the listener list during dispatch");
  }
}

void onMsgEvent(const EncodableValue& event) {
  // The try covers decoding and dispatch, so a malformed event or a throwing listener is logged
  // and does not reach the channel's code. All members are read before the first listener runs, so
  // a malformed event reaches none of them.
  try {
    const auto map = textKeyed(event);
    debugLine(QStringLiteral("msgEventChannel event: ") + describe(event));
    const auto pSN = readText(map, "pSN");
    const auto nMsgType = readInt(map, "nMsgType");
    const auto pMsg = readText(map, "pMsg");
    // Read as text, unlike nMsgType; an integer here would fail the whole event.
    const auto nConnMode = readText(map, "nConnMode");
    debugLine(opt(pSN) + QStringLiteral("  ") + opt(nMsgType) + QStringLiteral("  ") + opt(pMsg) + QStringLiteral(" ") +
              opt(nConnMode));
    fanOut(gMsgListeners, gMsgGeneration, [&](P2pMsgListener* l) { l->onP2pMessage(pSN, nMsgType, pMsg, nConnMode); });
  } catch (const std::exception& e) {
    failure(QStringLiteral("msgEventChannel: "), QString::fromUtf8(e.what()));
  }
}

void onAvEvent(const EncodableValue& event) {
  // Handled like a message event, but written to the debug output only when it fails.
  try {
    const auto map = textKeyed(event);
    const auto pSN = readText(map, "pSN");
    const auto avType = readInt(map, "avType");
    fanOut(gAvListeners, gAvGeneration, [&](P2pAvListener* l) { l->onP2pAv(pSN, avType); });
  } catch (const std::exception& e) {
    failure(QStringLiteral("avEventChannel: "), QString::fromUtf8(e.what()));
  }
}

QString streamError(const std::string& code, const std::string& message) {
  // An empty message leaves out the colon part, giving the code, a comma and the stack.
  return fromStd(code) + (message.empty() ? QString() : QStringLiteral(": ") + fromStd(message)) + QStringLiteral(", ") +
         CrashCapture::currentStack();
}

template <class L>
bool addTo(std::vector<L*>& list, quint64& generation, L* listener) {
  // Null and duplicates are refused without raising the counter, so registering a listener again
  // during a dispatch does not end it.
  if (!listener || std::find(list.begin(), list.end(), listener) != list.end()) return false;
  list.push_back(listener);
  ++generation;
  return true;
}

template <class L>
bool removeFrom(std::vector<L*>& list, quint64& generation, L* listener) {
  auto it = std::find(list.begin(), list.end(), listener);
  // Removing an absent listener changes nothing, so the destructor may follow an explicit
  // unregister.
  if (it == list.end()) return false;
  list.erase(it);
  ++generation;
  return true;
}

}  // namespace

// Destroying a registered listener during a message dispatch counts as a change of the list and
// ends that dispatch.
P2pMsgListener::~P2pMsgListener() { NimbraP2p::unRegisterMsgCallback(this); }
P2pAvListener::~P2pAvListener() { NimbraP2p::unRegisterAvCallback(this); }

// ---- the host ----------------------------------------------------------------------------------

// The application ends while the plug-in is open (the window closed while signed in): close it
// on the platform thread before the host goes, so that no connection thread of the device
// library is still running when the process's static objects are destroyed.
// The wait is bounded: a plug-in that does not close in time is left to the end of the process
// (which then ends at once, since the host's own teardown would wait for that plug-in again).
void closeOpenPlugin() {
  // Nothing is sent after p2pUnInit, without a host, or while a test messenger stands in for it.
  if (!gPluginOpen || !gHost || gTestMessenger) return;
  gPluginOpen = false;
  qDebug("closing the plug-in at exit");
  // No result handler is passed: a posted answer would need the event loop, which has normally
  // ended by now.
  nimbra::host::MethodChannel(gHost->messenger(), NimbraP2p::kMethodChannel.toStdString()).InvokeMethod("APP_uninit");
  // The task shares ownership of the promise, so it stays valid until set_value has returned, even
  // if this function is left first.
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  // Posted after APP_uninit, so with tasks run in order it marks the point where that call has
  // been handled. If it cannot be posted, there is nothing to wait for.
  if (!gHost->engine().PostPlatformTask([closed] { closed->set_value(); })) return;
  if (done.wait_for(NimbraP2p::exitWait) == std::future_status::ready) return;
  qWarning("the plug-in did not close within %lld ms; the program ends without it",
           static_cast<long long>(NimbraP2p::exitWait.count()));
  // _Exit runs no destructors or exit handlers and need not flush stdio, so buffered output is
  // written out first.
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}

nimbra::host::QtHost* NimbraP2p::host() {
  if (!gHost) {
    // Runs when the application object goes, before its children (the host) are deleted.
    qAddPostRoutine(closeOpenPlugin);
    gHost = new nimbra::host::QtHost(QCoreApplication::instance());
    QObject::connect(gHost, &QObject::destroyed, [] {
      if (gChannels && !gTestMessenger) gChannels.reset();
      // With the pointer cleared, a later host() call makes a new host instead of returning a dead
      // one.
      gHost = nullptr;
    });
  }
  return gHost;
}

QString NimbraP2p::defaultPluginPath() {
  // A path from the environment wins and is not checked for existence.
  const QString fromEnv = qEnvironmentVariable("NIMBRA_P2P_PLUGIN");
  if (!fromEnv.isEmpty()) return fromEnv;
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/libnimbra_p2p_plugin.so");
  if (QFileInfo::exists(beside)) return beside;
#ifdef NIMBRA_P2P_PLUGIN_BUILD_PATH
  return QStringLiteral(NIMBRA_P2P_PLUGIN_BUILD_PATH);
#else
  // Returned although the file does not exist, so that the load error names the path that was
  // expected.
  return beside;
#endif
}

QString NimbraP2p::loadPlugin(const QString& libraryPath) {
  const QString path = libraryPath.isEmpty() ? defaultPluginPath() : libraryPath;
  gPluginTried = true;
  const QString error = host()->loadPlugin(path);
  // An empty error text means success. A later failed load does not clear this flag.
  if (error.isEmpty()) gPluginLoaded = true;
  debugLine(error.isEmpty() ? QStringLiteral("plug-in loaded: ") + path
                            : QStringLiteral("plug-in not loaded: ") + path + QStringLiteral(": ") + error);
  return error;
}

void NimbraP2p::ensurePlugin() {
  // Tries at most once; after a failure only an explicit loadPlugin tries again.
  if (gPluginTried || gTestMessenger) return;
  loadPlugin();
}

bool NimbraP2p::isPluginLoaded() { return gPluginLoaded; }

// The channels subscribed on a messenger unsubscribe through it when they go: they go here, while
// the messenger still exists, never at the end of the process.
NimbraP2p::MessengerOverride::MessengerOverride(nimbra::host::BinaryMessenger* messenger) {
  // Overrides do not nest: the destructor clears the messenger instead of restoring an earlier
  // one.
  gTestMessenger = messenger;
  gChannels.reset();
}

NimbraP2p::MessengerOverride::~MessengerOverride() {
  gTestMessenger = nullptr;
  gChannels.reset();
}

// ---- the wrappers ------------------------------------------------------------------------------

void NimbraP2p::p2pInit(P2pIntReply reply) {
  const EncodableValue args = EncodableMap{
      {EncodableValue("bAutoReconnect"), EncodableValue(true)},
      {EncodableValue("nEncryMethodOfMsg"), EncodableValue(true)},
      {EncodableValue("nEncryMethodOfAV"), EncodableValue(false)},
  };
  auto onValue = reply.onValue;
  // The caller's callback is wrapped so that both subscriptions stand before it runs. If
  // reply.context has died when the answer comes, the wrapper is dropped too and no events are
  // subscribed, so the context must live until then.
  reply.onValue = [onValue](qint64 value) {
    // Subscribe after the plug-in is open; the newest subscription replaces the former one.
    Channels& c = channels();
    c.msg.Listen(onMsgEvent, [](const std::string& code, const std::string& message, const EncodableValue&) {
      failure(QStringLiteral("msgEventChannel: "), streamError(code, message));
    });
    c.av.Listen(onAvEvent, [](const std::string& code, const std::string& message, const EncodableValue&) {
      failure(QStringLiteral("avEventChannel: "), streamError(code, message));
    });
    if (onValue) onValue(value);
  };
  // Set before the answer is known, so that an exit while APP_init is still pending closes the
  // plug-in too.
  gPluginOpen = true;
  callInt(QStringLiteral("APP_init"), args, reply);
}

void NimbraP2p::p2pUnInit(P2pDoneReply reply) {
  // Cleared before the call, so closeOpenPlugin does not send a second "APP_uninit". The event
  // subscriptions are left as they are.
  gPluginOpen = false;
  callDone(QStringLiteral("APP_uninit"), EncodableValue(), reply);
}

void NimbraP2p::p2pConnect(const QString& deviceId, const QString& stunServers, const QString& accessKey,
                           P2pIntReply reply) {
  const EncodableValue args = EncodableMap{
      {EncodableValue("deviceId"), text(deviceId)},
      {EncodableValue("stunServers"), text(stunServers)},
      {EncodableValue("accessKey"), text(accessKey)},
      {EncodableValue("localIp"), EncodableValue("")},
  };
  callInt(QStringLiteral("APP_connect"), args, reply);
}

void NimbraP2p::p2pDisConnect(const QString& deviceId, P2pIntReply reply) {
  callInt(QStringLiteral("APP_disconnect"), idMap(deviceId), reply);
}

void NimbraP2p::preparePlay(const QString& deviceId, P2pIntReply reply) {
  callInt(QStringLiteral("preparePlay"), idMap(deviceId), reply);
}

void NimbraP2p::destroyPlay(const QString& deviceId, P2pIntReply reply) {
  callInt(QStringLiteral("destroyPlay"), idMap(deviceId), reply);
}

void NimbraP2p::startVideo(const QString& deviceId, int quality, bool isMute, P2pDoneReply reply) {
  EncodableValue args = with(idMap(deviceId), "quality", EncodableValue(int32_t{quality}));
  // The mute flag travels as the integer 1 or 0, whereas ptzControl sends bOneStep as a boolean;
  // the types are part of the call.
  callDone(QStringLiteral("startVideo"), with(std::move(args), "isMute", EncodableValue(int32_t{isMute ? 1 : 0})),
           reply);
}

void NimbraP2p::stopVideo(const QString& deviceId, P2pIntReply reply) {
  callInt(QStringLiteral("stopVideo"), idMap(deviceId), reply);
}

void NimbraP2p::startAudio(const QString& deviceId, P2pIntReply reply) {
  callInt(QStringLiteral("startAudio"), idMap(deviceId), reply);
}

void NimbraP2p::stopAudio(const QString& deviceId, P2pIntReply reply) {
  callInt(QStringLiteral("stopAudio"), idMap(deviceId), reply);
}

void NimbraP2p::changeQuality(const QString& deviceId, int quality, P2pIntReply reply) {
  callInt(QStringLiteral("changeQuality"), with(idMap(deviceId), "quality", EncodableValue(int32_t{quality})), reply);
}

void NimbraP2p::ptzControl(const QString& deviceId, int cmd, P2pIntReply reply) {
  EncodableValue args = with(idMap(deviceId), "cmd", EncodableValue(int32_t{cmd}));
  callInt(QStringLiteral("ptzControl"), with(std::move(args), "bOneStep", EncodableValue(false)), reply);
}

void NimbraP2p::startRecord(const QString& deviceId, const QString& path, P2pDoneReply reply) {
  callDone(QStringLiteral("startRecord"), with(idMap(deviceId), "path", text(path)), reply);
}

void NimbraP2p::stopRecord(const QString& deviceId, P2pDoneReply reply) {
  callDone(QStringLiteral("stopRecord"), idMap(deviceId), reply);
}

void NimbraP2p::snapshot(const QString& deviceId, const QString& path, P2pDoneReply reply) {
  callDone(QStringLiteral("snapshot"), with(idMap(deviceId), "path", text(path)), reply);
}

void NimbraP2p::changeFocus(const QString& deviceId, int focus, P2pIntReply reply) {
  callInt(QStringLiteral("changeFocus"), with(idMap(deviceId), "focus", EncodableValue(int32_t{focus})), reply);
}

void NimbraP2p::getFocus(const QString& deviceId, P2pIntReply reply) {
  callInt(QStringLiteral("getFocus"), idMap(deviceId), reply);
}

void NimbraP2p::sendEmptyCommand(const QString& deviceId, P2pIntReply reply) {
  callInt(QStringLiteral("sendEmptyCommand"), with(idMap(deviceId), "msgType", EncodableValue(int32_t{518})), reply);
}

void NimbraP2p::ts2Mp4(const QString& inFile, const QString& outFile, P2pIntReply reply) {
  const EncodableValue args = EncodableMap{
      {EncodableValue("inFile"), text(inFile)},
      {EncodableValue("outFile"), text(outFile)},
  };
  // The only integer call here besides p2pInit that names no device; its two paths are all it
  // sends.
  callInt(QStringLiteral("ts2Mp4"), args, reply);
}

// The error handler must be given even though it does nothing: invoke() passes a failure without
// one to CrashCapture.
void NimbraP2p::nimbraLog(const QString& msg) {
  const EncodableValue args = EncodableMap{
      {EncodableValue("level"), EncodableValue(int32_t{3})},
      {EncodableValue("tag"), text(kLogTag)},
      {EncodableValue("msg"), text(msg)},
  };
  // A log line that cannot be written is not worth a crash report (that would report every
  // event failure twice); it stays in the debug output.
  callDone(QStringLiteral("nimbraLog"), args, P2pDoneReply{{}, {}, [](const P2pError&) {}});
}

// ---- the listener lists ------------------------------------------------------------------------

bool NimbraP2p::registerMsgCallback(P2pMsgListener* listener) {
  // Returns false for null or a listener already in the list. A listener added from inside
  // onP2pMessage ends the running dispatch, and the failure is logged.
  return addTo(gMsgListeners, gMsgGeneration, listener);
}
// The two lists have separate counters, so a message listener may change this one during its
// dispatch without ending it.
bool NimbraP2p::registerAvCallback(P2pAvListener* listener) { return addTo(gAvListeners, gAvGeneration, listener); }
bool NimbraP2p::unRegisterMsgCallback(P2pMsgListener* listener) {
  // Returns false when the listener was not registered, so a repeated call does no harm.
  return removeFrom(gMsgListeners, gMsgGeneration, listener);
}
bool NimbraP2p::unRegisterAvCallback(P2pAvListener* listener) {
  return removeFrom(gAvListeners, gAvGeneration, listener);
}
bool NimbraP2p::hasMsgCallback(const P2pMsgListener* listener) {
  // Compares addresses only and never touches the listener itself.
  return std::find(gMsgListeners.begin(), gMsgListeners.end(), listener) != gMsgListeners.end();
}
bool NimbraP2p::hasAvCallback(const P2pAvListener* listener) {
  return std::find(gAvListeners.begin(), gAvListeners.end(), listener) != gAvListeners.end();
}
int NimbraP2p::msgCallbackCount() { return static_cast<int>(gMsgListeners.size()); }
int NimbraP2p::avCallbackCount() { return static_cast<int>(gAvListeners.size()); }
