// The cloud simulator, driven over HTTPS as a client would, with its own sealing and signing.
#include "cloud_sim.h"
#include "compress.h"
#include "media.h"
#include "wire.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <zlib.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <functional>
#include <optional>

using cloudsim::Json;
namespace fs = std::filesystem;

// Known answers computed with `openssl dgst -sha256 -mac HMAC` over the low bytes of each text.
TEST(Wire, SignatureMatchesOpensslKnownAnswers) {
  // The last two cases cover awkward keys. The third token is longer than SHA-256's 64-byte block,
  // so HMAC hashes it down before use, and the fourth holds "+", "/" and "=", characters that
  // differ between the two Base64 alphabets.
  struct Case { const char* path; const char* body; const char* ts; const char* token; const char* sig; };
  const Case cases[] = {
      {"/v3/device-list", R"({"meta":{"locale":"US"},"data":{}})", "1741000000123", "signtoken-1",
       "c26eSwMvv8ATAVOpZgQ93JPWRfTC93LA3mXEvroI7no"},
      {"/uac/node-1/v3/device-list", "{\"data\":{\"agentName\":\"B\xC3\xBCro-\xE7\x94\xB5\xE8\x84\x91\"}}",
       "1741000000123", "signtoken-1", "p1mH26_LsBy5GXR1O7D5EdPC-ZYJz6toMST4z_S3b6s"},
      {"/v1/fetch-infos", "{\"tz\":\"\xE4\xB8\xAD\xE5\x9B\xBD\xE6\xA0\x87\xE5\x87\x86\xE6\x97\xB6\xE9\x97\xB4\"}",
       "1700000000000",
       "a-sign-token-that-is-much-longer-than-the-sixty-four-byte-block-of-sha-256-hmac-0123456789",
       "inJI02okPeaoOPv-g0mYc_-5KG4312FMywp03jJ9nlc"},
      {"/v1/signout", "{}", "1", "q2FtZXJh+c2lnbi/0b2tlbg==", "qDB3YMmGYoMf_3W0Er7RCHQ4UJ49ayr3JqpiTLVGSps"},
  };
  // A missing signature turns into "?", which equals none of the expected texts, so the case fails
  // with its path instead of throwing.
  for (const auto& c : cases)
    EXPECT_EQ(cloudsim::expectedSignature(c.path, c.body, c.ts, c.token).value_or("?"), c.sig) << c.path;
}

// U+00E4 arrives as the two bytes C3 A4 and leaves as the single byte E4. The surrogate pair's
// second unit, 0xDE00, has the low byte 0, so the expected string there is given a length of 2 to
// keep its NUL.
TEST(Wire, Utf16LowBytes) {
  EXPECT_EQ(cloudsim::utf16LowBytes("P\xC3\xA4sspass").value(), "P\xE4sspass");
  // U+1F600 is two UTF-16 units, 0xD83D 0xDE00.
  EXPECT_EQ(cloudsim::utf16LowBytes("\xF0\x9F\x98\x80").value(), std::string("\x3D\x00", 2));
  // A lead byte with nothing after it is refused, not passed through or replaced.
  EXPECT_FALSE(cloudsim::utf16LowBytes("\xC3").has_value());
  EXPECT_FALSE(cloudsim::utf16LowBytes("\xC0\xAF").has_value());  // overlong "/"
}

