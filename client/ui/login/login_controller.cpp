/*
 * Holds the state of the sign-in form and runs the sign-in. onInit fills it from the preferences,
 * the keychain and the region list; from onReady on, the setters also recompute whether signing in
 * is possible and which regions are shown. login sends the fields through signInCall, and on
 * success doAfterLogin remembers or forgets the account and opens the home screen. The setters
 * return early on an equal value, so a view connected both ways does not loop. Late answers that
 * use the controller reach it through a QPointer, because it may be gone by then.
 */
#include "ui/login/login_controller.h"

#include <QSysInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

#include "cloud/api.h"
#include "config/config.h"
#include "config/preferences.h"
#include "kit/router.h"
#include "utils/secret_store.h"
#include "utils/toast_util.h"

LoginController::SignIn LoginController::signInCall = &Api::signIn;

LoginController::LoginController() { setObjectName(QStringLiteral("loginController")); }
LoginController::~LoginController() = default;

// The order matters: listening_ is still false, so the setters called here do not trigger updates,
// and the handler is connected after initRegionsList, which sets the region text itself.
void LoginController::onInit() {
  initPlatformState();
  initLoginView();
  initRegionsList();
  // The region field shows the chosen region whenever a new one is chosen.
  connect(this, &LoginController::regionLocaleChanged, this, [this](const QString& locale) {
    if (!locale.isEmpty()) setRegionText(countryName_ + QStringLiteral(" +") + countryCode_);
  });
}

// The setters skipped updateCanSignIn until now, so it is run once to catch up with what was set.
void LoginController::onReady() {
  listening_ = true;
  updateCanSignIn();
}

// ---- state ---------------------------------------------------------------------------------

void LoginController::setIsLogging(bool on) {
  if (isLogging_ == on) return;
  isLogging_ = on;
  emit isLoggingChanged(on);
}

void LoginController::setCanSignIn(bool on) {
  if (canSignIn_ == on) return;
  canSignIn_ = on;
  emit canSignInChanged(on);
}

void LoginController::setRememberMe(bool on) {
  if (rememberMe_ == on) return;
  rememberMe_ = on;
  emit rememberMeChanged(on);
}

void LoginController::setRegionLocale(const QString& locale) {
  if (regionLocale_ == locale) return;
  regionLocale_ = locale;
  emit regionLocaleChanged(locale);
}

void LoginController::setRegionText(const QString& text) {
  if (regionText_ == text) return;
  regionText_ = text;
  emit regionTextChanged(text);
}

void LoginController::setUserName(const QString& text) {
  if (userName_ == text) return;
  userName_ = text;
  emit userNameChanged(text);
  if (listening_) updateCanSignIn();
}

void LoginController::setPassword(const QString& text) {
  if (password_ == text) return;
  password_ = text;
  emit passwordChanged(text);
  if (listening_) updateCanSignIn();
}

void LoginController::setSearchText(const QString& text) {
  if (searchText_ == text) return;
  searchText_ = text;
  emit searchTextChanged(text);
  if (listening_) filterRegions();
}

// Not trimmed: blanks count.
void LoginController::updateCanSignIn() { setCanSignIn(!userName_.isEmpty() && !password_.isEmpty()); }

// ---- start ---------------------------------------------------------------------------------

