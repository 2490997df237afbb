// One user's journey through the real client in the demo world (journey_test.sh starts the world
// and runs this in the client's namespace under a virtual display): the application window and
// routes as nimbra_desk builds them, the real plug-in, device connection and P2P libraries, the
// cloud, rendezvous, relay and camera simulators. Each step checks what the user sees: the cards'
// badges, the pictures' colours in the textures, the files on disk, the clip's frames, the screens.
// WORLD_CAMERAS ("id site colour namespace tone state" lines) tells which camera sends which colour,
// WORLD_LOGS holds what each camera simulator saw (camera-ID.log).
// With NIMBRA_SCREENSHOTS=folder the window is saved there at each screen (home, live, quad, alerts).
// After every step the test reads the whole accessibility tree of the window, as a screen reader
// does on every focus change; the alert clip plays with its sound on, heard through a tapped
// default sound device (sound_tap.h).
#include <QAccessible>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <chrono>
#include <clocale>
#include <functional>

#include "app/main_window.h"
#include "config/config.h"
#include "config/preferences.h"
#include "generated/l10n.h"
#include "kit/confirm_dialog.h"
#include "kit/controller_registry.h"
#include "kit/toast.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "routes/app_pages.h"
#include "texture_view.h"
#include "ui/alert/alert_controller.h"
#include "ui/alert/alert_live_controller.h"
#include "ui/alert/alert_live_view.h"
#include "ui/alert/alert_play_controller.h"
#include "ui/alert/alert_play_view.h"
#include "ui/alert/alert_view.h"
#include "ui/camera/camera_card.h"
#include "ui/camera/camera_controller.h"
#include "ui/common/modal_sheet.h"
#include "ui/quad/quad_add_dialog.h"
#include "ui/quad/quad_group_card.h"
#include "ui/quad/quad_live_view.h"
#include "utils/device_utils.h"
#include "cloud_removal.h"
#include "sound_tap.h"

namespace {
constexpr int kLong = 60000;
const QString kUser = QStringLiteral("alice@example.com");
// The demo account's cameras (sim/cloud/fixtures/demo.json) by the part they play here.
const QString kDirect = QStringLiteral("NMBD000001");    // Front door, on the client's LAN
const QString kPunched = QStringLiteral("NMBD000002");   // Garden, behind a cone NAT
const QString kBattery = QStringLiteral("NMBD000003");   // Backyard, asleep behind a cone NAT
const QString kOffline = QStringLiteral("NMBD000005");   // Garage, offline in the cloud
const QString kRelayed = QStringLiteral("NMBD000006");   // Neighbour's porch, behind a symmetric NAT

// Each simulated camera's colour, from the world.
QHash<QString, QColor> worldColours() {
  QHash<QString, QColor> out;
  for (const QString& line : qEnvironmentVariable("WORLD_CAMERAS").split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split(' ', Qt::SkipEmptyParts);
    if (f.size() >= 3) out.insert(f[0], QColor(QStringLiteral("#") + f[2]));
  }
  return out;
}

// The share of a grid of samples within `tolerance` per channel of `want` (the camera draws its
// name, a clock and a moving block over its colour; compression and conversion blur it a little).
double shareOf(const QImage& image, const QColor& want, int tolerance = 24) {
  if (image.isNull()) return 0;
  int near = 0, all = 0;
  for (int y = image.height() / 20; y < image.height(); y += qMax(1, image.height() / 20))
    for (int x = image.width() / 20; x < image.width(); x += qMax(1, image.width() / 20)) {
      const QColor c = image.pixelColor(x, y);
      ++all;
      if (qAbs(c.red() - want.red()) <= tolerance && qAbs(c.green() - want.green()) <= tolerance &&
          qAbs(c.blue() - want.blue()) <= tolerance)
        ++near;
    }
  return all ? double(near) / all : 0;
}

// Sessions a camera simulator opened, and those the client closed ("ended N -12": closed by the
// peer, not timed out).
std::pair<int, int> sessionsOf(const QString& id) {
  QFile log(qEnvironmentVariable("WORLD_LOGS") + "/camera-" + id + ".log");
  if (!log.open(QIODevice::ReadOnly)) return {-1, -1};
  int opened = 0, closed = 0;
  for (const QByteArray& line : log.readAll().split('\n')) {
    if (line.startsWith("session ")) ++opened;
    if (line.startsWith("ended ") && line.endsWith(" -12")) ++closed;
  }
  return {opened, closed};
}

QStringList filesBelow(const QString& dir, const QString& pattern) {
  QStringList out;
  QDirIterator it(dir, {pattern}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next();
  return out;
}

// The stream kinds ffprobe finds in a file, in order; empty while it cannot read it.
QStringList streamsOf(const QString& file) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", file});
  if (!probe.waitForFinished(20000) || probe.exitCode() != 0) return {};
  return QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}
}  // namespace

class JourneyTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<MainWindow> window_;
  QHash<QString, QColor> colours_ = worldColours();
  std::chrono::steady_clock::time_point started_;
  SoundTap sound_;

  template <class T = QWidget>
  T* find(const QString& name) const {
    return window_->findChild<T*>(name);
  }
  static void click(QWidget* w) {
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible() && !w->size().isEmpty());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  QString badge(const QString& id) const {
    auto* card = find<CameraCard>("cameraCard_" + id);
    return card ? card->findChild<QLabel*>("cardBadge")->text() : QStringLiteral("(no card)");
  }
  void shoot(const char* name) {
    const QString folder = qEnvironmentVariable("NIMBRA_SCREENSHOTS");
    if (!folder.isEmpty()) QVERIFY(window_->grab().save(folder + "/" + QLatin1String(name) + ".png"));
  }
  void step(const char* what) {
    const int nodes = readTree();
    qInfo("journey: %s after %.1f s (%d accessible objects)", what,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count(), nodes);
  }
  // Reads every object of the window's accessibility tree (name, role, state, place) the way an
  // assistive tool does; the number of objects read.
  int readTree() {
    int count = 0;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
      if (!node || !node->isValid() || depth > 64) return;
      ++count;
      (void)node->text(QAccessible::Name);
      (void)node->role();
      (void)node->state();
      (void)node->rect();
      for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window_.get()), 0);
    return count;
  }
  // A tab pressed and the tree read at once, then once the tab has settled.
  void switchTab(const char* tab) {
    click(find(QLatin1String(tab)));
    readTree();
    QCoreApplication::processEvents();
    readTree();
  }
  // A texture showing its camera: mostly the camera's colour, plus its drawn name and clock.
  void expectCamera(nimbra::host::TextureView* texture, const QString& id) {
    QVERIFY2(texture, qPrintable(id));
    QVERIFY2(colours_.contains(id), qPrintable("no colour for " + id + " in WORLD_CAMERAS"));
    const QColor want = colours_.value(id);
    QTRY_VERIFY2_WITH_TIMEOUT(shareOf(texture->picture(), want) > 0.5,
                              qPrintable(QStringLiteral("%1 should show %2, the centre shows %3")
                                             .arg(id, want.name(),
                                                  texture->picture().isNull()
                                                      ? QStringLiteral("nothing")
                                                      : texture->picture()
                                                            .pixelColor(texture->picture().rect().center())
                                                            .name())),
                              kLong);
    QVERIFY(shareOf(texture->picture(), want) < 0.995);  // the name and the clock are drawn in
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QDir::setCurrent(dir_.path());  // recordings, snapshots, downloads and the plug-in's log
    QVERIFY2(colours_.size() >= 4, "WORLD_CAMERAS names fewer than four cameras");
    Preferences::open(dir_.filePath("prefs.ini"));
    // The tapped default device has no clock of its own (ALSA's null device behind it is always
    // ready), and SDL keeps an open device fed, with silence when nothing plays: the live sound
    // would fill the disk as fast as the CPU allows. It goes to SDL's file output instead, which
    // keeps real time; the tap hears the clip player alone.
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", dir_.filePath("live-sound.raw").toLocal8Bit());
    QCOMPARE(NimbraP2p::loadPlugin(QStringLiteral(PLUGIN_PATH)), QString());
    std::setlocale(LC_NUMERIC, "C");  // as nimbra_desk's main does after the application starts
    QVERIFY(sound_.install(dir_.path()));
    qunsetenv("NIMBRA_CLIP_AO");  // the clip player's sound goes where libmpv chooses
    QAccessible::setActive(true);
    started_ = std::chrono::steady_clock::now();
    // The window as nimbra_desk makes it.
    window_ = std::make_unique<MainWindow>();
    window_->applyWindowOptions();
    window_->startRootView(AppPages::routes(), AppPages::login);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void cleanupTestCase() { window_.reset(); }

  void signInShowsTheCardsStates() {
    QCoreApplication::processEvents();  // the sign-in screen's ready step runs before typing
    QTest::keyClicks(find<QLineEdit>("userNameField"), kUser);
    QTest::keyClicks(find<QLineEdit>("passwordField"), "secret123");
    auto* signIn = find<QPushButton>("signInButton");
    QTRY_VERIFY(signIn->isEnabled());
    click(signIn);
    QTRY_COMPARE_WITH_TIMEOUT(window_->router()->currentRoute(), AppPages::home, kLong);

    // Direct, punched and relayed cameras connect by themselves; the offline one stays offline;
    // the battery camera sleeps until it is watched, and shows online as the cloud lists it.
    for (const QString& id : QStringList{kDirect, kPunched, kRelayed})
      QTRY_COMPARE_WITH_TIMEOUT(badge(id), S::current().home_online(), kLong);
    QCOMPARE(badge(kOffline), S::current().home_offline());
    QCOMPARE(badge(kBattery), S::current().home_online());
    const auto& modes = DeviceUtils::cameraConnectModeMap();
    QCOMPARE(modes.value(kDirect), 1);
    QCOMPARE(modes.value(kPunched), 1);
    QCOMPARE(modes.value(kRelayed), 2);
    QVERIFY(!DeviceUtils::cameraConnectStateMap().contains(kOffline));
    QTRY_VERIFY_WITH_TIMEOUT(find<CameraCard>("cameraCard_" + kDirect)->hasThumbnail(), kLong);
    step("signed in, cards online");
    shoot("demo-home");
  }

  void liveViewShowsTheCamerasColour() {
    click(find<CameraCard>("cameraCard_" + kDirect));
    auto* texture = find<nimbra::host::TextureView>("textureView");
    expectCamera(texture, kDirect);
    auto* controller = ControllerRegistry::instance().find<CameraController>();
    QTRY_VERIFY_WITH_TIMEOUT(!controller->isVideoLoading(), kLong);
    QVERIFY(!find("videoLoading")->isVisible());
    QCOMPARE(find<QLabel>("liveTitle")->text(), kDirect);  // the title bar names the camera by its id
    step("live view");
  }

  void snapshotAndRecordingLandOnDisk() {
    const QString cache = Config::defaultCacheDir() + "/" + kUser;
    click(find("snapshotButton"));
    // The snapshot is a JPEG of the picture: the camera's colour.
    QImage snapshot;
    auto loaded = [&] {
      const QStringList files = filesBelow(cache + "/image/" + kDirect, "snapshot-*.jpg");
      return !files.isEmpty() && snapshot.load(files.first(), "JPG");
    };
    QTRY_VERIFY_WITH_TIMEOUT(loaded(), kLong);
    QVERIFY2(shareOf(snapshot, colours_.value(kDirect)) > 0.5, "the snapshot is not the camera's picture");

    auto* controller = ControllerRegistry::instance().find<CameraController>();
    click(find("recordButton"));
    QVERIFY(controller->isRecording());
    auto* clock = find<QLabel>("recordClock");
    QVERIFY(clock && clock->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(clock->text() >= QStringLiteral("00:00:03"), 20000);
    if (qEnvironmentVariableIsSet("NIMBRA_SCREENSHOTS")) {
      // The picture as one watches it: the snapshot's notice gone, the pointer off the video.
      QTest::mouseMove(find("homeSideBar"));
      QTRY_VERIFY_WITH_TIMEOUT(!find("toast") || !find("toast")->isVisible(), 10000);
      shoot("demo-live-lan");
    }
    click(find("recordButton"));
    QVERIFY(!controller->isRecording());
    // Playable once finished: ffprobe finds its video.
    auto playable = [&] {
      const QStringList files = filesBelow(cache + "/record/" + kDirect, "record-*.mp4");
      return files.size() == 1 && streamsOf(files.first()).contains("video");
    };
    QTRY_VERIFY_WITH_TIMEOUT(playable(), 20000);
    step("snapshot and recording");
  }

  void quadGroupOfFourShowsFourColours() {
    const QStringList group = {kDirect, kPunched, kRelayed, kBattery};
    switchTab("homeTab1");
    click(find("quadCreateGroup"));
    auto* sheet = window_->findChild<ModalSheet*>();
    QVERIFY(sheet);
    for (int i = 0; i < group.size(); ++i) {
      auto* item = sheet->findChild<QuadItem*>("quadItem_" + group[i]);
      click(item);
      QTRY_COMPARE(item->badgeText(), QString::number(i + 1));
    }
    QTest::keyClicks(sheet->findChild<QLineEdit*>("quadGroupNameField"), "Around the house");
    click(sheet->findChild<QPushButton*>("quadAddDone"));
    QTRY_VERIFY(!window_->findChild<ModalSheet*>());
    QTRY_VERIFY(find<QuadGroupCard>("quadGroupCard0"));
    click(find<QuadGroupCard>("quadGroupCard0"));

    // Each slot shows its own camera's colour; the battery camera is woken through the cloud.
    for (int no = 0; no < group.size(); ++no) {
      QuadLiveView* slot = nullptr;
      QTRY_VERIFY((slot = find<QuadLiveView>(QStringLiteral("quadLiveView%1").arg(no))));
      QCOMPARE(slot->controller()->deviceId(), group[no]);
      expectCamera(slot->findChild<nimbra::host::TextureView*>(), group[no]);
    }
    QCOMPARE(DeviceUtils::cameraConnectStateMap().value(kBattery), 10);
    step("quad screen");
    shoot("demo-quad");
  }

  void alertTabPlaysDownloadsAndDeletesAClip() {
    switchTab("homeTab2");
    auto* view = find<AlertView>("alertView");
    QVERIFY(view);
    auto* survey = ControllerRegistry::instance().find<AlertController>();
    QTRY_VERIFY_WITH_TIMEOUT(!survey->isLoading() && !survey->surveyList().empty(), kLong);
    // Every camera of the account has alarms in the last seven days.
    QCOMPARE(find<QLabel>("alertSummary")->text(), QStringLiteral("6 device(s) recorded alert clips"));
    QTRY_VERIFY(view->page());
    AlertLiveController* page = view->page()->controller();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && !page->shownAlarmList().empty(), kLong);

    // A click on the first clip of the strip plays it: its frames reach the screen and move.
    auto* strip = view->page()->findChild<QListView*>("alertStrip");
    QVERIFY(strip);
    const QRect first = strip->visualRect(strip->model()->index(0, 0));
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, first.center());
    AlertPlayController* player = view->page()->findChild<AlertPlayView*>("alertPlayView")->controller();
    QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), kLong);
    QWidget* video = nullptr;
    QTRY_VERIFY((video = view->findChild<QWidget*>("clipVideoView")) && video->isVisible());
    // Sticky: the macro asks once more after the condition first holds.
    QImage before;
    int changes = 0;
    auto moving = [&] {
      const QImage now = video->grab().toImage();
      const bool lit = now.pixelColor(now.rect().center()).lightness() > 40;  // the clip, not the black box
      if (lit && !before.isNull() && now != before) ++changes;
      before = now;
      return changes >= 3;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(moving(), qPrintable(QStringLiteral("the clip view (%1x%2) shows %3, %4 changes")
                                                       .arg(before.width())
                                                       .arg(before.height())
                                                       .arg(before.pixelColor(before.rect().center()).name())
                                                       .arg(changes)),
                              kLong);
    // With its sound on: the clip's 440 Hz tone reaches the sound device.
    QVERIFY(!player->isMuted());
    QTRY_VERIFY2_WITH_TIMEOUT(sound_.seconds() >= 1.0, qPrintable(QStringLiteral("%1 s of sound").arg(sound_.seconds())),
                              kLong);
    QVERIFY2(qAbs(sound_.dominantHz() - 440.0) < 15.0, qPrintable(QString::number(sound_.dominantHz())));
    step("alert clip playing with its sound");
    shoot("demo-alerts");

    // Edit mode: the first alarm selected and downloaded, converted to an MP4 with both streams.
    click(view->page()->findChild<QToolButton*>("alertEditSwitch"));
    auto* grid = view->page()->findChild<QListView*>("alertEditGrid");
    QTRY_VERIFY(grid && grid->isVisible());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    const QString cts = page->shownAlarmList().front().cts();
    // The download completes by itself: the loop below is woken by its message alone, with no
    // input and nothing else to wake it.
    QEventLoop downloaded;
    connect(&ToastQueue::instance(), &ToastQueue::requested, &downloaded, [&](const QString& text) {
      if (text == QLatin1String("Download success!")) downloaded.quit();
    });
    QTimer::singleShot(kLong, &downloaded, &QEventLoop::quit);  // the deadline
    click(view->page()->findChild<QToolButton*>("alertDownload"));
    const auto pressed = std::chrono::steady_clock::now();
    downloaded.exec();
    QVERIFY2(std::chrono::steady_clock::now() - pressed < std::chrono::milliseconds(kLong),
             "the download did not complete by itself");
    const QString name = "alert-" + cts + ".mp4";
    auto converted = [&] {
      const QStringList files = filesBelow(Config::defaultCacheDir(), name);
      return files.size() == 1 && streamsOf(files.first()) == QStringList{"video", "audio"};
    };
    QTRY_VERIFY_WITH_TIMEOUT(converted(), kLong);
    QTRY_VERIFY_WITH_TIMEOUT(find<QLabel>("toast") && find<QLabel>("toast")->text() == "Download success!", 10000);
    step("clip downloaded");

    // The same alarm, still selected, deleted: gone from the grid and from the cloud.
    const int rows = grid->model()->rowCount();
    click(view->page()->findChild<QToolButton*>("alertDelete"));
    QCOMPARE(grid->model()->rowCount(), rows - 1);
    page->initAlertList(page->selectedDate());
    QTRY_VERIFY_WITH_TIMEOUT(goneFromTheCloud(*page, cts), kLong);
    click(view->page()->findChild<QToolButton*>("alertEditSwitch"));
    QTRY_VERIFY(!grid->isVisible());
    step("clip deleted");
  }

  void settingsAndAbout() {
    click(find("settingsButton"));
    QWidget* sheet = nullptr;
    QTRY_VERIFY((sheet = window_->findChild<QWidget*>("settingSheet")) && sheet->isVisible());
    step("settings");
    click(sheet->findChild<QWidget*>("settingClose"));
    QTRY_VERIFY(!window_->findChild<QWidget*>("settingSheet"));
    readTree();

    click(find<QToolButton>("accountMenuButton"));
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = window_->findChild<QMenu*>("accountMenu")) && menu->isVisible());
    readTree();
    QAction* about = window_->findChild<QAction*>("aboutAction");
    QVERIFY(about);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
    QTRY_VERIFY((sheet = window_->findChild<QWidget*>("aboutSheet")) && sheet->isVisible());
    step("about");
    click(sheet->findChild<QWidget*>("aboutClose"));
    QTRY_VERIFY(!window_->findChild<QWidget*>("aboutSheet"));
    readTree();
  }

  void signOutReturnsToSignIn() {
    auto* menuButton = find<QToolButton>("accountMenuButton");
    click(menuButton);
    auto* signOut = window_->findChild<QAction*>("signoutAction");
    QVERIFY(signOut);
    signOut->trigger();
    ConfirmDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = window_->findChild<ConfirmDialog*>("logoutDialog")));
    QCOMPARE(dialog->findChild<QLabel*>("confirmTitle")->text(), S::current().signout_confirm_msg());
    click(dialog->confirmButton());
    QTRY_COMPARE_WITH_TIMEOUT(window_->router()->currentRoute(), AppPages::login, kLong);
    QTRY_VERIFY(find("userNameField") && find("userNameField")->isVisible());
    QVERIFY(Config::userName.isEmpty());
    // The plug-in closed every session with the sign-out (the client still runs).
    for (const QString& id : colours_.keys()) {
      QTRY_VERIFY2_WITH_TIMEOUT(sessionsOf(id).first == sessionsOf(id).second,
                                qPrintable(QStringLiteral("%1: %2 sessions, %3 closed")
                                               .arg(id)
                                               .arg(sessionsOf(id).first)
                                               .arg(sessionsOf(id).second)),
                                20000);
    }
    step("signed out");
  }
};

QTEST_MAIN(JourneyTest)
#include "journey_test.moc"
