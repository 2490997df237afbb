// The library against an independent peer that speaks the plain channel protocol (the variant a
// peer that announces 0 gets), and hostile input from that peer and from a foreign address.
#include "channel.h"
#include "session_pair.h"
#include "wire_peer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Wire : ::testing::Test {
    WirePeer peer;
    int h = -1;
    void open(uint8_t algo)
    {
        uint16_t port = 0;
        h = openSessionToward(peer.port(), algo, 0, &port);
        ASSERT_GE(h, 0);
        peer.setTarget(port);
    }
    void SetUp() override { ASSERT_EQ(QV_Initialize(), 0); }
    void TearDown() override
    {
        QV_Close(h);
        peer.stop();
        QV_DeInitialize();
    }
    std::vector<uint8_t> readAll(uint8_t ch, size_t n)
    {
        std::vector<uint8_t> out;
        uint8_t buf[4096];
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (out.size() < n && Clock::now() < end) {
            int32_t len = int32_t(std::min(sizeof buf, n - out.size()));
            const int rc = ch == 0 ? QV_Recv2(h, buf, &len, 50) : QV_RecvWithChannel(h, ch, buf, &len, 0, nullptr);
            if (rc == 0)
                out.insert(out.end(), buf, buf + len);
            else if (rc != QV_ERR_TIMEOUT)
                break;
            else
                std::this_thread::sleep_for(milliseconds(2));
        }
        return out;
    }
    // The session's end code once it appears within ms, else 0.
    int endCodeWithin(int ms)
    {
        const auto end = Clock::now() + milliseconds(ms);
        int rc = 0;
        while ((rc = QV_GetP2PBufSizeUsed(h, 1)) >= 0 && Clock::now() < end)
            std::this_thread::sleep_for(milliseconds(5));
        return rc < 0 ? rc : 0;
    }
};

TEST_F(Wire, BytesFlowBothWaysOnAllChannels)
{
    open(0);
    peer.start();
    constexpr size_t kBytes = 200 * 1024;
    for (uint8_t ch = 0; ch < 4; ++ch) {
        const auto out = seededBytes(kBytes, ch);
        const int rc = ch == 0 ? QV_Send(h, out.data(), uint32_t(kBytes), 2)
                               : QV_SendWithChannel(h, ch, out.data(), int32_t(kBytes));
        ASSERT_EQ(rc, int(kBytes));
        peer.write(ch, seededBytes(kBytes, 50 + ch));
    }
    for (uint8_t ch = 0; ch < 4; ++ch) {
        EXPECT_TRUE(readAll(ch, kBytes) == seededBytes(kBytes, 50 + ch)) << "into the library, channel " << int(ch);
        ASSERT_TRUE(peer.waitReceived(ch, kBytes, 20000)) << "out of the library, channel " << int(ch);
        EXPECT_TRUE(peer.received(ch) == seededBytes(kBytes, ch)) << "out of the library, channel " << int(ch);
    }
    EXPECT_TRUE(peer.waitAllAcked(5000));
    EXPECT_EQ(QV_GetP2PBufSizeUsed(h, 0), 0);
}

TEST_F(Wire, AcknowledgementsOfUnsentPacketsLoseNothing)
{
    open(0);
    peer.start();
    const auto out = seededBytes(150 * 1024, 9);
    ASSERT_EQ(QV_SendWithChannel(h, 1, out.data(), int32_t(out.size())), int(out.size()));
    for (int i = 0; i < 20; ++i) {
        peer.sendRaw(WirePeer::ackPacket(1, {uint16_t(500 + i), 60000, uint16_t(i * 3000)}));
        std::this_thread::sleep_for(milliseconds(5));
    }
    ASSERT_TRUE(peer.waitReceived(1, out.size(), 20000));
    EXPECT_TRUE(peer.received(1) == out);
    EXPECT_EQ(endCodeWithin(50), 0);
}

TEST_F(Wire, BadChannelNumberEndsTheSessionAsClosedByThePeer)
{
    open(0);
    peer.start();
    peer.sendRaw(WirePeer::dataPacket(7, 0, {1, 2, 3}));
    EXPECT_EQ(endCodeWithin(2000), QV_ERR_PEER_CLOSED);
}

TEST_F(Wire, ForeignAddressCanNeitherCloseNorFeedAnOriginSession)
{
    open(0);
    peer.start();
    peer.sendRawFromOther(WirePeer::message(0xF0, {}));
    peer.sendRawFromOther(WirePeer::dataPacket(0, 0, {0xEE}));
    EXPECT_EQ(endCodeWithin(300), 0);
    EXPECT_EQ(QV_GetP2PBufSizeUsed(h, 1), 0);
    EXPECT_EQ(peer.receivedAtOther(100), 0);
    peer.sendRaw(WirePeer::message(0xF0, {}));
    EXPECT_EQ(endCodeWithin(2000), QV_ERR_PEER_CLOSED);
}

