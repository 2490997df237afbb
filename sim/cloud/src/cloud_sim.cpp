/*
 * Answers an account, device and alarm API over HTTPS from a fixture, and lets a caller inject
 * faults and read back what was requested. start() loads the fixture, makes the certificates and
 * opens the ports; from then on httplib worker threads run the handlers. A POST goes through
 * handle(), which takes a matching fault if there is one, and dispatch(), which checks the
 * envelope and picks the endpoint. Endpoints throw CloudError to refuse, and handle() turns that
 * into a JSON error body. Sessions, challenges, counters and logs are shared between threads under
 * one mutex, and stop() must join the threads before that state goes away.
 */
#include "cloud_sim.h"

#include "compress.h"
#include "media.h"
#include "test_ca.h"
#include "wire.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

namespace cloudsim {

namespace {

// Wall-clock milliseconds since the epoch. Challenge expiry and signature timestamps are both
// measured with it, so a client's clock has to agree with this one to within the signature window.
long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// An answer that ends a request with the cloud's error form.
struct CloudError {
  // Travels in the "code" member of the JSON body. handle() does not copy it to the HTTP status,
  // so a refused call still arrives as an ordinary HTTP answer.
  int code;
  std::string message;
};

// A null result leaves the "result" member out altogether instead of sending it as null, which is
// how calls with nothing to return answer.
Json ok(Json result = nullptr) {
  Json j;
  j["status"] = "ok";
  j["code"] = 0;
  j["message"] = "success";
  if (!result.is_null()) j["result"] = std::move(result);
  return j;
}

Json errorBody(const CloudError& e) {
  Json j;
  j["status"] = "error";
  j["code"] = e.code;
  j["message"] = e.message;
  return j;
}

// Looks a member up without throwing: a non-object or an absent key gives a shared static null.
// The const operator[] must not be used on a key that is absent, hence the contains() test first.
// The reference points into data, so data has to outlive it.
const Json& member(const Json& data, const char* key) {
  static const Json kNull;
  if (!data.is_object() || !data.contains(key)) return kNull;
  return data[key];
}

// An absent member and one of the wrong type end in the same 400, because member() yields null for
// the first and null is not a string. Some callers drop the result and use only the check.
std::string needString(const Json& data, const char* key) {
  const Json& v = member(data, key);
  if (!v.is_string()) throw CloudError{400, std::string("parameter ") + key + " missing or not a string"};
  return v.get<std::string>();
}

// Compares the member names as one list, so a missing, extra or reordered key fails alike:
// {"data", "meta"} is refused where {"meta", "data"} is wanted. A value that is not an object
// counts as having no members. Once this has passed, callers may index the listed keys directly.
void needKeys(const Json& obj, std::initializer_list<const char*> keys, const char* what) {
  std::vector<std::string> got;
  if (obj.is_object())
    for (const auto& [k, v] : obj.items()) got.push_back(k);
  std::vector<std::string> want(keys.begin(), keys.end());
  if (got != want) {
    std::string w;
    for (const auto& k : want) w += (w.empty() ? "" : ",") + k;
    throw CloudError{400, std::string(what) + " members must be, in order: " + w};
  }
}

bool looksLikeEmail(const std::string& s) {
  const auto at = s.find('@');
  return at != std::string::npos && at > 0 && s.find('.', at) != std::string::npos;
}

// What one successful sign-in hands out. requireSession() returns a copy, so an endpoint can go on
// using it even if another thread signs the session out meanwhile.
struct Session {
  std::string accessToken, refreshToken, signToken, agentToken;
  // Index into fixture.accounts, so that list must keep its order and size while sessions exist.
  size_t account = 0;
};

// The two halves signIn() needs to open the sealed password: the server's secret key and the
// client's public key. The client is sent the opposite halves.
struct Challenge {
  std::string serverSecret;   // 32 bytes
  std::string clientPublic;   // 32 bytes
  long long expiresAtMs = 0;
};

}  // namespace

// State behind CloudSim. The handlers capture a pointer to it, so it must stay in place until the
// server threads are joined. The members from mu onwards that change while serving are guarded by
// mu, and so are the alarm lists inside the fixture, which alarms-remove edits.
struct CloudSim::Impl {
  Options opt;
  Fixture fixture;
  TestPki pki;
  // Held by pointer because each listening thread keeps a raw pointer to its server, which has to
  // stay valid when the vector grows.
  std::vector<std::unique_ptr<httplib::SSLServer>> servers;
  std::vector<std::thread> threads;
  // The port bound for the first entry in start(). origin() builds its URLs from it, so they are
  // right only once that bind has succeeded.
  int port = 0;
  std::string host;
  long long startedMs = 0;
  Media media;

  mutable std::mutex mu;
  std::condition_variable silenceCv;
  // Set by stop() and never reset. It releases requests parked by a silent fault.
  bool stopping = false;
  // Keyed by the end of a request path, not by the whole path; see takeFault().
  std::map<std::string, Fault> faults;
  std::map<std::string, Challenge> challenges;   // username + "\n" + agent token
  std::map<std::string, Session> sessions;       // by access token
  // Grows with the requests handled until clearRequests() empties it.
  std::vector<RequestRecord> log;
  std::vector<WakeupRecord> wakeups;
  std::map<std::string, int> snapshots;          // device id -> snapshots taken
  // Added to the current time when a challenge is issued, so a change affects later challenges
  // only.
  long long challengeLifetimeMs = 120000;
  // Largest distance, in either direction, between a signature's timestamp and this clock. It is
  // read for each signed request, so a change applies from the next one.
  long long signatureWindowMs = 300000;

  std::string origin() const { return "https://" + host + ":" + std::to_string(port); }
  // The origin of a region's or a gateway's services (the main origin unless servicePortBase).
  std::map<std::string, int> servicePorts;  // "sdc/<region>" or "gw/<gateway>" -> port
  std::string serviceOrigin(const std::string& service) const {
    auto it = servicePorts.find(service);
    return it == servicePorts.end() ? origin() : "https://" + host + ":" + std::to_string(it->second);
  }
  void assignServicePorts();

  // ---- request plumbing -------------------------------------------------------------------

  void handle(const httplib::Request& req, httplib::Response& res);
  // Answers a status, raw-body or silent fault; false for a patch fault, which bends a normal answer.
  bool answerFault(const Fault& fault, const httplib::Request& req, httplib::Response& res, RequestRecord& rec);
  Json dispatch(const httplib::Request& req, const Json& envelope, RequestRecord& rec);
  Session requireSession(const httplib::Request& req, const Json& envelope, RequestRecord& rec);

  // Finds the first fault whose key is a suffix of the path, so "/v1/signin" hits that call on
  // whichever node it is sent to. When several keys fit, the map's sort order decides, not the
  // longest key. The fault is returned as a copy, since its entry may be erased here.
  std::optional<Fault> takeFault(const std::string& path) {
    std::lock_guard lk(mu);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      const std::string& key = it->first;
      if (path.size() >= key.size() && path.compare(path.size() - key.size(), key.size(), key) == 0) {
        Fault f = it->second;
        // A positive count is used up one request at a time: 2 serves two requests and is erased
        // with the second. A count of zero or less is not touched, so that fault stays until it is
        // replaced or cleared.
        if (it->second.remaining > 0 && --it->second.remaining == 0) faults.erase(it);
        return f;
      }
    }
    return std::nullopt;
  }

  // ---- endpoints ----------------------------------------------------------------------------

