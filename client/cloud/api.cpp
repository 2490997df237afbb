/*
 * Signs an account in and out over HTTP. Sign-in is a chain of four posts (start-up, account node,
 * challenge, sign-in), each sent only after the one before succeeded. The node's answer gives the
 * address for the last two posts, and the challenge gives the keys that encrypt the password. What
 * the chain learns stays in the static fields of Url and Config, where the device and alarm calls
 * read it. A failed answer or a decoding error ends the chain through the error handler.
 */
#include "cloud/api.h"

#include "cloud/crypto_util.h"
#include "config/config.h"
#include "config/url.h"

#include <QRegularExpression>
#include <QTimer>

namespace {

// Runs one step of a call: decodes in a guard so that any failure inside the client reaches the
// error handler as text instead of escaping.
template <typename F>
void guarded(const Api::Error& onError, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    onError(QString::fromUtf8(e.what()));
  }
}

// The reference points into the bean's result, so it is used within the callback that received the
// bean. Success has been tested before this is called.
const Json& resultOf(const ResponseBean& bean) {
  if (!bean.result) throw DecodeError("the answer has no \"result\"");
  return *bean.result;
}

}  // namespace

bool Api::isEmailAddress(const QString& userName) {
  static const QRegularExpression kEmail(QStringLiteral(
      R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@(?:(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\.)+[A-Za-z]{2,}|\[\d{1,3}(?:\.\d{1,3}){3}\])\z)"));
  return kEmail.match(userName).hasMatch();
}

void Api::signIn(const QString& userName, const QString& password, const QString& crCode, const QString& ctCode,
                 Error onError, std::function<void(const SignInBean&)> onSuccess) {
  // Each step continues only on a successful answer; the answer's message is the failure.
  auto step = [onError](const QString& url, const std::optional<Json>& params, std::function<void(const Json&)> next) {
    HttpManager::getInstance().post(url, params, [onError, next](const ResponseBean& bean) {
      if (!bean.isSuccess()) return onError(bean.message);
      guarded(onError, [&] { next(resultOf(bean)); });
    });
  };

  // The steps are defined last to first because each captures the one it starts. They capture by
  // value, since signIn returns before the answers arrive.
  auto signInStep = [=](const ChallengeBean& challenge) {
    // The same nonce encrypts the password and travels with it, in base64 because JSON carries
    // text.
    const QByteArray nonce = crypto_util::randomBytes(24);
    if (challenge.clientSecretKey.isNull() || challenge.serverPubKey.isNull())
      throw DecodeError("the challenge has no keys");
    Json data;
    data["username"] = userName.toStdString();
    data["password"] =
        crypto_util::encrypt(password, nonce, challenge.clientSecretKey, challenge.serverPubKey).toStdString();
    data["nonce"] = nonce.toBase64().toStdString();
    data["agentName"] = jsonread::str(Config::agentName);
    data["agentToken"] = jsonread::str(Config::agentToken);
    data["osName"] = "windows";
    data["grantType"] = "password";
    data["origin"] = "PC";
    data["scope"] = "scope";
    step(Url::uacNodeUrl + Url::signin, data, [onError, onSuccess](const Json& result) {
      auto info = std::make_shared<SignInBean>(SignInBean::fromJson(result));
      // Stored before onSuccess runs, so that the handler can already read it from Config.
      Config::signInInfo = info;
      onSuccess(*info);  // a failure here reaches onError through the guard
    });
  };

  auto challengeStep = [=] {
    Json data;
    data["username"] = userName.toStdString();
    data["action"] = "signin";
    data["agentName"] = jsonread::str(Config::agentName);
    data["agentToken"] = jsonread::str(Config::agentToken);
    step(Url::uacNodeUrl + Url::outerChallenge, data,
         [signInStep](const Json& result) { signInStep(ChallengeBean::fromJson(result)); });
  };

  auto nodeStep = [=] {
    Json data;
    data["username"] = userName.toStdString();
    data["accountType"] = isEmailAddress(userName) ? "email" : "phone";
    data["crCode"] = jsonread::str(crCode);
    data["ctCode"] = jsonread::str(ctCode);
    step(Url::accountNodeQuery(), data, [challengeStep](const Json& result) {
      // Must be set before challengeStep: the two remaining posts, the preconnect and a later
      // signout all build their URLs from it.
      Url::uacNodeUrl = AccountNodeBean::fromJson(result).uacNodeUrl();
      challengeStep();
      // While sign-in goes on, the connections that the device list will need open beside it.
      preconnectDeviceServices();
    });
  };

  step(Url::appStartUp(), std::nullopt, [nodeStep](const Json& result) {
    const AppStartUpBean startUp = AppStartUpBean::fromJson(result);
    // An answer without appConfig resets these to null strings, so no address from an earlier
    // sign-in is left behind.
    Url::emcPortalUrl = startUp.appConfig ? startUp.appConfig->emcPortalUrl() : QString();
    Url::agreementUrl = startUp.appConfig ? startUp.appConfig->agreementUrl() : QString();
    Url::privacyUrl = startUp.appConfig ? startUp.appConfig->privacyUrl() : QString();
    // With a null list no region can be matched, and a device-list load that contains cameras then
    // fails.
    Config::multiSdcList =
        startUp.multiSdc ? std::make_shared<std::vector<MultiSdc>>(*startUp.multiSdc) : nullptr;
    nodeStep();
  });
}

void Api::signout(Done done) {
  const auto info = Config::signInInfo;
  if (!info) {
    // Without a sign-in there is nothing to post; the zero timer still runs done from the event
    // loop, after signout has returned.
    QTimer::singleShot(0, &HttpManager::getInstance(), [done] { done(); });
    return;
  }
  Json data;
  data["agentName"] = jsonread::str(Config::agentName);
  data["agentToken"] = jsonread::str(Config::agentToken);
  data["osName"] = "windows";
  data["refreshToken"] = jsonread::str(info->refreshToken());
  // A refused sign-out completes like an accepted one, as the answer is not examined.
  HttpManager::getInstance().post(Url::uacNodeUrl + Url::signout, data, [done](const ResponseBean&) { done(); });
}
