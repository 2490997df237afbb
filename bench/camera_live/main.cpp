// The Camera tab in the whole client: signs in to the cloud simulator, then selects the camera
// simulator's camera and deselects it (the tab's reset) 50 times. Prints the client's resident
// memory after the first cycle (the anchor) and after the last, and the time from each click to
// the first picture on screen, split into the tab's two fixed waits (1 s selection window, 1 s
// before the player is prepared) as they happened, up to the "preparePlay" call the bench sees
// go to the plug-in, and the rest.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "config/preferences.h"
#include "config/url.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/router.h"
#include "nimbra_host/binary_messenger.h"
#include "nimbra_host/standard_codec.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "qt_host.h"
#include "routes/app_pages.h"
#include "texture_view.h"
#include "ui/camera/camera_card.h"
#include "ui/camera/camera_controller.h"
#include "utils/device_utils.h"

namespace {
using Clock = std::chrono::steady_clock;
// The same id starts the simulator, is looked up in the connection states and is clicked.
const QString kCamera = QStringLiteral("NMBLIVE001");
constexpr int kCycles = 50;

// Runs the Qt event loop on the calling thread while it polls. The last check after the deadline
// still counts a condition met in the final pass; a condition that is never true makes it a plain
// wait with events running.
bool waitFor(const std::function<bool()>& done, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done() && Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// The client's messenger, passed through: notes when a "preparePlay" call leaves for the plug-in.
class WatchingMessenger : public nimbra::host::BinaryMessenger {
 public:
  // The inner messenger is not owned and has to outlive this object.
  explicit WatchingMessenger(nimbra::host::BinaryMessenger* inner) : inner_(inner) {}
  void Send(const std::string& channel, const uint8_t* message, size_t size,
            nimbra::host::BinaryReply reply) const override {
    if (channel == NimbraP2p::kMethodChannel.toStdString()) {
      // Decoding only looks at the message; one that cannot be decoded is still passed on below.
      // The stamp is taken before forwarding, so the plug-in's own handling of the call counts
      // towards the rest and not the waits.
      auto call = nimbra::host::StandardMethodCodec::DecodeMethodCall(message, size);
      if (call && call->method == "preparePlay") lastPrepare = Clock::now();
    }
    inner_->Send(channel, message, size, std::move(reply));
  }
  void SetMessageHandler(const std::string& channel, nimbra::host::BinaryMessageHandler handler) override {
    inner_->SetMessageHandler(channel, std::move(handler));
  }
  // Holds the latest call only, and the clock's epoch before the first. Mutable because Send is
  // const.
  mutable Clock::time_point lastPrepare;

 private:
  nimbra::host::BinaryMessenger* inner_;
};

// The kernel gives the value in kB: "VmRSS: 204800 kB" becomes 204800 / 1024 = 200 MiB. Returns -1
// if the file or the line cannot be read.
double rssMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  }
  return -1;
}

int fail(const char* what) {
  std::fprintf(stderr, "camera_live: %s\n", what);
  return 1;
}

