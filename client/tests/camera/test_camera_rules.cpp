// The Camera tab's pure rules: the card click rule, the state badge, the card icons, the
// recording clock and the 16:9 video box.
#include <QtTest>

#include "camera_fakes.h"
#include "generated/l10n.h"
#include "ui/camera/camera_rules.h"

using namespace camera_test;
using namespace camera_rules;

// Test columns hold Camera and std::optional<int> values, which Qt's meta-type system has to know
// before addColumn and QFETCH can store and fetch them. The declarations sit at global scope,
// ahead of the first use in the class.
Q_DECLARE_METATYPE(camera_test::Camera)
Q_DECLARE_METATYPE(std::optional<int>)

class TestCameraRules : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other slots. The badge rows compare against English literals such as
  // "Deleted", so the English strings must be loaded first.
  void initTestCase() { S::load(QStringLiteral("en")); }

  // Qt Test calls this before clickRule and then runs clickRule once per row. A Camera with just
  // an id relies on the fake's defaults, which here count as online with an active binding, so
  // each row sets only the field it is about.
  void clickRule_data() {
    QTest::addColumn<Camera>("camera");
    QTest::addColumn<std::optional<int>>("state");
    QTest::addColumn<bool>("selects");
    QTest::newRow("online, connected") << Camera{.id = "x"} << std::optional<int>(10) << true;
    QTest::newRow("online, connecting") << Camera{.id = "x"} << std::optional<int>(1) << false;
    QTest::newRow("online, no state yet") << Camera{.id = "x"} << std::optional<int>() << false;
    // An online value of "1" means offline, and it refuses the click even though state 10 would
    // otherwise pass.
    QTest::newRow("offline, connected") << Camera{.id = "x", .online = "1"} << std::optional<int>(10) << false;
    QTest::newRow("status not a number") << Camera{.id = "x", .online = "?"} << std::optional<int>(10) << false;
    QTest::newRow("binding inactive") << Camera{.id = "x", .conStatus = 2} << std::optional<int>(10) << false;
    // Types 4 and 5 can be selected without state 10: state 1 or no state at all is enough. The
    // offline row below shows that this exemption doesn't override the cloud's offline status.
    QTest::newRow("battery type 4, not connected") << Camera{.id = "x", .deviceType = 4} << std::optional<int>(1) << true;
    QTest::newRow("battery type 5, no state") << Camera{.id = "x", .deviceType = 5} << std::optional<int>() << true;
    QTest::newRow("battery, offline") << Camera{.id = "x", .deviceType = 4, .online = "1"} << std::optional<int>() << false;
  }
  void clickRule() {
    QFETCH(Camera, camera);
    QFETCH(std::optional<int>, state);
    QFETCH(bool, selects);
    const ConDevices binding = makeBinding(camera);
    QCOMPARE(canSelect(makeInfo(camera), &binding, state), selects);
  }

  void clickRuleNeedsABinding() {
    // The default camera with state 10 is selectable in the first clickRule row, so the null
    // binding alone causes this refusal.
    QVERIFY(!canSelect(makeInfo({.id = "x"}), nullptr, 10));
  }

  // The rows fix the precedence: a shared camera (conType 1) with conStatus 0 or 2 shows "Deleted"
  // even in state 10, and offline also wins over state 10. Only then does the connection state
  // choose between "Connecting..." and "Online".
  void badgeTable_data() {
    QTest::addColumn<Camera>("camera");
    QTest::addColumn<std::optional<int>>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRgb>("colour");
    // Row values must have exactly the column's type, so the empty state is a typed optional; a
    // bare std::nullopt would not match.
    const std::optional<int> none;
    QTest::newRow("shared, unbound") << Camera{.id = "x", .conStatus = 0, .conType = 1} << std::optional<int>(10) << "Deleted" << 0xCC95A5ADu;
    QTest::newRow("shared, refused") << Camera{.id = "x", .conStatus = 2, .conType = 1} << std::optional<int>(10) << "Deleted" << 0xCC95A5ADu;
    QTest::newRow("own, unbound, online") << Camera{.id = "x", .conStatus = 0} << std::optional<int>(10) << "Online" << 0xCC2979FFu;
    QTest::newRow("offline") << Camera{.id = "x", .online = "1"} << std::optional<int>(10) << "Offline" << 0xCC95A5ADu;
    QTest::newRow("connecting") << Camera{.id = "x"} << std::optional<int>(1) << "Connecting..." << 0xCCFFB74Du;
    QTest::newRow("no state yet") << Camera{.id = "x"} << none << "Connecting..." << 0xCCFFB74Du;
    QTest::newRow("connected") << Camera{.id = "x"} << std::optional<int>(10) << "Online" << 0xCC2979FFu;
    QTest::newRow("battery without connection") << Camera{.id = "x", .deviceType = 5} << none << "Online" << 0xCC2979FFu;
  }
  void badgeTable() {
    QFETCH(Camera, camera);
    QFETCH(std::optional<int>, state);
    QFETCH(QString, text);
    QFETCH(QRgb, colour);
    const ConDevices binding = makeBinding(camera);
    const Badge b = badge(makeInfo(camera), &binding, state);
    QCOMPARE(badgeText(b), text);
    // The comparison includes alpha: the leading 0xCC in the expected colours is 204 of 255, or
    // 80% opacity.
    QCOMPARE(badgeColor(b).rgba(), colour);
  }

  void signalIcon_data() {
    QTest::addColumn<Camera>("camera");
    QTest::addColumn<QString>("icon");
    // Builds an online camera that differs from the default only in its network part.
    auto net = [](Json network) { return Camera{.id = "x", .network = std::move(network)}; };
    QTest::newRow("offline") << Camera{.id = "x", .online = "1"} << "images/corvane/ic_wifi_signal_offline.png";
    QTest::newRow("wifi 80") << net({{"netLinkType", "WiFi"}, {"wifiSignal", "80"}}) << "images/corvane/ic_wifi_signal_3.png";
    // The link type matches in either letter case, and the signal may be a JSON number as well as
    // a string.
    QTest::newRow("wifi 50") << net({{"netLinkType", "wifi"}, {"wifiSignal", 50}}) << "images/corvane/ic_wifi_signal_2.png";
    QTest::newRow("wifi 25") << net({{"netLinkType", "wifi"}, {"wifiSignal", "25"}}) << "images/corvane/ic_wifi_signal_1.png";
    // A missing signal gives the zero-bar icon, whereas a negative or unparsable one gives no
    // icon.
    QTest::newRow("wifi no signal") << net({{"netLinkType", "wifi"}}) << "images/corvane/ic_wifi_signal_0.png";
    QTest::newRow("wifi negative") << net({{"netLinkType", "wifi"}, {"wifiSignal", "-3"}}) << "";
    // An RSSI of "0" suppresses the icon even though a signal of 90 is present.
    QTest::newRow("wifi rssi 0") << net({{"netLinkType", "wifi"}, {"wifiSignal", "90"}, {"wifiRssi", "0"}}) << "";
    QTest::newRow("wifi garbage") << net({{"netLinkType", "wifi"}, {"wifiSignal", "strong"}}) << "";
    QTest::newRow("eth") << net({{"netLinkType", "eth"}}) << "images/corvane/ic_cable_signal_1.png";
    QTest::newRow("cellular 3") << net({{"netLinkType", "cellular"}, {"cellularSignal", "3"}}) << "images/corvane/ic_4g_signal_list_3.png";
    QTest::newRow("cellular 7") << net({{"netLinkType", "cellular"}, {"cellularSignal", "7"}}) << "";
    QTest::newRow("no network part") << Camera{.id = "x"} << "";
  }
  void signalIcon() {
    QFETCH(Camera, camera);
    QFETCH(QString, icon);
    // Qualified because the test slot of the same name hides the namespace function inside this
    // class.
    QCOMPARE(camera_rules::signalIcon(makeInfo(camera)), icon);
  }

  void batteryAndCharging_data() {
    QTest::addColumn<Camera>("camera");
    QTest::addColumn<QString>("battery");
    QTest::addColumn<QString>("charging");
    auto cam = [](int type, Json base) { return Camera{.id = "x", .deviceType = type, .base = std::move(base)}; };
    // 91 and 90 sit on either side of a boundary: icon 5 needs more than 90. An absent capacity
    // falls to icon 1, text that isn't a number gives no icon, and type 2 shows none even with a
    // capacity.
    QTest::newRow("91") << cam(4, {{"batteryCapacity", "91"}}) << "images/corvane/ic_battery_5.png" << "";
    QTest::newRow("90") << cam(3, {{"batteryCapacity", "90"}}) << "images/corvane/ic_battery_4.png" << "";
    QTest::newRow("41") << cam(6, {{"batteryCapacity", "41"}}) << "images/corvane/ic_battery_3.png" << "";
    QTest::newRow("21") << cam(5, {{"batteryCapacity", "21"}}) << "images/corvane/ic_battery_2.png" << "";
    QTest::newRow("absent") << cam(5, {}) << "images/corvane/ic_battery_1.png" << "";
    QTest::newRow("not a number") << cam(5, {{"batteryCapacity", "full"}}) << "" << "";
    QTest::newRow("mains type") << cam(2, {{"batteryCapacity", "50"}}) << "" << "";
    // While charging, the animation replaces the battery icon, so the first path is empty; at 100
    // the full variant is chosen.
    QTest::newRow("charging") << cam(4, {{"batteryCapacity", "60"}, {"chargeStatus", "1"}}) << ""
                              << "images/corvane/charging_list.json";
    QTest::newRow("charged") << cam(4, {{"batteryCapacity", "100"}, {"chargeStatus", "1"}}) << ""
                             << "images/corvane/charging_full_list.json";
  }
  void batteryAndCharging() {
    QFETCH(Camera, camera);
    QFETCH(QString, battery);
    QFETCH(QString, charging);
    const DeviceInfo info = makeInfo(camera);
    QCOMPARE(batteryIcon(info), battery);
    QCOMPARE(chargingAnimation(info), charging);
  }

  // One tick is one second, so 65 reads 00:01:05. Hours don't wrap at a day and may grow past two
  // digits: 360000 / 3600 gives 100.
  void recordClock_data() {
    QTest::addColumn<qint64>("ticks");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "00:00:00";
    QTest::newRow("65") << qint64(65) << "00:01:05";
    QTest::newRow("3599") << qint64(3599) << "00:59:59";
    QTest::newRow("3600") << qint64(3600) << "01:00:00";
    QTest::newRow("100 h") << qint64(360000) << "100:00:00";
  }
  void recordClock() {
    QFETCH(qint64, ticks);
    QFETCH(QString, text);
    QCOMPARE(recordClockText(ticks), text);
  }

  void videoBox_data() {
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QRect>("box");
    // The height limits the box: 360 * 16 / 9 = 640 wide, centred at (1000 - 640) / 2 = 180.
    QTest::newRow("wide: bars at the sides") << QSize(1000, 360) << QRect(180, 0, 640, 360);
    QTest::newRow("narrow: bars above and below") << QSize(640, 600) << QRect(0, 120, 640, 360);
    QTest::newRow("exact") << QSize(1280, 720) << QRect(0, 0, 1280, 720);
    // With no height the width still sets the size: 320 * 9 / 16 = 180, and centring gives (0 -
    // 180) / 2 = -90, a negative top.
    QTest::newRow("no height") << QSize(320, 0) << QRect(0, -90, 320, 180);
  }
  void videoBox() {
    QFETCH(QSize, area);
    QFETCH(QRect, box);
    QCOMPARE(camera_rules::videoBox(area.width(), area.height()), box);
  }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after the class.
QTEST_MAIN(TestCameraRules)
#include "test_camera_rules.moc"