  Json appStartup();
  Json accountNode(const Json& data);
  Json challenge(const std::string& node, const Json& data);
  Json signIn(const std::string& node, const Json& data);
  Json signOut(const Session& s, const std::string& node, const Json& data);
  Json deviceList(const Session& s, const std::string& node);
  Json devConfig(const Session& s, const std::string& region, const Json& data);
  Json fetchInfos(const Session& s, const std::string& gateway, const Json& data);
  Json snapshot(const Session& s, const std::string& gateway, const Json& data);
  Json wakeup(const Session& s, const std::string& region, const Json& data);
  Json alarmsSurvey(const Session& s, const Json& data);
  Json alarmsCall(const Session& s, const std::string& emc, const std::string& typeSegment,
                  const std::string& op, const Json& data);

  // ---- records -------------------------------------------------------------------------------

  const DeviceSpec* findDevice(const Session& s, const std::string& id) const {
    // Searches only the session's own account, so a device of another account looks the same as
    // one that does not exist.
    for (const auto& d : fixture.accounts[s.account].devices)
      if (d.deviceId == id) return &d;
    return nullptr;
  }
  // The same search for a caller that will edit the device. It takes no lock itself: alarmsCall()
  // holds mu before calling and for as long as it uses the pointer.
  DeviceSpec* findDeviceMut(const Session& s, const std::string& id) {
    for (auto& d : fixture.accounts[s.account].devices)
      if (d.deviceId == id) return &d;
    return nullptr;
  }
  // A device without a region in the fixture is served by "us". deviceList() leaves the region out
  // for such a device, while the checks in devConfig() and wakeup() use this default.
  std::string regionOf(const DeviceSpec& d) const { return d.region.empty() ? "us" : d.region; }
  std::string gatewayUrl(const DeviceSpec& d) const { return serviceOrigin("gw/" + d.gateway) + "/gw/" + d.gateway; }
  // Stays on the main origin even when regions and gateways have ports of their own.
  // alarmsSurvey() compares the client's URLs with this exact text.
  std::string emcUrl(const DeviceSpec& d) const { return origin() + "/emc/" + d.emc; }
  Json deviceConfigJson(const DeviceSpec& d) const;
  Json deviceInfoJson(const DeviceSpec& d) const;
  Json alarmJson(const DeviceSpec& d, const AlarmSpec& a) const;

  int listen(int port, std::string& error);  // the bound port, or -1
};

// ---------------------------------------------------------------------------------------------

bool CloudSim::Impl::answerFault(const Fault& fault, const httplib::Request& req, httplib::Response& res,
                                 RequestRecord& rec) {
  // Logged before the wait, so a caller can see that the request arrived while it is still
  // unanswered. It occupies a worker thread until stop() is called.
  if (fault.silent) {
    std::unique_lock lk(mu);
    rec.error = "(silent)";
    log.push_back(rec);
    // The wait gives up mu while it sleeps; without that, other requests and stop() itself could
    // not get the lock.
    silenceCv.wait(lk, [this] { return stopping; });
    res.status = 503;
    return true;
  }
  // Handles faults that replace the whole answer. rawBody wins over hugeBytes, and a bare status
  // such as 500 goes out without a body. Status 200 with neither of them falls through to false,
  // which marks a patch fault.
  if (fault.httpStatus != 200 || fault.rawBody || fault.hugeBytes) {
    res.status = fault.httpStatus;
    if (fault.rawBody) setEncodedContent(req, res, *fault.rawBody, fault.contentType, opt.brotliQuality);
    else if (fault.hugeBytes) setEncodedContent(req, res, hugeAnswer(fault.hugeBytes), fault.contentType, opt.brotliQuality);
    rec.error = "(fault " + std::to_string(fault.httpStatus) + ")";
    std::lock_guard lk(mu);
    log.push_back(rec);
    return true;
  }
  return false;
}

// Entry point for POST requests, run on many worker threads at once. Each path through it adds
// exactly one record to the log, with answerFault() adding it when the fault supplies the answer.
void CloudSim::Impl::handle(const httplib::Request& req, httplib::Response& res) {
  RequestRecord rec;
  rec.method = req.method;
  rec.path = req.path;
  rec.agentTokenHeader = req.get_header_value("x-agent-token");

  // Taken before the request is examined, so a request that would be refused also uses up one
  // count of the fault.
  std::optional<Fault> fault = takeFault(req.path);
  if (fault && answerFault(*fault, req, res, rec)) return;
  if (fault) {
    // A patch fault: answer normally, then bend the answer.
    Json answer;
    // Parsing with exceptions off gives a discarded value for bad JSON. That is not an object, so
    // dispatch() refuses it with a 400.
    Json envelope = Json::parse(req.body, nullptr, false);
    try {
      answer = dispatch(req, envelope, rec);
    } catch (const CloudError& e) {
      answer = errorBody(e);
      rec.error = e.message;
    } catch (const std::exception& e) {
      answer = errorBody({500, std::string("bad request: ") + e.what()});
    }
    // JSON merge patch: members in the patch replace those in the answer, nested objects are
    // merged, and null removes a member. {"code": 7} changes the code alone, and {"result": null}
    // drops the result. Error answers are patched too.
    answer.merge_patch(fault->patch);
    setEncodedContent(req, res, answer.dump(), "application/json", opt.brotliQuality);
    std::lock_guard lk(mu);
    log.push_back(rec);
    return;
  }

  Json answer;
  try {
    if (rec.agentTokenHeader.empty()) throw CloudError{400, "x-agent-token header missing"};
    // rfind with position 0 tests for a prefix, so "application/json; charset=utf-8" is accepted
    // as well.
    if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0)
      throw CloudError{400, "content type must be application/json"};
    Json envelope = Json::parse(req.body, nullptr, false);
    if (envelope.is_discarded() || !envelope.is_object()) throw CloudError{400, "body is not a JSON object"};
    answer = dispatch(req, envelope, rec);
  } catch (const CloudError& e) {
    answer = errorBody(e);
    rec.error = e.message;
  } catch (const std::exception& e) {
    // Library exceptions, for instance a JSON type error or a number that cannot be converted, end
    // up here as code 500 instead of leaving the handler.
    answer = errorBody({500, std::string("bad request: ") + e.what()});
    rec.error = answer["message"];
  }
  setEncodedContent(req, res, answer.dump(), "application/json", opt.brotliQuality);
  // The record is stored before the handler returns, and httplib sends the answer after that. A
  // client that has its answer will therefore find its request in requests().
  std::lock_guard lk(mu);
  log.push_back(std::move(rec));
}

