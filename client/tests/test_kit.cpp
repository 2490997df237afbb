// The UI kit: controller registry, routes and their clean-up, toasts, the scale helper.
#include <QLabel>
#include <QtTest>

#include "kit/controller_registry.h"
#include "kit/router.h"
#include "kit/scale.h"
#include "kit/toast.h"

namespace {
struct Log {
  QStringList events;
};
// Shared by every controller of these tests, so init() empties it before each one.
Log gLog;

// Writes its life-cycle calls to the log with its serial number, so that a test can tell which
// instance was initialised, made ready or closed.
class CounterController : public Controller {
  Q_OBJECT
 public:
  explicit CounterController(int serial) : serial(serial) {}
  void onInit() override { gLog.events << QStringLiteral("init %1").arg(serial); }
  void onReady() override { gLog.events << QStringLiteral("ready %1").arg(serial); }
  void onClose() override { gLog.events << QStringLiteral("close %1").arg(serial); }
  int serial;
};

class OtherController : public Controller {
  Q_OBJECT
};

int gSerial = 0;
// The serial goes up only when the factory runs, so an unchanged gSerial proves that no controller
// was made. It is never reset; tests compare with a value they took earlier.
std::unique_ptr<CounterController> makeCounter() { return std::make_unique<CounterController>(++gSerial); }
}  // namespace

// The registry is one object for the whole process, so entries would pass from test to test
// without the clean-up in init().
class TestKit : public QObject {
  Q_OBJECT
  ControllerRegistry& reg = ControllerRegistry::instance();

 private slots:
  // QtTest calls this before each test function. It removes the entries under the tags used below;
  // a new tag has to be added here as well.
  void init() {
    gLog.events.clear();
    reg.remove<CounterController>();
    reg.remove<CounterController>(QStringLiteral("a"));
    reg.remove<CounterController>(QStringLiteral("b"));
    reg.remove<OtherController>();
    // Removing a leftover controller logs its "close", so the log is emptied once more after the
    // removals.
    gLog.events.clear();
  }

  void putKeepsTheExistingController() {
    CounterController* first = reg.put<CounterController>(makeCounter);
    const int made = gSerial;
    CounterController* second = reg.put<CounterController>(makeCounter);
    QCOMPARE(second, first);
    QCOMPARE(gSerial, made);  // the second factory never ran
    QCOMPARE(reg.find<CounterController>(), first);
    // The ready call may come after put() has returned, so the test lets the event loop run until
    // it is logged.
    QTRY_VERIFY(gLog.events.contains(QStringLiteral("ready %1").arg(made)));
    QCOMPARE(gLog.events.count(QStringLiteral("init %1").arg(made)), 1);
  }

  void tagsAreSeparateEntries() {
    auto* a = reg.put<CounterController>(makeCounter, QStringLiteral("a"));
    auto* b = reg.put<CounterController>(makeCounter, QStringLiteral("b"));
    QVERIFY(a != b);
    // An entry is found by type and tag together: tag "a" does not answer for the untagged type,
    // nor for another type under the same tag.
    QVERIFY(!reg.isRegistered<CounterController>());
    QVERIFY(!reg.find<CounterController>());
    QVERIFY(!reg.find<OtherController>(QStringLiteral("a")));
    QCOMPARE(reg.find<CounterController>(QStringLiteral("b")), b);
  }

  void deleteThenRegisterMakesANewOne() {
    QPointer<CounterController> old = reg.put<CounterController>(makeCounter, QStringLiteral("a"));
    // The serial is read now because remove() deletes the controller at once, as the null pointer
    // two lines below shows.
    const int oldSerial = old->serial;
    QVERIFY(reg.remove<CounterController>(QStringLiteral("a")));
    QVERIFY(old.isNull());
    QVERIFY(gLog.events.contains(QStringLiteral("close %1").arg(oldSerial)));
    auto* fresh = reg.put<CounterController>(makeCounter, QStringLiteral("a"));
    // Serials are compared and not addresses, since the new object may be given the memory of the
    // old one.
    QVERIFY(fresh->serial != oldSerial);
    QVERIFY(!reg.remove<CounterController>(QStringLiteral("zzz")));
  }

