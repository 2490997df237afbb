// The Camera tab's controller on fake ports: selection window, preparation, play worker,
// recording, sound, countdown, PTZ, quality, lens and reset.
#include <QtTest>
#include <chrono>

#include "camera_fakes.h"
#include "generated/l10n.h"

using namespace camera_test;
using namespace std::chrono;

namespace {
constexpr int kWait = 5000;  // upper bound for conditions; tests never sleep

// A rig with cameras A (relayed), B (direct) and a battery camera C; lists loaded.
void addCameras(Rig& rig) {
  rig.account->add({.id = "A"});
  rig.account->add({.id = "B", .qualities = "2:a:b:,5:c:d:,6:e:f:"});
  rig.account->add({.id = "C", .deviceType = 4});
  // State 10 is connected. C stays at 1 to show that a battery camera can be selected without a
  // connection, and it has no mode entry, so its mode is unknown.
  rig.connections->states = {{"A", 10}, {"B", 10}, {"C", 1}};
  rig.connections->modes = {{"A", 2}, {"B", 1}};
  // Only starts the load: the fake delivers the list in a later turn of the event loop. Tests
  // click right after this call, before that turn has come.
  rig.init();
}

// Clicks a camera and waits until its video is wanted.
void playCamera(Rig& rig, const QString& id) {
  rig.controller->onCardClick(id);
  // The id is checked as well because a camera played earlier may still count as playing when the
  // new one is clicked. On a timeout the macro leaves this helper only, and the calling test runs
  // on with the failure recorded.
  QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isPlaying() && rig.controller->playingDeviceId() == id, kWait);
}
}  // namespace

// Qt Test runs each private slot as a test, with initTestCase first and a slot ending in _data
// supplying the rows of its namesake. Every test builds its own rig, so the loaded texts are all
// they share.
class TestCameraController : public QObject {
  Q_OBJECT

 private slots:
  // Needed before the tests that compare toasts with texts from S::current().
  void initTestCase() { S::load(QStringLiteral("en")); }

  void loadsTheListAndShowsItsFailure() {
    Rig rig;
    rig.account->add({.id = "A"});
    // Loading is already on before init(), so a view shown early does not take the empty list for
    // an account without cameras.
    QVERIFY(rig.controller->isLoading());
    rig.init();
    // Attached by the time onInit() returns, without waiting for the list.
    QCOMPARE(rig.connections->attached, rig.controller.get());
    QTRY_VERIFY(!rig.controller->isLoading());
    QCOMPARE(rig.controller->devices().size(), size_t(1));

    // A failed load ends loading too, shows the error text unchanged and leaves the list empty.
    Rig failing;
    failing.account->loadError = "gateway down";
    failing.init();
    QTRY_VERIFY(!failing.controller->isLoading());
    QCOMPARE(failing.toasts, QStringList{"gateway down"});
    QVERIFY(failing.controller->devices().empty());
  }

