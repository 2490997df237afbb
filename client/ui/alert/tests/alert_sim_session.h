// The cloud simulator in-process on the flavour's portal ports, signed in as alice with her
// cameras loaded and downloads under `dir`: the set-up of the simulator tests and the page shot.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QUuid>

#include "cloud/api.h"
#include "cloud/http_manager.h"
#include "cloud_sim.h"
#include "config/config.h"
#include "config/preferences.h"
#include "config/url.h"
#include "utils/path_util.h"

template <typename Pred>
bool waitFor(Pred done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Starts the simulator and signs in; the error text when something fails, else "".
inline QString startSimSession(const QString& dir, std::unique_ptr<cloudsim::CloudSim>& sim) {
  cloudsim::Options o;
  o.fixturePath = qEnvironmentVariable("NIMBRA_CLOUDSIM_FIXTURES").toStdString() + "/accounts.json";
  o.caOutPath = QDir(dir).filePath("ca.pem").toStdString();
  o.port = QUrl(Url::baseSdcPortal()).port();
  const int uacPort = QUrl(Url::baseUacPortal()).port();
  if (uacPort != o.port) o.extraPorts.push_back(uacPort);
  sim = std::make_unique<cloudsim::CloudSim>(o);
  std::string error;
  if (!sim->start(error)) return QString::fromStdString(error);
  qputenv(HttpManager::kCaFileVariable, QDir(dir).filePath("ca.pem").toLocal8Bit());
  Config::agentName = QStringLiteral("test-pc");
  Config::agentToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
  Preferences::open(QDir(dir).filePath(QStringLiteral("prefs.ini")));
  Preferences::setString(PathUtil::appCacheDir(), QDir(dir).filePath(QStringLiteral("dl")));

  QString failure;
  bool signedIn = false;
  Api::signIn(QStringLiteral("alice@example.com"), QStringLiteral("secret123"), "US", "NA",
              [&](const QString& e) { failure = e; }, [&](const SignInBean&) { signedIn = true; });
  if (!waitFor([&] { return signedIn || !failure.isEmpty(); }) || !signedIn) return "sign-in: " + failure;
  Config::userName = QStringLiteral("alice@example.com");
  bool loaded = false;
  Api::getDeviceList([&] { loaded = true; }, [&](const QString& e) { failure = e; }, [](const auto&) {});
  if (!waitFor([&] { return loaded; }) || !Config::deviceInfos || Config::deviceInfos->empty())
    return "device list: " + failure;
  return {};
}
