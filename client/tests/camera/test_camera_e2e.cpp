// The Camera tab end to end: the client signs in to the cloud simulator, the real plug-in, device
// connection and P2P libraries connect the camera simulator through the rendezvous simulator, and
// the user's clicks reach the camera (its JSON log). Runs in its own network namespace under a
// virtual display. NIMBRA_SCREENSHOT=path saves the window once the live view shows the picture.
// With NIMBRA_E2E_SERVERS the rendezvous servers, relay and camera are the caller's (e2e_relayed.sh
// puts client and camera behind symmetric NATs, so the session goes through the relay) and the
// tab's one-second ticks are 10 ms, so the viewing-time limit runs out in seconds.
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <set>

#include "config/config.h"
#include "config/preferences.h"
#include "config/url.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/router.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "routes/app_pages.h"
#include "texture_view.h"
#include "utils/device_utils.h"
#include "ui/camera/camera_card.h"
#include "ui/camera/camera_ports_live.h"
#include "ui/camera/camera_controller.h"
#include "ui/camera/camera_view.h"
#include "ui/camera/live_controls.h"
#include "ui/camera/video_play_view.h"

namespace {
const QString kCamera = QStringLiteral("NMBLIVE001");
const QString kKey = QStringLiteral("k3y-Of-The-Porch-7c1");
const QStringList kLocalServers = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
const QString kExternalServers = qEnvironmentVariable("NIMBRA_E2E_SERVERS");
constexpr int kLong = 40000;

// Distinct colours in a sample of the picture: a test pattern has many, a blank frame one.
int colourCount(const QImage& image) {
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); y += qMax(1, image.height() / 40))
    for (int x = 0; x < image.width(); x += qMax(1, image.width() / 40)) seen.insert(image.pixel(x, y) & 0xF0F0F0);
  return static_cast<int>(seen.size());
}

QStringList filesIn(const QString& dir, const QString& pattern) {
  QStringList out;
  QDirIterator it(dir, {pattern}, QDir::Files);
  while (it.hasNext()) out << it.next();
  return out;
}
}  // namespace