// Authenticates a call in steps: both headers present, well formed, a known session, a fresh
// timestamp, a matching signature, and the same token in meta. It indexes envelope["meta"]
// directly, so dispatch() must have checked the envelope's keys first.
Session CloudSim::Impl::requireSession(const httplib::Request& req, const Json& envelope,
                                       RequestRecord& rec) {
  const std::string auth = req.get_header_value("Authorization");
  const std::string sig = req.get_header_value("X-UAC-Signature");
  // Recorded before any check can throw, so the log tells an unsigned request from one whose
  // signature was refused.
  rec.signatureSent = !auth.empty() && !sig.empty();
  if (!rec.signatureSent) throw CloudError{401, "sign in required"};
  if (auth.rfind("Bearer ", 0) != 0) throw CloudError{401, "malformed Authorization header"};
  // 7 is the length of "Bearer ", including the space.
  const std::string token = auth.substr(7);
  // 43 characters is the unpadded Base64url length of a 32-byte HMAC-SHA256. The limit of 16
  // digits keeps the timestamp within long long, so the std::stoll below cannot overflow.
  static const std::regex kSig("^UAC1-HMAC-SHA256;([0-9]{1,16});([A-Za-z0-9_-]{43})$");
  std::smatch m;
  if (!std::regex_match(sig, m, kSig)) throw CloudError{401, "malformed X-UAC-Signature header"};
  Session s;
  long long window = 0;
  {
    std::lock_guard lk(mu);
    auto it = sessions.find(token);
    if (it == sessions.end()) throw CloudError{401, "session ended or unknown, sign in again"};
    // Copied while the lock is held, because a sign-out on another thread may erase the entry as
    // soon as it is released.
    s = it->second;
    window = signatureWindowMs;
  }
  const long long ts = std::stoll(m[1].str());
  // With a window of 300000 ms a timestamp may be up to five minutes early or late, the limit
  // itself included.
  if (std::llabs(ts - nowMs()) > window) throw CloudError{401, "signature timestamp out of range"};
  // The signature covers the path, the body and the timestamp, using this session's signToken. The
  // timestamp is passed as the text that was received, not re-formatted from the number.
  const auto expected = expectedSignature(req.path, req.body, m[1].str(), s.signToken);
  if (!expected || *expected != m[2].str()) throw CloudError{401, "signature mismatch"};
  if (member(envelope["meta"], "accessToken") != Json(token))
    throw CloudError{401, "meta accessToken does not match the bearer token"};
  // Reached only when all the checks have passed, so a false value in the log covers the unsigned
  // and the refused cases alike.
  rec.signatureValid = true;
  return s;
}

// Checks the envelope and then routes by path. The checks on the envelope and meta come before
// routing, so a malformed meta is reported even for a path that does not exist.
Json CloudSim::Impl::dispatch(const httplib::Request& req, const Json& envelope, RequestRecord& rec) {
  if (!envelope.is_object()) throw CloudError{400, "body is not a JSON object"};
  needKeys(envelope, {"meta", "data"}, "envelope");
  const Json& meta = envelope["meta"];
  const Json& data = envelope["data"];
  // Stored before meta and the endpoint's data are checked, so the log holds what was sent even if
  // the call is then refused.
  rec.meta = meta;
  rec.data = data;
  // Besides fixing the order, this makes sure the keys exist for the direct lookups that follow.
  needKeys(meta, {"locale", "localtz", "appName", "appVendorCode", "agentName", "accessToken",
                  "appCountryCode", "appContinentCode"},
           "meta");
  if (!meta["localtz"].is_number_integer()) throw CloudError{400, "meta localtz must be an integer"};
  if (meta["appName"] != fixture.appName) throw CloudError{400, "unknown appName"};
  if (meta["appVendorCode"] != fixture.vendorCode) throw CloudError{400, "unknown appVendorCode"};
  if (!meta["locale"].is_null() && !meta["locale"].is_string()) throw CloudError{400, "meta locale must be a string"};

  const std::string& p = req.path;
  std::smatch m;
  static const std::regex kUac("^/uac/([A-Za-z0-9_-]+)(/v[13]/[a-z-]+)$");
  static const std::regex kSdc("^/sdc/([A-Za-z0-9_-]+)/v1/dev-config$");
  static const std::regex kGw("^/gw/([A-Za-z0-9_-]+)/v1/(fetch-infos|snapshot)$");
  static const std::regex kKa("^/ka/([A-Za-z0-9_-]+)/v1/wakeup$");
  // The middle group is an optional numeric device type. It is empty for /emc/x/v1/alarms-list and
  // "5" for /emc/x/v1/5/alarms-list; alarmsCall() decides which of the forms fits the device.
  static const std::regex kEmc("^/emc/([A-Za-z0-9_-]+)/v1/(?:([0-9]+)/)?(alarms-list|alarms-calendar|alarms-remove)$");

  if (p == "/api/v1/app-startup") {
    if (!data.is_null()) throw CloudError{400, "app-startup takes no data"};
    return appStartup();
  }
  if (p == "/api/v1/account-node-query") return accountNode(data);
  if (std::regex_match(p, m, kUac)) {
    const std::string node = m[1], call = m[2];
    // These two calls come before requireSession() because they are what leads to a session; the
    // other /uac calls need one.
    if (call == "/v3/outer-challenge") return challenge(node, data);
    if (call == "/v1/signin") return signIn(node, data);
    const Session s = requireSession(req, envelope, rec);
    if (call == "/v3/signout") return signOut(s, node, data);
    if (call == "/v3/device-list") return deviceList(s, node);
    throw CloudError{404, "no such call"};
  }
  if (p == "/emc-portal/v1/alarms-survey") return alarmsSurvey(requireSession(req, envelope, rec), data);
  if (std::regex_match(p, m, kSdc)) return devConfig(requireSession(req, envelope, rec), m[1], data);
  if (std::regex_match(p, m, kGw)) {
    const Session s = requireSession(req, envelope, rec);
    // The pattern admits only two operations, so whatever is not fetch-infos is snapshot.
    return m[2] == "fetch-infos" ? fetchInfos(s, m[1], data) : snapshot(s, m[1], data);
  }
  if (std::regex_match(p, m, kKa)) return wakeup(requireSession(req, envelope, rec), m[1], data);
  if (std::regex_match(p, m, kEmc))
    return alarmsCall(requireSession(req, envelope, rec), m[1], m[2], m[3], data);
  throw CloudError{404, "no such call: " + p};
}

// ---- sign-in ----------------------------------------------------------------------------------

Json CloudSim::Impl::appStartup() {
  const std::string o = origin();
  Json cfg;
  cfg["emcPortalUrl"] = o + "/emc-portal";
  cfg["storePortalUrl"] = o + "/store";
  cfg["storePortalWebUrl"] = o + "/store/web";
  cfg["camEmcPortalUrl"] = o + "/emc-portal/cam";
  cfg["camStorPortalUrl"] = o + "/store/cam";
  cfg["agreementUrl"] = o + "/pages/agreement.html";
  cfg["privacyUrl"] = o + "/pages/privacy.html";
  cfg["cloudStorAgreementUrl"] = o + "/pages/cloud-storage.html";
  cfg["faqv2Url"] = o + "/pages/faq2.html";
  cfg["faqUrl"] = o + "/pages/faq.html";
  cfg["mktCountryCodes"] = "US,DE,FR,CN";
  cfg["lanDiscoVendorCodes"] = fixture.vendorCode;
  cfg["wanIp"] = "127.0.0.1";
  cfg["country"] = "US";
  cfg["locale"] = "en_US";
  cfg["curAppVersionValue"] = 10200;  // a number where the client expects a text
  cfg["capUrl"] = o + "/cap";
  cfg["uacUrl"] = o + "/uac";
  Json regions = Json::array();
  for (const auto& r : fixture.regions) {
    Json j;
    j["name"] = r.name;
    j["defaultOpt"] = "0";
    j["serverOpt"] = "1";
    j["regionOpts"] = r.regionOpts;
    j["devUrl"] = o + "/sdc-dev/" + r.name;
    // Follows the region's own port when one is assigned. deviceConfigJson() builds appSdcUrl the
    // same way, and the two should stay equal for one region.
    j["appUrl"] = serviceOrigin("sdc/" + r.name) + "/sdc/" + r.name;
    j["portalMgrUrl"] = o + "/portal-mgr/" + r.name;
    regions.push_back(j);
  }
  Json result;
  result["appConfig"] = cfg;
  result["multiSdc"] = regions;
  return ok(result);
}

