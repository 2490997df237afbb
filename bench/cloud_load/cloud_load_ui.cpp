// A big account through the real Camera tab: signs in, times the device-list load alone (download,
// parse, models), then opens the tab's controller and view on the live account and times the load
// until the first card shows, while a 5 ms timer on the UI thread records the longest time it was
// kept waiting (the longest block). Prints "result" lines for bench/report.py.
#include "cloud/api.h"
#include "config/config.h"
#include "generated/l10n.h"
#include "ui/camera/camera_card.h"
#include "ui/camera/camera_controller.h"
#include "ui/camera/camera_ports_live.h"
#include "ui/camera/camera_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>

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

}  // namespace

int main(int argc, char** argv) {
  TimedApp app(argc, argv);
  QString user, password, label;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--user") user = args[i + 1];
    else if (args[i] == "--password") password = args[i + 1];
    else if (args[i] == "--label") label = args[i + 1];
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
  waitFor([&] { return false; }, 1000);  // what the shown list still does afterwards
  const double block = meter.longest();
  if (!shown) {
    std::fprintf(stderr, "the list did not show within %d s\n", kLong / 1000);
    return 1;
  }
  const auto cards = view.findChildren<CameraCard*>().size();
  std::fprintf(stderr, "longest event: %.0f ms, %s\n", app.longest, qPrintable(app.what));

  const QByteArray name = label.toUtf8();
  std::printf("%scameras %zu: load alone %.0f ms (longest block %.0f ms), list shown after %.0f ms, "
              "longest UI block %.0f ms, %lld cards made\n",
              name.constData(), cameras, alone, aloneBlock, toList, block, static_cast<long long>(cards));
  // Time to the list against the load alone (goal: within 2x); the longest block against the
  // 100 ms a user still takes for a prompt answer (goal: within 1x).
  std::printf("result %sload_alone %.1f ms lower %sload_alone\n", name.constData(), alone, name.constData());
  std::printf("result %slist_shown %.1f ms lower %sload_alone\n", name.constData(), toList, name.constData());
  std::printf("result %sblock_goal 100 ms lower %sblock_goal\n", name.constData(), name.constData());
  std::printf("result %slongest_block %.1f ms lower %sblock_goal\n", name.constData(), block, name.constData());
  controller->onClose();
  return 0;
}
