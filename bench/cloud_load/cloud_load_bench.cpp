// Times Api::getDeviceList for one account against the round trip of the path, and measures the
// heap the loaded model holds. Prints "result" lines for bench/report.py.
#include "cloud/api.h"
#include "config/config.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QUuid>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

namespace {

// Runs the event loop on the calling thread until done() holds or ms have passed, since the
// replies are delivered through that loop. The final done() gives the result, so a condition met
// during the last pass still counts. Each pass handles events for about 5 ms at most before the
// condition is checked again.
template <typename Pred>
bool waitFor(Pred done, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// Takes its own copy so the caller's order survives the sort. The list must not be empty. An even
// count gives the upper of the two middle values: with 8 samples that is v[4], the fifth smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Counts the bytes malloc has handed out, not the resident size, so the difference of two readings
// is what was freed between them.
size_t heapInUse() {
  malloc_trim(0);
  return mallinfo2().uordblks;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString user, password, rttUrl, label;
  int runs = 7;
  const QStringList args = app.arguments();
  // Arguments are read as flag and value pairs. A last flag without a value is ignored, and an
  // unknown flag is skipped with its value. Text that is no number makes toInt return 0, which max
  // raises to 2, leaving at least one load after the first for the median.
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--user") user = args[i + 1];
    else if (args[i] == "--password") password = args[i + 1];
    else if (args[i] == "--rtt-url") rttUrl = args[i + 1];
    else if (args[i] == "--label") label = args[i + 1];
    else if (args[i] == "--runs") runs = std::max(2, args[i + 1].toInt());
  }
  Config::agentName = QStringLiteral("bench");
  Config::agentToken = QUuid::createUuid().toString(QUuid::WithoutBraces);

  // The wait below ends on a non-empty error, so an empty message is replaced by "failed";
  // otherwise a failure would look like no answer until the timeout.
  QString error;
  bool signedIn = false;
  Api::signIn(user, password, QStringLiteral("US"), QStringLiteral("NA"),
              [&](const QString& e) { error = e.isEmpty() ? QStringLiteral("failed") : e; },
              [&](const SignInBean&) { signedIn = true; });
  if (!waitFor([&] { return signedIn || !error.isEmpty(); }) || !signedIn) {
    std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(error));
    return 1;
  }

  // The round trip of one small POST on a warm connection to the cloud's host.
  std::vector<double> rtts;
  // Nine posts are sent one after another and the first is left out because it may include setting
  // up the connection. The median is taken over the other eight.
  for (int i = 0; i < 9; ++i) {
    bool done = false;
    QElapsedTimer t;
    t.start();
    HttpManager::getInstance().post(rttUrl, std::nullopt, [&](const ResponseBean&) { done = true; });
    waitFor([&] { return done; });
    if (i > 0) rtts.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  const double rtt = median(rtts);

  std::vector<double> loads;
  size_t cameras = 0;
  for (int i = 0; i < runs; ++i) {
    bool done = false, ok = false;
    QElapsedTimer t;
    t.start();
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    // done ends the wait, while ok is set only by the success callback. A load that ends without
    // success, or one that times out, therefore takes the error exit below.
    Api::getDeviceList([&] { done = true; }, [&](const QString& e) { error = e; }, [&](const auto&) { ok = true; });
    waitFor([&] { return done; });
    if (!ok) {
      std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
      return 1;
    }
    loads.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    // Wall-clock bounds of each load, to find it in a packet capture (run.sh CAPTURE=).
    std::fprintf(stderr, "load %d: %.3f .. %.3f\n", i, startedAt / 1e3, QDateTime::currentMSecsSinceEpoch() / 1e3);
    cameras = Config::deviceInfos->size();
  }

  const QByteArray name = label.toUtf8();
  const double firstLoad = loads.front();
  // The first load is reported by itself and kept out of the median. With the default 7 runs the
  // median covers six loads and picks the fourth smallest.
  const double medianLoad = median(std::vector<double>(loads.begin() + 1, loads.end()));
  std::printf("%scameras %zu, round trip %.2f ms, loads (ms):", name.constData(), cameras, rtt);
  for (double l : loads) std::printf(" %.1f", l);
  // This divides by the fixed 40 ms, not by the measured rtt: a first load of 200 ms prints as
  // 5.0.
  std::printf("; in round trips of the path's nominal 40 ms: first %.1f, median %.1f\n", firstLoad / 40,
              medianLoad / 40);
  // Loads against one measured round trip: the ratios are round trips.
  std::printf("result %sround_trip %.2f ms lower %sround_trip\n", name.constData(), rtt, name.constData());
  std::printf("result %sload_first %.2f ms lower %sround_trip\n", name.constData(), firstLoad, name.constData());
  std::printf("result %sload_median %.2f ms lower %sround_trip\n", name.constData(), medianLoad, name.constData());
  // A labelled run ends here, so only a run without a label reports the model's size.
  if (!label.isEmpty()) return 0;

  // What the loaded lists hold: the heap they free when dropped.
  size_t jsonBytes = 0;
  // The text is sized before the first heap reading, so the temporary strings are already freed
  // when loaded is taken and don't count as part of the model.
  for (const auto& d : *Config::deviceInfos) jsonBytes += d.toJson().dump().size();
  for (const auto& d : *Config::deviceConfigs) jsonBytes += d.toJson().dump().size();
  for (const auto& d : *Config::conDevices) jsonBytes += d.toJson().dump().size();
  for (const auto& d : *Config::devGenerals) jsonBytes += d.toJson().dump().size();
  const size_t loaded = heapInUse();
  Config::deviceInfos.reset();
  Config::deviceConfigs.reset();
  Config::conDevices.reset();
  Config::devGenerals.reset();
  const size_t dropped = heapInUse();
  std::printf("result model_json_text %.1f KiB lower model_json_text\n", static_cast<double>(jsonBytes) / 1024);
  // Both sizes are unsigned, so the comparison prevents a wrap to a huge number if the heap grew
  // in between. A fall from 3145728 to 1048576 bytes prints 2048.0 KiB.
  std::printf("result model_heap %.1f KiB lower model_json_text\n",
              static_cast<double>(loaded > dropped ? loaded - dropped : 0) / 1024);
  return 0;
}
