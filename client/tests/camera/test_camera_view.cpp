// The Camera tab's views on the fake ports: cards and their click, the empty pane, the PTZ pad,
// the quality menu, the lens buttons, the viewing-time notice, full screen; the thumbnail
// loader's refusals and the charging animation.
#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "camera_fakes.h"
#include "config/config.h"
#include "generated/l10n.h"
#include "kit/scale.h"
#include "ui/camera/camera_card.h"
#include "ui/camera/camera_view.h"
#include "ui/camera/charging_animation.h"
#include "ui/camera/device_live_view.h"
#include "ui/camera/live_controls.h"
#include "ui/camera/thumbnail_loader.h"
#include "ui/common/empty_view.h"

using namespace camera_test;

namespace {
// Drives CameraView and its CameraController with synthetic clicks and checks what the widgets
// show and which commands the fake plugin recorded. A test builds a Screen, writes link states and
// modes into the fake connections, waits for the cards to appear, then acts through widgets or by
// calling the controller. Results come from widgets found by object name, from the plugin's call
// list and from the toast list. The loaded language, Config::deviceInfos and the Scale instance
// are shared by the whole process, so a test that changes the language or the window scale has to
// put it back.
constexpr int kWait = 5000;

// One test's controller with its fakes, and a shown view on top. The view holds a raw pointer to
// the rig's controller, so it is declared after the rig: members are destroyed in reverse order
// and the view goes first.
struct Screen {
  Rig rig;
  std::unique_ptr<CameraView> view;

  // The account and the global device infos are filled before rig.init(), and the view is made
  // last, on an initialised controller. The third timing value is the countdown tick; its default
  // of 1000 ms runs the viewing limit in real time. Cards may not exist yet when this returns, so
  // tests wait for the last camera's card before touching them.
  explicit Screen(const std::vector<Camera>& cameras, CameraController::Timing timing = {std::chrono::milliseconds(30),
                                                                                          std::chrono::milliseconds(30),
                                                                                          std::chrono::milliseconds(1000)})
      : rig(timing) {
    for (const Camera& c : cameras) rig.account->add(c);
    Config::deviceInfos = rig.account->infos;  // quality labels are looked up by id
    rig.init();
    view = std::make_unique<CameraView>(rig.controller.get(), nullptr);
    view->resize(960, 540);
    view->show();
  }
  template <class T>
  T* find(const char* name) const {
    // Looks a child up by object name at any depth and gives null when there is none, so renaming
    // a widget in the view breaks the tests that name it.
    return view->findChild<T*>(QLatin1String(name));
  }
  // Searches afresh on every call. That matters for long lists, where scrolling removes cards and
  // a kept pointer could dangle.
  CameraCard* card(const QString& id) const { return view->findChild<CameraCard*>("cameraCard_" + id); }
  void play(const QString& id) {
    // Goes through the controller rather than a mouse click, so it works without a visible card.
    // The start is asynchronous; the wait spins the event loop until the controller reports
    // playing.
    rig.controller->onCardClick(id);
    QTRY_VERIFY_WITH_TIMEOUT(rig.controller->isPlaying(), kWait);
  }
};
// Camera A, connected through a relay, on a screen whose countdown ticks every `tick`.
std::unique_ptr<Screen> relayedScreen(std::chrono::milliseconds tick) {
  auto screen = std::make_unique<Screen>(std::vector<Camera>{{.id = "A"}},
                                         CameraController::Timing{std::chrono::milliseconds(20),
                                                                  std::chrono::milliseconds(20), tick});
  // In these fakes state 10 makes a camera count as connected, while mode 2 stands for a relayed
  // link and mode 1 for a direct one. The viewing countdown runs for mode 2.
  screen->rig.connections->states = {{"A", 10}};
  screen->rig.connections->modes = {{"A", 2}};
  return screen;
}
}  // namespace

class TestCameraView : public QObject {
  Q_OBJECT

 private slots:
  // The tests compare with English literals such as "Online" and "3 devices", so English has to be
  // loaded before the first view is built.
  void initTestCase() { S::load(QStringLiteral("en")); }