void LoginController::initPlatformState() {
  // A name that cannot be read keeps the previous one; the token is new for every controller
  // regardless.
  const QString host = hostName ? hostName() : QSysInfo::machineHostName();
  if (!host.isEmpty()) Config::agentName = host;
  Config::agentToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void LoginController::initLoginView() {
  const QString user = Preferences::getString(keyRememberUsername(), QString());
  const QString stored = Preferences::getString(keyRememberPassword(), QString());
  setUserName(user);
  setRememberMe(!user.isEmpty());
  if (!stored.isEmpty() && stored != kKeychainMarker) {
    // A password left in the preferences in clear: use it, move it to the keychain, and never
    // keep it in the preferences.
    setPassword(stored);
    Preferences::setString(keyRememberPassword(), QString());
    Preferences::sync();
    const QString key = keyRememberPassword();
    // Captures just the key, so the marker is written even if the controller has gone before the
    // keychain answers.
    SecretStore::write(key, stored, [key](bool ok, const QString&) {
      if (ok) Preferences::setString(key, kKeychainMarker);
    });
  } else {
    // The keychain is asked whatever the preference holds: the marker only records that a write
    // succeeded, and a password stored without it is still the user's.
    QPointer<LoginController> self(this);
    SecretStore::read(keyRememberPassword(), [self](std::optional<QString> value) {
      // Typed meanwhile: the typed text wins.
      if (!self || !value || !self->password_.isEmpty()) return;
      self->setPassword(*value);
      // Needed for an answer that comes before onReady, when setPassword does not update canSignIn
      // itself.
      self->updateCanSignIn();
    });
  }
  setCanSignIn(!userName_.isEmpty() && !password_.isEmpty());
}

QString LoginController::systemCountryCode() {
  const QLocale system = QLocale::system();
  if (system.territory() == QLocale::AnyTerritory) return {};
  return QLocale::territoryToCode(system.territory());
}

void LoginController::initRegionsList(const QString& assetPath, const QString& country) {
  // Filled once per controller; a second call starts the lists afresh.
  regionList_.clear();
  shownRegionList_.clear();
  RegionsModel model = RegionsModel::load(assetPath);
  if (model.content) regionList_.insert(regionList_.end(), model.content->begin(), model.content->end());
  shownRegionList_.insert(shownRegionList_.end(), regionList_.begin(), regionList_.end());
  emit shownRegionListChanged();

  // Points into regionList_, which must not change until the last use below. The first region with
  // the locale wins; without a match the code, name and continent are empty.
  const Region* chosen = nullptr;
  if (!country.isEmpty()) {
    for (const Region& r : regionList_) {
      if (r.locale && *r.locale == country) {
        chosen = &r;
        break;
      }
    }
  }
  countryCode_ = chosen ? chosen->codeText() : QString();
  countryName_ = chosen && chosen->en ? *chosen->en : QString();
  continent_ = chosen && chosen->continent ? *chosen->continent : QString();
  if (chosen) setRegionText(countryName_ + QStringLiteral(" +") + countryCode_);
  setRegionLocale(chosen && chosen->locale ? *chosen->locale : QString());
  emit countryCodeChanged(countryCode_);
}

// ---- region dialog -------------------------------------------------------------------------

void LoginController::pickRegion(const Region& region) {
  // Code and name are set before setRegionLocale, because its signal runs the onInit handler that
  // builds the region text from them. The same locale again emits nothing and leaves the text as
  // it is.
  countryCode_ = region.codeText();
  emit countryCodeChanged(countryCode_);
  countryName_ = region.en.value_or(QString());
  setRegionLocale(region.locale.value_or(QString()));
  continent_ = region.continent.value_or(QString());
}

// Matches the start of en, ignoring case: "ger" finds Germany but not Algeria. Regions without en
// show up only while the search is empty.
void LoginController::filterRegions() {
  if (searchText_.isEmpty()) {
    shownRegionList_ = regionList_;
  } else {
    const QString prefix = searchText_.toLower();
    shownRegionList_.clear();
    for (const Region& r : regionList_) {
      if (r.en && r.en->toLower().startsWith(prefix)) shownRegionList_.push_back(r);
    }
  }
  emit shownRegionListChanged();
}

// ---- sign-in -------------------------------------------------------------------------------

bool LoginController::isPhoneNumber(const QString& userName) {
  // The whole name must match, and its length counts blanks and signs: "0170 1234567" has 12
  // characters and passes, "12345678" has 8 and does not, and an e-mail address fails on its @.
  static const QRegularExpression phone(
      QRegularExpression::anchoredPattern(QStringLiteral("[+]*[(]{0,1}[0-9]{1,4}[)]{0,1}[-\\s\\./0-9]*")));
  return userName.size() >= 9 && userName.size() <= 16 && phone.match(userName).hasMatch();
}

// Pads the code with zeros to four characters: "49" becomes "0049" and "358" becomes "0358" before
// the number. An empty code or one longer than 3 leaves the number alone, which also keeps the
// zero count positive.
QString LoginController::withCallingCode(const QString& phoneNumber, const QString& callingCode) {
  if (callingCode.isEmpty() || callingCode.size() > 3) return phoneNumber;
  return QString(4 - callingCode.size(), QLatin1Char('0')) + callingCode + phoneNumber;
}

// isLogging is switched on first, so each way out has to switch it off: the missing country code,
// the failure answer and doAfterLogin.
void LoginController::login() {
  setIsLogging(true);
  // Copies, since the fields can be edited while the call runs. typedUser, without the calling
  // code, is what gets remembered, so the code is not added twice next time.
  const QString typedUser = userName_;
  const QString password = password_;
  QString sentUser = typedUser;
  if (isPhoneNumber(typedUser)) {
    if (countryCode_.isEmpty()) {
      setIsLogging(false);
      NmbToast::showTip(QStringLiteral("Please select an countryCode first"));
      return;
    }
    sentUser = withCallingCode(typedUser, countryCode_);
  }
  QPointer<LoginController> self(this);
  // No region chosen: an empty country and continent, never a missing one.
  signInCall(
      sentUser, password, regionLocale_.isNull() ? QStringLiteral("") : regionLocale_,
      continent_.isNull() ? QStringLiteral("") : continent_,
      [self](const QString& message) {
        if (!self) return;
        self->setIsLogging(false);
        NmbToast::showTip(message.isEmpty() ? QStringLiteral("Sign-in failed") : message);
      },
      [self, typedUser, password](const SignInBean&) {
        if (self) self->doAfterLogin(typedUser, password);
      });
}

void LoginController::doAfterLogin(const QString& typedUserName, const QString& password) {
  // Config gets the trimmed name, while the preferences keep it exactly as typed.
  Config::userName = typedUserName.trimmed();
  if (rememberMe_) {
    remember(typedUserName, password);
  } else {
    forget();
  }
  setIsLogging(false);
  if (openHome) {
    openHome();
  } else if (Router* router = Router::instance()) {
    router->offAllNamed(QStringLiteral("/home"));
  }
}

void LoginController::remember(const QString& typedUserName, const QString& password) {
  // The user name is no secret: it is remembered whatever the keychain says. The password goes
  // only to the keychain; without one it is not stored, and the user is told so.
  Preferences::setString(keyRememberUsername(), typedUserName);
  Preferences::sync();
  const QString key = keyRememberPassword();
  SecretStore::write(key, password, [key](bool ok, const QString&) {
    if (ok) {
      Preferences::setString(key, kKeychainMarker);
    } else {
      // Drops a marker left by an earlier successful write, so it does not stand for this
      // password.
      Preferences::remove(key);
      NmbToast::showTip(QString::fromUtf8(kNoKeychainText));
    }
    Preferences::sync();
  });
}

// The keychain entry has to go too: initLoginView asks the keychain whenever the preferences hold
// no clear password, so a leftover would fill the password in again.
void LoginController::forget() {
  Preferences::setString(keyRememberUsername(), QString());
  Preferences::remove(keyRememberPassword());
  Preferences::sync();
  SecretStore::remove(keyRememberPassword());
}
