// SDL's audio sub-system as the cameras' audio threads take it up and let it go, with a session
// bus of the test's own: while a camera plays, SDL holds its D-Bus connection; after the last
// camera's quit() nothing of SDL is up and the process holds no socket it did not hold before.
// (A process of its own: SDL tries D-Bus once per process, so earlier tests without a bus would
// hide the connection.)
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "sdl_audio.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace nimbra;

namespace {

// The socket inodes the process holds open.
std::set<std::string> openSockets() {
  std::set<std::string> sockets;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    if (!ec && target.rfind("socket:", 0) == 0) sockets.insert(target);
  }
  return sockets;
}

// A private session bus: dbus-daemon on a socket file in a folder of its own.
class SessionBus {
 public:
  SessionBus() {
    dir_ = fs::temp_directory_path() / ("sdl-bus-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    address_ = "unix:path=" + (dir_ / "bus").string();
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string addressArg = "--address=" + address_;
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", addressArg.c_str(),
                          "--print-address=1", nullptr};
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The daemon prints its address once it accepts connections.
    char line[512];
    FILE* in = ::fdopen(out[0], "r");
    ready_ = pid_ > 0 && in && std::fgets(line, sizeof line, in) != nullptr;
    if (in) std::fclose(in);
  }
  ~SessionBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool ready() const { return ready_; }
  const std::string& address() const { return address_; }

 private:
  fs::path dir_;
  std::string address_;
  pid_t pid_ = 0;
  bool ready_ = false;
};

TEST(SdlAudio, TheLastQuitClosesEverySdlConnectionAndLeavesNothingUp) {
  SessionBus bus;
  ASSERT_TRUE(bus.ready()) << "dbus-daemon did not start";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::set<std::string> before = openSockets();

  for (int round = 0; round < 2; ++round) {  // a later camera starts it all anew
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(sdl_audio::init()) << sdl_audio::lastError();
    ASSERT_TRUE(sdl_audio::init()) << sdl_audio::lastError();  // a second camera
    // SDL connects at the first start; whether it connects again after SDL_Quit is its own
    // affair, and only what is left afterwards counts.
    if (round == 0) {
      EXPECT_GT(openSockets().size(), before.size()) << "SDL did not connect to the session bus";
    }
    sdl_audio::quit();
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the other camera still plays";
    sdl_audio::quit();
    EXPECT_EQ(SDL_WasInit(0), 0u);
    EXPECT_EQ(openSockets(), before) << "a D-Bus connection of SDL's outlived the last quit";
  }
  sdl_audio::releaseThread();
}

TEST(SdlAudio, AFailedInitLeavesNothingUpAndKeepsItsReason) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const std::set<std::string> before = openSockets();
  EXPECT_FALSE(sdl_audio::init());
  EXPECT_FALSE(sdl_audio::lastError().empty());
  EXPECT_EQ(SDL_WasInit(0), 0u);
  EXPECT_EQ(openSockets(), before);
  sdl_audio::releaseThread();
}

}  // namespace
