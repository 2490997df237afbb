// The connection manager's connect of a whole account, through the device-list load's hook as the
// application installs it, with the scripted plug-in taking the connects: the work per camera must
// not grow with the account (it compared every camera with every record on the UI thread), and the
// records it finds are those of the lists as they stand, also after a load replaced their contents.
#include <QtTest>

#include <ctime>

#include "cloud/api.h"
#include "config/config.h"
#include "fake_plugin.h"
#include "model/device_info.h"
#include "model/device_list_beans.h"
#include "utils/device_utils.h"

namespace {

// The manager's debug lines, a few per camera, are dropped (the rest is shown); those of the
// plug-in's answers to the connects are counted, and the loop waiting for them ends with the last.
QtMessageHandler gShown = nullptr;
int gAnswered = 0, gWanted = 0;
QEventLoop* gUntilAnswered = nullptr;
void quiet(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtDebugMsg) return gShown(type, context, text);
  if (text.startsWith(QLatin1String("p2p-connect-ret: ")) && ++gAnswered == gWanted && gUntilAnswered)
    gUntilAnswered->quit();
}

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

QString idOf(int i) { return QStringLiteral("NMBS%1").arg(i, 6, 10, QLatin1Char('0')); }

DeviceConfig configOf(const QString& id, const char* stun) {
  return DeviceConfig::fromJson(Json{{"deviceId", id.toStdString()}, {"stunServers", stun}});
}

DeviceInfo infoOf(const QString& id) {
  return DeviceInfo::fromJson(Json{{"deviceId", id.toStdString()},
                                   {"deviceType", 1},
                                   {"info", {{"base", {{"onlineStatus", "2"}, {"accessKey", "key-" + id.toStdString()}}}}}});
}

// An account of `count` online mains cameras; the other lists hold the cameras in the reverse
// order of the bindings, as nothing says the cloud keeps one order across its services.
void makeAccount(int count, const char* stun = "10.9.0.1") {
  auto bindings = std::make_shared<std::vector<ConDevices>>();
  auto generals = std::make_shared<std::vector<DevGenerals>>();
  auto configs = std::make_shared<std::vector<DeviceConfig>>();
  auto infos = std::make_shared<std::vector<DeviceInfo>>();
  for (int i = 0; i < count; ++i) {
    const QString id = idOf(i);
    bindings->push_back(ConDevices::fromJson(Json{{"deviceId", id.toStdString()}, {"deviceType", 1}, {"conStatus", 1}}));
  }
  for (int i = count - 1; i >= 0; --i) {
    const QString id = idOf(i);
    generals->push_back(DevGenerals::fromJson(Json{{"deviceId", id.toStdString()}}));
    configs->push_back(configOf(id, stun));
    infos->push_back(infoOf(id));
  }
  Config::conDevices = bindings;
  Config::devGenerals = generals;
  Config::deviceConfigs = configs;
  Config::deviceInfos = infos;
}

// The servers each connected camera was given, by device id.
QHash<QString, QString> connected() {
  QHash<QString, QString> out;
  for (const auto& c : fake::calls("APP_connect")) out.insert(c.text("deviceId"), c.text("stunServers"));
  return out;
}

// Every call before it has reached the plug-in once this one has (calls keep their order).
bool flushCalls() {
  bool done = false;
  NimbraP2p::getFocus(QStringLiteral("flush"), {nullptr, [&](qint64) { done = true; }});
  return fake::waitFor([&] { return done; });
}

}  // namespace

