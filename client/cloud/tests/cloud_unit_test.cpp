// The cloud client's pure parts: signing, sealing, log masking, the envelope and the models.
#include "cloud/api.h"
#include "cloud/crypto_util.h"
#include "cloud/http_manager.h"
#include "cloud/log_interceptor.h"
#include "cloud/signature_interceptor.h"
#include "config/config.h"
#include "config/preferences.h"
#include "model/quad_model.h"
#include "model/safe_names.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

namespace {

// Known answers computed with `openssl dgst -sha256 -mac HMAC` over the low byte of each UTF-16
// unit of the texts (see the table's comment in the simulator's tests).
struct SignCase {
  // Signed exactly as given, so a path with escapes has to be in the percent-encoded form that
  // goes on the wire.
  const char* path;
  QString body;
  const char* ts;
  QString token;
  const char* sig;
};

// Order matters: the interceptor test takes index 1 and relies on its path, timestamp and token.
// The third token is longer than the 64-byte SHA-256 block, which makes HMAC hash the key first.
// The signatures are 43 characters because 32 bytes in URL-safe base64 without padding take that
// many.
std::vector<SignCase> signCases() {
  return {
      {"/v3/device-list", QStringLiteral(R"({"meta":{"locale":"US"},"data":{}})"), "1741000000123",
       QStringLiteral("signtoken-1"), "c26eSwMvv8ATAVOpZgQ93JPWRfTC93LA3mXEvroI7no"},
      {"/uac/node-1/v3/device-list", QStringLiteral(u"{\"data\":{\"agentName\":\"Büro-电脑\"}}"),
       "1741000000123", QStringLiteral("signtoken-1"), "p1mH26_LsBy5GXR1O7D5EdPC-ZYJz6toMST4z_S3b6s"},
      {"/v1/fetch-infos", QStringLiteral(u"{\"tz\":\"中国标准时间\"}"), "1700000000000",
       QStringLiteral("a-sign-token-that-is-much-longer-than-the-sixty-four-byte-block-of-sha-256-hmac-0123456789"),
       "inJI02okPeaoOPv-g0mYc_-5KG4312FMywp03jJ9nlc"},
      {"/v1/signout", QStringLiteral("{}"), "1", QStringLiteral("q2FtZXJh+c2lnbi/0b2tlbg=="),
       "qDB3YMmGYoMf_3W0Er7RCHQ4UJ49ayr3JqpiTLVGSps"},
  };
}

// Goes through SignInBean::fromJson, so the tests get a bean decoded like a real answer. It leaves
// Config alone; the caller has to install the result. The DE and EU values are what the envelope
// test later expects as country and continent codes.
SignInBean signedIn(const char* signToken, const char* accessToken = "tok-1") {
  Json j;
  j["accessToken"] = accessToken;
  j["signToken"] = signToken;
  j["ident"] = Json::parse(R"({"region":"DE","continent":"EU"})");
  return SignInBean::fromJson(j);
}

}  // namespace

// Calls the static sign() directly, so neither the clock nor the sign-in state has a part in the
// result.
TEST(Signing, KnownAnswers) {
  for (const auto& c : signCases())
    EXPECT_EQ(SignatureInterceptor::sign(QString::fromLatin1(c.path), c.body, QString::fromLatin1(c.ts), c.token),
              QString::fromLatin1(c.sig))
        << c.path;
}

