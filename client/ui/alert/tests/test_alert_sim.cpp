// The alert screens against the cloud simulator over HTTPS: the tab and its page, a survey that
// fails (cloud unreachable, silent or answering an error) and its retry, removal with
// the cloud agreeing, refusing and staying silent, clip downloads converted to MP4 (checked with
// ffprobe), interrupted downloads, and the libmpv clip player (speed, sound, screenshot, frames).
#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QtTest>
#include <clocale>

#include "alert_sim_session.h"
#include "cloud_removal.h"
#include "menu_driver.h"
#include "sound_tap.h"
#include "generated/l10n.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "kit/controller_registry.h"
#include "ui/alert/alert_controller.h"
#include "ui/alert/alert_live_controller.h"
#include "ui/alert/alert_live_view.h"
#include "ui/alert/alert_play_controller.h"
#include "ui/alert/alert_play_view.h"
#include "ui/alert/alert_view.h"
#include "ui/alert/full_screen_flag.h"
#include "ui/alert/mpv_player.h"
#include "config/url.h"
#include "utils/path_util.h"

namespace {

// Runs a tool and gives its standard output; nothing when it fails.
std::optional<QByteArray> run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning() << program << args << p.readAllStandardError();
    return std::nullopt;
  }
  return p.readAllStandardOutput();
}

bool near(const QColor& a, const QColor& b, int tolerance = 14) {
  return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
         qAbs(a.blue() - b.blue()) <= tolerance;
}

const QColor kClipColour(0x30, 0xa0, 0x50);

}  // namespace