  // The three cameras cover three ways to a badge: A is online through its connection state, B is
  // offline through its own online field, and C has no connection state yet shows online because
  // of its device type.
  void cardsShowStateAndSelect() {
    Screen screen({{.id = "A"}, {.id = "B", .online = "1"}, {.id = "C", .deviceType = 4}});
    screen.rig.connections->states = {{"A", 10}};
    QTRY_VERIFY(screen.card("C"));
    QCOMPARE(screen.find<QLabel>("deviceCount")->text(), QString("3 devices"));
    auto badge = [&](const char* id) { return screen.card(id)->findChild<QLabel*>("cardBadge")->text(); };
    // The fake's map was written directly, which signals nothing; this call makes the cards read
    // it again.
    screen.rig.controller->connectStatesChanged();
    QCOMPARE(badge("A"), QString("Online"));
    QCOMPARE(badge("B"), QString("Offline"));
    QCOMPARE(badge("C"), QString("Online"));

    QTest::mouseClick(screen.card("B"), Qt::LeftButton);  // offline: nothing
    QCOMPARE(screen.rig.controller->selectedDeviceId(), QString(""));
    QTest::mouseClick(screen.card("A"), Qt::LeftButton);
    QCOMPARE(screen.rig.controller->selectedDeviceId(), QString("A"));
    // The overlay marks the selected card as soon as it is clicked, before any video has arrived.
    // The loading spinner checked below appears at the same moment.
    QVERIFY(screen.card("A")->findChild<QWidget*>("cardPlayingOverlay")->isVisible());
    QVERIFY(!screen.card("C")->findChild<QWidget*>("cardPlayingOverlay")->isVisible());
    QCOMPARE(screen.find<QLabel>("liveTitle")->text(), QString("A"));
    QVERIFY(screen.find<QWidget>("videoLoading")->isVisible());

    // A later state change rebuilds the badges.
    screen.rig.connections->states["A"] = 6;
    screen.rig.controller->connectStatesChanged();
    QCOMPARE(badge("A"), QString("Connecting..."));
  }

  // Every state text of every language fits its badge, whole, at the scales of the smallest
  // window, a maximised one on common screens and one spanning two screens (its fonts grow with
  // the width, its heights with the smaller ratio); a narrower badge cut "Connecting..." to
  // "onnecting..".
  void badgesFitTheirTextInEveryLanguage() {
    // Four cameras chosen to give different state texts: D through its connection fields, F
    // offline, C with default fields and O online by device type.
    Screen screen({{.id = "D", .conStatus = 0, .conType = 1}, {.id = "F", .online = "1"}, {.id = "C"},
                   {.id = "O", .deviceType = 4}});
    QTRY_VERIFY(screen.card("O"));
    // The scale is a process-wide singleton, so the size found here is kept and restored after the
    // loops.
    const QSize windowBefore = Scale::instance().windowSize().toSize();
    QStringList cut;
    for (const QString& language : AppLocalizationDelegate::supportedLanguages()) {
      S::load(language);
      // The last size is 1920x1061 with the width doubled and the height unchanged, the case where
      // text grows but the room for it may not.
      for (const QSize window : {QSize(1280, 720), QSize(1920, 1061), QSize(2560, 1401), QSize(3840, 2121),
                                 QSize(3840, 1061)}) {
        Scale::instance().setWindowSize(window);
        for (const char* id : {"D", "F", "C", "O"}) {
          CameraCard* card = screen.card(id);
          card->refresh();  // the texts of the language just loaded
          const auto* badge = card->findChild<QLabel*>("cardBadge");
          // Measured after the refresh, since both the badge's font and its text depend on the
          // scale and language set in the loops.
          const QFontMetrics metrics = badge->fontMetrics();
          const QSize text(metrics.horizontalAdvance(badge->text()), metrics.height());
          // contentsRect() leaves out the label's margins, so this is the space the text can
          // really use. A badge 80 wide with 76 of contents fails for a text 78 wide.
          const QSize room = badge->contentsRect().size();
          if (room.width() < text.width() || room.height() < text.height())
            cut << QStringLiteral("%1 \"%2\" at %3x%4: %5x%6 for a text of %7x%8")
                       .arg(language, badge->text())
                       .arg(window.width())
                       .arg(window.height())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(text.width())
                       .arg(text.height());
        }
      }
    }
    // Restored before the final check, because QVERIFY2 returns from the function on failure and
    // would leave the last window size and language to the tests that follow.
    Scale::instance().setWindowSize(windowBefore);
    S::load(QStringLiteral("en"));
    QVERIFY2(cut.isEmpty(), qPrintable(QString::number(cut.size()) + " cut:\n" + cut.join('\n')));
  }