  void lazyPutMakesAtFirstFind() {
    const int before = gSerial;
    reg.lazyPut<CounterController>(makeCounter);
    QCOMPARE(gSerial, before);
    // A lazy entry counts as registered before its controller exists. The first find() runs the
    // factory, and later ones return the same object.
    QVERIFY(reg.isRegistered<CounterController>());
    auto* c = reg.find<CounterController>();
    QCOMPARE(gSerial, before + 1);
    QCOMPARE(reg.find<CounterController>(), c);
    // A lazy registration of a present type keeps the present one too.
    reg.lazyPut<CounterController>(makeCounter);
    QCOMPARE(reg.find<CounterController>(), c);
  }

  // Follows controllers through /login, /home and back to /login. A controller belongs to the
  // route that registered it or that was on top at the time, and it is deleted with that route.
  void routeRemovalDeletesItsControllers() {
    QPointer<CounterController> loginController;
    QPointer<CounterController> taggedOnLogin;
    QPointer<OtherController> homeController;
    QWidget window;
    Router router({RoutePage{QStringLiteral("/login"),
                             [&] {
                               // A view made by the route looks its controller up.
                               loginController = reg.find<CounterController>();
                               return new QLabel(QStringLiteral("login"));
                             },
                             [] { ControllerRegistry::instance().lazyPut<CounterController>(makeCounter); }},
                   RoutePage{QStringLiteral("/home"), [] { return new QLabel(QStringLiteral("home")); },
                             [] {
                               // The home page does not look this controller up, so it is made
                               // only when the test calls find(). It still belongs to /home, where
                               // it was registered.
                               ControllerRegistry::instance().lazyPut<OtherController>(
                                   [] { return std::make_unique<OtherController>(); });
                             }}},
                  &window);
    QSignalSpy changes(&router, &Router::routeChanged);
    QVERIFY(router.offAllNamed(QStringLiteral("/login")));
    QVERIFY(loginController);
    // Registered later, while /login is on top: belongs to /login as well.
    taggedOnLogin = reg.put<CounterController>(makeCounter, QStringLiteral("b"));
    QCOMPARE(router.currentRoute(), QStringLiteral("/login"));

    // The route stack changes at once, but the old page and its controllers go later, so the
    // checks that follow have to come in this order.
    QVERIFY(router.offAllNamed(QStringLiteral("/home")));
    QCOMPARE(router.routeStack(), QStringList{QStringLiteral("/home")});
    // The old route goes once the event loop runs, so a caller on the old page can return.
    QVERIFY(loginController);
    QTRY_VERIFY(loginController.isNull());
    QVERIFY(taggedOnLogin.isNull());
    QVERIFY(!reg.isRegistered<CounterController>());
    QCOMPARE(router.count(), 1);
    homeController = reg.find<OtherController>();
    QVERIFY(homeController);

    // Back to /login (sign-out): a new login controller, the home one deleted.
    QVERIFY(router.offAllNamed(QStringLiteral("/login")));
    QTRY_VERIFY(homeController.isNull());
    QVERIFY(loginController);  // made afresh by the new route's page
    // One change for each successful move: login, home, login. An unknown route then returns false
    // and leaves the current one in place.
    QCOMPARE(changes.count(), 3);
    QVERIFY(!router.offAllNamed(QStringLiteral("/nowhere")));
    QCOMPARE(router.currentRoute(), QStringLiteral("/login"));
  }

