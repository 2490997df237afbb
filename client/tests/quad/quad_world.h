// A local world for the quad screen with the real plug-in: the rendezvous simulator, one camera
// simulator per camera, the cloud simulator with an account of those cameras, and the client's
// screens in a window signed in to it. Used by the end-to-end test and the quad benchmark; both
// run it in a network namespace of their own under a virtual display.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

#include "config/preferences.h"
#include "config/url.h"
#include "generated/l10n.h"
#include "kit/router.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "routes/app_pages.h"
#include "utils/device_utils.h"

namespace quad_world {

inline const QString kUser = QStringLiteral("quad@example.com");
inline const QString kKey = QStringLiteral("k3y-Of-The-Quad-5e2");
inline const QStringList kServers = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
inline const QStringList kCameras = {"NMBQUAD001", "NMBQUAD002", "NMBQUAD003", "NMBQUAD004"};

// Runs the event loop until the condition holds or the time is up.
template <class F>
bool waitFor(F condition, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QTest::qWait(20);
  }
  return true;
}

class World {
 public:
  struct Paths {
    QString rendezvous, cameraSim, cloudSim, plugin, fixture;
  };

  explicit World(Paths paths) : paths_(std::move(paths)) {}
  ~World() {
    window_.reset();
    for (QProcess* p : procs_) p->terminate();
    for (QProcess* p : procs_) p->waitForFinished(10000);
    qDeleteAll(procs_);
  }

  QString dir() const { return dir_.path(); }
  QString camLog(const QString& id) const { return dir_.filePath(id + ".jsonl"); }
  QWidget* window() const { return window_.get(); }
  Router* router() const { return router_; }

  // Starts the simulators and loads the plug-in; empty on success, else what failed. The
  // cameras send `fps` pictures a second, their sizes divided by `scale`.
  QString start(int fps, int scale) {
    if (!dir_.isValid()) return QStringLiteral("no temporary folder");
    QDir::setCurrent(dir_.path());  // the plug-in's log lands here
    QFile key(dir_.filePath("key.txt"));
    if (!key.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the key file");
    key.write(kKey.toUtf8());
    key.close();
    QStringList binds;
    for (const QString& s : kServers) binds << "--bind" << s;
    run(paths_.rendezvous, binds);
    for (const QString& id : kCameras) {
      QProcess* cam = run(paths_.cameraSim, {"--id", id, "--servers", kServers.join(','), "--camera", "--key-file",
                                             key.fileName(), "--fps", QString::number(fps), "--scale",
                                             QString::number(scale), "--log", camLog(id)});
      QByteArray out;
      if (!waitFor([&] { return (out += cam->readAll()).contains("listening") || cam->state() != QProcess::Running; },
                   20000) ||
          cam->state() != QProcess::Running)
        return QStringLiteral("camera simulator %1 did not start: %2").arg(id, QString::fromUtf8(out));
    }
    const QString ready = dir_.filePath("ready");
    const QString ca = dir_.filePath("ca.pem");
    run(paths_.cloudSim, {"--fixture", paths_.fixture, "--port", QString::number(QUrl(Url::baseUacPortal()).port()),
                          "--ca-out", ca, "--ready-file", ready});
    if (!waitFor([&] { return QFile::exists(ready); }, 20000)) return QStringLiteral("the cloud simulator did not start");
    qputenv("NIMBRA_CLOUD_CA_FILE", QFile::encodeName(ca));
    Preferences::open(dir_.filePath("prefs.ini"));
    S::load(QStringLiteral("en"));
    return NimbraP2p::loadPlugin(paths_.plugin);
  }

  // Signs in through the sign-in screen and waits until the manager has connected every camera.
  QString signIn(int ms) {
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    router_ = new Router(AppPages::routes(), window_.get());
    router_->resize(1280, 720);
    window_->show();
    router_->offAllNamed(AppPages::login);
    if (!QTest::qWaitForWindowExposed(window_.get())) return QStringLiteral("window not exposed");
    auto* user = window_->findChild<QLineEdit*>("userNameField");
    auto* password = window_->findChild<QLineEdit*>("passwordField");
    auto* button = window_->findChild<QPushButton*>("signInButton");
    if (!user || !password || !button) return QStringLiteral("no sign-in screen");
    QCoreApplication::processEvents();  // the sign-in screen's ready step runs before typing
    QTest::keyClicks(user, kUser);
    QTest::keyClicks(password, "secret123");
    if (!waitFor([&] { return button->isEnabled(); }, ms)) return QStringLiteral("sign-in stays disabled");
    QTest::mouseClick(button, Qt::LeftButton);
    if (!waitFor([&] { return router_->currentRoute() == AppPages::home; }, ms)) return QStringLiteral("no home");
    for (const QString& id : kCameras) {
      if (!waitFor([&] { return DeviceUtils::cameraConnectStateMap().value(id) == 10; }, ms))
        return QStringLiteral("%1 did not connect").arg(id);
    }
    return {};
  }

  // The command types a camera received, in order, from its JSON log.
  QList<int> types(const QString& id) const {
    QList<int> out;
    QFile f(camLog(id));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      if (o.contains(QStringLiteral("type"))) out << o.value(QStringLiteral("type")).toInt();
    }
    return out;
  }

  // Closes every player and the plug-in.
  bool closePlugin(int ms) {
    bool closed = false;
    NimbraP2p::p2pUnInit({.onDone = [&] { closed = true; }, .onError = [&](const P2pError&) { closed = true; }});
    return waitFor([&] { return closed; }, ms);
  }

 private:
  QProcess* run(const QString& program, const QStringList& args) {
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program, args);
    p->waitForStarted();
    procs_ << p;
    return p;
  }

  Paths paths_;
  QTemporaryDir dir_;
  QList<QProcess*> procs_;
  std::unique_ptr<QWidget> window_;
  Router* router_ = nullptr;
};

}  // namespace quad_world
