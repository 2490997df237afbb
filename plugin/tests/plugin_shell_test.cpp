// The plug-in shell through the host: registration, the three channels, event sinks, the log.
#include <fstream>
#include <sstream>

#include "nimbra_event_handler.h"
#include "nimbra_p2p_plugin.h"
#include "plugin_log.h"
#include "plugin_test_env.h"

using namespace nimbra::host;
using namespace std::chrono_literals;

// Registered during static initialization, so the directory is changed before any fixture's host
// opens the log by its relative name. GoogleTest owns and deletes the object.
static auto* const kFreshDir = ::testing::AddGlobalTestEnvironment(new FreshWorkingDirectory);

namespace {

// A file that cannot be opened reads as an empty string, so a missing log fails the searches
// below.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The callback captures this, so a Listener must stay at its address for as long as its channel
// can deliver.
struct Listener {
  std::vector<EncodableValue> events;
  std::unique_ptr<EventChannel> channel;
  Listener(BinaryMessenger* messenger, const char* name) : channel(std::make_unique<EventChannel>(messenger, name)) {
    channel->Listen([this](const EncodableValue& e) { events.push_back(e); });
  }
};

EncodableValue AvEvent(const std::string& id, int32_t type) {
  return EncodableMap{{"pSN", id}, {"avType", type}};
}

}  // namespace

class PluginShellTest : public ::testing::Test {
 protected:
  // Runs once before the first host is built; the environment must be settled by then, as the GLFW
  // result is logged at registration.
  static void SetUpTestSuite() {
    // Without a display GLFW cannot start; the gl-labelled run has one and expects success.
    if (!getenv("NIMBRA_EXPECT_GLFW")) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
    }
  }
  // Lets queued deliveries reach the UI queue and runs it.
  void Settle() {
    host.engine->FlushPlatformThread();
    host.ui.RunFor(20ms);
  }
  // Built anew for each test, while the event handlers it registers with are shared by the whole
  // process.
  PluginHost host;
};

TEST_F(PluginShellTest, RegistrationLogsGlfwAndKeepsTheChannelsWorking) {
  std::string log = ReadFile(nimbra_log::kFileName);
  if (getenv("NIMBRA_EXPECT_GLFW")) {
    EXPECT_NE(log.find("I/NO_TAG ["), std::string::npos) << log;
    EXPECT_NE(log.find("] GLFW init success!"), std::string::npos) << log;
  } else {
    EXPECT_NE(log.find("] 1-Failed to initialize GLFW:"), std::string::npos) << log;
  }
  // Channels work whether GLFW started or not.
  Listener av(host.messenger(), NimbraP2pPlugin::kAvEventChannel);
  // The subscription must have reached the plug-in before the send, since an event without a sink
  // is dropped.
  Settle();
  sendAvEvent("C1", AV_TYPE_VIDEO);
  Settle();
  EXPECT_EQ(av.events, std::vector<EncodableValue>{AvEvent("C1", 1)});

  // The method channel answers (its methods come with the device connection library).
  bool answered = false;
  // Only the third callback sets answered, so a reply through the other two would not count. The
  // channel is a temporary gone after this statement; the reply has to arrive without it.
  MethodChannel(host.messenger(), NimbraP2pPlugin::kMethodChannel)
      .InvokeMethod("nmbTest", EncodableMap{},
                    std::make_unique<MethodResultFunctions>(nullptr, nullptr, [&] { answered = true; }));
  EXPECT_TRUE(host.ui.RunUntil([&] { return answered; }, 5s));
}

TEST_F(PluginShellTest, EventsWithoutAListenerAreDroppedForGood) {
  sendAvEvent("C1", AV_TYPE_AUDIO);  // nobody listens yet
  Settle();
  Listener av(host.messenger(), NimbraP2pPlugin::kAvEventChannel);
  Settle();
  sendAvEvent("", AV_TYPE_VIDEO);  // an empty id sends nothing
  sendAvEvent("C2", AV_TYPE_AUDIO);
  Settle();
  // The exact match covers both cases: C1 is not replayed to the late listener, and the empty id
  // left no event.
  EXPECT_EQ(av.events, std::vector<EncodableValue>{AvEvent("C2", 0)});
}