Json CloudSim::Impl::accountNode(const Json& data) {
  needKeys(data, {"username", "accountType", "crCode", "ctCode"}, "account-node-query data");
  const std::string user = needString(data, "username");
  const std::string type = needString(data, "accountType");
  if (type != (looksLikeEmail(user) ? "email" : "phone"))
    throw CloudError{400, "accountType does not match the user name"};
  // An unknown user is not an error: the answer names the default node and says that the account
  // does not exist.
  std::string node = fixture.defaultNode;
  bool exists = false;
  for (const auto& a : fixture.accounts)
    if (a.username == user) { node = a.node; exists = true; }
  Json r;
  r["accountExisted"] = exists;   // a boolean where the client expects a text
  r["nodeName"] = node;
  r["uacNodeUrl"] = origin() + "/uac/" + node;
  r["crCode"] = needString(data, "crCode");
  r["ctCode"] = needString(data, "ctCode");
  return ok(r);
}

// Makes two key pairs. The client receives its own pair and the server's public key; the server's
// secret key stays here with the client's public key until signIn() collects them.
Json CloudSim::Impl::challenge(const std::string& node, const Json& data) {
  needKeys(data, {"username", "action", "agentName", "agentToken"}, "outer-challenge data");
  if (needString(data, "action") != "signin") throw CloudError{400, "unknown action"};
  const std::string user = needString(data, "username");
  needString(data, "agentName");
  const std::string agentToken = needString(data, "agentToken");
  unsigned char spk[crypto_box_PUBLICKEYBYTES], ssk[crypto_box_SECRETKEYBYTES];
  unsigned char cpk[crypto_box_PUBLICKEYBYTES], csk[crypto_box_SECRETKEYBYTES];
  crypto_box_keypair(spk, ssk);
  crypto_box_keypair(cpk, csk);
  // Copies by length, since key bytes may include zeros that would cut a C string short.
  auto bin = [](const unsigned char* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); };
  {
    std::lock_guard lk(mu);
    // One pending challenge per user and agent token: asking again replaces the earlier one, and a
    // password sealed with the earlier keys will no longer open.
    challenges[user + "\n" + agentToken] =
        Challenge{bin(ssk, sizeof ssk), bin(cpk, sizeof cpk), nowMs() + challengeLifetimeMs};
  }
  Json r;
  r["serverPubKey"] = base64Encode(bin(spk, sizeof spk));
  r["clientPubKey"] = base64Encode(bin(cpk, sizeof cpk));
  r["clientSecretKey"] = base64Encode(bin(csk, sizeof csk));
  // Clears the secret keys from the stack buffers once they have been copied out.
  sodium_memzero(ssk, sizeof ssk);
  sodium_memzero(csk, sizeof csk);
  return ok(r);
}

// Takes the stored challenge, opens the sealed password with it, compares that with the fixture's
// password and registers a new session. An unknown user and a wrong password both end in 1001.
Json CloudSim::Impl::signIn(const std::string& node, const Json& data) {
  needKeys(data, {"username", "password", "nonce", "agentName", "agentToken", "osName", "grantType",
                  "origin", "scope"},
           "signin data");
  if (data["osName"] != "windows" || data["grantType"] != "password" || data["origin"] != "PC" ||
      data["scope"] != "scope")
    throw CloudError{400, "unexpected osName, grantType, origin or scope"};
  const std::string user = needString(data, "username");
  const std::string agentToken = needString(data, "agentToken");
  needString(data, "agentName");
  Challenge ch;
  {
    std::lock_guard lk(mu);
    auto it = challenges.find(user + "\n" + agentToken);
    if (it == challenges.end()) throw CloudError{1002, "no challenge for this sign-in, ask for one first"};
    ch = it->second;
    // It is erased before the expiry, nonce and password checks, so a failed attempt uses it up
    // too and the client has to ask for another.
    challenges.erase(it);  // a challenge serves one attempt
  }
  // The expiry moment itself already counts as expired, so a lifetime of 0 ms gives challenges
  // that fail at once.
  if (nowMs() >= ch.expiresAtMs) throw CloudError{1003, "challenge expired"};
  const auto nonce = base64Decode(needString(data, "nonce"));
  if (!nonce || nonce->size() != crypto_box_NONCEBYTES) throw CloudError{400, "nonce must be 24 bytes in Base64"};
  const auto sealed = base64Decode(needString(data, "password"));
  // A sealed box is the message plus its authentication tag. The minimum keeps the subtraction
  // below from wrapping around, and a box holding just the tag opens to an empty password.
  if (!sealed || sealed->size() < crypto_box_MACBYTES) throw CloudError{400, "password is not a sealed box"};
  std::string plain(sealed->size() - crypto_box_MACBYTES, '\0');
  // Opens with the sender's public key, the client's, and the receiver's secret key, the server's.
  // A non-zero return means the tag did not verify: wrong keys, wrong nonce or altered data.
  if (crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                           reinterpret_cast<const unsigned char*>(sealed->data()), sealed->size(),
                           reinterpret_cast<const unsigned char*>(nonce->data()),
                           reinterpret_cast<const unsigned char*>(ch.clientPublic.data()),
                           reinterpret_cast<const unsigned char*>(ch.serverSecret.data())) != 0)
    throw CloudError{1004, "the sealed password could not be opened"};

  // Starts one past the end as the mark for "not found". If a user name is listed twice the last
  // entry wins, as it does in accountNode().
  size_t idx = fixture.accounts.size();
  for (size_t i = 0; i < fixture.accounts.size(); ++i)
    if (fixture.accounts[i].username == user) idx = i;
  // The client seals the password in the byte form utf16LowBytes() produces, so the fixture's
  // password is converted before comparing. An unknown user gives no value and so cannot match.
  const auto expected = idx < fixture.accounts.size() ? utf16LowBytes(fixture.accounts[idx].password)
                                                      : std::nullopt;
  // The lengths are compared first because sodium_memcmp reads the same number of bytes from both
  // sides.
  const bool match = expected && plain.size() == expected->size() &&
                     sodium_memcmp(plain.data(), expected->data(), plain.size()) == 0;
  // Wiped before the throw below, so the plain password is cleared whether it matched or not.
  sodium_memzero(plain.data(), plain.size());
  if (!match) throw CloudError{1001, "account or password error"};
  const Account& acc = fixture.accounts[idx];
  // Checked after the password, so 1005 is given only to a client that knows the password but
  // asked the wrong node.
  if (node != acc.node) throw CloudError{1005, "this account lives on another node"};

  Session s;
  s.accessToken = randomToken(24);
  s.refreshToken = randomToken(24);
  // A fixture can fix the signing token, which makes signatures predictable for a test; otherwise
  // each sign-in gets a random one.
  s.signToken = acc.signToken.empty() ? randomToken(32) : acc.signToken;
  s.agentToken = agentToken;
  s.account = idx;
  {
    std::lock_guard lk(mu);
    // The key is a fresh random token, so signing in again adds a session and leaves the account's
    // earlier ones valid.
    sessions[s.accessToken] = s;
  }
  Json ident;
  ident["nodeName"] = acc.node;
  ident["uacNodeUrl"] = origin() + "/uac/" + acc.node;
  ident["phone"] = acc.phone;
  ident["region"] = acc.region;
  ident["continent"] = acc.continent;
  ident["status"] = 1;
  Json r;
  r["accessToken"] = s.accessToken;
  r["refreshToken"] = s.refreshToken;
  r["scope"] = "scope";
  r["tokenType"] = "Bearer";
  // The expiry values are only reported. An entry stays in sessions until signOut() removes it.
  r["accessExpiresIn"] = 7200;
  r["refreshExpiresIn"] = 2592000;
  r["signToken"] = s.signToken;
  r["uid"] = acc.uid;
  r["alias"] = acc.alias;
  r["regTime"] = 1741000000123LL;
  r["pushEnable"] = true;
  r["ident"] = ident;
  r["lastClient"] = "PC";
  r["lastLogining"] = nullptr;
  return ok(r);
}

