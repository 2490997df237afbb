// Four 1080p25 cameras in the quad screen of the client: the client's screens, the real plug-in
// and four camera simulators, as in the quad end-to-end test. Prints, over a measured stretch,
// the pictures each slot showed per second, the frames the cameras sent (25 a second) that no slot
// showed, and
// the client process's CPU time as a share of the cores it is pinned to (CORES: the first n of the
// CPUs it may run on, after the simulators have started).
// Usage: quad_screen_bench SECONDS FIXTURE RENDEZVOUS CAMERA_SIM CLOUD_SIM PLUGIN [CORES]
#include <sched.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "../../client/tests/quad/quad_world.h"
#include "config/config.h"
#include "model/quad_model.h"
#include "texture_view.h"
#include "ui/quad/quad_group_card.h"
#include "ui/quad/quad_live_view.h"

using quad_world::kCameras;

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Pins every thread of this process to the first `n` of the CPUs it may run on (the simulators it
// started stay free): under `taskset -c 2-7` the client gets CPUs 2 and 3.
void pinSelf(int n) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < n; ++c)
    if (CPU_ISSET(c, &allowed)) {
      CPU_SET(c, &set);
      ++taken;
    }
  QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    sched_setaffinity(tid.toInt(), sizeof set, &set);
}

// CPUs this process may run on.
int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
  return CPU_COUNT(&set);
}

int fail(const QString& why) {
  std::fprintf(stderr, "quad_screen_bench: %s\n", qPrintable(why));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 7) return fail("usage: quad_screen_bench SECONDS FIXTURE RENDEZVOUS CAMERA_SIM CLOUD_SIM PLUGIN");
  const int seconds = std::atoi(argv[1]);
  quad_world::World world({argv[3], argv[4], argv[5], argv[6], argv[2]});
  if (QString e = world.start(25, 1); !e.isEmpty()) return fail(e);
  const int pinned = argc > 7 ? std::atoi(argv[7]) : 0;
  if (pinned > 0) pinSelf(pinned);  // threads made from here on inherit it
  if (QString e = world.signIn(60000); !e.isEmpty()) return fail(e);

  // The group is stored before the tab first shows, as if built in the dialog earlier.
  QuadModel model;
  QuadInfos group;
  group.name = QStringLiteral("All four");
  group.devices = std::vector<Quad>{};
  for (int no = 0; no < kCameras.size(); ++no) group.devices->push_back(Quad{kCameras[no], no});
  model.quadInfos = std::vector<QuadInfos>{group};
  QuadModel::store(model);

  QWidget* window = world.window();
  auto click = [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
  click(window->findChild<QWidget*>("homeTab1"));
  QuadGroupCard* card = nullptr;
  if (!quad_world::waitFor([&] { return (card = window->findChild<QuadGroupCard*>("quadGroupCard0")); }, 10000))
    return fail("no group card");
  click(card);

  std::vector<nimbra::host::TextureView*> textures;
  for (int no = 0; no < 4; ++no) {
    QuadLiveView* live = nullptr;
    if (!quad_world::waitFor([&] { return (live = window->findChild<QuadLiveView*>(QStringLiteral("quadLiveView%1").arg(no))); },
                             10000))
      return fail("no live slot");
    auto* t = live->findChild<nimbra::host::TextureView*>();
    if (!quad_world::waitFor([&] { return t && !t->picture().isNull(); }, 60000)) return fail("no picture");
    textures.push_back(t);
  }
  // Warm: a few seconds of all four before measuring.
  QTest::qWait(3000);

  std::vector<long> shown(4, 0);
  std::vector<QMetaObject::Connection> links;
  for (int no = 0; no < 4; ++no)
    links.push_back(QObject::connect(textures[no], &nimbra::host::TextureView::frameShown, [&shown, no] { ++shown[no]; }));
  const double cpu0 = cpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  QTest::qWait(seconds * 1000);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = cpuSeconds() - cpu0;
  for (auto& l : links) QObject::disconnect(l);

  const int cores = usableCores();
  const double sent = 25.0 * wall;  // the simulators send 25 pictures a second, paced
  double total = 0;
  long minShown = shown[0];
  long notShown = 0;
  for (int no = 0; no < 4; ++no) {
    notShown += std::max(0L, std::lround(sent) - shown[no]);
    std::printf("slot %d shown %ld (%.2f/s) of about %.0f sent\n", no, shown[no], shown[no] / wall, sent);
    total += shown[no];
    minShown = std::min(minShown, shown[no]);
  }
  std::printf("cores %d, wall %.1f s, cpu %.1f s\n", cores, wall, cpu);
  std::printf("result quad_client_shown_per_slot %.2f fps higher plugin_only_shown_per_camera\n", total / wall / 4);
  std::printf("result quad_client_slowest_slot %.2f fps higher plugin_only_shown_per_camera\n", minShown / wall);
  std::printf("result quad_goal_per_slot 25 fps higher quad_goal_per_slot\n");
  std::printf("result quad_client_not_shown %ld frames lower quad_client_not_shown\n", notShown);
  std::printf("result quad_client_cpu_share %.1f %% lower quad_client_cpu_share\n", 100.0 * cpu / wall / cores);
  world.closePlugin(20000);
  return 0;
}
