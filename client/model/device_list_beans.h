// Answers of the device list and the device configuration calls (typed members: a wrong JSON
// type fails the decoding).
#pragma once

#include "model/json_read.h"

// The account's binding of one camera.
class ConDevices : public FlatRecord {
 public:
  ConDevices();
  static ConDevices fromJson(const Json& json);
  QString deviceId() const { return get("deviceId"); }
  QString aliasName() const { return get("aliasName"); }
  std::optional<qint64> deviceType() const { return getInt("deviceType"); }
  std::optional<qint64> conType() const { return getInt("conType"); }
  std::optional<qint64> conStatus() const { return getInt("conStatus"); }
  bool isShare() const { return conType() == 1; }
};

// The general record of one camera.
class DevGenerals : public FlatRecord {
 public:
  DevGenerals();
  static DevGenerals fromJson(const Json& json);
  QString deviceId() const { return get("deviceId"); }
  std::optional<qint64> deviceType() const { return getInt("deviceType"); }
  QString deviceMode() const { return get("deviceMode"); }
  QString vendorCode() const { return get("vendorCode"); }
  QString context() const { return get("context"); }
};

class DeviceListBean {
 public:
  std::optional<std::vector<ConDevices>> conDevices;
  std::optional<std::vector<DevGenerals>> devGenerals;
  static DeviceListBean fromJson(const Json& json);
  Json toJson() const;
};

// The service addresses of one camera.
class DeviceConfig : public FlatRecord {
 public:
  DeviceConfig();
  static DeviceConfig fromJson(const Json& json);
  QString deviceId() const { return get("deviceId"); }
  std::optional<qint64> deviceType() const { return getInt("deviceType"); }
  QString appKeepAliveUrl() const { return get("appKeepAliveUrl"); }
  QString devEmcUrl() const { return get("devEmcUrl"); }
  QString stunServers() const { return get("stunServers"); }
  QString gatewayUrl() const { return get("gatewayUrl"); }
  QString emcUrl() const { return get("emcUrl"); }
};

class DeviceConfigBean {
 public:
  std::optional<std::vector<DeviceConfig>> devices;
  static DeviceConfigBean fromJson(const Json& json);
  Json toJson() const;
};