TEST_F(Wire, PacedSessionFollowsOnlyTrafficThatFitsIt)
{
    open(1);
    peer.start();
    // Keep-alives, closes and data far outside the receive window from a foreign address change
    // nothing and get no answer there.
    peer.sendRawFromOther(WirePeer::message(0xE0, {}));
    peer.sendRawFromOther(WirePeer::dataPacket(0, 30000, {1}));
    peer.sendRawFromOther(WirePeer::ackPacket(0, {5}));
    peer.sendRawFromOther(WirePeer::message(0xF0, {}));
    EXPECT_EQ(peer.receivedAtOther(300), 0);
    EXPECT_EQ(endCodeWithin(10), 0);
    // New data that fits (the next index) is refused while the peer is heard at its address:
    // anyone who guesses indexes could feed the stream otherwise.
    peer.sendRawFromOther(WirePeer::dataPacket(0, 0, {0x66}));
    EXPECT_EQ(peer.receivedAtOther(300), 0);
    EXPECT_EQ(QV_GetP2PBufSizeUsed(h, 1), 0);
    // Once the peer has fallen silent at its old address, the same packet moves the session to
    // the new address: its acknowledgement goes there, and the byte is delivered.
    peer.stop();
    std::this_thread::sleep_for(kPeerSilentForMove + milliseconds(200));
    peer.sendRawFromOther(WirePeer::dataPacket(0, 0, {0x42}));
    EXPECT_GT(peer.receivedAtOther(300), 0);
    uint8_t b = 0;
    int32_t len = 1;
    EXPECT_EQ(QV_Recv2(h, &b, &len, 500), 0);
    EXPECT_EQ(b, 0x42);
}

// Before roles are known (ePacketRole 0, as in relayed sessions) an extended keep-alive is still
// answered with this side's role (1, the connect side).
TEST_F(Wire, ExtendedKeepAliveIsAnsweredWithTheRole)
{
    for (uint8_t algo : {0, 1}) {
        open(algo);
        peer.start();
        const int before = peer.roleAnswers(1);
        peer.sendRaw(WirePeer::message(0xE2, {2, 0, 0, 0}));
        const auto end = Clock::now() + milliseconds(3000);
        while (peer.roleAnswers(1) == before && Clock::now() < end)
            std::this_thread::sleep_for(milliseconds(5));
        EXPECT_GT(peer.roleAnswers(1), before) << "variant " << int(algo);
        peer.stop();
        QV_Close(h);
    }
}

TEST_F(Wire, AnsweredKeepAlivesHoldAnIdleSessionOpen)
{
    open(0);
    peer.start();
    EXPECT_EQ(endCodeWithin(7500), 0);
    EXPECT_GE(peer.count(0xE0), 3);
}

TEST_F(Wire, CloseDrainsWhatWasWrittenThenSaysGoodbye)
{
    open(0);
    peer.start();
    const auto out = seededBytes(100 * 1024, 4);
    ASSERT_EQ(QV_SendWithChannel(h, 2, out.data(), int32_t(out.size())), int(out.size()));
    // De-initialisation closes with the drain; QV_Close would drop what is unsent.
    EXPECT_EQ(QV_DeInitialize(), 0);
    EXPECT_TRUE(peer.received(2) == out);
    EXPECT_TRUE(peer.waitClose(1000));
    QV_Initialize();
    h = -1;
}

TEST_F(Wire, ReaderWaitingSixSecondsForAMissingPacketEndsTheSession)
{
    open(0);
    peer.start();  // answers keep-alives: only the gap can end the session
    peer.sendRaw(WirePeer::dataPacket(0, 1, {1, 2, 3, 4, 5}));  // packet 0 never comes
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(QV_GetP2PBufSizeUsed(h, 1), 5);  // counted as unread, yet not readable
    uint8_t buf[16];
    int32_t len = sizeof buf;
    EXPECT_EQ(QV_Recv2(h, buf, &len, 0), QV_ERR_TIMEOUT);
    const auto start = Clock::now();
    len = sizeof buf;
    EXPECT_EQ(QV_Recv2(h, buf, &len, 9000), QV_ERR_IDLE_TIMEOUT);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GT(took, 4.5);
    EXPECT_LT(took, 7.5);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(QV_GetP2PBufSizeUsed(h, 1), QV_ERR_IDLE_TIMEOUT);
}

