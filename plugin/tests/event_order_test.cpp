// Events sent from many threads at once reach the client complete and, per thread, in order,
// on each channel independently.
#include <atomic>
#include <thread>

#include "nimbra_event_handler.h"
#include "nimbra_p2p_plugin.h"
#include "plugin_test_env.h"

using namespace nimbra::host;
using namespace std::chrono_literals;

// Static initialisation registers the environment before any test runs; googletest then owns the
// object, so nothing here deletes it.
static auto* const kFreshDir = ::testing::AddGlobalTestEnvironment(new FreshWorkingDirectory);

TEST(EventOrder, ManyThreadsBothChannels) {
  setenv("DISPLAY", "", 1);  // GLFW is not what this test is about
  PluginHost host;
  static constexpr int kThreads = 8;
  static constexpr int kEach = 400;

  std::vector<std::vector<int>> av_seen(kThreads), msg_seen(kThreads);
  // Both listeners raise this plain counter without a lock, so they must be called on the thread
  // that reads it in RunUntil.
  size_t total = 0;
  // An ASSERT in a void lambda leaves only the lambda, not the test. When the id is missing,
  // thread keeps the caller's -1, and the listeners' t >= 0 check skips the push.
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
  // The threads start only once both handlers report a listener, because the total awaited below
  // counts every event sent: 2 * 8 * 400 = 6400.
  ASSERT_TRUE(avEventHandler.hasListener());
  ASSERT_TRUE(msgEventHandler.hasListener());

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        // Event 17 of thread 3 carries T3-17, which parse splits back into 3 and 17.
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

  // Comparing with the whole run 0 to 399 catches a lost, repeated or swapped event; how the
  // threads interleave is not checked.
  std::vector<int> expected(kEach);
  for (int i = 0; i < kEach; ++i) expected[i] = i;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(av_seen[t], expected) << "av thread " << t;
    EXPECT_EQ(msg_seen[t], expected) << "msg thread " << t;
  }
}

TEST(EventOrder, ListenAndCancelWhileThreadsSend) {
  setenv("DISPLAY", "", 1);
  PluginHost host;
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&stop, t] {
      for (int i = 0; !stop; ++i) sendAvEvent("T" + std::to_string(t) + "-" + std::to_string(i), AV_TYPE_VIDEO);
    });
  }
  // Subscriptions come and go while events pour in: nothing breaks, and each listener sees only
  // well-formed events.
  size_t seen = 0;
  bool well_formed = true;
  for (int round = 0; round < 20; ++round) {
    EventChannel av(host.messenger(), NimbraP2pPlugin::kAvEventChannel);
    av.Listen([&](const EncodableValue& e) {
      const auto* id = FindKey(e, "pSN");
      const auto* type = FindKey(e, "avType");
      // Once false this stays false, so one malformed event in any round fails the test at the
      // end.
      well_formed = well_formed && id && id->Get<std::string>() && type && type->Get<int32_t>();
      ++seen;
    });
    host.ui.RunFor(std::chrono::milliseconds(5));
    av.Cancel();
    host.ui.RunFor(std::chrono::milliseconds(2));
  }
  stop = true;
  // The senders are joined before the last flush, so no new event is sent while the remaining ones
  // drain.
  for (auto& t : senders) t.join();
  host.engine->FlushPlatformThread();
  host.ui.RunFor(std::chrono::milliseconds(20));
  EXPECT_FALSE(avEventHandler.hasListener());
  // With no event seen, well_formed would keep its initial true and prove nothing.
  EXPECT_GT(seen, 0u);
  EXPECT_TRUE(well_formed);
}
