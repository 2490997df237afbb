// Events sent from many threads at once reach the client complete and, per thread, in order,
// on each channel independently.
#include <thread>

#include "nimbra_event_handler.h"
#include "nimbra_p2p_plugin.h"
#include "plugin_test_env.h"

using namespace nimbra::host;
using namespace std::chrono_literals;

static auto* const kFreshDir = ::testing::AddGlobalTestEnvironment(new FreshWorkingDirectory);

TEST(EventOrder, ManyThreadsBothChannels) {
  setenv("DISPLAY", "", 1);  // GLFW is not what this test is about
  PluginHost host;
  static constexpr int kThreads = 8;
  static constexpr int kEach = 400;

  std::vector<std::vector<int>> av_seen(kThreads), msg_seen(kThreads);
  size_t total = 0;
  auto parse = [](const EncodableValue& e, int& thread, int& seq) {
    const auto* id = FindKey(e, "pSN");
    ASSERT_TRUE(id && id->Get<std::string>());
    ASSERT_EQ(std::sscanf(id->Get<std::string>()->c_str(), "T%d-%d", &thread, &seq), 2);
    ASSERT_GE(thread, 0);
    ASSERT_LT(thread, kThreads);
  };
  EventChannel av(host.messenger(), NimbraP2pPlugin::kAvEventChannel);
  EventChannel msg(host.messenger(), NimbraP2pPlugin::kMsgEventChannel);
  av.Listen([&](const EncodableValue& e) {
    int t = -1, s = -1;
    parse(e, t, s);
    if (t >= 0) av_seen[t].push_back(s);
    ++total;
  });
  msg.Listen([&](const EncodableValue& e) {
    int t = -1, s = -1;
    parse(e, t, s);
    if (t >= 0) msg_seen[t].push_back(s);
    EXPECT_EQ(*FindKey(e, "nMsgType"), EncodableValue(int32_t{153}));
    ++total;
  });
  host.engine->FlushPlatformThread();
  host.ui.RunFor(20ms);
  ASSERT_TRUE(avEventHandler.hasListener());
  ASSERT_TRUE(msgEventHandler.hasListener());

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        std::string id = "T" + std::to_string(t) + "-" + std::to_string(i);
        sendAvEvent(id, i % 2);
        msgEventHandler.SendEvent(
            EncodableMap{{"pSN", id}, {"nMsgType", int32_t{153}}, {"pMsg", "10"}, {"nConnMode", "1"}});
      }
    });
  }
  // The UI keeps running while the threads send, as it would in the application.
  ASSERT_TRUE(host.ui.RunUntil([&] { return total == 2u * kThreads * kEach; }, 20s)) << total;
  for (auto& t : threads) t.join();

  std::vector<int> expected(kEach);
  for (int i = 0; i < kEach; ++i) expected[i] = i;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(av_seen[t], expected) << "av thread " << t;
    EXPECT_EQ(msg_seen[t], expected) << "msg thread " << t;
  }
}
