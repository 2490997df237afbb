// The quad screen's views on fake ports: the empty screen, groups without a selection, selecting a
// group (its slots and placeholders), the group dialog (create, refused name, every way of
// closing), deleting the selected card, the slot's bottom bar, and all of it as assistive
// technology finds and presses it.
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>

#include "generated/l10n.h"
#include "quad_fakes.h"
#include "ui/common/empty_view.h"
#include "ui/common/scroll_area_accessible.h"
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

// What assistive technology finds showing under `root`: the controls it can press (those with a
// press action, and those that show the pointing hand, which a click presses) as `Pressable`s.
struct Pressable {
  QAccessibleInterface* iface;
  QWidget* widget;
  QString name() const { return iface->text(QAccessible::Name); }
  bool hasPress() const {
    QAccessibleActionInterface* a = iface->actionInterface();
    return a && a->actionNames().contains(QAccessibleActionInterface::pressAction());
  }
};

void collect(QAccessibleInterface* iface, QList<Pressable>& out) {
  if (!iface || iface->state().invisible) return;
  auto* w = qobject_cast<QWidget*>(iface->object());
  const bool hand = w && w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
  if (Pressable p{iface, w}; p.hasPress() || hand) out << p;
  for (int i = 0; i < iface->childCount(); ++i) collect(iface->child(i), out);
}

QList<Pressable> pressables(QWidget* root) {
  QList<Pressable> out;
  collect(QAccessible::queryAccessibleInterface(root), out);
  return out;
}

// Every pressable control under `root` that a screen-reader user could not use: without a name,
// without a press action, out of the keyboard's reach, or named as another one is (which of the
// several is meant?). Empty when all is well.
QStringList unusable(QWidget* root) {
  QStringList faults;
  QHash<QString, QString> byName;
  for (const Pressable& p : pressables(root)) {
    const QString id = p.widget ? p.widget->objectName() : QStringLiteral("?");
    if (p.name().isEmpty()) faults << id + QStringLiteral(" has no name");
    if (!p.hasPress()) faults << id + QStringLiteral(" has no press action");
    if (p.widget && !(p.widget->focusPolicy() & Qt::TabFocus)) faults << id + QStringLiteral(" takes no Tab focus");
    if (!p.name().isEmpty() && byName.contains(p.name()))
      faults << QStringLiteral("%1 and %2 are both \"%3\"").arg(byName[p.name()], id, p.name());
    byName.insert(p.name(), id);
  }
  return faults;
}

// Whether Tab goes through the pressable controls under `root` in the order a screen reader reads
// them (the order of the tree, which is the screen's, left column first, top to bottom): empty
// when it does, else the two orders by object name.
QString tabOrderFault(QWidget* root) {
  QList<QWidget*> reading;
  for (const Pressable& p : pressables(root)) reading << p.widget;
  if (reading.isEmpty()) return QStringLiteral("nothing to press");
  QList<QWidget*> tab;
  QWidget* w = reading.first();
  do {
    if (reading.contains(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) tab << w;
    w = w->nextInFocusChain();
  } while (w != reading.first());
  if (tab == reading) return {};
  auto names = [](const QList<QWidget*>& ws) {
    QStringList out;
    for (QWidget* x : ws) out << x->objectName();
    return out.join(' ');
  };
  return QStringLiteral("read: %1; Tab: %2").arg(names(reading), names(tab));
}

// The interface of the one showing pressable control under `root` named `name`.
QAccessibleInterface* named(QWidget* root, const QString& name) {
  for (const Pressable& p : pressables(root))
    if (p.name() == name) return p.iface;
  return nullptr;
}

// Presses as a screen reader does: the control's press action.
bool press(QAccessibleInterface* iface) {
  if (!iface || !iface->actionInterface()) return false;
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  return true;
}

}  // namespace