TEST(Signing, InterceptorSignsPostsOverTheFullPathOnlyWhenSignedIn) {
  // The interceptor adds 1000 ms to the clock: 1740999999123 here becomes the 1741000000123 seen
  // in the header. The known signature was computed for that later time, so changing either number
  // breaks the match.
  SignatureInterceptor::clock = [] { return 1741000000123LL - 1000; };
  SignatureInterceptor step;
  const SignCase c = signCases()[1];
  // Builds fresh options on each call, so no header is left over from an earlier request. The
  // sign-in state is picked up when onRequest runs, which lets the test swap Config::signInInfo
  // between calls. Host and port are in the URL, yet the expected signature covers the path
  // without them.
  auto request = [&](const char* method) {
    RequestOptions o;
    o.method = method;
    o.url = QUrl(QStringLiteral("https://cloud.example:8443/uac/node-1/v3/device-list"));
    o.bodyText = c.body;
    step.onRequest(o);
    return o;
  };
  Config::signInInfo.reset();
  EXPECT_FALSE(request("POST").hasHeader("Authorization"));

  Config::signInInfo = std::make_shared<SignInBean>(signedIn("signtoken-1"));
  // The mixed-case spelling must be signed too: the method is compared without regard to case.
  for (const char* method : {"POST", "Post"}) {
    const RequestOptions o = request(method);
    EXPECT_EQ(o.header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(o.header("X-UAC-Signature"), QByteArray("UAC1-HMAC-SHA256;1741000000123;") + c.sig);
  }
  EXPECT_FALSE(request("GET").hasHeader("X-UAC-Signature"));

  // An empty access token still counts as signed in: the header is sent with nothing after "Bearer
  // ".
  Config::signInInfo = std::make_shared<SignInBean>(signedIn("signtoken-1", ""));
  EXPECT_EQ(request("POST").header("Authorization"), "Bearer ");

  // A base URL with escaped characters: the signature covers the path as it goes on the wire.
  for (const char* path : {"/uac/node%201/v3/device-list", "/uac/a%2Fb/v3/device-list", "/uac/%C3%BC/v1/x"}) {
    RequestOptions o;
    o.method = "POST";
    o.url = QUrl(QStringLiteral("https://cloud.example:8443") + QString::fromLatin1(path));
    o.bodyText = c.body;
    step.onRequest(o);
    // Stops here if QUrl changed an escape while parsing, since the signature below would then be
    // compared for a different path. With %2F decoded, "a%2Fb" would turn into two path segments.
    ASSERT_EQ(o.url.path(QUrl::FullyEncoded), QString::fromLatin1(path));
    const QString sig = SignatureInterceptor::sign(QString::fromLatin1(path), c.body, "1741000000123", "signtoken-1");
    EXPECT_EQ(o.header("X-UAC-Signature"), "UAC1-HMAC-SHA256;1741000000123;" + sig.toLatin1()) << path;
  }
  // The sign-in and the clock are static and outlive this test. Left in place, they would make
  // later tests in the same process run signed in and at a frozen time.
  Config::signInInfo.reset();
  SignatureInterceptor::clock = nullptr;
}

TEST(Sealing, PasswordOpensWithTheServerKeys) {
  // sodium_init gives 0 the first time, 1 when the library is already set up and -1 on failure, so
  // 1 must pass as well.
  ASSERT_GE(sodium_init(), 0);
  unsigned char spk[32], ssk[32], cpk[32], csk[32];
  crypto_box_keypair(spk, ssk);
  crypto_box_keypair(cpk, csk);
  // Reads exactly 32 bytes from the pointer, the size of each of the four key arrays.
  auto b64 = [](const unsigned char* p) { return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), 32).toBase64()); };
  for (const QString& password : {QStringLiteral("secret12"), QStringLiteral(u"Pässwörd"), QString()}) {
    const QByteArray nonce = crypto_util::randomBytes(24);
    // Sealed with the client's secret key and the server's public key. Opening below uses the
    // other halves, the client's public and the server's secret key, which lead to the same shared
    // key.
    const QString sealedText = crypto_util::encrypt(password, nonce, b64(csk), b64(spk));
    const QByteArray sealed = QByteArray::fromBase64(sealedText.toLatin1());
    // The 16 extra bytes are the authentication tag, and each UTF-16 unit adds one byte.
    // "Pässwörd" gives 8 + 16 = 24; as UTF-8 it would be 10 + 16 = 26. A null password still
    // yields the 16-byte tag. This check also keeps the size on the next line from going negative.
    ASSERT_EQ(sealed.size(), password.size() + 16);
    QByteArray plain(sealed.size() - 16, '\0');
    // Returns 0 only when the tag verifies, so a wrong key, nonce or altered byte fails here
    // before the text is compared.
    ASSERT_EQ(crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   reinterpret_cast<const unsigned char*>(sealed.constData()),
                                   static_cast<unsigned long long>(sealed.size()),
                                   reinterpret_cast<const unsigned char*>(nonce.constData()), cpk, ssk),
              0);
    EXPECT_EQ(plain, SignatureInterceptor::lowBytes(password));  // "Pässwörd" as 8 bytes, ä = 0xE4
  }
  // "AAAA" is valid base64 but decodes to 3 bytes instead of 32, so the key's length is what gets
  // refused.
  EXPECT_THROW(crypto_util::encrypt("x", crypto_util::randomBytes(24), QStringLiteral("AAAA"), b64(spk)),
               std::invalid_argument);
  // Strips the 16 leading zero bytes and keeps the rest.
  EXPECT_EQ(crypto_util::clearZero(QByteArray(16, '\0') + "abc"), "abc");
}

