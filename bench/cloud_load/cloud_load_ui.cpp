// A big account through the real Camera tab: signs in, times the device-list load alone (download,
// parse, models), then opens the tab's controller and view on the live account and times the load
// until the first card shows, while a 5 ms timer on the UI thread records the longest time it was
// kept waiting (the longest block). The tab's load takes the application's whole path: the plug-in
// given with --p2p-plugin is loaded and set up by the home controller's own start-up (the connection manager
// installed as the load's connect step, APP_init, its state listener), so every online camera is
// connected through it. After the list shows, --watch seconds (1 by default) of what the connects
// cost: the UI thread's and the process's CPU, threads, resident memory and connection states.
// Prints "result" lines for bench/report.py.
#include "cloud/api.h"
#include "config/config.h"
#include "model/device_info.h"
#include "generated/l10n.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "ui/camera/camera_card.h"
#include "ui/camera/camera_controller.h"
#include "ui/camera/camera_ports_live.h"
#include "ui/camera/camera_view.h"
#include "ui/home/home_controller.h"
#include "utils/device_utils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

template <typename Pred>
bool waitFor(Pred done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// The longest gap between two ticks of a 5 ms timer, less the 5 ms: how long the UI thread kept
// everything else waiting.
class BlockMeter : public QObject {
 public:
  BlockMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
      const double gap = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
      longest_ = std::max(longest_, gap - kTickMs);
      clock_.restart();
    });
  }
  void start() {
    longest_ = 0;
    clock_.start();
    timer_.start();
  }
  double longest() const { return longest_; }

 private:
  static constexpr int kTickMs = 5;
  QTimer timer_;
  QElapsedTimer clock_;
  double longest_ = 0;
};

// This thread's CPU time: a long delivery with little of it was kept off the CPU, not working.
double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The longest single event delivery on the UI thread and what received it: names the step behind
// the longest block.
class TimedApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ > 0 || QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    ++depth_;
    // Read before the delivery: the receiver may be gone after it (a deferred delete).
    const char* className = receiver->metaObject()->className();
    const QString name = receiver->objectName();
    const int type = event->type();
    QElapsedTimer t;
    t.start();
    const double cpu0 = threadCpuMs();
    const bool result = QApplication::notify(receiver, event);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    --depth_;
    if (ms > longest) {
      longest = ms;
      what = QStringLiteral("%1 \"%2\" event %3, %4 ms of CPU")
                 .arg(QString::fromLatin1(className), name)
                 .arg(type)
                 .arg(threadCpuMs() - cpu0, 0, 'f', 0);
    }
    return result;
  }
  double longest = 0;
  QString what;

 private:
  int depth_ = 0;
};

// This process's CPU time, all threads.
double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A number from /proc/self/status ("Threads", "VmRSS" in kB).
long statusValue(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(key) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').front().toLong();
  return -1;
}

// Counts the connection states the plug-in reports, as the camera tab hears them.
class StateCounter : public DeviceStateListener {
 public:
  void onStateChange(const QString& deviceId, int state) override {
    heard.insert(deviceId);
    if (state == ConnState::connecting) ++attempts;
    else if (state == ConnState::connected) ++connected;
    else ++failures;
  }
  QSet<QString> heard;  // the cameras that reported a state
  long attempts = 0, connected = 0, failures = 0;
};