TEST_F(Wire, MissingPacketIsAskedForAgainUntilItArrives)
{
    open(0);
    peer.start();
    const std::vector<uint8_t> first{1, 2, 3}, second{4, 5, 6};
    peer.sendRaw(WirePeer::dataPacket(0, 1, second));  // packet 0 lost on the way
    // Acknowledging packet 1 tells a sender of the origin protocol to send 0 again; a lost
    // acknowledgement (or a lost resend) must not leave the hole to the keep-alives.
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (peer.count(0xD1) < 4 && Clock::now() < end)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_GE(peer.count(0xD1), 4);
    EXPECT_EQ(QV_GetP2PBufSizeUsed(h, 1), 3);  // the session is alive
    peer.sendRaw(WirePeer::dataPacket(0, 0, first));
    EXPECT_EQ(readAll(0, 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Wire, CloseDrainGivesUpWithoutAcknowledgementProgress)
{
    open(0);
    peer.setAcknowledgeData(false);
    peer.start();
    const auto out = seededBytes(20 * 1024, 5);
    ASSERT_EQ(QV_SendWithChannel(h, 1, out.data(), int32_t(out.size())), int(out.size()));
    const auto start = Clock::now();
    EXPECT_EQ(QV_DeInitialize(), 0);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GT(took, 5.5);
    EXPECT_LT(took, 7.5);
    EXPECT_TRUE(peer.waitClose(1000));
    QV_Initialize();
    h = -1;
}

// Two origin sessions of this library, each toward a plain socket of the test that stands in for
// its peer: a sender whose packets are all still unacknowledged (the receiver's ordinary
// acknowledgements all lost), and a receiver that got all of them but three. The receiver's hole
// acknowledgement, handed to the sender, brings back the three and nothing else: the sender's gap
// rule sends every older unacknowledged packet again, so the acknowledgement must name what the
// receiver holds, not only its newest packet.
TEST(HoleAcknowledgement, SenderSendsAgainOnlyThePacketsTheReceiverMisses)
{
    ASSERT_EQ(QV_Initialize(), 0);
    uint16_t sinkPort = 0, senderPort = 0, feedPort = 0, receiverPort = 0;
    const int sink = bindLoopbackSocket(&sinkPort);
    const int feed = bindLoopbackSocket(&feedPort);
    const int sender = openSessionToward(sinkPort, 0, 0, &senderPort);
    const int receiver = openSessionToward(feedPort, 0, 1, &receiverPort);
    ASSERT_GE(sender, 0);
    ASSERT_GE(receiver, 0);
    auto sendFrom = [](int fd, uint16_t port, const std::vector<uint8_t>& d) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    // The next datagram of the given message type that reaches fd within 5 s; empty if none.
    auto next = [](int fd, uint8_t type) {
        uint8_t buf[1500];
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            pollfd pf{fd, POLLIN, 0};
            if (poll(&pf, 1, 50) <= 0)
                continue;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n >= 8 && buf[1] == type)
                return std::vector<uint8_t>(buf, buf + n);
        }
        return std::vector<uint8_t>{};
    };
    auto index = [](const std::vector<uint8_t>& d) { return uint16_t(d[6] << 8 | d[7]); };

    // The sender's first round sends the 11 packets its starting window lets out.
    constexpr uint16_t kPackets = 11;
    const auto bytes = seededBytes(kPackets * 1024, 4);
    ASSERT_EQ(QV_SendWithChannel(sender, 1, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    for (uint16_t i = 0; i < kPackets; ++i)
        ASSERT_EQ(index(next(sink, 0xD0)), i);

    const std::set<uint16_t> missing{0, 3, 7};
    std::set<uint16_t> held;
    for (uint16_t i = 0; i < kPackets; ++i)
        if (!missing.count(i)) {
            held.insert(i);
            sendFrom(feed, receiverPort, WirePeer::dataPacket(1, i, {uint8_t(i)}));
        }
    // The ordinary acknowledgements name each held packet; the hole's comes after them.
    std::set<uint16_t> acked;
    std::vector<uint8_t> ack;
    while (acked != held) {
        ack = next(feed, 0xD1);
        ASSERT_FALSE(ack.empty()) << "acknowledged " << acked.size() << " of " << held.size();
        for (size_t k = 8; k + 1 < ack.size(); k += 2)
            acked.insert(uint16_t(ack[k] << 8 | ack[k + 1]));
    }
    ack = next(feed, 0xD1);
    ASSERT_FALSE(ack.empty()) << "no hole acknowledgement";

    sendFrom(sink, senderPort, ack);
    // Once the sender has taken the acknowledgement in and sent again what it moved back, the
    // packets it sent again are all at the sink.
    auto settled = [&] {
        std::lock_guard<std::mutex> lock(gLock);
        const DRW_Channel& c = *gSession[sender].Channel[1];
        return c.ReadyList.count == 0 && !DRW_FindByIndex(c.SentList, kPackets - 1);
    };
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!settled() && Clock::now() < end)
        std::this_thread::sleep_for(milliseconds(2));
    std::multiset<uint16_t> again;
    uint8_t buf[1500];
    pollfd pf{sink, POLLIN, 0};
    while (poll(&pf, 1, 200) > 0)
        if (recv(sink, buf, sizeof buf, 0) >= 8 && buf[1] == 0xD0)
            again.insert(uint16_t(buf[6] << 8 | buf[7]));
    EXPECT_EQ(again, std::multiset<uint16_t>(missing.begin(), missing.end()));

    QV_Close(sender);
    QV_Close(receiver);
    close(sink);
    close(feed);
    QV_DeInitialize();
}

}  // namespace
