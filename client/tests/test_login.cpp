// The sign-in screen and the region dialog, with the sign-in calls replaced by a recorder: the
// phone-number rule, the region list and its search, remember me through the keychain, the
// loading state and the way to "/home".
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include "config/config.h"
#include "config/preferences.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/router.h"
#include "kit/toast.h"
#include "login_screen.h"
#include "model/sign_in_beans.h"
#include "routes/app_pages.h"
#include "ui/login/country_dialog.h"
#include "ui/login/login_controller.h"
#include "utils/secret_store.h"

namespace {
// One recorded sign-in with its two callbacks. Nothing answers by itself: a test runs onError or
// onSuccess when it wants to, so it can look at the loading state in between.
struct Call {
  QString userName, password, crCode, ctCode;
  LoginController::ErrorHandler onError;
  std::function<void(const SignInBean&)> onSuccess;
};

// Environment of the run: with a throw-away keyring, or with no keychain at all.
bool keychainExpected() { return qEnvironmentVariableIsEmpty("NIMBRA_EXPECT_NO_KEYCHAIN"); }

// Turns the callback-style read into a plain call by running the event loop until the answer is
// there. A missing entry and a read that takes more than 10 seconds both give nothing.
std::optional<QString> keychainValue(const QString& key) {
  std::optional<QString> out;
  bool done = false;
  SecretStore::read(key, [&](std::optional<QString> v) {
    out = std::move(v);
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 10000)) return std::nullopt;
  return out;
}
}  // namespace

