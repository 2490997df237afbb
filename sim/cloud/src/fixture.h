// Test accounts of the cloud simulator, read from a JSON fixture file.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace cloudsim {

using Json = nlohmann::ordered_json;

struct AlarmSpec {
  std::string cts;       // milliseconds since 1970 as text; names the clip
  std::string type;      // "5010", "5012", "5013", "4030", "6010"
  std::string cdate;     // yyyyMMdd
  std::string ctime;     // yyyyMMddHHmmss
  std::vector<std::string> cognitives;  // AI detection types
};

struct DeviceSpec {
  std::string deviceId;
  std::string alias;
  std::string region;          // service region name; "" leaves "sdcName" out of the context
  std::string gateway = "gw-1";
  std::string emc = "emc-1";
  std::string deviceMode = "IPC";
  std::string vendorCode = "QRV";
  std::string accessKey;
  std::string qualities = "2:1280:720:HD,5:1920:1080:FHD";
  std::string stunServers = "127.0.0.1:60722";
  int deviceType = 1;
  int battery = -1;            // percent, -1 for mains-powered
  bool charging = false;
  bool online = true;
  bool shared = false;
  bool ptz = false;
  Json infoPatch;              // merge patch applied to the generated information record
  std::vector<AlarmSpec> alarms;
};

struct Account {
  std::string username;        // an e-mail address or a prefixed phone number
  std::string password;
  std::string node = "node-1";
  std::string alias;
  std::string region = "US";
  std::string continent = "NA";
  std::string phone;
  std::string signToken;       // fixed sign token, or "" for a fresh random one per session
  std::string uid;
  std::vector<DeviceSpec> devices;
};

struct Region {
  std::string name;
  std::vector<std::string> regionOpts;
};

struct Fixture {
  std::string vendorCode = "QRV";
  std::string appName = "corvane";
  std::string defaultNode = "node-1";
  std::vector<Region> regions;
  std::vector<Account> accounts;
};

// Reads a fixture from JSON text; throws std::runtime_error with a readable reason.
Fixture parseFixture(const std::string& text, long long nowMs);
Fixture loadFixtureFile(const std::string& path, long long nowMs);

}  // namespace cloudsim