TEST(Logging, SecretsAreMaskedAtAnyDepth) {
  // Puts secrets in the meta object, directly in data, in a list element and in an object inside
  // that element. Every value is different, so a failure names the field that leaked.
  const QByteArray body = R"({"meta":{"accessToken":"AT-1","agentName":"pc"},"data":{"password":"PW-1",)"
                          R"("list":[{"accessKey":"AK-1","deep":{"signToken":"ST-1","accessPriKey":"PK-1"}}],)"
                          R"("refreshToken":"RT-1","agentToken":"AG-1","clientSecretKey":"CS-1","keep":"visible"}})";
  const QByteArray masked = LogInterceptor::maskBody(body);
  for (const char* secret : {"AT-1", "PW-1", "AK-1", "ST-1", "PK-1", "RT-1", "AG-1", "CS-1"})
    EXPECT_FALSE(masked.contains(secret)) << secret;
  // An ordinary field has to survive; otherwise a mask that blanked the whole body would pass too.
  EXPECT_TRUE(masked.contains("visible"));
  RequestOptions o;
  o.setHeader("Authorization", "Bearer AT-1");
  o.setHeader("X-UAC-Signature", "UAC1-HMAC-SHA256;1;SIG-1");
  o.setHeader("x-agent-token", "AGT-1");
  const QByteArray headers = LogInterceptor::maskHeaders(o);
  for (const char* secret : {"AT-1", "SIG-1", "AGT-1"}) EXPECT_FALSE(headers.contains(secret)) << secret;
}

// Looks at the category's state at run time, so logging rules set in the environment that switch
// its debug output on would make this fail.
TEST(Logging, BodiesAreNotLoggedByDefault) { EXPECT_FALSE(lcCloud().isDebugEnabled()); }

// Nesting up to the limit parses; one level more is a decoding error, in the answer and in the
// log's masking alike, never a stack overflow (100,000 levels crashed both).
TEST(Models, NestingDepthIsBounded) {
  // nested(2) gives {"status":"ok","result":{"a":[[]]}}: the brackets are balanced, so depth is
  // the one thing that can be wrong with the text.
  auto nested = [](int levels) {
    return QByteArray(R"({"status":"ok","result":{"a":)") + QByteArray(levels, '[') + QByteArray(levels, ']') + "}}";
  };
  // With the limit of 256 named in the message, this is 254, and the innermost bracket sits on
  // level 256. One more makes 257 and must fail.
  const int inside = jsonread::kMaxDepth - 2;  // the envelope and "result" are two levels
  EXPECT_NO_THROW(ResponseBean::fromJson(jsonread::parseObject(nested(inside))));
  for (int levels : {inside + 1, 100000}) {
    // Written as try and catch instead of EXPECT_THROW because the message is checked as well as
    // the type.
    try {
      jsonread::parseObject(nested(levels));
      ADD_FAILURE() << levels << " levels parsed";
    } catch (const DecodeError& e) {
      EXPECT_STREQ(e.what(), "the answer is nested more than 256 levels deep");
    }
    // Masking must not throw on such a body: it returns a text that carries the reason in place of
    // the content.
    EXPECT_TRUE(LogInterceptor::maskBody(nested(levels)).contains("nested more than 256 levels deep"));
  }
  // Numbers come out as quoted text with their digits unchanged, so 1.50 keeps its trailing zero.
  // Key order is kept too.
  EXPECT_EQ(LogInterceptor::maskBody(R"({"n":1.50,"password":"x"})"), R"({"n":"1.50","password":"******"})");
}

