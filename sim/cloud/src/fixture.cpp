/*
 * Builds the simulator's accounts, devices and alarms from JSON text. loadFixtureFile reads a file
 * and hands its text to parseFixture, which takes the root fields first, then the regions, then
 * each account with its listed and generated devices. Scalar fields pass through str, num and
 * flag, which fall back to a default or stop the load through fail, naming the place. A running
 * salt goes from parseFixture down to makeAlarms, so that devices get different alarm times. Those
 * times count back from the caller's nowMs, so the same text and nowMs give the same fixture.
 */
#include "fixture.h"

#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cloudsim {

namespace {

// Being noreturn, it lets callers go on as if their check had passed.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw std::runtime_error("fixture: " + where + ": " + what);
}

// A missing key and an explicit null both give dflt, while an empty string counts as given and is
// returned. The contains test must come first, because operator[] on a const Json may not be used
// with a missing key.
std::string str(const Json& o, const char* key, const std::string& where, std::string dflt = {}) {
  if (!o.contains(key) || o[key].is_null()) return dflt;
  if (!o[key].is_string()) fail(where, std::string("\"") + key + "\" must be a string");
  return o[key].get<std::string>();
}

// Only JSON integers pass; 3.0 is refused like a string would be.
long long num(const Json& o, const char* key, const std::string& where, long long dflt) {
  if (!o.contains(key) || o[key].is_null()) return dflt;
  if (!o[key].is_number_integer()) fail(where, std::string("\"") + key + "\" must be an integer");
  return o[key].get<long long>();
}

bool flag(const Json& o, const char* key, const std::string& where, bool dflt) {
  if (!o.contains(key) || o[key].is_null()) return dflt;
  if (!o[key].is_boolean()) fail(where, std::string("\"") + key + "\" must be true or false");
  return o[key].get<bool>();
}

// The division drops the milliseconds, and gmtime_r keeps the text independent of the machine's
// time zone: 1700000000123 with "%Y%m%d%H%M%S" gives "20231114221320".
std::string utcText(long long ms, const char* fmt) {
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, fmt, &tm);
  return buf;
}

// All three time fields derive from one ms, so they agree. Both tables have five entries, so i
// picks a fixed pair: 7 % 5 = 2 gives "5013" with vehicle and pet.
AlarmSpec makeAlarm(long long ms, size_t i) {
  static const char* kTypes[] = {"5010", "5012", "5013", "4030", "6010"};
  static const std::vector<std::vector<std::string>> kCognitives = {
      {"humanoid"}, {}, {"vehicle", "pet"}, {"face"}, {"package"}};
  AlarmSpec a;
  a.cts = std::to_string(ms);
  a.type = kTypes[i % 5];
  a.cdate = utcText(ms, "%Y%m%d");
  a.ctime = utcText(ms, "%Y%m%d%H%M%S");
  a.cognitives = kCognitives[i % kCognitives.size()];
  return a;
}

// N alarms spread over the last days, newest first, distinct per device.
std::vector<AlarmSpec> makeAlarms(size_t count, long long nowMs, size_t salt) {
  std::vector<AlarmSpec> out;
  for (size_t i = 0; i < count; ++i) {
    // Alarms lie five hours apart, and the salt adds a shift of 0 to 599 seconds. With i = 2 and
    // salt = 3 the alarm is 36,000,000 + 3,000 + 60,123 ms before nowMs; even the newest is over a
    // minute old.
    const long long ms = nowMs - static_cast<long long>(i) * 5 * 3600 * 1000LL -
                         static_cast<long long>(salt % 600) * 1000 - 60000 - 123;
    // The salt also shifts the cycle of types, so neighbouring devices start with different ones.
    out.push_back(makeAlarm(ms, i + salt));
  }
  return out;
}