// Preferences, the keychain, the registry and the static hooks of LoginController live on from
// test to test. A test therefore makes its own controller and sets or removes the stored values
// that it depends on.
class TestLogin : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::vector<Call> calls_;
  QStringList toasts_;
  int homeOpened_ = 0;

  // Stands for a new start of the application. The registry keeps a controller that is already
  // there, so the old one is removed first; pointers from an earlier call are dead after this one.
  LoginController* freshController() {
    auto& reg = ControllerRegistry::instance();
    reg.remove<LoginController>();
    auto* c = reg.put<LoginController>([] { return std::make_unique<LoginController>(); });
    QTest::qWait(0);  // onReady
    return c;
  }

  // Answers the latest sign-in as the cloud would. QVERIFY returns from this helper only, so on a
  // failure the calling test still runs on.
  void signInSucceeds() {
    QVERIFY(!calls_.empty());
    calls_.back().onSuccess(SignInBean());
  }

  // Waits until the keychain writes or deletes of a sign-in have reached the preferences.
  void settle() { QTest::qWait(300); }

 private slots:
  void initTestCase() {
    Preferences::open(dir_.filePath(QStringLiteral("prefs.ini")));
    // The tests compare labels with their English texts, so the language is fixed here.
    S::load(QStringLiteral("en"));
    // The hook is static, so every controller made later uses the recorder, and no test reaches
    // the cloud.
    LoginController::signInCall = [this](const QString& u, const QString& p, const QString& cr, const QString& ct,
                                         LoginController::ErrorHandler e, std::function<void(const SignInBean&)> s) {
      calls_.push_back({u, p, cr, ct, std::move(e), std::move(s)});
    };
    LoginController::openHome = [this] { ++homeOpened_; };
    // Texts are collected when a toast is requested, so they count even while others are queued or
    // no window is there to show them.
    connect(&ToastQueue::instance(), &ToastQueue::requested, this, [this](const QString& t) { toasts_ << t; });
  }

  // Empties the records before each test. Preferences and the keychain are left alone.
  void init() {
    calls_.clear();
    toasts_.clear();
    homeOpened_ = 0;
    Config::userName = QString();
  }

  // A number gets the calling code in front, filled up with zeros to four digits: 49 gives 0049, 1
  // gives 0001, 353 gives 0353. The rows with 8 and 17 characters, and those with letters or an
  // address, go out as typed.
  void phoneNumberRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sent");
    QTest::newRow("8 digits: as typed") << "12345678" << "49" << "12345678";
    QTest::newRow("9 digits, code 49") << "123456789" << "49" << "0049123456789";
    QTest::newRow("code 1") << "2125550100" << "1" << "00012125550100";
    QTest::newRow("code 353") << "871234567" << "353" << "0353871234567";
    // A plus sign, blanks and parentheses do not stop the text from being taken as a phone number,
    // and they are sent unchanged behind the code.
    QTest::newRow("plus, blank, 15 chars") << "+12 34567890123" << "86" << "0086+12 34567890123";
    QTest::newRow("17 chars: e-mail form") << "12345678901234567" << "49" << "12345678901234567";
    QTest::newRow("e-mail") << "bob@example.com" << "49" << "bob@example.com";
    QTest::newRow("letters") << "12345abc9" << "49" << "12345abc9";
    QTest::newRow("parentheses") << "(030) 1234567" << "49" << "0049(030) 1234567";
  }
  void phoneNumberRule() {
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QFETCH(QString, sent);
    LoginController* c = freshController();
    Region r;
    r.code = code.toLongLong();
    r.en = QStringLiteral("Somewhere");
    r.locale = QStringLiteral("SW");
    r.continent = QStringLiteral("EU");
    c->pickRegion(r);
    c->setUserName(typed);
    c->setPassword(QStringLiteral("pw"));
    c->login();
    QCOMPARE(calls_.size(), size_t(1));
    QCOMPARE(calls_[0].userName, sent);
    // The region also goes along with the call: its locale as the first code and its continent as
    // the second.
    QCOMPARE(calls_[0].crCode, QStringLiteral("SW"));
    QCOMPARE(calls_[0].ctCode, QStringLiteral("EU"));
    // The recorder has not answered yet, so the controller still has to be in its loading state.
    QVERIFY(c->isLogging());
  }

  // 1876 already fills the four places, so the number stays as it was, without a code.
  void callingCodeOfFourDigitsIsNotAdded() {
    QCOMPARE(LoginController::withCallingCode(QStringLiteral("123456789"), QStringLiteral("1876")),
             QStringLiteral("123456789"));
  }

  void phoneWithoutRegionIsRefused() {
    LoginController* c = freshController();
    c->initRegionsList(LoginController::kRegionAsset, QString());  // no country: nothing chosen
    QVERIFY(c->countryCode().isEmpty());
    c->setUserName(QStringLiteral("123456789"));
    c->setPassword(QStringLiteral("pw"));
    QSignalSpy logging(c, &LoginController::isLoggingChanged);
    c->login();
    // The check for a region comes before the call and before the loading state, so the form stays
    // usable and keeps the typed number.
    QVERIFY(calls_.empty());
    QVERIFY(!c->isLogging());
    QCOMPARE(toasts_.value(0), QStringLiteral("Please select an countryCode first"));
    QCOMPARE(c->userName(), QStringLiteral("123456789"));
  }

  void emailWithoutRegionIsSent() {
    LoginController* c = freshController();
    // An asset that cannot be read leaves the region list empty and does not fail. An e-mail
    // address needs no calling code, so signing in still works, with an empty region code.
    c->initRegionsList(QStringLiteral(":/no/such/asset.json"), QStringLiteral("DE"));
    QVERIFY(c->regionList().empty());
    c->setUserName(QStringLiteral("bob@example.com"));
    c->setPassword(QStringLiteral("pw"));
    c->login();
    QCOMPARE(calls_.size(), size_t(1));
    QCOMPARE(calls_[0].userName, QStringLiteral("bob@example.com"));
    QVERIFY(calls_[0].crCode.isEmpty());
  }

  void failureShowsTheMessageAndKeepsTheForm() {
    LoginController* c = freshController();
    c->setUserName(QStringLiteral("bob@example.com"));
    c->setPassword(QStringLiteral("wrong"));
    c->login();
    QVERIFY(c->isLogging());
    calls_[0].onError(QStringLiteral("password error"));
    QVERIFY(!c->isLogging());
    QCOMPARE(toasts_.value(0), QStringLiteral("password error"));
    QCOMPARE(c->password(), QStringLiteral("wrong"));
    // The signed-in user is set on success only; a failed attempt must not leave a name that the
    // media folders would use.
    QVERIFY(Config::userName.isNull());
    QCOMPARE(homeOpened_, 0);
  }

  void canSignInFollowsBothFields() {
    LoginController* c = freshController();
    c->setUserName(QString());
    c->setPassword(QString());
    QVERIFY(!c->canSignIn());
    c->setUserName(QStringLiteral(" "));
    QVERIFY(!c->canSignIn());
    c->setPassword(QStringLiteral(" "));  // blanks count
    QVERIFY(c->canSignIn());
    c->setUserName(QString());
    QVERIFY(!c->canSignIn());
  }

  // The token is a random UUID made again for every controller, while the agent name comes from
  // the computer.
  void agentTokenIsNewForEachController() {
    freshController();
    const QString first = Config::agentToken;
    QVERIFY(!Config::agentName.isEmpty());
    QCOMPARE(QUuid::fromString(first).version(), QUuid::Random);
    freshController();
    QVERIFY(Config::agentToken != first);

    // A computer name that cannot be read keeps the previous name, but the token is still new.
    Config::agentName = QStringLiteral("previous-host");
    // An empty host name stands for one that cannot be read. The hook is cleared right after the
    // controller is made, so that later tests are not given the empty name.
    LoginController::hostName = [] { return QString(); };
    // Taken before the next controller is made, because that one overwrites the token.
    const QString second = Config::agentToken;
    freshController();
    LoginController::hostName = nullptr;
    QCOMPARE(Config::agentName, QStringLiteral("previous-host"));
    QVERIFY(Config::agentToken != second);
    QCOMPARE(QUuid::fromString(Config::agentToken).version(), QUuid::Random);
  }

  void preselectionFromTheSystemCountry() {
    LoginController* c = freshController();
    c->initRegionsList(LoginController::kRegionAsset, QStringLiteral("DE"));
    // The country is matched by its locale, and name, code, continent and the shown text all
    // follow from the one record found.
    QCOMPARE(c->countryName(), QStringLiteral("Germany"));
    QCOMPARE(c->countryCode(), QStringLiteral("49"));
    QCOMPARE(c->regionLocale(), QStringLiteral("DE"));
    QCOMPARE(c->continent(), QStringLiteral("EU"));
    QCOMPARE(c->regionText(), QStringLiteral("Germany +49"));
    QVERIFY(c->regionList().size() > 200);
    QCOMPARE(c->shownRegionList().size(), c->regionList().size());
  }

  void assetFormsAndFailures() {
    QTemporaryDir d;
    // Writes a file and returns its path. The file is closed when the lambda ends, so its text is
    // complete before the controller reads it; writing the same name again replaces the old
    // content.
    auto write = [&](const QString& name, const QByteArray& text) {
      QFile f(d.filePath(name));
      f.open(QIODevice::WriteOnly);
      f.write(text);
      return d.filePath(name);
    };
    const QString twins = write(QStringLiteral("twins.json"),
                                R"({"content":[{"code":1,"en":"First","locale":"XY","continent":"NA"},
                                               {"code":2,"en":"Second","locale":"XY","continent":"EU"},
                                               {"en":"No code","locale":"NC","continent":"AF"}]})");
    LoginController* c = freshController();
    c->initRegionsList(twins, QStringLiteral("XY"));
    QCOMPARE(c->countryName(), QStringLiteral("First"));  // the earlier of two with one locale
    c = freshController();
    c->initRegionsList(twins, QStringLiteral("NC"));
    // A region without a calling code can still be chosen; its code is then an empty string and
    // not "0".
    QCOMPARE(c->countryCode(), QString());  // absent code reads as nothing
    QCOMPARE(c->countryName(), QStringLiteral("No code"));
    // An array at the top, content that is no list, broken JSON, a code given as text and a
    // missing list: each leaves the list empty and no region chosen, with no exception reaching
    // the caller.
    for (const QByteArray& broken : {QByteArray("[1,2]"), QByteArray("{\"content\": 5}"), QByteArray("{not json"),
                                     QByteArray("{\"content\":[{\"code\":\"49\"}]}"), QByteArray("{}")}) {
      c = freshController();
      c->initRegionsList(write(QStringLiteral("broken.json"), broken), QStringLiteral("XY"));
      QVERIFY2(c->regionList().empty(), broken.constData());
      QVERIFY(c->regionLocale().isEmpty());
    }
  }

  void regionRecordsRoundTrip() {
    const auto j = nlohmann::ordered_json::parse(R"({"code":49,"en":"Germany","locale":"DE","continent":"EU","de":"Deutschland"})");
    const Region r = Region::fromJson(j);
    const auto out = r.toJson();
    // Five fields came in, but all 15 are written, the unset ones as null and with "code" first. A
    // model without a list differs: it leaves the key "content" out altogether.
    QCOMPARE(out.size(), size_t(15));
    QCOMPARE(QString::fromStdString(out.begin().key()), QStringLiteral("code"));
    QCOMPARE(out["de"].get<std::string>(), std::string("Deutschland"));
    QVERIFY(out["zht"].is_null());
    QCOMPARE(Region::fromJson(out), r);
    QVERIFY(!RegionsModel().toJson().contains("content"));
  }

  void searchByNameStart() {
    LoginController* c = freshController();
    c->initRegionsList(LoginController::kRegionAsset, QString());
    // Reads the list anew at each call, because every change of the search text changes it. It
    // takes the English name without a test, so each record shown has to have one.
    auto names = [c] {
      QStringList out;
      for (const Region& r : c->shownRegionList()) out << *r.en;
      return out;
    };
    c->setSearchText(QStringLiteral("ch"));
    QCOMPARE(names(), (QStringList{QStringLiteral("Chad"), QStringLiteral("Chile"), QStringLiteral("China")}));
    // Case is ignored: "CH" finds the same number of countries as "ch".
    c->setSearchText(QStringLiteral("CH"));
    QCOMPARE(names().size(), 3);
    c->setSearchText(QStringLiteral("c"));
    QVERIFY(names().size() > 10);
    for (const QString& n : names()) QVERIFY(n.startsWith(QLatin1Char('C')));
    c->setSearchText(QStringLiteral("land"));
    QVERIFY(names().isEmpty());  // "Finland" only contains it
    // Emptying the search brings back the whole list.
    c->setSearchText(QString());
    QCOMPARE(c->shownRegionList().size(), c->regionList().size());
  }

  // Takes the dialog through five steps: search and cancel, pick, reopen, close by the icon, close
  // by a click beside the box. The search text and the chosen region live in the controller, so
  // they carry over from one dialog to the next.
  void regionDialog() {
    QWidget window;
    window.resize(1280, 720);
    window.show();
    LoginController* c = freshController();
    c->initRegionsList(LoginController::kRegionAsset, QStringLiteral("DE"));
    QSignalSpy regionText(c, &LoginController::regionTextChanged);
    auto* dialog = new CountryDialog(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("countrySearch"));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("countryList"));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("countryTitle"))->text(), QStringLiteral("Country/region"));
    // Saves a picture when the variable names a folder; without it nothing is written.
    if (!qEnvironmentVariableIsEmpty("NIMBRA_TEST_SHOTS")) {
      dialog->grab().save(qEnvironmentVariable("NIMBRA_TEST_SHOTS") + "/region.png");
    }
    QTest::keyClicks(search, QStringLiteral("fra"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("France   +33"));
    // Cancel empties the search and leaves the dialog open.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("countryCancelButton")), Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QCOMPARE(list->count(), static_cast<int>(c->regionList().size()));
    QVERIFY(dialog->isVisible());
    QTest::keyClicks(search, QStringLiteral("jap"));
    // The dialog deletes itself on closing, so a guarded pointer is needed to see it go. That
    // happens once the event loop runs, hence the wait.
    QPointer<CountryDialog> guard(dialog);
    // The signal is emitted directly in place of a mouse click, so the row need not be visible on
    // screen.
    list->itemClicked(list->item(0));
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(c->regionText(), QStringLiteral("Japan +81"));
    QCOMPARE(c->regionLocale(), QStringLiteral("JP"));
    QCOMPARE(c->continent(), QStringLiteral("AS"));
    // Reopened, the dialog shows the last search; picking the chosen region changes nothing.
    dialog = new CountryDialog(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    list = dialog->findChild<QListWidget*>(QStringLiteral("countryList"));
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("countrySearch"))->text(), QStringLiteral("jap"));
    // Counted just before the pick, so that only a change caused by choosing Japan again would
    // show.
    const int changes = regionText.count();
    list->itemClicked(list->item(0));
    QCOMPARE(regionText.count(), changes);
    // The close icon is artwork that shows whatever fonts are installed, and changes nothing.
    dialog = new CountryDialog(&window);
    dialog->open();
    auto* closeButton = dialog->findChild<QToolButton*>(QStringLiteral("countryCloseButton"));
    QVERIFY(closeButton->text().isEmpty());
    QVERIFY(!closeButton->icon().isNull());
    QTRY_VERIFY(closeButton->isVisible());
    const QImage drawn = closeButton->grab().toImage();
    int dark = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) dark += qGray(drawn.pixel(x, y)) < 128;
    // At least one pixel in twenty has to be dark: for a button of 40 by 40 that is 80 of 1600. An
    // icon that is set but draws as blank would pass the checks above and fail here.
    QVERIFY2(dark * 20 >= drawn.width() * drawn.height(), "the close icon draws almost nothing");
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("countryCloseButton")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(c->regionLocale(), QStringLiteral("JP"));
    delete dialog;
    // A click beside the box closes it too, changing nothing.
    dialog = new CountryDialog(&window);
    dialog->open();
    // The dialog reaches beyond its visible box, so the point (5, 5) is still inside the dialog
    // but outside the box.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(c->regionLocale(), QStringLiteral("JP"));
    delete dialog;
  }

  void screenSignsInAndOpensHome() {
    // The real screen on the real routes; only the cloud is a recorder here.
    LoginController::openHome = nullptr;
    ControllerRegistry::instance().remove<LoginController>();
    // A remembered name or password would fill the fields and enable the button before anything is
    // typed.
    Preferences::remove(keyRememberUsername());
    Preferences::remove(keyRememberPassword());
    LoginScreen screen;
    Router& router = screen.router;
    QWidget& window = screen.window;
    QCOMPARE(router.currentRoute(), AppPages::login);
    QCOMPARE(screen.view->findChild<QLabel*>(QStringLiteral("welcomeLabel"))->text(), QStringLiteral("Welcome to Corvane"));
    QLineEdit* user = screen.user;
    QLineEdit* pass = screen.pass;
    QPushButton* button = screen.button;
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    QVERIFY(!button->isEnabled());
    QTest::keyClicks(user, QStringLiteral(" carol@example.com "));
    // One filled field is not enough to enable the button.
    QVERIFY(!button->isEnabled());
    QTest::keyClicks(pass, QStringLiteral("pw"));
    QVERIFY(button->isEnabled());
    QTest::keyClick(pass, Qt::Key_Return);  // Enter does not sign in
    QVERIFY(calls_.empty());
    if (!qEnvironmentVariableIsEmpty("NIMBRA_TEST_SHOTS")) window.grab().save(qEnvironmentVariable("NIMBRA_TEST_SHOTS") + "/login.png");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(calls_.size(), size_t(1));
    // While the call is unanswered, the loading sign takes the place of the form.
    QVERIFY(screen.form->isHidden());
    QVERIFY(screen.loading->isVisible());
    signInSucceeds();
    QCOMPARE(router.currentRoute(), AppPages::home);
    // The blanks typed around the address are removed from the signed-in name.
    QCOMPARE(Config::userName, QStringLiteral("carol@example.com"));
    // The login controller goes with its route, which happens after the change of route, so the
    // test waits for it.
    QTRY_VERIFY(!ControllerRegistry::instance().isRegistered<LoginController>());
    // Puts the counter back for the tests that follow, which check homeOpened_.
    LoginController::openHome = [this] { ++homeOpened_; };
  }

  void rememberMeKeepsCredentialsInTheKeychain() {
    if (!keychainExpected()) QSKIP("run without a keychain");
    LoginController* c = freshController();
    c->setUserName(QStringLiteral(" dave@example.com"));
    c->setPassword(QStringLiteral("Pässwörd"));
    c->setRememberMe(true);
    c->login();
    signInSucceeds();
    QCOMPARE(homeOpened_, 1);
    // The password takes time to reach the keychain, and the preferences then hold a marker in its
    // place. Waiting for the marker therefore also waits for the write.
    QTRY_COMPARE(Preferences::getString(keyRememberPassword()), LoginController::kKeychainMarker);
    // The stored name keeps its leading blank as typed, while the name of the signed-in user is
    // trimmed.
    QCOMPARE(Preferences::getString(keyRememberUsername()), QStringLiteral(" dave@example.com"));
    QCOMPARE(Config::userName, QStringLiteral("dave@example.com"));
    QCOMPARE(keychainValue(keyRememberPassword()).value_or(QString()), QStringLiteral("Pässwörd"));
    // The settings file never holds the password, in whatever form the file writes text: no value
    // read back from it, and no run of its letters in the raw bytes.
    Preferences::sync();
    const QString prefsPath = dir_.filePath(QStringLiteral("prefs.ini"));
    QSettings written(prefsPath, QSettings::IniFormat);
    // Guards the loop below: with no keys at all it would pass without checking anything.
    QVERIFY(!written.allKeys().isEmpty());
    for (const QString& key : written.allKeys()) {
      QVERIFY2(!written.value(key).toString().contains(QStringLiteral("sswör")), qPrintable(key));
    }
    QFile prefs(prefsPath);
    QVERIFY(prefs.open(QIODevice::ReadOnly));
    // The file may write ä and ö as escapes, so only the plain letters "ssw" between them are
    // looked for. The search minds case, so the capital PASSWORD in the key's name does not match.
    QVERIFY(!prefs.readAll().contains("ssw"));

    // The next start offers both.
    c = freshController();
    QCOMPARE(c->userName(), QStringLiteral(" dave@example.com"));
    QVERIFY(c->rememberMe());
    // The name comes from the preferences and is there at once; the password comes from the
    // keychain and arrives later.
    QTRY_COMPARE(c->password(), QStringLiteral("Pässwörd"));
    QVERIFY(c->canSignIn());

    // Signing in with the box cleared forgets them.
    c->setRememberMe(false);
    c->login();
    signInSucceeds();
    settle();
    QCOMPARE(Preferences::getString(keyRememberUsername()), QString());
    // Both places have to be emptied: the marker in the preferences and the entry in the keychain.
    QVERIFY(!Preferences::contains(keyRememberPassword()));
    QVERIFY(!keychainValue(keyRememberPassword()));
    c = freshController();
    QVERIFY(c->userName().isEmpty());
    QVERIFY(!c->rememberMe());
    // Gives a late keychain answer time to arrive; without the wait, the empty password would
    // prove nothing.
    settle();
    QVERIFY(c->password().isEmpty());
  }

  void userNameWithoutPassword() {
    if (!keychainExpected()) QSKIP("run without a keychain");
    Preferences::setString(keyRememberUsername(), QStringLiteral("erin@example.com"));
    Preferences::remove(keyRememberPassword());
    LoginController* c = freshController();
    QCOMPARE(c->userName(), QStringLiteral("erin@example.com"));
    // The box is ticked because a user name is stored, even though there is no password.
    QVERIFY(c->rememberMe());
    QVERIFY(!c->canSignIn());
    c->setPassword(QStringLiteral("x"));
    QVERIFY(c->canSignIn());
  }

  // The marker is not needed for the password to be offered: the keychain is asked even when the
  // preferences have no entry for it.
  void keychainPasswordWithoutMarkerIsOffered() {
    if (!keychainExpected()) QSKIP("run without a keychain");
    Preferences::setString(keyRememberUsername(), QStringLiteral("hal@example.com"));
    Preferences::remove(keyRememberPassword());
    bool written = false;
    SecretStore::write(keyRememberPassword(), QStringLiteral("from-keychain"), [&](bool ok, const QString&) {
      QVERIFY(ok);
      written = true;
    });
    // The controller may be made only after the entry has been written, or it could ask the
    // keychain too early.
    QTRY_VERIFY(written);
    LoginController* c = freshController();
    QTRY_COMPARE(c->password(), QStringLiteral("from-keychain"));
    QVERIFY(c->canSignIn());
    bool removed = false;
    // The keychain is not part of the temporary folder, so the entry has to be deleted by hand to
    // keep it from later tests.
    SecretStore::remove(keyRememberPassword(), [&] { removed = true; });
    QTRY_VERIFY(removed);
  }

  void plainPasswordInPreferencesMovesToTheKeychain() {
    if (!keychainExpected()) QSKIP("run without a keychain");
    Preferences::setString(keyRememberUsername(), QStringLiteral("fred@example.com"));
    Preferences::setString(keyRememberPassword(), QStringLiteral("old-plain"));
    LoginController* c = freshController();
    // No waiting here: a password in plain text is offered straight from the preferences.
    QCOMPARE(c->password(), QStringLiteral("old-plain"));
    QVERIFY(c->canSignIn());
    // The plain text has to be gone as soon as the controller is ready. The marker comes later,
    // once the keychain has taken the password.
    QVERIFY(Preferences::getString(keyRememberPassword()) != QStringLiteral("old-plain"));
    QTRY_COMPARE(Preferences::getString(keyRememberPassword()), LoginController::kKeychainMarker);
    QCOMPARE(keychainValue(keyRememberPassword()).value_or(QString()), QStringLiteral("old-plain"));
  }

  // Without a keychain the user name is still remembered (an empty one was saved): only the
  // password is not stored, and the toast says so.
  void withoutKeychainOnlyTheUserNameIsRemembered() {
    if (keychainExpected()) QSKIP("run with a keychain");
    Preferences::setString(keyRememberUsername(), QString());
    LoginController* c = freshController();
    c->setUserName(QStringLiteral("gina@example.com"));
    c->setPassword(QStringLiteral("pw"));
    c->setRememberMe(true);
    c->login();
    signInSucceeds();
    QCOMPARE(homeOpened_, 1);  // signing in is not held up
    // The failure is reported only after the keychain has been tried, which can take a while, so
    // the limit is 15 seconds. Home has already opened by then.
    QTRY_VERIFY_WITH_TIMEOUT(toasts_.contains(QString::fromUtf8(LoginController::kNoKeychainText)), 15000);
    QCOMPARE(Preferences::getString(keyRememberUsername()), QStringLiteral("gina@example.com"));
    // No marker may stay behind, since no password was stored for it to stand for.
    QVERIFY(!Preferences::contains(keyRememberPassword()));
    // The next start offers the name with the box ticked, and waits for a password.
    c = freshController();
    QCOMPARE(c->userName(), QStringLiteral("gina@example.com"));
    QVERIFY(c->rememberMe());
    settle();
    QVERIFY(c->password().isEmpty());
    QVERIFY(!c->canSignIn());
  }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