TEST(Envelope, MetaInOrderAndDataAsGiven) {
  Config::signInInfo.reset();
  auto& http = HttpManager::getInstance();
  // No data at all is sent as "data":null, while an empty object further down stays {}.
  const Json none = http.getRequestBody(std::nullopt);
  std::vector<std::string> keys;
  // Collects the keys in the order they are stored. The list is not alphabetical, so a Json type
  // that sorted its keys would fail here.
  for (const auto& [k, v] : none["meta"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"locale", "localtz", "appName", "appVendorCode", "agentName",
                                            "accessToken", "appCountryCode", "appContinentCode"}));
  EXPECT_TRUE(none["data"].is_null());
  // Without a sign-in the key is still present, with null as its value.
  EXPECT_TRUE(none["meta"]["accessToken"].is_null());
  EXPECT_TRUE(none["meta"]["localtz"].is_number_integer());
  EXPECT_EQ(none["meta"]["appName"], "corvane");
  const std::string empty = http.getRequestBody(Json::object()).dump();
  // The last 10 characters are "data":{} and the closing brace of the envelope, which proves that
  // data comes after meta.
  EXPECT_EQ(empty.substr(empty.size() - 10), "\"data\":{}}");
  Config::signInInfo = std::make_shared<SignInBean>(signedIn("s"));
  // The same HttpManager now returns the new user's values, so the sign-in is read on each call
  // and not kept from the first one.
  const Json signedBody = http.getRequestBody(Json::object());
  EXPECT_EQ(signedBody["meta"]["accessToken"], "tok-1");
  EXPECT_EQ(signedBody["meta"]["appCountryCode"], "DE");
  EXPECT_EQ(signedBody["meta"]["appContinentCode"], "EU");
  Config::signInInfo.reset();
}

TEST(SignIn, AccountTypeFromTheUserName) {
  for (const char* email : {"a@b.co", "first.last+tag@mail.example.org", "x@[192.168.0.1]"})
    EXPECT_TRUE(Api::isEmailAddress(QString::fromLatin1(email))) << email;
  for (const char* other : {"8613800000000", "a@b.c", "a@b", "@b.com", "a b@c.com", "", "a@b.co\n"})
    EXPECT_FALSE(Api::isEmailAddress(QString::fromLatin1(other))) << other;
}

TEST(Models, ResponseEnvelopeTypedDecoding) {
  // Upper-case "OK" counts as success, and an absent result leaves the field empty.
  const ResponseBean ok = ResponseBean::fromJson(Json::parse(R"({"status":"OK"})"));
  EXPECT_TRUE(ok.isSuccess());
  EXPECT_FALSE(ok.result);
  // A field that is present with the wrong type fails the whole answer: code as text, status as a
  // number, result as a list, message as a bool.
  for (const char* bad : {R"({"status":"ok","code":"0"})", R"({"status":1})", R"({"status":"ok","result":[]})",
                          R"({"message":false})"})
    EXPECT_THROW(ResponseBean::fromJson(Json::parse(bad)), DecodeError) << bad;
  // A missing status is no decoding error; the answer is simply not a success.
  EXPECT_FALSE(ResponseBean::fromJson(Json::parse(R"({"message":"x"})")).isSuccess());
}