// The cameras the connection manager connects itself: online, not woken first (types 4 and 5).
long managedCameras() {
  long n = 0;
  for (const DeviceInfo& d : *Config::deviceInfos) {
    const bool online = d.info && d.info->base && d.info->base->onlineStatus() == QStringLiteral("2");
    if (online && !(d.deviceType && (*d.deviceType == 4 || *d.deviceType == 5))) ++n;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  TimedApp app(argc, argv);
  QString user, password, label, plugin;
  double watchS = 1;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--user") user = args[i + 1];
    else if (args[i] == "--password") password = args[i + 1];
    else if (args[i] == "--label") label = args[i + 1];
    else if (args[i] == "--p2p-plugin") plugin = args[i + 1];
    else if (args[i] == "--watch") watchS = args[i + 1].toDouble();
  }
  S::load(QStringLiteral("en"));
  Config::agentName = QStringLiteral("bench");
  Config::agentToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
  constexpr int kLong = 15 * 60 * 1000;

  QString error;
  bool signedIn = false;
  Api::signIn(user, password, QStringLiteral("US"), QStringLiteral("NA"),
              [&](const QString& e) { error = e.isEmpty() ? QStringLiteral("failed") : e; },
              [&](const SignInBean&) { signedIn = true; });
  if (!waitFor([&] { return signedIn || !error.isEmpty(); }, 60000) || !signedIn) {
    std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(error));
    return 1;
  }

  // The load alone: download and parse of the answers and the models, no view.
  BlockMeter meter;
  bool done = false, ok = false;
  QElapsedTimer t;
  t.start();
  meter.start();
  Api::getDeviceList([&] { done = true; }, [&](const QString& e) { error = e; }, [&](const auto&) { ok = true; });
  if (!waitFor([&] { return done; }, kLong) || !ok) {
    std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
    return 1;
  }
  const double alone = static_cast<double>(t.nsecsElapsed()) / 1e6;
  const double aloneBlock = meter.longest();
  const size_t cameras = Config::deviceInfos->size();
  const QString first = Config::deviceInfos->front().deviceId;

  // The plug-in and the connection manager set up by the home screen's own start-up (the plug-in
  // loaded from --p2p-plugin first, which its start-up then keeps).
  StateCounter states;
  HomeController home;
  if (!plugin.isEmpty()) {
    const QString failed = NimbraP2p::loadPlugin(plugin);
    if (!failed.isEmpty()) {
      std::fprintf(stderr, "plug-in not loaded: %s\n", qPrintable(failed));
      return 1;
    }
    home.onInit();
    DeviceUtils::addDeviceStateListener(&states);
  }

  // The same load through the Camera tab, until the first card shows.
  auto controller = std::make_unique<CameraController>(CameraPortsLive::make());
  CameraView view(controller.get(), nullptr);
  view.resize(1280, 720);
  view.show();
  waitFor([&] { return false; }, 200);  // the empty tab settles
  const QString firstCard = QStringLiteral("cameraCard_") + first;
  meter.start();
  app.longest = 0;
  t.restart();
  controller->onInit();
  const bool shown = waitFor(
      [&] {
        const auto* card = view.findChild<CameraCard*>(firstCard);
        return card && card->isVisible() && !controller->isLoading();
      },
      kLong);
  const double toList = static_cast<double>(t.nsecsElapsed()) / 1e6;
  const double blockToList = meter.longest();

  // What the shown list and its connects still do afterwards. A camera opened now: its first
  // plug-in call (the live view's focus query) waits behind what the plug-in has not yet taken.
  const long attemptsAtList = states.attempts;
  const long managed = plugin.isEmpty() ? 0 : managedCameras();
  double openAnsweredMs = -1, allHeardMs = -1;
  QElapsedTimer watch;
  watch.start();
  if (!plugin.isEmpty())
    NimbraP2p::getFocus(first, {nullptr, [&](qint64) { openAnsweredMs = static_cast<double>(watch.nsecsElapsed()) / 1e6; },
                                [&](const P2pError&) { openAnsweredMs = static_cast<double>(watch.nsecsElapsed()) / 1e6; }});
  const double uiCpu0 = threadCpuMs(), cpu0 = processCpuMs();
  long threadsPeak = 0, rssPeakKb = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    threadsPeak = std::max(threadsPeak, statusValue("Threads"));
    rssPeakKb = std::max(rssPeakKb, statusValue("VmRSS"));
    if (allHeardMs < 0 && managed > 0 && states.heard.size() >= managed)
      allHeardMs = static_cast<double>(watch.nsecsElapsed()) / 1e6;
  });
  sampler.start(100);
  {
    // Waits in the event loop (not polling it), so the UI thread's CPU is what the client spends.
    QEventLoop idle;
    QTimer::singleShot(static_cast<int>(watchS * 1000), &idle, &QEventLoop::quit);
    idle.exec();
  }
  sampler.stop();
  const double watchedMs = static_cast<double>(watch.nsecsElapsed()) / 1e6;
  const double uiShare = (threadCpuMs() - uiCpu0) / watchedMs * 100;
  const double cpuShare = (processCpuMs() - cpu0) / watchedMs * 100;
  const double block = meter.longest();
  if (!shown) {
    std::fprintf(stderr, "the list did not show within %d s\n", kLong / 1000);
    return 1;
  }
  const auto cards = view.findChildren<CameraCard*>().size();
  std::fprintf(stderr, "longest event: %.0f ms, %s\n", app.longest, qPrintable(app.what));

  const QByteArray name = label.toUtf8();
  std::printf("%scameras %zu: load alone %.0f ms (longest block %.0f ms), list shown after %.0f ms "
              "(longest block %.0f ms), longest UI block with %.0f s after it %.0f ms, %lld cards made; %s\n",
              name.constData(), cameras, alone, aloneBlock, toList, blockToList, watchS, block,
              static_cast<long long>(cards), plugin.isEmpty() ? "no plug-in, no connects" : "through the plug-in");
  if (!plugin.isEmpty()) {
    auto after = [&](double ms) {
      return ms < 0 ? QStringLiteral("not within %1 s").arg(watchS) : QStringLiteral("after %1 ms").arg(ms, 0, 'f', 0);
    };
    std::printf("%sconnects: %ld cameras to connect, %ld attempts before the list showed, %ld in the %.0f s after it "
                "(%ld connected, %ld failed states); every camera reported a state %s; a plug-in call made as the "
                "list showed was answered %s; in those seconds the UI thread used %.0f %% of a CPU, the process "
                "%.0f %%, at most %ld threads and %ld MB resident\n",
                name.constData(), managed, attemptsAtList, states.attempts - attemptsAtList, watchS, states.connected,
                states.failures, qPrintable(after(allHeardMs)), qPrintable(after(openAnsweredMs)), uiShare, cpuShare,
                threadsPeak, rssPeakKb / 1024);
  }
  // Time to the list against the load alone (goal: within 2x); the longest block against the
  // 100 ms a user still takes for a prompt answer (goal: within 1x).
  std::printf("result %sload_alone %.1f ms lower %sload_alone\n", name.constData(), alone, name.constData());
  std::printf("result %slist_shown %.1f ms lower %sload_alone\n", name.constData(), toList, name.constData());
  std::printf("result %sblock_goal 100 ms lower %sblock_goal\n", name.constData(), name.constData());
  std::printf("result %slongest_block %.1f ms lower %sblock_goal\n", name.constData(), block, name.constData());
  controller->onClose();
  home.onClose();
  DeviceUtils::removeDeviceStateListener(&states);
  return 0;
}
