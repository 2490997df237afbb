// The cloud simulator in-process on the flavour's portal port, and a signed-in account with its
// device lists, for the tests of the connection manager and the home shell.
#pragma once

#include <QTemporaryDir>
#include <QUuid>
#include <memory>

#include "cloud/api.h"
#include "cloud/http_manager.h"
#include "cloud_sim.h"
#include "config/config.h"
#include "config/preferences.h"
#include "config/url.h"
#include "fake_plugin.h"
#include "generated/l10n.h"

class SimSession {
 public:
  // Starts the simulator; false with the reason in `error`.
  bool start(QString* error) {
    cloudsim::Options o;
    o.fixturePath = std::string(CLOUDSIM_FIXTURE);
    o.caOutPath = dir_.filePath("ca.pem").toStdString();
    o.port = QUrl(Url::baseSdcPortal()).port();
    const int uacPort = QUrl(Url::baseUacPortal()).port();
    if (uacPort != o.port) o.extraPorts.push_back(uacPort);
    sim_ = std::make_unique<cloudsim::CloudSim>(o);
    std::string e;
    if (!sim_->start(e)) {
      *error = QString::fromStdString(e);
      return false;
    }
    qputenv(HttpManager::kCaFileVariable, dir_.filePath("ca.pem").toLocal8Bit());
    Config::agentName = QStringLiteral("test-pc");
    Config::agentToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return true;
  }

  // The common start of the home shell's tests: the scripted plug-in, preferences in `dir`, the
  // English texts, then the simulator.
  bool startShell(const QTemporaryDir& dir, QString* error) {
    if (!fake::load()) {
      *error = QStringLiteral("the scripted plug-in did not load");
      return false;
    }
    Preferences::open(dir.filePath("prefs.ini"));
    S::load("en");
    return start(error);
  }

  cloudsim::CloudSim& sim() { return *sim_; }

  // Signs in and stores the account as the sign-in screen does.
  bool signIn(const QString& user = QStringLiteral("alice@example.com"),
              const QString& password = QStringLiteral("secret123")) {
    bool finished = false, ok = false;
    Api::signIn(
        user, password, QStringLiteral("US"), QStringLiteral("NA"), [&](const QString&) { finished = true; },
        [&](const SignInBean&) { finished = ok = true; });
    if (!fake::waitFor([&] { return finished; }, 20000) || !ok) return false;
    Config::userName = user;
    return true;
  }

  // The device-list load (which ends by connecting the cameras).
  bool loadDevices() {
    bool done = false, ok = false;
    Api::getDeviceList([&] { done = true; }, [](const QString&) {}, [&](const auto&) { ok = true; });
    return fake::waitFor([&] { return done; }, 20000) && ok;
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<cloudsim::CloudSim> sim_;
};
