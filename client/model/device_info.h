// A camera's information record from the fetch-infos answer, with the predicates and quality
// functions the screens use. Plain data, no I/O.
#pragma once

#include "model/json_read.h"

#include <QProperty>

#include <memory>

class Base : public FlatRecord {
 public:
  Base();
  static Base fromJson(const Json& json);
  QString deviceId() const { return get("deviceId"); }
  QString aliasName() const { return get("aliasName"); }
  QString snapshotUrl() const { return get("snapshotUrl"); }
  QString accessKey() const { return get("accessKey"); }
  QString onlineStatus() const { return get("onlineStatus"); }  // "1" offline, "2" online
  QString chargeStatus() const { return get("chargeStatus"); }
  QString batteryCapacity() const { return get("batteryCapacity"); }
  QString deviceType() const { return get("deviceType"); }
  QString deviceMode() const { return get("deviceMode"); }
  QString vendorCode() const { return get("vendorCode"); }

  // Sets "snapshotUrl" and the observable together (thumbnail refresh).
  void setSnapshotUrl(const QString& url);

  // The thumbnail URL for views to watch: "" when there is none. Shared by copies of the record.
  std::shared_ptr<QProperty<QString>> snapshotUrlObs = std::make_shared<QProperty<QString>>(QString(""));
};

class Capability : public FlatRecord {
 public:
  Capability();
  static Capability fromJson(const Json& json);
};

class TimeConfig : public FlatRecord {
 public:
  TimeConfig();
  static TimeConfig fromJson(const Json& json);
  QString tzName() const { return get("tzName"); }
  QString tzValue() const { return get("tzValue"); }
};

class ProtectionPlanBean : public FlatRecord {
 public:
  ProtectionPlanBean();
  static ProtectionPlanBean fromJson(const Json& json);
  // "validTsEnd" is a decimal integer and now (ms since 1970) is strictly below it.
  bool isValid(qint64 nowMs) const;
  bool isValid() const;
};

class NetworkInfoBean : public FlatRecord {
 public:
  NetworkInfoBean();
  static NetworkInfoBean fromJson(const Json& json);
};

class FeedConfig : public FlatRecord {
 public:
  FeedConfig();
  static FeedConfig fromJson(const Json& json);
};

class Info {
 public:
  std::optional<Base> base;
  std::optional<Capability> capability;
  std::optional<TimeConfig> timeConfig;
  std::optional<ProtectionPlanBean> protectionPlan;
  std::optional<NetworkInfoBean> networkConfig;
  std::optional<FeedConfig> feedConfig;
  static Info fromJson(const Json& json);
  Json toJson() const;
};

class DeviceInfo {
 public:
  QString did;                       // the wake-up id
  std::optional<qint64> dtype;
  QString deviceId;                  // joins all account lists
  std::optional<qint64> deviceType;
  std::optional<Info> info;

  static DeviceInfo fromJson(const Json& json);
  Json toJson() const;

  bool isSupportPtz() const;
  bool isCharging() const;
  bool isSupportSoundDetect() const;
  bool isSupportHumanoid() const;
  bool isCloudSupportAI() const;
  bool isSupportAI() const;
  bool isSupportFilter() const;
  bool isFoodShortage() const;

  // Quality codes in the order of the "qualities" entries; [1] when an entry's code is not an
  // integer; empty when there is no list.
  std::vector<int> getQualities() const;
  // The largest code; for a camera without a quality list the lowest code, 1.
  int getDefultQuality() const;
  // The camera's own label for the code, else the fixed label ("HD", "FHD", ... "SD").
  static QString getQualityText(const QString& deviceId, int quality);
  static QString fixedQualityText(int quality);

 private:
  const Capability* cap() const;
  const Base* base() const;
};

class DeviceInfoBean {
 public:
  std::optional<std::vector<DeviceInfo>> infos;
  static DeviceInfoBean fromJson(const Json& json);
  Json toJson() const;
};
