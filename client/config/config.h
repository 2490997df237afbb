#pragma once

#include <QString>
#include <memory>
#include <vector>

// Cloud models, defined with the cloud client (client/model). The account state only holds them.
class SignInBean;
class MultiSdc;
class ConDevices;
class DevGenerals;
class DeviceConfig;
class DeviceInfo;

// Process-wide account state. Everything starts empty (a null QString, a null pointer); every
// writer assigns a whole value. Lists are matched with each other by device id.
struct Config {
  // Set each time the sign-in screen's controller starts; never cleared.
  static inline QString agentName;
  static inline QString agentToken;

  // Set by sign-in and the device-list load; cleared at sign-out (clearAccount).
  static inline QString userName;
  static inline std::shared_ptr<std::vector<MultiSdc>> multiSdcList;
  static inline std::shared_ptr<SignInBean> signInInfo;
  static inline std::shared_ptr<std::vector<ConDevices>> conDevices;
  static inline std::shared_ptr<std::vector<DevGenerals>> devGenerals;
  static inline std::shared_ptr<std::vector<DeviceConfig>> deviceConfigs;
  static inline std::shared_ptr<std::vector<DeviceInfo>> deviceInfos;
  // Raised each time a load replaces the contents of `deviceInfos` in place (the list object
  // stays): whoever copies from the list sees by it that the records changed. Never lowered.
  static inline quint64 deviceInfosVersion = 0;

  // Sign-out: drops the user and the account's lists, in this order. Agent name and token and
  // the learnt URLs stay.
  static void clearAccount();

  // The crash folder and the default download root, below the working directory ("/" paths).
  // Computed once, at first use.
  static const QString& logCacheDir();
  static const QString& defaultCacheDir();
};
