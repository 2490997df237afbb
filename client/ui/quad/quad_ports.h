// What the quad screen uses from the rest of the client. The plug-in, the connection manager and
// the account are the camera tab's ports; the quad slots add their own listener registration.
// Controllers get these through their constructors, so tests hand them fakes.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "ui/camera/camera_ports.h"

class QuadLiveController;

// Adds a slot's media listener and connection-state listener; detach removes both.
class QuadListeners {
 public:
  virtual ~QuadListeners() = default;
  virtual void attach(QuadLiveController* slot) = 0;
  virtual void detach(QuadLiveController* slot) = 0;
};

struct QuadPorts {
  std::shared_ptr<CameraPlugin> plugin;
  std::shared_ptr<CameraConnections> connections;  // states, modes, battery wake-up and disconnect
  std::shared_ptr<CameraAccount> account;          // the account's bindings and device records
  std::shared_ptr<QuadListeners> listeners;
  std::function<void(const QString&)> toast;
};
