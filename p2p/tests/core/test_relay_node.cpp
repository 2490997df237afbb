// The relay node driven from outside on loopback: a fake server, client, device and stranger
// talk to it message by message, from login to pairing, forwarding and stopping.
#include "relay.h"
#include "send.h"
#include "servinfo.h"
#include "session.h"
#include "wire.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const uint32_t kLo = MakeIp(127, 0, 0, 1);
const char kDid[] = "RELAY-000001-ABCDE";
constexpr uint16_t kPublicPort = 7777;

// A UDP socket on one loopback address.
class Peer {
public:
    explicit Peer(uint32_t ip, uint16_t port = 0)
    {
        fd_ = KORD_UdpSocket();
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(ip);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        KORD_SocketName(fd_, &addr_);
    }
    ~Peer() { KORD_CloseSocket(fd_); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int fd() const { return fd_; }
    NetAddr addr() const { return addr_; }
    void Send(const std::vector<uint8_t>& d, const NetAddr& to) { KORD_SendTo(fd_, d.data(), d.size(), to); }
    template <typename Build>
    void Send(Build build, const NetAddr& to)
    {
        uint8_t b[kMaxBuiltDatagram];
        KORD_SendTo(fd_, b, build(b), to);
    }
    // The next datagram (of the given type, others skipped) within waitMs; empty when none.
    std::vector<uint8_t> Recv(int type = -1, int waitMs = 2000, NetAddr* from = nullptr)
    {
        uint8_t buf[2048];
        NetAddr f;
        for (int spent = 0; spent < waitMs; spent += 50) {
            const int n = KORD_RecvOne(fd_, buf, sizeof buf, &f, 50);
            if (n > 0 && (type < 0 || (n >= 2 && buf[1] == type))) {
                if (from)
                    *from = f;
                return {buf, buf + n};
            }
        }
        return {};
    }

private:
    int fd_ = -1;
    NetAddr addr_;
};

KORD_WireMsg Decode(const std::vector<uint8_t>& d)
{
    KORD_WireMsg m;
    EXPECT_EQ(Wire_Decode(d.data(), d.size(), kMaxPayloadProto, &m), WIRE_OK);
    return m;
}

class RelayNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QV_Initialize(), 0);
        ASSERT_EQ(KORD_SetServInfo(kDid, "p=127.0.0.1;"), 0);
        {
            std::lock_guard<std::mutex> lock(gLock);
            h_ = KORD_ReserveSessionLocked();
        }
        ASSERT_GE(h_, 0);
        KORD_CopyField(gSession[h_].szPrefix, sizeof gSession[h_].szPrefix, "nmq");
        KORD_CopyField(gSession[h_].DID, sizeof gSession[h_].DID, kDid);
    }
    void TearDown() override
    {
        KORD_ReleaseSession(h_);
        QV_DeInitialize();
    }

    // Starts the node and logs it in; returns its address.
    NetAddr StartAndLogIn()
    {
        gGlobal.gNetInfo.node.bRoleEnabled.store(1);
        KORD_StartSuperDevice(h_);
        NetAddr node;
        auto login = server.Recv(MSG_SDEV_LGN_CRC, 2000, &node);
        EXPECT_FALSE(login.empty());
        if (login.empty())
            return node;
        EXPECT_STREQ(reinterpret_cast<const char*>(Decode(login).did), kDid);
        EXPECT_GE(node.port, kRelayPortLow);
        EXPECT_LE(node.port, kRelayPortHigh);
        server.Send([](uint8_t* b) { return Wire_Addr(b, MSG_SDEV_LGN_ACK, MakeAddr(kLo, kPublicPort)); }, node);
        return node;
    }

    int h_ = -1;
    Peer server{kLo, 60722};
    Peer client{kLo};
    Peer device{kLo};
    Peer stranger{MakeIp(127, 0, 0, 2)};
};