Json CloudSim::Impl::signOut(const Session& s, const std::string& node, const Json& data) {
  needKeys(data, {"agentName", "agentToken", "osName", "refreshToken"}, "signout data");
  // The access token has already been proved by requireSession(); the refresh token must belong to
  // that same session.
  if (needString(data, "refreshToken") != s.refreshToken) throw CloudError{400, "refresh token does not match"};
  std::lock_guard lk(mu);
  sessions.erase(s.accessToken);
  return ok();
}

// ---- devices ----------------------------------------------------------------------------------

Json CloudSim::Impl::deviceList(const Session& s, const std::string& node) {
  const Account& acc = fixture.accounts[s.account];
  if (node != acc.node) throw CloudError{1005, "this account lives on another node"};
  // Two lists filled in step, one entry per device in each and in the same order. con describes
  // the account's link to the device, gen the device itself.
  Json con = Json::array(), gen = Json::array();
  for (const auto& d : acc.devices) {
    Json c;
    c["deviceId"] = d.deviceId;
    c["aliasName"] = d.alias;
    c["deviceType"] = d.deviceType;
    c["shares"] = 0;
    c["conType"] = d.shared ? 1 : 0;
    c["conStatus"] = 1;
    c["bindStatus"] = "1";
    c["conTs"] = 1740000000000LL;
    con.push_back(c);
    Json context;
    // Set to an empty object first, so a device without a region sends "config":{} and not null.
    context["config"] = Json::object();
    if (!d.region.empty()) context["config"]["sdcName"] = d.region;
    context["note"] = "cam \"" + d.alias + "\"";  // an escaped quote: valid JSON with a backslash
    Json g;
    g["master"] = d.shared ? "someone-else@example.com" : acc.username;
    g["deviceId"] = d.deviceId;
    g["deviceType"] = d.deviceType;
    g["deviceMode"] = d.deviceMode;
    g["vendorCode"] = d.vendorCode;
    g["prodName"] = "Nimbra Cam";
    // The context is sent as a text holding JSON, not as a nested object, so the client has to
    // parse it a second time.
    g["context"] = context.dump();
    g["activeTime"] = 1740000000000LL;
    g["markTime"] = 1740000000000LL;
    g["accessPubKey"] = "pub-" + d.deviceId;
    g["accessPriKey"] = "pri-" + d.deviceId;
    g["oriNode"] = acc.node;
    g["bindNode"] = acc.node;
    gen.push_back(g);
  }
  Json r;
  r["conDevices"] = con;
  r["devGenerals"] = gen;
  return ok(r);
}

// Builds the service addresses for one device. Several are sent under two names, such as emcUrl
// and devEmcUrl, and must stay equal.
Json CloudSim::Impl::deviceConfigJson(const DeviceSpec& d) const {
  const std::string o = origin();
  const std::string region = regionOf(d);
  Json j;
  j["devSdcUrl"] = o + "/sdc-dev/" + region;
  j["appSdcUrl"] = serviceOrigin("sdc/" + region) + "/sdc/" + region;
  j["sdcName"] = region;
  j["deviceId"] = d.deviceId;
  j["deviceType"] = d.deviceType;
  j["_uts"] = "1740000000000";
  j["appKeepAliveUrl"] = o + "/ka/" + region;
  j["continent"] = "NA";
  j["country"] = "US";
  j["devCloudStorUrl"] = o + "/stor-dev/" + region;
  j["devEmcUrl"] = emcUrl(d);
  j["devGatewayUrl"] = o + "/gw-dev/" + d.gateway;
  j["devKeepAliveUrl"] = o + "/ka-dev/" + region;
  j["p2ps"] = d.stunServers;
  j["region"] = region;
  j["stunServers"] = d.stunServers;
  j["tunnelUrl"] = o + "/tunnel/" + region;
  j["zone"] = "zone-1";
  j["gatewayUrl"] = gatewayUrl(d);
  j["cloudStorUrl"] = o + "/stor/" + region;
  j["emcUrl"] = emcUrl(d);
  j["keepAliveUrl"] = o + "/ka/" + region;
  return j;
}

Json CloudSim::Impl::devConfig(const Session& s, const std::string& region, const Json& data) {
  needKeys(data, {"devices"}, "dev-config data");
  if (!data["devices"].is_array()) throw CloudError{400, "devices must be a list"};
  Json out = Json::array();
  // Answers in the order asked. One bad entry refuses the whole call and not just that device,
  // while an empty list gives an empty answer.
  for (const auto& e : data["devices"]) {
    needKeys(e, {"deviceId", "deviceType", "deviceMode"}, "dev-config device");
    const DeviceSpec* d = findDevice(s, needString(e, "deviceId"));
    if (!d) throw CloudError{404, "device not bound to this account"};
    if (regionOf(*d) != region) throw CloudError{400, "device " + d->deviceId + " is not served by region " + region};
    if (e["deviceType"] != d->deviceType) throw CloudError{400, "deviceType does not match"};
    out.push_back(deviceConfigJson(*d));
  }
  Json r;
  r["devices"] = out;
  return ok(r);
}

// Builds the full description of one device. It reads the snapshot counters without locking, so
// the caller must hold mu; mu is not recursive, so locking it here as well would deadlock.
Json CloudSim::Impl::deviceInfoJson(const DeviceSpec& d) const {
  int shot = 0;
  {
    auto it = snapshots.find(d.deviceId);
    if (it != snapshots.end()) shot = it->second;
  }
  Json base;
  base["deviceId"] = d.deviceId;
  base["aliasName"] = d.alias;
  // The counter is part of the URL, so the address changes with each snapshot taken: after three
  // it ends in /3.jpg, and the timestamp below has moved on by 3 ms.
  base["snapshotUrl"] = origin() + "/media/snap/" + d.deviceId + "/" + std::to_string(shot) + ".jpg";
  base["snapshotTs"] = 1741000000123LL + shot;  // a number where the client expects a text
  base["accessKey"] = d.accessKey;
  base["deviceMode"] = d.deviceMode;
  base["deviceType"] = d.deviceType;
  base["fwVersion"] = "1.2.3";
  base["lastCamAlarmResReqTime"] = "1741000000000";
  base["lastCamSnapshotResReqTime"] = "1741000000000";
  base["onlineStatus"] = d.online ? "2" : "1";
  base["prodName"] = "Nimbra Cam";
  base["vendorCode"] = d.vendorCode;
  base["chargeStatus"] = d.charging ? "1" : "0";
  // A negative battery value means the device has none: the capacity is left out here, and the
  // capability below says "0".
  if (d.battery >= 0) base["batteryCapacity"] = d.battery;
  Json cap;
  cap["qualities"] = d.qualities;
  cap["ptz"] = d.ptz ? "1" : "0";
  cap["battery"] = d.battery >= 0 ? "1" : "0";
  cap["cognitiveTypes"] = "humanoid,vehicle";
  cap["soundDetect"] = "1";
  cap["dualLens"] = "0";
  Json tc;
  tc["tzName"] = "UTC";
  tc["tzValue"] = "+00:00";
  tc["tzGmt"] = "GMT+00:00";
  Json plan;
  plan["alarmRek"] = "true";
  plan["validTsEnd"] = startedMs + 30LL * 24 * 3600 * 1000;
  Json net;
  // Device types from 3 upwards are reported as cellular, lower ones as wifi.
  net["netLinkType"] = d.deviceType >= 3 ? "cellular" : "wifi";
  net["wifiSignal"] = "3";
  net["wifiRssi"] = "-55";
  net["cellularSignal"] = "4";
  Json info;
  info["base"] = base;
  info["capability"] = cap;
  info["timeConfig"] = tc;
  info["protectionPlan"] = plan;
  info["networkConfig"] = net;
  Json j;
  // This id is the device id with a "W" in front, and it is the one wakeup() expects.
  j["did"] = "W" + d.deviceId;
  j["dtype"] = d.deviceType;
  j["deviceId"] = d.deviceId;
  j["deviceType"] = d.deviceType;
  j["info"] = info;
  // Applied last, so the fixture can override any member of info, or remove one with null. The ids
  // and types outside info are out of its reach.
  if (!d.infoPatch.is_null()) j["info"].merge_patch(d.infoPatch);
  return j;
}

