// The quad screen's views on fake ports: the empty screen, groups without a selection, selecting a
// group (its slots and placeholders), the group dialog (create, refused name, every way of
// closing), deleting the selected card, and the slot's bottom bar.
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

#include "generated/l10n.h"
#include "quad_fakes.h"
#include "ui/common/empty_view.h"
#include "ui/common/modal_sheet.h"
#include "ui/quad/quad_add_controller.h"
#include "ui/quad/quad_add_dialog.h"
#include "ui/quad/quad_group_card.h"
#include "ui/quad/quad_live_view.h"
#include "ui/quad/quad_thumbnail.h"
#include "ui/quad/quad_view.h"

using namespace quad_test;

namespace {

struct Screen {
  Rig rig;
  std::unique_ptr<QuadController> controller;
  std::unique_ptr<QuadView> view;

  explicit Screen(const Json& stored, std::vector<QString> cameras = {"a", "b", "c"},
                  std::chrono::milliseconds tick = std::chrono::milliseconds(1000)) {
    rig.timing.tick = tick;
    for (const QString& id : cameras) rig.addConnected(id);
    Config::deviceInfos = rig.account->infos;  // quality labels are looked up by id
    if (!stored.is_null()) Store::write(stored);
    controller = rig.controller();
    view = std::make_unique<QuadView>(controller.get(), rig.account, nullptr);
    view->resize(960, 540);
    view->show();
  }
  ~Screen() {
    view.reset();
    controller->onClose();
    ControllerRegistry::instance().remove<QuadAddController>(QuadAddController::kTag);
    Config::deviceInfos = nullptr;
  }
  template <class T = QWidget>
  T* find(const QString& name) const {
    return view->findChild<T*>(name);
  }
  QuadGroupCard* card(int i) const { return find<QuadGroupCard>(QStringLiteral("quadGroupCard%1").arg(i)); }
  ModalSheet* sheet() const { return view->findChild<ModalSheet*>(); }
  QuadAddController* dialogController() const {
    return ControllerRegistry::instance().find<QuadAddController>(QuadAddController::kTag);
  }
  QStringList slotKinds() const {
    QStringList out;
    for (int no = 0; no < 4; ++no) {
      auto* live = qobject_cast<QuadLiveView*>(view->slotWidget(no));
      out << (live ? live->tag() : QStringLiteral("placeholder"));
    }
    return out;
  }
};

// A click as a user makes it: on the widget once it shows.
void click(QWidget* w) {
  QVERIFY(w);
  QVERIFY(waitFor([w] { return w->isVisible() && !w->size().isEmpty(); }));
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}  // namespace

class TestQuadView : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { S::load(QStringLiteral("en")); }