class TestQuadView : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    S::load(QStringLiteral("en"));
    installScrollAreaAccessible();  // as the application does
  }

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
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(screen.card(0));
    QVERIFY(card->state().disabled && !card->actionInterface()->actionNames().contains(
                                          QAccessibleActionInterface::pressAction()));
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::keyClick(screen.card(0), Qt::Key_Return);
    QCOMPARE(screen.controller->currentIndex(), -1);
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

  // The whole screen through the accessibility interfaces, as a screen reader walks and presses
  // it: every pressable control has a name of its own and a press action, and the press does
  // what a click does.
  void screenReader() {
    Screen screen(doc({group("Yard", {{"a", 0}, {"c", 3}}), group("Hall", {{"b", 2}})}));
    (*screen.rig.account->infos)[0] =
        camera_test::makeInfo(camera_test::Camera{.id = "a", .base = {{"aliasName", "Porch"}}});
    const S& s = S::current();
    QVERIFY2(unusable(screen.view.get()).isEmpty(), qPrintable(unusable(screen.view.get()).join("; ")));
    QCOMPARE(pressables(screen.view.get()).first().widget, screen.card(0));
    QVERIFY2(tabOrderFault(screen.view.get()).isEmpty(), qPrintable(tabOrderFault(screen.view.get())));

    // The group cards: named after their group, one of them checked, chosen by a press or from
    // the keyboard (Space or Enter on the focused card).
    QAccessibleInterface* hall = named(screen.view.get(), "Hall");
    QVERIFY(hall);
    QVERIFY(!hall->state().checked);
    QVERIFY(press(hall));
    QVERIFY(waitFor([&] { return screen.controller->currentIndex() == 1; }));
    QVERIFY(hall->state().checked);
    QCOMPARE(hall->role(), QAccessible::RadioButton);
    screen.card(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen.card(0), Qt::Key_Return);
    QCOMPARE(screen.controller->currentIndex(), 0);
    screen.card(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen.card(1), Qt::Key_Space);
    QCOMPARE(screen.controller->currentIndex(), 1);
    QVERIFY(press(named(screen.view.get(), "Yard")));
    QVERIFY(waitFor([&] { return screen.controller->currentIndex() == 0; }));

    // The selected group's slots: each control says for which camera or slot it is.
    QVERIFY2(unusable(screen.view.get()).isEmpty(), qPrintable(unusable(screen.view.get()).join("; ")));
    QVERIFY2(tabOrderFault(screen.view.get()).isEmpty(), qPrintable(tabOrderFault(screen.view.get())));
    QuadLiveController* porch = Rig::slot("Yard", 0, "a");
    QVERIFY(waitFor([&] { return porch->isPlaying(); }));
    QVERIFY(press(named(screen.view.get(), "Stop: Porch")));
    QVERIFY(waitFor([&] { return !porch->isPlaying(); }));
    QVERIFY(press(named(screen.view.get(), "Play: Porch")));
    QVERIFY(waitFor([&] { return porch->isPlaying(); }));
    QVERIFY(press(named(screen.view.get(), "Sound on: Porch")));
    QVERIFY(waitFor([&] { return !porch->isMuted(); }));
    QVERIFY(named(screen.view.get(), "Mute: Porch") && named(screen.view.get(), "Quality FHD: c"));

    // An empty slot's add and the edit icon open the dialog for the selected group; in it every
    // camera is a check box whose press puts it into the next free slot or takes it out.
    const QString add = s.quadScreen_add_camera() + ": Slot 2";
    for (const QString& opener : {add, s.quadScreen_manageGroup() + ": Yard"}) {
      QVERIFY2(press(named(screen.view.get(), opener)), qPrintable(opener));
      QVERIFY(waitFor([&] { return screen.sheet(); }));
      QCOMPARE(screen.dialogController()->oldName(), std::optional<QString>("Yard"));
      ModalSheet* sheet = screen.sheet();
      QVERIFY2(unusable(sheet).isEmpty(), qPrintable(unusable(sheet).join("; ")));
      QVERIFY2(tabOrderFault(sheet).isEmpty(), qPrintable(tabOrderFault(sheet)));
      QCOMPARE(QAccessible::queryAccessibleInterface(sheet->findChild<QLineEdit*>("quadGroupNameField"))
                   ->text(QAccessible::Name),
               s.quadScreen_creatGroupName());
      QAccessibleInterface* b = named(sheet, "b");
      QVERIFY(b && named(sheet, "Porch")->state().checked && !b->state().checked);
      QCOMPARE(b->role(), QAccessible::CheckBox);
      QVERIFY(press(b));
      QVERIFY(waitFor([&] { return b->state().checked; }));
      QCOMPARE(b->text(QAccessible::Description), QString("Slot 2"));
      QVERIFY(press(b));
      QVERIFY(waitFor([&] { return !b->state().checked; }));
      QVERIFY(press(named(sheet, "Close")));
      QVERIFY(waitFor([&] { return !screen.sheet(); }));
    }

    // Delete names its group.
    QVERIFY(press(named(screen.view.get(), s.play_title_delete() + ": Hall")));
    QVERIFY(waitFor([&] { return screen.controller->quadList().size() == 1; }));
    QCOMPARE(Store::read(), doc({group("Yard", {{"a", 0}, {"c", 3}})}));
  }

  // The viewing-time notice of slots whose limit ran out: its controls too.
  void screenReaderViewingLimit() {
    Screen screen(doc({group("Yard", {{"a", 0}, {"b", 1}})}), {"a", "b"}, std::chrono::milliseconds(1));
    QVERIFY(press(named(screen.view.get(), "Yard")));
    QuadLiveController* a = nullptr;
    QVERIFY(waitFor([&] { return (a = Rig::slot("Yard", 0, "a")) && Rig::slot("Yard", 1, "b"); }));
    QVERIFY(waitFor([&] {
      return screen.view->findChildren<QWidget*>("quadCountdownNotice").size() == 2 &&
             std::ranges::all_of(screen.view->findChildren<QWidget*>("quadCountdownNotice"),
                                 [](QWidget* w) { return w->isVisible(); });
    }, 15000));
    QVERIFY2(unusable(screen.view.get()).isEmpty(), qPrintable(unusable(screen.view.get()).join("; ")));
    QVERIFY2(tabOrderFault(screen.view.get()).isEmpty(), qPrintable(tabOrderFault(screen.view.get())));
    QVERIFY(press(named(screen.view.get(), S::current().common_tips() + ": a")));
    QVERIFY(waitFor([&] { return a->showCountdownTip(); }));
    QVERIFY(press(named(screen.view.get(), S::current().common_continue() + ": a")));
    QVERIFY(waitFor([&] { return a->isPlaying(); }));
  }
};

QTEST_MAIN(TestQuadView)
#include "test_quad_view.moc"
