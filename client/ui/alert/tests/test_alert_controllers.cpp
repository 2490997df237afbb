// The alert tab's controllers against fakes: survey and day-list races, the filter, edit mode
// with removal and download, and the clip player's state.
#include <QImageReader>
#include <QSignalSpy>
#include <QtTest>

#include "config/preferences.h"
#include "utils/path_util.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "ui/alert/alert_controller.h"
#include "ui/alert/alert_live_controller.h"
#include "ui/alert/alert_play_controller.h"
#include "alert_fakes.h"

using fakes::alarm;
using fakes::ctsOf;

// Each test builds its own fakes and controllers, makes a request through the controller and then
// answers it by its index in the fake. What the tests share is the temporary folder and the
// process-wide controller registry, which cleanup empties of the two controllers used here.
class TestAlertControllers : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // One registry for the process: a controller left in it would be seen by the next test.
  ControllerRegistry& reg = ControllerRegistry::instance();

  // A page controller for CAM1 on 20250303 whose first list answer holds these alarms.
  std::unique_ptr<AlertLiveController> page(fakes::Services& f, const std::vector<Alarms>& first) {
    // onInit sends the request that is answered here, so it is lists[0] and the first request a
    // test causes itself is lists[1].
    auto c = std::make_unique<AlertLiveController>(QStringLiteral("CAM1"), QStringLiteral("20250303"), f.make());
    c->onInit();
    fakes::AlarmService::answer(f.api->lists.back(), first);
    return c;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Done once for the whole class, so files written by one test are still there for the next;
    // downloads and screenshots are checked in separate folders.
    fakes::signedInAlice(dir_);
  }
  void cleanup() {
    // Runs after each test, also after a failed one, and for the many tests that registered
    // neither controller.
    reg.remove<AlertPlayController>();
    reg.remove<AlertLiveController>();
  }

  // ---- survey --------------------------------------------------------------------------------

  void surveyNewestAnswerWins() {
    fakes::Services f;
    AlertController c(f.make());
    c.onInit();
    c.initAlertSurver();  // a "refresh" while the first survey runs
    QCOMPARE(f.api->surveys.size(), size_t(2));
    // Starting a survey cancels the one before it, but cancelling alone is not relied on: the old
    // call is answered below all the same.
    QVERIFY(f.api->surveys[0].token->isCancelled());
    QVERIFY(!f.api->surveys[1].token->isCancelled());
    // The page follows the first entry of the answer, here CAM2, and not the lowest device id.
    fakes::AlarmService::answer(f.api->surveys[1], {alarm("1", "5010", "CAM2"), alarm("2", "5010", "CAM1")});
    QVERIFY(!c.isLoading());
    // The cancelled survey answers late, with another list or with its cancellation: it changes
    // nothing and says nothing.
    fakes::AlarmService::answer(f.api->surveys[0], {alarm("9", "5010", "CAM9")});
    // The same call now reports an error as well; had it not been dropped, its text would be among
    // the toasts.
    fakes::AlarmService::fail(f.api->surveys[0], QStringLiteral("Request cancelled"));
    QVERIFY(f.toasts.isEmpty());
    QCOMPARE(c.surveyList().size(), size_t(2));
    QCOMPARE(c.pageDeviceId(), QStringLiteral("CAM2"));
    QCOMPARE(c.pageDate(), QStringLiteral("20250303"));
  }

  void surveyFailureKeepsListAndSaysSo() {
    fakes::Services f;
    AlertController c(f.make());
    c.onInit();
    // A first survey that fails leaves the survey unknown, not empty.
    fakes::AlarmService::fail(f.api->surveys[0], QStringLiteral("Connection refused"));
    QVERIFY(!c.isLoading());
    QVERIFY(!c.hasSurvey());
    QCOMPARE(f.toasts, QStringList{"Connection refused"});
    c.initAlertSurver();
    fakes::AlarmService::answer(f.api->surveys[1], {alarm("1", "5010", "CAM1")});
    QVERIFY(c.hasSurvey());
    c.initAlertSurver();
    QVERIFY(c.isLoading());
    // The third survey fails after a good one: the one entry and its page for CAM1 stay, and the
    // second message joins the first.
    fakes::AlarmService::fail(f.api->surveys[2], QStringLiteral("boom"));
    QVERIFY(!c.isLoading());
    QCOMPARE(c.surveyList().size(), size_t(1));
    QCOMPARE(c.pageDeviceId(), QStringLiteral("CAM1"));
    QCOMPARE(f.toasts, (QStringList{"Connection refused", "boom"}));
  }

  void surveySelectionRebuildsPage() {
    fakes::Services f;
    AlertController c(f.make());
    // Attached before onInit so that the page made by the first answer is counted.
    QSignalSpy pages(&c, &AlertController::pageChanged);
    c.onInit();
    fakes::AlarmService::answer(f.api->surveys[0], {alarm("1", "5010", "A"), alarm("2", "5010", "B"),
                                                    alarm("3", "5010", "C", true, "20250220")});
    QCOMPARE(c.selectedIndex(), 0);
    QCOMPARE(pages.count(), 1);
    // Goes from A to C, whose alarm is of another day, so the page's date has to change along with
    // its device.
    c.select(2);
    QCOMPARE(pages.count(), 2);
    QCOMPARE(c.pageDeviceId(), QStringLiteral("C"));
    QCOMPARE(c.pageDate(), QStringLiteral("20250220"));
    c.select(2);  // the selected item again: nothing
    QCOMPARE(pages.count(), 2);

    // "refresh" with the third selected: back to the first camera.
    c.initAlertSurver();
    // The selection returns from 2 to 0 and the camera from C to A, which makes the third page
    // change.
    fakes::AlarmService::answer(f.api->surveys[1], {alarm("1", "5010", "A"), alarm("2", "5010", "B")});
    QCOMPARE(c.selectedIndex(), 0);
    QCOMPARE(pages.count(), 3);

    // Same selection, same camera: the page and its controller stay.
    reg.put<AlertLiveController>([&] { return std::make_unique<AlertLiveController>("A", "20250303", f.make()); });
    c.initAlertSurver();
    // The alarm is a new one, 5 instead of 1, but the camera is still A. The page depends on the
    // camera, so the count stays at 3.
    fakes::AlarmService::answer(f.api->surveys[2], {alarm("5", "5010", "A")});
    QCOMPARE(pages.count(), 3);
    QVERIFY(reg.isRegistered<AlertLiveController>());
    // Selection stays 0 but the first entry is another camera now: a new page.
    c.initAlertSurver();
    // Index 0 now means B where it meant A, so comparing indexes alone would miss the change.
    fakes::AlarmService::answer(f.api->surveys[3], {alarm("6", "5010", "B"), alarm("5", "5010", "A")});
    QCOMPARE(pages.count(), 4);
    QVERIFY(!reg.isRegistered<AlertLiveController>());
    QCOMPARE(c.pageDeviceId(), QStringLiteral("B"));
    // An empty survey: no page.
    c.initAlertSurver();
    // Going from a page to none counts as a change too, the fifth.
    fakes::AlarmService::answer(f.api->surveys[4], {});
    QCOMPARE(pages.count(), 5);
    QCOMPARE(c.pageDeviceId(), QString());
  }

  void resetCancelsSurveyAndClosesPlayer() {
    fakes::Services f;
    AlertController c(f.make());
    c.onInit();
    // Put in the registry as an open player would be, so that reset has one to remove.
    reg.put<AlertPlayController>([&] { return std::make_unique<AlertPlayController>(f.make()); });
    c.reset();
    QVERIFY(!c.isLoading());
    QVERIFY(f.api->surveys[0].token->isCancelled());
    QVERIFY(!reg.isRegistered<AlertPlayController>());
    // Reset has already ended the loading, and neither this late list nor the error after it may
    // fill the survey, raise a toast or start loading again.
    fakes::AlarmService::answer(f.api->surveys[0], {alarm("1", "5010")});  // too late: dropped
    fakes::AlarmService::fail(f.api->surveys[0], QStringLiteral("Request cancelled"));
    QVERIFY(c.surveyList().empty());
    QVERIFY(f.toasts.isEmpty());
    QVERIFY(!c.isLoading());
    c.initAlertSurver();  // entering the tab again loads anew
    QVERIFY(c.isLoading());
    QCOMPARE(f.api->surveys.size(), size_t(2));
  }

  // ---- day list, filter, calendar -------------------------------------------------------------

  void dayListAnswerForAnotherDayIsIgnored() {
    fakes::Services f;
    auto c = page(f, {alarm("1", "5010")});
    // Two changes in a row leave two requests open: lists[1] for 20250301 and lists[2] for
    // 20250302, the day now selected.
    c->changeDate(QDate(2025, 3, 1));
    c->changeDate(QDate(2025, 3, 2));
    QCOMPARE(f.api->lists.size(), size_t(3));
    QCOMPARE(f.api->lists[2].day, QStringLiteral("20250302"));
    // The newer request is answered first and ends the loading; the older answer then comes for a
    // day no longer selected and must not replace alarm 2.
    fakes::AlarmService::answer(f.api->lists[2], {alarm("2", "5010", "CAM1", true, "20250302")});
    QVERIFY(!c->isLoading());
    fakes::AlarmService::answer(f.api->lists[1], {alarm("3", "5010", "CAM1", true, "20250301")});
    QCOMPARE(ctsOf(c->alarmList()), QStringList{"2"});
    QVERIFY(!c->isLoading());
    // The same day again closes the calendar without a request.
    const bool open = c->isCalendarOpen();
    c->changeDate(QDate(2025, 3, 2));
    QCOMPARE(f.api->lists.size(), size_t(3));
    QCOMPARE(c->isCalendarOpen(), !open);
  }

  void dayListFailureToastsAndKeepsList() {
    fakes::Services f;
    auto c = page(f, {alarm("1", "5010")});
    // Marked before the day changes, to show that a failed load moves neither the old list nor the
    // mark in it.
    c->setPlayingIndex(0);
    c->changeDate(QDate(2025, 3, 1));
    fakes::AlarmService::fail(f.api->lists.back(), QStringLiteral("param info error"));
    QCOMPARE(f.toasts, QStringList{"param info error"});
    QCOMPARE(ctsOf(c->shownAlarmList()), QStringList{"1"});
    QCOMPARE(c->playingIndex(), 0);
    QVERIFY(!c->isLoading());
  }

  void filterStaysAcrossDays() {
    fakes::Services f;
    auto c = page(f, {alarm("m", "5010"), alarm("s", "5012"), alarm("ms", "5013"), alarm("v", "6010"),
                      alarm("h", "4030", "CAM1", true, "20250303", {"humanoid"})});
    // Index 2 is ms in the unfiltered list.
    c->setPlayingIndex(2);
    // Type 5013 passes the filter for 5012 as well as the one for 5010, so both s and ms remain.
    c->changeSort(QStringLiteral("5012"));
    QCOMPARE(ctsOf(c->shownAlarmList()), (QStringList{"s", "ms"}));
    c->changeDate(QDate(2025, 3, 2));
    // The new day's answer goes through the filter still in force: x is of type 5010 and hidden, y
    // is of type 5013 and shown.
    fakes::AlarmService::answer(f.api->lists.back(), {alarm("x", "5010"), alarm("y", "5013")});
    QCOMPARE(c->sortType(), QStringLiteral("5012"));
    QCOMPARE(ctsOf(c->shownAlarmList()), QStringList{"y"});
    QCOMPARE(c->playingIndex(), -1);  // a new day's list leaves the player's mark
  }

  // ---- edit mode -----------------------------------------------------------------------------

  void deleteFollowsPlayingItem_data() {
    // Indexes are those before the removal. The mark moves down by the number of removed items in
    // front of it: playing 2 with 0 and 1 removed gives 0. Removing the marked item itself gives
    // -1.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("playing");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("playingAfter");
    QTest::newRow("middle, playing last") << QList<int>{1} << 2 << QStringList{"a", "c"} << 1;
    QTest::newRow("middle, playing first") << QList<int>{1} << 0 << QStringList{"a", "c"} << 0;
    QTest::newRow("the playing one") << QList<int>{1} << 1 << QStringList{"a", "c"} << -1;
    QTest::newRow("first two, playing last") << QList<int>{0, 1} << 2 << QStringList{"c"} << 0;
    QTest::newRow("nothing selected") << QList<int>{} << 1 << QStringList{"a", "b", "c"} << 1;
  }
  void deleteFollowsPlayingItem() {
    QFETCH(QList<int>, selected);
    QFETCH(int, playing);
    QFETCH(QStringList, left);
    QFETCH(int, playingAfter);
    fakes::Services f;
    auto c = page(f, {alarm("a", "5010"), alarm("b", "5010"), alarm("c", "5010")});
    c->toggleEdit();
    c->setPlayingIndex(playing);
    // With an empty selection this marks nothing, and deleteAlert must then leave the list and the
    // mark alone.
    for (int i : selected) c->select(i);
    c->deleteAlert();
    // Checked before the cloud has answered: the items leave both the shown and the full list at
    // once.
    QCOMPARE(ctsOf(c->shownAlarmList()), left);
    QCOMPARE(ctsOf(c->alarmList()), left);
    QCOMPARE(c->playingIndex(), playingAfter);
    QVERIFY(c->isEditing());
    // The cloud is asked in every case, with the removed cts in list order.
    QCOMPARE(f.api->removals.size(), size_t(1));
    QStringList sent;
    for (const QString& s : f.api->removals[0].ctss) sent << s;
    // In the row with nothing selected the request still goes out, with an empty list.
    QCOMPARE(sent.size(), selected.size());
    QCOMPARE(f.api->removals[0].day, QStringLiteral("20250303"));
  }

  void deleteOutcome() {
    fakes::Services f;
    auto c = page(f, {alarm("a", "5010"), alarm("b", "5010")});
    // Removes a without edit mode; b moves up to index 0, which is why the next removal uses 0
    // again.
    c->deleteAlertWhere(0);
    f.api->removals[0].outcome(true, QStringLiteral("ok"));  // removed: nothing more
    // Still the one request made by page(): a successful removal does not load the day again.
    QCOMPARE(f.api->lists.size(), size_t(1));
    QVERIFY(f.toasts.isEmpty());
    c->deleteAlertWhere(0);
    QVERIFY(c->shownAlarmList().empty());
    // The cloud kept it: its message shows and the day is loaded again, bringing it back.
    f.api->removals[1].outcome(false, QStringLiteral("access key does not match"));
    QCOMPARE(f.toasts, QStringList{"access key does not match"});
    QCOMPARE(f.api->lists.size(), size_t(2));
    // The fake holds no cloud state, so the test itself plays the cloud that still has b.
    fakes::AlarmService::answer(f.api->lists[1], {alarm("b", "5010")});
    QCOMPARE(ctsOf(c->shownAlarmList()), QStringList{"b"});
    // No answer at all: the items stay gone and nothing is shown until one comes.
    c->deleteAlertWhere(0);
    // removals[2] is left unanswered, so the list request and the toast counted below are those of
    // the refused removal.
    QVERIFY(c->shownAlarmList().empty());
    QCOMPARE(f.api->lists.size(), size_t(2));
    QCOMPARE(f.toasts.size(), 1);
  }

  void deleteUnderFilterKeepsHiddenAlarms() {
    fakes::Services f;
    auto c = page(f, {alarm("m", "5010"), alarm("s", "5012"), alarm("ms", "5013")});
    // Shows m and ms and hides s, so selectAll followed by deleteAlert may touch the first two and
    // not the third.
    c->changeSort(QStringLiteral("5010"));
    c->toggleEdit();
    c->selectAll();
    c->deleteAlert();
    QVERIFY(c->shownAlarmList().empty());
    c->changeSort(QString(""));
    QCOMPARE(ctsOf(c->shownAlarmList()), QStringList{"s"});
    // A mark left on the hidden alarm would make it part of the next removal without the user
    // having seen it selected.
    QVERIFY(!c->shownAlarmList()[0].isSelected->value());
  }

  void leavingEditClearsMarks() {
    fakes::Services f;
    auto c = page(f, {alarm("a", "5010"), alarm("b", "5010")});
    c->toggleEdit();
    c->selectAll();
    // The second call leaves edit mode, and both marks set by selectAll have to go with it.
    c->toggleEdit();
    QVERIFY(!c->isEditing());
    for (const Alarms& a : c->shownAlarmList()) QVERIFY(!a.isSelected->value());
  }

  void downloadNamesFilesAndConverts() {
    fakes::Services f;
    // Six alarms: two that can be downloaded, one without a clip and three whose cts would make a
    // bad file name. The control character's text is split before the d, since \x01d would be read
    // as one longer hex escape.
    auto c = page(f, {alarm("1700000000001", "5010"), alarm("nov", "5010", "CAM1", false), alarm("../x", "5010"),
                      alarm("a/b", "5010"), alarm(QStringLiteral("c\x01") + "d", "5010"), alarm("1700000000002", "5012")});
    c->toggleEdit();
    c->selectAll();
    c->downloadAlert();
    const QString root = dir_.filePath(QStringLiteral("dl/alice/record/CAM1/"));
    // Two downloads at once; the clip-less alarm is skipped quietly, unsafe names are refused.
    QCOMPARE(f.api->downloads.size(), size_t(2));
    QCOMPARE(f.api->downloads[0].second, root + "Temp/alert-1700000000001.ts");
    QCOMPARE(f.api->downloads[1].second, root + "Temp/alert-1700000000002.ts");
    // Three refusals for three bad names; the alarm without a clip adds none.
    QCOMPARE(f.toasts.size(), 3);
    for (const QString& t : f.toasts) QVERIFY2(t.startsWith(QStringLiteral("Download refused")), qPrintable(t));
    QVERIFY(f.conversions.empty());
    f.toasts.clear();
    // Completes the second download first, so the paths must come from that download and not from
    // the order of completion.
    f.api->downloadDone[1]();
    QCOMPARE(f.toasts, QStringList{"Download success!"});
    QCOMPARE(f.conversions.size(), size_t(1));
    QCOMPARE(f.conversions[0].first, root + "Temp/alert-1700000000002.ts");
    // The clip goes to Temp as .ts and is converted to an .mp4 of the same name one folder up.
    QCOMPARE(f.conversions[0].second, root + "alert-1700000000002.mp4");
    // The page may be gone when a download completes.
    c.reset();
    // The controller is already destroyed, so the completion must not use it; the conversion still
    // has to start.
    f.api->downloadDone[0]();
    QCOMPARE(f.conversions.size(), size_t(2));
    // Nothing was written outside the device's folder.
    QDir top(dir_.filePath(QStringLiteral("dl/alice/record")));
    QCOMPARE(top.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"CAM1"});
  }

  void downloadRefusesUnsafeDeviceId() {
    fakes::Services f;
    // Built directly because page() is fixed to CAM1. As a folder name, the id .. would lead out
    // of the record folder.
    AlertLiveController c(QStringLiteral(".."), QStringLiteral("20250303"), f.make());
    c.onInit();
    fakes::AlarmService::answer(f.api->lists.back(), {alarm("1", "5010", "..")});
    c.downloadAlertWhere(0);
    QVERIFY(f.api->downloads.empty());
    QCOMPARE(f.toasts.size(), 1);
  }

  // ---- clip player ---------------------------------------------------------------------------

  void playerOpensClipOrPicture() {
    fakes::Services f;
    auto c = page(f, {alarm("v", "5010"), alarm("p", "5010", "CAM1", false)});
    AlertPlayController p(f.make());
    // Nothing open: the toolbar does nothing, without a message.
    p.playOrPause();
    p.mute();
    QVERIFY(f.toasts.isEmpty());
    // Alarm p has no clip, so its picture is opened; the page's mark is set all the same, and no
    // player is made.
    p.open(*c, 1);
    QCOMPARE(c->playingIndex(), 1);
    QVERIFY(!p.isVideo());
    QCOMPARE(p.mediaUrl(), QStringLiteral("https://127.0.0.1:9/pic/p.jpg"));
    QVERIFY(f.players.empty());
    // With a picture open, speed and screenshot do nothing and say nothing.
    p.changeSpeed(2);
    p.screenshot(QStringLiteral("CAM1"));
    QVERIFY(f.toasts.isEmpty());
    p.open(*c, 0);
    QCOMPARE(f.players.size(), size_t(1));
    QVERIFY(p.isVideo());
    QVERIFY(f.players[0]->initialized);
    QCOMPARE(f.players[0]->plays, 1);
    // Only https clips are opened.
    p.initPlayer(QStringLiteral("file:///etc/passwd"), true);
    QCOMPARE(f.players.size(), size_t(1));
    QCOMPARE(p.mediaUrl(), QString());
  }

  void speedAndMuteCarryOver() {
    fakes::Services f;
    auto c = page(f, {alarm("v1", "5010"), alarm("v2", "5010")});
    AlertPlayController p(f.make());
    p.open(*c, 0);
    // Opening called play, but the player has not reported that it plays, so the controller still
    // refuses.
    p.changeSpeed(3);  // not playing yet
    QCOMPARE(f.toasts, QStringList{"Please play the video first."});
    f.players[0]->report(true);
    QVERIFY(p.isPlaying());
    p.changeSpeed(3);
    p.mute();
    QCOMPARE(f.players[0]->speed, 3.0);
    QCOMPARE(f.players[0]->volume, 0.0);
    // Opening the next clip makes a new player that starts with defaults, so the controller has to
    // pass on its own speed and mute. The first player belongs to the controller and is not
    // touched after this.
    p.open(*c, 1);
    QCOMPARE(f.players.size(), size_t(2));
    auto* second = f.players[1];
    QCOMPARE(second->speed, 3.0);
    QCOMPARE(second->volume, 0.0);
    QCOMPARE(p.speed(), 3);
    QVERIFY(p.isMuted());
    second->report(true);
    // Completed is not playing, so mute and screenshot are each refused with a toast below.
    second->report(false, true);  // completed
    QVERIFY(!p.isPlaying());
    f.toasts.clear();
    p.mute();
    p.screenshot(QStringLiteral("CAM1"));
    QCOMPARE(f.toasts.size(), 2);
    // The fake's play only counts and reports nothing, so isPlaying turns true from the
    // controller's own state, without waiting for a signal.
    p.playOrPause();
    QVERIFY(p.isPlaying());
    p.playOrPause();
    QVERIFY(!p.isPlaying());
    QCOMPARE(second->pauses, 1);
  }

  void screenshotWritesPng() {
    fakes::Services f;
    auto c = page(f, {alarm("v", "5010")});
    AlertPlayController p(f.make());
    p.open(*c, 0);
    auto* player = f.players[0];
    player->report(true);
    const QString dir = dir_.filePath(QStringLiteral("dl/alice/image/CAM1/"));
    // Created before the first request, so the count of 1 further down also shows that the request
    // without a frame saved nothing.
    QSignalSpy savedSpy(&p, &AlertPlayController::screenshotSaved);
    p.screenshot(QStringLiteral("CAM1"));  // no frame from the player: no file, no message
    // The fake answers through the event loop; without this turn the checks below would pass
    // before any answer had come.
    QCoreApplication::processEvents();     // the player's answer
    QVERIFY(f.toasts.isEmpty());
    QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
    RgbaFrame frame;
    frame.width = 4;
    frame.height = 2;
    // Eight pixels of four bytes, red, green, blue and alpha, fill the 4 by 2 frame with 32 bytes.
    for (int i = 0; i < 8; ++i) frame.bytes.append(QByteArray::fromHex("10c02aff"));
    player->frame = frame;
    p.screenshot(QStringLiteral("CAM1"));
    QVERIFY(f.toasts.isEmpty());  // the snapshot is not waited for
    // Waits with the event loop running, which both delivers the snapshot and leaves time for the
    // file to be written.
    QTRY_COMPARE(savedSpy.count(), 1);
    QCOMPARE(f.toasts, QStringList{"Success!"});
    // The name comes from the fixed clock in milliseconds: alert-1741003200000.png.
    const QString name = QStringLiteral("alert-%1.png").arg(f.now.toMSecsSinceEpoch());
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{name});
    const QImage saved(dir + name);
    QCOMPARE(saved.size(), QSize(4, 2));
    // The last pixel of the last row: a wrong row length or swapped red and blue would show here.
    QCOMPARE(saved.pixelColor(3, 1), QColor(0x10, 0xc0, 0x2a));
  }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestAlertControllers)
#include "test_alert_controllers.moc"
