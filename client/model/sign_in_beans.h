// Answers of the sign-in calls: app start-up, account node, challenge and sign-in.
// Text members take the text form of any JSON value and the word "null" when missing.
#pragma once

#include "model/json_read.h"

class AppConfig : public FlatRecord {
 public:
  AppConfig();
  static AppConfig fromJson(const Json& json);
  QString emcPortalUrl() const { return get("emcPortalUrl"); }
  QString agreementUrl() const { return get("agreementUrl"); }
  QString privacyUrl() const { return get("privacyUrl"); }
};

// One service region.
class MultiSdc {
 public:
  QString name, defaultOpt, serverOpt;
  std::vector<QString> regionOpts;  // required: a missing list fails the decoding
  QString devUrl, appUrl, portalMgrUrl;
  static MultiSdc fromJson(const Json& json);
  Json toJson() const;
};

class AppStartUpBean {
 public:
  std::optional<AppConfig> appConfig;
  std::optional<std::vector<MultiSdc>> multiSdc;
  static AppStartUpBean fromJson(const Json& json);
  Json toJson() const;
};

class AccountNodeBean : public FlatRecord {
 public:
  AccountNodeBean();
  static AccountNodeBean fromJson(const Json& json);
  QString uacNodeUrl() const { return get("uacNodeUrl"); }
};

// Members must be strings or absent.
class ChallengeBean {
 public:
  QString serverPubKey, clientPubKey, clientSecretKey;
  static ChallengeBean fromJson(const Json& json);
  Json toJson() const;
};

class Ident : public FlatRecord {
 public:
  Ident();
  static Ident fromJson(const Json& json);
  QString region() const { return get("region"); }
  QString continent() const { return get("continent"); }
};

class SignInBean {
 public:
  SignInBean();
  static SignInBean fromJson(const Json& json);
  Json toJson() const;

  QString accessToken() const { return head_.get("accessToken"); }
  QString refreshToken() const { return head_.get("refreshToken"); }
  QString signToken() const { return head_.get("signToken"); }
  QString alias() const { return head_.get("alias"); }
  QString uid() const { return head_.get("uid"); }
  const std::optional<Ident>& ident() const { return ident_; }

 private:
  class Head : public FlatRecord {
   public:
    Head();
    using FlatRecord::read;
  };
  class Tail : public FlatRecord {
   public:
    Tail();
    using FlatRecord::read;
  };
  Head head_;
  std::optional<Ident> ident_;
  Tail tail_;
};
