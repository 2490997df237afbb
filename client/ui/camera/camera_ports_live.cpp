/*
 * Passes the camera tab's calls on to the channel client, the device utilities, the config and the
 * cloud API, adding error routing and listener lifetime on the way. Each attached controller gets
 * one heap object that holds its callbacks; it is registered by address and has to be withdrawn
 * before it is freed. The binding at the end plugs a page factory and a reset into the home shell:
 * the factory makes the controller with these ports, then the view, and ties the view to the home
 * controller's full-screen state.
 */
#include "ui/camera/camera_ports_live.h"

#include <QDebug>
#include <map>
#include <memory>
#include <stdexcept>

#include "app/crash_capture.h"
#include "cloud/api.h"
#include "config/config.h"
#include "kit/controller_registry.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "ui/camera/camera_controller.h"
#include "ui/camera/camera_view.h"
#include "ui/home/home_controller.h"
#include "ui/home/home_pages.h"
#include "utils/device_utils.h"
#include "utils/path_util.h"
#include "utils/toast_util.h"

namespace {

// A recording's failure is the user's news, not a crash: it goes to the controller.
P2pDoneReply recordReply(std::function<void(const QString&)> failed) {
  // Only the error side is set, so a success is not reported. An empty handler is allowed and
  // simply drops the error.
  return {.onError = [failed = std::move(failed)](const P2pError& e) {
    if (failed) failed(e.text());
  }};
}

// Failures of calls that nobody waits for go to the crash capture (the channel client's default).
class LivePlugin : public CameraPlugin {
 public:
  void preparePlay(const QString& id, std::function<void(qint64)> done,
                   std::function<void(const QString&)> fail) override {
    // A failure goes two ways: to the crash capture with the camera's id and the stack, and to the
    // caller. The caller's handler is called without a check, so it must not be empty.
    NimbraP2p::preparePlay(id, {.onValue = std::move(done), .onError = [fail, id](const P2pError& e) {
                                  CrashCapture::catchError(QStringLiteral("preparePlay %1: %2").arg(id, e.text()),
                                                           CrashCapture::currentStack());
                                  fail(e.text());
                                }});
  }
  void destroyPlay(const QString& id, std::function<void()> done) override {
    // Without a handler the call goes out bare, and a failure is left to the channel client's
    // default. With one, value and error both end in done(), so a caller waiting to go on is not
    // stuck after a failure; the error itself is only logged.
    if (!done) {
      NimbraP2p::destroyPlay(id);
      return;
    }
    NimbraP2p::destroyPlay(id, {.onValue = [done](qint64) { done(); }, .onError = [done](const P2pError& e) {
                                  qWarning() << "destroyPlay failed:" << e.text();
                                  done();
                                }});
  }
  void startVideo(const QString& id, int q, bool mute) override { NimbraP2p::startVideo(id, q, mute); }
  void stopVideo(const QString& id) override { NimbraP2p::stopVideo(id); }
  void startAudio(const QString& id) override { NimbraP2p::startAudio(id); }
  void stopAudio(const QString& id) override { NimbraP2p::stopAudio(id); }
  void changeQuality(const QString& id, int q) override { NimbraP2p::changeQuality(id, q); }
  void ptzControl(const QString& id, int cmd) override { NimbraP2p::ptzControl(id, cmd); }
  void startRecord(const QString& id, const QString& folder, std::function<void(const QString&)> failed) override {
    NimbraP2p::startRecord(id, folder, recordReply(std::move(failed)));
  }
  void stopRecord(const QString& id, std::function<void(const QString&)> failed) override {
    NimbraP2p::stopRecord(id, recordReply(std::move(failed)));
  }
  void snapshot(const QString& id, const QString& folder) override { NimbraP2p::snapshot(id, folder); }
  void changeFocus(const QString& id, int focus) override { NimbraP2p::changeFocus(id, focus); }
  void getFocus(const QString& id) override { NimbraP2p::getFocus(id); }
};

// The controller's listeners on the channel client and the connection manager.
struct Attachment : DeviceStateListener {
  // The listener base and the two function objects are registered by address, so an Attachment
  // must stay where it is until release() has run. The lambdas hold the raw controller pointer, so
  // the controller has to outlive the registration too. The channel's 64-bit numbers are narrowed
  // to the int the controller takes, and a missing number stays missing instead of becoming 0.
  explicit Attachment(CameraController* c)
      : controller(c),
        msg([c](const std::optional<QString>& pSN, std::optional<qint64> type, const std::optional<QString>& pMsg,
                const std::optional<QString>& mode) {
          c->msgCallback(pSN, type ? std::optional<int>(static_cast<int>(*type)) : std::nullopt, pMsg, mode);
        }),
        av([c](const std::optional<QString>& pSN, std::optional<qint64> avType) {
          c->avCallback(pSN, avType ? std::optional<int>(static_cast<int>(*avType)) : std::nullopt);
        }) {}
  void onStateChange(const QString& deviceId, int state) override { controller->onStateChange(deviceId, state); }
  CameraController* controller;
  P2pMsgFunction msg;
  P2pAvFunction av;
  QMetaObject::Connection mapConnection;
};

class LiveConnections : public CameraConnections {
 public:
  // Controllers that were not detached still have callbacks registered; these are withdrawn before
  // the map frees the objects they point to.
  ~LiveConnections() override {
    for (auto& [controller, attachment] : attached_) release(*attachment);
  }
  std::optional<int> connectState(const QString& id) const override {
    return DeviceUtils::cameraConnectStateMap().value(id);
  }
  std::optional<int> connectMode(const QString& id) const override {
    const auto& modes = DeviceUtils::cameraConnectModeMap();
    auto it = modes.find(id);
    return it == modes.end() ? std::nullopt : std::optional<int>(*it);
  }
  void connect(const QString& id) override {
    // An exception ends here, in the crash capture, so the caller carries on and is not told that
    // the call failed. The same holds for disconnect below.
    try {
      DeviceUtils::connect(id);
    } catch (...) {
      CrashCapture::catchCurrentException();
    }
  }
  void disconnect(const QString& id) override {
    try {
      DeviceUtils::disconnect(id);
    } catch (...) {
      CrashCapture::catchCurrentException();
    }
  }
  void attach(CameraController* c) override {
    // A second attach is ignored. Without this check the assignment to attached_[c] would free the
    // first Attachment while its addresses are still registered.
    if (attached_.count(c)) return;
    auto attachment = std::make_unique<Attachment>(c);
    NimbraP2p::registerAvCallback(&attachment->av);
    NimbraP2p::registerMsgCallback(&attachment->msg);
    DeviceUtils::addDeviceStateListener(attachment.get());
    // With the controller as the context object, Qt drops this connection by itself when the
    // controller is destroyed. The three registrations above have no such link and depend on
    // release().
    attachment->mapConnection = QObject::connect(&DeviceUtils::cameraConnectStateMap(), &ConnectStateMap::changed, c,
                                                 &CameraController::connectStatesChanged);
    // Moving the unique_ptr leaves the Attachment itself in place, so the addresses registered
    // above stay valid.
    attached_[c] = std::move(attachment);
  }
  void detach(CameraController* c) override {
    auto it = attached_.find(c);
    if (it == attached_.end()) return;
    // The order matters: erase frees the Attachment, and a callback arriving after that would
    // reach freed memory.
    release(*it->second);
    attached_.erase(it);
  }