  void emptyScreen() {
    Screen screen(nullptr);
    auto* empty = screen.find<EmptyView>("quadEmpty");
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), S::current().quadScreen_creatGroup());
    QVERIFY(!screen.card(0));
    QVERIFY(screen.find("quadCreateGroup")->isVisible());
  }

  // Groups, none selected: no name, four placeholders, and neither the placeholder nor the edit
  // icon opens anything. Selecting a group with cameras in slots 0 and 3 fills those two.
  void selectionFillsSlots() {
    Screen screen(doc({group("Yard", {{"a", 0}, {"gone", 1}, {"c", 3}}), group("Hall", {{"b", 2}})}));
    QCOMPARE(screen.find<QLabel>("quadGroupTitle")->text(), QString());
    QCOMPARE(screen.slotKinds(), QStringList(4, "placeholder"));
    click(screen.find("quadAddCamera0"));
    click(screen.find("quadEditGroup"));
    QVERIFY(!screen.sheet() && !screen.dialogController());

    click(screen.card(0));
    QCOMPARE(screen.controller->currentIndex(), 0);
    QCOMPARE(screen.find<QLabel>("quadGroupTitle")->text(), QString("Yard"));
    QCOMPARE(screen.slotKinds(), (QStringList{"Yard-0-a", "placeholder", "placeholder", "Yard-3-c"}));
    QVERIFY(screen.card(0)->isSelected() && !screen.card(1)->isSelected());
    QVERIFY(screen.card(0)->findChild<QWidget*>("quadGroupPlaying")->isVisible());
    QVERIFY(screen.card(0)->thumbnail(1)->showsDefault());

    // Another group: the slots of the first close before the second's open.
    click(screen.card(1));
    QCOMPARE(screen.slotKinds(), (QStringList{"placeholder", "placeholder", "Hall-2-b", "placeholder"}));
    QVERIFY(!Rig::slot("Yard", 0, "a") && !Rig::slot("Yard", 3, "c"));

    // An empty slot's icon edits the selected group; Escape closes and deletes its controller.
    click(screen.find("quadAddCamera0"));
    QVERIFY(screen.sheet());
    QCOMPARE(screen.dialogController()->oldName(), std::optional<QString>("Hall"));
    QCOMPARE(screen.sheet()->findChild<QLineEdit*>("quadGroupNameField")->text(), QString("Hall"));
    QTest::keyClick(screen.sheet(), Qt::Key_Escape);
    QVERIFY(waitFor([&] { return !screen.sheet(); }));
    QVERIFY(!screen.dialogController());
  }

  // Create: the camera cards take slots in click order, "Done" stores the group and reloads the
  // list; a refused name keeps the dialog and its controller; the close icon deletes it.
  void createGroupDialog() {
    Screen screen(doc({group("Yard", {})}));
    click(screen.find("quadCreateGroup"));
    ModalSheet* sheet = screen.sheet();
    QVERIFY(sheet && screen.dialogController());
    auto* done = sheet->findChild<QPushButton*>("quadAddDone");
    QVERIFY(!done->isEnabled());
    click(sheet->findChild<QuadItem*>("quadItem_c"));
    QVERIFY(waitFor([&] { return sheet->findChild<QuadItem*>("quadItem_c")->badgeText() == "1"; }));
    click(sheet->findChild<QuadItem*>("quadItem_a"));
    QVERIFY(waitFor([&] { return sheet->findChild<QuadItem*>("quadItem_a")->badgeText() == "2"; }));
    QCOMPARE(sheet->findChild<QuadItem*>("quadItem_b")->badgeText(), QString());

    QTest::keyClicks(sheet->findChild<QLineEdit*>("quadGroupNameField"), "Yard");
    QVERIFY(done->isEnabled());
    if (const QByteArray shot = qgetenv("NIMBRA_QUAD_DIALOG_SCREENSHOT"); !shot.isEmpty()) {
      QCoreApplication::processEvents();
      screen.view->grab().save(QString::fromLocal8Bit(shot));
    }
    click(done);
    QVERIFY(screen.sheet() && screen.dialogController());
    QCOMPARE(Store::read(), doc({group("Yard", {})}));

    QTest::keyClick(sheet->findChild<QLineEdit*>("quadGroupNameField"), Qt::Key_Backspace);
    click(done);
    QVERIFY(waitFor([&] { return !screen.sheet(); }));
    QVERIFY(!screen.dialogController());
    QCOMPARE(Store::read(), doc({group("Yard", {}), group("Yar", {{"a", 1}, {"c", 0}})}));
    QVERIFY(screen.card(1));

    click(screen.find("quadCreateGroup"));
    QVERIFY(screen.dialogController());
    click(screen.sheet()->findChild<QPushButton*>("quadAddClose"));
    QVERIFY(waitFor([&] { return !screen.sheet(); }));
    QVERIFY(!screen.dialogController());
  }

  // A name set through the accessibility interface (not typed) enables "Done" as typing does;
  // while the sheet is open nothing under it can be pressed, by any way in; afterwards it can.
  void sheetFollowsTheFieldAndIsModal() {
    Screen screen(doc({group("Yard", {})}));
    auto* create = screen.find<QPushButton>("quadCreateGroup");
    click(create);
    ModalSheet* sheet = screen.sheet();
    QVERIFY(sheet);
    click(sheet->findChild<QuadItem*>("quadItem_a"));
    auto* done = sheet->findChild<QPushButton*>("quadAddDone");
    QVERIFY(!done->isEnabled());
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(sheet->findChild<QLineEdit*>("quadGroupNameField"));
    field->setText(QAccessible::Value, QStringLiteral("Porch"));
    QVERIFY(done->isEnabled());
    QCOMPARE(screen.dialogController()->name(), QStringLiteral("Porch"));

    QAccessibleInterface* under = QAccessible::queryAccessibleInterface(create);
    QVERIFY(under->state().disabled);
    under->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!create->isDown());  // a press starts at once where it is taken
    QTest::keyClick(create, Qt::Key_Space);
    QCOMPARE(screen.view->findChildren<ModalSheet*>().size(), 1);
    QCOMPARE(screen.dialogController()->name(), QStringLiteral("Porch"));  // the same dialog

    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(waitFor([&] { return !screen.sheet(); }));
    QVERIFY(create->isEnabled());
  }

  // The delete icon of the selected card: no confirmation, slots back to placeholders.
  void deleteSelectedCard() {
    Screen screen(doc({group("Yard", {{"a", 0}}), group("Hall", {{"b", 0}})}));
    click(screen.card(0));
    QCOMPARE(screen.slotKinds()[0], QString("Yard-0-a"));
    click(screen.card(0)->findChild<QPushButton*>("quadGroupDelete"));
    QCOMPARE(screen.controller->currentIndex(), -1);
    QCOMPARE(screen.slotKinds(), QStringList(4, "placeholder"));
    QVERIFY(screen.card(0) && !screen.card(1));
    QCOMPARE(Store::read(), doc({group("Hall", {{"b", 0}})}));
  }

  // A slot the user stopped, or whose viewing-time limit ended it, stays stopped when its camera
  // reports state 10 again; play starts it.
  void stoppedSlotIgnoresAReconnect() {
    {
      Screen screen(doc({group("Yard", {{"a", 0}})}));
      click(screen.card(0));
      auto* live = qobject_cast<QuadLiveView*>(screen.view->slotWidget(0));
      QVERIFY(live);
      QuadLiveController* slot = live->controller();
      QVERIFY(waitFor([&] { return slot->isPlaying(); }));
      click(live->findChild<QPushButton*>("quadPlayButton"));
      QVERIFY(!slot->isPlaying());
      slot->onStateChange("a", 10);
      QVERIFY(!slot->preparePending() && !slot->isPlaying());
      QVERIFY(!live->findChild<QWidget*>("quadVideoLoading")->isVisible());
      click(live->findChild<QPushButton*>("quadPlayButton"));
      QVERIFY(slot->isPlaying());
    }
    // Ended by the limit.
    Screen limited(doc({group("Yard", {{"a", 0}})}), {"a"}, std::chrono::milliseconds(1));
    click(limited.card(0));
    QuadLiveController* ended = qobject_cast<QuadLiveView*>(limited.view->slotWidget(0))->controller();
    QVERIFY(waitFor([&] { return ended->isPlaying(); }));
    QVERIFY(waitFor([&] { return !ended->isPlaying(); }, 15000));
    ended->onStateChange("a", 10);
    QVERIFY(!ended->preparePending() && !ended->isPlaying());
  }

  // A slot kept across an edit of its group knows the edited group: only one slot has sound.
  void keptSlotFollowsTheEditedGroup() {
    Screen screen(doc({group("Yard", {{"a", 0}})}));
    click(screen.card(0));
    auto* first = qobject_cast<QuadLiveView*>(screen.view->slotWidget(0));
    QVERIFY(waitFor([&] { return first->controller()->isPlaying(); }));
    Store::write(doc({group("Yard", {{"a", 0}, {"b", 1}})}));
    screen.controller->loadQuadList();
    QCOMPARE(screen.view->slotWidget(0), first);  // kept
    auto* second = qobject_cast<QuadLiveView*>(screen.view->slotWidget(1));
    QVERIFY(second);
    QVERIFY(waitFor([&] { return second->controller()->isPlaying(); }));
    click(second->findChild<QPushButton*>("quadSoundButton"));
    click(first->findChild<QPushButton*>("quadSoundButton"));
    QVERIFY(!first->controller()->isMuted());
    QVERIFY(second->controller()->isMuted());
  }

  // The bottom bar shows and drives its slot: play/stop, sound, quality label and menu.
  void slotBottomBar() {
    Screen screen(doc({group("Yard", {{"a", 0}})}));
    click(screen.card(0));
    auto* live = qobject_cast<QuadLiveView*>(screen.view->slotWidget(0));
    QVERIFY(live);
    QuadLiveController* slot = live->controller();
    QVERIFY(waitFor([&] { return live->findChild<QWidget*>("quadVideoLoading")->isVisible(); }));
    QVERIFY(waitFor([&] { return slot->isPlaying(); }));
    auto* play = live->findChild<QPushButton*>("quadPlayButton");
    auto* sound = live->findChild<QPushButton*>("quadSoundButton");
    QCOMPARE(play->property("iconName").toString(), QString("ic_stop_white.png"));
    QCOMPARE(sound->property("iconName").toString(), QString("ic_speaker_off_white.png"));
    QVERIFY(!live->findChild<QWidget*>("quadCountdownNotice")->isVisible());
    click(sound);
    QCOMPARE(sound->property("iconName").toString(), QString("ic_speaker_on_white.png"));
    QCOMPARE(live->findChild<QPushButton*>("quadQualityButton")->text(), QString("FHD"));
    QMenu* menu = live->buildQualityMenu();
    QCOMPARE(menu->actions().size(), 2);
    menu->actions().at(1)->trigger();
    QCOMPARE(live->findChild<QPushButton*>("quadQualityButton")->text(), QString("HD"));
    click(play);
    QCOMPARE(play->property("iconName").toString(), QString("ic_play_white.png"));
    QVERIFY(live->renderWidth() > 0 && qAbs(live->renderWidth() * 9 - live->renderHeight() * 16) <= 16);

    if (const QByteArray shot = qgetenv("NIMBRA_QUAD_SCREENSHOT"); !shot.isEmpty()) {
      click(play);
      screen.view->grab().save(QString::fromLocal8Bit(shot));
    }
  }
};

QTEST_MAIN(TestQuadView)
#include "test_quad_view.moc"
