// An HTTPS simulator of the camera cloud's REST interface, on loopback, for tests and the demo.
// It checks what a real cloud would check (envelope, signature, sealed password, sessions) and
// answers failures as HTTP 200 with "status" "error" and a message, as the cloud does.
#pragma once

#include "fixture.h"

#include <chrono>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cloudsim {

struct Options {
  std::string bindAddress = "127.0.0.1";
  int port = 0;                       // 0: any free port
  std::vector<int> extraPorts;        // further ports serving the same cloud (other portal origins)
  std::string publicHost;             // host of the URLs it hands out; "" = bindAddress
  std::vector<std::string> extraNames;  // further names for the server certificate
  std::string caOutPath;              // where to write the test CA (PEM); "" = nowhere
  std::string fixtureText;            // fixture JSON; used when fixturePath is empty
  std::string fixturePath;
  // Told of every accepted wake-up, with the camera's device id, on a server thread.
  std::function<void(const std::string& deviceId)> onWakeup;
  int brotliQuality = 4;              // of the answers' compression (0-11)
  // Non-zero: each service region's configuration service and each gateway gets an origin of
  // its own, as separate hosts in production: regions on consecutive ports from this one (fixture
  // order), then the gateways (order of first appearance). 0: one origin serves everything.
  int servicePortBase = 0;
};

// A deliberate misbehaviour of one endpoint, for the failure tests.
struct Fault {
  int httpStatus = 200;                 // e.g. 500, or 204 (no body)
  std::optional<std::string> rawBody;   // body sent as it stands (malformed JSON, wrong types)
  std::string contentType = "application/json";  // of rawBody (e.g. "video/mp2t" for a clip)
  Json patch;                           // JSON merge patch applied to the normal answer
  size_t hugeBytes = 0;                 // answer a valid body of this size (made when answering)
  bool silent = false;                  // never answer (until the simulator stops)
  int remaining = -1;                   // requests it applies to; -1 every one
};

struct RequestRecord {
  std::string method;
  std::string path;
  bool signatureSent = false;   // carried "Authorization" and "X-UAC-Signature"
  bool signatureValid = false;
  Json data;                    // the envelope's "data"
  Json meta;
  std::string agentTokenHeader;
  std::string error;            // the error message answered, "" on success
};

struct WakeupRecord {
  std::string deviceId, deviceMode, vendorCode;
  long long atMs = 0;
};

class CloudSim {
 public:
  explicit CloudSim(Options options);
  ~CloudSim();
  CloudSim(const CloudSim&) = delete;
  CloudSim& operator=(const CloudSim&) = delete;

  // Loads the fixture, makes the test CA, binds and starts serving. False with a reason on failure.
  bool start(std::string& error);
  void stop();

  int port() const;
  std::string origin() const;   // "https://host:port"
  std::string caPem() const;

  // Failure knobs. `endpoint` is the path's end, such as "/v1/signin" or "/v3/device-list".
  void setFault(const std::string& endpoint, Fault fault);
  void clearFaults();
  void setChallengeLifetime(std::chrono::milliseconds lifetime);
  void setSignatureWindow(std::chrono::milliseconds window);

  std::vector<RequestRecord> requests() const;
  void clearRequests();
  std::vector<WakeupRecord> wakeups() const;
  size_t sessionCount() const;
  int snapshotCount(const std::string& deviceId) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Parses one fault from the command line form "endpoint=500|204|malformed|silent|types|deep|huge".
// deep: an answer nested kDeepLevels deep; huge: an answer of kHugeBytes.
bool parseFaultSpec(const std::string& spec, std::string& endpoint, Fault& fault);

// Hostile answers, as a compromised front end or a broken proxy could send them.
constexpr size_t kDeepLevels = 100000;
constexpr size_t kHugeBytes = size_t(80) << 20;
std::string deepAnswer(size_t levels);  // valid JSON, `levels` arrays deep inside "result"
std::string hugeAnswer(size_t bytes);   // valid JSON of at least `bytes`

}  // namespace cloudsim