  // A big account's records are taken over several turns of the event loop, not in the one that
  // delivers them; the list changes once, whole and in order, and loading ends only then. Records
  // replaced by a later load while the copy runs are taken from the start again, also when the new
  // ones lie in the same buffer, as many as before (memory reused at the same address).
  void takesABigListOverSeveralTurns_data() {
    QTest::addColumn<int>("replacement");  // records of the later load, -1: none
    QTest::addColumn<bool>("sameBuffer");
    QTest::newRow("kept") << -1 << false;
    // Shorter than the 3000 records it replaces, so leftovers of the first load would show in the
    // final size.
    QTest::newRow("replaced") << 1200 << false;
    // Exactly as many as the first load, because reload() writes them over the existing records.
    QTest::newRow("replaced in the same buffer") << 3000 << true;
  }
  void takesABigListOverSeveralTurns() {
    QFETCH(int, replacement);
    QFETCH(bool, sameBuffer);
    Rig rig;
    // Enough records that the copy cannot end in the turn that delivers them; with a handful, the
    // checks in the timer below would find the list already filled.
    for (int i = 0; i < 3000; ++i) rig.account->add({.id = QString("N%1").arg(i)});
    int changes = 0;
    connect(rig.controller.get(), &CameraController::devicesChanged, [&] { ++changes; });
    bool checked = false;
    rig.init();
    // Runs in the turn after the one in which the fake account delivered the list.
    QTimer::singleShot(0, [&] {
      // A failed check inside this lambda leaves the lambda only, and a lambda that never ran
      // would fail nothing. The flag is verified after the wait for that reason.
      checked = true;
      QVERIFY(rig.controller->devices().empty());
      QVERIFY(rig.controller->isLoading());
      if (replacement < 0) return;
      std::vector<DeviceInfo> fresh;
      for (int i = 0; i < replacement; ++i) fresh.push_back(makeInfo({.id = QString("M%1").arg(i)}));
      const DeviceInfo* buffer = rig.account->infos->data();
      rig.account->reload(std::move(fresh), sameBuffer);
      // Proves that the row produces the case it is named for: the same address after the in-place
      // reload, another one after the swap.
      QCOMPARE(rig.account->infos->data() == buffer, sameBuffer);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!rig.controller->isLoading(), kWait);
    QVERIFY(checked);
    // One signal in every row: none for a partial list and none for the records given up halfway.
    QCOMPARE(changes, 1);
    const auto& devices = rig.controller->devices();
    QCOMPARE(devices.size(), size_t(replacement < 0 ? 3000 : replacement));
    // The first load's ids start with N and the later one's with M, so a list mixed from both
    // loads fails on the prefix, and a lost or repeated record fails on the number.
    const QString prefix = replacement < 0 ? "N" : "M";
    for (size_t i = 0; i < devices.size(); ++i) QCOMPARE(devices[i].deviceId, prefix + QString::number(i));
  }

  // With the rig's default waits of 60 ms each, the video cannot be asked for until 120 ms after
  // the click.
  void singleClickPlaysAfterBothWaits() {
    Rig rig;
    addCameras(rig);
    const auto start = steady_clock::now();
    rig.controller->onCardClick("A");
    QVERIFY(rig.controller->isVideoLoading());
    QCOMPARE(rig.controller->selectedDeviceId(), QString("A"));
    // The selection changes inside the click, but no camera counts as the playing one until its
    // player is prepared.
    QVERIFY(!rig.controller->playingDeviceId());
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isPlaying(), kWait);
    QVERIFY(steady_clock::now() - start >= milliseconds(120));  // selection window + preparation delay
    // Quality 5 is the highest of A's list of 2 and 5, and the final 0 means not muted.
    QCOMPARE(rig.plugin->calls, (QStringList{"preparePlay A", "startVideo A 5 0"}));
    QCOMPARE(rig.controller->textureId(), 7);
    QCOMPARE(rig.controller->streamQuality(), 5);
    QVERIFY(rig.controller->countdownRunning());
    // A is relayed (mode 2), so its viewing time is limited. The default tick is a full second, so
    // the value is still the starting 600 here.
    QCOMPARE(rig.controller->countdown(), 600);

    // Frames of the selected camera end the loading indicator; audio or other cameras do not.
    rig.controller->avCallback(QString("B"), 1);
    rig.controller->avCallback(QString("A"), 0);
    QVERIFY(rig.controller->isVideoLoading());
    rig.controller->avCallback(QString("A"), 1);
    QVERIFY(!rig.controller->isVideoLoading());
  }

  void clickRuleKeepsUnselectableCameras() {
    Rig rig;
    rig.account->add({.id = "off", .online = "1"});
    rig.account->add({.id = "unbound", .conStatus = 0});
    rig.account->add({.id = "waiting"});
    // Each camera fails on one point and is fine on the others: "off" is connected but not online,
    // "unbound" has connection status 0, "waiting" is at state 1 without being a battery camera.
    // The id "unknown" is in no list.
    rig.connections->states = {{"off", 10}, {"unbound", 10}, {"waiting", 1}};
    rig.init();
    for (const char* id : {"off", "unbound", "waiting", "unknown"}) rig.controller->onCardClick(id);
    QCOMPARE(rig.controller->selectedDeviceId(), QString(""));
    QVERIFY(!rig.controller->isVideoLoading());
  }

