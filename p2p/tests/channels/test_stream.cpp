// The stream interface over real sessions on loopback, both variants: byte-exact delivery on four
// channels at once, frames, argument and handle rules, closing from either side, a reader whose
// session is closed under it, a full send queue, and the end of a session whose peer fell silent.
#include "channel.h"
#include "session_pair.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Polls cond every 2 ms until it holds or 5 s have passed.
template <class Cond>
bool eventually(Cond cond)
{
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!cond() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return cond();
}

// The wait of a blocked read as the library keeps it: the readers inside it, and the waits that a
// change of the channel (its bytes, the session's close) ended.
uint32_t readersWaiting(int h, uint8_t ch)
{
    std::lock_guard<std::mutex> lock(gLock);
    return gSession[h].Readable[ch].nWaiting;
}

uint32_t signalledWaits(int h, uint8_t ch)
{
    std::lock_guard<std::mutex> lock(gLock);
    return gSession[h].Readable[ch].nSignalled;
}

struct Stream : ::testing::TestWithParam<uint8_t> {
    SessionPair p;
    void SetUp() override
    {
        ASSERT_EQ(QV_Initialize(), 0);
        p = openSessionPair(GetParam());
        ASSERT_GE(p.a, 0);
        ASSERT_GE(p.b, 0);
    }
    void TearDown() override
    {
        QV_Close(p.a);
        QV_Close(p.b);
        QV_DeInitialize();
    }
};