TEST_F(RelayNode, PairsByMagicWordForwardsUnchangedAndDropsStrangers)
{
    const NetAddr node = StartAndLogIn();

    // Only a server may make the node send somewhere.
    const NetAddr c = client.addr(), d = device.addr();
    stranger.Send([&](uint8_t* b) { return Wire_HelloTo(b, c, d); }, node);
    EXPECT_TRUE(client.Recv(MSG_HELLO_TO_ACK, 300).empty());
    server.Send([&](uint8_t* b) { return Wire_HelloTo(b, c, d); }, node);
    EXPECT_FALSE(client.Recv(MSG_HELLO_TO_ACK).empty());
    EXPECT_FALSE(device.Recv(MSG_HELLO_TO_ACK).empty());

    client.Send([](uint8_t* b) { return Wire_Empty(b, MSG_RLY_HELLO); }, node);
    EXPECT_FALSE(client.Recv(MSG_RLY_HELLO_ACK).empty());
    client.Send([](uint8_t* b) { return Wire_Empty(b, MSG_RLY_PORT); }, node);
    auto portAck = client.Recv(MSG_RLY_PORT_ACK);
    ASSERT_FALSE(portAck.empty());
    const KORD_WireMsg pa = Decode(portAck);
    EXPECT_EQ(pa.port, kPublicPort);  // the port the servers saw
    const uint32_t magic = pa.magic;
    EXPECT_EQ(gGlobal.gNetInfo.node.nState.load(), 2);

    // A wrong magic word pairs nobody.
    device.Send([&](uint8_t* b) { return Wire_RlyPkt(b, magic + 1, "nmq", 0, kDid, 1, 1); }, node);
    client.Send([&](uint8_t* b) { return Wire_RlyPkt(b, magic + 1, "nmq", 0, kDid, 0, 1); }, node);
    EXPECT_TRUE(client.Recv(MSG_RLY_RDY, 300).empty());

    device.Send([&](uint8_t* b) { return Wire_RlyPkt(b, magic, "nmq", 0, kDid, 1, 1); }, node);
    client.Send([&](uint8_t* b) { return Wire_RlyPkt(b, magic, "nmq", 7, kDid, 0, 1); }, node);
    for (Peer* p : {&client, &device}) {
        auto rdy = p->Recv(MSG_RLY_RDY);
        ASSERT_FALSE(rdy.empty());
        const KORD_WireMsg m = Decode(rdy);
        EXPECT_STREQ(reinterpret_cast<const char*>(m.did), kDid);
        EXPECT_EQ(m.serial, 7u);  // the client's identity, on both sides
        EXPECT_EQ(m.drwAlgo, 1);
    }
    EXPECT_EQ(gSession[h_].nDRWAlgoRemote.load(), 1);

    // Any bytes at all pass unchanged, both ways; a third address is dropped.
    std::vector<uint8_t> up(1200);
    for (size_t i = 0; i < up.size(); ++i)
        up[i] = uint8_t(i * 7 + 3);
    const std::vector<uint8_t> down = {0xF1, 0xD0, 0x00, 0x01, 0x42};
    client.Send(up, node);
    EXPECT_EQ(device.Recv(), up);
    device.Send(down, node);
    EXPECT_EQ(client.Recv(), down);
    stranger.Send(down, node);
    EXPECT_TRUE(device.Recv(-1, 300).empty());
    EXPECT_TRUE(client.Recv(-1, 300).empty());

    // Stopping says goodbye to both sides and leaves the node idle for a next start.
    KORD_StopSuperDevice();
    EXPECT_FALSE(client.Recv(MSG_CLOSE).empty());
    EXPECT_FALSE(device.Recv(MSG_CLOSE).empty());
    EXPECT_EQ(gGlobal.gNetInfo.node.nState.load(), 0);
}