TEST(Models, SignInTextsTakeAnyValueAndNullWord) {
  const SignInBean b = SignInBean::fromJson(Json::parse(
      R"({"accessToken":"a","regTime":1741000000123,"pushEnable":true,"ident":{"status":1},"uid":null})"));
  const Json back = b.toJson();
  EXPECT_EQ(back["regTime"], "1741000000123");  // exact, never 1.741e+12
  EXPECT_EQ(back["pushEnable"], "true");
  // uid is null in the input and signToken is missing, yet both read as the four-letter word
  // "null". Code that tests these texts for emptiness will not notice an absent value.
  EXPECT_EQ(b.uid(), "null");
  EXPECT_EQ(b.signToken(), "null");
  EXPECT_EQ(back["ident"]["status"], "1");
  std::vector<std::string> keys;
  for (const auto& [k, v] : back.items()) keys.push_back(k);
  // The input has five keys, so index 11 exists because toJson also writes the fields that were
  // not given, in a fixed order.
  EXPECT_EQ(keys.at(11), "ident");
  EXPECT_EQ(keys.back(), "lastLogining");
  // A service region without its "regionOpts" list fails the whole answer.
  EXPECT_THROW(AppStartUpBean::fromJson(Json::parse(R"({"multiSdc":[{"name":"us"}]})")), DecodeError);
  // Unlike the sign-in texts, this field is not converted from a number.
  EXPECT_THROW(ChallengeBean::fromJson(Json::parse(R"({"serverPubKey":12})")), DecodeError);
  EXPECT_FALSE(AppStartUpBean::fromJson(Json::parse(R"({"multiSdc":[]})")).appConfig.has_value());
}

TEST(Models, NumbersKeepTheirExactText) {
  // Each value would lose something as a double or a signed 64-bit integer: the trailing zero, the
  // exponent form, the minus sign of zero, or the last digits of 2^64 - 1.
  const Json j = jsonread::parseObject(R"({"a":1.50,"b":1e3,"c":1741000000123,"d":-0.0,"e":[2.5e-7],"f":{"g":18446744073709551615}})");
  EXPECT_EQ(jsonread::text(j, "a"), "1.50");
  EXPECT_EQ(jsonread::text(j, "b"), "1e3");
  EXPECT_EQ(jsonread::text(j, "c"), "1741000000123");
  EXPECT_EQ(jsonread::text(j, "d"), "-0.0");
  EXPECT_EQ(jsonread::textForm(j["e"][0]), "2.5e-7");
  EXPECT_EQ(jsonread::text(j["f"], "g"), "18446744073709551615");
  EXPECT_THROW(jsonread::integer(j, "a"), DecodeError);  // a fraction is no integer
  // Keeping a number's text does not make it a string: the typed reader still refuses it.
  EXPECT_THROW(jsonread::string(j, "b"), DecodeError);
  EXPECT_THROW(ResponseBean::fromJson(jsonread::parseObject(R"({"status":"ok","code":0.5})")), DecodeError);
  // In turn: a root that is no object, a cut-off text, characters after the end, and empty input.
  for (const char* bad : {"[1]", "{", "{\"a\":1}x", ""})
    EXPECT_THROW(jsonread::parseObject(bad), DecodeError) << bad;
}

