// Byte-exact delivery on four channels at once between two namespaces through a router that
// drops 5 % of the packets, reorders and duplicates some, both variants.
#include "channel.h"
#include "nimbra/netns.h"
#include "session_pair.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kIpA = MakeIp(10, 0, 1, 2);
constexpr uint32_t kIpB = MakeIp(10, 0, 2, 2);

// Returns a UDP socket bound to ip inside namespace ns, or -1 on failure. A socket belongs to the
// namespace it was created in, so threads that never enter ns can still use it.
int udpIn(const char* ns, uint32_t ip, uint16_t* port)
{
    nimbra::netns::Enter in(ns);
    if (!in.ok())
        return -1;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return -1;
    // The bind asked for port 0, so the kernel chose one; it is read back because the other side's
    // session needs it.
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

struct Impaired : ::testing::TestWithParam<uint8_t> {
    // Runs once for the suite, so both variants share one topology, while SetUp initializes the
    // library anew for each.
    static void SetUpTestSuite()
    {
        std::string out;
        ASSERT_TRUE(nimbra::netns::build("topo_impaired_pair a b r\n"
                                         "topo_impair r $TOPO_R_IF_A $TOPO_R_IF_B --delay 2ms --loss 5% "
                                         "--reorder 5% --dup 2% --seed 5",
                                         &out))
            << out;
    }
    void SetUp() override { ASSERT_EQ(QV_Initialize(), 0); }
    void TearDown() override { QV_DeInitialize(); }
};

TEST_P(Impaired, FourChannelsDeliverEveryByte)
{
    constexpr size_t kBytes = 1 << 20;
    uint16_t pa = 0, pb = 0;
    const int fa = udpIn("a", kIpA, &pa);
    const int fb = udpIn("b", kIpB, &pb);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    const int ha = KORD_OpenSession(fa, MakeAddr(kIpB, pb), GetParam(), 0);
    const int hb = KORD_OpenSession(fb, MakeAddr(kIpA, pa), GetParam(), 1);
    ASSERT_GE(ha, 0);
    ASSERT_GE(hb, 0);
    std::vector<std::thread> threads;
    std::vector<uint8_t> got[4];
    const auto start = Clock::now();
    // Data flows one way, ha to hb, with a writer and a reader thread per channel. Only its reader
    // touches got[ch] until the joins, so no lock is needed.
    for (uint8_t ch = 0; ch < 4; ++ch) {
        threads.emplace_back([&, ch] {
            const auto bytes = seededBytes(kBytes, 2000 + ch);
            // 1048576 bytes make 104 chunks of 10000 and a last one of 8576.
            for (size_t off = 0; off < bytes.size(); off += 10000) {
                const uint32_t n = uint32_t(std::min<size_t>(10000, bytes.size() - off));
                const int rc = ch == 0 ? QV_Send(ha, bytes.data() + off, n, 2)
                                       : QV_SendWithChannel(ha, ch, bytes.data() + off, int32_t(n));
                // A failed assertion returns from this lambda only; the reader keeps going until
                // its own deadline.
                ASSERT_EQ(rc, int(n));
            }
        });
        threads.emplace_back([&, ch] {
            uint8_t buf[8192];
            // With the deadline, missing bytes end in a failed comparison below instead of an
            // endless loop.
            const auto end = Clock::now() + std::chrono::seconds(100);
            while (got[ch].size() < kBytes && Clock::now() < end) {
                int32_t len = sizeof buf;
                // Channel 0 goes through QV_Send and QV_Recv2, the others through the channel
                // calls. Those pass 0 here and sleep 5 ms after a timeout, which keeps the loop
                // from spinning.
                const int rc =
                    ch == 0 ? QV_Recv2(hb, buf, &len, 100) : QV_RecvWithChannel(hb, ch, buf, &len, 0, nullptr);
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
    std::printf("4 x 1 MiB through 5%% loss, reordering and duplication: %.2f s\n",
                std::chrono::duration<double>(Clock::now() - start).count());
    // Each channel has its own seed, so bytes delivered on the wrong channel show up as a
    // mismatch. The printed size tells a short delivery from altered content.
    for (uint8_t ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(got[ch] == seededBytes(kBytes, 2000 + ch)) << "channel " << int(ch) << ": " << got[ch].size();
    QV_Close(ha);
    QV_Close(hb);
}

INSTANTIATE_TEST_SUITE_P(Variants, Impaired, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const auto& param) { return param.param == 0 ? "Origin" : "Paced"; });

}  // namespace