// A stranger's flood while the node pairs and while it forwards: empty datagrams, random bytes and
// a message of every type (a relay packet with a wrong magic word among them). Pairing and
// forwarding go on, and the paired sides' bytes still pass unchanged.
TEST_F(RelayNode, StrangersFloodNeitherEndsPairingNorForwarding)
{
    const NetAddr node = StartAndLogIn();
    client.Send([](uint8_t* b) { return Wire_Empty(b, MSG_RLY_PORT); }, node);
    auto portAck = client.Recv(MSG_RLY_PORT_ACK);
    ASSERT_FALSE(portAck.empty());
    const uint32_t magic = Decode(portAck).magic;

    std::mt19937 rng(3);
    auto flood = [&] {
        std::vector<std::vector<uint8_t>> v(300);  // empty ones
        for (int i = 0; i < 100; ++i) {
            std::vector<uint8_t> r(1 + rng() % 1200);
            for (auto& b : r)
                b = uint8_t(rng());
            v.push_back(r);
        }
        for (int type = 0; type < 256; ++type) {
            std::vector<uint8_t> d{0xF1, uint8_t(type), 0, 0};
            const size_t n = rng() % 80;
            for (size_t i = 0; i < n; ++i)
                d.push_back(uint8_t(rng()));
            d[3] = uint8_t(n);
            v.push_back(d);
        }
        uint8_t b[kMaxBuiltDatagram];
        const size_t n = Wire_RlyPkt(b, magic + 1, "nmq", 0, kDid, 0, 1);
        v.emplace_back(b, b + n);
        for (const auto& d : v)
            stranger.Send(d, node);
    };
    flood();
    EXPECT_EQ(gGlobal.gNetInfo.node.nState.load(), 2) << "pairing ended";

    // The flood may fill the node's receive buffer, so the sides send again until heard, as
    // real peers do.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool paired = false;
    while (!paired && std::chrono::steady_clock::now() < deadline) {
        device.Send([&](uint8_t* b) { return Wire_RlyPkt(b, magic, "nmq", 0, kDid, 1, 1); }, node);
        client.Send([&](uint8_t* b) { return Wire_RlyPkt(b, magic, "nmq", 7, kDid, 0, 1); }, node);
        paired = !client.Recv(MSG_RLY_RDY, 200).empty();
    }
    ASSERT_TRUE(paired);
    ASSERT_FALSE(device.Recv(MSG_RLY_RDY).empty());

    flood();
    const std::vector<uint8_t> up = {0xF1, 0xD0, 0x00, 0x05, 0xD1, 0x00, 0x00, 0x00, 0x42};
    std::vector<uint8_t> got;
    while (got.empty() && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5)) {
        client.Send(up, node);
        got = device.Recv(MSG_DRW, 200);
    }
    EXPECT_EQ(got, up) << "forwarding ended";
    EXPECT_EQ(gGlobal.gNetInfo.node.nState.load(), 2);
    KORD_StopSuperDevice();
}

TEST_F(RelayNode, ScrambledLoginAckIsRefused)
{
    const NetAddr node = StartAndLogIn();
    // A scrambled acknowledgement cannot be checked: it must not change the announced port.
    std::vector<uint8_t> scrambled = {0xF1, MSG_SDEV_LGN_CRC, 0x00, 0x10};
    scrambled.resize(20, 0x5A);
    server.Send(scrambled, node);
    uint8_t out[24];
    EXPECT_EQ(KORD_Descramble(scrambled.data() + 4, 16, out, sizeof out), -1);
    client.Send([](uint8_t* b) { return Wire_Empty(b, MSG_RLY_PORT); }, node);
    auto portAck = client.Recv(MSG_RLY_PORT_ACK);
    ASSERT_FALSE(portAck.empty());
    EXPECT_EQ(Decode(portAck).port, kPublicPort);
}

TEST_F(RelayNode, DisabledRoleNeverStarts)
{
    KORD_StartSuperDevice(h_);
    EXPECT_EQ(gGlobal.gNetInfo.node.nState.load(), 0);
    EXPECT_TRUE(server.Recv(MSG_SDEV_LGN_CRC, 300).empty());
}

}  // namespace