TEST(Models, QualityTable) {
  struct Case { const char* qualities; std::vector<int> codes; int best; };
  // Entries are split at commas, fields at colons, and the first field is the code. A lone "6"
  // counts in the last row, so in the second it is the unreadable "x2" that drops the whole list,
  // the good 5 included, to {1}. The best code is the largest, wherever it stands.
  const Case cases[] = {{"2:a:b:Wide,5:c:d:Full", {2, 5}, 5},
                        {"x2:a:b:c,5", {1}, 1},
                        {"", {1}, 1},
                        {"10:1:1:,6", {10, 6}, 10}};
  for (const auto& c : cases) {
    Json j;
    j["deviceId"] = "D1";
    j["info"]["capability"]["qualities"] = c.qualities;
    const DeviceInfo d = DeviceInfo::fromJson(j);
    EXPECT_EQ(d.getQualities(), c.codes) << c.qualities;
    EXPECT_EQ(d.getDefultQuality(), c.best) << c.qualities;
  }
  Json j;
  j["deviceId"] = "D1";
  j["info"]["capability"]["qualities"] = "2:a:b:Wide,5:c:d:,6:x:y:Sharp";
  // getQualityText looks the device up by id in this shared list, so it has to be filled first.
  Config::deviceInfos = std::make_shared<std::vector<DeviceInfo>>(std::vector{DeviceInfo::fromJson(j)});
  EXPECT_EQ(DeviceInfo::getQualityText("D1", 2), "Wide");
  EXPECT_EQ(DeviceInfo::getQualityText("D1", 5), "FHD");  // empty label: the fixed one
  EXPECT_EQ(DeviceInfo::getQualityText("D1", 6), "Sharp");
  // An unknown device gets the fixed label for the code, as does code 3 below, which D1 does not
  // list.
  EXPECT_EQ(DeviceInfo::getQualityText("D2", 10), "4K");
  EXPECT_EQ(DeviceInfo::getQualityText("D1", 3), "SD");
  // Any entry that cannot be read before the match gives the fixed label, even when a later entry
  // of the same code has a label.
  const struct { const char* qualities; int code; const char* label; } failures[] = {
      {"x:a:b:Odd,2:a:b:Wide", 2, "HD"},       // first field not an integer
      {"2:a:b:Wide,:a:b:c,5:a:b:Full", 5, "FHD"},  // empty first field
      {"6:a:b,6:a:b:Sharp", 6, "2K"},           // the matching entry has three fields
      {"2:a:b:Wide,x,5:a:b:Full", 2, "Wide"},    // an unreadable entry after the match is not reached
      {"7:a,5:a:b:Full", 5, "Full"},            // a short entry of another code is passed over
  };
  // Every round replaces the shared list, so an entry from the previous case cannot answer for
  // this one.
  for (const auto& f : failures) {
    Json k;
    k["deviceId"] = "D3";
    k["info"]["capability"]["qualities"] = f.qualities;
    Config::deviceInfos = std::make_shared<std::vector<DeviceInfo>>(std::vector{DeviceInfo::fromJson(k)});
    EXPECT_EQ(DeviceInfo::getQualityText("D3", f.code), f.label) << f.qualities;
  }
  // A device without capability data has no codes, whereas an empty qualities text gives {1}.
  EXPECT_TRUE(DeviceInfo::fromJson(Json::parse(R"({"deviceId":"D"})")).getQualities().empty());
  Config::deviceInfos.reset();
}

TEST(Models, DevicePredicates) {
  auto info = [](const char* json) { return DeviceInfo::fromJson(Json::parse(json)); };
  // One hour ahead in milliseconds, so the plan cannot run out while the test is running.
  const qint64 future = QDateTime::currentMSecsSinceEpoch() + 3600000;
  const DeviceInfo full = info(R"({"deviceId":"D","info":{"base":{"chargeStatus":"1","deviceType":5},)"
                               R"("capability":{"ptz":"1","cognitiveTypes":"vehicle,humanoid","soundDetect":"1"}}})");
  EXPECT_TRUE(full.isSupportPtz());
  EXPECT_TRUE(full.isCharging());
  EXPECT_TRUE(full.isSupportHumanoid());
  EXPECT_TRUE(full.isSupportSoundDetect());
  EXPECT_TRUE(full.isSupportFilter());
  const DeviceInfo bare = info(R"({"deviceId":"D"})");
  // With no info at all every one of these answers false, food shortage included. That differs
  // from a feedConfig that lacks its remaining amount, which counts as a shortage below.
  EXPECT_FALSE(bare.isSupportPtz() || bare.isCharging() || bare.isSupportFilter() || bare.isFoodShortage());
  // Types are compared as whole words between commas, so "humanoids" is not a humanoid.
  EXPECT_FALSE(info(R"({"info":{"capability":{"cognitiveTypes":"humanoids"}}})").isSupportHumanoid());
  // An empty insideCognitiveTypes is enough for filter support: what matters is that the key is
  // there.
  EXPECT_TRUE(info(R"({"info":{"capability":{"insideCognitiveTypes":""}}})").isSupportFilter());
  // The device type is accepted as text as well as a number.
  EXPECT_TRUE(info(R"({"info":{"base":{"deviceType":"5"}}})").isSupportFilter());
  // A key the model does not know is lost on the way through fromJson and toJson.
  EXPECT_FALSE(info(R"({"info":{"capability":{"siren":"1"}}})").toJson()["info"]["capability"].contains("siren"));

  Json plan;
  plan["info"]["protectionPlan"] = {{"alarmRek", "true"}, {"validTsEnd", future}};
  EXPECT_TRUE(DeviceInfo::fromJson(plan).isCloudSupportAI());
  // An end in 1970, a text that is no number and a null all mean no plan.
  for (const Json& end : {Json(1000), Json("abc"), Json()}) {
    plan["info"]["protectionPlan"]["validTsEnd"] = end;
    EXPECT_FALSE(DeviceInfo::fromJson(plan).isCloudSupportAI()) << end.dump();
  }
  struct Feed { Json remain; bool shortage; };
  // Json() stands for leaving feedRemain out, which counts as a shortage, while an unreadable
  // "abc" does not. The limit lies above 20 and no higher than 100.
  for (const Feed& f : {Feed{20, true}, Feed{100, false}, Feed{250, false}, Feed{"abc", false}, Feed{Json(), true}}) {
    Json j;
    j["info"]["feedConfig"] = Json::object();
    if (!f.remain.is_null()) j["info"]["feedConfig"]["feedRemain"] = f.remain;
    EXPECT_EQ(DeviceInfo::fromJson(j).isFoodShortage(), f.shortage) << f.remain.dump();
  }
  // The device id has to be a string, while the base fields below turn numbers into text.
  EXPECT_THROW(info(R"({"deviceId":5})"), DecodeError);
  const DeviceInfo numbers = info(R"({"info":{"base":{"snapshotUrl":12,"snapshotTs":1741000000123}}})");
  EXPECT_EQ(numbers.info->base->snapshotUrl(), "12");
  EXPECT_EQ(numbers.info->base->get("snapshotTs"), "1741000000123");
  // The observable copy has to be filled during decoding along with the plain value.
  EXPECT_EQ(numbers.info->base->snapshotUrlObs->value(), "12");
}

