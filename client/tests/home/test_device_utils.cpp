// The connection manager with the scripted plug-in and the cloud simulator: which cameras the
// device-list load connects, the reconnect rule and its pause after the disconnect's answer,
// battery and offline cameras, state 10's preview request, and the wake-up of battery cameras.
#include <QtTest>

#include "config/env.h"
#include "model/device_info.h"
#include "sim_session.h"
#include "utils/device_utils.h"

namespace {

QStringList gLog;  // every debug line of the process, to check what is never printed

void capture(QtMsgType, const QMessageLogContext&, const QString& text) { gLog << text; }

QStringList ids(const std::vector<fake::Call>& calls) {
  QStringList out;
  for (const auto& c : calls) out << c.text("deviceId");
  return out;
}

// Every call before it has reached the plug-in once this one has (calls keep their order).
bool flushCalls() {
  bool done = false;
  NimbraP2p::getFocus(QStringLiteral("flush"), {nullptr, [&](qint64) { done = true; }});
  return fake::waitFor([&] { return done; });
}

struct Recorder : DeviceStateListener {
  QStringList seen;
  void onStateChange(const QString& id, int state) override { seen << id + "=" + QString::number(state); }
};

}  // namespace

class TestDeviceUtils : public QObject {
  Q_OBJECT
  SimSession cloud_;

 private slots:
  void initTestCase() {
    QVERIFY(fake::load());
    QString error;
    QVERIFY2(cloud_.start(&error), qPrintable(error));
    QVERIFY(cloud_.signIn());
    DeviceUtils::install();
    bool opened = false;
    NimbraP2p::p2pInit({nullptr, [&](qint64) { opened = true; }});
    QVERIFY(fake::waitFor([&] { return opened; }));
    QVERIFY(NimbraP2p::registerMsgCallback(DeviceUtils::msgCallback()));
    qInstallMessageHandler(capture);
  }

  void init() {
    fake::reset();
    gLog.clear();
  }

  // Online cameras of types other than 4 and 5 are connected, with their servers and key.
  void listLoadConnectsOnlineMainsCameras() {
    QVERIFY(cloud_.loadDevices());
    QVERIFY(flushCalls());
    const auto connects = fake::calls("APP_connect");
    QCOMPARE(ids(connects), (QStringList{"NMBA000001", "NMBA000004"}));  // 2, 3 battery; 5 offline
    for (const auto& c : connects) {
      const DeviceInfo* info = nullptr;
      for (const auto& d : *Config::deviceInfos)
        if (d.deviceId == c.text("deviceId")) info = &d;
      QVERIFY(info && info->info && info->info->base);
      const QString key = info->info->base->accessKey();
      QVERIFY(!key.isEmpty());
      QCOMPARE(c.text("accessKey"), key);
      QVERIFY(!c.text("stunServers").isEmpty());
      QCOMPARE(c.text("localIp"), QString(""));
      for (const QString& line : gLog) QVERIFY2(!line.contains(key), qPrintable(line));  // never printed
    }
    QVERIFY(gLog.filter("p2p-connect: ").size() >= 2);
  }

  // Failure states: disconnect, wait for its answer, 100 ms, connect again; battery, offline and
  // unknown cameras are only disconnected.
  void failureStatesReconnectAfterThePause_data() {
    QTest::addColumn<int>("state");
    for (int s : {0, 2, 3, 4, 5, 6}) QTest::newRow(qPrintable(QString::number(s))) << s;
  }

  void failureStatesReconnectAfterThePause() {
    QFETCH(int, state);
    QVERIFY(Config::deviceInfos || cloud_.loadDevices());
    fake::reset();
    fake::script("APP_disconnect", fake::EncodableValue(int32_t{0}), {}, 250);  // a slow answer
    Recorder recorder;
    DeviceUtils::addDeviceStateListener(&recorder);
    for (const char* id : {"NMBA000002", "NMBA000005", "ghost", "NMBA000001"}) QVERIFY(fake::emitState(id, state));
    QCOMPARE(recorder.seen, (QStringList{"NMBA000002=" + QString::number(state), "NMBA000005=" + QString::number(state),
                                         "ghost=" + QString::number(state), "NMBA000001=" + QString::number(state)}));
    QCOMPARE(DeviceUtils::cameraConnectStateMap().value("ghost"), std::optional<int>(state));

    QVERIFY(fake::waitCalls("APP_connect", 1));
    QVERIFY(flushCalls());
    const auto disconnects = fake::calls("APP_disconnect");
    QCOMPARE(ids(disconnects), (QStringList{"NMBA000002", "NMBA000005", "ghost", "NMBA000001"}));
    const auto connects = fake::calls("APP_connect");
    QCOMPARE(ids(connects), QStringList{"NMBA000001"});  // the others' timers ran before it
    const qint64 pauseNs = connects[0].arrivedNs - disconnects[3].answeredNs;
    QVERIFY2(pauseNs >= 100'000'000, qPrintable(QString::number(pauseNs)));
    QVERIFY(disconnects[3].answeredNs - disconnects[3].arrivedNs >= 250'000'000);
  }