Json CloudSim::Impl::fetchInfos(const Session& s, const std::string& gateway, const Json& data) {
  needKeys(data, {"devices"}, "fetch-infos data");
  if (!data["devices"].is_array()) throw CloudError{400, "devices must be a list"};
  Json out = Json::array();
  std::lock_guard lk(mu);  // snapshot counters
  for (const auto& e : data["devices"]) {
    needKeys(e, {"did", "deviceType", "isShare"}, "fetch-infos device");
    // Here "did" is the plain device id, without the "W" that deviceInfoJson() puts in front.
    const DeviceSpec* d = findDevice(s, needString(e, "did"));
    if (!d) throw CloudError{404, "device not bound to this account"};
    if (d->gateway != gateway) throw CloudError{400, "device " + d->deviceId + " is not behind gateway " + gateway};
    // Compared as JSON values, so it has to be a real boolean: a number 1 does not equal true.
    if (e["isShare"] != Json(d->shared)) throw CloudError{400, "isShare does not match"};
    out.push_back(deviceInfoJson(*d));
  }
  Json r;
  r["infos"] = out;
  return ok(r);
}

Json CloudSim::Impl::snapshot(const Session& s, const std::string& gateway, const Json& data) {
  needKeys(data, {"agentName", "agentToken", "deviceId"}, "snapshot data");
  const DeviceSpec* d = findDevice(s, needString(data, "deviceId"));
  if (!d) throw CloudError{404, "device not bound to this account"};
  if (d->gateway != gateway) throw CloudError{400, "device is not behind this gateway"};
  std::lock_guard lk(mu);
  // Only the counter changes. A first snapshot creates the entry at zero and raises it to 1, and
  // the next fetch-infos shows the new URL.
  ++snapshots[d->deviceId];
  return ok();
}

Json CloudSim::Impl::wakeup(const Session& s, const std::string& region, const Json& data) {
  needKeys(data, {"deviceId", "deviceMode", "vendorCode"}, "wakeup data");
  const std::string id = needString(data, "deviceId");
  const DeviceSpec* d = nullptr;
  for (const auto& dev : fixture.accounts[s.account].devices)
    if ("W" + dev.deviceId == id) d = &dev;
  if (!d) throw CloudError{404, "no device with this wake-up id"};
  if (regionOf(*d) != region) throw CloudError{400, "device is not served by this keep-alive service"};
  {
    std::lock_guard lk(mu);
    // If either text is missing, needString() throws before anything is added, and the guard
    // releases the lock.
    wakeups.push_back({id, needString(data, "deviceMode"), needString(data, "vendorCode"), nowMs()});
  }
  // Called after the lock is released, so the callback may use locking members such as wakeups().
  // It runs on the request's own thread, and the client waits for its answer until it returns.
  if (opt.onWakeup) opt.onWakeup(d->deviceId);
  return ok();
}

// ---- alarms -----------------------------------------------------------------------------------

Json CloudSim::Impl::alarmJson(const DeviceSpec& d, const AlarmSpec& a) const {
  const std::string o = origin();
  Json clip;
  clip["tags"] = "video";
  clip["url"] = o + "/media/clip/" + d.deviceId + "/" + a.cts + ".ts";
  Json image;
  image["tags"] = "image";
  image["url"] = o + "/media/snap/" + d.deviceId + "/alarm-" + a.cts + ".jpg";
  Json cogs = Json::array();
  for (const auto& c : a.cognitives) {
    Json cj;
    cj["value"] = "";
    cj["confidence"] = 87;
    cj["type"] = c;
    cogs.push_back(cj);
  }
  Json j;
  j["avs"] = Json::array({clip});
  j["images"] = Json::array({image});
  j["cognitives"] = cogs;
  j["ctime"] = a.ctime;
  j["type"] = a.type;
  j["cts"] = a.cts;
  j["cdate"] = a.cdate;
  // cts must start with a decimal number. If not, std::stoll throws and handle() answers with code
  // 500.
  j["ats"] = std::stoll(a.cts);
  j["did"] = d.deviceId;
  j["expire"] = 30;
  j["dur"] = 4;
  // The LL matters: 30 days are 2,592,000,000 ms, more than a 32-bit int can hold.
  j["expireAt"] = std::stoll(a.cts) + 30LL * 24 * 3600 * 1000;
  j["triggerSource"] = "cloud";
  return j;
}

Json CloudSim::Impl::alarmsSurvey(const Session& s, const Json& data) {
  needKeys(data, {"devEmcUrls"}, "alarms-survey data");
  if (!data["devEmcUrls"].is_array()) throw CloudError{400, "devEmcUrls must be a list"};
  std::set<std::string> urls;
  // An entry that is not a text becomes the empty string, which equals no service URL and so is
  // ignored.
  for (const auto& u : data["devEmcUrls"]) urls.insert(u.is_string() ? u.get<std::string>() : "");
  Json out = Json::array();
  std::lock_guard lk(mu);
  // Gives at most one alarm per device, the first in its list. Devices with no alarms, or whose
  // service was not asked for, are passed over.
  for (const auto& d : fixture.accounts[s.account].devices)
    if (urls.count(emcUrl(d)) && !d.alarms.empty()) out.push_back(alarmJson(d, d.alarms.front()));
  Json r;
  r["alarms"] = out;
  return ok(r);
}

