// End to end, in the test's own network namespace: the real plug-in, the rendezvous simulator on
// three loopback addresses, camera simulators and the cloud simulator. After sign-in the home
// screen connects every online camera that needs no wake-up, without a click; battery and
// cloud-offline cameras stay unconnected; a camera the rendezvous servers report offline is
// tried again after every report.
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include "config/preferences.h"
#include "generated/l10n.h"
#include "kit/router.h"
#include "routes/app_pages.h"
#include "sim_session.h"
#include "ui/home/home_view.h"
#include "utils/device_utils.h"

namespace {

const QString kServers = QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.3");
const char* kKey = "e2e-camera-key";

// One account: two mains cameras served by simulators, a battery camera (served too, but never
// connected on its own), a camera the cloud lists offline, and one the rendezvous servers know
// but that never logs in.
std::string fixture() {
  const std::string servers = kServers.toStdString();
  auto device = [&](const char* id, int type, bool online) {
    return std::string("{\"deviceId\":\"") + id + "\",\"deviceType\":" + std::to_string(type) +
           ",\"online\":" + (online ? "true" : "false") + ",\"stunServers\":\"" + servers + "\",\"accessKey\":\"" +
           kKey + "\"" + (type == 4 ? ",\"battery\":50" : "") + "}";
  };
  return R"({"regions":[{"name":"us","regionOpts":["US"]}],"accounts":[{"username":"e2e@example.com",)"
         R"("password":"secret123","node":"n1","alias":"E2E","region":"us","continent":"NA","devices":[)" +
         device("E2ECAM01", 1, true) + "," + device("E2ECAM02", 6, true) + "," + device("E2ECAM03", 4, true) + "," +
         device("E2ECAM04", 2, false) + "," + device("E2ECAM05", 1, true) + "]}]}";
}

}  // namespace

class TestHomeE2e : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QProcess rendezvous_;
  QProcess cameras_;
  std::unique_ptr<cloudsim::CloudSim> cloud_;

  bool startCloud() {
    cloudsim::Options o;
    o.fixtureText = fixture();
    o.caOutPath = dir_.filePath("ca.pem").toStdString();
    o.port = QUrl(Url::baseSdcPortal()).port();
    const int uacPort = QUrl(Url::baseUacPortal()).port();
    if (uacPort != o.port) o.extraPorts.push_back(uacPort);
    cloud_ = std::make_unique<cloudsim::CloudSim>(o);
    std::string error;
    if (!cloud_->start(error)) {
      qWarning("cloud simulator: %s", error.c_str());
      return false;
    }
    qputenv(HttpManager::kCaFileVariable, dir_.filePath("ca.pem").toLocal8Bit());
    return true;
  }

 private slots:
  void initTestCase() {
    Preferences::open(dir_.filePath("prefs.ini"));
    S::load("en");
    rendezvous_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Line-buffered, so that its "ready" line arrives when it is written.
    rendezvous_.start(QStringLiteral("stdbuf"), {"-oL", RENDEZVOUS_PATH, "--bind", "127.0.0.1", "--bind", "127.0.0.2",
                                                "--bind", "127.0.0.3", "--known", "E2ECAM05"});
    QVERIFY(rendezvous_.waitForStarted());
    QByteArray out;
    QVERIFY(fake::waitFor([&] { return (out += rendezvous_.readAllStandardOutput()).contains("ready"); }, 10000));

    QFile key(dir_.filePath("key.txt"));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(kKey);
    key.close();
    cameras_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cameras_.setStandardOutputFile(QProcess::nullDevice());
    cameras_.start(QStringLiteral(CAMERA_SIM_PATH),
                   {"--id", "E2ECAM01", "--id", "E2ECAM02", "--id", "E2ECAM03", "--servers", kServers, "--camera",
                    "--key-file", key.fileName(), "--log", dir_.filePath("cameras.jsonl")});
    QVERIFY(cameras_.waitForStarted());
    QVERIFY(startCloud());
    QVERIFY2(NimbraP2p::loadPlugin(QStringLiteral(REAL_P2P_PLUGIN)).isEmpty(), "the plug-in did not load");
    Config::agentName = QStringLiteral("e2e-pc");
    Config::agentToken = QStringLiteral("e2e-token");
  }

  // The plug-in stays open with live sessions: the client closes it itself when the application
  // object goes, so the process ends normally (an abort here fails the test).
  void cleanupTestCase() {
    for (QProcess* p : {&cameras_, &rendezvous_}) {
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
    }
  }

  void signInConnectsEveryOnlineMainsCamera() {
    // Attempts for the camera that never logs in, counted from its offline reports.
    QList<qint64> offlineReports;
    QElapsedTimer clock;
    clock.start();
    P2pMsgFunction counter([&](const auto& pSN, auto type, const auto& pMsg, auto) {
      if (pSN == QStringLiteral("E2ECAM05") && type == 153 && pMsg == QStringLiteral("4"))
        offlineReports << clock.elapsed();
    });
    NimbraP2p::registerMsgCallback(&counter);

    bool signedIn = false;
    Api::signIn(
        "e2e@example.com", "secret123", "US", "NA", [](const QString& e) { qWarning("%s", qPrintable(e)); },
        [&](const SignInBean&) { signedIn = true; });
    QVERIFY(fake::waitFor([&] { return signedIn; }, 20000));
    Config::userName = QStringLiteral("e2e@example.com");
    Router router({RoutePage{AppPages::login, [] { return new QWidget; }, {}},
                   RoutePage{AppPages::home, [] { return new HomeView; }, [] { HomeBinding::dependencies(); }}});
    router.toNamed(AppPages::login);
    router.offAllNamed(AppPages::home);  // as a successful sign-in does
    QVERIFY(NimbraP2p::hasMsgCallback(DeviceUtils::msgCallback()));
    bool loaded = false;
    Api::getDeviceList([&] { loaded = true; }, [](const QString& e) { qWarning("%s", qPrintable(e)); },
                       [](const auto&) {});
    QVERIFY(fake::waitFor([&] { return loaded; }, 20000));

    auto& states = DeviceUtils::cameraConnectStateMap();
    QVERIFY2(fake::waitFor([&] { return states.value("E2ECAM01") == 10 && states.value("E2ECAM02") == 10; }, 60000),
             qPrintable(QStringLiteral("states: 01=%1 02=%2")
                            .arg(states.value("E2ECAM01").value_or(-1))
                            .arg(states.value("E2ECAM02").value_or(-1))));
    QVERIFY(DeviceUtils::cameraConnectModeMap().contains("E2ECAM01"));
    QVERIFY(!states.contains("E2ECAM03"));  // battery: only when its video is wanted
    QVERIFY(!states.contains("E2ECAM04"));  // offline in the cloud

    // The camera that never logs in is reported offline and tried again after each report.
    QVERIFY(fake::waitFor([&] { return offlineReports.size() >= 2; }, 60000));
    const double perSecond = (offlineReports.size() - 1) * 1000.0 / qMax<qint64>(1, offlineReports.last() - offlineReports.first());
    qInfo("offline camera: %lld attempts reported, %.1f per second", static_cast<long long>(offlineReports.size()),
          perSecond);

    // State 10 asked each camera for a preview (command 518), through the real plug-in.
    QByteArray log;
    const bool previewed = fake::waitFor([&] {
      QFile f(dir_.filePath("cameras.jsonl"));
      log = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      return log.count("\"type\":518") >= 2;
    }, 20000);
    QVERIFY2(previewed, log.constData());
  }
};

QTEST_MAIN(TestHomeE2e)
#include "test_home_e2e.moc"
