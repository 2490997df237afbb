// Byte-exact delivery on four channels at once over a lossy path, both variants.
#include "channel.h"
#include "session_pair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// 5 % of the UDP datagrams this namespace sends are dropped (the test runs in its own namespace).
void dropFivePercent()
{
    // The numgen draw gives 0 to 99 and the rule drops 0 to 4, so 5 in 100. It sits on the output
    // hook, where data and acknowledgements of both sessions pass, so either can be lost.
    ASSERT_EQ(std::system("nft add table ip lossy && "
                          "nft add chain ip lossy out '{ type filter hook output priority 0; }' && "
                          "nft add rule ip lossy out meta l4proto udp numgen random mod 100 '<' 5 drop"),
              0);
}

struct Lossy : ::testing::TestWithParam<uint8_t> {
    // Runs once for both variants: "nft add rule" appends, so a second call would stack another 5
    // % draw on the first, about 9.75 % in all.
    static void SetUpTestSuite() { dropFivePercent(); }
    void SetUp() override { ASSERT_EQ(QV_Initialize(), 0); }
    void TearDown() override { QV_DeInitialize(); }
};

TEST_P(Lossy, FourChannelsDeliverEveryByteDespiteLoss)
{
    constexpr size_t kBytes = 1 << 20;
    const SessionPair p = openSessionPair(GetParam());
    ASSERT_GE(p.a, 0);
    ASSERT_GE(p.b, 0);
    std::vector<std::thread> threads;
    // Each reader thread fills only its own element and the main thread looks after the joins, so
    // no lock is needed.
    std::vector<uint8_t> got[4];
    const auto start = Clock::now();
    for (uint8_t ch = 0; ch < 4; ++ch) {
        threads.emplace_back([&, ch] {
            // The seed differs per channel, so bytes delivered on the wrong channel show up as a
            // mismatch.
            const auto bytes = seededBytes(kBytes, 1000 + ch);
            for (size_t off = 0; off < bytes.size(); off += 16384) {
                const uint32_t n = uint32_t(std::min<size_t>(16384, bytes.size() - off));
                const int rc = ch == 0 ? QV_Send(p.a, bytes.data() + off, n, 2)
                                       : QV_SendWithChannel(p.a, ch, bytes.data() + off, int32_t(n));
                // A failed ASSERT leaves only this thread's lambda. The reader then runs on until
                // its 90 s deadline and the final comparison fails too.
                ASSERT_EQ(rc, int(n));
            }
        });
        threads.emplace_back([&, ch] {
            uint8_t buf[8192];
            const auto end = Clock::now() + std::chrono::seconds(90);
            while (got[ch].size() < kBytes && Clock::now() < end) {
                int32_t len = sizeof buf;
                // Channel 0 is given a wait of 100 in the call itself; the others pass 0 and sleep
                // 5 ms below after a timeout, so that they do not spin.
                const int rc = ch == 0 ? QV_Recv2(p.b, buf, &len, 100) : QV_RecvWithChannel(p.b, ch, buf, &len, 0, nullptr);
                if (rc == 0)
                    got[ch].insert(got[ch].end(), buf, buf + len);
                else if (rc != QV_ERR_TIMEOUT)
                    break;
                else if (ch)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    std::printf("4 x 1 MiB through 5%% loss: %.2f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    for (uint8_t ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(got[ch] == seededBytes(kBytes, 1000 + ch)) << "channel " << int(ch) << ": " << got[ch].size();
    QV_Close(p.a);
    QV_Close(p.b);
}

INSTANTIATE_TEST_SUITE_P(Variants, Lossy, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const auto& param) { return param.param == 0 ? "Origin" : "Paced"; });

}  // namespace
