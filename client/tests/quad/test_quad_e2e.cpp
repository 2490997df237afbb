// The quad screen end to end: the client signs in to the cloud simulator, the real plug-in,
// device connection and P2P libraries connect four camera simulators through the rendezvous
// simulator; the user builds a group of the four in the group dialog and watches them in the four
// slots, moves the sound between slots, and leaves the tab, after which the plug-in holds no
// player. Runs in its own network namespace under a virtual display. NIMBRA_SCREENSHOT=path saves
// the window while all four slots show their pictures.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <set>

#include "config/preferences.h"
#include "config/url.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/router.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "routes/app_pages.h"
#include "texture_view.h"
#include "ui/common/modal_sheet.h"
#include "ui/quad/quad_add_dialog.h"
#include "ui/quad/quad_controller.h"
#include "ui/quad/quad_group_card.h"
#include "ui/quad/quad_live_view.h"
#include "utils/device_utils.h"

namespace {
const QStringList kCameras = {"NMBQUAD001", "NMBQUAD002", "NMBQUAD003", "NMBQUAD004"};
const QString kKey = QStringLiteral("k3y-Of-The-Quad-5e2");
const QStringList kServers = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
constexpr int kLong = 60000;
constexpr int kVideoStart = 0x100;
constexpr int kAudioStart = 0x104;
constexpr int kAudioStop = 0x106;

// Distinct colours in a sample of the picture: a test pattern has many, a blank frame one.
int colourCount(const QImage& image) {
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); y += qMax(1, image.height() / 40))
    for (int x = 0; x < image.width(); x += qMax(1, image.width() / 40)) seen.insert(image.pixel(x, y) & 0xF0F0F0);
  return static_cast<int>(seen.size());
}
}  // namespace

