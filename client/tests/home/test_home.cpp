// The home shell with the scripted plug-in and the cloud simulator: opening it opens the plug-in,
// tabs build their pages when first shown and reset the tab that is left, full screen toggles,
// and sign-out returns to "/login" whatever the cloud does, clearing the account but keeping the
// connection states.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

#include "config/preferences.h"
#include "generated/l10n.h"
#include "kit/confirm_dialog.h"
#include "kit/controller_registry.h"
#include "kit/router.h"
#include "routes/app_pages.h"
#include "sim_session.h"
#include "ui/home/home_controller.h"
#include "ui/home/home_pages.h"
#include "ui/home/home_view.h"
#include "utils/device_utils.h"

namespace {

// Constructing it takes the route path of a sign-in: a bare login page first, then offAllNamed()
// replaces the stack with the home page, so the router builds HomeView and its binding runs. Each
// test makes its own on the stack, after the slots and the account it needs are in place.
struct Shell {
  Router router{{RoutePage{AppPages::login, [] { return new QWidget; }, {}},
                 RoutePage{AppPages::home, [] { return new HomeView; }, [] { HomeBinding::dependencies(); }}}};
  Shell() {
    // The window is sized and shown before the first page, because the tests' isVisible() checks
    // hold only when the ancestors are shown too.
    router.resize(960, 540);
    router.show();
    router.toNamed(AppPages::login);
    router.offAllNamed(AppPages::home);
  }
  HomeView* view() { return qobject_cast<HomeView*>(router.currentWidget()); }
  // Looked up afresh on each call: sign-out ends with the controller unregistered, so a pointer
  // taken before it must not be used afterwards.
  HomeController* controller() { return ControllerRegistry::instance().find<HomeController>(); }
};

// Goes through the application's widgets, so it does not depend on the dialog's parent. Hidden
// ones are skipped, which lets a test wait for null as the sign that the dialog has closed.
ConfirmDialog* findLogoutDialog() {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String("logoutDialog") && w->isVisible()) return qobject_cast<ConfirmDialog*>(w);
  return nullptr;
}

}  // namespace

