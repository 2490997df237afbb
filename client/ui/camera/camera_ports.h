// What the camera tab uses from the rest of the client: the plug-in channel, the connection
// manager, the account and the cloud. The controller gets them through its constructor, so tests
// hand it fakes; camera_ports_live.cpp joins them to the real units.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ConDevices;
class DeviceInfo;
class CameraController;

// The plug-in methods the camera tab calls. None of them blocks: the ones whose answer the tab
// needs take a completion handler, called on the UI thread.
class CameraPlugin {
 public:
  virtual ~CameraPlugin() = default;
  // The texture id of the camera's video (0 = none); `fail` gets the error text.
  virtual void preparePlay(const QString& deviceId, std::function<void(qint64 textureId)> done,
                           std::function<void(const QString& error)> fail) = 0;
  // "" destroys every player; `done` runs once the plug-in has answered (also on failure).
  virtual void destroyPlay(const QString& deviceId, std::function<void()> done) = 0;
  virtual void startVideo(const QString& deviceId, int quality, bool isMute) = 0;
  virtual void stopVideo(const QString& deviceId) = 0;  // "" = every device
  virtual void startAudio(const QString& deviceId) = 0;
  virtual void stopAudio(const QString& deviceId) = 0;
  virtual void changeQuality(const QString& deviceId, int quality) = 0;
  virtual void ptzControl(const QString& deviceId, int cmd) = 0;
  // failed: the plug-in's answer when the recording did not start, or recorded nothing.
  virtual void startRecord(const QString& deviceId, const QString& folder,
                           std::function<void(const QString& error)> failed) = 0;
  virtual void stopRecord(const QString& deviceId, std::function<void(const QString& error)> failed) = 0;
  virtual void snapshot(const QString& deviceId, const QString& folder) = 0;
  virtual void changeFocus(const QString& deviceId, int focus) = 0;
  virtual void getFocus(const QString& deviceId) = 0;
};

// The connection manager as the camera tab sees it.
class CameraConnections {
 public:
  virtual ~CameraConnections() = default;
  // Last state and mode reported for a camera; nothing when it has reported none.
  virtual std::optional<int> connectState(const QString& deviceId) const = 0;
  virtual std::optional<int> connectMode(const QString& deviceId) const = 0;
  // Wake-up and connect, and disconnect: act on battery cameras (types 4 and 5) only.
  virtual void connect(const QString& deviceId) = 0;
  virtual void disconnect(const QString& deviceId) = 0;
  // Adds the controller's message and media listeners and its state listener, and calls
  // `connectStatesChanged` on it whenever the state map is written; detach undoes all of it.
  virtual void attach(CameraController* controller) = 0;
  virtual void detach(CameraController* controller) = 0;
};

// The account lists, the device-list load and the local media folders.
class CameraAccount {
 public:
  virtual ~CameraAccount() = default;
  virtual std::shared_ptr<std::vector<ConDevices>> conDevices() const = 0;
  virtual std::shared_ptr<std::vector<DeviceInfo>> deviceInfos() const = 0;
  // Changes whenever a load replaces the records of deviceInfos() (in the same list object).
  virtual quint64 deviceInfosVersion() const = 0;
  virtual void getDeviceList(std::function<void()> done, std::function<void(const QString&)> onError,
                             std::function<void(const std::shared_ptr<std::vector<DeviceInfo>>&)> onSuccess) = 0;
  virtual std::optional<QString> recordDir(const QString& deviceId) = 0;
  virtual std::optional<QString> imageDir(const QString& deviceId) = 0;
};

struct CameraPorts {
  std::shared_ptr<CameraPlugin> plugin;
  std::shared_ptr<CameraConnections> connections;
  std::shared_ptr<CameraAccount> account;
  std::function<void(const QString&)> toast;
};
