#include "model/device_info.h"

#include "config/config.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace {

constexpr auto T = FieldKind::Text;
constexpr auto S = FieldKind::String;

constexpr FieldDef kBase[] = {
    {"deviceId", S}, {"whiteBalance", T}, {"freqValue", T}, {"nightMode", T}, {"orientationValue", T},
    {"aliasName", T}, {"snapshotUrl", T}, {"snapshotTs", T}, {"tzManualAdjust", T}, {"accessKey", T},
    {"channelId", T}, {"city", T}, {"connReadyTime", T}, {"continent", T}, {"country", T},
    {"deviceMode", T}, {"deviceType", T}, {"endpoint", T}, {"fwVersion", T},
    {"lastCamAlarmResReqStorMode", T}, {"lastCamAlarmResReqTime", S},
    {"lastCamCloudstorResReqStorMode", T}, {"lastCamCloudstorResReqTime", T},
    {"lastCamSnapshotResReqStorMode", T}, {"lastCamSnapshotResReqTime", S}, {"lastPingTime", T},
    {"masterUid", T}, {"newFwVersion", T}, {"onlineModified", T}, {"onlineModifier", T},
    {"onlineStatus", T}, {"prodName", T}, {"remoteAddr", T}, {"subdivision1", T}, {"tunnelTopic", T},
    {"vendorCode", T}, {"websocketFD", T}, {"wssPingInterval", T}, {"zone", T}, {"aclid", T},
    {"chargeStatus", T}, {"batteryCapacity", T}};
static_assert(std::size(kBase) == 42);

// "siren  " really is the word followed by two blanks: the cloud names the member so.
constexpr FieldDef kCapability[] = {
    {"networkConfig", T}, {"qualities", T}, {"ptz", T}, {"autoTrack", T}, {"pirDetect", T},
    {"voiceDetect", T}, {"duplexVoice", T}, {"localStorageTypes", T}, {"battery", T},
    {"encryptMode", T}, {"diagnose", T}, {"onvif", T}, {"indicatorLightCtl", T}, {"pelco", T},
    {"newtz", T}, {"localStorRmt", T}, {"whiteLightCtl", T}, {"detectEnhance", T}, {"localRtsp", T},
    {"rtmp", T}, {"cognitiveTypes", T}, {"manualNightVersion", T}, {"floodlight", T}, {"siren  ", T},
    {"genAlarmThumb", T}, {"floodlightBrightCtrl", T}, {"privateBase", T}, {"localStorFullDay", T},
    {"cloudStorFullDay", T}, {"rtmpStopBySession", T}, {"feeding", T}, {"nightVisionColorCtrl", T},
    {"cloudStorageModes", T}, {"hibernate", T}, {"mic", T}, {"opticalZoom", T}, {"privLiveStream", T},
    {"speaker", T}, {"variFocus", T}, {"wlanOnlineSet", T}, {"soundDetect", T},
    {"insideCognitiveTypes", T}, {"dualLens", T}, {"dualLensZoomVerge", T}};
static_assert(std::size(kCapability) == 44);

constexpr FieldDef kTimeConfig[] = {{"autoAdjust", T}, {"dst", T},      {"tzDistrict", T}, {"tzGmt", T},
                                    {"tzName", T},     {"tzString", T}, {"tzUtc", T},      {"tzValue", T}};
constexpr FieldDef kProtectionPlan[] = {{"alarmRek", T}, {"validTsEnd", T}};
constexpr FieldDef kNetwork[] = {
    {"ethMac", T}, {"localDirectProbeUrl", T}, {"localIp", T}, {"wanIp", T}, {"wlanMac", T},
    {"ssid", T}, {"netLinkType", T}, {"wifiSignal", T}, {"wifiRssi", T}, {"ipConfigMode", T},
    {"dnsServers", T}, {"localIpMask", T}, {"gatewayIp", T}, {"cellularSignal", T}, {"cellularRssi", T}};
static_assert(std::size(kNetwork) == 15);
constexpr FieldDef kFeed[] = {{"feedRemain", T}};

