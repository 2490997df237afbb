/*
 * Connects slot controllers to the device-state and audio/video callbacks, and plugs the quad tab
 * into the home shell. The shell gets two closures: one builds the page with its controller and
 * ports, the other resets the controller found in the registry, so a reset needs the controller to
 * be registered first.
 */
#include "ui/quad/quad_ports_live.h"

#include <map>
#include <stdexcept>

#include "config/config.h"
#include "kit/controller_registry.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "ui/camera/camera_ports_live.h"
#include "ui/home/home_pages.h"
#include "ui/quad/quad_controller.h"
#include "ui/quad/quad_live_controller.h"
#include "ui/quad/quad_view.h"
#include "utils/device_utils.h"
#include "utils/toast_util.h"

namespace {

// A slot's listeners on the channel client and the connection manager.
struct SlotAttachment : DeviceStateListener {
  // Both callbacks keep a plain pointer to the slot, so the slot must be detached before it is
  // destroyed.
  explicit SlotAttachment(QuadLiveController* s)
      : slot(s), av([s](const std::optional<QString>& pSN, std::optional<qint64> avType) {
          s->avCallback(pSN, avType ? std::optional<int>(static_cast<int>(*avType)) : std::nullopt);
        }) {}
  void onStateChange(const QString& deviceId, int state) override { slot->onStateChange(deviceId, state); }
  QuadLiveController* slot;
  P2pAvFunction av;
};

class LiveListeners : public QuadListeners {
 public:
  ~LiveListeners() override {
    for (auto& [slot, attachment] : attached_) release(*attachment);
  }
  void attach(QuadLiveController* s) override {
    // A second attach of the same slot does nothing, so it can't receive each event twice.
    if (attached_.count(s)) return;
    auto attachment = std::make_unique<SlotAttachment>(s);
    DeviceUtils::addDeviceStateListener(attachment.get());
    NimbraP2p::registerAvCallback(&attachment->av);
    // The addresses of the attachment and its av member are now registered; holding it by
    // unique_ptr keeps them fixed while the map changes.
    attached_[s] = std::move(attachment);
  }
  void detach(QuadLiveController* s) override {
    auto it = attached_.find(s);
    if (it == attached_.end()) return;
    // Must come before the erase, which frees the registered objects.
    release(*it->second);
    attached_.erase(it);
  }

 private:
  static void release(SlotAttachment& a) {
    DeviceUtils::removeDeviceStateListener(&a);
    NimbraP2p::unRegisterAvCallback(&a.av);
  }
  std::map<QuadLiveController*, std::unique_ptr<SlotAttachment>> attached_;
};

}  // namespace

// Each call makes a separate set of attachments, so a slot has to be detached through the same
// object that attached it. Copies of one QuadPorts share it.
std::shared_ptr<QuadListeners> QuadPortsLive::listeners() { return std::make_shared<LiveListeners>(); }

QuadPorts QuadPortsLive::make() {
  CameraPorts camera = CameraPortsLive::make();
  return QuadPorts{camera.plugin, camera.connections, camera.account, listeners(), camera.toast};
}

void QuadBinding::dependencies() {
  HomeTabSlot slot;
  slot.page = [](QWidget* parent) -> QWidget* {
    auto& registry = ControllerRegistry::instance();
    QuadPorts ports = QuadPortsLive::make();
    auto* controller = registry.put<QuadController>([ports] { return std::make_unique<QuadController>(ports); });
    return new QuadView(controller, ports.account, NimbraP2p::host(), parent);
  };
  slot.reset = [] {
    auto* controller = ControllerRegistry::instance().find<QuadController>();
    if (!controller) throw std::runtime_error("QuadController is not registered");
    controller->reset();
  };
  HomePages::plug(HomeTab::quad, std::move(slot));
}