TEST(Compress, CodingFollowsAcceptEncoding) {
  using cloudsim::Encoding;
  // When weights tie, Brotli wins over gzip, as in "gzip, deflate, br, zstd"; an unequal q decides
  // otherwise. A q of 0 forbids a coding, and "*" stands for those not named, so "br;q=0, *" gives
  // gzip. Codings the simulator does not produce, such as deflate alone, fall back to identity.
  const std::pair<const char*, Encoding> cases[] = {
      {"", Encoding::Identity},
      {"identity", Encoding::Identity},
      {"deflate", Encoding::Identity},
      {"gzip, deflate", Encoding::Gzip},
      {"gzip, deflate, br, zstd", Encoding::Brotli},
      {"BR", Encoding::Brotli},
      {"br;q=0, gzip", Encoding::Gzip},
      {"gzip;q=1.0, br;q=0.5", Encoding::Gzip},
      {"gzip;q=0, br;q=0", Encoding::Identity},
      {"*", Encoding::Brotli},
      {"br;q=0, *", Encoding::Gzip},
      {"*;q=0", Encoding::Identity},
  };
  for (const auto& [header, want] : cases) EXPECT_EQ(cloudsim::negotiateEncoding(header), want) << header;
  EXPECT_TRUE(cloudsim::isCompressible("application/json"));
  EXPECT_TRUE(cloudsim::isCompressible("text/html; charset=utf-8"));
  EXPECT_FALSE(cloudsim::isCompressible("video/mp2t"));
  EXPECT_FALSE(cloudsim::isCompressible("image/jpeg"));
}