// Bytes the allocator has handed out and not got back (the rest of RSS is mappings: GL, code).
double heapMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Needs at least one value, since size() - 1 would wrap on an empty list. The index is cut down:
// for 50 values p50 is index 24 and p99 index 48, so the single slowest click is not in p99.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * (v.size() - 1))];
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  // Files written by relative path now land in the temporary directory.
  QDir::setCurrent(dir.path());
  QFile key(dir.filePath("key.txt"));
  if (!key.open(QIODevice::WriteOnly)) return fail("key file");
  key.write("k3y-Of-The-Porch-7c1");
  // Closing flushes the key to disk before the camera simulator is started with this file.
  key.close();

  std::vector<QProcess*> procs;
  auto start = [&](const QString& program, const QStringList& args) {
    // Owned by app, so an early return from main also ends the children: destroying a running
    // QProcess kills it.
    auto* p = new QProcess(&app);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program, args);
    procs.push_back(p);
    return p;
  };
  start(QStringLiteral(RENDEZVOUS_PATH), {"--bind", "127.0.0.1", "--bind", "127.0.0.2", "--bind", "127.0.0.3"});
  QProcess* cam = start(QStringLiteral(CAMERA_SIM_PATH), {"--id", kCamera, "--servers", "127.0.0.1,127.0.0.2,127.0.0.3",
                                                          "--camera", "--key-file", key.fileName(), "--fps", "25"});
  QByteArray camOut;
  // The output is accumulated because the word may arrive split over two reads.
  if (!waitFor([&] { return (camOut += cam->readAll()).contains("listening"); }, 20000)) return fail("camera");
  const QString ready = dir.filePath("ready");
  const QString ca = dir.filePath("ca.pem");
  // Listens on the port of the client's own portal URL, so the client reaches the simulator
  // without a changed address.
  start(QStringLiteral(CLOUDSIM_PATH), {"--fixture", QStringLiteral(E2E_FIXTURE), "--port",
                                        QString::number(QUrl(Url::baseUacPortal()).port()), "--ca-out", ca,
                                        "--ready-file", ready});
  if (!waitFor([&] { return QFile::exists(ready); }, 20000)) return fail("cloud simulator");
  qputenv("NIMBRA_CLOUD_CA_FILE", QFile::encodeName(ca));
  // A fresh settings file, so no earlier sign-in or preference affects the run.
  Preferences::open(dir.filePath("prefs.ini"));
  S::load(QStringLiteral("en"));
  if (!NimbraP2p::loadPlugin(QStringLiteral(PLUGIN_PATH)).isEmpty()) return fail("plug-in");
  WatchingMessenger watch(NimbraP2p::host()->messenger());
  // Declared after watch, so it is destroyed before the messenger it points to.
  const NimbraP2p::MessengerOverride watching(&watch);

  QWidget window;
  window.resize(1280, 720);
  Router router(AppPages::routes(), &window);
  router.resize(1280, 720);
  window.show();
  router.offAllNamed(AppPages::login);
  // Lets the login page be built and shown before its fields are looked up.
  QTest::qWait(10);
  QTest::keyClicks(window.findChild<QLineEdit*>("userNameField"), "live@example.com");
  QTest::keyClicks(window.findChild<QLineEdit*>("passwordField"), "secret123");
  QTest::mouseClick(window.findChild<QPushButton*>("signInButton"), Qt::LeftButton);
  if (!waitFor([&] { return router.currentRoute() == AppPages::home; }, 30000)) return fail("sign-in");
  // A camera missing from the map reads as 0, so this also waits for the device list to arrive.
  if (!waitFor([&] { return DeviceUtils::cameraConnectStateMap().value(kCamera) == 10; }, 30000)) return fail("connect");
  auto* controller = ControllerRegistry::instance().find<CameraController>();
  auto* texture = window.findChild<nimbra::host::TextureView*>("textureView");
  if (!controller || !texture) return fail("camera tab");

  std::vector<double> rest, waits;
  double rssFirst = 0;
  double heapFirst = 0;
  bool shown = false;
  QObject::connect(texture, &nimbra::host::TextureView::frameShown, [&](qint64) { shown = true; });
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    // Cleared before the click, or the previous cycle's picture would end the wait at once.
    shown = false;
    const auto t0 = Clock::now();
    controller->onCardClick(kCamera);
    if (!waitFor([&] { return shown; }, 30000)) return fail("picture");
    const auto shownAt = Clock::now();
    // An older stamp belongs to an earlier cycle and would make the wait negative.
    if (watch.lastPrepare < t0) return fail("no preparePlay call seen");
    // A click at 0 ms, preparePlay at 2010 ms and a picture at 2300 ms give a wait of 2010 ms and
    // a rest of 290 ms.
    waits.push_back(std::chrono::duration<double, std::milli>(watch.lastPrepare - t0).count());
    rest.push_back(std::chrono::duration<double, std::milli>(shownAt - watch.lastPrepare).count());
    controller->reset();
    // The plug-in has the deselection's calls before the next click's.
    waitFor([] { return false; }, 200);
    // Taken after a full cycle, so what the first use allocates once is in the baseline and not in
    // the growth.
    if (cycle == 1) {
      rssFirst = rssMiB();
      heapFirst = heapMiB();
    }
  }
  // Read before malloc_trim, so the reported figure includes free memory the allocator holds.
  const double rssLast = rssMiB();
  std::printf("camera_live: RSS grew by %.1f MiB over %d cycles, the allocator's heap by %.1f MiB\n",
              rssLast - rssFirst, kCycles - 1, heapMiB() - heapFirst);
  // Free memory the allocator still keeps resident (arena fragmentation) shows as the difference.
  malloc_trim(0);
  std::printf("camera_live: RSS after the allocator returned its free memory: %+.1f MiB\n", rssMiB() - rssFirst);
  std::printf("result rss_after_first_cycle %.1f MiB lower rss_after_first_cycle\n", rssFirst);
  std::printf("result rss_after_%d_cycles %.1f MiB lower rss_after_first_cycle\n", kCycles, rssLast);
  std::printf("camera_live: first click's rest %.0f ms, its waits %.0f ms; waits p50 %.0f ms, p99 %.0f ms\n",
              rest.front(), waits.front(), percentile(waits, 0.5), percentile(waits, 0.99));
  std::printf("result click_fixed_waits %.0f ms lower click_fixed_waits\n", percentile(waits, 0.5));
  std::printf("result click_rest_p50 %.0f ms lower click_fixed_waits\n", percentile(rest, 0.5));
  std::printf("result click_rest_p99 %.0f ms lower click_fixed_waits\n", percentile(rest, 0.99));
  // The results are out even if the shutdown below hangs or crashes.
  std::fflush(stdout);

  bool closed = false;
  NimbraP2p::destroyPlay(QString(), {.onValue = [](qint64) {}, .onError = [](const P2pError&) {}});
  // Success and error both end the wait, so a failed shutdown does not cost the full 10 s.
  NimbraP2p::p2pUnInit({.onDone = [&] { closed = true; }, .onError = [&](const P2pError&) { closed = true; }});
  waitFor([&] { return closed; }, 10000);
  // All are asked to stop before any is waited for, so they shut down side by side.
  for (QProcess* p : procs) p->terminate();
  for (QProcess* p : procs) p->waitForFinished(5000);
  return 0;
}
