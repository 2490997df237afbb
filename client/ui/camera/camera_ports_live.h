// The Camera tab's ports joined to the real client: the plug-in channel client, the connection
// manager, the account state with the cloud's device-list load and the media folders, the toast.
#pragma once

#include "ui/camera/camera_controller.h"
#include "ui/camera/camera_ports.h"

namespace CameraPortsLive {
CameraPorts make();
// The parts, for tests that join only some of them.
std::shared_ptr<CameraPlugin> plugin();
std::shared_ptr<CameraConnections> connections();
}

// Registers the Camera tab with the home shell: its page (the controller is made with the page)
// and its reset when the tab is left.
struct CameraBinding {
  static void dependencies();
  // The controller's fixed waits (tests shorten the one-second ticks).
  static inline CameraController::Timing timing{};
};