 private:
  // Needs the very object that attach() registered, since the removals pass the same addresses
  // again.
  static void release(Attachment& a) {
    DeviceUtils::removeDeviceStateListener(&a);
    NimbraP2p::unRegisterMsgCallback(&a.msg);
    NimbraP2p::unRegisterAvCallback(&a.av);
    QObject::disconnect(a.mapConnection);
  }
  std::map<CameraController*, std::unique_ptr<Attachment>> attached_;
};

class LiveAccount : public CameraAccount {
 public:
  std::shared_ptr<std::vector<ConDevices>> conDevices() const override { return Config::conDevices; }
  std::shared_ptr<std::vector<DeviceInfo>> deviceInfos() const override { return Config::deviceInfos; }
  quint64 deviceInfosVersion() const override { return Config::deviceInfosVersion; }
  void getDeviceList(std::function<void()> done, std::function<void(const QString&)> onError,
                     std::function<void(const std::shared_ptr<std::vector<DeviceInfo>>&)> onSuccess) override {
    Api::getDeviceList(std::move(done), std::move(onError), std::move(onSuccess));
  }
  std::optional<QString> recordDir(const QString& id) override { return PathUtil::getRecordCacheDir(id); }
  std::optional<QString> imageDir(const QString& id) override { return PathUtil::getImageCacheDir(id); }
};

}  // namespace

std::shared_ptr<CameraPlugin> CameraPortsLive::plugin() { return std::make_shared<LivePlugin>(); }
std::shared_ptr<CameraConnections> CameraPortsLive::connections() { return std::make_shared<LiveConnections>(); }

CameraPorts CameraPortsLive::make() {
  return CameraPorts{plugin(), connections(),
                     std::make_shared<LiveAccount>(), [](const QString& text) { NmbToast::showTip(text); }};
}

void CameraBinding::dependencies() {
  HomeTabSlot slot;
  slot.page = [](QWidget* parent) -> QWidget* {
    auto& registry = ControllerRegistry::instance();
    // The factory reads the timing when it runs, not when the tab is plugged in, so a value
    // changed before the controller is made still counts.
    auto* controller =
        registry.put<CameraController>(
            [] { return std::make_unique<CameraController>(CameraPortsLive::make(), CameraBinding::timing); });
    auto* view = new CameraView(controller, NimbraP2p::host(), parent);
    // The page also works without a home controller, just without the full-screen link. The
    // current state is set by hand first because the signal reports later changes only. A toggle
    // goes from the view to the home controller, and the device column is hidden or shown when
    // isFullScreenChanged comes back.
    if (auto* home = registry.find<HomeController>()) {
      view->setFullScreen(home->isFullScreen());
      QObject::connect(home, &HomeController::isFullScreenChanged, view, &CameraView::setFullScreen);
      QObject::connect(view, &CameraView::fullScreenToggled, home, &HomeController::fullscreen);
    }
    return view;
  };
  // Looks the controller up on each call, because the slot is filled in before the page factory
  // has made one. A reset with no controller registered throws.
  slot.reset = [] {
    auto* controller = ControllerRegistry::instance().find<CameraController>();
    if (!controller) throw std::runtime_error("CameraController is not registered");
    controller->reset();
  };
  HomePages::plug(HomeTab::camera, std::move(slot));
}