TEST(Models, AlarmPredicates) {
  // One type can set several predicates: "5013" is motion and sound at once. Pet and face come
  // from the cognitives list.
  const Alarms both = Alarms::fromJson(Json::parse(R"({"type":"5013","cognitives":[{"type":"pet"},{"type":"face"}]})"));
  EXPECT_TRUE(both.isMotion() && both.isSound() && both.isPet() && both.isFace());
  EXPECT_FALSE(both.isHuman() || both.isVehicle() || both.isPackage() || both.isAntiRemoval());
  const Alarms none = Alarms::fromJson(Json::object());
  EXPECT_EQ(none.type(), "null");
  EXPECT_FALSE(none.isMotion() || none.isSound() || none.isVisitorCall() || none.isHuman());
  EXPECT_TRUE(Alarms::fromJson(Json::parse(R"({"type":6010})")).isVisitorCall());
  // Decoding creates the selection flag even for an empty alarm, so it can be dereferenced, and it
  // starts as false.
  EXPECT_FALSE(*none.isSelected);
  EXPECT_THROW(AlarmsCalendarBean::fromJson(Json::object()), DecodeError);
  // did must be a string, although type above was accepted as a number.
  EXPECT_THROW(Alarms::fromJson(Json::parse(R"({"did":3})")), DecodeError);
}

TEST(Models, QuadGroupsRoundTripUnderThePerUserKey) {
  QTemporaryDir dir;
  Preferences::open(dir.filePath("prefs.ini"));
  // Covers explicit nulls, a device without an id, a group with an empty list and a group without
  // the devices key.
  const Json doc = Json::parse(
      R"({"quadInfos":[{"name":"Front","devices":[{"deviceId":"A","no":2},{"deviceId":null,"no":null},{"no":7}]},)"
      R"({"name":"Empty","devices":[]},{"name":"NoKey"}]})");
  const QuadModel m = QuadModel::fromJson(doc);
  Json expected = doc;
  // The one place where the output differs from the input: a missing deviceId is written back as
  // an explicit null.
  expected["quadInfos"][0]["devices"][2] = Json::parse(R"({"deviceId":null,"no":7})");
  EXPECT_EQ(m.toJson(), expected);
  // A missing devices key stays absent and is not turned into an empty list, so "NoKey" and
  // "Empty" remain distinct.
  EXPECT_FALSE(m.quadInfos->at(2).devices.has_value());

  Config::userName.clear();
  Config::userName = QString();
  QuadModel::store(m);  // writers do not check the user
  // A null user name becomes the word "null" at the end of the key.
  EXPECT_TRUE(Preferences::contains(QStringLiteral("KEY_QUAD_LIST_Corvane_null")));
  EXPECT_FALSE(QuadModel::load().quadInfos.has_value());  // no user: nothing is read
  Config::userName = QStringLiteral("alice@example.com");
  // Alice has stored nothing yet, and the groups saved without a user must not show up under her
  // name.
  EXPECT_FALSE(QuadModel::load().quadInfos.has_value());
  QuadModel::store(m);
  EXPECT_EQ(QuadModel::load().toJson(), expected);
  Config::userName = QStringLiteral("bob@example.com");
  EXPECT_FALSE(QuadModel::load().quadInfos.has_value());
  // A group needs its name; without it the whole document is refused.
  EXPECT_THROW(QuadModel::fromJson(Json::parse(R"({"quadInfos":[{"devices":[]}]})")), DecodeError);
  Config::userName = QString();
}