class TestAlertSim : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<cloudsim::CloudSim> sim_;
  QStringList toasts_;
  std::vector<std::pair<QString, QString>> conversions_;
  ControllerRegistry& reg = ControllerRegistry::instance();

  SoundTap soundTap_;
  QEventLoop* waiting_ = nullptr;  // woken by a conversion

  // `sound`: the audio output left to libmpv (as the program does), else the "null" output.
  AlertServices services(bool realConverter = false, bool sound = false) {
    AlertServices s;
    s.alarms = std::make_shared<CloudAlarmService>();
    // Stands in for the plug-in's conversion here: the same stream copy into MP4.
    s.ts2Mp4 = [this, realConverter](const QString& in, const QString& out) {
      conversions_.emplace_back(in, out);
      if (realConverter)
        run(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-i", in, "-c", "copy", out});
      if (waiting_) waiting_->quit();
    };
    s.makePlayer = [sound](const QString& url) -> std::unique_ptr<VideoPlayer> {
      MpvPlayer::Options o = MpvPlayer::environmentOptions();
      if (!sound) o.audioOutput = QStringLiteral("null");
      return std::make_unique<MpvPlayer>(url, o);
    };
    s.toast = [this](const QString& t) { toasts_ << t; };
    s.now = [] { return QDateTime::currentDateTime(); };
    return s;
  }

  // The page of the camera with the most alarms, its first day loaded.
  // The page of the camera's day with the most alarms: the simulator places them hours apart
  // back from now, so shortly after midnight the newest day holds only one.
  std::unique_ptr<AlertLiveController> openPage(const QString& device, AlertServices s) {
    std::vector<QString> days;
    Api::getAlarmCalendar(device, [&](const std::vector<QString>& d) { days = d; });
    if (!waitFor([&] { return !days.empty(); })) return nullptr;
    std::unique_ptr<AlertLiveController> best;
    for (const QString& day : days) {
      auto c = std::make_unique<AlertLiveController>(device, day, s);
      c->onInit();
      if (!waitFor([&] { return !c->isLoading() && !c->shownAlarmList().empty(); })) return nullptr;
      if (!best || c->alarmList().size() > best->alarmList().size()) best = std::move(c);
    }
    return best;
  }

  // The tab shown with its first camera's page loaded.
  static bool showTab(AlertView& view) {
    view.resize(960, 540);
    view.show();
    return QTest::qWaitForWindowExposed(&view) &&
           waitFor([&] { return view.page() && !view.page()->controller()->shownAlarmList().empty(); });
  }
  // The endpoint answers with a cloud error carrying `message`.
  void answerError(const std::string& endpoint, int code, const std::string& message) {
    cloudsim::Fault error;
    error.rawBody = Json{{"status", "error"}, {"code", code}, {"message", message}, {"result", nullptr}}.dump();
    sim_->setFault(endpoint, error);
  }
  // The endpoint leaves its next request unanswered; requests time out after 1.5 s.
  void leaveSilent(const std::string& endpoint) {
    cloudsim::Fault silent;
    silent.silent = true;
    silent.remaining = 1;
    sim_->setFault(endpoint, silent);
    HttpManager::Timeouts t;
    t.postMs = 1500;
    HttpManager::getInstance().setTimeouts(t);
  }

  // "refresh" chosen from the survey list's right-click menu.
  static void refreshByMenu(AlertView& view) {
    whenMenuShows(QStringLiteral("alertSurveyMenu"), [](QMenu* menu) { choose(menu, QStringLiteral("refresh")); });
    QWidget* list = view.findChild<QListView*>("alertSurveyList")->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), list->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(list, &event);
  }
  static void clickStrip(AlertView& view, int row) {
    auto* strip = view.page()->player()->strip();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->visualRect(strip->model()->index(row, 0)).center());
  }

  QStringList filesBelow(const QString& path) {
    QStringList out;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(path).relativeFilePath(it.next());
    out.sort();
    return out;
  }

 private slots:
  void initTestCase() {
    std::setlocale(LC_NUMERIC, "C");  // as the program's start does, for the clip player
    S::load(QStringLiteral("en"));
    QVERIFY(dir_.isValid());
    // Sound goes where this test hears it: the default ALSA device of a private home writes what
    // it plays to a file; no sound server or device of the machine is reached.
    QVERIFY(soundTap_.install(dir_.path()));
    const QString failure = startSimSession(dir_.path(), sim_);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }
  void init() {
    toasts_.clear();
    conversions_.clear();
    sim_->clearFaults();
    HttpManager::getInstance().setTimeouts({});
  }
  void cleanup() {
    reg.remove<AlertPlayController>();
    reg.remove<AlertLiveController>();
    reg.remove<AlertController>();
  }
  void cleanupTestCase() { sim_.reset(); }

  void tabShowsSurveyAndPage() {
    FullScreenFlag flag;
    AlertView view(services(), &flag);
    view.resize(960, 540);
    view.show();
    auto* c = view.controller();
    QVERIFY(waitFor([&] { return !c->isLoading() && !c->surveyList().empty(); }));
    // Four of alice's five cameras have alarms.
    QCOMPARE(view.findChild<QLabel*>("alertSummary")->text(), QStringLiteral("4 device(s) recorded alert clips"));
    QVERIFY(view.page());
    QVERIFY(waitFor([&] { return !view.page()->controller()->shownAlarmList().empty(); }));
    QCOMPARE(view.page()->controller()->deviceId(), c->surveyList().front().did());
    // Full screen hides the survey panel.
    flag.set(true);
    QVERIFY(!view.findChild<QWidget*>("alertSurveyPanel")->isVisible());
    flag.set(false);
    c->select(2);
    QCOMPARE(view.page()->controller()->deviceId(), c->surveyList()[2].did());
    reg.remove<AlertController>();
  }

  // The survey fails (the cloud cannot be reached, is silent, or answers an error): what the tab
  // showed stays, neither "0 device(s)" nor "No alert" takes its place, the failure shows as a
  // toast, and "refresh" from the list's menu then loads.
  void surveyFailureKeepsTabAndSaysSo_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("loadedBefore");
    QTest::addColumn<QString>("toast");
    QTest::newRow("first visit, cloud unreachable") << "unreachable" << false << "Connection refused";
    QTest::newRow("refresh, cloud unreachable") << "unreachable" << true << "Connection refused";
    QTest::newRow("refresh, cloud silent") << "silent" << true << "timed out";
    QTest::newRow("first visit, cloud error") << "error" << false << "service unavailable";
    QTest::newRow("refresh, cloud error") << "error" << true << "service unavailable";
  }
  void surveyFailureKeepsTabAndSaysSo() {
    QFETCH(QString, failure);
    QFETCH(bool, loadedBefore);
    QFETCH(QString, toast);
    const QString portal = Url::emcPortalUrl;
    auto restore = qScopeGuard([portal] { Url::emcPortalUrl = portal; });
    auto breakCloud = [&] {
      if (failure == QLatin1String("unreachable")) {
        QTcpServer closed;  // a port that nothing in this namespace listens on once it is closed
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        Url::emcPortalUrl = QStringLiteral("https://127.0.0.1:%1").arg(closed.serverPort());
      } else if (failure == QLatin1String("silent")) {
        leaveSilent("/alarms-survey");
      } else {
        answerError("/alarms-survey", 503, "service unavailable");
      }
    };
    auto mendCloud = [&] {
      Url::emcPortalUrl = portal;
      sim_->clearFaults();
      HttpManager::getInstance().setTimeouts({});
    };

    if (!loadedBefore) breakCloud();
    FullScreenFlag flag;
    AlertView view(services(), &flag);
    view.resize(960, 540);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* c = view.controller();
    auto* summary = view.findChild<QLabel*>("alertSummary");
    auto* list = view.findChild<QListView*>("alertSurveyList");
    auto* right = view.findChild<QStackedWidget*>("alertPageSlot");
    QPointer<AlertLiveView> page;
    if (loadedBefore) {
      QVERIFY(waitFor([&] { return view.page() && !view.page()->controller()->shownAlarmList().empty(); }));
      page = view.page();
      QVERIFY(toasts_.isEmpty());
      breakCloud();
      refreshByMenu(view);
    }
    QVERIFY(waitFor([&] { return !c->isLoading(); }));
    QCOMPARE(right->currentWidget()->objectName() == QLatin1String("alertEmpty"), false);  // no "No alert"
    QVERIFY2(!summary->text().startsWith(QLatin1String("0 ")), qPrintable(summary->text()));
    QCOMPARE(toasts_.size(), 1);
    QVERIFY2(toasts_[0].contains(toast), qPrintable(toasts_[0]));
    if (loadedBefore) {
      QCOMPARE(summary->text(), QStringLiteral("4 device(s) recorded alert clips"));
      QCOMPARE(list->model()->rowCount(), 4);
      QVERIFY(page && view.page() == page && right->currentWidget() == page);
      QVERIFY(!page->controller()->shownAlarmList().empty());
    } else {
      QCOMPARE(summary->text(), QString());
      QCOMPARE(list->model()->rowCount(), 0);
      QVERIFY(!view.page());
    }

    // The cloud is back: "refresh" loads.
    mendCloud();
    refreshByMenu(view);
    QVERIFY(waitFor([&] { return !c->isLoading() && view.page(); }));
    QCOMPARE(summary->text(), QStringLiteral("4 device(s) recorded alert clips"));
    QCOMPARE(right->currentWidget(), static_cast<QWidget*>(view.page()));
    QVERIFY(waitFor([&] { return !view.page()->controller()->shownAlarmList().empty(); }));
    QCOMPARE(toasts_.size(), 1);
  }

  void removalAgreedRefusedAndSilent() {
    auto page = openPage(QStringLiteral("NMBA000001"), services());
    QVERIFY(page);
    const int before = int(page->alarmList().size());
    const QString first = page->shownAlarmList().front().cts();
    page->deleteAlertWhere(0);
    QCOMPARE(int(page->alarmList().size()), before - 1);
    // The cloud removed it: another load of the day no longer has it.
    QVERIFY(waitFor([&] {
      for (const auto& r : sim_->requests())
        if (r.path.ends_with("/alarms-remove") && r.error.empty()) return true;
      return false;
    }));
    page->initAlertList(page->selectedDate());
    QVERIFY(waitFor([&] { return !page->isLoading(); }));
    QCOMPARE(int(page->alarmList().size()), before - 1);
    QVERIFY(toasts_.isEmpty());

    // The cloud refuses: its message, and the day comes back as the cloud has it.
    answerError("/alarms-remove", 403, "removal refused");
    page->deleteAlertWhere(0);
    QCOMPARE(int(page->alarmList().size()), before - 2);
    QVERIFY(waitFor([&] { return toasts_.contains(QStringLiteral("removal refused")); }));
    QVERIFY(waitFor([&] { return !page->isLoading() && int(page->alarmList().size()) == before - 1; }));

    // The cloud stays silent: the time-out counts as a refusal.
    sim_->clearFaults();
    leaveSilent("/alarms-remove");
    toasts_.clear();
    page->deleteAlertWhere(0);
    QCOMPARE(int(page->alarmList().size()), before - 2);
    QVERIFY(waitFor([&] { return toasts_.size() == 1; }));
    QVERIFY2(toasts_[0].contains(QStringLiteral("timed out")), qPrintable(toasts_[0]));
    QVERIFY(waitFor([&] { return !page->isLoading() && int(page->alarmList().size()) == before - 1; }));
    Q_UNUSED(first);
  }

  void downloadConvertsToMp4() {
    auto page = openPage(QStringLiteral("NMBA000003"), services(true));
    QVERIFY(page);
    page->toggleEdit();
    page->select(0);
    page->select(1);
    page->downloadAlert();
    QVERIFY(waitFor([&] { return conversions_.size() == 2; }));
    QCOMPARE(toasts_, (QStringList{"Download success!", "Download success!"}));
    const QString root = dir_.filePath(QStringLiteral("dl/alice@example.com/record/NMBA000003/"));
    for (int i = 0; i < 2; ++i) {
      const QString cts = page->shownAlarmList()[size_t(i)].cts();
      const QString ts = root + "Temp/alert-" + cts + ".ts";
      const QString mp4 = root + "alert-" + cts + ".mp4";
      QCOMPARE(conversions_[size_t(i)].first.isEmpty(), false);
      QVERIFY2(QFileInfo(ts).size() > 1000, qPrintable(ts));  // the TS stays in Temp
      const QByteArray streams = *run(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type",
                                                                 "-of", "csv=p=0", mp4});
      QCOMPARE(QString::fromUtf8(streams).split('\n', Qt::SkipEmptyParts), (QStringList{"video", "audio"}));
    }
  }