class TestCameraE2e : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QList<QProcess*> procs_;
  QString camLog_;
  std::unique_ptr<QWidget> window_;
  Router* router_ = nullptr;

  QProcess* start(const QString& program, const QStringList& args) {
    auto* p = new QProcess(this);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program, args);
    procs_ << p;
    return p;
  }

  // Commands the camera received, in order, from its JSON log.
  QList<QJsonObject> commands() const {
    QList<QJsonObject> out;
    QFile f(camLog_);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      if (o.contains(QStringLiteral("type"))) out << o;
    }
    return out;
  }
  QList<int> typesSince(int base) const {
    QList<int> out;
    const auto all = commands();
    for (int i = base; i < all.size(); ++i) out << all[i].value(QStringLiteral("type")).toInt();
    return out;
  }

  CameraController* controller() const { return ControllerRegistry::instance().find<CameraController>(); }
  template <class T>
  T* find(const QString& name) const {
    return window_->findChild<T*>(name);
  }
  void click(const char* name) { QTest::mouseClick(find<QPushButton>(QLatin1String(name)), Qt::LeftButton); }

  // Signs in, waits for the cards, clicks the camera and waits for its picture.
  void signInAndPlay() {
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    router_ = new Router(AppPages::routes(), window_.get());
    router_->resize(1280, 720);
    window_->show();
    router_->offAllNamed(AppPages::login);
    QTest::qWait(10);
    QTest::keyClicks(find<QLineEdit>("userNameField"), "live@example.com");
    QTest::keyClicks(find<QLineEdit>("passwordField"), "secret123");
    QTest::mouseClick(find<QPushButton>("signInButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(router_->currentRoute(), AppPages::home, kLong);

    // The cards: the camera connects (Online), the one the cloud lists as offline stays so.
    QTRY_VERIFY_WITH_TIMEOUT(find<CameraCard>("cameraCard_" + kCamera), kLong);
    auto badge = [&](const QString& id) {
      return find<CameraCard>("cameraCard_" + id)->findChild<QLabel*>("cardBadge")->text();
    };
    QTRY_COMPARE_WITH_TIMEOUT(badge(kCamera), S::current().home_online(), kLong);
    QCOMPARE(badge("NMBLIVE002"), S::current().home_offline());
    // Thumbnails come from the cloud's https snapshot URLs (trusted through the test CA).
    QTRY_VERIFY_WITH_TIMEOUT(find<CameraCard>("cameraCard_" + kCamera)->hasThumbnail(), kLong);

    // Click: after the selection window and the preparation the picture arrives.
    QTest::mouseClick(find<CameraCard>("cameraCard_" + kCamera), Qt::LeftButton);
    QCOMPARE(controller()->selectedDeviceId(), kCamera);
    auto* texture = find<nimbra::host::TextureView>("textureView");
    QVERIFY(texture);
    QTRY_VERIFY_WITH_TIMEOUT(!texture->picture().isNull() && colourCount(texture->picture()) > 8, kLong);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isVideoLoading(), kLong);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QDir::setCurrent(dir_.path());  // the plug-in's log and the media folders land here
    QFile key(dir_.filePath("key.txt"));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(kKey.toUtf8());
    key.close();

    QString fixture = QStringLiteral(E2E_FIXTURE);
    if (kExternalServers.isEmpty()) {
      QStringList binds;
      for (const QString& s : kLocalServers) binds << "--bind" << s;
      start(QStringLiteral(RENDEZVOUS_PATH), binds);
      camLog_ = dir_.filePath("cam.jsonl");
      QProcess* cam = start(QStringLiteral(CAMERA_SIM_PATH),
                            {"--id", kCamera, "--servers", kLocalServers.join(','), "--camera", "--key-file",
                             key.fileName(), "--fps", "10", "--scale", "2", "--log", camLog_});
      QVERIFY(cam->waitForStarted());
      QByteArray camOut;
      QTRY_VERIFY_WITH_TIMEOUT((camOut += cam->readAll()).contains("listening") || cam->state() != QProcess::Running,
                               20000);
      QCOMPARE(cam->state(), QProcess::Running);
    } else {
      // The cloud names the caller's servers.
      QFile in(fixture);
      QVERIFY(in.open(QIODevice::ReadOnly));
      fixture = dir_.filePath("accounts.json");
      QFile out(fixture);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(in.readAll().replace(kLocalServers.join(',').toUtf8(), kExternalServers.toUtf8()));
      CameraBinding::timing.tick = std::chrono::milliseconds(10);
    }

    const QString ready = dir_.filePath("ready");
    const QString ca = dir_.filePath("ca.pem");
    start(QStringLiteral(CLOUDSIM_PATH), {"--fixture", fixture, "--port",
                                           QString::number(QUrl(Url::baseUacPortal()).port()), "--ca-out", ca,
                                           "--ready-file", ready});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 20000);
    qputenv("NIMBRA_CLOUD_CA_FILE", QFile::encodeName(ca));
    Preferences::open(dir_.filePath("prefs.ini"));
    S::load(QStringLiteral("en"));
    QCOMPARE(NimbraP2p::loadPlugin(QStringLiteral(PLUGIN_PATH)), QString());
  }

  void cleanupTestCase() {
    // Every player goes and the plug-in closes before the process ends.
    bool destroyed = false;
    bool closed = false;
    NimbraP2p::destroyPlay(QString(), {.onValue = [&](qint64) { destroyed = true; },
                                       .onError = [&](const P2pError&) { destroyed = true; }});
    QTRY_VERIFY_WITH_TIMEOUT(destroyed, kLong);
    NimbraP2p::p2pUnInit({.onDone = [&] { closed = true; }, .onError = [&](const P2pError&) { closed = true; }});
    QTRY_VERIFY_WITH_TIMEOUT(closed, kLong);
    window_.reset();
    for (QProcess* p : procs_) p->terminate();
    for (QProcess* p : procs_) p->waitForFinished(10000);
  }

  void signInAndWatch() {
    signInAndPlay();
    // Over a direct session the view has no time limit.
    QCOMPARE(DeviceUtils::cameraConnectModeMap().value(kCamera), 1);
    QVERIFY(!controller()->countdownRunning());
    QVERIFY(!find<QWidget>("countdownNotice")->isVisible());
  }

  // Run by e2e_relayed.sh alone: the relayed view counts down, stops, and Continue restarts it.
  void relayedViewCountsDown() {
    if (kExternalServers.isEmpty()) QSKIP("needs the relayed topology of e2e_relayed.sh");
    signInAndPlay();
    QCOMPARE(DeviceUtils::cameraConnectModeMap().value(kCamera), 2);
    QVERIFY(controller()->countdownRunning());
    auto* notice = find<QWidget>("countdownNotice");
    auto* text = find<QLabel>("countdownText");
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), kLong);
    QVERIFY2(text->text().startsWith("Stop after"), qPrintable(text->text()));
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isPlaying(), kLong);
    QCOMPARE(text->text(), S::current().countDown_haveStopped());
    QVERIFY(notice->isVisible());
    click("countdownContinue");
    QVERIFY(controller()->isPlaying());
    QVERIFY(controller()->countdown() > 60);
    QVERIFY(!notice->isVisible());
  }

  void soundPtzAndQualityReachTheCamera() {
    if (!kExternalServers.isEmpty()) QSKIP("the camera's log is the caller's");
    int base = static_cast<int>(commands().size());
    click("soundButton");
    click("soundButton");
    QTRY_COMPARE_WITH_TIMEOUT(typesSince(base), (QList<int>{0x106, 0x104}), 10000);

    base = static_cast<int>(commands().size());
    controller()->setHovering(true);
    auto* up = find<QPushButton>("ptzUp");
    QVERIFY(up && up->isVisible());
    QTest::mousePress(up, Qt::LeftButton);
    QTest::mouseRelease(up, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(typesSince(base), (QList<int>{0x110, 0x110}), 10000);
    const auto ptz = commands().mid(base);
    QCOMPARE(ptz[0].value("ptz_cmd").toInt(), 1);
    QCOMPARE(ptz[1].value("ptz_cmd").toInt(), 0);

    base = static_cast<int>(commands().size());
    QMenu* menu = find<QualityPopMenu>("qualityMenu")->buildMenu();
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QString("FHD"));
    menu->actions().at(1)->trigger();  // HD
    delete menu;
    QTRY_COMPARE_WITH_TIMEOUT(typesSince(base), QList<int>{0x10E}, 10000);
    QCOMPARE(commands().at(base).value("quality").toInt(), 2);
    QCOMPARE(find<QualityPopMenu>("qualityMenu")->text(), QString("HD"));
  }

  void snapshotWritesAJpeg() {
    if (!kExternalServers.isEmpty()) QSKIP("run with the local servers");
    const QString imageDir = Config::defaultCacheDir() + "/live@example.com/image/" + kCamera;
    click("snapshotButton");
    QTRY_VERIFY_WITH_TIMEOUT(!filesIn(imageDir, "snapshot-*.jpg").isEmpty(), kLong);
    QFile jpg(filesIn(imageDir, "snapshot-*.jpg").first());
    QTRY_VERIFY_WITH_TIMEOUT(jpg.size() > 100, 10000);
    QVERIFY(jpg.open(QIODevice::ReadOnly));
    QCOMPARE(jpg.read(2), QByteArray("\xFF\xD8"));
  }

  void recordingWritesAPlayableMp4() {
    if (!kExternalServers.isEmpty()) QSKIP("run with the local servers");
    const QString recordDir = Config::defaultCacheDir() + "/live@example.com/record/" + kCamera;
    click("recordButton");
    QVERIFY(controller()->isRecording());
    QTRY_VERIFY_WITH_TIMEOUT(controller()->recordTime() >= QString("00:00:03"), 20000);
    if (const QByteArray shot = qgetenv("NIMBRA_SCREENSHOT"); !shot.isEmpty()) {
      QVERIFY(window_->grab().save(QString::fromLocal8Bit(shot)));
    }
    click("recordButton");
    QVERIFY(!controller()->isRecording());
    QCOMPARE(controller()->recordTime(), QString("00:00:00"));
    // Playable: ffprobe finds its video stream once the file is finished.
    auto playable = [&] {
      const QStringList files = filesIn(recordDir, "record-*.mp4");
      if (files.isEmpty()) return false;
      QProcess probe;
      probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", files.first()});
      probe.waitForFinished(10000);
      return probe.exitCode() == 0 && probe.readAllStandardOutput().contains("video");
    };
    QTRY_VERIFY_WITH_TIMEOUT(playable(), 15000);
  }
};

QTEST_MAIN(TestCameraE2e)
#include "test_camera_e2e.moc"