class TestQuadE2e : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QList<QProcess*> procs_;
  std::unique_ptr<QWidget> window_;
  Router* router_ = nullptr;

  QProcess* start(const QString& program, const QStringList& args) {
    auto* p = new QProcess(this);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program, args);
    procs_ << p;
    return p;
  }
  QString camLog(const QString& id) const { return dir_.filePath(id + ".jsonl"); }
  // The command types a camera received, in order, from its JSON log.
  QList<int> types(const QString& id) const {
    QList<int> out;
    QFile f(camLog(id));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      if (o.contains(QStringLiteral("type"))) out << o.value(QStringLiteral("type")).toInt();
    }
    return out;
  }
  // The last sound command a camera received (0: none).
  int lastAudio(const QString& id) const {
    const QList<int> all = types(id);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (*it == kAudioStart || *it == kAudioStop) return *it;
    return 0;
  }
  template <class T = QWidget>
  T* find(const QString& name) const {
    return window_->findChild<T*>(name);
  }
  QuadLiveView* live(int no) const { return find<QuadLiveView>(QStringLiteral("quadLiveView%1").arg(no)); }
  void click(QWidget* w) {
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QDir::setCurrent(dir_.path());  // the plug-in's log lands here
    QFile key(dir_.filePath("key.txt"));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(kKey.toUtf8());
    key.close();

    QStringList binds;
    for (const QString& s : kServers) binds << "--bind" << s;
    start(QStringLiteral(RENDEZVOUS_PATH), binds);
    for (const QString& id : kCameras) {
      QProcess* cam = start(QStringLiteral(CAMERA_SIM_PATH),
                            {"--id", id, "--servers", kServers.join(','), "--camera", "--key-file", key.fileName(),
                             "--fps", "10", "--scale", "4", "--log", camLog(id)});
      QVERIFY(cam->waitForStarted());
      QByteArray out;
      QTRY_VERIFY_WITH_TIMEOUT((out += cam->readAll()).contains("listening") || cam->state() != QProcess::Running,
                               20000);
      QCOMPARE(cam->state(), QProcess::Running);
    }

    const QString ready = dir_.filePath("ready");
    const QString ca = dir_.filePath("ca.pem");
    start(QStringLiteral(CLOUDSIM_PATH), {"--fixture", QStringLiteral(E2E_FIXTURE), "--port",
                                           QString::number(QUrl(Url::baseUacPortal()).port()), "--ca-out", ca,
                                           "--ready-file", ready});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 20000);
    qputenv("NIMBRA_CLOUD_CA_FILE", QFile::encodeName(ca));
    Preferences::open(dir_.filePath("prefs.ini"));
    S::load(QStringLiteral("en"));
    QCOMPARE(NimbraP2p::loadPlugin(QStringLiteral(PLUGIN_PATH)), QString());
  }

  void cleanupTestCase() {
    bool closed = false;
    NimbraP2p::p2pUnInit({.onDone = [&] { closed = true; }, .onError = [&](const P2pError&) { closed = true; }});
    QTRY_VERIFY_WITH_TIMEOUT(closed, kLong);
    window_.reset();
    for (QProcess* p : procs_) p->terminate();
    for (QProcess* p : procs_) p->waitForFinished(10000);
  }

  void groupOfFourPlaysAndLeavesNoPlayer() {
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    router_ = new Router(AppPages::routes(), window_.get());
    router_->resize(1280, 720);
    window_->show();
    router_->offAllNamed(AppPages::login);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_VERIFY(find<QLineEdit>("userNameField"));
    QCoreApplication::processEvents();  // the sign-in screen's ready step fills its fields first
    QTest::keyClicks(find<QLineEdit>("userNameField"), "quad@example.com");
    QTest::keyClicks(find<QLineEdit>("passwordField"), "secret123");
    QTRY_VERIFY(find<QPushButton>("signInButton")->isEnabled());
    click(find<QPushButton>("signInButton"));
    QTRY_COMPARE_WITH_TIMEOUT(router_->currentRoute(), AppPages::home, kLong);
    // The camera tab loads the device list and the manager connects all four.
    for (const QString& id : kCameras)
      QTRY_COMPARE_WITH_TIMEOUT(DeviceUtils::cameraConnectStateMap().value(id), std::optional<int>(10), kLong);

    // The Quad screen tab; a group of the four, built in the dialog.
    click(find("homeTab1"));
    QTRY_VERIFY(find("quadCreateGroup") && find("quadCreateGroup")->isVisible());
    click(find("quadCreateGroup"));
    auto* sheet = window_->findChild<ModalSheet*>();
    QVERIFY(sheet);
    for (int i = 0; i < kCameras.size(); ++i) {
      auto* card = sheet->findChild<QuadItem*>("quadItem_" + kCameras[i]);
      QVERIFY(card);
      click(card);
      QTRY_COMPARE(sheet->findChild<QuadItem*>("quadItem_" + kCameras[i])->badgeText(), QString::number(i + 1));
    }
    QTest::keyClicks(sheet->findChild<QLineEdit*>("quadGroupNameField"), "All four");
    click(sheet->findChild<QPushButton*>("quadAddDone"));
    QTRY_VERIFY(!window_->findChild<ModalSheet*>());
    QTRY_VERIFY(find<QuadGroupCard>("quadGroupCard0"));
    click(find<QuadGroupCard>("quadGroupCard0"));

    // Each slot plays its own camera: the camera got a video start and the slot shows a picture.
    for (int no = 0; no < 4; ++no) {
      QTRY_VERIFY(live(no));
      QCOMPARE(live(no)->controller()->deviceId(), kCameras[no]);
      QTRY_VERIFY_WITH_TIMEOUT(types(kCameras[no]).contains(kVideoStart), kLong);
    }
    for (int no = 0; no < 4; ++no) {
      auto* texture = live(no)->findChild<nimbra::host::TextureView*>();
      QVERIFY(texture);
      QTRY_VERIFY_WITH_TIMEOUT(!texture->picture().isNull() && colourCount(texture->picture()) > 8, kLong);
      QTRY_VERIFY_WITH_TIMEOUT(!live(no)->controller()->isVideoLoading(), kLong);
    }
    if (const QByteArray shot = qgetenv("NIMBRA_SCREENSHOT"); !shot.isEmpty()) {
      QVERIFY(window_->grab().save(QString::fromLocal8Bit(shot)));
    }

    // Sound on in slot 0, then in slot 2: slot 0's camera is told to stop, slot 2's to start.
    click(live(0)->findChild<QPushButton*>("quadSoundButton"));
    QTRY_COMPARE_WITH_TIMEOUT(lastAudio(kCameras[0]), kAudioStart, 10000);
    click(live(2)->findChild<QPushButton*>("quadSoundButton"));
    QTRY_COMPARE_WITH_TIMEOUT(lastAudio(kCameras[2]), kAudioStart, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lastAudio(kCameras[0]), kAudioStop, 10000);
    int holders = 0;
    for (const QString& id : kCameras) holders += lastAudio(id) == kAudioStart ? 1 : 0;
    QCOMPARE(holders, 1);
    QVERIFY(live(0)->controller()->isMuted() && !live(2)->controller()->isMuted());

    // Leaving the tab closes the slots; every player the plug-in prepared is destroyed (its log).
    click(find("homeTab0"));
    QTRY_VERIFY(ControllerRegistry::instance().find<QuadController>()->openSlots().empty());
    auto openPlayers = [&] {
      QFile log(dir_.filePath("r_log_file.log"));
      if (!log.open(QIODevice::ReadOnly)) return QStringList{"no log"};
      QStringList open;
      for (const QByteArray& line : log.readAll().split('\n')) {
        const int prepare = line.indexOf("APP_preparePlay:");
        const int destroy = line.indexOf("APP_destroyPlay:");
        if (prepare >= 0) {
          const QString id = QString::fromUtf8(line.mid(prepare + 16).split(',').first()).trimmed();
          if (!open.contains(id)) open << id;
        } else if (destroy >= 0) {
          const QString id = QString::fromUtf8(line.mid(destroy + 16)).trimmed();
          if (id.isEmpty()) open.clear();
          else open.removeAll(id);
        }
      }
      return open;
    };
    QTRY_COMPARE_WITH_TIMEOUT(openPlayers(), QStringList{}, 20000);
    for (const QString& id : kCameras) QTRY_VERIFY_WITH_TIMEOUT(types(id).contains(0x102), 10000);
  }
};

QTEST_MAIN(TestQuadE2e)
#include "test_quad_e2e.moc"
