// The home shell in the real application window on a virtual display with a window manager, with
// the scripted plug-in and the cloud simulator: full screen switched on and off by its own buttons
// (the window's maximised state and size, the side bar, the tool bar and the cards' overlays follow
// every time), and the accessibility tree read right after every tab switch, as a screen reader
// does on each focus change.
#include <QAccessible>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "app/main_window.h"
#include "config/preferences.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/router.h"
#include "routes/app_pages.h"
#include "sim_session.h"
#include "ui/camera/camera_card.h"
#include "ui/home/home_controller.h"
#include "ui/common/modal_sheet.h"
#include "ui/home/home_view.h"

namespace {

// Reads every node under `iface` as an assistive technology does: role, name, state, bounds, the
// children and each child's way back to its parent.
int readTree(QAccessibleInterface* iface, int depth = 0) {
  if (!iface || !iface->isValid() || depth > 64) return 0;
  int nodes = 1;
  (void)iface->role();
  (void)iface->text(QAccessible::Name);
  (void)iface->state();
  (void)iface->rect();
  const int children = iface->childCount();
  for (int i = 0; i < children; ++i) {
    QAccessibleInterface* child = iface->child(i);
    if (!child) continue;
    if (QAccessibleInterface* parent = child->parent()) (void)parent->indexOfChild(child);
    nodes += readTree(child, depth + 1);
  }
  return nodes;
}

// What the platform bridge would hear: each event's object is looked up at once.
void screenReader(QAccessibleEvent* event) {
  if (QAccessibleInterface* iface = event->accessibleInterface()) {
    (void)iface->text(QAccessible::Name);
    (void)iface->role();
    if (QAccessibleInterface* parent = iface->parent()) (void)parent->childCount();
  }
}

}  // namespace

class TestHomeWindow : public QObject {
  Q_OBJECT
  SimSession cloud_;
  QTemporaryDir dir_;
  std::unique_ptr<MainWindow> window_;

  HomeController* home() { return ControllerRegistry::instance().find<HomeController>(); }
  template <class T = QWidget>
  T* find(const char* name) {
    return window_->findChild<T*>(QLatin1String(name));
  }
  // A click as a user makes it: on the widget once it shows.
  bool click(QWidget* w) {
    if (!w || !QTest::qWaitFor([w] { return w->isVisible() && !w->size().isEmpty(); }, 5000)) return false;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    return true;
  }
  bool maximized() const { return window_->windowState() & Qt::WindowMaximized; }