  // At the router's own end too (the window closed while signed in): each page goes before its
  // controllers, so nothing a page does while it goes reaches a deleted controller.
  void pagesGoBeforeTheirControllersAtTheEnd() {
    // Starts as false, so the test also fails if the page is never destroyed.
    bool controllerAliveWhenPageWent = false;
    {
      QWidget window;
      // The router is a child of the window, so closing the inner block deletes it along with the
      // window.
      auto* router = new Router({RoutePage{QStringLiteral("/home"),
                                           [&] {
                                             auto* page = new QLabel(QStringLiteral("home"));
                                             QPointer<CounterController> c = reg.find<CounterController>();
                                             // The guarded pointer is copied into the handler. It
                                             // turns null when the controller is deleted, so it
                                             // tells at the moment the page goes whether the
                                             // controller is still there.
                                             connect(page, &QObject::destroyed, [&controllerAliveWhenPageWent, c] {
                                               controllerAliveWhenPageWent = !c.isNull();
                                             });
                                             return page;
                                           },
                                           [] { ControllerRegistry::instance().lazyPut<CounterController>(makeCounter); }}},
                                &window);
      QVERIFY(router->offAllNamed(QStringLiteral("/home")));
    }
    QVERIFY(controllerAliveWhenPageWent);
    QVERIFY(!reg.isRegistered<CounterController>());
  }

  void toastsQueueOneAfterAnother() {
    QWidget window;
    window.resize(640, 360);
    window.show();
    // Short times keep the test quick: three toasts have to pass one after another.
    ToastQueue queue(ToastQueue::Timing{std::chrono::milliseconds(20), std::chrono::milliseconds(120)});
    queue.setHost(&window);
    QSignalSpy shown(&queue, &ToastQueue::shown);
    QSignalSpy finished(&queue, &ToastQueue::finished);
    queue.show(QStringLiteral("one"));
    queue.show(QStringLiteral("two"));
    queue.show(QStringLiteral("three"));
    QCOMPARE(queue.currentText(), QStringLiteral("one"));
    // The first toast is shown at once and is not counted as pending.
    QCOMPARE(queue.pending(), 2);
    auto* label = window.findChild<QLabel*>(QStringLiteral("toast"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("one"));
    QTRY_COMPARE(finished.count(), 3);
    QStringList order;
    for (const auto& args : shown) order << args.at(0).toString();
    QCOMPARE(order, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    QVERIFY(queue.currentText().isEmpty());
    QVERIFY(label->isHidden());
  }

  void toastSurvivesItsWindowGoing() {
    // The queue is declared outside the block, so it outlives the window that shows its toasts.
    ToastQueue queue(ToastQueue::Timing{std::chrono::milliseconds(10), std::chrono::milliseconds(30)});
    QSignalSpy finished(&queue, &ToastQueue::finished);
    {
      QWidget window;
      window.show();
      queue.setHost(&window);
      queue.show(QStringLiteral("a"));
      queue.show(QStringLiteral("b"));
    }
    // "a" loses its window while on screen and "b" before it is shown; both still have to be
    // reported as finished, or the queue would stall.
    QTRY_COMPARE(finished.count(), 2);
  }

  void scaleFollowsTheWindow() {
    Scale& s = Scale::instance();
    QSignalSpy changed(&s, &Scale::changed);
    s.setWindowSize(QSizeF(1920, 1080));
    QCOMPARE(changed.count(), 1);
    // 100 becoming 200 at a width of 1920 means a design width of 960; 54 becoming 108 at 1080
    // means a design height of 540.
    QCOMPARE(s.w(100), 200.0);
    QCOMPARE(s.h(54), 108.0);
    QCOMPARE(s.sp(14), 28.0);
    s.setWindowSize(QSizeF(1920, 540));
    QCOMPARE(s.sp(14), 28.0);  // fonts follow the width
    // At 1920 by 540 the width ratio is 2 and the height ratio is 1, so a radius of 10 stays 10.
    QCOMPARE(s.r(10), 10.0);   // the smaller ratio
    s.setWindowSize(QSizeF(1920, 540));
    QCOMPARE(changed.count(), 2);  // same size: no change
  }
};

QTEST_MAIN(TestKit)
#include "test_kit.moc"
