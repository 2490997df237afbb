// Fakes of what the camera tab uses: a plug-in that logs every call (and can hold its
// "preparePlay" answers), a connection manager with settable states and modes, and an account
// with device records made from compact JSON.
#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <map>

#include "model/device_info.h"
#include "model/device_list_beans.h"
#include "ui/camera/camera_controller.h"

namespace camera_test {

// Logs each call as one line, the method name and then its arguments, so a test can compare a
// whole sequence, order included. The error callback of preparePlay is dropped: a preparation here
// either succeeds or stays held.
class FakePlugin : public CameraPlugin {
 public:
  QStringList calls;
  bool holdPrepare = false;
  // Raised by one for each preparePlay, so the first player of a fresh rig gets texture 7 and the
  // second 8.
  qint64 nextTexture = 7;
  std::vector<std::function<void()>> heldPrepares;

  // Answers the oldest held request inside this call, so the test can check the effect on its next
  // line. At least one request must be held. The entry leaves the vector before it runs, so an
  // answer that asks for another player can append to the vector.
  void releasePrepare() {
    auto held = std::move(heldPrepares.front());
    heldPrepares.erase(heldPrepares.begin());
    held();
  }
  // Matches the whole line: "preparePlay A" does not count a call for a camera "AB".
  int count(const QString& call) const { return static_cast<int>(calls.count(call)); }

  void preparePlay(const QString& id, std::function<void(qint64)> done, std::function<void(const QString&)>) override {
    calls << "preparePlay " + id;
    // Taken when the player is asked for, so texture ids follow the order of the requests even
    // when the answers are held back.
    const qint64 texture = nextTexture++;
    auto answer = [done, texture] { done(texture); };
    // Held or queued, the answer does not come inside the call, which matches the order a caller
    // sees with the real plug-in.
    if (holdPrepare) heldPrepares.push_back(answer);
    else QTimer::singleShot(0, answer);
  }
  void destroyPlay(const QString& id, std::function<void()> done) override {
    calls << "destroyPlay " + id;
    if (done) QTimer::singleShot(0, done);
  }
  void startVideo(const QString& id, int q, bool mute) override {
    calls << QStringLiteral("startVideo %1 %2 %3").arg(id).arg(q).arg(mute ? 1 : 0);
  }
  // An empty id leaves the trailing blank in the log, so a stop for every player reads "stopVideo
  // " and tests must compare it that way.
  void stopVideo(const QString& id) override { calls << "stopVideo " + id; }
  void startAudio(const QString& id) override { calls << "startAudio " + id; }
  void stopAudio(const QString& id) override { calls << "stopAudio " + id; }
  void changeQuality(const QString& id, int q) override { calls << QStringLiteral("changeQuality %1 %2").arg(id).arg(q); }
  void ptzControl(const QString& id, int cmd) override { calls << QStringLiteral("ptzControl %1 %2").arg(id).arg(cmd); }
  // The plug-in's answer to the last start or stop of a recording, when it failed.
  std::function<void(const QString&)> startRecordFailed, stopRecordFailed;
  // Keeps the failure callback for the test to call as the plug-in's refusal; the next start
  // replaces it.
  void startRecord(const QString& id, const QString& folder, std::function<void(const QString&)> failed) override {
    calls << "startRecord " + id + " " + folder;
    startRecordFailed = std::move(failed);
  }
  void stopRecord(const QString& id, std::function<void(const QString&)> failed) override {
    calls << "stopRecord " + id;
    stopRecordFailed = std::move(failed);
  }
  void snapshot(const QString& id, const QString& folder) override { calls << "snapshot " + id + " " + folder; }
  void changeFocus(const QString& id, int focus) override { calls << QStringLiteral("changeFocus %1 %2").arg(id).arg(focus); }
  void getFocus(const QString& id) override { calls << "getFocus " + id; }
};

// Logs connect and disconnect without changing any state. A test sets the states itself and calls
// the controller's onStateChange when a change should be noticed.
class FakeConnections : public CameraConnections {
 public:
  std::map<QString, int> states;
  std::map<QString, int> modes;
  QStringList calls;
  CameraController* attached = nullptr;

