// The quad screen's ports joined to the real client, and its place in the home shell.
#pragma once

#include "ui/quad/quad_ports.h"

namespace QuadPortsLive {
QuadPorts make();
std::shared_ptr<QuadListeners> listeners();
}  // namespace QuadPortsLive

// Registers the Quad screen tab with the home shell: its page (the controller is made with the
// page) and its reset when the tab is left.
struct QuadBinding {
  static void dependencies();
};