// Serves the three alarm operations, which share the device, path and key checks. The pattern in
// dispatch() lets no other operation through, so what is neither list nor calendar is a removal.
Json CloudSim::Impl::alarmsCall(const Session& s, const std::string& emc, const std::string& typeSegment,
                                const std::string& op, const Json& data) {
  if (op == "alarms-list")
    needKeys(data, {"deviceId", "accessKey", "tzValue", "cdate", "ctime", "today", "todayFirst", "limit"},
             "alarms-list data");
  else if (op == "alarms-calendar")
    needKeys(data, {"deviceId", "accessKey", "tzValue"}, "alarms-calendar data");
  else
    needKeys(data, {"deviceId", "accessKey", "devTzName", "cdate", "ctss"}, "alarms-remove data");
  // Held to the end, because d points into the fixture and another request could be removing
  // alarms from the same list.
  std::lock_guard lk(mu);
  DeviceSpec* d = findDeviceMut(s, needString(data, "deviceId"));
  if (!d) throw CloudError{404, "device not bound to this account"};
  if (d->emc != emc) throw CloudError{400, "device is not served by this alarm service"};
  // Only types 5 and 6 carry their type in the path. A type 5 device needs "5" there, and "6" or
  // nothing is refused; a type 1 device must have no such segment.
  const bool typed = d->deviceType == 5 || d->deviceType == 6;
  if (typed != !typeSegment.empty() || (typed && typeSegment != std::to_string(d->deviceType)))
    throw CloudError{404, "wrong alarm path for device type " + std::to_string(d->deviceType)};
  if (member(data, "accessKey") != Json(d->accessKey)) throw CloudError{403, "access key does not match"};
  Json r;
  if (op == "alarms-calendar") {
    // Collects each day once, in the order in which the alarms first mention it; the days are not
    // sorted.
    std::vector<std::string> days;
    for (const auto& a : d->alarms)
      if (std::find(days.begin(), days.end(), a.cdate) == days.end()) days.push_back(a.cdate);
    r["cdates"] = days;
    return ok(r);
  }
  const std::string cdate = needString(data, "cdate");
  if (op == "alarms-list") {
    const std::string ctime = needString(data, "ctime");
    // The length test comes first, so the positions used after it exist. For cdate "20250303" the
    // value "20250304000000" passes, while "20250303000000" fails because its date does not sort
    // after cdate.
    if (ctime.size() != 14 || ctime.compare(8, 6, "000000") != 0 || ctime.substr(0, 8) <= cdate)
      throw CloudError{400, "ctime must be the next day's midnight"};
    Json out = Json::array();
    for (const auto& a : d->alarms)
      if (a.cdate == cdate) out.push_back(alarmJson(*d, a));
    r["alarms"] = out;
    return ok(r);
  }
  if (!data["ctss"].is_array()) throw CloudError{400, "ctss must be a list"};
  std::set<std::string> gone;
  // Numbers are turned into their JSON text, so 1741000000123 and "1741000000123" name the same
  // alarm.
  for (const auto& c : data["ctss"]) gone.insert(c.is_string() ? c.get<std::string>() : c.dump());
  // An alarm goes only if both its day and its cts match. Values that match nothing are ignored
  // and the call still succeeds.
  std::erase_if(d->alarms, [&](const AlarmSpec& a) { return a.cdate == cdate && gone.count(a.cts); });
  return ok();
}

// ---------------------------------------------------------------------------------------------

CloudSim::CloudSim(Options options) : d(std::make_unique<Impl>()) { d->opt = std::move(options); }

// The threads must be joined before Impl is destroyed: they use it, and destroying a joinable
// std::thread ends the program.
CloudSim::~CloudSim() { stop(); }

// Brings everything up in order: fixture, libsodium, certificates, CA file, main ports, then
// service ports. On failure it fills error and returns false, and once listening has begun it also
// stops the servers already running.
bool CloudSim::start(std::string& error) {
  d->startedMs = nowMs();
  try {
    // A fixture path takes precedence over fixture text. startedMs is set before this because the
    // parser is given it.
    d->fixture = d->opt.fixturePath.empty() ? parseFixture(d->opt.fixtureText, d->startedMs)
                                            : loadFixtureFile(d->opt.fixturePath, d->startedMs);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // Has to come before any key is generated. Only a negative result is a failure; 1 means the
  // library was already initialised.
  if (sodium_init() < 0) {
    error = "libsodium failed to initialise";
    return false;
  }
  // host is the name put into URLs, while bindAddress is what the sockets bind to. They differ
  // when a public host is given.
  d->host = d->opt.publicHost.empty() ? d->opt.bindAddress : d->opt.publicHost;
  std::vector<std::string> names{"localhost", "127.0.0.1"};
  for (const auto& n : {d->opt.bindAddress, d->host})
    if (std::find(names.begin(), names.end(), n) == names.end() && n != "0.0.0.0") names.push_back(n);
  for (const auto& n : d->opt.extraNames) names.push_back(n);
  if (!makeTestPki(names, d->pki, error)) return false;
  if (!d->opt.caOutPath.empty()) {
    // Written under a temporary name and renamed afterwards, so a reader waiting for the final
    // name does not find a half-written file. The inner block closes the stream before the rename.
    const std::string tmp = d->opt.caOutPath + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << d->pki.caPem();
      if (!out) {
        error = "cannot write the CA file " + d->opt.caOutPath;
        return false;
      }
    }
    std::rename(tmp.c_str(), d->opt.caOutPath.c_str());
  }

  // The main port has to be first: its bound number becomes d->port, and listen() gives the first
  // server the larger worker pool.
  std::vector<int> ports{d->opt.port};
  ports.insert(ports.end(), d->opt.extraPorts.begin(), d->opt.extraPorts.end());
  for (size_t i = 0; i < ports.size(); ++i) {
    const int bound = d->listen(ports[i], error);
    if (bound <= 0) {
      stop();
      return false;
    }
    if (i == 0) d->port = bound;
  }
  d->assignServicePorts();
  // These servers run the same handlers as the main one. A region or gateway is told apart by the
  // request path, not by the port it came in on.
  for (const auto& [service, port] : d->servicePorts)
    if (d->listen(port, error) <= 0) {
      stop();
      return false;
    }
  return true;
}

// Hands out consecutive ports, regions first. With base 9000 and two regions they get 9000 and
// 9001, and the first gateway gets 9002. A gateway shared by several devices is inserted once, and
// next moves on only when the insertion succeeds. Without a base the map stays empty and
// serviceOrigin() uses the main origin.
void CloudSim::Impl::assignServicePorts() {
  servicePorts.clear();
  if (opt.servicePortBase <= 0) return;
  int next = opt.servicePortBase;
  for (const auto& r : fixture.regions) servicePorts.emplace("sdc/" + r.name, next++);
  for (const auto& a : fixture.accounts)
    for (const auto& dev : a.devices)
      if (servicePorts.emplace("gw/" + dev.gateway, next).second) ++next;
}

