/*
 * Decodes the sign-in answers and writes them back as JSON. The flat answers are driven by the
 * tables below: a constructor hands its table to FlatRecord, whose read() and toJson() follow it,
 * so a new member needs a new row. The nested answers combine such records with the typed readers
 * of jsonread, and a DecodeError from an inner object leaves the outermost fromJson.
 */
#include "model/sign_in_beans.h"

namespace {

constexpr auto T = FieldKind::TextNullWord;

// FlatRecord keeps only a span of its table, so the tables need static storage; a local array
// would leave the span dangling.
constexpr FieldDef kAppConfig[] = {
    {"emcPortalUrl", T}, {"storePortalUrl", T}, {"storePortalWebUrl", T}, {"camEmcPortalUrl", T},
    {"camStorPortalUrl", T}, {"agreementUrl", T}, {"privacyUrl", T}, {"cloudStorAgreementUrl", T},
    {"faqv2Url", T}, {"faqUrl", T}, {"mktCountryCodes", T}, {"lanDiscoVendorCodes", T}, {"wanIp", T},
    {"country", T}, {"locale", T}, {"curAppVersionValue", T}, {"capUrl", T}, {"uacUrl", T}};
constexpr FieldDef kAccountNode[] = {
    {"accountExisted", T}, {"nodeName", T}, {"uacNodeUrl", T}, {"crCode", T}, {"ctCode", T}};
constexpr FieldDef kIdent[] = {{"nodeName", T}, {"uacNodeUrl", T}, {"phone", T},
                               {"region", T},   {"continent", T},  {"status", T}};
// The sign-in members are split over two tables so that toJson() can write "ident" between them,
// after "pushEnable" and before "lastClient".
constexpr FieldDef kSignInHead[] = {
    {"accessToken", T}, {"refreshToken", T}, {"scope", T}, {"tokenType", T},
    {"accessExpiresIn", T}, {"refreshExpiresIn", T}, {"signToken", T}, {"uid", T},
    {"alias", T}, {"regTime", T}, {"pushEnable", T}};
constexpr FieldDef kSignInTail[] = {{"lastClient", T}, {"lastLogining", T}};

// A new key lands at the end because Json is an ordered_json; a key already in `to` would keep its
// place and take the new value.
void append(Json& to, const Json& from) {
  for (const auto& [k, v] : from.items()) to[k] = v;
}

}  // namespace

AppConfig::AppConfig() : FlatRecord(kAppConfig) {}
AppConfig AppConfig::fromJson(const Json& json) {
  AppConfig c;
  c.read(json);
  return c;
}

MultiSdc MultiSdc::fromJson(const Json& json) {
  MultiSdc m;
  m.name = jsonread::textOrNullWord(json, "name");
  m.defaultOpt = jsonread::textOrNullWord(json, "defaultOpt");
  m.serverOpt = jsonread::textOrNullWord(json, "serverOpt");
  auto opts = jsonread::stringList(json, "regionOpts");
  // Covers both a missing and a null member; an empty list passes.
  if (!opts) throw DecodeError("a service region has no \"regionOpts\" list");
  m.regionOpts = std::move(*opts);
  m.devUrl = jsonread::textOrNullWord(json, "devUrl");
  m.appUrl = jsonread::textOrNullWord(json, "appUrl");
  m.portalMgrUrl = jsonread::textOrNullWord(json, "portalMgrUrl");
  return m;
}

Json MultiSdc::toJson() const {
  Json j;
  j["name"] = jsonread::str(name);
  j["defaultOpt"] = jsonread::str(defaultOpt);
  j["serverOpt"] = jsonread::str(serverOpt);
  Json opts = Json::array();
  for (const auto& o : regionOpts) opts.push_back(o.toStdString());
  j["regionOpts"] = opts;
  j["devUrl"] = jsonread::str(devUrl);
  j["appUrl"] = jsonread::str(appUrl);
  j["portalMgrUrl"] = jsonread::str(portalMgrUrl);
  return j;
}

AppStartUpBean AppStartUpBean::fromJson(const Json& json) {
  AppStartUpBean b;
  b.appConfig = jsonread::object<AppConfig>(json, "appConfig");
  b.multiSdc = jsonread::list<MultiSdc>(json, "multiSdc");
  return b;
}

Json AppStartUpBean::toJson() const {
  Json j = Json::object();
  // An absent part is left out rather than written as null.
  if (appConfig) j["appConfig"] = appConfig->toJson();
  if (multiSdc) jsonread::putList(j, "multiSdc", multiSdc);
  return j;
}

AccountNodeBean::AccountNodeBean() : FlatRecord(kAccountNode) {}
AccountNodeBean AccountNodeBean::fromJson(const Json& json) {
  AccountNodeBean b;
  b.read(json);
  return b;
}

ChallengeBean ChallengeBean::fromJson(const Json& json) {
  ChallengeBean b;
  // Stricter than the text members of the other answers: a number throws here, and a missing key
  // stays a null text instead of becoming the word "null".
  b.serverPubKey = jsonread::string(json, "serverPubKey");
  b.clientPubKey = jsonread::string(json, "clientPubKey");
  b.clientSecretKey = jsonread::string(json, "clientSecretKey");
  return b;
}

Json ChallengeBean::toJson() const {
  Json j;
  j["serverPubKey"] = jsonread::str(serverPubKey);
  j["clientPubKey"] = jsonread::str(clientPubKey);
  j["clientSecretKey"] = jsonread::str(clientSecretKey);
  return j;
}

Ident::Ident() : FlatRecord(kIdent) {}
Ident Ident::fromJson(const Json& json) {
  Ident i;
  i.read(json);
  return i;
}

SignInBean::Head::Head() : FlatRecord(kSignInHead) {}
SignInBean::Tail::Tail() : FlatRecord(kSignInTail) {}
SignInBean::SignInBean() = default;

SignInBean SignInBean::fromJson(const Json& json) {
  SignInBean b;
  // Head and tail read the same top-level object, each picking the members of its own table.
  b.head_.read(json);
  b.ident_ = jsonread::object<Ident>(json, "ident");
  b.tail_.read(json);
  return b;
}

Json SignInBean::toJson() const {
  Json j = head_.toJson();
  if (ident_) j["ident"] = ident_->toJson();
  append(j, tail_.toJson());
  return j;
}