TEST(Alarms, PerCameraPathFollowsTheDeviceType) {
  // Registers one camera in all three shared lists, using the same JSON for its configuration and
  // its connection entry.
  auto set = [](const char* id, int type) {
    Json c;
    c["deviceId"] = id;
    c["deviceType"] = type;
    c["emcUrl"] = "https://emc.example/emc/e1";
    Config::deviceConfigs->push_back(DeviceConfig::fromJson(c));
    Config::conDevices->push_back(ConDevices::fromJson(c));
    Config::deviceInfos->push_back(DeviceInfo::fromJson(Json{{"deviceId", id}}));
  };
  // The lists must exist before the first set() call, because it appends through these pointers.
  Config::deviceConfigs = std::make_shared<std::vector<DeviceConfig>>();
  Config::conDevices = std::make_shared<std::vector<ConDevices>>();
  Config::deviceInfos = std::make_shared<std::vector<DeviceInfo>>();
  set("T3", 3);
  set("T5", 5);
  set("T6", 6);
  EXPECT_EQ(Api::alarmUrl("T3", QStringLiteral("/v1/alarms-list")), "https://emc.example/emc/e1/v1/alarms-list");
  // For types 5 and 6 the number is inserted right after "/v1"; type 3 above uses the path
  // unchanged.
  EXPECT_EQ(Api::alarmUrl("T5", QStringLiteral("/v1/alarms-list")), "https://emc.example/emc/e1/v1/5/alarms-list");
  EXPECT_EQ(Api::alarmUrl("T6", QStringLiteral("/v1/alarms-remove")), "https://emc.example/emc/e1/v1/6/alarms-remove");
  // An id that is in none of the lists throws instead of giving a URL without a host.
  EXPECT_THROW(Api::alarmUrl("T9", QStringLiteral("/v1/alarms-list")), std::runtime_error);
  Config::clearAccount();
}

TEST(SafeNames, CtsAndDeviceIdPatterns) {
  for (const char* ok : {"1741000000123", "a_b-C", "x"}) EXPECT_TRUE(safe_names::isSafeCts(ok)) << ok;
  for (const char* bad : {"", "../x", "a/b", "a.b", "a b", "a\\b"}) EXPECT_FALSE(safe_names::isSafeCts(bad)) << bad;
  // The longest accepted value is 64 characters; 65 is refused.
  EXPECT_TRUE(safe_names::isSafeCts(QString(64, 'a')));
  EXPECT_FALSE(safe_names::isSafeCts(QString(65, 'a')));
  // Dots are allowed in device ids, unlike in the names above. "..." is an ordinary file name; it
  // is "." and ".." that have a meaning in paths, and those are refused below.
  for (const char* ok : {"NMBA000001", "cam.1_a-b", "..."}) EXPECT_TRUE(safe_names::isSafeDeviceId(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "C:x", "a\n"}) EXPECT_FALSE(safe_names::isSafeDeviceId(bad)) << bad;
  // The length limit is tighter here: 64 characters pass as a cts but not as a device id.
  EXPECT_FALSE(safe_names::isSafeDeviceId(QString(64, 'a')));
  // Letters outside ASCII are refused as well.
  EXPECT_FALSE(safe_names::isSafeDeviceId(QStringLiteral(u"kamera-ü")));
}
