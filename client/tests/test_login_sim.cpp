// The sign-in screen against the cloud simulator: a wrong password ends in the cloud's message
// with the form back, the right one reaches "/home" with the account state written. With
// NIMBRA_SIM_FAULT (a simulator --fault, such as a hostile answer nested 100,000 levels deep or of
// 80 MB) the sign-in ends in the error named by NIMBRA_EXPECT_ERROR and the client stays up.
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "config/config.h"
#include "config/preferences.h"
#include "config/url.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/router.h"
#include "kit/toast.h"
#include "login_screen.h"
#include "routes/app_pages.h"
#include "ui/login/login_controller.h"

class TestLoginSim : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QProcess sim_;
  QStringList toasts_;

 private slots:
  void initTestCase() {
    // The simulator on the flavour's portal address, inside this test's own network namespace.
    const QString ready = dir_.filePath(QStringLiteral("ready"));
    const QString ca = dir_.filePath(QStringLiteral("ca.pem"));
    sim_.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args{QStringLiteral("--fixture"), QStringLiteral(CLOUDSIM_FIXTURE), QStringLiteral("--port"),
                     QString::number(QUrl(Url::baseUacPortal()).port()), QStringLiteral("--ca-out"), ca,
                     QStringLiteral("--ready-file"), ready};
    if (!fault().isEmpty()) args << QStringLiteral("--fault") << fault();
    sim_.start(QStringLiteral(CLOUDSIM_PATH), args);
    QVERIFY(sim_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 15000);
    qputenv("NIMBRA_CLOUD_CA_FILE", QFile::encodeName(ca));
    Preferences::open(dir_.filePath(QStringLiteral("prefs.ini")));
    S::load(QStringLiteral("en"));
    connect(&ToastQueue::instance(), &ToastQueue::requested, this, [this](const QString& t) { toasts_ << t; });
  }

  void cleanupTestCase() {
    sim_.terminate();
    sim_.waitForFinished(5000);
  }

  void wrongPasswordThenSignIn() {
    if (!fault().isEmpty()) QSKIP("a hostile cloud");
    LoginScreen s;
    Router& router = s.router;

    QTest::keyClicks(s.user, QStringLiteral("alice@example.com"));
    QTest::keyClicks(s.pass, QStringLiteral("not-her-password"));
    QTest::mouseClick(s.button, Qt::LeftButton);
    QVERIFY(s.form->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!toasts_.isEmpty(), 20000);
    QVERIFY(!toasts_.first().isEmpty());
    QVERIFY(s.form->isVisible());
    QVERIFY(!Config::signInInfo);
    QCOMPARE(s.pass->text(), QStringLiteral("not-her-password"));

    s.pass->clear();
    QTest::keyClicks(s.pass, QStringLiteral("secret123"));
    QTest::mouseClick(s.button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(router.currentRoute(), AppPages::home, 20000);
    QCOMPARE(Config::userName, QStringLiteral("alice@example.com"));
    QVERIFY(Config::signInInfo);
    QVERIFY(Url::uacNodeUrl.startsWith(QStringLiteral("https://")));
    QCOMPARE(toasts_.size(), 1);
    QTRY_VERIFY(!ControllerRegistry::instance().isRegistered<LoginController>());
  }

  void hostileAnswerShowsAnError() {
    if (fault().isEmpty()) QSKIP("a well-behaved cloud");
    LoginScreen s;
    QTest::keyClicks(s.user, QStringLiteral("alice@example.com"));
    QTest::keyClicks(s.pass, QStringLiteral("secret123"));
    QTest::mouseClick(s.button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!toasts_.isEmpty(), 60000);
    QVERIFY2(toasts_.first().contains(qEnvironmentVariable("NIMBRA_EXPECT_ERROR")), qPrintable(toasts_.first()));
    // Still up, and the form is back for another try.
    QTRY_VERIFY(s.form->isVisible());
    QVERIFY(!Config::signInInfo);
    QCOMPARE(s.router.currentRoute(), AppPages::login);
  }

 private:
  static QString fault() { return qEnvironmentVariable("NIMBRA_SIM_FAULT"); }
};

QTEST_MAIN(TestLoginSim)
#include "test_login_sim.moc"