// A whole decimal integer, no sign other than "-", no blanks.
std::optional<qint64> decimal(const QString& s) {
  bool ok = false;
  const qint64 v = s.toLongLong(&ok, 10);
  if (!ok || s.isEmpty() || s.trimmed() != s || s.startsWith(QLatin1Char('+'))) return std::nullopt;
  return v;
}

template <typename T>
void putObject(Json& j, const char* key, const std::optional<T>& v) {
  if (v) j[key] = v->toJson();
}

}  // namespace

Base::Base() : FlatRecord(kBase) {}
Base Base::fromJson(const Json& json) {
  Base b;
  b.read(json);
  b.snapshotUrlObs->setValue(b.snapshotUrl().isNull() ? QString("") : b.snapshotUrl());
  return b;
}
void Base::setSnapshotUrl(const QString& url) {
  set("snapshotUrl", url);
  snapshotUrlObs->setValue(url.isNull() ? QString("") : url);
}

Capability::Capability() : FlatRecord(kCapability) {}
Capability Capability::fromJson(const Json& json) {
  Capability c;
  c.read(json);
  return c;
}

TimeConfig::TimeConfig() : FlatRecord(kTimeConfig) {}
TimeConfig TimeConfig::fromJson(const Json& json) {
  TimeConfig t;
  t.read(json);
  return t;
}

ProtectionPlanBean::ProtectionPlanBean() : FlatRecord(kProtectionPlan) {}
ProtectionPlanBean ProtectionPlanBean::fromJson(const Json& json) {
  ProtectionPlanBean p;
  p.read(json);
  return p;
}
bool ProtectionPlanBean::isValid(qint64 nowMs) const {
  const auto end = decimal(get("validTsEnd"));
  return end && nowMs < *end;
}
bool ProtectionPlanBean::isValid() const { return isValid(QDateTime::currentMSecsSinceEpoch()); }

NetworkInfoBean::NetworkInfoBean() : FlatRecord(kNetwork) {}
NetworkInfoBean NetworkInfoBean::fromJson(const Json& json) {
  NetworkInfoBean n;
  n.read(json);
  return n;
}

FeedConfig::FeedConfig() : FlatRecord(kFeed) {}
FeedConfig FeedConfig::fromJson(const Json& json) {
  FeedConfig f;
  f.read(json);
  return f;
}

Info Info::fromJson(const Json& json) {
  Info i;
  i.base = jsonread::object<Base>(json, "base");
  i.capability = jsonread::object<Capability>(json, "capability");
  i.timeConfig = jsonread::object<TimeConfig>(json, "timeConfig");
  i.protectionPlan = jsonread::object<ProtectionPlanBean>(json, "protectionPlan");
  i.networkConfig = jsonread::object<NetworkInfoBean>(json, "networkConfig");
  i.feedConfig = jsonread::object<FeedConfig>(json, "feedConfig");
  return i;
}

Json Info::toJson() const {
  Json j = Json::object();
  putObject(j, "base", base);
  putObject(j, "capability", capability);
  putObject(j, "timeConfig", timeConfig);
  putObject(j, "protectionPlan", protectionPlan);
  putObject(j, "networkConfig", networkConfig);
  putObject(j, "feedConfig", feedConfig);
  return j;
}

DeviceInfo DeviceInfo::fromJson(const Json& json) {
  DeviceInfo d;
  d.did = jsonread::string(json, "did");
  d.dtype = jsonread::integer(json, "dtype");
  d.deviceId = jsonread::string(json, "deviceId");
  d.deviceType = jsonread::integer(json, "deviceType");
  d.info = jsonread::object<Info>(json, "info");
  return d;
}

Json DeviceInfo::toJson() const {
  Json j;
  j["did"] = jsonread::str(did);
  j["dtype"] = jsonread::num(dtype);
  j["deviceId"] = jsonread::str(deviceId);
  j["deviceType"] = jsonread::num(deviceType);
  putObject(j, "info", info);
  return j;
}