#ifdef NIMBRA_PLUGIN_PATH
  // The whole road: the clip from the cloud, "ts2Mp4" through the plug-in channel to the plug-in.
  void downloadConvertedByPlugin() {
    QCOMPARE(NimbraP2p::loadPlugin(QStringLiteral(NIMBRA_PLUGIN_PATH)), QString());
    AlertServices s = services();
    s.ts2Mp4 = [](const QString& in, const QString& out) { NimbraP2p::ts2Mp4(in, out); };
    auto page = openPage(QStringLiteral("NMBA000002"), s);
    QVERIFY(page);
    const QString cts = page->shownAlarmList().front().cts();
    page->downloadAlertWhere(0);
    const QString root = dir_.filePath(QStringLiteral("dl/alice@example.com/record/NMBA000002/"));
    const QString mp4 = root + "alert-" + cts + ".mp4";
    QVERIFY(waitFor([&] { return toasts_.contains(QStringLiteral("Download success!")); }));
    QVERIFY(waitFor([&] { return QFileInfo(mp4).size() > 0; }));
    QVERIFY(QFileInfo(root + "Temp/alert-" + cts + ".ts").size() > 1000);
    std::optional<QByteArray> streams;
    // The plug-in writes the file while it converts: wait until ffprobe reads both streams.
    QVERIFY(waitFor([&] {
      streams = run(QStringLiteral("ffprobe"),
                    {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", mp4});
      return streams && QString::fromUtf8(*streams).split('\n', Qt::SkipEmptyParts) == QStringList{"video", "audio"};
    }));
  }
#endif

  void interruptedDownloadLeavesNothing() {
    auto page = openPage(QStringLiteral("NMBA000004"), services());
    QVERIFY(page);
    const QString root = dir_.filePath(QStringLiteral("dl/alice@example.com/record/NMBA000004/"));
    // The cloud client tells of a failed download in its debug output: the sign that it is over.
    static QStringList failures;
    failures.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
      if (m.contains(QStringLiteral("download failed"))) failures << m;
    });
    auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    // A server error.
    cloudsim::Fault broken;
    broken.httpStatus = 500;
    broken.remaining = 1;
    sim_->setFault(".ts", broken);
    page->downloadAlertWhere(0);
    QVERIFY(waitFor([&] { return failures.size() == 1; }));
    // A server that goes quiet: a time-out ends the download (on a kept-alive connection the
    // connect time-out, which lasts until the first byte).
    cloudsim::Fault silent;
    silent.silent = true;
    silent.remaining = 1;
    sim_->setFault(".ts", silent);
    HttpManager::Timeouts t;
    t.connectMs = 800;
    t.downloadIdleMs = 800;
    HttpManager::getInstance().setTimeouts(t);
    page->downloadAlertWhere(1);
    QVERIFY(waitFor([&] { return failures.size() == 2; }));
    QVERIFY2(failures[1].contains(QStringLiteral("timed out")), qPrintable(failures[1]));
    QCOMPARE(filesBelow(root), QStringList());
    QVERIFY(toasts_.isEmpty());
    QVERIFY(conversions_.empty());
  }

  void clipPlayerPlaysWithCarriedSettings() {
    // Clips of one known colour, 20 s long, served in place of the simulator's.
    const QString clip = dir_.filePath(QStringLiteral("green.ts"));
    QVERIFY(run(QStringLiteral("ffmpeg"),
                 {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=0x30a050:s=320x240:r=10:d=20", "-f",
                  "lavfi", "-i", "sine=f=440:sample_rate=8000:d=20", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                  "-c:a", "aac", "-f", "mpegts", clip}));
    QFile f(clip);
    QVERIFY(f.open(QIODevice::ReadOnly));
    cloudsim::Fault serve;
    serve.rawBody = f.readAll().toStdString();
    serve.contentType = "video/mp2t";
    sim_->setFault(".ts", serve);

    auto page = openPage(QStringLiteral("NMBA000002"), services());
    QVERIFY(page);
    // Another alarm of the day, or the same one opened anew early after midnight.
    const int next = page->shownAlarmList().size() >= 2 ? 1 : 0;
    AlertPlayController p(services());
    p.open(*page, 0);
    QVERIFY(waitFor([&] { return p.isPlaying(); }));
    auto* first = static_cast<MpvPlayer*>(p.videoController());
    p.changeSpeed(3);
    p.mute();
    QVERIFY(waitFor([&] { return first->readDouble("speed") == 3.0 && first->readDouble("volume") == 0.0; }));

    // The frames reach the view.
    QWidget host;
    host.resize(480, 270);
    QWidget* view = first->createView(&host);
    view->setGeometry(0, 0, 480, 270);
    host.show();
    QVERIFY(waitFor([&] { return near(view->grab().toImage().pixelColor(240, 120), kClipColour); }));

    // A screenshot at the video's size in the clip's colour.
    QSignalSpy saved(&p, &AlertPlayController::screenshotSaved);
    p.screenshot(QStringLiteral("NMBA000002"));
    QVERIFY(waitFor([&] { return saved.count() == 1; }));
    QCOMPARE(toasts_, QStringList{"Success!"});
    const QString path = saved[0][0].toString();
    QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("alert-")));
    QCOMPARE(QFileInfo(path).absolutePath(),
             QDir(dir_.filePath(QStringLiteral("dl/alice@example.com/image/NMBA000002"))).absolutePath());
    const QImage shot(path);
    QCOMPARE(shot.size(), QSize(320, 240));
    QVERIFY2(near(shot.pixelColor(160, 120), kClipColour), qPrintable(shot.pixelColor(160, 120).name()));

    // The next clip plays at X3 without sound.
    p.open(*page, next);
    QCOMPARE(page->playingIndex(), next);
    auto* second = static_cast<MpvPlayer*>(p.videoController());
    QVERIFY(second != nullptr);
    QVERIFY(waitFor([&] { return p.isPlaying(); }));
    QCOMPARE(second->readDouble("speed"), std::optional<double>(3.0));
    QCOMPARE(second->readDouble("volume"), std::optional<double>(0.0));
    QCOMPARE(p.speed(), 3);
    QVERIFY(p.isMuted());
    p.playOrPause();
    QVERIFY(!p.isPlaying());
    QVERIFY(waitFor([&] { return !second->isPlaying(); }));
  }

  // A clip played from the strip is heard: with no output named, libmpv's own choice (the default
  // ALSA device here) receives the clip's 440 Hz tone.
  void clipIsHeardOnTheDefaultOutput() {
    qunsetenv("NIMBRA_CLIP_AO");
    FullScreenFlag flag;
    AlertView view(services(false, true), &flag);
    QVERIFY(showTab(view));
    clickStrip(view, 0);
    AlertPlayController* player = view.page()->player()->controller();
    QVERIFY(waitFor([&] { return player->isPlaying(); }));
    QVERIFY2(waitFor([&] { return soundTap_.seconds() >= 1.0; }),
             qPrintable(QStringLiteral("%1 s of sound arrived").arg(soundTap_.seconds())));
    const double hz = soundTap_.dominantHz();
    QVERIFY2(qAbs(hz - 440.0) < 15.0, qPrintable(QStringLiteral("the sound's pitch is %1 Hz").arg(hz)));
    reg.remove<AlertController>();
  }

  // libmpv refuses to start under a locale that writes numbers otherwise (a program that did not
  // set it at its start): the display says that the clip cannot be played.
  void playerThatCannotStartSaysSo() {
    FullScreenFlag flag;
    AlertView view(services(), &flag);
    QVERIFY(showTab(view));
    QVERIFY(std::setlocale(LC_NUMERIC, "C.utf8"));  // libmpv takes "C" and "C.UTF-8" only
    clickStrip(view, 0);
    std::setlocale(LC_NUMERIC, "C");
    auto* error = view.page()->findChild<QLabel*>("alertClipError");
    QVERIFY(error);
    QVERIFY(waitFor([&] { return error->isVisible(); }));
    QCOMPARE(error->text(), QStringLiteral("Error: the video player could not be created"));
    reg.remove<AlertController>();
  }

  // Edit mode: a clip selected and downloaded arrives, converted, while nobody touches the program
  // (the loop waits for the download alone), and the delete that follows works; download and
  // delete pressed by clicks, and by the buttons' press actions as an assistive technology does.
  void downloadCompletesWithoutInput_data() {
    QTest::addColumn<bool>("byAction");
    QTest::newRow("clicks") << false;
    QTest::newRow("accessibility press") << true;
  }
  void downloadCompletesWithoutInput() {
    FullScreenFlag flag;
    AlertView view(services(), &flag);
    QVERIFY(showTab(view));
    AlertLiveController* page = view.page()->controller();
    QFETCH(bool, byAction);
    auto click = [&](const char* name) {
      auto* w = view.page()->findChild<QWidget*>(QLatin1String(name));
      QVERIFY(w && w->isVisible());
      QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    };
    auto press = [&](const char* name) {
      auto* w = view.page()->findChild<QWidget*>(QLatin1String(name));
      QVERIFY(w && w->isVisible());
      if (!byAction) return QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
      QVERIFY(iface && iface->actionInterface());
      QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
      iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    click("alertEditSwitch");
    auto* grid = view.page()->findChild<QListView*>("alertEditGrid");
    QVERIFY(waitFor([&] { return grid->isVisible(); }));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    const QString cts = page->shownAlarmList().front().cts();
    press("alertDownload");
    QEventLoop loop;
    waiting_ = &loop;
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // the deadline, not a pace
    if (conversions_.empty()) loop.exec();
    waiting_ = nullptr;
    QVERIFY2(conversions_.size() == 1, "the download did not complete by itself");
    QCOMPARE(toasts_, QStringList{"Download success!"});
    QVERIFY(QFileInfo(conversions_[0].first).fileName() == "alert-" + cts + ".ts");

    const int before = int(page->shownAlarmList().size());
    press("alertDelete");
    QCOMPARE(int(page->shownAlarmList().size()), before - 1);
    QCOMPARE(grid->model()->rowCount(), before - 1);
    // The cloud removed it: the day's list read anew lacks it.
    page->initAlertList(page->selectedDate());
    QVERIFY(waitFor([&] { return goneFromTheCloud(*page, cts); }));
    reg.remove<AlertController>();
  }
};

QTEST_MAIN(TestAlertSim)
#include "test_alert_sim.moc"
