// The window: its size rules, the close confirmation, and the program reaching "/login".
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "app/main_window.h"
#include "config/preferences.h"
#include "kit/confirm_dialog.h"
#include "routes/app_pages.h"

// Four of the tests run a MainWindow inside this process, with preferences kept in one shared
// temporary directory; the last starts the real program as a child process and watches its error
// output. Because window and test share a thread, the confirm test has to drive the window from
// timers.
class TestWindow : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  // QTRY_VERIFY leaves its function with a bare return when it fails, which a function returning a
  // pointer can't contain, so it runs in a lambda. After a timeout this still returns, possibly
  // with null, so callers check the result.
  ConfirmDialog* waitForDialog(MainWindow& w) {
    ConfirmDialog* dialog = nullptr;
    [&] { QTRY_VERIFY((dialog = w.findChild<ConfirmDialog*>()) && dialog->isVisible()); }();
    return dialog;
  }

 private slots:
  void initTestCase() { Preferences::open(dir_.filePath(QStringLiteral("prefs.ini"))); }

  void windowOptions() {
    MainWindow w;
    w.startRootView(AppPages::routes(), AppPages::login);
    w.applyWindowOptions();
    QVERIFY(w.isVisible());
    QCOMPARE(w.size(), QSize(1280, 720));
    QCOMPARE(w.minimumSize(), QSize(1280, 720));
    QCOMPARE(w.windowTitle(), QStringLiteral("Corvane"));
    // 800x500 lies below the minimum, so the window has to stay at 1280x720 or more.
    w.resize(800, 500);
    QVERIFY(w.width() >= 1280 && w.height() >= 720);
    w.resize(1600, 900);  // it may grow
    QCOMPARE(w.size(), QSize(1600, 900));
    QCOMPARE(w.router()->currentRoute(), AppPages::login);
    w.setPreventClose(false);
  }

  void closeThenCancelKeepsEverything() {
    MainWindow w;
    w.startRootView(AppPages::routes(), AppPages::login);
    w.applyWindowOptions();
    QWidget* page = w.router()->currentWidget();
    QVERIFY(!w.close());  // intercepted
    ConfirmDialog* dialog = waitForDialog(w);
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("Confirm sign out?"));
    QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Confirm"));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
    // A second close while the dialog shows does not stack a second dialog.
    w.close();
    QCOMPARE(w.findChildren<ConfirmDialog*>().size(), 1);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Waits until the dialog object has left the window's children, which is stricter than its
    // being hidden.
    QTRY_VERIFY(w.findChildren<ConfirmDialog*>().isEmpty());
    QVERIFY(w.isVisible());
    // The same widget pointer shows that the page was kept and not rebuilt.
    QCOMPARE(w.router()->currentWidget(), page);
    QCOMPARE(w.router()->routeStack(), QStringList{AppPages::login});
    w.setPreventClose(false);
  }

  void closeThenConfirmEndsWithZero() {
    MainWindow w;
    w.startRootView(AppPages::routes(), AppPages::login);
    w.applyWindowOptions();
    Preferences::setString(QStringLiteral("written_before_exit"), QStringLiteral("yes"));
    // exec() blocks, so the click is queued beforehand and runs once the loop starts;
    // waitForDialog() then processes events inside that loop.
    QTimer::singleShot(0, &w, [&] {
      w.close();
      ConfirmDialog* dialog = waitForDialog(w);
      if (dialog) QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    });
    // Exit code 99 makes the comparison below fail where a lost quit would block the run.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });  // guard against a hang
    QCOMPARE(QCoreApplication::exec(), 0);
    // Preferences reached the disk before the end.
    QSettings onDisk(dir_.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    QCOMPARE(onDisk.value(QStringLiteral("written_before_exit")).toString(), QStringLiteral("yes"));
    w.setPreventClose(false);
  }

  void interceptionOffClosesWithoutDialog() {
    MainWindow w;
    w.startRootView(AppPages::routes(), AppPages::login);
    w.applyWindowOptions();
    w.setPreventClose(false);
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(w.findChildren<ConfirmDialog*>().isEmpty());
  }

  void programStartsAtLogin() {
    // The real program: starts, shows its window and reaches "/login" without a crash report.
    QTemporaryDir cwd;
    // Declared after cwd, so the process is ended before its working directory is deleted, also
    // when a check returns early.
    QProcess p;
    p.setWorkingDirectory(cwd.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), cwd.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(NIMBRA_DESK_PATH), {});
    QVERIFY(p.waitForStarted());
    QByteArray err;
    // Output can arrive in pieces and this expression is evaluated repeatedly, so err collects
    // them; a match split across two reads is still found.
    QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains("route: /login"), 10000);
    QVERIFY(p.state() == QProcess::Running);
    p.kill();
    p.waitForFinished();
    QVERIFY(!QDir(cwd.filePath(QStringLiteral("crash"))).exists());
  }
};

QTEST_MAIN(TestWindow)
#include "test_window.moc"