// Only deviceId is required. The salt affects alarms given as a count; alarms given as a list are
// taken as written.
DeviceSpec parseDevice(const Json& d, const std::string& where, long long nowMs, size_t salt) {
  if (!d.is_object()) fail(where, "a device must be an object");
  DeviceSpec s;
  s.deviceId = str(d, "deviceId", where);
  if (s.deviceId.empty()) fail(where, "\"deviceId\" is required");
  s.alias = str(d, "alias", where, s.deviceId);
  // An explicit "" survives here, since str replaces only a missing or null value.
  s.region = str(d, "region", where, "us");
  // Passing the member's own value as the default keeps the initializers in DeviceSpec as the
  // single place for it.
  s.gateway = str(d, "gateway", where, s.gateway);
  s.emc = str(d, "emc", where, s.emc);
  s.deviceMode = str(d, "deviceMode", where, s.deviceMode);
  s.vendorCode = str(d, "vendorCode", where, s.vendorCode);
  s.accessKey = str(d, "accessKey", where, "AK" + s.deviceId);
  s.qualities = str(d, "qualities", where, s.qualities);
  s.stunServers = str(d, "stunServers", where, s.stunServers);
  s.deviceType = static_cast<int>(num(d, "deviceType", where, 1));
  s.battery = static_cast<int>(num(d, "battery", where, -1));
  s.charging = flag(d, "charging", where, false);
  s.online = flag(d, "online", where, true);
  s.shared = flag(d, "shared", where, false);
  s.ptz = flag(d, "ptz", where, false);
  if (d.contains("info")) s.infoPatch = d["info"];
  if (d.contains("alarms")) {
    const Json& a = d["alarms"];
    if (a.is_number_integer()) {
      s.alarms = makeAlarms(static_cast<size_t>(a.get<long long>()), nowMs, salt);
      // "alarmTypes": the type codes that counted alarms take in turn (a doorbell's visitor calls).
      if (d.contains("alarmTypes")) {
        const Json& types = d["alarmTypes"];
        // An empty list must be refused, because the cycling below takes the index modulo its
        // size.
        if (!types.is_array() || types.empty()) fail(where, "\"alarmTypes\" must be a list of type codes");
        for (const auto& t : types)
          if (!t.is_string()) fail(where, "\"alarmTypes\" must be a list of type codes");
        // Only the type is replaced, the cognitives stay as makeAlarm set them. Two codes A and B
        // over five alarms give A, B, A, B, A.
        for (size_t i = 0; i < s.alarms.size(); ++i) s.alarms[i].type = types[i % types.size()].get<std::string>();
      }
    } else if (a.is_array()) {
      for (const auto& e : a) {
        AlarmSpec al;
        // The time fields are not derived from one another here: one left out stays empty.
        al.cts = str(e, "cts", where);
        al.type = str(e, "type", where, "5010");
        al.cdate = str(e, "cdate", where);
        al.ctime = str(e, "ctime", where);
        if (e.contains("cognitives"))
          for (const auto& c : e["cognitives"]) al.cognitives.push_back(c.get<std::string>());
        s.alarms.push_back(al);
      }
    } else {
      fail(where, "\"alarms\" must be a count or a list");
    }
  }
  return s;
}

}  // namespace