// Creates one TLS server, binds it and starts its thread. A wanted port of 0 lets the system
// choose. It returns the bound port, or -1 with error set.
int CloudSim::Impl::listen(int wanted, std::string& error) {
  Impl* impl = this;
  // Runs while the server is being constructed; returning false makes is_valid() fail below. The
  // CA is sent along with the server certificate, and add1 takes a reference of its own, so pki
  // keeps its copy.
  auto server = std::make_unique<httplib::SSLServer>([impl](SSL_CTX& ctx) {
    SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
    return SSL_CTX_use_certificate(&ctx, impl->pki.serverCert.get()) == 1 &&
           SSL_CTX_use_PrivateKey(&ctx, impl->pki.serverKey.get()) == 1 &&
           SSL_CTX_add1_chain_cert(&ctx, impl->pki.caCert.get()) == 1;
  });
  if (!server->is_valid()) {
    error = "TLS set-up failed";
    return -1;
  }
  // Clients keep connections alive and each one holds a worker: give it plenty (a client opens
  // at most a handful to one service origin).
  const size_t workers = servers.empty() ? 64 : 16;
  // httplib takes ownership of the pool returned here.
  server->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  server->set_keep_alive_timeout(5);
  server->set_keep_alive_max_count(100000);  // a real front end keeps connections open
  // Headers and body go out as separate writes: without this, Nagle and the peer's delayed
  // acknowledgement add tens of milliseconds to every answer.
  server->set_tcp_nodelay(true);
  // Matches any POST path. Unknown ones are refused with a 404 code inside dispatch(), so they are
  // logged like other calls.
  server->Post(".*", [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); });
  server->Get("/media/.*", [impl](const httplib::Request& req, httplib::Response& res) {
    RequestRecord rec;
    rec.method = req.method;
    rec.path = req.path;
    // Only faults that replace the answer work here. A patch fault has no JSON to bend: it is used
    // up and the media is served as usual.
    if (auto fault = impl->takeFault(req.path); fault && impl->answerFault(*fault, req, res, rec)) return;
    impl->media.serve(req.path, res);
  });
  server->Get("/pages/.*", [impl](const httplib::Request& req, httplib::Response& res) {
    setEncodedContent(req, res, "<!doctype html><title>Nimbra</title><p>" + req.path + "</p>", "text/html",
                      impl->opt.brotliQuality);
  });
  const int port = wanted == 0 ? server->bind_to_any_port(opt.bindAddress)
                               : (server->bind_to_port(opt.bindAddress, wanted) ? wanted : -1);
  if (port <= 0) {
    error = "cannot bind " + opt.bindAddress + ":" + std::to_string(wanted);
    return -1;
  }
  httplib::SSLServer* raw = server.get();
  // The server is stored before its thread starts, so stop() can reach both even if the start-up
  // check below fails.
  servers.push_back(std::move(server));
  threads.emplace_back([raw] { raw->listen_after_bind(); });
  // listen_after_bind sets the running flag from its own thread; wait for it.
  for (int i = 0; i < 5000 && !raw->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The wait above lasts 5000 rounds of at least 1 ms, so this gives up after roughly five seconds
  // or more.
  if (!raw->is_running()) {
    error = "the server did not start";
    return -1;
  }
  return port;
}

// The order matters: release the parked requests, stop the servers, join their threads, and only
// then destroy the servers the threads point to. Joining first would hang on a silent request. A
// second call finds both lists empty and does nothing more.
void CloudSim::stop() {
  {
    // Setting the flag under mu keeps a request from testing it just before the change and then
    // sleeping through the notification.
    std::lock_guard lk(d->mu);
    d->stopping = true;
  }
  d->silenceCv.notify_all();
  for (auto& s : d->servers) s->stop();
  for (auto& t : d->threads)
    if (t.joinable()) t.join();
  d->threads.clear();
  d->servers.clear();
}

int CloudSim::port() const { return d->port; }
std::string CloudSim::origin() const { return d->origin(); }
std::string CloudSim::caPem() const { return d->pki.caPem(); }

// endpoint is matched against the end of the request path. Setting the same one again replaces the
// earlier fault, including its remaining count.
void CloudSim::setFault(const std::string& endpoint, Fault fault) {
  std::lock_guard lk(d->mu);
  d->faults[endpoint] = std::move(fault);
}

void CloudSim::clearFaults() {
  std::lock_guard lk(d->mu);
  d->faults.clear();
}

void CloudSim::setChallengeLifetime(std::chrono::milliseconds lifetime) {
  std::lock_guard lk(d->mu);
  d->challengeLifetimeMs = lifetime.count();
}

void CloudSim::setSignatureWindow(std::chrono::milliseconds window) {
  std::lock_guard lk(d->mu);
  d->signatureWindowMs = window.count();
}

// Returns a copy, so the caller can go through it while requests are still arriving.
std::vector<RequestRecord> CloudSim::requests() const {
  std::lock_guard lk(d->mu);
  return d->log;
}

void CloudSim::clearRequests() {
  std::lock_guard lk(d->mu);
  d->log.clear();
}

std::vector<WakeupRecord> CloudSim::wakeups() const {
  std::lock_guard lk(d->mu);
  return d->wakeups;
}

size_t CloudSim::sessionCount() const {
  std::lock_guard lk(d->mu);
  return d->sessions.size();
}

int CloudSim::snapshotCount(const std::string& deviceId) const {
  std::lock_guard lk(d->mu);
  // Uses find() so that asking about an unknown device gives 0 and adds no entry.
  auto it = d->snapshots.find(deviceId);
  return it == d->snapshots.end() ? 0 : it->second;
}

// Reads "<path ending>=<kind>", split at the first equals sign: "/v1/signin=500" makes sign-in
// answer with HTTP 500. On an unknown kind it returns false, but endpoint and fault have been
// overwritten by then.
bool parseFaultSpec(const std::string& spec, std::string& endpoint, Fault& fault) {
  const auto eq = spec.find('=');
  // An empty endpoint is refused; as a suffix it would match every path.
  if (eq == std::string::npos || eq == 0) return false;
  endpoint = spec.substr(0, eq);
  const std::string kind = spec.substr(eq + 1);
  fault = Fault{};
  if (kind == "500") fault.httpStatus = 500;
  else if (kind == "204") fault.httpStatus = 204;
  else if (kind == "malformed") fault.rawBody = "{\"status\":\"ok\",\"result\":{";
  else if (kind == "types") fault.rawBody = "{\"status\":\"ok\",\"code\":\"0\",\"result\":{}}";
  else if (kind == "silent") fault.silent = true;
  else if (kind == "deep") fault.rawBody = deepAnswer(kDeepLevels);
  else if (kind == "huge") fault.hugeBytes = kHugeBytes;
  else return false;
  return true;
}

// Opens and closes the same number of arrays, so levels = 2 gives "a":[[]]. levels must be at
// least 1, or "a" would have no value.
std::string deepAnswer(size_t levels) {
  // {"status":"ok","result":{"a":[[[...]]]}}: a valid document, nested `levels` arrays deep.
  std::string body = R"({"status":"ok","result":{"a":)";
  body.append(levels, '[');
  body.append(levels, ']');
  body += "}}";
  return body;
}

// Fills a buffer of the exact final size through a raw pointer, so the size calculation and the
// writes below must be changed together.
std::string hugeAnswer(size_t bytes) {
  // A valid answer whose result holds one list of distinct texts: it compresses about as badly
  // as real records would, so it arrives as the size it has.
  const std::string head = R"({"status":"ok","result":{"list":[)";
  constexpr size_t kItem = 64 + 3;  // "<64 hex digits>",
  // Rounding down and adding one makes the list longer than asked for and never empty: 100 bytes
  // give 100 / 67 + 1 = 2 items, or 134 bytes.
  const size_t items = bytes / kItem + 1;
  // The 2 is for the closing braces. The list's closing bracket needs no extra room, because it
  // takes the place of the last item's comma.
  std::string body(head.size() + items * kItem + 2, '\0');
  char* out = body.data();
  std::memcpy(out, head.data(), head.size());
  out += head.size();
  // The seed is fixed, so the same size gives the same text each time. It must not be zero: the
  // shifts and XORs below would then produce nothing but zeros.
  unsigned long long x = 0x9E3779B97F4A7C15ull;
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < items; ++i) {
    *out++ = '"';
    for (int part = 0; part < 4; ++part) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      // One 64-bit value yields 16 hex digits, lowest four bits first, so the four parts make up
      // the 64 digits counted in kItem.
      for (int d = 0; d < 16; ++d) *out++ = kHex[(x >> (4 * d)) & 15];
    }
    *out++ = '"';
    *out++ = i + 1 < items ? ',' : ']';
  }
  *out++ = '}';
  *out++ = '}';
  return body;
}

}  // namespace cloudsim
