// Open sessions of both variants under fire from a third address: empty datagrams, random bytes
// and well-formed messages of every type aimed at the session's own channel indexes. The session
// stays open and the bytes both sides read stay exactly what the other side wrote.
#include "channel.h"
#include "loopback_socket.h"
#include "session_pair.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

Bytes message(uint8_t type, const Bytes& payload)
{
    Bytes d{0xF1, type, uint8_t(payload.size() >> 8), uint8_t(payload.size())};
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

void put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// What a forger who knows the session's state would aim at it: per channel the indexes the
// session expects next and the ones it waits to have acknowledged.
struct Aim {
    uint16_t nextRecv[kChannels];
    std::vector<uint16_t> unacked[kChannels];
};

Aim aimAt(int h)
{
    Aim a{};
    std::lock_guard<std::mutex> lock(gLock);
    for (int ch = 0; ch < kChannels; ++ch) {
        const DRW_Channel* c = gSession[h].Channel[ch];
        if (!c)
            continue;
        a.nextRecv[ch] = c->nNextRecvIndex;
        for (const DRW_PacketNode* n = c->SentList.head; n && a.unacked[ch].size() < 20; n = n->next)
            a.unacked[ch].push_back(uint16_t(n->index));
    }
    return a;
}

// One volley: empty datagrams, random bytes, and a well-formed message of every type.
std::vector<Bytes> volley(const Aim& a, std::mt19937& rng)
{
    std::vector<Bytes> out(250);  // empty ones, in a burst
    for (int i = 0; i < 20; ++i) {
        Bytes r(1 + rng() % 1400);
        for (auto& b : r)
            b = uint8_t(rng());
        out.push_back(r);
    }
    for (int type = 0; type < 256; ++type) {
        const int ch = type % kChannels;
        Bytes p;
        if (type == MSG_DRW) {
            for (int d = -2; d <= 2; ++d) {
                p = {kDrwSubType, uint8_t(ch)};
                put16(p, uint16_t(a.nextRecv[ch] + d));
                p.insert(p.end(), {0xBA, 0xD0, 0xBA, 0xD0});
                out.push_back(message(uint8_t(type), p));
            }
            continue;
        }
        if (type == MSG_DRW_ACK) {
            for (int c = 0; c < kChannels; ++c) {
                p = {kDrwSubType, uint8_t(c)};
                put16(p, uint16_t(a.unacked[c].size()));
                for (uint16_t x : a.unacked[c])
                    put16(p, x);
                out.push_back(message(uint8_t(type), p));
            }
            continue;
        }
        if (type == MSG_ALIVE_EX || type == MSG_ALIVE_EX_ACK) {
            for (uint8_t role : {0, 1, 2})
                out.push_back(message(uint8_t(type), {role}));
            continue;
        }
        p.resize(rng() % 64);
        for (auto& b : p)
            b = uint8_t(rng());
        out.push_back(message(uint8_t(type), p));
        out.push_back(message(uint8_t(type), {}));
    }
    return out;
}

class Forged : public ::testing::TestWithParam<uint8_t> {
protected:
    void SetUp() override { ASSERT_EQ(QV_Initialize(), 0); }
    void TearDown() override { QV_DeInitialize(); }
};

// Reads n bytes from channel 1 of h, until the deadline.
Bytes readAll(int h, size_t n, Clock::time_point deadline)
{
    Bytes got;
    uint8_t buf[8192];
    while (got.size() < n && Clock::now() < deadline) {
        int32_t len = int32_t(std::min(sizeof buf, n - got.size()));
        const int rc = QV_RecvWithChannel(h, 1, buf, &len, 0, nullptr);
        if (rc == 0 && len > 0)
            got.insert(got.end(), buf, buf + len);
        else if (rc != 0 && rc != QV_ERR_TIMEOUT)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
}

TEST_P(Forged, SessionStaysOpenAndItsBytesExact)
{
    const SessionPair p = openSessionPair(GetParam());
    ASSERT_GE(p.a, 0);
    ASSERT_GE(p.b, 0);
    uint16_t aPort = 0;
    {
        NetAddr local{};
        KORD_SocketName(gSession[p.a].skt.load(), &local);
        aPort = local.port;
    }
    uint16_t forgerPort = 0;
    const int forger = bindLoopbackSocket(&forgerPort);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(aPort);

    // Data flows both ways while the forger fires, in chunks so that indexes keep moving.
    constexpr size_t kBytes = 256 * 1024;
    const Bytes toA = seededBytes(kBytes, 11);
    const Bytes toB = seededBytes(kBytes, 12);
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (size_t off = 0; off < kBytes; off += 16 * 1024) {
            ASSERT_EQ(QV_SendWithChannel(p.b, 1, toA.data() + off, 16 * 1024), 16 * 1024);
            ASSERT_EQ(QV_SendWithChannel(p.a, 1, toB.data() + off, 16 * 1024), 16 * 1024);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        writing = false;
    });
    std::atomic<size_t> volleys{0};
    std::thread fire([&] {
        std::mt19937 rng(7);
        // Forge until the data has gone through, then on for over a keep-alive time-out of either
        // variant with the session idle (only keep-alives left to fake).
        const auto quietUntil = [&] { return Clock::now() + std::chrono::seconds(8); };
        auto end = quietUntil();
        while (writing.load() || Clock::now() < end) {
            if (writing.load())
                end = quietUntil();
            for (const Bytes& d : volley(aimAt(p.a), rng))
                sendto(forger, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ++volleys;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    const Bytes atA = readAll(p.a, kBytes, deadline);
    const Bytes atB = readAll(p.b, kBytes, deadline);
    writer.join();
    fire.join();
    close(forger);

    EXPECT_GT(volleys.load(), 100u);
    EXPECT_EQ(atA.size(), kBytes);
    EXPECT_TRUE(atA == toA) << "what A read differs from what B wrote";
    EXPECT_TRUE(atB == toB) << "what B read differs from what A wrote";
    EXPECT_GE(QV_GetP2PBufSizeUsed(p.a, 1), 0) << "the forged traffic ended the session";
    EXPECT_GE(QV_GetP2PBufSizeUsed(p.b, 1), 0);
    EXPECT_EQ(gSession[p.a].RemoteAddr.load().port, gSession[p.b].MyLocalAddr.load().port)
        << "the session moved to the forger";
    QV_Close(p.a);
    QV_Close(p.b);
}

INSTANTIATE_TEST_SUITE_P(Variants, Forged, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const ::testing::TestParamInfo<uint8_t>& p) { return p.param == 0 ? "Origin" : "Paced"; });

}  // namespace