TEST_F(PluginShellTest, ANewListenReplacesTheSinkAndCancelDropsIt) {
  Listener first(host.messenger(), NimbraP2pPlugin::kMsgEventChannel);
  Settle();
  EXPECT_TRUE(msgEventHandler.hasListener());
  // A second subscription (the client after the next sign-in) takes over; events go out once.
  Listener second(host.messenger(), NimbraP2pPlugin::kMsgEventChannel);
  Settle();
  EncodableMap status{{"pSN", "C1"}, {"nMsgType", int32_t{153}}, {"pMsg", "10"}, {"nConnMode", "1"}};
  msgEventHandler.SendEvent(status);
  Settle();
  // One event in total, and second holds it, so first got nothing even though it never cancelled.
  EXPECT_EQ(first.events.size() + second.events.size(), 1u);
  EXPECT_EQ(second.events, std::vector<EncodableValue>{status});

  second.channel->Cancel();
  Settle();
  EXPECT_FALSE(msgEventHandler.hasListener());
  msgEventHandler.SendEvent(status);
  Settle();
  Listener third(host.messenger(), NimbraP2pPlugin::kMsgEventChannel);
  Settle();
  // The event sent after the cancel was not kept for the next subscriber.
  EXPECT_TRUE(third.events.empty());
  EXPECT_EQ(second.events.size(), 1u);
}

TEST_F(PluginShellTest, ShutdownDetachesTheProcessWideHandlers) {
  Listener av(host.messenger(), NimbraP2pPlugin::kAvEventChannel);
  Settle();
  EXPECT_TRUE(avEventHandler.hasListener());
  host.engine.reset();
  // Checked with no Settle between, so the sinks must be detached by the time the engine's
  // destructor returns.
  EXPECT_FALSE(avEventHandler.hasListener());
  sendAvEvent("C1", AV_TYPE_VIDEO);  // must not touch the destroyed host
}

TEST(PluginLog, LinesCarryLevelTagAndTheFieldsOfTheirLevel) {
  std::string info = nimbra_log::formatLine(nimbra_log::kInfo, "NO_TAG", "/x/nimbra_p2p_plugin.cpp", "fn", 12, "hi %s");
  EXPECT_EQ(info.rfind("I/NO_TAG [", 0), 0u) << info;
  // The message follows the bracket directly, so this level carries no file or function, and %s
  // stays as it is: the message is not used as a format string.
  EXPECT_EQ(info.substr(info.size() - 7), "] hi %s") << info;

  std::string debug = nimbra_log::formatLine(nimbra_log::kDebug, "OpenglPlayer", "/x/opengl_player.cpp", "render", 40, "m");
  EXPECT_EQ(debug.rfind("D/OpenglPlayer [", 0), 0u) << debug;
  EXPECT_NE(debug.find("(opengl_player.cpp:40) m"), std::string::npos) << debug;
  // Debug lines name the file without its folder, and the line number, but not the function;
  // assert lines below add that too.
  EXPECT_EQ(debug.find("render"), std::string::npos) << debug;

  std::string assertion = nimbra_log::formatLine(nimbra_log::kAssert, "T", "/x/a.cpp", "check", 7, "m");
  EXPECT_NE(assertion.find("(a.cpp:7 check) m"), std::string::npos) << assertion;

  // An unknown level such as 9 is written as V.
  EXPECT_EQ(nimbra_log::formatLine(9, "T", "f.cpp", "fn", 1, "m").rfind("V/T [", 0), 0u);
}

TEST(PluginLog, RotatesAtOneMebibyteAndKeepsTenFiles) {
  std::string chunk(1000, 'x');
  // 13,200 lines of at least 1,000 bytes make over 13.2 million bytes, more than the 10,485,760
  // that ten files of 1 MiB can hold, so the oldest lines have to be discarded.
  for (int i = 0; i < 12 * 1100; ++i) nimbra_log::write(nimbra_log::kInfo, "NO_TAG", __FILE__, __func__, __LINE__, chunk);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (name.rfind("r_log_file", 0) != 0) continue;
    ++files;
    EXPECT_LE(entry.file_size(), nimbra_log::kMaxFileSize) << name;
  }
  EXPECT_EQ(files, 10);
  EXPECT_TRUE(std::filesystem::exists("r_log_file.9.log"));
}
