// The quad screen on the camera tab's fakes: a listener port that records who is attached, a
// store in a temporary preferences file, and helpers that build groups and wait for conditions.
#pragma once

#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "../camera/camera_fakes.h"
#include "config/config.h"
#include "config/preferences.h"
#include "kit/controller_registry.h"
#include "ui/quad/quad_controller.h"

namespace quad_test {

using camera_test::Camera;

class FakeListeners : public QuadListeners {
 public:
  std::set<QuadLiveController*> attached;
  void attach(QuadLiveController* s) override { attached.insert(s); }
  void detach(QuadLiveController* s) override { attached.erase(s); }
};

// A preferences file of its own and a signed-in user name.
struct Store {
  QTemporaryDir dir;
  Store() {
    Preferences::open(dir.filePath(QStringLiteral("prefs.ini")));
    Config::userName = QStringLiteral("alice@example.com");
  }
  static void write(const Json& doc) { Preferences::setJson(keyQuadList(), doc); }
  static Json read() { return Preferences::getJson(keyQuadList()); }
};

inline Json group(const std::string& name, std::vector<std::pair<std::string, int>> entries) {
  Json devices = Json::array();
  for (auto& [id, no] : entries) devices.push_back(Json{{"deviceId", id}, {"no", no}});
  return Json{{"name", name}, {"devices", devices}};
}

inline Json doc(std::vector<Json> groups) {
  Json list = Json::array();
  for (auto& g : groups) list.push_back(g);
  return Json{{"quadInfos", list}};
}

struct Rig {
  Store store;
  std::shared_ptr<camera_test::FakePlugin> plugin = std::make_shared<camera_test::FakePlugin>();
  std::shared_ptr<camera_test::FakeConnections> connections = std::make_shared<camera_test::FakeConnections>();
  std::shared_ptr<camera_test::FakeAccount> account = std::make_shared<camera_test::FakeAccount>();
  std::shared_ptr<FakeListeners> listeners = std::make_shared<FakeListeners>();
  QStringList toasts;
  QuadLiveController::Timing timing{std::chrono::milliseconds(40), std::chrono::milliseconds(1000)};

  QuadPorts ports() {
    return QuadPorts{plugin, connections, account, listeners, [this](const QString& t) { toasts << t; }};
  }
  // A connected, online camera of type 3 (plays at once).
  void addConnected(const QString& id, int deviceType = 3) {
    account->add(Camera{.id = id, .deviceType = deviceType});
    connections->states[id] = 10;
    connections->modes[id] = 2;
  }
  std::unique_ptr<QuadController> controller() {
    auto c = std::make_unique<QuadController>(ports(), timing);
    c->onInit();
    return c;
  }
  static QuadLiveController* slot(const QString& group, int no, const QString& id) {
    return ControllerRegistry::instance().find<QuadLiveController>(QuadSlotKey{group, no, id}.tag());
  }
};

// Waits on the event loop itself (no sleeping between passes), so fast timers run at their pace.
template <class F>
bool waitFor(F condition, int ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  QTimer wake;
  wake.start(10);  // a pass at least this often, to look at the clock
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace quad_test