  // A camera whose attempts keep failing is tried again after 100 ms, then after twice as long
  // with each further failed attempt (each pause is at least half of its doubled length); once it
  // connects, the next failure's pause is 100 ms again.
  void repeatedFailuresBackOffUntilConnected() {
    QVERIFY(Config::deviceInfos || cloud_.loadDevices());
    const QString id = QStringLiteral("NMBA000001");
    QVERIFY(fake::emitState(id, 10, 1));  // no failed attempt so far
    fake::reset();
    // One attempt that fails; the pause from the disconnect's answer to the next connect.
    auto failOnce = [&](size_t round) -> qint64 {
      if (!fake::emitState(id, 1) || !fake::emitState(id, 5)) return -1;
      if (!fake::waitCalls("APP_connect", round + 1, 20000)) return -1;
      const auto disconnects = fake::calls("APP_disconnect");
      const auto connects = fake::calls("APP_connect");
      if (disconnects.size() != round + 1) return -1;
      return (connects[round].arrivedNs - disconnects[round].answeredNs) / 1'000'000;
    };
    const qint64 atLeastMs[] = {100, 100, 200, 400, 800, 1600};
    for (size_t round = 0; round < std::size(atLeastMs); ++round) {
      const qint64 pause = failOnce(round);
      QVERIFY2(pause >= atLeastMs[round], qPrintable(QStringLiteral("attempt %1 failed: a pause of %2 ms, not at least %3")
                                                         .arg(round + 1)
                                                         .arg(pause)
                                                         .arg(atLeastMs[round])));
    }
    QVERIFY(fake::emitState(id, 10, 1));
    const qint64 afterConnected = failOnce(std::size(atLeastMs));
    QVERIFY2(afterConnected >= 100 && afterConnected < 1600, qPrintable(QString::number(afterConnected)));
  }

  void connectedStoresModeAndRequestsPreview() {
    QVERIFY(Config::deviceInfos || cloud_.loadDevices());
    const int shots = cloud_.sim().snapshotCount("NMBA000004");
    QVERIFY(fake::emitState("NMBA000004", 10, 1));
    QCOMPARE(DeviceUtils::cameraConnectStateMap().value("NMBA000004"), std::optional<int>(10));
    QVERIFY(DeviceUtils::isDirect("NMBA000004"));
    QVERIFY(fake::waitCalls("sendEmptyCommand", 1));
    QCOMPARE(ids(fake::calls("sendEmptyCommand")), QStringList{"NMBA000004"});
    QTRY_COMPARE_WITH_TIMEOUT(cloud_.sim().snapshotCount("NMBA000004"), shots + 1, 15000);

    // Without a mode, state 10 stores 0: a limited connection.
    QVERIFY(fake::emitState("NMBA000004", 10));
    QCOMPARE(DeviceUtils::cameraConnectModeMap().value("NMBA000004", -1), 0);
    QVERIFY(!DeviceUtils::isDirect("NMBA000004"));
    QVERIFY(flushCalls());
    QVERIFY(fake::calls("APP_disconnect").empty());
  }

  // Messages that are not connection states, or whose state is no number, change nothing.
  void otherMessagesChangeNothing() {
    Recorder recorder;
    DeviceUtils::addDeviceStateListener(&recorder);
    auto& states = DeviceUtils::cameraConnectStateMap();
    const auto before = states.all();
    QSignalSpy writes(&states, &ConnectStateMap::changed);
    using fake::map;
    using fake::str;
    QVERIFY(fake::emitEvent(map({{"pSN", str("NMBA000001")}, {"nMsgType", fake::EncodableValue(int32_t{279})},
                                 {"pMsg", str("1")}})));
    QVERIFY(fake::emitEvent(map({{"nMsgType", fake::EncodableValue(int32_t{153})}, {"pMsg", str("5")}})));
    QVERIFY(fake::emitEvent(map({{"pSN", str("NMBA000001")}, {"nMsgType", fake::EncodableValue(int32_t{153})},
                                 {"pMsg", str("five")}})));
    QCOMPARE(writes.count(), 0);
    QCOMPARE(states.all(), before);
    QVERIFY(recorder.seen.isEmpty());
    QVERIFY(flushCalls());
    QVERIFY(fake::calls("APP_disconnect").empty());

    // An unchanged value still notifies.
    QVERIFY(fake::emitState("NMBA000001", 1));
    QVERIFY(fake::emitState("NMBA000001", 1));
    QCOMPARE(writes.count(), 2);
  }

  // Battery cameras: a cloud wake-up, then a connect; other types are left alone.
  void batteryCamerasWakeUpAndConnect() {
    QVERIFY(Config::deviceInfos || cloud_.loadDevices());
    const size_t wakeups = cloud_.sim().wakeups().size();
    DeviceUtils::connect("NMBA000002");
    DeviceUtils::connect("NMBA000001");  // mains powered: nothing
    DeviceUtils::disconnect("NMBA000001");
    DeviceUtils::disconnect("");
    DeviceUtils::disconnect("NMBA000003");
    QVERIFY(flushCalls());
    QCOMPARE(ids(fake::calls("APP_connect")), QStringList{"NMBA000002"});
    QCOMPARE(ids(fake::calls("APP_disconnect")), QStringList{"NMBA000003"});
    QTRY_COMPARE_WITH_TIMEOUT(cloud_.sim().wakeups().size(), wakeups + 1, 15000);
    const auto w = cloud_.sim().wakeups().back();
    QCOMPARE(QString::fromStdString(w.deviceId), QStringLiteral("WNMBA000002"));

    // Without a general record the flavour's vendor code is used.
    auto generals = Config::devGenerals;
    Config::devGenerals.reset();
    DeviceUtils::connect("NMBA000003");
    Config::devGenerals = generals;
    QTRY_COMPARE_WITH_TIMEOUT(cloud_.sim().wakeups().size(), wakeups + 2, 15000);
    QCOMPARE(QString::fromStdString(cloud_.sim().wakeups().back().vendorCode), Env::config().appVendorCode);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DeviceUtils::connect("not-a-camera"));
  }
};

QTEST_MAIN(TestDeviceUtils)
#include "test_device_utils.moc"
