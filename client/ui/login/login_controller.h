#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "kit/controller.h"
#include "ui/login/region.h"

class SignInBean;

// The sign-in screen's state and decisions: agent name and token, remembered credentials, the
// region list and its preselection, the phone-number form of the user name, the sign-in calls.
class LoginController : public Controller {
  Q_OBJECT
  Q_PROPERTY(bool isLogging READ isLogging NOTIFY isLoggingChanged)
  Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY canSignInChanged)
  Q_PROPERTY(bool rememberMe READ rememberMe WRITE setRememberMe NOTIFY rememberMeChanged)
  Q_PROPERTY(QString regionLocale READ regionLocale NOTIFY regionLocaleChanged)

 public:
  using ErrorHandler = std::function<void(const QString&)>;
  using SignIn = std::function<void(const QString& userName, const QString& password, const QString& crCode,
                                    const QString& ctCode, ErrorHandler onError,
                                    std::function<void(const SignInBean&)> onSuccess)>;

  // The remembered password lives in the system keychain; the preference keeps this marker.
  static inline const QString kKeychainMarker = QStringLiteral("keychain");
  // The toast of a "remember me" sign-in on a system without a keychain.
  static constexpr const char* kNoKeychainText = "No system keychain: the user name is remembered, the password is not";
  static inline const QString kRegionAsset = QStringLiteral(":/assets/countrycode.json");

  LoginController();
  ~LoginController() override;

  void onInit() override;
  void onReady() override;

  // Observable state.
  bool isLogging() const { return isLogging_; }
  bool canSignIn() const { return canSignIn_; }
  bool rememberMe() const { return rememberMe_; }
  void setRememberMe(bool on);
  QString countryCode() const { return countryCode_; }
  QString countryName() const { return countryName_; }
  QString regionLocale() const { return regionLocale_; }
  QString continent() const { return continent_; }
  const std::vector<Region>& regionList() const { return regionList_; }
  const std::vector<Region>& shownRegionList() const { return shownRegionList_; }

  // The text fields' contents.
  QString userName() const { return userName_; }
  QString password() const { return password_; }
  QString searchText() const { return searchText_; }
  QString regionText() const { return regionText_; }
  void setUserName(const QString& text);
  void setPassword(const QString& text);
  void setSearchText(const QString& text);

  // The "Sign in" button.
  void login();
  void doAfterLogin(const QString& typedUserName, const QString& password);
  // A pick in the region dialog.
  void pickRegion(const Region& region);

  // Start-up steps (onInit runs them in order).
  void initPlatformState();
  void initLoginView();
  // Reads the region asset and preselects the first region whose country code equals the given
  // one (the operating system's country by default).
  void initRegionsList(const QString& assetPath = kRegionAsset, const QString& country = systemCountryCode());

  // Whether a user name is a phone number, and the user name sent for it with a calling code.
  static bool isPhoneNumber(const QString& userName);
  static QString withCallingCode(const QString& phoneNumber, const QString& callingCode);
  static QString systemCountryCode();

  // The sign-in calls and the navigation after success; tests put their own in.
  static SignIn signInCall;
  static inline std::function<void()> openHome;
  // The computer's name (the system's host name when unset); tests put their own in.
  static inline std::function<QString()> hostName;

 signals:
  void isLoggingChanged(bool);
  void canSignInChanged(bool);
  void rememberMeChanged(bool);
  void countryCodeChanged(const QString&);
  void regionLocaleChanged(const QString&);
  void shownRegionListChanged();
  void userNameChanged(const QString&);
  void passwordChanged(const QString&);
  void searchTextChanged(const QString&);
  void regionTextChanged(const QString&);

 private:
  void setIsLogging(bool on);
  void setCanSignIn(bool on);
  void setRegionLocale(const QString& locale);
  void setRegionText(const QString& text);
  void updateCanSignIn();
  void filterRegions();
  void remember(const QString& typedUserName, const QString& password);
  static void forget();

  bool isLogging_ = false;
  bool canSignIn_ = false;
  bool rememberMe_ = false;
  QString countryCode_, countryName_, regionLocale_, continent_;
  std::vector<Region> regionList_, shownRegionList_;
  QString userName_, password_, searchText_, regionText_;
  bool listening_ = false;  // canSignIn and the search follow the fields once ready
};