const Capability* DeviceInfo::cap() const {
  return info && info->capability ? &*info->capability : nullptr;
}
const Base* DeviceInfo::base() const { return info && info->base ? &*info->base : nullptr; }

bool DeviceInfo::isSupportPtz() const { return cap() && cap()->get("ptz") == QLatin1String("1"); }
bool DeviceInfo::isCharging() const { return base() && base()->chargeStatus() == QLatin1String("1"); }
bool DeviceInfo::isSupportSoundDetect() const {
  return cap() && cap()->get("soundDetect") == QLatin1String("1");
}
bool DeviceInfo::isSupportHumanoid() const {
  return cap() && !cap()->get("cognitiveTypes").isNull() &&
         cap()->get("cognitiveTypes").split(QLatin1Char(',')).contains(QLatin1String("humanoid"));
}
bool DeviceInfo::isCloudSupportAI() const {
  return info && info->protectionPlan && info->protectionPlan->isValid() &&
         info->protectionPlan->get("alarmRek") == QLatin1String("true");
}
bool DeviceInfo::isSupportAI() const {
  return isCloudSupportAI() || (cap() && !cap()->get("insideCognitiveTypes").isNull());
}
bool DeviceInfo::isSupportFilter() const {
  return isSupportAI() || isSupportHumanoid() || isSupportSoundDetect() ||
         (base() && base()->deviceType() == QLatin1String("5"));
}
bool DeviceInfo::isFoodShortage() const {
  if (!info || !info->feedConfig) return false;
  QString remain = info->feedConfig->get("feedRemain");
  if (remain.isNull()) remain = QStringLiteral("0");
  const auto v = decimal(remain);
  return v && *v < 100;
}

std::vector<int> DeviceInfo::getQualities() const {
  if (!cap() || cap()->get("qualities").isNull()) return {};
  std::vector<int> out;
  for (const QString& entry : cap()->get("qualities").split(QLatin1Char(','))) {
    const auto code = decimal(entry.section(QLatin1Char(':'), 0, 0));
    if (!code || *code < INT_MIN || *code > INT_MAX) return {1};
    out.push_back(static_cast<int>(*code));
  }
  return out;
}

int DeviceInfo::getDefultQuality() const {
  const auto q = getQualities();
  return q.empty() ? 1 : *std::max_element(q.begin(), q.end());
}

QString DeviceInfo::fixedQualityText(int quality) {
  switch (quality) {
    case 2: return QStringLiteral("HD");
    case 5: return QStringLiteral("FHD");
    case 6: return QStringLiteral("2K");
    case 7: return QStringLiteral("2.5K");
    case 8: return QStringLiteral("5m");
    case 9: return QStringLiteral("6m");
    case 10: return QStringLiteral("4K");
    default: return QStringLiteral("SD");
  }
}

QString DeviceInfo::getQualityText(const QString& deviceId, int quality) {
  if (Config::deviceInfos) {
    for (const DeviceInfo& d : *Config::deviceInfos) {
      if (d.deviceId != deviceId) continue;
      if (!d.cap() || d.cap()->get("qualities").isNull()) break;
      // Any entry that cannot be read on the way to the match gives the fixed label.
      for (const QString& entry : d.cap()->get("qualities").split(QLatin1Char(','))) {
        const QStringList fields = entry.split(QLatin1Char(':'));
        const auto code = decimal(fields.value(0));
        if (!code) {
          qDebug() << "quality entry without a code:" << entry;
          break;
        }
        if (*code != quality) continue;
        if (fields.size() < 4) {
          qDebug() << "quality entry without a label field:" << entry;
          break;
        }
        if (!fields[3].isEmpty()) return fields[3];
      }
      break;
    }
  }
  return fixedQualityText(quality);
}

DeviceInfoBean DeviceInfoBean::fromJson(const Json& json) {
  DeviceInfoBean b;
  b.infos = jsonread::list<DeviceInfo>(json, "infos");
  return b;
}

Json DeviceInfoBean::toJson() const {
  Json j = Json::object();
  jsonread::putList(j, "infos", infos);
  return j;
}