// Reads exactly n raw bytes from a channel (0 through QV_Recv2).
std::vector<uint8_t> readRaw(int h, uint8_t ch, size_t n, int timeoutMs)
{
    std::vector<uint8_t> out;
    const auto start = Clock::now();
    uint8_t buf[7000];
    while (out.size() < n && secondsSince(start) * 1000 < timeoutMs) {
        int32_t len = int32_t(std::min(sizeof buf, n - out.size()));
        const int rc = ch == 0 ? QV_Recv2(h, buf, &len, 100) : QV_RecvWithChannel(h, ch, buf, &len, 0, nullptr);
        if (rc == 0)
            out.insert(out.end(), buf, buf + len);
        else if (rc != QV_ERR_TIMEOUT)
            break;
        else if (ch != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out;
}

TEST_P(Stream, FourChannelsAtOnceDeliverEveryByteInOrder)
{
    constexpr size_t kBytes = 600 * 1024;
    std::vector<std::thread> threads;
    std::vector<uint8_t> got[4];
    for (uint8_t ch = 0; ch < 4; ++ch) {
        threads.emplace_back([&, ch] {
            const auto bytes = seededBytes(kBytes, 100 + ch);
            for (size_t off = 0; off < bytes.size();) {
                const size_t n = std::min<size_t>(1 + (off * 7919) % 5000, bytes.size() - off);
                const int rc = ch == 0 ? QV_Send(p.a, bytes.data() + off, uint32_t(n), 2)
                                       : QV_SendWithChannel(p.a, ch, bytes.data() + off, int32_t(n));
                ASSERT_EQ(rc, int(n));
                off += n;
            }
        });
        threads.emplace_back([&, ch] { got[ch] = readRaw(p.b, ch, kBytes, 30000); });
    }
    for (auto& t : threads)
        t.join();
    for (uint8_t ch = 0; ch < 4; ++ch)
        EXPECT_TRUE(got[ch] == seededBytes(kBytes, 100 + ch)) << "channel " << int(ch) << ": " << got[ch].size();
}

TEST_P(Stream, FramesCarryTheirLengthAndTypeInALittleEndianHead)
{
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(QV_Send(p.a, ten, 10, 1), 10);
    ASSERT_EQ(QV_Send(p.a, ten, 10, 2), 10);
    auto raw = readRaw(p.b, 0, 24, 3000);
    std::vector<uint8_t> expect = {0x0A, 0, 0, 1};
    expect.insert(expect.end(), ten, ten + 10);
    expect.insert(expect.end(), ten, ten + 10);
    EXPECT_EQ(raw, expect);

    // A frame larger than the receive buffer still arrives whole through a framed read.
    const auto big = seededBytes(300000, 7);
    ASSERT_EQ(QV_Send(p.a, big.data(), uint32_t(big.size()), 0), int(big.size()));
    std::vector<uint8_t> buf(big.size());
    int32_t len = int32_t(buf.size());
    uint8_t type = 9;
    ASSERT_EQ(QV_Recv(p.b, buf.data(), &len, 10, &type), 0);
    EXPECT_EQ(len, int32_t(big.size()));
    EXPECT_EQ(type, 0);
    EXPECT_TRUE(buf == big);

    // Too big for the caller: the head is consumed, the body stays.
    ASSERT_EQ(QV_Send(p.a, big.data(), 200, 1), 200);
    len = 100;
    EXPECT_EQ(QV_Recv(p.b, buf.data(), &len, 2, &type), QV_ERR_FRAME_TOO_BIG);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(readRaw(p.b, 0, 200, 2000).size(), 200u);
}

TEST_P(Stream, PartialFrameStaysBufferedUntilWhole)
{
    // Head of a 100-byte frame on channel 2 and half its body.
    const auto body = seededBytes(100, 3);
    const uint8_t head[4] = {100, 0, 0, 7};
    ASSERT_EQ(QV_SendWithChannel(p.a, 2, head, 4), 4);
    ASSERT_EQ(QV_SendWithChannel(p.a, 2, body.data(), 50), 50);
    std::vector<uint8_t> buf(100);
    uint8_t type = 0;
    int32_t len = 100;
    const auto start = Clock::now();
    EXPECT_EQ(QV_RecvWithChannel(p.b, 2, buf.data(), &len, 500, &type), QV_ERR_TIMEOUT);
    EXPECT_GE(secondsSince(start), 0.4);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(QV_GetP2PBufSizeUsedWithChannel(p.b, 2, 1), 54);
    ASSERT_EQ(QV_SendWithChannel(p.a, 2, body.data() + 50, 50), 50);
    len = 100;
    ASSERT_EQ(QV_RecvWithChannel(p.b, 2, buf.data(), &len, 2000, &type), 0);
    EXPECT_EQ(len, 100);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(buf, body);
    EXPECT_EQ(QV_GetP2PBufSizeUsedWithChannel(p.b, 2, 1), 0);
}

TEST_P(Stream, WaitForDataEndsWhenAnySessionReceives)
{
    EXPECT_EQ(QV_WaitForData(nullptr, 0), QV_ERR_BAD_ARG);
    uint32_t count = 0;
    QV_WaitForData(&count, 0);  // the count as it stands
    const uint32_t before = count;
    ASSERT_EQ(QV_SendWithChannel(p.a, 1, "abc", 3), 3);
    EXPECT_EQ(QV_WaitForData(&count, 20000), 1);
    EXPECT_NE(count, before);
    EXPECT_TRUE(eventually([&] { return QV_GetP2PBufSizeUsedWithChannel(p.b, 1, 1) == 3; }));
    // Data that came before the wait ends it at once.
    const uint32_t seen = count;
    ASSERT_EQ(QV_SendWithChannel(p.b, 1, "de", 2), 2);
    EXPECT_TRUE(eventually([&] { return QV_GetP2PBufSizeUsedWithChannel(p.a, 1, 1) == 2; }));
    EXPECT_EQ(QV_WaitForData(&count, 20000), 1);
    EXPECT_NE(count, seen);
}

// A reader blocked on a channel wakes for that channel only: bytes on another channel of its
// session and on another session leave it asleep, while each byte of its own ends its wait.
TEST_P(Stream, BlockedReaderWakesOnlyForItsOwnChannel)
{
    const SessionPair q = openSessionPair(GetParam());
    ASSERT_GE(q.a, 0);
    ASSERT_GE(q.b, 0);
    constexpr int kOwn = 20;
    std::atomic<int> read{0};
    std::thread reader([&] {
        for (int i = 0; i < kOwn; ++i) {
            uint8_t byte = 0;
            int32_t len = 1;
            if (QV_Recv2(p.b, &byte, &len, 20000) != 0 || byte != uint8_t(i))
                return;
            ++read;
        }
    });
    EXPECT_TRUE(eventually([&] { return readersWaiting(p.b, 0) == 1; }));
    const uint32_t before = signalledWaits(p.b, 0);
    const auto bytes = seededBytes(300 * 1024, 9);
    EXPECT_EQ(QV_SendWithChannel(p.a, 1, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    EXPECT_EQ(QV_Send(q.a, bytes.data(), uint32_t(bytes.size()), 2), int32_t(bytes.size()));
    EXPECT_EQ(readRaw(p.b, 1, bytes.size(), 30000).size(), bytes.size());
    EXPECT_EQ(readRaw(q.b, 0, bytes.size(), 30000).size(), bytes.size());
    EXPECT_EQ(signalledWaits(p.b, 0) - before, 0u) << "waits ended by 600 packets for others";
    // Each byte is written while the reader waits; its arrival ends the wait unless the reader
    // happens to be between two of its 10 ms steps then.
    for (int i = 0; i < kOwn; ++i) {
        if (!eventually([&] { return read.load() == i && readersWaiting(p.b, 0) == 1; }))
            break;  // the reader gave up; the count below tells
        const uint8_t byte = uint8_t(i);
        EXPECT_EQ(QV_Send(p.a, &byte, 1, 2), 1);
    }
    reader.join();
    EXPECT_EQ(read.load(), kOwn);
    EXPECT_GE(signalledWaits(p.b, 0) - before, uint32_t(kOwn / 2));
    QV_Close(q.a);
    QV_Close(q.b);
}

TEST_P(Stream, ArgumentsAndHandlesAreChecked)
{
    uint8_t buf[16] = {};
    int32_t len = 16, len2 = 16;
    struct Case {
        const char* what;
        int rc, expect;
    } cases[] = {
        {"send NULL", QV_Send(p.a, nullptr, 5, 0), QV_ERR_BAD_ARG},
        {"send 0 bytes", QV_Send(p.a, buf, 0, 0), QV_ERR_BAD_ARG},
        {"frame too long for its head", QV_Send(p.a, buf, 1u << 24, 0), QV_ERR_BAD_ARG},
        {"channel 0 through WithChannel", QV_SendWithChannel(p.a, 0, buf, 4), QV_ERR_BAD_ARG},
        {"channel 4", QV_SendWithChannel(p.a, 4, buf, 4), QV_ERR_BAD_ARG},
        {"negative length", QV_SendWithChannel(p.a, 1, buf, -1), QV_ERR_BAD_ARG},
        {"recv channel 0", QV_RecvWithChannel(p.a, 0, buf, &len, 0, nullptr), QV_ERR_BAD_ARG},
        {"query channel 0", QV_GetP2PBufSizeUsedWithChannel(p.a, 0, 1), QV_ERR_BAD_ARG},
        {"query channel 4", QV_GetP2PBufSizeUsedWithChannel(p.a, 4, 1), QV_ERR_BAD_ARG},
        {"handle 128", QV_Send(128, buf, 4, 2), QV_ERR_BAD_HANDLE},
        {"handle -1", QV_GetP2PBufSizeUsed(-1, 0), QV_ERR_BAD_HANDLE},
        {"handle 1000", QV_Recv2(1000, buf, &len, 0), QV_ERR_BAD_HANDLE},
        {"free record", QV_GetP2PBufSizeUsed((p.b + 5) % 128, 0), QV_ERR_BAD_HANDLE},
        {"close -1", QV_Close(-1), 0},
        {"nothing to read", QV_Recv2(p.a, buf, &len2, 0), QV_ERR_TIMEOUT},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.rc, c.expect) << c.what;
    len = 0;
    EXPECT_EQ(QV_Recv2(p.a, buf, &len, 0), QV_ERR_BAD_ARG);
    EXPECT_EQ(QV_GetP2PBufSizeUsed(p.a, 0), 0);
}

TEST_P(Stream, CloseEndsTheSessionOnBothSides)
{
    const uint8_t x[3] = {1, 2, 3};
    ASSERT_EQ(QV_Send(p.b, x, 3, 2), 3);
    ASSERT_EQ(QV_Close(p.a), 0);
    EXPECT_EQ(QV_Close(p.a), QV_ERR_BAD_HANDLE);
    EXPECT_EQ(QV_Send(p.a, x, 3, 2), QV_ERR_BAD_HANDLE);
    const auto start = Clock::now();
    int rc = 0;
    while ((rc = QV_GetP2PBufSizeUsed(p.b, 1)) >= 0 && secondsSince(start) < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(rc, QV_ERR_PEER_CLOSED);
    EXPECT_EQ(QV_Send(p.b, x, 3, 2), QV_ERR_PEER_CLOSED);
    EXPECT_EQ(QV_Close(p.b), 0);
}

TEST_P(Stream, ReaderOfAClosedSessionGetsTheClosedCode)
{
    int rc = 1;
    int32_t len = 0;
    std::thread reader([&] {
        uint8_t buf[64];
        len = sizeof buf;
        rc = QV_Recv2(p.b, buf, &len, 5000);
    });
    // The close comes while the reader is inside its read's wait.
    EXPECT_TRUE(eventually([&] { return readersWaiting(p.b, 0) == 1; }));
    const auto start = Clock::now();
    // Two closes at once are harmless; the record is then reused by a new session.
    std::thread second([&] { QV_Close(p.b); });
    QV_Close(p.b);
    second.join();
    const int reuse = openSessionToward(1, GetParam(), 0, nullptr);
    reader.join();
    EXPECT_LT(secondsSince(start), 1.0);
    EXPECT_EQ(rc, QV_ERR_LOCAL_CLOSED);
    EXPECT_EQ(len, 0);
    QV_Close(reuse);
}

TEST_P(Stream, WriteThatDoesNotFitIsRefusedWhole)
{
    // Toward a socket that never answers, written bytes pile up until the queue is full.
    uint16_t port = 0;
    const int silent = bindLoopbackSocket(&port);
    const int h = openSessionToward(port, GetParam(), 0, nullptr);
    ASSERT_GE(h, 0);
    const std::vector<uint8_t> block(1 << 20, 0x5A);
    uint64_t accepted = 0;
    int rc = 0;
    while ((rc = QV_SendWithChannel(h, 3, block.data(), int32_t(block.size()))) > 0)
        accepted += uint32_t(rc);
    EXPECT_EQ(rc, QV_ERR_BUFFER_FULL);
    EXPECT_GE(accepted, 20u << 20);
    // The next send round flushes WriteBuf; then every accepted byte counts.
    EXPECT_TRUE(eventually([&] { return uint64_t(QV_GetP2PBufSizeUsedWithChannel(h, 3, 0)) == accepted; }))
        << QV_GetP2PBufSizeUsedWithChannel(h, 3, 0) << " of " << accepted;
    const uint8_t one = 1;
    EXPECT_EQ(QV_SendWithChannel(h, 3, &one, 1), 1);  // a byte still fits
    QV_Close(h);
    close(silent);
}

TEST_P(Stream, SilentPeerEndsTheSessionWithTheIdleCode)
{
    uint16_t port = 0;
    const int silent = bindLoopbackSocket(&port);
    const int h = openSessionToward(port, GetParam(), 0, nullptr);
    ASSERT_GE(h, 0);
    const auto start = Clock::now();
    int rc = 0;
    while ((rc = QV_GetP2PBufSizeUsed(h, 1)) >= 0 && secondsSince(start) < 12)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double took = secondsSince(start);
    EXPECT_EQ(rc, QV_ERR_IDLE_TIMEOUT);
    // Keep-alives seen by the silent side: 4 in the origin variant (~6 s), 7 in the paced (~7 s).
    int alives = 0;
    uint8_t buf[64];
    pollfd pf{silent, POLLIN, 0};
    while (poll(&pf, 1, 0) > 0 && recv(silent, buf, sizeof buf, 0) >= 4)
        alives += buf[1] == 0xE0;
    if (GetParam() == 0) {
        EXPECT_EQ(alives, 4);
        EXPECT_NEAR(took, 6.0, 1.0);
    } else {
        EXPECT_EQ(alives, 7);
        EXPECT_NEAR(took, 7.0, 1.0);
    }
    QV_Close(h);
    close(silent);
}

TEST_P(Stream, WrittenBytesCountOnceCutIntoPackets)
{
    uint16_t port = 0;
    const int silent = bindLoopbackSocket(&port);
    const int h = openSessionToward(port, GetParam(), 0, nullptr);
    ASSERT_GE(h, 0);
    const std::vector<uint8_t> block(3000, 1);
    ASSERT_EQ(QV_Send(h, block.data(), 3000, 0), 3000);
    // Two whole packets; the other 956 bytes count only once a send round has cut them (which
    // the paced pump may already have done).
    const int first = QV_GetP2PBufSizeUsed(h, 0);
    EXPECT_TRUE(first == 2048 || first == 3004) << first;
    EXPECT_TRUE(eventually([&] { return QV_GetP2PBufSizeUsed(h, 0) == 3004; }));
    QV_Close(h);
    close(silent);
}

INSTANTIATE_TEST_SUITE_P(Variants, Stream, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const auto& param) { return param.param == 0 ? "Origin" : "Paced"; });

// The variant is the one the channels started with: a later announcement (nDRWAlgoRemote changing
// under a running session) changes nothing. A paced session's write still sends its full packets
// itself, under the same lock, whatever the byte says now.
TEST(ChannelVariant, FixedWhenTheChannelsStart)
{
    ASSERT_EQ(QV_Initialize(), 0);
    uint16_t peerPort = 0, myPort = 0;
    const int peer = bindLoopbackSocket(&peerPort);
    const int h = openSessionToward(peerPort, 1, 0, &myPort);
    ASSERT_GE(h, 0);
    gSession[h].nDRWAlgoRemote = 0;
    const std::vector<uint8_t> bytes = seededBytes(3 * kDrwMaxData, 7);
    EXPECT_EQ(QV_SendWithChannel(h, 1, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    {
        std::lock_guard<std::mutex> lock(gLock);
        // Every packet went out once (the receive thread may since have put the oldest back in
        // ReadyList for its resend: the peer is silent).
        const DRW_Channel& c = *gSession[h].Channel[1];
        EXPECT_EQ(c.SendQueue.count, 0u) << "left for the pump";
        for (const DRW_PacketNode* n = c.ReadyList.head; n; n = n->next)
            EXPECT_NE(n->sentTick, 0u) << "packet " << n->index << " left for the pump";
        EXPECT_EQ(c.SentList.count + c.ReadyList.count, 3u);
    }
    QV_Close(h);
    close(peer);
    QV_DeInitialize();
}

}  // namespace
