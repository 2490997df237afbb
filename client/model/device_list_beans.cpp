#include "model/device_list_beans.h"

namespace {

constexpr auto S = FieldKind::String;
constexpr auto I = FieldKind::Integer;

constexpr FieldDef kConDevices[] = {{"deviceId", S}, {"aliasName", S}, {"deviceType", I}, {"shares", I},
                                    {"conType", I},  {"conStatus", I}, {"bindStatus", S}, {"conTs", I}};
constexpr FieldDef kDevGenerals[] = {
    {"master", S},     {"deviceId", S},     {"deviceType", I},   {"deviceMode", S}, {"vendorCode", S},
    {"prodName", S},   {"context", S},      {"activeTime", I},   {"markTime", I},   {"accessPubKey", S},
    {"accessPriKey", S}, {"oriNode", S},    {"bindNode", S}};
constexpr FieldDef kDeviceConfig[] = {
    {"devSdcUrl", S},       {"appSdcUrl", S},   {"sdcName", S},       {"deviceId", S},
    {"deviceType", I},      {"_uts", S},        {"appKeepAliveUrl", S}, {"continent", S},
    {"country", S},         {"devCloudStorUrl", S}, {"devEmcUrl", S}, {"devGatewayUrl", S},
    {"devKeepAliveUrl", S}, {"p2ps", S},        {"region", S},        {"stunServers", S},
    {"tunnelUrl", S},       {"zone", S},        {"gatewayUrl", S},    {"cloudStorUrl", S},
    {"emcUrl", S},          {"keepAliveUrl", S}};

}  // namespace

ConDevices::ConDevices() : FlatRecord(kConDevices) {}
ConDevices ConDevices::fromJson(const Json& json) {
  ConDevices c;
  c.read(json);
  return c;
}

DevGenerals::DevGenerals() : FlatRecord(kDevGenerals) {}
DevGenerals DevGenerals::fromJson(const Json& json) {
  DevGenerals g;
  g.read(json);
  return g;
}

DeviceListBean DeviceListBean::fromJson(const Json& json) {
  DeviceListBean b;
  b.conDevices = jsonread::list<ConDevices>(json, "conDevices");
  b.devGenerals = jsonread::list<DevGenerals>(json, "devGenerals");
  return b;
}

Json DeviceListBean::toJson() const {
  Json j = Json::object();
  jsonread::putList(j, "conDevices", conDevices);
  jsonread::putList(j, "devGenerals", devGenerals);
  return j;
}

DeviceConfig::DeviceConfig() : FlatRecord(kDeviceConfig) {}
DeviceConfig DeviceConfig::fromJson(const Json& json) {
  DeviceConfig c;
  c.read(json);
  return c;
}

DeviceConfigBean DeviceConfigBean::fromJson(const Json& json) {
  DeviceConfigBean b;
  b.devices = jsonread::list<DeviceConfig>(json, "devices");
  return b;
}

Json DeviceConfigBean::toJson() const {
  Json j = Json::object();
  jsonread::putList(j, "devices", devices);
  return j;
}
