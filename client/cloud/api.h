// The cloud calls of the client: sign-in and sign-out, the device-list load and the device
// services, and the alarm calls. None of them throws; failures reach the handlers as text.
#pragma once

#include "cloud/http_manager.h"
#include "model/alarms.h"
#include "model/device_info.h"
#include "model/device_list_beans.h"
#include "model/sign_in_beans.h"

#include <functional>
#include <memory>

class Api {
 public:
  using Error = std::function<void(const QString&)>;
  using Done = std::function<void()>;

  // ---- sign-in -------------------------------------------------------------------------------
  static void signIn(const QString& userName, const QString& password, const QString& crCode,
                     const QString& ctCode, Error onError, std::function<void(const SignInBean&)> onSuccess);
  static void signout(Done done);
  static bool isEmailAddress(const QString& userName);

  // ---- devices -------------------------------------------------------------------------------
  static void getDeviceList(Done done, Error onError,
                            std::function<void(const std::shared_ptr<std::vector<DeviceInfo>>&)> onSuccess);
  static void requestDeviceConfig(const QString& url, const std::vector<QString>& deviceIds,
                                  const std::vector<DevGenerals>& generals, HttpManager::PostCallback done);
  static void requestDeviceInfo(const QString& url, const std::vector<ConDevices>& bindings,
                                HttpManager::PostCallback done);
  // Opens ahead the connections that the device-list load will want: to the account's node, to
  // each region's configuration service and to the gateways of the last load.
  static void preconnectDeviceServices();
  static void requestPreview(const QString& deviceId);
  static void wakeUp(const QString& appKeepAliveUrl, const QString& did, const QString& deviceMode,
                     const QString& vendorCode);

  // ---- alarms --------------------------------------------------------------------------------
  using AlarmsHandler = std::function<void(const std::optional<std::vector<Alarms>>&)>;
  static void getAlarmSurvey(const std::shared_ptr<CancelToken>& cancelToken, Done done, Error onError,
                             AlarmsHandler onSuccess);
  static void getAlarmList(const QString& deviceId, const QString& cdate, Done done, Error onError,
                           AlarmsHandler onSuccess);
  static void getAlarmCalendar(const QString& deviceId, std::function<void(const std::vector<QString>&)> onSuccess);
  static void deleteAlarms(const QString& deviceId, const QString& cdate, const std::vector<QString>& ctss,
                           Done completed = nullptr);
  // The same removal, telling whether the cloud removed them (with its message when not).
  static void removeAlarms(const QString& deviceId, const QString& cdate, const std::vector<QString>& ctss,
                           std::function<void(const ResponseBean&)> outcome);
  static void download(const QString& url, const QString& path, Done onDone);
  // The per-camera alarm service URL of `path` ("/v1/alarms-list", ...); throws std::runtime_error
  // "param info error" when the camera's records are incomplete.
  static QString alarmUrl(const QString& deviceId, const QString& path);

  // ---- seams to the rest of the client and to tests ------------------------------------------
  // Connects the loaded cameras (the connection manager sets it).
  static inline std::function<void()> connectDevices;
  // Sends an empty device command through the plug-in channel (the channel client sets it).
  static inline std::function<void(const QString& deviceId, int command)> sendEmptyCommand;
  // Runs `task` after `ms` milliseconds on this thread; tests put a recording clock in.
  static inline std::function<void(int ms, std::function<void()> task)> schedule;
};