  // A state write restyles the card of that camera only; a new selection the two cards it moves
  // between.
  void stateWriteRestylesOnlyItsCard() {
    Screen screen({{.id = "A"}, {.id = "B"}, {.id = "C"}});
    screen.rig.connections->states = {{"A", 10}, {"B", 10}, {"C", 10}};
    QTRY_VERIFY(screen.card("C"));
    // Records the camera id for each style change a badge receives. It finds the card as the
    // badge's grandparent, so adding or removing a layer of widgets between the two breaks the
    // cast. Returning false lets the event go on to the badge.
    struct Counter : QObject {
      QStringList restyled;
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
          restyled << qobject_cast<CameraCard*>(watched->parent()->parent())->deviceId();
        return false;
      }
    } counter;
    // Installed after the cards exist, so the styling done while they were built is not counted.
    for (const char* id : {"A", "B", "C"}) screen.card(id)->findChild<QLabel*>("cardBadge")->installEventFilter(&counter);
    screen.rig.controller->connectStatesChanged("B");
    // The comparison is exact: a second restyle of B would give {"B", "B"} and fail just as a
    // restyle of A or C would.
    QCOMPARE(counter.restyled, QStringList{"B"});
    counter.restyled.clear();
    QTest::mouseClick(screen.card("A"), Qt::LeftButton);
    // Nothing was selected before, so one card changes. The next click moves the selection from A
    // to C and restyles both.
    QCOMPARE(counter.restyled, QStringList{"A"});
    counter.restyled.clear();
    QTest::mouseClick(screen.card("C"), Qt::LeftButton);
    // Sorted because the order in which the old and the new card are restyled is not part of the
    // rule.
    counter.restyled.sort();
    QCOMPARE(counter.restyled, (QStringList{"A", "C"}));
    QVERIFY(!screen.card("A")->findChild<QWidget*>("cardPlayingOverlay")->isVisible());
    QVERIFY(screen.card("C")->findChild<QWidget*>("cardPlayingOverlay")->isVisible());
  }

  // Each card is a button named after its camera for assistive technology; its press selects it.
  void cardsArePressableByName() {
    Screen screen({{.id = "A"}, {.id = "B"}});
    screen.rig.connections->states = {{"A", 10}, {"B", 10}};
    QTRY_VERIFY(screen.card("B"));
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(screen.card("B"));
    QVERIFY(card);
    QCOMPARE(card->role(), QAccessible::Button);
    // The accessible name must equal the name label on the card, so a screen reader announces what
    // is shown.
    QCOMPARE(card->text(QAccessible::Name), screen.card("B")->findChild<QLabel*>("cardName")->text());
    QVERIFY(!card->text(QAccessible::Name).isEmpty());
    QVERIFY(card->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing through the accessibility interface must have the same effect as a mouse click, and
    // at once: the selection is checked without waiting.
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(screen.rig.controller->selectedDeviceId(), QString("B"));
    // These buttons show icons, so their accessible name has to be set explicitly; it must match
    // the tooltip.
    for (const char* name : {"playButton", "snapshotButton", "recordButton", "soundButton", "fullScreenButton",
                             "exitFullScreen", "ptzLeft", "ptzUp", "ptzRight", "ptzDown"}) {
      QAccessibleInterface* button = QAccessible::queryAccessibleInterface(screen.find<QPushButton>(name));
      QVERIFY2(!button->text(QAccessible::Name).isEmpty(), name);
      QCOMPARE(button->text(QAccessible::Name), screen.find<QPushButton>(name)->toolTip());
    }
  }

  // A big account: the first cards show at once, only the cards near the view exist, and the
  // scroll bar reaches the last camera's card.
  void bigAccountMakesOnlyTheCardsInView() {
    constexpr int kCameras = 10000;
    // An upper bound for the cards alive at one time, far below the 10000 cameras, so that making
    // one card per camera fails the test.
    constexpr int kMostCards = 60;
    std::vector<Camera> cameras;
    for (int i = 0; i < kCameras; ++i) cameras.push_back({.id = QStringLiteral("cam%1").arg(i)});
    const QString lastId = QStringLiteral("cam%1").arg(kCameras - 1);
    Screen screen(cameras);
    // The last camera alone is connected, since its card is the one clicked at the end and an
    // offline card ignores clicks.
    screen.rig.connections->states = {{lastId, 10}};
    QTRY_VERIFY_WITH_TIMEOUT(screen.card("cam0") && screen.card("cam0")->isVisible(), kWait);
    QCOMPARE(screen.find<QLabel>("deviceCount")->text(), QString("%1 devices").arg(kCameras));
    auto cardCount = [&] { return screen.view->findChildren<CameraCard*>().size(); };
    QVERIFY2(cardCount() <= kMostCards, qPrintable(QString::number(cardCount())));

    auto* list = screen.find<QScrollArea>("deviceList");
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Jumps from the first camera straight to the last, so the cards at the end must be made on
    // demand without passing through those between.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QTRY_VERIFY(screen.card(lastId) && screen.card(lastId)->isVisible());
    CameraCard* last = screen.card(lastId);
    // The card's rectangle in viewport coordinates. The check below wants it wholly inside, which
    // fails if the scroll range ends even a few pixels short of the last card.
    const QRect shown(last->mapTo(list->viewport(), QPoint(0, 0)), last->size());
    QVERIFY(list->viewport()->rect().contains(shown));
    // The first card must be gone, not merely scrolled out of sight; otherwise the number of cards
    // would grow with scrolling.
    QVERIFY(!screen.card("cam0"));
    QVERIFY2(cardCount() <= kMostCards, qPrintable(QString::number(cardCount())));
    QTest::mouseClick(last, Qt::LeftButton);
    QCOMPARE(screen.rig.controller->selectedDeviceId(), lastId);
  }

  void emptyAccountShowsTheEmptyPane() {
    Screen screen(std::vector<Camera>{});
    // The count and the empty pane are settled once loading has ended, so the checks wait for
    // that.
    QTRY_VERIFY(!screen.rig.controller->isLoading());
    QCOMPARE(screen.find<QLabel>("deviceCount")->text(), QString("0 devices"));
    auto* empty = screen.find<EmptyView>("emptyView");
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->text(), S::current().home_no_device_info());
    QVERIFY(!screen.find<QWidget>("liveToolbar")->isVisible());
  }

  void ptzPadPressAndRelease() {
    // The "ptz" capability makes the pad appear when the pointer hovers over the video;
    // ptzPadOnlyForPtzCameras does the same steps without it.
    Screen screen(std::vector<Camera>{{.id = "A", .capability = {{"ptz", "1"}}}});
    screen.rig.connections->states = {{"A", 10}};
    QTRY_VERIFY(screen.card("A"));
    auto* pad = screen.find<PtzControlView>("ptzPad");
    auto* up = pad->findChild<QPushButton*>("ptzUp");

    // Without a playing video: a toast for the press and one for the release, nothing sent.
    screen.rig.controller->onCardClick("A");
    screen.rig.controller->setHovering(true);
    QVERIFY(pad->isVisible());
    QTest::mousePress(up, Qt::LeftButton);
    QTest::mouseRelease(up, Qt::LeftButton);
    QCOMPARE(screen.rig.toasts.size(), 2);
    QCOMPARE(screen.rig.plugin->calls.filter("ptz").size(), 0);

    screen.play("A");
    QTest::mousePress(up, Qt::LeftButton);
    QTest::mouseRelease(up, Qt::LeftButton);
    auto* left = pad->findChild<QPushButton*>("ptzLeft");
    QTest::mousePress(left, Qt::LeftButton);
    // No mouse release follows, so hiding the pad has to send the stop itself; without it the last
    // command would still be a movement.
    screen.rig.controller->setHovering(false);  // the pad hides while the button is held
    QVERIFY(!pad->isVisible());
    // Traced: pressing up sends 1 and releasing it 0, pressing left sends 3, and the hiding sends
    // the final 0.
    QCOMPARE(screen.rig.plugin->calls.filter("ptz"),
             (QStringList{"ptzControl A 1", "ptzControl A 0", "ptzControl A 3", "ptzControl A 0"}));
  }

  void ptzPadOnlyForPtzCameras() {
    Screen screen(std::vector<Camera>{{.id = "A"}});
    screen.rig.connections->states = {{"A", 10}};
    QTRY_VERIFY(screen.card("A"));
    screen.rig.controller->onCardClick("A");
    screen.rig.controller->setHovering(true);
    QVERIFY(!screen.find<QWidget>("ptzPad")->isVisible());
  }

  void qualityMenuListsCodesLastFirst() {
    // Entries are separated by commas and start with the quality code. Where the fourth field is
    // filled it is the label, as "Full" for code 5; otherwise a built-in label is used, giving
    // "HD" for 2 and "2K" for 6.
    Screen screen(std::vector<Camera>{{.id = "A", .qualities = "2:a:b:,5:c:d:Full,6:e:f:"}});
    screen.rig.connections->states = {{"A", 10}};
    QTRY_VERIFY(screen.card("A"));
    auto* quality = screen.find<QualityPopMenu>("qualityMenu");
    // With no camera selected the click gives a toast in place of a menu, and the button keeps its
    // default label.
    QTest::mouseClick(quality, Qt::LeftButton);  // nothing selected
    QCOMPARE(screen.rig.toasts, QStringList{S::current().play_msg_not_play()});
    QCOMPARE(quality->text(), QString("SD"));

    screen.play("A");
    QCOMPARE(quality->text(), QString("2K"));
    QMenu* menu = quality->buildMenu();
    QStringList labels;
    for (QAction* a : menu->actions()) labels << a->text();
    QCOMPARE(labels, (QStringList{"2K", "Full", "HD"}));
    // The menu runs 6, 5, 2, so index 1 is code 5. The plugin must receive that code, not the
    // index or the label.
    menu->actions().at(1)->trigger();
    QCOMPARE(screen.rig.plugin->calls.last(), QString("changeQuality A 5"));
    QCOMPARE(quality->text(), QString("Full"));
    // The test asked for this menu itself, so it also deletes it, before the view goes.
    delete menu;
  }

  void lensButtonsSendOnlyAChange() {
    Screen screen(std::vector<Camera>{{.id = "D", .capability = {{"dualLens", "1"}}}});
    screen.rig.connections->states = {{"D", 10}};
    QTRY_VERIFY(screen.card("D"));
    screen.play("D");
    auto* lens = screen.find<QWidget>("lensButtons");
    QVERIFY(lens->isVisible());
    auto* wide = lens->findChild<QPushButton*>("lensWide");
    auto* tele = lens->findChild<QPushButton*>("lensTele");
    QCOMPARE(tele->text(), QString("4X"));
    // Wide is the lens in use when play starts, which is why the click on it below must send
    // nothing.
    QVERIFY(wide->property("highlighted").toBool());
    QTest::mouseClick(wide, Qt::LeftButton);  // wide already in use
    QCOMPARE(screen.rig.plugin->calls.filter("changeFocus").size(), 0);
    QTest::mouseClick(tele, Qt::LeftButton);
    // The second click comes when tele is already chosen, so two clicks leave a single changeFocus
    // call.
    QTest::mouseClick(tele, Qt::LeftButton);
    QCOMPARE(screen.rig.plugin->calls.filter("changeFocus"), QStringList{"changeFocus D 1"});
    QVERIFY(tele->property("highlighted").toBool());
  }

  void toolbarIconsFollowTheState() {
    Screen screen(std::vector<Camera>{{.id = "A"}});
    screen.rig.connections->states = {{"A", 10}};
    QTRY_VERIFY(screen.card("A"));
    // Reads the icon's file name from a property on the button, since a rendered icon cannot be
    // compared by name.
    auto iconOf = [&](const char* name) { return screen.find<QPushButton>(name)->property("iconName").toString(); };
    QCOMPARE(iconOf("playButton"), QString("ic_play_white.png"));
    screen.play("A");
    QCOMPARE(iconOf("playButton"), QString("ic_stop_white.png"));
    QTest::mouseClick(screen.find<QPushButton>("soundButton"), Qt::LeftButton);
    QCOMPARE(iconOf("soundButton"), QString("ic_speaker_off_white.png"));
    QTest::mouseClick(screen.find<QPushButton>("recordButton"), Qt::LeftButton);
    QCOMPARE(iconOf("recordButton"), QString("ic_record_color.png"));
    QVERIFY(screen.find<QWidget>("recordBadge")->isVisible());
    QTest::mouseClick(screen.find<QPushButton>("recordButton"), Qt::LeftButton);
    QVERIFY(!screen.find<QWidget>("recordBadge")->isVisible());

    // The view asks for full screen by signal and leaves the switch to its owner. No owner is
    // connected here, so the test calls setFullScreen() itself.
    QSignalSpy toggled(screen.view.get(), &CameraView::fullScreenToggled);
    QTest::mouseClick(screen.find<QPushButton>("fullScreenButton"), Qt::LeftButton);
    QCOMPARE(toggled.size(), 1);
    screen.view->setFullScreen(true);
    QVERIFY(!screen.find<QWidget>("deviceColumn")->isVisible());
    QVERIFY(!screen.find<QWidget>("liveToolbar")->isVisible());
    QVERIFY(screen.find<QWidget>("exitFullScreen")->isVisible());
    QTest::mouseClick(screen.find<QPushButton>("exitFullScreen"), Qt::LeftButton);
    // One signal from each of the two buttons. setFullScreen() must emit none, or the count would
    // be 3.
    QCOMPARE(toggled.size(), 2);
  }

  void countdownNotice() {
    // A 2 ms tick runs the whole viewing limit down in a short time; the waits of 30 s leave room
    // for slow machines.
    auto screen = relayedScreen(std::chrono::milliseconds(2));
    QTRY_VERIFY(screen->card("A"));
    screen->play("A");
    auto* notice = screen->find<QWidget>("countdownNotice");
    // Right after the start the notice is still hidden; it shows up later in the countdown, while
    // the video is playing.
    QVERIFY(!notice->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);
    QVERIFY(screen->find<QLabel>("countdownText")->text().startsWith("Stop after"));
    QTRY_VERIFY_WITH_TIMEOUT(!screen->rig.controller->isPlaying(), 30000);
    // Once the limit has run out the notice stays visible with another text, so that its
    // "Continue" button can still be used.
    QCOMPARE(screen->find<QLabel>("countdownText")->text(), S::current().countDown_haveStopped());
    QTest::mouseClick(screen->find<QPushButton>("countdownTipButton"), Qt::LeftButton);
    QVERIFY(screen->find<QWidget>("countdownTipBox")->isVisible());
    QTest::mouseClick(screen->find<QPushButton>("countdownContinue"), Qt::LeftButton);
    // Continuing resumes at once and hides the notice, with no wait in between.
    QVERIFY(screen->rig.controller->isPlaying());
    QVERIFY(!notice->isVisible());
  }

  // "Continue" once the tab was left after the limit (no player any more): nothing claims to play,
  // the notice goes, and the next click on the card still starts its video and ends its spinner.
  void continueWithoutAPlayer() {
    auto screen = relayedScreen(std::chrono::milliseconds(1));
    QTRY_VERIFY(screen->card("A"));
    screen->play("A");
    QTRY_VERIFY_WITH_TIMEOUT(!screen->rig.controller->isPlaying(), 30000);  // the limit ran out
    screen->rig.controller->reset();                                      // the tab was left
    auto* notice = screen->find<QWidget>("countdownNotice");
    QVERIFY(!notice->isVisible());
    // The button's notice is hidden by now, but the click is delivered to it directly and so still
    // runs its handler.
    QTest::mouseClick(screen->find<QPushButton>("countdownContinue"), Qt::LeftButton);
    QVERIFY(!screen->rig.controller->isPlaying());
    QVERIFY(!screen->rig.controller->countdownRunning());
    QCOMPARE(screen->rig.toasts.last(), S::current().play_empty());
    QVERIFY(!notice->isVisible());

    // play() above already sent this command, so the test counts from here and expects exactly one
    // more.
    const int starts = screen->rig.plugin->count("startVideo A 5 0");
    QTest::mouseClick(screen->card("A"), Qt::LeftButton);
    QVERIFY(screen->find<QWidget>("videoLoading")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(screen->rig.plugin->count("startVideo A 5 0"), starts + 1, kWait);
    QVERIFY(screen->rig.controller->isPlaying());
    // Stands in for the first report that video has arrived; it is what ends the spinner, since
    // playing alone does not.
    screen->rig.controller->avCallback(QString("A"), 1);
    QVERIFY(!screen->find<QWidget>("videoLoading")->isVisible());
  }

  // A relayed camera that reconnects directly loses its countdown and its notice; it plays on.
  void countdownEndsWithTheRelay() {
    auto screen = relayedScreen(std::chrono::milliseconds(2));
    QTRY_VERIFY(screen->card("A"));
    screen->play("A");
    auto* notice = screen->find<QWidget>("countdownNotice");
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);
    // The changed mode is noticed when the state report below arrives. State 10 itself is
    // unchanged, so the controller has to look at the mode again on a repeated state.
    screen->rig.connections->modes["A"] = 1;
    screen->rig.controller->onStateChange("A", 10);
    QVERIFY(!screen->rig.controller->countdownRunning());
    // Ending the countdown also refills it, so a later return to the relay starts from the full
    // limit.
    QCOMPARE(screen->rig.controller->countdown(), CameraController::kViewingLimitSeconds);
    QVERIFY(!notice->isVisible());
    QVERIFY(screen->rig.controller->isPlaying());

    // Gone direct without a reconnect report: the next tick ends the countdown instead.
    screen->rig.connections->modes["A"] = 2;
    // Back on the relay, the same report restarts the countdown while the video goes on playing.
    screen->rig.controller->onStateChange("A", 10);
    QVERIFY(screen->rig.controller->countdownRunning());
    screen->rig.connections->modes["A"] = 1;
    QTRY_VERIFY_WITH_TIMEOUT(!screen->rig.controller->countdownRunning(), kWait);
    QVERIFY(screen->rig.controller->isPlaying());
    QCOMPARE(screen->rig.controller->countdown(), CameraController::kViewingLimitSeconds);
  }

  void thumbnailLoaderRefusesAllButHttps() {
    // Covers local files, built-in resources, inline data, plain http even on loopback, https
    // without a host, a bare path and an empty URL.
    for (const char* url : {"file:///etc/passwd", "qrc:/images/corvane/ic_logo.png", "data:image/png;base64,AAAA",
                            "http://127.0.0.1/x.jpg", "https:///nohost.jpg", "/local/path.jpg", ""}) {
      QVERIFY2(!ThumbnailLoader::isAllowed(QUrl(QString::fromLatin1(url))), url);
    }
    QVERIFY(ThumbnailLoader::isAllowed(QUrl("https://127.0.0.1:18443/snap/A.jpg")));
    QObject context;
    bool called = false;
    // Starts as a 1x1 picture, which is not null, so a null result at the end proves that the
    // callback delivered one.
    QImage got(1, 1, QImage::Format_RGB32);
    ThumbnailLoader::instance().load(QUrl("file:///etc/hostname"), &context, [&](const QImage& image) {
      called = true;
      got = image;
    });
    // A refused load must still answer, and may do so later through the event loop; a caller
    // waiting for its picture would otherwise never hear back.
    QTRY_VERIFY(called);
    QVERIFY(got.isNull());
  }

  void chargingAnimationRenders() {
    for (const char* name : {":/images/corvane/charging_list.json", ":/images/corvane/charging_full_list.json"}) {
      ChargingAnimation anim(QString::fromLatin1(name));
      QVERIFY2(anim.isLoaded(), name);
      // More than one frame is needed for it to be an animation rather than a still picture.
      QVERIFY(anim.frameCount() > 1);
      anim.resize(32, 32);
      anim.show();
      QTRY_VERIFY(!anim.currentFrame().isNull());
      // Counts the pixels that are not fully transparent. A frame can exist and yet be blank, so
      // more than 20 of the roughly 1024 in a 32x32 picture must show something.
      int opaque = 0;
      const QImage frame = anim.currentFrame().convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) opaque += qAlpha(frame.pixel(x, y)) > 0;
      QVERIFY2(opaque > 20, name);
    }
  }
};

QTEST_MAIN(TestCameraView)
#include "test_camera_view.moc"