class TestConnectScale : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    gShown = qInstallMessageHandler(quiet);
    QVERIFY(fake::load());
    DeviceUtils::install();
    QVERIFY(Api::connectDevices);
  }

  void init() { fake::reset(); }

  // The UI thread's CPU time per camera of the whole connect, until the plug-in has answered every
  // camera's connect, for an account and one eight times its size (the least of three runs each,
  // against a machine's other work): equal for work in proportion to the account, eight times for
  // a search of the lists per camera.
  void connectWorkPerCameraDoesNotGrowWithTheAccount() {
    const int small = 500, big = 4000;
    auto perCamera = [](int count) {
      makeAccount(count);
      double least = -1;
      for (int run = 0; run < 3; ++run) {
        fake::reset();
        QEventLoop untilAnswered;
        QTimer::singleShot(60000, &untilAnswered, &QEventLoop::quit);  // against a hang only
        gAnswered = 0;
        gWanted = count;
        gUntilAnswered = &untilAnswered;
        const double start = threadCpuMs();
        Api::connectDevices();
        if (gAnswered < count) untilAnswered.exec();
        const double spent = threadCpuMs() - start;
        gUntilAnswered = nullptr;
        if (gAnswered != count) return -1.0;
        if (least < 0 || spent < least) least = spent;
      }
      return least / count;
    };
    const double smallMs = perCamera(small);
    const double bigMs = perCamera(big);
    QVERIFY2(smallMs > 0 && bigMs > 0, "the plug-in did not answer every connect");
    QCOMPARE(connected().size(), big);
    const double growth = bigMs / smallMs;
    qInfo("per camera: %.4f ms at %d cameras, %.4f ms at %d (x%.2f)", smallMs, small, bigMs, big, growth);
    QVERIFY2(growth < 3, qPrintable(QStringLiteral("the work per camera grew %1 times with %2 times the cameras")
                                        .arg(growth, 0, 'f', 1)
                                        .arg(big / small)));
  }

  // The plug-in takes its calls one at a time: a call the user's camera makes right after the
  // account's connects were started reaches it after a few of them, not after all; every camera
  // is still connected, in the account's order.
  void aCallAfterTheConnectsIsNotQueuedBehindThemAll() {
    const int count = 300;
    makeAccount(count);
    Api::connectDevices();
    NimbraP2p::getFocus(QStringLiteral("opened"));
    QVERIFY(fake::waitCalls("APP_connect", count));
    QVERIFY(flushCalls());
    const auto calls = fake::calls();
    QStringList order;
    for (const auto& c : calls)
      if (c.method == "APP_connect" || c.method == "getFocus") order << c.text("deviceId");
    const qsizetype opened = order.indexOf("opened");
    QVERIFY2(opened >= 0 && opened <= 32, qPrintable(QStringLiteral("after %1 connects").arg(opened)));
    order.removeAt(opened);
    order.removeAll("flush");
    QStringList expected;
    for (int i = 0; i < count; ++i) expected << idOf(i);
    QCOMPARE(order, expected);
  }

  // The lists replaced as a load replaces them: new list objects, and new contents in the same
  // configuration and information lists. A camera is found in the lists as they stand; the
  // first of two records of one id is the camera's record.
  void recordsAreTheListsAsTheyStand() {
    makeAccount(20, "10.9.0.1");
    Api::connectDevices();
    QVERIFY(fake::waitCalls("APP_connect", 20));
    QCOMPARE(connected().value(idOf(3)), QString("10.9.0.1"));

    // New contents of the same size in the same configuration list: new servers.
    std::vector<DeviceConfig> fresh;
    for (const DeviceConfig& c : *Config::deviceConfigs) fresh.push_back(configOf(c.deviceId(), "10.9.0.2"));
    Config::deviceConfigs->swap(fresh);
    fake::reset();
    DeviceUtils::_connect(idOf(3));
    QVERIFY(fake::waitCalls("APP_connect", 1));
    QCOMPARE(connected().value(idOf(3)), QString("10.9.0.2"));

    // The information list, same size, one camera exchanged for another: the new one connects,
    // the one that left does not.
    std::vector<DeviceInfo> infos = *Config::deviceInfos;
    for (DeviceInfo& d : infos)
      if (d.deviceId == idOf(3)) d = infoOf(idOf(99));
    Config::deviceInfos->swap(infos);
    Config::conDevices->push_back(ConDevices::fromJson(Json{{"deviceId", idOf(99).toStdString()}, {"deviceType", 1}}));
    Config::devGenerals->push_back(DevGenerals::fromJson(Json{{"deviceId", idOf(99).toStdString()}}));
    Config::deviceConfigs->push_back(configOf(idOf(99), "10.9.0.3"));
    fake::reset();
    DeviceUtils::_connect(idOf(99));
    DeviceUtils::_connect(idOf(3));
    QVERIFY(flushCalls());
    QCOMPARE(connected(), (QHash<QString, QString>{{idOf(99), "10.9.0.3"}}));

    // Two records of one id in new list objects: the first one counts.
    makeAccount(5, "10.9.0.4");
    Config::deviceConfigs->push_back(configOf(idOf(2), "10.9.0.5"));
    fake::reset();
    DeviceUtils::_connect(idOf(2));
    QVERIFY(fake::waitCalls("APP_connect", 1));
    QCOMPARE(connected().value(idOf(2)), QString("10.9.0.4"));

    // Lists gone (sign-out): nothing to connect.
    Config::clearAccount();
    fake::reset();
    DeviceUtils::_connect(idOf(2));
    QVERIFY(flushCalls());
    QVERIFY(fake::calls("APP_connect").empty());
  }
};

QTEST_MAIN(TestConnectScale)
#include "test_connect_scale.moc"