  // Two clicks inside one window: the handler runs once, for the camera selected at its end.
  void secondClickInsideTheWindowWins() {
    Rig rig;
    addCameras(rig);
    rig.controller->onCardClick("A");
    // No event loop runs between the two clicks, so the window opened by the first is still open.
    rig.controller->onCardClick("B");
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isPlaying(), kWait);
    QCOMPARE(rig.controller->playingDeviceId(), QString("B"));
    QCOMPARE(rig.controller->selectedDeviceId(), QString("B"));
    // Nothing at all was sent for A. B starts at 6, the highest of its three qualities.
    QCOMPARE(rig.plugin->calls, (QStringList{"preparePlay B", "startVideo B 6 0"}));
    QVERIFY(!rig.controller->countdownRunning());  // B is direct: no viewing-time limit
  }

  // A click while the first camera's player is still being prepared: that preparation is
  // overtaken and its player destroyed; only the newest selection takes the view.
  void clickDuringPreparationOvertakesIt() {
    Rig rig;
    addCameras(rig);
    rig.plugin->holdPrepare = true;
    rig.controller->onCardClick("A");
    // Waits until A's request has reached the plug-in, so the next click comes after A's window
    // and delay, not inside them.
    QTRY_COMPARE_WITH_TIMEOUT(rig.plugin->count("preparePlay A"), 1, kWait);
    rig.controller->onCardClick("B");
    QTRY_COMPARE_WITH_TIMEOUT(rig.plugin->count("preparePlay B"), 1, kWait);
    // Held answers are released oldest first, so this one is A's. It runs inside the call, and the
    // checks below need no wait.
    rig.plugin->releasePrepare();  // A answers late
    QVERIFY(!rig.controller->playingDeviceId());
    QVERIFY(!rig.controller->isPlaying());
    // The late answer brings a player nobody will show; it has to be destroyed or it would stay in
    // the plug-in.
    QCOMPARE(rig.plugin->count("destroyPlay A"), 1);
    rig.plugin->releasePrepare();
    QCOMPARE(rig.controller->playingDeviceId(), QString("B"));
    QVERIFY(rig.controller->isPlaying());
  }

  void selectingAnotherCameraStopsTheOldPlayerFirst() {
    Rig rig;
    addCameras(rig);
    playCamera(rig, "A");
    // Drops the calls that started A, so the lists below hold the switch alone.
    rig.plugin->calls.clear();
    rig.connections->calls.clear();
    playCamera(rig, "B");
    // The old video is stopped and its player destroyed before the new one is asked for, so the
    // two players do not exist side by side.
    QCOMPARE(rig.plugin->calls, (QStringList{"stopVideo A", "destroyPlay A", "preparePlay B", "startVideo B 6 0"}));
    // Leaving A also drops its connection. B is already at state 10, so no connect is sent for it.
    QCOMPARE(rig.connections->calls, QStringList{"disconnect A"});
  }

  void resetDuringPendingPreparation() {
    Rig rig;
    addCameras(rig);
    rig.plugin->holdPrepare = true;
    rig.controller->onCardClick("A");
    QTRY_COMPARE_WITH_TIMEOUT(rig.plugin->count("preparePlay A"), 1, kWait);
    rig.controller->reset();
    QCOMPARE(rig.controller->selectedDeviceId(), QString(""));
    rig.plugin->releasePrepare();
    QVERIFY(!rig.controller->playingDeviceId());
    QVERIFY(!rig.controller->isPlaying());
    // The held answer carried texture 7. Zero, which means no texture, shows that the late answer
    // was not taken over.
    QCOMPARE(rig.controller->textureId(), 0);
    // The two calls with an empty id come from reset() and address every player. The last one
    // comes from the late answer, whose player was made after that sweep and is destroyed by name.
    QCOMPARE(rig.plugin->calls, (QStringList{"preparePlay A", "stopVideo ", "destroyPlay ", "destroyPlay A"}));

    // A reset before the player is asked for cancels the preparation altogether.
    Rig early;
    addCameras(early);
    early.controller->onCardClick("A");
    early.controller->reset();
    QTest::qWait(300);  // three times both waits: nothing may follow
    QCOMPARE(early.plugin->count("preparePlay A"), 0);
  }

  void stateTenRestartsVideoOnlyWhileWanted() {
    Rig rig;
    addCameras(rig);
    playCamera(rig, "A");
    // play() is a toggle: it stops a wanted video and starts a stopped one.
    rig.controller->play();  // the user stops
    QVERIFY(!rig.controller->isPlaying());
    QVERIFY(!rig.controller->countdownRunning());
    rig.plugin->calls.clear();
    // A reconnect must not bring back a video the user has stopped.
    rig.controller->onStateChange("A", 10);
    QVERIFY(rig.plugin->calls.isEmpty());
    QVERIFY(!rig.controller->isPlaying());

    rig.controller->play();
    rig.plugin->calls.clear();
    // Neither state 10 of another camera nor another state of the playing one may start anything.
    rig.controller->onStateChange("B", 10);
    rig.controller->onStateChange("A", 6);
    QVERIFY(rig.plugin->calls.isEmpty());
    rig.controller->onStateChange("A", 10);
    // The video is still wanted, so the connection's return sends the start again, with the same
    // quality and sound.
    QCOMPARE(rig.plugin->calls, QStringList{"startVideo A 5 0"});
    QCOMPARE(rig.controller->countdown(), 600);
  }

  void batteryCameraStartsOnStateTen() {
    Rig rig;
    addCameras(rig);
    playCamera(rig, "C");  // state 1, but battery cameras connect on demand
    // isPlaying() is already true here: it says that the video is wanted, not that it has started.
    // The start is held back until the connection reports state 10.
    QCOMPARE(rig.connections->calls, QStringList{"connect C"});
    QCOMPARE(rig.plugin->count("startVideo C 5 0"), 0);
    rig.controller->onStateChange("C", 10);
    QCOMPARE(rig.plugin->count("startVideo C 5 0"), 1);
    // Stopping a battery camera also disconnects it, since it was connected just for this view.
    rig.controller->play();
    QCOMPARE(rig.connections->calls, (QStringList{"connect C", "disconnect C"}));
  }

  void countdownStopsARelayedViewAndContinueRestartsIt() {
    // A tick of 2 ms in place of a second lets the countdown from 600 run out within the test. The
    // waits below allow 30 seconds because many short timers can run late on a busy machine.
    Rig rig({milliseconds(20), milliseconds(20), milliseconds(2)});
    addCameras(rig);
    playCamera(rig, "A");
    QVERIFY(!rig.controller->showStopTips());
    // The tip is on once 60 or less is left. The check accepts any lower value because ticks go on
    // between two polls.
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller->countdown() <= 60, 30000);
    QVERIFY(rig.controller->showStopTips());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.controller->isPlaying(), 30000);
    QCOMPARE(rig.controller->countdown(), 0);
    QVERIFY(!rig.controller->countdownRunning());
    // The tip outlives the stop, so the viewer is still offered to go on.
    QVERIFY(rig.controller->showStopTips());
    QCOMPARE(rig.plugin->calls.last(), QString("stopVideo A"));

    rig.plugin->calls.clear();
    // Restarts the video and refills the countdown from 0 to 600; without the refill the view
    // would end again at once.
    rig.controller->continuePlay();
    QVERIFY(rig.controller->isPlaying());
    QCOMPARE(rig.controller->countdown(), 600);
    QVERIFY(!rig.controller->showStopTips());
    QCOMPARE(rig.plugin->calls, QStringList{"startVideo A 5 0"});
  }

  void directConnectionNeverCounts() {
    Rig rig({milliseconds(20), milliseconds(20), milliseconds(2)});
    addCameras(rig);
    playCamera(rig, "B");
    QVERIFY(!rig.controller->countdownRunning());
    // Continuing takes the path that restarts the countdown for a relayed camera; for a direct one
    // it must leave the countdown off at its full 600.
    rig.controller->continuePlay();
    QVERIFY(!rig.controller->countdownRunning());
    QCOMPARE(rig.controller->countdown(), 600);
    QVERIFY(!rig.controller->showStopTips());
  }

  // A recording the plug-in refuses ends at once and says why; one that recorded nothing says so
  // at its stop.
  void recordingThePlugInReportsAsFailedIsShown() {
    Rig rig({milliseconds(20), milliseconds(20), milliseconds(5)});
    addCameras(rig);
    playCamera(rig, "A");
    rig.controller->record();
    // The recording counts as running from the click on, before the plug-in has answered.
    QVERIFY(rig.controller->isRecording());
    QVERIFY(rig.plugin->startRecordFailed);
    rig.plugin->startRecordFailed("-7: the recording did not start");
    QVERIFY(!rig.controller->isRecording());
    QCOMPARE(rig.controller->recordTime(), QString("00:00:00"));
    // The plug-in refused the start, so there is no recording to stop and no stop may be sent.
    QCOMPARE(rig.plugin->count("stopRecord A"), 0);
    // Built with the controller's own function, so the test holds for any wording around the
    // plug-in's message.
    QCOMPARE(rig.toasts, QStringList{CameraController::recordFailedText("-7: the recording did not start")});

    rig.controller->record();
    // record() is a toggle: the first call starts a recording, this one stops it.
    rig.controller->record();
    QCOMPARE(rig.plugin->count("stopRecord A"), 1);
    QVERIFY(rig.plugin->stopRecordFailed);
    rig.plugin->stopRecordFailed("-10: nothing was recorded");
    QCOMPARE(rig.toasts.last(), CameraController::recordFailedText("-10: nothing was recorded"));
  }

  void recordingRunsItsClockAndAlwaysEnds() {
    Rig rig({milliseconds(20), milliseconds(20), milliseconds(5)});
    addCameras(rig);
    playCamera(rig, "A");
    rig.controller->record();
    QVERIFY(rig.controller->isRecording());
    const QString folder = rig.account->root.path() + "/record/A/";
    QCOMPARE(rig.plugin->calls.last(), "startRecord A " + folder);
    // The clock has fixed width, so comparing the texts compares the times. With a 5 ms tick, the
    // two seconds pass in about 10 ms.
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller->recordTime() >= QString("00:00:02"), kWait);

    // Stopping the video keeps recording; a new selection ends it on the recording camera.
    rig.controller->play();
    QVERIFY(rig.controller->isRecording());
    // The stop must name A, which is recording, although B is selected by then.
    rig.controller->onCardClick("B");
    QTRY_VERIFY_WITH_TIMEOUT(!rig.controller->isRecording(), kWait);
    QCOMPARE(rig.plugin->count("stopRecord A"), 1);
    QCOMPARE(rig.controller->recordTime(), QString("00:00:00"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isPlaying(), kWait);

    // Leaving the tab ends the recording before the players go.
    rig.controller->record();
    // Cleared after the start, so the first entry shows what reset() does first. Ending the
    // recording after the player is destroyed would be too late.
    rig.plugin->calls.clear();
    rig.controller->reset();
    QCOMPARE(rig.plugin->calls.first(), QString("stopRecord B"));
    QCOMPARE(rig.plugin->count("stopRecord B"), 1);
    const QString clock = rig.controller->recordTime();
    QTest::qWait(50);  // ten ticks: the clock must stand still
    QCOMPARE(rig.controller->recordTime(), clock);
    QCOMPARE(clock, QString("00:00:00"));
  }

  void recordingWithoutAFolderDoesNothing() {
    Rig rig;
    addCameras(rig);
    playCamera(rig, "A");
    // Set once the video plays, so the missing folder is the one thing that can hold the recording
    // back.
    rig.account->foldersMissing = true;
    QSignalSpy spy(rig.controller.get(), &CameraController::isRecordingChanged);
    rig.controller->record();
    QVERIFY(!rig.controller->isRecording());
    // Both are accepted: no signal at all, or a flag that went up and came back down. The test for
    // an empty list also keeps last() from being called on one.
    QVERIFY(spy.isEmpty() || spy.last().at(0).toBool() == false);
    rig.controller->screenshot();
    // The filter looks for "Record" inside each line, so it finds startRecord and stopRecord
    // alike.
    QCOMPARE(rig.plugin->calls.filter("Record").size() + rig.plugin->calls.filter("snapshot").size(), 0);
    // A missing folder is passed over in silence, and a screenshot that was not taken must not
    // report success.
    QVERIFY(rig.toasts.isEmpty());
  }

  // No camera is selected here. play() answers with a message of its own, and the six other calls
  // each say that nothing is playing, the PTZ stop (0) included.
  void controlsNeedAPlayingVideo() {
    Rig rig;
    addCameras(rig);
    const QString notPlaying = S::current().play_msg_not_play();
    rig.controller->play();
    rig.controller->mute();
    rig.controller->record();
    rig.controller->screenshot();
    rig.controller->ptzControl(1);
    rig.controller->ptzControl(0);
    rig.controller->changeQuality(2);
    QCOMPARE(rig.toasts, (QStringList{S::current().play_empty(), notPlaying, notPlaying, notPlaying, notPlaying,
                                      notPlaying, notPlaying}));
    // The refused change to 2 must not be remembered as the chosen quality.
    QCOMPARE(rig.controller->streamQuality(), 1);
    QVERIFY(rig.plugin->calls.isEmpty());
  }

  void playingControlsReachThePlugin() {
    Rig rig;
    addCameras(rig);
    playCamera(rig, "A");
    rig.plugin->calls.clear();
    rig.controller->mute();
    // The second call undoes the first: muting sends stopAudio, unmuting sends startAudio.
    rig.controller->mute();
    rig.controller->ptzControl(1);
    rig.controller->ptzControl(0);
    rig.controller->changeQuality(2);
    rig.controller->screenshot();
    QCOMPARE(rig.plugin->calls, (QStringList{"stopAudio A", "startAudio A", "ptzControl A 1", "ptzControl A 0",
                                             "changeQuality A 2",
                                             "snapshot A " + rig.account->root.path() + "/image/A/"}));
    // The six controls above raise one toast between them.
    QCOMPARE(rig.toasts, QStringList{"Success!"});
    QCOMPARE(rig.controller->streamQuality(), 2);
    // Mutes again, then stops and restarts the video. The start must carry both earlier choices,
    // quality 2 and mute 1, instead of falling back to the defaults 5 and 0.
    rig.controller->mute();
    rig.controller->play();
    rig.controller->play();
    QCOMPARE(rig.plugin->calls.last(), QString("startVideo A 2 1"));  // the chosen quality, muted
  }

  void qualityMenuAndDefaults() {
    Rig rig;
    rig.account->add({.id = "B", .qualities = "2:a:b:,5:c:d:,6:e:f:"});
    rig.account->add({.id = "none", .qualities = QString()});
    rig.connections->states = {{"B", 10}, {"none", 10}};
    rig.init();
    QTRY_VERIFY(!rig.controller->isLoading());
    QVERIFY(rig.controller->qualityMenu().empty());
    playCamera(rig, "B");
    // The menu runs from high to low, although the record lists 2, 5, 6, and the video starts with
    // its first entry.
    QCOMPARE(rig.controller->qualityMenu(), (std::vector<int>{6, 5, 2}));
    QCOMPARE(rig.controller->streamQuality(), 6);
    playCamera(rig, "none");  // an empty list: quality 1, an empty menu
    QCOMPARE(rig.controller->streamQuality(), 1);
    QVERIFY(rig.controller->qualityMenu().empty());
  }

  void dualLensFocus() {
    Rig rig;
    // The zoom limit is given as 8 because a camera without one reads "4", as A shows below; an
    // ignored field would be noticed.
    rig.account->add({.id = "D", .capability = {{"dualLens", "1"}, {"dualLensZoomVerge", "8"}}});
    rig.account->add({.id = "A"});
    rig.connections->states = {{"D", 10}, {"A", 10}};
    rig.init();
    playCamera(rig, "D");
    QVERIFY(rig.controller->isDualLens());
    QCOMPARE(rig.controller->zoomVerge(), QString("8"));
    // The focus is asked for ahead of every other call for this camera, the preparation of its
    // player included.
    QCOMPARE(rig.plugin->calls.first(), QString("getFocus D"));
    QVERIFY(!rig.controller->isFocus());
    // A focus message (279) from a camera that is not selected must not move the switch of the one
    // on screen.
    rig.controller->msgCallback(QString("A"), 279, QString("1"), std::nullopt);
    QVERIFY(!rig.controller->isFocus());
    rig.controller->msgCallback(QString("D"), 279, QString("1"), std::nullopt);
    QVERIFY(rig.controller->isFocus());
    // Sends 0 for the wide lens and changes the flag at once, without waiting for a message from
    // the camera.
    rig.controller->changeFoces(false);
    QCOMPARE(rig.plugin->calls.last(), QString("changeFocus D 0"));
    QVERIFY(!rig.controller->isFocus());

    playCamera(rig, "A");
    // Switching to a camera with one lens clears the dual-lens state and sends it no focus query.
    QVERIFY(!rig.controller->isDualLens());
    QCOMPARE(rig.controller->zoomVerge(), QString("4"));
    QCOMPARE(rig.plugin->count("getFocus A"), 0);
  }

  void closeDetachesAndEndsRecording() {
    Rig rig;
    addCameras(rig);
    playCamera(rig, "A");
    rig.controller->record();
    rig.controller->onClose();
    // The fake clears the entry only for the controller it holds, so this shows that the
    // controller detached itself.
    QCOMPARE(rig.connections->attached, nullptr);
    QCOMPARE(rig.plugin->count("stopRecord A"), 1);
  }
};

// Creates the application object whose event loop drives the timers. The class has Q_OBJECT in a
// source file, so the moc output has to be included below it.
QTEST_MAIN(TestCameraController)
#include "test_camera_controller.moc"