  // A camera without an entry has no state at all, which the caller can tell from every number.
  std::optional<int> connectState(const QString& id) const override {
    auto it = states.find(id);
    return it == states.end() ? std::nullopt : std::optional<int>(it->second);
  }
  std::optional<int> connectMode(const QString& id) const override {
    auto it = modes.find(id);
    return it == modes.end() ? std::nullopt : std::optional<int>(it->second);
  }
  void connect(const QString& id) override { calls << "connect " + id; }
  void disconnect(const QString& id) override { calls << "disconnect " + id; }
  void attach(CameraController* c) override { attached = c; }
  void detach(CameraController* c) override {
    // A controller that is not the attached one cannot clear the entry of another.
    if (attached == c) attached = nullptr;
  }
};

// One camera as the cloud describes it.
struct Camera {
  QString id;
  int deviceType = 3;
  QString online = "2";
  int conStatus = 1;
  int conType = 0;
  // The number that opens each comma-separated entry is the quality; with this default the tests
  // see video start at 5, the higher of the two.
  QString qualities = "2:a:b:,5:c:d:";
  Json capability = Json::object();
  Json base = Json::object();
  Json network = Json::object();
};

// Starts from the test's own base and capability objects, then writes the id, the online status
// and the qualities over them, so those three come from the plain fields even if the JSON also
// holds them.
inline DeviceInfo makeInfo(const Camera& c) {
  Json base = c.base;
  base["deviceId"] = c.id.toStdString();
  base["onlineStatus"] = c.online.toStdString();
  Json cap = c.capability;
  // A null string leaves the key out of the record, which is how a test makes a camera without a
  // quality list.
  if (!c.qualities.isNull()) cap["qualities"] = c.qualities.toStdString();
  Json info = {{"base", base}, {"capability", cap}};
  if (!c.network.empty()) info["networkConfig"] = c.network;
  return DeviceInfo::fromJson(Json{{"did", c.id.toStdString()}, {"deviceId", c.id.toStdString()},
                                   {"deviceType", c.deviceType}, {"info", info}});
}

// Built from the same Camera as makeInfo(), so the two records agree on id and device type.
inline ConDevices makeBinding(const Camera& c) {
  return ConDevices::fromJson(Json{{"deviceId", c.id.toStdString()}, {"deviceType", c.deviceType},
                                   {"conType", c.conType}, {"conStatus", c.conStatus}});
}

// Hands out its own lists by shared pointer, so what a test changes later is seen through pointers
// the controller already holds.
class FakeAccount : public CameraAccount {
 public:
  std::shared_ptr<std::vector<ConDevices>> bindings = std::make_shared<std::vector<ConDevices>>();
  std::shared_ptr<std::vector<DeviceInfo>> infos = std::make_shared<std::vector<DeviceInfo>>();
  quint64 version = 0;  // of the records' contents, raised by each reload
  QString loadError;  // non-empty: the load fails with it
  bool foldersMissing = false;
  QTemporaryDir root;

  // Adds one entry to each list and leaves the version alone; it is meant for the time before the
  // load.
  void add(const Camera& c) {
    bindings->push_back(makeBinding(c));
    infos->push_back(makeInfo(c));
  }
  // A later load's records in place of the list's, as the cloud load puts them: the list object
  // stays. `sameBuffer` writes them into the buffer the list holds (as many as it has).
  void reload(std::vector<DeviceInfo> fresh, bool sameBuffer) {
    // Moves over the existing elements, so the buffer address and the list's length stay. `fresh`
    // must not be longer than the list, or the move would write past its end. The swap below takes
    // any length and brings a new buffer.
    if (sameBuffer) std::move(fresh.begin(), fresh.end(), infos->begin());
    else infos->swap(fresh);
    // After an in-place reload of equal length, the list object, its address and its size are all
    // unchanged; this number is what tells the two loads apart.
    ++version;
  }
  std::shared_ptr<std::vector<ConDevices>> conDevices() const override { return bindings; }
  std::shared_ptr<std::vector<DeviceInfo>> deviceInfos() const override { return infos; }
  quint64 deviceInfosVersion() const override { return version; }
  void getDeviceList(std::function<void()> done, std::function<void(const QString&)> onError,
                     std::function<void(const std::shared_ptr<std::vector<DeviceInfo>>&)> onSuccess) override {
    // Answers from the event loop. The error text and the list are read at that moment, not at the
    // call, and done() follows success and failure alike.
    QTimer::singleShot(0, [=, this] {
      if (loadError.isEmpty()) onSuccess(infos);
      else onError(loadError);
      done();
    });
  }
  std::optional<QString> recordDir(const QString& id) override { return folder("record", id); }
  std::optional<QString> imageDir(const QString& id) override { return folder("image", id); }

 private:
  // Only composes the path, with a closing slash, such as root + "/record/A/"; no directory is
  // created here.
  std::optional<QString> folder(const char* kind, const QString& id) {
    if (foldersMissing) return std::nullopt;
    return root.path() + "/" + kind + "/" + id + "/";
  }
};

// A controller on fakes, with waits short enough for tests.
struct Rig {
  // The controller is declared last so that it is destroyed first, while the fakes and the toast
  // list it reports to still exist.
  std::shared_ptr<FakePlugin> plugin = std::make_shared<FakePlugin>();
  std::shared_ptr<FakeConnections> connections = std::make_shared<FakeConnections>();
  std::shared_ptr<FakeAccount> account = std::make_shared<FakeAccount>();
  QStringList toasts;
  std::unique_ptr<CameraController> controller;

  // In order: the selection window, the preparation delay and the tick of the countdown and the
  // recording clock.
  explicit Rig(CameraController::Timing timing = {std::chrono::milliseconds(60), std::chrono::milliseconds(60),
                                                  std::chrono::milliseconds(1000)}) {
    // The toast callback captures this, so a Rig has to stay where it was built and must not be
    // moved.
    CameraPorts ports{plugin, connections, account, [this](const QString& t) { toasts << t; }};
    controller = std::make_unique<CameraController>(ports, timing);
  }
  // Kept apart from the constructor so that a test can add cameras and states before the
  // controller attaches and loads.
  void init() { controller->onInit(); }
};

}  // namespace camera_test
