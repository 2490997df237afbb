// The application started in the language of the system's locale (LANGUAGE / LC_ALL set by the
// test's registration): the sign-in screen and the region dialog show that language's texts,
// no message key, and no label cut off by its box, for the longest translation of each label too.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "app/main_window.h"
#include "config/env.h"
#include "config/preferences.h"
#include "generated/l10n.h"
#include "generated/message_lookup.h"
#include "generated/messages_all.h"
#include "routes/app_pages.h"
#include "ui/login/country_dialog.h"

namespace {
// A text one table gives for a key (as the screens compose it).
using Compose = std::function<QString(const MessageLookup&)>;
Compose key(const char* k) {
  return [k](const MessageLookup& t) { return t.text(k).value_or(QString()); };
}

// Whether a widget shows its whole text in the width it has.
QString clipped(QWidget* w, int available) {
  const int needed = w->sizeHint().width();
  return needed > available ? QStringLiteral("%1 needs %2 px, has %3").arg(w->objectName()).arg(needed).arg(available)
                            : QString();
}

void saveShot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("NIMBRA_TEST_SHOTS");
  if (!dir.isEmpty()) QVERIFY(w->grab().save(dir + QLatin1Char('/') + name));
}
}  // namespace

class TestLoginLanguages : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QString language_ = qEnvironmentVariable("NIMBRA_EXPECT_LANGUAGE");
  MainWindow* window_ = nullptr;

  QWidget* view() const { return window_->findChild<QWidget*>(QStringLiteral("loginView")); }

  // Every text a user sees in a widget tree: no message key in place of a text.
  void checkNoKeyNames(QWidget* root) {
    static const QRegularExpression keyName(QStringLiteral("^[a-z]+[A-Za-z]*(_[a-zA-Z0-9]+)+$"));
    for (QLabel* l : root->findChildren<QLabel*>()) QVERIFY2(!keyName.match(l->text()).hasMatch(), qPrintable(l->text()));
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
      QVERIFY2(!keyName.match(b->text()).hasMatch(), qPrintable(b->text()));
  }

 private slots:
  void initTestCase() {
    QVERIFY2(!language_.isEmpty(), "NIMBRA_EXPECT_LANGUAGE not set");
    Preferences::open(dir_.filePath(QStringLiteral("prefs.ini")));
    window_ = new MainWindow;
    window_->setPreventClose(false);
    window_->applyWindowOptions();
    // The start-up path of the program: the locale comes from the system's preferred languages.
    window_->startRootView(AppPages::routes(), AppPages::login);
    QVERIFY(QTest::qWaitForWindowExposed(window_));
  }

  void cleanupTestCase() { delete window_; }

  void signInScreenSpeaksTheSystemLanguage() {
    QCOMPARE(S::messageLocale(), language_);
    const MessageLookup* table = findExact(language_);
    QVERIFY(table);
    QWidget* v = view();
    QVERIFY(v);
    auto label = [v](const char* name) { return v->findChild<QLabel*>(QLatin1String(name))->text(); };
    // The brand word of the welcome line reads as the flavour's name.
    const QString welcome = label("welcomeLabel");
    QVERIFY(welcome.contains(Env::config().name));
    QVERIFY(!welcome.contains(QLatin1String("Lunmark")));
    QCOMPARE(welcome, Env::getFlavorStringAll(*table->text("login_welcome_to_lunmark")));
    QCOMPARE(label("regionLabel"), *table->text("login_phone_country"));
    QCOMPARE(label("userNameLabel"), *table->text("login_email") + QLatin1Char('/') + *table->text("login_phone_number"));
    QCOMPARE(label("passwordLabel"), *table->text("login_password"));
    QCOMPARE(label("rememberLabel"), *table->text("login_remember"));
    QCOMPARE(v->findChild<QPushButton*>(QStringLiteral("signInButton"))->text(), *table->text("login_sign_in"));
    // Not the English texts: the table is really in use.
    QVERIFY(label("passwordLabel") != QLatin1String("Password"));
    checkNoKeyNames(v);

    for (const char* name : {"welcomeLabel", "regionLabel", "userNameLabel", "passwordLabel", "signInButton"}) {
      auto* w = v->findChild<QWidget*>(QLatin1String(name));
      const QString cut = clipped(w, w->width());
      QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    auto* remember = v->findChild<QLabel*>(QStringLiteral("rememberLabel"));
    QVERIFY2(remember->visibleRegion().boundingRect().width() >= remember->sizeHint().width(), "remember me cut off");
    saveShot(window_, QStringLiteral("login-%1.png").arg(language_));
  }

  void regionDialogSpeaksTheSystemLanguage() {
    const MessageLookup* table = findExact(language_);
    QTest::mouseClick(view()->findChild<QLineEdit*>(QStringLiteral("regionField")), Qt::LeftButton);
    CountryDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = window_->findChild<CountryDialog*>()) && dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("countryTitle"))->text(), *table->text("login_phone_country"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("countryCancelButton"));
    QCOMPARE(cancel->text(), *table->text("common_cancel"));
    checkNoKeyNames(dialog);
    saveShot(dialog, QStringLiteral("region-%1.png").arg(language_));
    const QString cut = clipped(cancel, cancel->width());
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    dialog->reject();
  }

  // Every language's text for each fixed box of the two screens fits the box, in the box's font.
  void longestTranslationsFitTheirBoxes() {
    QWidget* v = view();
    QTest::mouseClick(v->findChild<QLineEdit*>(QStringLiteral("regionField")), Qt::LeftButton);
    CountryDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = window_->findChild<CountryDialog*>()) && dialog->isVisible());
    auto* rememberRow = v->findChild<QWidget*>(QStringLiteral("rememberRow"));
    auto* check = v->findChild<QCheckBox*>(QStringLiteral("rememberMe"));
    const int rememberSpace = rememberRow->width() - check->width() - rememberRow->layout()->spacing();
    struct Box {
      QWidget* widget;
      int available;
      Compose text;
    };
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("countryTitle"));
    const std::vector<Box> boxes = {
        {v->findChild<QLabel*>(QStringLiteral("regionLabel")), 0, key("login_phone_country")},
        {v->findChild<QLabel*>(QStringLiteral("userNameLabel")), 0,
         [](const MessageLookup& t) { return *t.text("login_email") + QLatin1Char('/') + *t.text("login_phone_number"); }},
        {v->findChild<QLabel*>(QStringLiteral("passwordLabel")), 0, key("login_password")},
        {v->findChild<QPushButton*>(QStringLiteral("signInButton")), 0, key("login_sign_in")},
        {v->findChild<QLabel*>(QStringLiteral("rememberLabel")), rememberSpace, key("login_remember")},
        {title, title->contentsRect().width(), key("login_phone_country")},
        {dialog->findChild<QPushButton*>(QStringLiteral("countryCancelButton")), 0, key("common_cancel")},
    };
    for (const Box& box : boxes) {
      QVERIFY(box.widget);
      const int available = box.available ? box.available : box.widget->width();
      const QString shown = box.widget->property("text").toString();
      for (const QString& language : deferredLibraries()) {
        box.widget->setProperty("text", box.text(*findExact(language)));
        const QString cut = clipped(box.widget, available);
        QVERIFY2(cut.isEmpty(), qPrintable(language + QStringLiteral(": ") + cut));
      }
      box.widget->setProperty("text", shown);
    }
    dialog->reject();
  }
};

QTEST_MAIN(TestLoginLanguages)
#include "test_login_languages.moc"