 private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(cloud_.startShell(dir_, &error), qPrintable(error));
    // As with a screen reader running from the start: every accessibility event is read (by the
    // platform's bridge instead when NIMBRA_A11Y_BRIDGE is set and an accessibility bus runs).
    if (qEnvironmentVariableIsEmpty("NIMBRA_A11Y_BRIDGE")) QAccessible::installUpdateHandler(screenReader);
    QAccessible::setActive(true);
    QVERIFY(cloud_.signIn());
    QVERIFY(cloud_.loadDevices());
    window_ = std::make_unique<MainWindow>();
    window_->setPreventClose(false);
    window_->startRootView(AppPages::routes(), AppPages::login);
    window_->applyWindowOptions();
    window_->router()->offAllNamed(AppPages::home);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QVERIFY(QTest::qWaitFor([this] { return find("cameraCard_NMBA000001") != nullptr; }, 20000));
  }

  void cleanupTestCase() {
    window_.reset();
    QAccessible::installUpdateHandler(nullptr);
  }

  // Every tab, several rounds: the tree is read at once after the click (while the page slides
  // in), then again once the events of the switch have run; the bridge reads each event's object.
  void accessibilityTreeAfterEveryTabSwitch() {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window_.get());
    QVERIFY(root);
    for (int round = 0; round < 4; ++round) {
      for (int tab : {1, 2, 0, 2, 1, 0}) {
        QVERIFY(click(find(qPrintable(QStringLiteral("homeTab%1").arg(tab)))));
        QCOMPARE(home()->tabIndex(), tab);
        QVERIFY(readTree(root) > 10);
        QCoreApplication::processEvents();
        QVERIFY(readTree(root) > 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(readTree(root) > 10);
      }
    }
  }
  // Where each card's state badge and indicator strip and the playing card's animation sit on the
  // card's picture.
  QStringList overlays() const {
    auto text = [](const QString& what, const QWidget* w) {
      const QRect r = w->geometry();
      return QStringLiteral("%1 at %2,%3 size %4x%5").arg(what).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QStringList where;
    for (CameraCard* card : window_->findChildren<CameraCard*>()) {
      where << text(card->deviceId() + " badge", card->findChild<QWidget*>("cardBadge"));
      if (auto* strip = card->findChild<QWidget*>("cardIndicators"); strip->isVisible())
        where << text(card->deviceId() + " indicators", strip);
      if (card->findChild<QWidget*>("cardPlayingOverlay")->isVisible())
        where << text(card->deviceId() + " playing", card->findChild<QWidget*>("cardPlaying"));
    }
    where.sort();
    return where;
  }

  // On, off, on, off with the live view's own buttons: the flag, the window's state and size and
  // the panels agree every time, and the cards' overlays are back where they were (the window's
  // scale changes twice on the way, the second time while the cards show).
  void fullScreenOnAndOffTwice() {
    QWidget* side = find("homeSideBar");
    QWidget* column = find("deviceColumn");
    QWidget* toolbar = find("liveToolbar");
    QVERIFY(side && column && toolbar);
    // A battery camera plays without a connection; the others stay connecting.
    auto* playing = find<CameraCard>("cameraCard_NMBA000002");
    QVERIFY(click(playing));
    QTRY_VERIFY(playing->findChild<QWidget*>("cardPlayingOverlay")->isVisible());
    const QSize normal = window_->size();
    const QStringList before = overlays();
    QVERIFY2(before.filter("NMBA000002 playing").size() == 1 && before.size() > 2, qPrintable(before.join('\n')));
    for (int round = 0; round < 2; ++round) {
      QVERIFY(click(find("fullScreenButton")));
      QVERIFY(home()->isFullScreen());
      QTRY_VERIFY(maximized());
      QTRY_VERIFY(window_->width() > normal.width());  // the manager made it as large as the screen
      QVERIFY(side->isHidden() && column->isHidden() && toolbar->isHidden());

      QVERIFY(click(find("exitFullScreen")));
      QVERIFY2(!home()->isFullScreen(), qPrintable(QStringLiteral("round %1").arg(round)));
      QTRY_VERIFY(!maximized());
      QTRY_COMPARE(window_->size(), normal);
      QVERIFY(side->isVisible() && column->isVisible() && toolbar->isVisible());
      QVERIFY(!find("exitFullScreen")->isVisible());
      // Once the window is laid out again at its old size (the camera tab beside the side bar),
      // every overlay is where it was.
      QWidget* tab = find("cameraView");
      QTRY_COMPARE(tab->mapTo(window_.get(), QPoint()).x() + tab->width(), window_->width());
      QTRY_COMPARE(tab->mapTo(window_.get(), QPoint()).x(), side->width());
      const QStringList after = overlays();
      QVERIFY2(after == before, qPrintable("now:\n" + after.join('\n') + "\nbefore:\n" + before.join('\n')));
    }
    if (const QByteArray dir = qgetenv("NIMBRA_SCREENSHOT_DIR"); !dir.isEmpty()) {
      QVERIFY(QTest::qWaitFor([this] { return window_->grab().save(QString::fromLocal8Bit(qgetenv(
                                                 "NIMBRA_SCREENSHOT_DIR")) + "/camera-after-full-screen.png"); }));
    }
  }

  // The account button has a name and its menu is in the tree, with its entries; showing it
  // through the button's action opens it.
  void accountMenuInTheTree() {
    auto* button = find("accountMenuButton");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    QCOMPARE(iface->text(QAccessible::Name), S::current().home_pop_account());
    QCOMPARE(iface->childCount(), 1);
    QAccessibleInterface* menu = iface->child(0);
    QCOMPARE(menu->role(), QAccessible::PopupMenu);
    QStringList entries;
    for (int i = 0; i < menu->childCount(); ++i) entries << menu->child(i)->text(QAccessible::Name);
    QVERIFY2(entries.contains(S::current().home_pop_about()), qPrintable(entries.join(',')));
    QVERIFY(entries.contains(S::current().home_pop_signout()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    auto* shown = window_->findChild<QMenu*>("accountMenu");
    QTRY_VERIFY(shown->isVisible());
    shown->close();
    QTRY_VERIFY(!shown->isVisible());
    for (const char* name : {"settingsButton", "homeTab0", "homeTab1", "homeTab2"})
      QVERIFY2(!QAccessible::queryAccessibleInterface(find(name))->text(QAccessible::Name).isEmpty(), name);
  }

  // With the group sheet open over the quad screen, the alerts tab cannot be pressed (not by an
  // assistive technology's action, not by the keyboard); once it is closed, it can.
  void sheetKeepsTheTabStrip() {
    QVERIFY(click(find("homeTab1")));
    QVERIFY(click(find("quadCreateGroup")));
    auto* sheet = window_->findChild<ModalSheet*>();
    QVERIFY(sheet && sheet->isVisible());
    QAccessibleInterface* alerts = QAccessible::queryAccessibleInterface(find("homeTab2"));
    auto* tab = find<QAbstractButton>("homeTab2");
    alerts->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!tab->isDown());  // a press starts at once where it is taken
    QTest::keyClick(tab, Qt::Key_Space);
    QCOMPARE(home()->tabIndex(), 1);
    QVERIFY(sheet->isVisible());
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!window_->findChild<ModalSheet*>());
    alerts->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(home()->tabIndex(), 2);
    QVERIFY(click(find("homeTab0")));
  }

};

QTEST_MAIN(TestHomeWindow)
#include "test_home_window.moc"