namespace {

// Decodes in one call into a 16 MiB buffer. The size variable goes in as the capacity and comes
// back as the decoded length, so an answer that does not fit is reported as a failure, not cut
// short.
std::optional<std::string> unbrotli(const std::string& in) {
  std::string out(size_t(16) << 20, '\0');
  size_t size = out.size();
  if (BrotliDecoderDecompress(in.size(), reinterpret_cast<const uint8_t*>(in.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS)
    return std::nullopt;
  out.resize(size);
  return out;
}

// Inflates in one call into 16 MiB. Only Z_STREAM_END counts as success: it means the whole stream
// was read and its checksum matched, while truncated input or a full buffer gives an empty
// optional.
std::optional<std::string> gunzip(const std::string& in) {
  z_stream z{};
  // 15 selects the largest window and the added 16 makes zlib accept the gzip wrapper only, so a
  // bare zlib stream fails.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
  std::string out(size_t(16) << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// Milliseconds since the epoch, taken from the system clock because the signature's timestamp is
// wall-clock time.
long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Starts a fresh simulator for each test and keeps one client session's state. signIn() fills the
// tokens and nodePath; envelope() and headers() read them on each later call, so a signed post()
// needs a successful signIn() before it.
class CloudSimTest : public ::testing::Test {
 protected:
  void SetUp() override { start(0); }
  void start(int servicePortBase) {
    // A running simulator is shut down before its replacement is built, which lets a test call
    // start() again with other options after SetUp.
    sim.reset();
    // sodium_init returns 0 the first time and 1 once the library is initialised, so later tests
    // in the same process pass as well.
    ASSERT_GE(sodium_init(), 0);
    // The process id keeps test processes that run at the same time from sharing a CA file.
    dir = fs::temp_directory_path() / ("cloudsim-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    cloudsim::Options o;
    const char* fixtures = std::getenv("NIMBRA_CLOUDSIM_FIXTURES");
    // Stops before the null pointer would reach std::string on the next line. GoogleTest does not
    // run the test body after a fatal failure in SetUp.
    ASSERT_NE(fixtures, nullptr);
    o.fixturePath = std::string(fixtures) + "/accounts.json";
    o.caOutPath = (dir / "ca.pem").string();
    // The hook writes to members of the fixture, so the simulator must be gone before they are
    // destroyed; TearDown resets it first. The lock pairs with the one the wake-up test takes
    // before it reads the list.
    o.onWakeup = [this](const std::string& id) {
      std::lock_guard lk(wokenLock);
      woken.push_back(id);
    };
    o.servicePortBase = servicePortBase;
    sim = std::make_unique<cloudsim::CloudSim>(o);
    std::string error;
    ASSERT_TRUE(sim->start(error)) << error;
  }
  void TearDown() override {
    sim.reset();
    fs::remove_all(dir);
  }

  // A port of 0 means the simulator's main port. Verification stays on either way; without trustCa
  // the client has only its default trust roots, and the handshake is expected to fail.
  std::unique_ptr<httplib::SSLClient> client(bool trustCa = true, int port = 0) {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port ? port : sim->port());
    if (trustCa) c->set_ca_cert_path((dir / "ca.pem").c_str());
    c->enable_server_certificate_verification(true);
    c->set_read_timeout(5, 0);
    return c;
  }

  // Wraps data in the meta block that calls carry. Before sign-in the access token is sent as JSON
  // null, not as an empty string.
  Json envelope(const Json& data) const {
    Json meta;
    meta["locale"] = "US";
    meta["localtz"] = 0;
    meta["appName"] = "corvane";
    meta["appVendorCode"] = "QRV";
    meta["agentName"] = "test-host";
    meta["accessToken"] = accessToken.empty() ? Json() : Json(accessToken);
    meta["appCountryCode"] = nullptr;
    meta["appContinentCode"] = nullptr;
    Json e;
    e["meta"] = meta;
    e["data"] = data;
    return e;
  }

  // With sign set, adds the bearer token and a signature over path, body and timestamp. Passing
  // badSig replaces the signature alone, so a refusal can be pinned on it and not on the token or
  // the time.
  httplib::Headers headers(const std::string& path, const std::string& body, bool sign, std::string badSig = {}) {
    httplib::Headers h{{"x-agent-token", agentToken}};
    if (sign) {
      // The same text goes into the signature and into the header; formatting the time twice could
      // give two different values.
      const std::string ts = std::to_string(nowMs() + 1000);
      const std::string sig = badSig.empty() ? *cloudsim::expectedSignature(path, body, ts, signToken) : badSig;
      h.emplace("Authorization", "Bearer " + accessToken);
      h.emplace("X-UAC-Signature", "UAC1-HMAC-SHA256;" + ts + ";" + sig);
    }
    return h;
  }

  // Sends one call and returns the parsed answer. Refusals also arrive with HTTP 200 and are told
  // apart by "status", so tests that expect another HTTP code use client() directly. A failed
  // connection gives a JSON string, not an object.
  Json post(const std::string& path, const Json& data, bool sign = false, std::string badSig = {}) {
    // Serialised once, so that the signed bytes are exactly the bytes sent.
    const std::string body = envelope(data).dump();
    auto res = client()->Post(path.c_str(), headers(path, body, sign, badSig), body, "application/json");
    if (!res) return Json("transport failure");
    EXPECT_EQ(res->status, 200);
    return Json::parse(res->body);
  }

  // Runs the four sign-in steps with a password sealed the way the cloud expects.
  Json signIn(const std::string& user, const std::string& passwordLowBytes) {
    Json start = post("/api/v1/app-startup", nullptr);
    EXPECT_EQ(start["status"], "ok");
    Json q;
    q["username"] = user;
    q["accountType"] = user.find('@') != std::string::npos ? "email" : "phone";
    q["crCode"] = "US";
    q["ctCode"] = "NA";
    Json node = post("/api/v1/account-node-query", q);
    const std::string uac = node["result"]["uacNodeUrl"];
    // Strips the origin and keeps the path, for example "/uac/node-1". Later calls put it in front
    // of their own path, and the signature covers the result. This relies on the node URL
    // beginning with sim->origin().
    nodePath = uac.substr(sim->origin().size());
    Json c;
    c["username"] = user;
    c["action"] = "signin";
    c["agentName"] = "test-host";
    c["agentToken"] = agentToken;
    Json ch = post(nodePath + "/v3/outer-challenge", c);
    // A refused challenge is handed back as the result, so callers can check its message just as
    // they would a refused sign-in.
    if (ch["status"] != "ok") return ch;
    // Both keys come from the challenge answer: the client makes no key pair of its own, and seals
    // with the secret key it was given.
    const auto spk = cloudsim::base64Decode(ch["result"]["serverPubKey"].get<std::string>()).value();
    const auto csk = cloudsim::base64Decode(ch["result"]["clientSecretKey"].get<std::string>()).value();
    unsigned char nonce[crypto_box_NONCEBYTES];
    randombytes_buf(nonce, sizeof nonce);
    // The box is longer than the text by a 16-byte authentication tag: "secret123" has 9 bytes and
    // seals to 25, which Base64 turns into 36 characters.
    std::string sealed(passwordLowBytes.size() + crypto_box_MACBYTES, '\0');
    crypto_box_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                    reinterpret_cast<const unsigned char*>(passwordLowBytes.data()), passwordLowBytes.size(), nonce,
                    reinterpret_cast<const unsigned char*>(spk.data()),
                    reinterpret_cast<const unsigned char*>(csk.data())) == 0 ? void() : ADD_FAILURE();
    Json s;
    s["username"] = user;
    s["password"] = cloudsim::base64Encode(sealed);
    // The nonce is random for each sign-in, so it has to travel with the box or the other side
    // could not open it.
    s["nonce"] = cloudsim::base64Encode(std::string(reinterpret_cast<char*>(nonce), sizeof nonce));
    s["agentName"] = "test-host";
    s["agentToken"] = agentToken;
    s["osName"] = "windows";
    s["grantType"] = "password";
    s["origin"] = "PC";
    s["scope"] = "scope";
    Json r = post(nodePath + "/v1/signin", s);
    // Tokens are replaced only on success; a refused sign-in leaves the earlier session's values
    // in place.
    if (r["status"] == "ok") {
      accessToken = r["result"]["accessToken"];
      signToken = r["result"]["signToken"];
      refreshToken = r["result"]["refreshToken"];
    }
    return r;
  }

  fs::path dir;
  std::unique_ptr<cloudsim::CloudSim> sim;
  // Sent both as the x-agent-token header and inside the challenge, sign-in and sign-out bodies,
  // so that the two agree.
  std::string agentToken = "6f1c2d3e-4a5b-4c6d-8e7f-0123456789ab";
  // Empty until signIn() has run; nodePath is already set after its second step, the tokens after
  // its last.
  std::string accessToken, signToken, refreshToken, nodePath;
  std::mutex wokenLock;
  std::vector<std::string> woken;  // device ids told to the wake-up hook
};

}  // namespace

TEST_F(CloudSimTest, ServesTlsOnlyToClientsTrustingItsCa) {
  auto trusted = client(true)->Get("/pages/privacy.html");
  ASSERT_TRUE(trusted);
  EXPECT_EQ(trusted->status, 200);
  // The result itself is empty, with no HTTP status to look at, because the connection ends during
  // the TLS handshake.
  auto untrusted = client(false)->Get("/pages/privacy.html");
  EXPECT_FALSE(untrusted);
}

TEST_F(CloudSimTest, SignInOpensSealedPasswordsAndSignedCallsNeedTheSession) {
  struct Case { const char* user; std::string password; };
  // The second password holds one byte for each accented letter (E4 and F6), the low-byte form
  // that signIn() seals, not UTF-8.
  for (const Case& c : {Case{"alice@example.com", "secret123"}, Case{"008613800000000", "P\xE4ssw\xF6rd"}}) {
    // The next sign-in's envelope then carries null instead of the token of the session just
    // closed.
    accessToken.clear();
    Json r = signIn(c.user, c.password);
    ASSERT_EQ(r["status"], "ok") << c.user << ": " << r.dump();
    EXPECT_TRUE(r["result"]["accessExpiresIn"].is_number());
    Json list = post(nodePath + "/v3/device-list", Json::object(), true);
    EXPECT_EQ(list["status"], "ok") << list.dump();
    // 43 characters is the length of a 32-byte HMAC in unpadded Base64, so this signature has the
    // right shape and fails on its value.
    Json bad = post(nodePath + "/v3/device-list", Json::object(), true, std::string(43, 'A'));
    EXPECT_EQ(bad["message"], "signature mismatch");
    Json out;
    out["agentName"] = "test-host";
    out["agentToken"] = agentToken;
    out["osName"] = "windows";
    out["refreshToken"] = refreshToken;
    EXPECT_EQ(post(nodePath + "/v3/signout", out, true)["status"], "ok");
    EXPECT_EQ(sim->sessionCount(), 0u);
    // The tokens are still held and the call is properly signed; it is refused because its session
    // has ended.
    EXPECT_EQ(post(nodePath + "/v3/device-list", Json::object(), true)["status"], "error");
  }
  // The unsigned call after sign-out is refused too.
  EXPECT_EQ(post(nodePath + "/v3/device-list", Json::object())["message"], "sign in required");
}

TEST_F(CloudSimTest, RefusesWrongPasswordAndExpiredChallenge) {
  // One digit off. The challenge step still succeeds, so the message comes from the sign-in step.
  EXPECT_EQ(signIn("alice@example.com", "secret124")["message"], "account or password error");
  // With no lifetime left, the challenge has run out by the time the sign-in call follows, and
  // even the right password is refused.
  sim->setChallengeLifetime(std::chrono::milliseconds(0));
  EXPECT_EQ(signIn("alice@example.com", "secret123")["message"], "challenge expired");
  EXPECT_EQ(sim->sessionCount(), 0u);
}

TEST_F(CloudSimTest, ChecksTheEnvelope) {
  Json meta = envelope(nullptr);
  // post() builds a complete envelope, so the test removes a field by hand and sends the body
  // through client().
  meta["meta"].erase("locale");
  auto res = client()->Post("/api/v1/app-startup", {{"x-agent-token", agentToken}}, meta.dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(Json::parse(res->body)["status"], "error");
  // The body is complete this time and the header list is left out, so the missing x-agent-token
  // is the one thing wrong.
  res = client()->Post("/api/v1/app-startup", envelope(nullptr).dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(Json::parse(res->body)["message"], "x-agent-token header missing");
}

TEST_F(CloudSimTest, FaultKnobsBendAnswers) {
  cloudsim::Fault f;
  f.httpStatus = 500;
  // The fault applies to one answer: the first call gets 500 and the second is served normally.
  f.remaining = 1;
  sim->setFault("/api/v1/app-startup", f);
  auto res = client()->Post("/api/v1/app-startup", {{"x-agent-token", agentToken}}, envelope(nullptr).dump(),
                            "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(post("/api/v1/app-startup", nullptr)["status"], "ok");  // used up
  cloudsim::Fault types;
  // The patch is merged into the real answer. serverPubKey becomes a number while its neighbour
  // clientSecretKey stays a string, which the last two checks confirm.
  types.patch = Json::parse(R"({"result":{"serverPubKey":123}})");
  // The fault is set for the path without its node prefix, yet it takes effect on
  // "/uac/node-1/v3/outer-challenge".
  sim->setFault("/v3/outer-challenge", types);
  Json c;
  c["username"] = "alice@example.com";
  c["action"] = "signin";
  c["agentName"] = "test-host";
  c["agentToken"] = agentToken;
  Json ch = post("/uac/node-1/v3/outer-challenge", c);
  EXPECT_TRUE(ch["result"]["serverPubKey"].is_number());
  EXPECT_TRUE(ch["result"]["clientSecretKey"].is_string());
}

TEST_F(CloudSimTest, WakeUpTellsTheHookWhichCameraToWake) {
  ASSERT_EQ(signIn("alice@example.com", "secret123")["status"], "ok");
  Json w;
  w["deviceId"] = "WNMBA000003";  // the wake-up id ("did") of the type 5 camera in region eu
  w["deviceMode"] = "IPC";
  w["vendorCode"] = "QRV";
  // Same body and a valid signature; only the region in the path differs from the accepted call
  // below.
  EXPECT_EQ(post("/ka/us/v1/wakeup", w, true)["status"], "error") << "another region's keep-alive service";
  EXPECT_EQ(post("/ka/eu/v1/wakeup", w, true)["status"], "ok");
  w["deviceId"] = "NMBA000003";  // the device id is not the wake-up id
  EXPECT_EQ(post("/ka/eu/v1/wakeup", w, true)["status"], "error");
  std::lock_guard lk(wokenLock);
  // Exactly one entry shows that the two refused calls did not reach the hook. It also shows the
  // translation: the request named WNMBA000003, and the hook was told NMBA000003.
  EXPECT_EQ(woken, std::vector<std::string>{"NMBA000003"});
}

// Answers come compressed in the coding the client accepts, as from a production front end.
TEST_F(CloudSimTest, AnswersInTheAcceptedCoding) {
  ASSERT_EQ(signIn("many@example.com", "secret123")["status"], "ok");
  const std::string path = nodePath + "/v3/device-list";
  const std::string body = envelope(Json::object()).dump();
  struct Case {
    const char* accept;
    const char* coding;  // "" for none
    std::function<std::optional<std::string>(const std::string&)> decode;
  };
  const Case cases[] = {
      {"identity", "", [](const std::string& s) { return std::optional<std::string>(s); }},
      {"gzip, deflate", "gzip", gunzip},
      {"gzip, deflate, br", "br", unbrotli},
  };
  for (const Case& c : cases) {
    auto http = client();
    // The client library would otherwise decode the body itself, and the test could not see the
    // compressed bytes.
    http->set_decompress(false);
    httplib::Headers h = headers(path, body, true);
    // Added after signing, which is fine because the signature covers path, body and timestamp but
    // no other header.
    h.emplace("Accept-Encoding", c.accept);
    auto res = http->Post(path.c_str(), h, body, "application/json");
    ASSERT_TRUE(res) << c.accept;
    EXPECT_EQ(res->get_header_value("Content-Encoding"), c.coding) << c.accept;
    // Expected for the identity answer too, since a cache must know that the choice depended on
    // the request.
    EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding");
    const auto plain = c.decode(res->body);
    ASSERT_TRUE(plain) << c.accept;
    // Parsing without exceptions yields a discarded value on bad text, so the assertion below
    // reports the case by name.
    const Json answer = Json::parse(*plain, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << c.accept;
    EXPECT_EQ(answer["result"]["conDevices"].size(), 200u);
    // 200 cameras' records repeat themselves: the coded answer is a small part of the text.
    if (*c.coding) {
      // Compression must reach more than five to one: a 100,000-byte answer has to arrive in fewer
      // than 20,000 bytes.
      EXPECT_LT(res->body.size() * 5, plain->size()) << c.accept;
    }
  }
}

// With origins per service, the regions' and gateways' URLs name ports of their own, and each
// of them serves the calls.
TEST_F(CloudSimTest, ServiceOriginsOnPortsOfTheirOwn) {
  // Replaces the simulator that SetUp started with port base 0.
  start(21000);
  const Json startup = post("/api/v1/app-startup", nullptr);
  std::set<std::string> regionOrigins;
  for (const auto& r : startup["result"]["multiSdc"]) {
    const std::string url = r["appUrl"];
    // rfind with position 0 tests for a prefix: npos means the URL does not begin with the main
    // origin.
    EXPECT_EQ(url.rfind(sim->origin(), 0), std::string::npos) << url;
    regionOrigins.insert(url.substr(0, url.find("/sdc/")));
  }
  // A set drops duplicates, so equal sizes mean that no two regions share an origin.
  EXPECT_EQ(regionOrigins.size(), startup["result"]["multiSdc"].size());
  ASSERT_EQ(signIn("alice@example.com", "secret123")["status"], "ok");
  const Json list = post(nodePath + "/v3/device-list", Json::object(), true);
  ASSERT_EQ(list["status"], "ok");
  const Json& g = list["result"]["devGenerals"][0];
  // "context" is JSON text inside a JSON string and needs a parse of its own. A camera that names
  // no region counts as "us".
  const std::string region = Json::parse(g["context"].get<std::string>())["config"].value("sdcName", "us");
  std::string sdc;
  for (const auto& r : startup["result"]["multiSdc"])
    if (r["name"] == region) sdc = r["appUrl"];
  ASSERT_FALSE(sdc.empty());
  // Takes the text after the last colon; stoi stops at the slash, so "21001/sdc/..." reads as
  // 21001.
  const int sdcPort = std::stoi(sdc.substr(sdc.rfind(':') + 1));
  const std::string path = sdc.substr(sdc.find("/sdc/")) + "/v1/dev-config";
  Json dev;
  dev["deviceId"] = g["deviceId"];
  dev["deviceType"] = g["deviceType"];
  dev["deviceMode"] = g["deviceMode"];
  Json data;
  data["devices"] = Json::array({dev});
  const std::string body = envelope(data).dump();
  // post() talks to the main port, so this call is built by hand. The path signed is the one on
  // the region's own origin.
  auto res = client(true, sdcPort)->Post(path.c_str(), headers(path, body, true), body, "application/json");
  ASSERT_TRUE(res);
  const Json config = Json::parse(res->body);
  ASSERT_EQ(config["status"], "ok") << config.dump();
  const std::string gateway = config["result"]["devices"][0]["gatewayUrl"];
  EXPECT_EQ(gateway.rfind(sim->origin(), 0), std::string::npos) << gateway;
  EXPECT_NE(std::stoi(gateway.substr(gateway.rfind(':') + 1)), sdcPort);
}

TEST_F(CloudSimTest, AlarmPathsFollowTheDeviceType) {
  ASSERT_EQ(signIn("alice@example.com", "secret123")["status"], "ok");
  Json cal;
  cal["deviceId"] = "NMBA000003";  // type 5
  cal["accessKey"] = "AKNMBA000003";
  cal["tzValue"] = "+00:00";
  // For a type 5 camera the type is a segment of the path, and the same request without it is
  // refused. The type 1 camera below uses the path without a type.
  EXPECT_EQ(post("/emc/emc-eu/v1/5/alarms-calendar", cal, true)["status"], "ok");
  EXPECT_EQ(post("/emc/emc-eu/v1/alarms-calendar", cal, true)["status"], "error");
  cal["deviceId"] = "NMBA000001";  // type 1
  cal["accessKey"] = "AKNMBA000001";
  Json days = post("/emc/emc-us/v1/alarms-calendar", cal, true);
  ASSERT_EQ(days["status"], "ok");
  EXPECT_FALSE(days["result"]["cdates"].empty());
}

TEST(Media, AlarmClipIsTsWithH264AndAac8kMono) {
  std::string error;
  const std::string ts = cloudsim::makeAlarmClip(2, error);
  ASSERT_FALSE(ts.empty()) << error;
  EXPECT_EQ(ts[0], 0x47);
  // An MPEG transport stream is a run of 188-byte packets that each begin with the sync byte 0x47.
  EXPECT_EQ(ts.size() % 188, 0u);
  const fs::path file = fs::temp_directory_path() / ("cloudsim-clip-" + std::to_string(::getpid()) + ".ts");
  // The temporary stream closes at the end of this statement, so the clip is fully on disk before
  // FFmpeg opens it.
  std::ofstream(file, std::ios::binary) << ts;
  AVFormatContext* fmt = nullptr;
  ASSERT_EQ(avformat_open_input(&fmt, file.c_str(), nullptr, nullptr), 0);
  // Reads into the packets to fill in codec parameters, such as the sample rate and channel count
  // checked below.
  ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
  bool video = false, audio = false;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVCodecParameters* p = fmt->streams[i]->codecpar;
    if (p->codec_id == AV_CODEC_ID_H264) video = true;
    if (p->codec_id == AV_CODEC_ID_AAC && p->sample_rate == 8000 && p->ch_layout.nb_channels == 1) audio = true;
  }
  avformat_close_input(&fmt);
  fs::remove(file);
  EXPECT_TRUE(video);
  EXPECT_TRUE(audio);
}

TEST(Fixture, AlarmTypesTakeTurnsAndMustBeCodes) {
  const auto f = cloudsim::parseFixture(
      R"({"accounts":[{"username":"a","devices":[{"deviceId":"D","alarms":5,"alarmTypes":["6010","5010"]}]}]})", 1e12);
  std::vector<std::string> types;
  for (const auto& a : f.accounts[0].devices[0].alarms) types.push_back(a.type);
  // Five alarms over two types wrap around: alarms 0, 2 and 4 get the first type, 1 and 3 the
  // second.
  EXPECT_EQ(types, (std::vector<std::string>{"6010", "5010", "6010", "5010", "6010"}));
  // An empty list, a bare string and a list of numbers must each throw, not fall back to a default
  // type.
  for (const char* bad : {R"([])", R"("6010")", R"([6010])"}) {
    const std::string text =
        std::string(R"({"accounts":[{"username":"a","devices":[{"deviceId":"D","alarms":2,"alarmTypes":)") + bad + "}]}]}";
    EXPECT_THROW(cloudsim::parseFixture(text, 1e12), std::runtime_error) << bad;
  }
}

// The demo world starts one camera simulator per online camera that names its site; the account
// must hold every kind of camera the screens show, and alarms over the last seven days.
TEST(Fixture, DemoAccountHasEveryKindOfCamera) {
  const std::string dir = std::getenv("NIMBRA_CLOUDSIM_FIXTURES");
  std::ifstream in(dir + "/demo.json");
  const Json raw = Json::parse(in);
  // A fixed time makes the alarm ages the same on every run.
  const long long now = 1'800'000'000'000;
  std::ifstream again(dir + "/demo.json");
  std::stringstream text;
  text << again.rdbuf();
  const auto f = cloudsim::parseFixture(text.str(), now);
  ASSERT_EQ(f.accounts.size(), 1u);
  EXPECT_EQ(f.accounts[0].username, "alice@example.com");
  EXPECT_EQ(f.accounts[0].password, "secret123");
  const auto& devices = f.accounts[0].devices;
  const auto& rawDevices = raw["accounts"][0]["devices"];
  // The loop pairs raw and parsed cameras by index, so the counts must agree first.
  ASSERT_EQ(rawDevices.size(), devices.size());
  std::set<std::string> sites, colours;
  bool ptz = false, dual = false, battery = false, doorbell = false, offline = false, shared = false;
  for (size_t i = 0; i < devices.size(); ++i) {
    const auto& d = devices[i];
    SCOPED_TRACE(d.deviceId);
    const Json& r = rawDevices[i];
    EXPECT_EQ(d.stunServers, "198.51.100.2,198.51.100.3,198.51.100.4");
    EXPECT_EQ(r.contains("sim"), d.online) << "a simulator for each online camera, none for an offline one";
    if (r.contains("sim")) {
      sites.insert(r["sim"]["site"].get<std::string>());
      EXPECT_TRUE(colours.insert(r["sim"]["color"].get<std::string>()).second) << "colours tell the cameras apart";
    }
    ASSERT_FALSE(d.alarms.empty());
    // Seven days are 604,800,000 ms, so each alarm must be later than 1,799,395,200,000. The next
    // check wants the last one in the list to be more than five days old.
    for (const auto& a : d.alarms) EXPECT_GT(std::stoll(a.cts), now - 7 * 24 * 3600 * 1000LL);
    EXPECT_LT(std::stoll(d.alarms.back().cts), now - 5 * 24 * 3600 * 1000LL) << "alarms spread over the week";
    ptz |= d.ptz;
    // The object check comes first because value() throws on a patch that is null.
    dual |= d.infoPatch.is_object() && d.infoPatch.value("/capability/dualLens"_json_pointer, "") == "1";
    battery |= d.deviceType == 4;
    doorbell |= d.deviceType == 5 && d.alarms.front().type == "6010";
    offline |= !d.online;
    shared |= d.shared && d.online;
  }
  EXPECT_EQ(sites, (std::set<std::string>{"lan", "cone", "symmetric"}));
  // The flags were gathered over the whole list, so one camera may stand for several kinds.
  EXPECT_TRUE(ptz && dual && battery && doorbell && offline && shared);
}