Fixture parseFixture(const std::string& text, long long nowMs) {
  Json root;
  // Parse errors are rethrown through fail, so callers see the same exception type and prefix as
  // for other bad input.
  try {
    root = Json::parse(text);
  } catch (const std::exception& e) {
    fail("JSON", e.what());
  }
  if (!root.is_object()) fail("top level", "must be an object");
  Fixture f;
  f.vendorCode = str(root, "vendorCode", "top level", f.vendorCode);
  f.appName = str(root, "appName", "top level", f.appName);
  // Must be read before the accounts, which take it as the default for their node.
  f.defaultNode = str(root, "defaultNode", "top level", f.defaultNode);
  if (root.contains("regions")) {
    for (const auto& r : root["regions"]) {
      Region region;
      region.name = str(r, "name", "region");
      if (r.contains("regionOpts"))
        for (const auto& o : r["regionOpts"]) region.regionOpts.push_back(o.get<std::string>());
      f.regions.push_back(region);
    }
  }
  // The fallback region carries the same name that devices get when they give none.
  if (f.regions.empty()) f.regions.push_back({"us", {"US"}});
  if (!root.contains("accounts") || !root["accounts"].is_array()) fail("top level", "\"accounts\" list is required");
  // Runs on across accounts and is never reset; each listed or generated device uses up one value.
  size_t salt = 0;
  for (const auto& a : root["accounts"]) {
    Account acc;
    acc.username = str(a, "username", "account");
    const std::string where = "account " + acc.username;
    if (acc.username.empty()) fail("account", "\"username\" is required");
    acc.password = str(a, "password", where);
    acc.node = str(a, "node", where, f.defaultNode);
    acc.alias = str(a, "alias", where, acc.username);
    acc.region = str(a, "region", where, acc.region);
    acc.continent = str(a, "continent", where, acc.continent);
    acc.phone = str(a, "phone", where);
    acc.signToken = str(a, "signToken", where);
    // The account is appended only at the end of the loop, so the size counts the earlier ones and
    // the first gets "uid-1".
    acc.uid = str(a, "uid", where, "uid-" + std::to_string(f.accounts.size() + 1));
    if (a.contains("devices"))
      for (const auto& d : a["devices"]) acc.devices.push_back(parseDevice(d, where, nowMs, salt++));
    // Generated devices are added after the listed ones, so an account may have both.
    if (a.contains("generate")) {
      const Json& g = a["generate"];
      const long long count = num(g, "count", where, 0);
      const long long gateways = num(g, "gateways", where, 1);
      const std::string prefix = str(g, "prefix", where, "GEN");
      const long long alarms = num(g, "alarms", where, 0);
      const long long offlineEvery = num(g, "offlineEvery", where, 9);  // 0: every camera online
      std::vector<std::string> regions;
      if (g.contains("regions"))
        for (const auto& r : g["regions"]) regions.push_back(r.get<std::string>());
      if (regions.empty()) regions.push_back("us");
      for (long long i = 0; i < count; ++i) {
        DeviceSpec s;
        char id[32];
        // Numbers start at 1 and are padded to six digits: "GEN000001". The buffer holds 31
        // characters, so a prefix of up to 25 leaves room for six digits.
        std::snprintf(id, sizeof id, "%s%06lld", prefix.c_str(), i + 1);
        s.deviceId = id;
        s.alias = "Camera " + std::to_string(i + 1);
        s.region = regions[static_cast<size_t>(i) % regions.size()];
        // With three gateways, cameras 1 to 4 get gw-1, gw-2, gw-3 and gw-1. Zero or less counts
        // as one, which avoids a modulo by zero.
        s.gateway = "gw-" + std::to_string(i % (gateways > 0 ? gateways : 1) + 1);
        s.emc = "emc-" + s.region;
        s.accessKey = "AK" + s.deviceId;
        s.deviceType = static_cast<int>(i % 7);
        // Types 3 to 6 run on battery with 20 to 99 percent; the others keep -1.
        if (s.deviceType >= 3) s.battery = static_cast<int>(20 + i % 80);
        // With 9, the cameras with i = 8, 17, 26 and so on are offline; with 1, all of them are.
        s.online = offlineEvery <= 0 || i % offlineEvery != offlineEvery - 1;
        s.alarms = makeAlarms(static_cast<size_t>(alarms), nowMs, salt++);
        acc.devices.push_back(s);
      }
    }
    f.accounts.push_back(std::move(acc));
  }
  return f;
}

Fixture loadFixtureFile(const std::string& path, long long nowMs) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("fixture: cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return parseFixture(ss.str(), nowMs);
}

}  // namespace cloudsim