class TestHome : public QObject {
  Q_OBJECT
  SimSession cloud_;
  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(cloud_.startShell(dir_, &error), qPrintable(error));
  }

  // Plugged slots outlive the test that plugged them, and those of switchingTabs() hold a
  // reference to its local list. They must be gone before the next Shell builds or leaves a tab.
  void init() {
    fake::reset();
    HomePages::clear();
  }

  // Opening: "APP_init", both subscriptions, the manager's listener; the camera tab is shown.
  void openingOpensThePlugin() {
    Shell shell;
    QVERIFY(shell.view());
    QVERIFY(fake::waitCalls("APP_init", 1));
    QVERIFY(fake::waitFor([] { return fake::listens("nimbra_av_callback") > 0; }));
    QVERIFY(NimbraP2p::hasMsgCallback(DeviceUtils::msgCallback()));
    QCOMPARE(shell.controller()->tabIndex(), 0);
    QCOMPARE(shell.controller()->tabs().size(), 3);
    QCOMPARE(shell.controller()->tabs()[2].label, S::current().home_alert());
    QVERIFY(shell.view()->page(0));
    QVERIFY(!shell.view()->page(1));  // built when first shown
  }

  // Leaving a tab stops every player and resets it; entering the alert tab starts its survey; a
  // reset that fails (its page was never built) is printed and the switch goes on.
  void switchingTabs() {
    // Declared before the shell, so that it is still there while the shell is taken down.
    QStringList steps;
    // The three callables are the page builder, the reset and the enter step. The name is captured
    // by value because the slots live on after this lambda has returned.
    auto slotFor = [&](const QString& name, bool resetFails) {
      return HomeTabSlot{[name](QWidget* parent) {
                           auto* w = new QWidget(parent);
                           w->setObjectName(name + "Page");
                           return w;
                         },
                         [&steps, name, resetFails] {
                           // Thrown before the step is noted, so a failing reset leaves no trace
                           // in the list.
                           if (resetFails) throw std::runtime_error("not registered");
                           steps << name + ".reset";
                         },
                         [&steps, name] { steps << name + ".enter"; }};
    };
    HomePages::plug(HomeTab::camera, slotFor("camera", false));
    HomePages::plug(HomeTab::quad, slotFor("quad", false));
    HomePages::plug(HomeTab::alert, slotFor("alert", true));
    // The shell comes after the plugs because opening it builds page 0 at once.
    Shell shell;
    QCOMPARE(shell.view()->page(0)->objectName(), QStringLiteral("cameraPage"));

    QTest::mouseClick(shell.view()->findChild<QWidget*>("homeTab2"), Qt::LeftButton);
    QCOMPARE(shell.controller()->tabIndex(), 2);
    // The list was not cleared after opening, so it also proves that showing the first tab ran no
    // enter step. The old tab is reset before the new one is entered.
    QCOMPARE(steps, (QStringList{"camera.reset", "alert.enter"}));
    QCOMPARE(shell.view()->page(2)->objectName(), QStringLiteral("alertPage"));
    QVERIFY(shell.view()->page(2)->isVisible());
    QVERIFY(fake::waitCalls("destroyPlay", 1));
    // The empty id addresses all players rather than one camera.
    QCOMPARE(fake::calls("destroyPlay")[0].text("deviceId"), QString(""));

    steps.clear();
    shell.controller()->selectTab(2);  // already shown: nothing
    QCOMPARE(steps, QStringList());

    shell.controller()->selectTab(1);  // the alert reset fails: printed, the quad tab still shows
    QCOMPARE(steps, QStringList());
    QCOMPARE(shell.controller()->tabIndex(), 1);
    QVERIFY(shell.view()->page(1)->isVisible());
  }

  void fullScreenTogglesTheSideBar() {
    Shell shell;
    HomeController* c = shell.controller();
    int maximized = 0;
    // The two callbacks are maximise and un-maximise. The counter holds the balance of both: 1
    // after switching on, 0 after switching off, so a doubled or missing call shows.
    c->setWindow({[&] { ++maximized; }, [&] { --maximized; }});
    QWidget* side = shell.view()->findChild<QWidget*>("homeSideBar");
    c->fullscreen();
    QVERIFY(c->isFullScreen());
    QCOMPARE(maximized, 1);
    QVERIFY(side->isHidden());
    c->fullscreen();
    QVERIFY(!c->isFullScreen());
    QCOMPARE(maximized, 0);
    QVERIFY(side->isVisible());
    c->fullscreen();
    c->onWindowUnmaximize();  // un-maximised by other means
    QVERIFY(!c->isFullScreen());
    QVERIFY(side->isVisible());
  }

  // The account entry shows the account's alias; about and settings open their dialogs.
  void menuAndSettingsOpenTheirDialogs() {
    QVERIFY(cloud_.signIn());
    Shell shell;
    auto* menu = shell.view()->findChild<QMenu*>("accountMenu");
    // Sends the signal without opening a popup; the account entry's text is read only after it.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    const QString alias = Config::signInInfo->alias();
    QVERIFY(!alias.isEmpty() && alias != "null");
    QCOMPARE(shell.view()->findChild<QAction*>("accountAction")->text(), alias);
    QCOMPARE(shell.view()->findChild<QAction*>("aboutAction")->text(), S::current().home_pop_about());

    shell.view()->findChild<QAction*>("aboutAction")->trigger();
    // A QPointer turns null when its widget is deleted, so the wait after close() asks for
    // deletion and not merely for hiding.
    QPointer<QWidget> about = shell.router.window()->findChild<QWidget*>("aboutSheet");
    QVERIFY(about && about->isVisible());
    about->close();
    QTRY_VERIFY(!about);
    QTest::mouseClick(shell.view()->findChild<QWidget*>("settingsButton"), Qt::LeftButton);
    QPointer<QWidget> settings = shell.router.window()->findChild<QWidget*>("settingSheet");
    QVERIFY(settings && settings->isVisible());
    settings->close();
    QTRY_VERIFY(!settings);
  }

  void cancelledSignOutChangesNothing() {
    QVERIFY(cloud_.signIn());
    Shell shell;
    // The dialog must not block here: the lookup below and the click on its button run only once
    // trigger() has returned.
    shell.view()->findChild<QAction*>("signoutAction")->trigger();
    ConfirmDialog* dialog = findLogoutDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), S::current().signout_confirm_msg());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!findLogoutDialog());
    QVERIFY(!shell.controller()->isLoggingOut());
    QCOMPARE(shell.router.currentRoute(), AppPages::home);
    QVERIFY(Config::signInInfo);
  }

  // Whatever the cloud does with the sign-out, the local one runs to its end.
  void signOutReturnsToLogin_data() {
    QTest::addColumn<QString>("cloud");
    QTest::newRow("answers") << "answers";
    QTest::newRow("fails") << "fails";
    QTest::newRow("silent") << "silent";
  }

  void signOutReturnsToLogin() {
    QFETCH(QString, cloud);
    QVERIFY(cloud_.signIn());
    QVERIFY(cloud_.loadDevices());
    Shell shell;
    QVERIFY(fake::waitCalls("APP_init", 1));
    // State 10 is put into the map before signing out, so that the check at the end can tell a
    // kept entry from one that was never there.
    QVERIFY(fake::emitState("NMBA000001", 10, 1));
    cloudsim::Fault fault;
    fault.remaining = 1;
    if (cloud == "fails") fault.httpStatus = 500;
    if (cloud == "silent") fault.silent = true;
    // The "answers" row sets no fault, so the simulator handles its sign-out normally.
    if (cloud != "answers") cloud_.sim().setFault("/v3/signout", fault);
    const HttpManager::Timeouts normal = HttpManager::getInstance().timeouts();
    // The shorter timeouts let the unanswered request end well within the 15 seconds waited below.
    // HttpManager is shared by the whole process, so the old values are put back after the wait.
    if (cloud == "silent") HttpManager::getInstance().setTimeouts({2000, 2000, 2000});  // gives up sooner
    P2pAvFunction media([](auto...) {});
    NimbraP2p::registerAvCallback(&media);

    const size_t sessions = cloud_.sim().sessionCount();
    shell.view()->findChild<QAction*>("signoutAction")->trigger();
    QTest::mouseClick(findLogoutDialog()->confirmButton(), Qt::LeftButton);
    // Checked straight after the click, while the request is still under way: the overlay has to
    // cover the screen from the start.
    QVERIFY(shell.controller()->isLoggingOut());
    QVERIFY(shell.view()->findChild<QWidget*>("logoutOverlay")->isVisible());

    QTRY_COMPARE_WITH_TIMEOUT(shell.router.currentRoute(), AppPages::login, 15000);
    HttpManager::getInstance().setTimeouts(normal);
    // A single entry means that no home page is left underneath to go back to.
    QCOMPARE(shell.router.routeStack(), QStringList{AppPages::login});
    QVERIFY(Config::userName.isEmpty());
    QVERIFY(!Config::signInInfo && !Config::multiSdcList && !Config::conDevices && !Config::devGenerals &&
            !Config::deviceConfigs && !Config::deviceInfos);
    QVERIFY(!Config::agentToken.isEmpty());  // kept
    QVERIFY(!NimbraP2p::hasMsgCallback(DeviceUtils::msgCallback()));
    QVERIFY(NimbraP2p::hasAvCallback(&media));  // media listeners stay
    QCOMPARE(DeviceUtils::cameraConnectStateMap().value("NMBA000001"), std::optional<int>(10));
    // Waited for, since the controller may still be registered at the moment the route changes.
    QTRY_VERIFY(!ControllerRegistry::instance().isRegistered<HomeController>());

    // destroyPlay for all, then the plug-in is closed.
    QVERIFY(fake::waitCalls("APP_uninit", 1));
    // Only the two methods of interest are kept, in call order. "destroyPlay, APP_uninit" passes;
    // a destroyPlay after APP_uninit would make the last entry wrong.
    QStringList order;
    for (const auto& c : fake::calls())
      if (c.method == "destroyPlay" || c.method == "APP_uninit") order << c.method;
    QCOMPARE(order.last(), QStringLiteral("APP_uninit"));
    QVERIFY(order.contains("destroyPlay"));
    // Only a sign-out the cloud answered is expected to end its session there, one fewer than
    // before the click.
    if (cloud == "answers") QCOMPARE(cloud_.sim().sessionCount(), sessions - 1);
  }
};

QTEST_MAIN(TestHome)
#include "test_home.moc"
