// The handshake receiver's answers, driven message by message on loopback: punching, server
// results, the relay procedure, discovery and the sender checks that keep forged messages out.
#include "channel.h"
#include "discovery.h"
#include "handshake.h"
#include "send.h"
#include "session.h"
#include "wire.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using Datagram = std::vector<uint8_t>;

const uint32_t kLo = MakeIp(127, 0, 0, 1);
const NetAddr kServer = MakeAddr(kLo, 60722);
// Shares the server's port and differs in the address, so a sender check that looked at the port
// alone would let it pass.
const NetAddr kStranger = MakeAddr(MakeIp(127, 0, 0, 9), 60722);

// A socket on loopback that collects what the session sends it.
class Listener {
public:
    explicit Listener(NetAddr at) : addr_(at)
    {
        // The socket is bound in the constructor, so a listener must exist before the code that
        // sends to it runs; a datagram to an unbound port is lost. A failed bind is reported but
        // does not stop the test.
        fd_ = KORD_UdpSocket();
        EXPECT_GE(fd_, 0);
        KORD_SetReuseAddr(fd_);
        EXPECT_TRUE(BindTo(at)) << "bind " << at.port;
    }
    ~Listener() { KORD_CloseSocket(fd_); }

    // Everything that arrives within waitMs of quiet.
    std::vector<Datagram> Drain(int waitMs = 100)
    {
        std::vector<Datagram> out;
        uint8_t buf[2048];
        NetAddr from;
        int n;
        // The wait applies to each receive, so the total time grows with the traffic. An empty
        // datagram or an error also ends the loop, since it gives no positive count.
        while ((n = KORD_RecvOne(fd_, buf, sizeof buf, &from, waitMs)) > 0)
            out.emplace_back(buf, buf + n);
        return out;
    }
    NetAddr addr() const { return addr_; }
    // Sending through this descriptor makes the listener's address the source that the session
    // sees.
    int Fd() const { return fd_; }

private:
    bool BindTo(NetAddr at);
    int fd_ = -1;
    NetAddr addr_;
};

// Binding to one loopback address (the library only binds to any address) uses the socket layer.
bool Listener::BindTo(NetAddr at)
{
    // NetAddr keeps address and port in host order; the socket layer wants both in network order.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(at.port);
    sa.sin_addr.s_addr = htonl(at.ip);
    return ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

// Counts datagrams by their second byte, the message type. Each must have at least two bytes.
// Looking up a type that did not arrive gives 0, because the map's index operator adds the missing
// entry.
std::map<uint8_t, int> CountTypes(const std::vector<Datagram>& ds)
{
    std::map<uint8_t, int> c;
    for (const auto& d : ds)
        c[d[1]]++;
    return c;
}

// Gives each test an initialised library and one client session, "ABCD", with a real socket but no
// receiver thread. Messages are normally passed to the handler directly on the test's thread, so
// their effects can be checked as soon as Deliver returns. Tests that want the thread start and
// stop it themselves.
class Handshake : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QV_Initialize(), 0);
        h_ = NewSession(false, "ABCD");
    }
    void TearDown() override
    {
        // Sessions go back before de-initialisation, including the extra ones that tests made
        // through NewSession.
        for (int h : sessions_)
            KORD_ReleaseSession(h);
        QV_DeInitialize();
    }

    // Does by hand what a connect or listen would need before the handshake: a reserved record, a
    // bound socket, a role and an identity. The serial number is left alone; matching messages in
    // these tests carry 0.
    int NewSession(bool device, const char* did)
    {
        int h;
        {
            // The reservation needs gLock held. The lock ends with this block, before the socket
            // is made.
            std::lock_guard<std::mutex> lock(gLock);
            h = KORD_ReserveSessionLocked();
        }
        EXPECT_GE(h, 0);
        KORD_Session& s = gSession[h];
        int fd = KORD_UdpSocket();
        EXPECT_GT(KORD_BindAny(fd), 0);
        s.skt.store(fd);
        s.bDevice.store(device ? 1 : 0);
        KORD_CopyField(s.szPrefix, sizeof s.szPrefix, "nmq");
        KORD_CopyField(s.DID, sizeof s.DID, did);
        // This entry is what makes kServer the session's own server; the sender checks in the
        // tests below depend on it.
        s.P2PAddr[0] = kServer;
        sessions_.push_back(h);
        return h;
    }

    KORD_Session& S() { return gSession[h_]; }

    // Decodes the bytes as the receiver would and hands the message to the handler, with h_ as the
    // default session. A datagram that does not decode fails the test here and never reaches the
    // handler, so a test of rejected messages must still build well-formed ones.
    void Deliver(size_t n, const uint8_t* d, NetAddr from, int h = -1)
    {
        KORD_WireMsg m;
        ASSERT_EQ(Wire_Decode(d, n, kMaxPayloadProto, &m), WIRE_OK);
        KORD_HandleProto(h < 0 ? h_ : h, m, from);
    }
    // Takes a builder that writes a message into the buffer and returns its length, then delivers
    // it through the overload above.
    template <typename Build>
    void Deliver(Build build, NetAddr from, int h = -1)
    {
        uint8_t b[kMaxBuiltDatagram];
        size_t n = build(b);
        Deliver(n, b, from, h);
    }

    int h_ = -1;
    std::vector<int> sessions_;
};

TEST(HandshakeRules, PunchPortRange)
{
    struct Case {
        uint16_t port;
        uint32_t low, high;
    };
    // The range is three ports either side, cut off at 0 and 65535: 65534 would reach 65537 and
    // stops at 65535, and 2 would start at -1 and starts at 0. Ports 3, 4, 65531 and 65532 sit on
    // or just inside the edges, where an off-by-one or a 16-bit wrap would show.
    for (const auto& c : {Case{40000, 39997, 40003}, Case{65534, 65531, 65535}, Case{2, 0, 5}, Case{3, 0, 6},
                          Case{4, 1, 7}, Case{65531, 65528, 65534}, Case{65532, 65529, 65535}}) {
        uint32_t low, high;
        KORD_PunchPortRange(c.port, &low, &high);
        EXPECT_EQ(low, c.low) << c.port;
        EXPECT_EQ(high, c.high) << c.port;
    }
}

TEST(HandshakeRules, BroadcastTargets)
{
    auto t = KORD_BroadcastTargets({MakeIp(10, 1, 2, 3)});
    ASSERT_EQ(t.size(), 1u);
    // Only the last octet changes, to 255. The input carries no netmask, so a /24 is assumed for
    // every adapter.
    EXPECT_EQ(t[0], MakeAddr(MakeIp(10, 1, 2, 255), 32108));
    // Loopback and link-local addresses are left out; one search per /24.
    t = KORD_BroadcastTargets({kLo, MakeIp(169, 254, 7, 7), MakeIp(192, 168, 5, 1), MakeIp(192, 168, 5, 9)});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], MakeAddr(MakeIp(192, 168, 5, 255), 32108));
}

TEST(HandshakeRules, IcmpEchoChecksum)
{
    uint8_t p[64];
    // The identifier and tick have different bytes throughout, so a wrong byte order cannot go
    // unnoticed in the checks below.
    KORD_BuildIcmpEcho(p, 0x0102, 1, 0xA0B0C0D0);
    EXPECT_EQ(p[0], 8);
    EXPECT_EQ(p[4], 0x02);  // identifier low byte first
    EXPECT_EQ(p[6], 0x01);  // sequence 1
    EXPECT_EQ(p[8], 0xD0);  // tick low byte first
    // A correct Internet checksum makes the ones' complement sum of all words 0xFFFF.
    uint32_t sum = 0;
    // Reading the words low byte first is fine for this check: swapping the bytes of every word
    // only swaps those of the folded sum, and 0xFFFF is the same either way.
    for (int i = 0; i < 64; i += 2)
        sum += p[i] | (p[i + 1] << 8);
    // One fold can carry again, hence the loop: 0x1FFFF becomes 0x10000 and then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    EXPECT_EQ(sum, 0xFFFFu);
}

TEST_F(Handshake, PunchToFansOutOverNeighbourPorts)
{
    std::vector<std::unique_ptr<Listener>> ports;
    for (uint16_t p = 39997; p <= 40003; ++p)
        ports.push_back(std::make_unique<Listener>(MakeAddr(kLo, p)));
    // Port 40000 gives the range 39997 to 40003, one listener for each port in it.
    Deliver([](uint8_t* b) { return Wire_Addr(b, MSG_PUNCH_TO, MakeAddr(kLo, 40000)); }, kServer);
    int total = 0;
    for (auto& l : ports) {
        auto got = l->Drain(50);
        for (const auto& d : got) {
            EXPECT_EQ(d[1], MSG_PUNCH_PKT);
            // 92 bytes are the 4-byte header and 88 of payload. The role is at payload offset 77,
            // so datagram offset 81.
            ASSERT_EQ(d.size(), 92u);
            EXPECT_EQ(d[4 + 77], 1);  // the client's role
        }
        // The port named by the server gets one punch more than its neighbours.
        EXPECT_EQ(got.size(), l->addr().port == 40000 ? 4u : 3u) << l->addr().port;
        total += int(got.size());
    }
    // Four to the named port and three to each of six neighbours: 4 + 6 * 3 = 22.
    EXPECT_EQ(total, 22);
}

TEST_F(Handshake, PunchToOwnPublicAddressGoesToOnePort)
{
    Listener target(MakeAddr(kLo, 40000));
    Listener neighbour(MakeAddr(kLo, 40001));
    // Same address as the punch target but another port: it is the matching address that drops the
    // fan-out, as when both peers sit behind one NAT. Port 40001 would otherwise be in the range
    // and get three punches.
    S().MyWanAddr.store(MakeAddr(kLo, 1234));
    Deliver([](uint8_t* b) { return Wire_Addr(b, MSG_PUNCH_TO, MakeAddr(kLo, 40000)); }, kServer);
    EXPECT_EQ(target.Drain(50).size(), 4u);
    EXPECT_EQ(neighbour.Drain(20).size(), 0u);
}

// Messages that steer the session are taken only from its own servers (any port) and, for relay
// messages, from relays it knows. Nothing is sent and nothing changes otherwise.
TEST_F(Handshake, ForgedServerAndRelayMessagesAreDropped)
{
    Listener target(MakeAddr(kLo, 40000));
    Deliver([](uint8_t* b) { return Wire_Addr(b, MSG_PUNCH_TO, MakeAddr(kLo, 40000)); }, kStranger);
    Deliver([](uint8_t* b) { return Wire_RlyTo(b, MakeAddr(kLo, 40000), 7); }, kStranger);
    Deliver([](uint8_t* b) { return Wire_Result(b, MSG_P2P_REQ_ACK, -3); }, kStranger);
    Deliver([](uint8_t* b) { return Wire_HelloAck(b, MakeAddr(kLo, 40000)); }, kStranger);
    NetAddr relays[] = {MakeAddr(kLo, 40000)};
    // The value RelayProcedure also starts from. An accepted relay list would move it to -4, so
    // finding -5 afterwards shows that the list was dropped.
    S().RLYReqResult.store(-5);
    Deliver([&](uint8_t* b) { return Wire_ListReqAck(b, relays, 1); }, kStranger);
    // These two come from the very address the forged list named. As that list was refused, the
    // address is still not a known relay.
    Deliver([](uint8_t* b) { return Wire_Empty(b, MSG_RLY_HELLO_ACK); }, MakeAddr(kLo, 40000));
    Deliver([](uint8_t* b) { return Wire_RlyPortAck(b, 5, 6000); }, MakeAddr(kLo, 40000));
    // One listener covers the whole volley, because the punch, relay and list messages all point
    // at its port.
    EXPECT_EQ(target.Drain(50).size(), 0u);
    EXPECT_EQ(S().nP2PReqResult.load(), 1);
    EXPECT_EQ(S().MyWanAddr.load().ip, 0u);
    EXPECT_EQ(S().RLYReqResult.load(), -5);
    EXPECT_EQ(S().RLYAddr.load().ip, 0u);
    EXPECT_EQ(S().MagicWord.load(), 0u);
    // The same punch-to from the server's address on another port is accepted.
    Deliver([](uint8_t* b) { return Wire_Addr(b, MSG_PUNCH_TO, MakeAddr(kLo, 40000)); }, MakeAddr(kLo, 999));
    // Also the control for the checks above: the same bytes work from the right address, so it was
    // the sender that made the difference.
    EXPECT_EQ(target.Drain(50).size(), 4u);
}

// The running receiver under fire from a stranger: empty datagrams, random bytes, a message of
// every type with random payloads, and the server, relay and peer messages that steer a session
// (the peer ones under another identity). Nothing changes and nothing is sent; the server's own
// answer still gets through afterwards.
TEST_F(Handshake, StrangersFloodChangesNothing)
{
    Listener target(MakeAddr(kLo, 40000));
    Listener stranger(kStranger);
    // The server's answer at the end must leave from kServer's address, so a socket is bound
    // there.
    Listener server(kServer);
    KORD_StartProtoReceiver(h_);
    int skt = S().skt.load();
    NetAddr own;
    // The session socket is bound to any address, so only its port is of use; loopback supplies
    // the address to send to.
    ASSERT_TRUE(KORD_SocketName(skt, &own));
    const NetAddr to = MakeAddr(kLo, own.port);
    auto send = [&](const uint8_t* d, size_t n) { KORD_SendTo(stranger.Fd(), d, n, to); };
    // The fixed seed, used with plain remainders rather than a library distribution, gives the
    // same volley on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    std::vector<Datagram> volley(300);  // empty ones
    for (int i = 0; i < 100; ++i) {
        // Lengths from 1 to 1400. Most of these will not even have a valid first byte, unlike the
        // typed messages that follow.
        Datagram r(1 + rng() % 1400);
        for (auto& b : r)
            b = uint8_t(rng());
        volley.push_back(r);
    }
    for (int type = 0; type < 256; ++type) {
        Datagram d{0xF1, uint8_t(type), 0, 0};
        const size_t n = rng() % 80;
        for (size_t i = 0; i < n; ++i)
            d.push_back(uint8_t(rng()));
        // The payload is at most 79 bytes, so the length fits the low byte and the high one stays
        // 0. With a correct header the message gets past the framing to the code for its type.
        d[3] = uint8_t(n);
        volley.push_back(d);
    }
    const NetAddr t = target.addr();
    NetAddr relays[] = {t};
    uint8_t b[kMaxBuiltDatagram];
    // Copies the bytes out, so the one buffer can serve every builder.
    auto add = [&](size_t n) { volley.emplace_back(b, b + n); };
    add(Wire_Addr(b, MSG_PUNCH_TO, t));
    add(Wire_RlyTo(b, t, 7));
    add(Wire_Result(b, MSG_P2P_REQ_ACK, -3));
    add(Wire_HelloAck(b, t));
    add(Wire_ListReqAck(b, relays, 1));
    add(Wire_RlyPortAck(b, 5, 6000));
    for (uint8_t type : {MSG_PUNCH_PKT, MSG_P2P_RDY, MSG_PUNCH_PKT_DMCAST})
        add(Wire_PeerPacket(b, type, "nmq", 0, "OTHER", 1, 2));
    // The volley has 300 empty, 100 random, 256 typed and 9 steering datagrams, 665 in all, so
    // three rounds send 1995.
    for (int round = 0; round < 3; ++round)
        for (const auto& d : volley)
            send(d.data(), d.size());

    // The 300 ms of quiet also give the receiver thread time to work through its queue before the
    // fields are read.
    EXPECT_EQ(target.Drain(300).size(), 0u);
    EXPECT_EQ(S().nP2PReqResult.load(), 1);
    EXPECT_EQ(S().MyWanAddr.load().ip, 0u);
    EXPECT_EQ(S().RLYAddr.load().ip, 0u);
    EXPECT_EQ(S().MagicWord.load(), 0u);
    EXPECT_EQ(S().bConnected.load(), 0);
    EXPECT_EQ(S().RemoteAddr.load().ip, 0u);

    const NetAddr pub = MakeAddr(MakeIp(203, 0, 113, 5), 41000);
    const size_t n = Wire_HelloAck(b, pub);
    KORD_SendTo(server.Fd(), b, n, to);
    // The answer is handled on the receiver's thread, so the field is polled, for at most 5 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (S().MyWanAddr.load() != pub && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(S().MyWanAddr.load(), pub) << "the receiver no longer answers its server";
    // The thread uses the session and its socket, so it is stopped before TearDown releases them.
    KORD_StopProtoReceiver(h_);
}

TEST_F(Handshake, P2PRequestAnswers)
{
    struct Case {
        std::vector<int8_t> answers;
        int8_t result;
    };
    // Answers from several servers meet in one field. A 0 is not undone by a later -4, and a -4 is
    // not undone by a later 0, but a -2 gives way to 0: one server's refusal of that kind does not
    // outweigh another's consent.
    for (const auto& c : {Case{{0, -4}, 0}, Case{{-2, 0}, 0}, Case{{-4, 0}, -4}, Case{{-3}, -3}, Case{{1}, 1}}) {
        // The cases share one session, so each starts again from 1, the value held before any
        // answer.
        S().nP2PReqResult.store(1);
        for (int8_t a : c.answers)
            Deliver([a](uint8_t* b) { return Wire_Result(b, MSG_P2P_REQ_ACK, a); }, kServer);
        EXPECT_EQ(S().nP2PReqResult.load(), c.result);
    }
}

TEST_F(Handshake, HelloAnswerTeachesBothAddresses)
{
    NetAddr pub = MakeAddr(MakeIp(203, 0, 113, 5), 41000);
    Deliver([&](uint8_t* b) { return Wire_HelloAck(b, pub); }, kServer);
    EXPECT_EQ(S().MyWanAddr.load(), pub);
    // Besides the public address in the message, the answer fixes the local one. The server is on
    // loopback, so that is the address expected here, joined below with the session socket's own
    // port.
    EXPECT_EQ(gGlobal.gNetInfo.MyLanIP.load(), kLo);
    NetAddr own;
    ASSERT_TRUE(KORD_SocketName(S().skt.load(), &own));
    EXPECT_EQ(S().MyLocalAddr.load(), MakeAddr(kLo, own.port));
}

TEST_F(Handshake, LoginAnswer)
{
    Deliver([](uint8_t* b) { return Wire_Result(b, MSG_DEV_LGN_ACK_CRC, -2); }, kServer);
    EXPECT_EQ(S().nDevLgnResult.load(), -2);
    // Both forms of the login answer write the same field, and the later one replaces the earlier:
    // the -2 gives way to 0.
    Deliver([](uint8_t* b) { return Wire_Result(b, MSG_DEV_LGN_ACK, 0); }, kServer);
    EXPECT_EQ(S().nDevLgnResult.load(), 0);
}

TEST_F(Handshake, RelayProcedure)
{
    Listener server(kServer);
    Listener relay1(MakeAddr(MakeIp(127, 0, 0, 2), 5001));
    Listener relay2(MakeAddr(MakeIp(127, 0, 0, 3), 5002));
    NetAddr relays[] = {relay1.addr(), relay2.addr()};
    // No connect loop runs here, so the test sets by hand the state in which a relay list is
    // awaited. RLYReqResult then climbs one step per accepted message: -4 after the list, -3 after
    // a relay's hello answer, -2 after its port answer and -1 after the server's acknowledgement.
    S().RLYReqResult.store(-5);
    S().bListReqSent.store(1);

    Deliver([&](uint8_t* b) { return Wire_ListReqAck(b, relays, 2); }, kServer);
    EXPECT_EQ(S().RLYReqResult.load(), -4);
    // Both relays are greeted, since the choice falls to whichever answers first.
    EXPECT_EQ(CountTypes(relay1.Drain(50))[MSG_RLY_HELLO], 1);
    EXPECT_EQ(CountTypes(relay2.Drain(50))[MSG_RLY_HELLO], 1);

    // The first relay to answer wins; a second answer changes nothing.
    Deliver([](uint8_t* b) { return Wire_Empty(b, MSG_RLY_HELLO_ACK); }, relay1.addr());
    Deliver([](uint8_t* b) { return Wire_Empty(b, MSG_RLY_HELLO_ACK); }, relay2.addr());
    EXPECT_EQ(S().RLYReqResult.load(), -3);
    EXPECT_EQ(S().RLYAddr.load(), relay1.addr());
    EXPECT_EQ(CountTypes(relay1.Drain(50))[MSG_RLY_PORT], 1);
    // The losing relay is not asked for a port, so no second allocation is started.
    EXPECT_EQ(relay2.Drain(20).size(), 0u);

    // A port answer from a relay that did not win is ignored too.
    Deliver([](uint8_t* b) { return Wire_RlyPortAck(b, 99, 7000); }, relay2.addr());
    EXPECT_EQ(S().RLYReqResult.load(), -3);

    Deliver([](uint8_t* b) { return Wire_RlyPortAck(b, 0xCAFEF00D, 6000); }, relay1.addr());
    EXPECT_EQ(S().RLYReqResult.load(), -2);
    EXPECT_EQ(S().MagicWord.load(), 0xCAFEF00Du);
    // The port answer replaces just the port, 5001 by 6000; the address stays that of the relay
    // that won.
    EXPECT_EQ(S().RLYAddr.load(), MakeAddr(relay1.addr().ip, 6000));
    EXPECT_NE(S().nRlyPortTick.load(), 0u);
    // The port answer also makes the session ask its server to bring the peer to the relay. The
    // request must carry the new port and the magic word, or the peer could not join the same
    // relay slot.
    auto req = server.Drain(50);
    ASSERT_EQ(req.size(), 1u);
    ASSERT_EQ(req[0][1], MSG_RLY_REQ);
    KORD_WireMsg m;
    ASSERT_EQ(Wire_Decode(req[0].data(), req[0].size(), kMaxPayloadProto, &m), WIRE_OK);
    EXPECT_EQ(m.addr[0], MakeAddr(relay1.addr().ip, 6000));
    EXPECT_EQ(m.magic, 0xCAFEF00Du);

    Deliver([](uint8_t* b) { return Wire_Empty(b, MSG_RLY_REQ_ACK); }, kServer);
    EXPECT_EQ(S().RLYReqResult.load(), -1);
}

TEST_F(Handshake, RelayToAnswersFourTimesAndRelayReadyConnects)
{
    Listener relay(MakeAddr(MakeIp(127, 0, 0, 4), 7000));
    // The server's order does two things: it triggers the packets checked below, and it makes this
    // relay known to the session, without which its ready message would be dropped.
    Deliver([&](uint8_t* b) { return Wire_RlyTo(b, relay.addr(), 0x11223344); }, kServer);
    auto got = relay.Drain(50);
    ASSERT_EQ(got.size(), 4u);
    KORD_WireMsg m;
    ASSERT_EQ(Wire_Decode(got[0].data(), got[0].size(), kMaxPayloadProto, &m), WIRE_OK);
    EXPECT_EQ(m.type, MSG_RLY_PKT);
    EXPECT_EQ(m.magic, 0x11223344u);
    EXPECT_EQ(m.bDevice, 0);
    EXPECT_EQ(m.drwAlgo, 1);

    // Another open session already talks to this relay address: ignored.
    int other = NewSession(false, "OTHER");
    // Another session claims the relay's address as its peer. Channel traffic from that address
    // could not be told apart if two sessions shared it.
    gSession[other].RemoteAddr.store(relay.addr());
    // The same message is delivered before and after the claim is lifted, so the claim alone
    // explains the first refusal.
    auto ready = [](uint8_t* b) { return Wire_PeerPacket(b, MSG_RLY_RDY, "nmq", 0, "ABCD", 1, 0); };
    Deliver(ready, relay.addr());
    EXPECT_EQ(S().bConnected.load(), 0);
    gSession[other].RemoteAddr.store(NetAddr{});

    // Another device's identity: ignored.
    Deliver([](uint8_t* b) { return Wire_PeerPacket(b, MSG_RLY_RDY, "nmq", 0, "WXYZ", 1, 0); }, relay.addr());
    EXPECT_EQ(S().bConnected.load(), 0);

    // With the claim gone and the identity right, the session connects through the relay.
    // RLYReqResult jumps to 1, and bStopProto tells the handshake receiver that its work is over.
    Deliver(ready, relay.addr());
    EXPECT_EQ(S().bConnected.load(), 1);
    EXPECT_EQ(S().bRelay.load(), 1);
    EXPECT_EQ(S().RLYReqResult.load(), 1);
    EXPECT_EQ(S().RemoteAddr.load(), relay.addr());
    EXPECT_EQ(S().nDRWAlgoRemote.load(), 1);
    EXPECT_EQ(S().bStopProto.load(), 1);
}

TEST_F(Handshake, RelayReadyFromAStrangerIsDropped)
{
    auto ready = [](uint8_t* b) { return Wire_PeerPacket(b, MSG_RLY_RDY, "nmq", 0, "ABCD", 1, 0); };
    // The identity is right, but no server message has named this relay, so the sender check has
    // to refuse it.
    Deliver(ready, MakeAddr(MakeIp(127, 0, 0, 5), 7000));
    EXPECT_EQ(S().bConnected.load(), 0);
}

TEST_F(Handshake, MulticastSearchMustMatchExactly)
{
    Listener peer(MakeAddr(kLo, 45000));
    // Builds a search with the normal 80-byte payload, then pads it to len and patches the
    // big-endian length field to agree. The result still decodes, so a refusal comes from the
    // handler and not from the framing.
    auto withLen = [](const char* did, size_t len) {
        uint8_t b[kMaxBuiltDatagram];
        Wire_LanSearchMulticast(b, "nmq", 0, did);
        std::vector<uint8_t> d(b, b + 4 + 80);
        d.resize(4 + len, 0);
        d[2] = uint8_t(len >> 8);
        d[3] = uint8_t(len);
        return d;
    };
    // The first is right but for one extra byte, the second right but for one letter of the id.
    for (auto d : {withLen("ABCD", 81), withLen("ABCE", 80)})
        Deliver(d.size(), d.data(), peer.addr());
    EXPECT_EQ(peer.Drain(50).size(), 0u);

    auto good = withLen("ABCD", 80);
    Deliver(good.size(), good.data(), peer.addr());  // the client answers the device's announcement
    auto got = peer.Drain(50);
    ASSERT_EQ(got.size(), 1u);
    // The answer depends on the side: a client replies with the multicast form of the punch and
    // role 1, a device with the ordinary punch and role 2, as checked below.
    EXPECT_EQ(got[0][1], MSG_PUNCH_PKT_DMCAST);
    EXPECT_EQ(got[0][4 + 77], 1);

    int dev = NewSession(true, "ABCD");  // the device answers the client's search
    Deliver(good.size(), good.data(), peer.addr(), dev);
    got = peer.Drain(50);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][1], MSG_PUNCH_PKT);
    EXPECT_EQ(got[0][4 + 77], 2);
}

TEST_F(Handshake, PeerPacketsOfAnotherIdentityAreIgnored)
{
    Listener peer(MakeAddr(kLo, 45001));
    // A shortened id, a longer one and one in another case: the match is on the whole text and
    // minds case. The next two messages change the prefix and the serial number in turn.
    for (const char* did : {"ABC", "ABCDE", "abcd"})
        Deliver([did](uint8_t* b) { return Wire_PeerPacket(b, MSG_P2P_RDY, "nmq", 0, did, 1, 2); }, peer.addr());
    Deliver([](uint8_t* b) { return Wire_PeerPacket(b, MSG_P2P_RDY, "nmx", 0, "ABCD", 1, 2); }, peer.addr());
    Deliver([](uint8_t* b) { return Wire_PeerPacket(b, MSG_P2P_RDY, "nmq", 1, "ABCD", 1, 2); }, peer.addr());
    EXPECT_EQ(S().bConnected.load(), 0);
    EXPECT_EQ(peer.Drain(30).size(), 0u);
}

TEST_F(Handshake, DeviceConfirmsAPunchAndConnects)
{
    Listener client(MakeAddr(kLo, 45002));
    int dev = NewSession(true, "ABCD");
    // The last two arguments are the algorithm, 0, and the role, 1 for a client. The device's own
    // algorithm is 1, so the check of nDRWAlgoRemote shows that the value came from the message.
    Deliver([](uint8_t* b) { return Wire_PeerPacket(b, MSG_PUNCH_PKT, "nmq", 0, "ABCD", 0, 1); }, client.addr(), dev);
    KORD_Session& d = gSession[dev];
    EXPECT_EQ(d.bConnected.load(), 1);
    EXPECT_EQ(d.bRelay.load(), 0);
    EXPECT_EQ(d.RemoteAddr.load(), client.addr());
    EXPECT_EQ(d.ePacketRole.load(), 2);
    EXPECT_EQ(d.nDRWAlgoRemote.load(), 0);  // what the client announced
    EXPECT_EQ(d.nP2PReqResult.load(), 0);
    auto got = client.Drain(50);
    // The device counts itself connected on the first punch, so it sends its confirmation four
    // times: the client relies on one of them arriving.
    ASSERT_EQ(got.size(), 4u);
    for (const auto& g : got) {
        EXPECT_EQ(g[1], MSG_P2P_RDY);
        EXPECT_EQ(g[4 + 76], 1);
        EXPECT_EQ(g[4 + 77], 2);
    }
    // Once connected, further punches are not answered.
    Deliver([](uint8_t* b) { return Wire_PeerPacket(b, MSG_PUNCH_PKT, "nmq", 0, "ABCD", 1, 1); }, client.addr(), dev);
    EXPECT_EQ(client.Drain(30).size(), 0u);
}

TEST_F(Handshake, ClientAnswersAPunchWithoutConnecting)
{
    Listener device(MakeAddr(kLo, 45003));
    // A 76-byte punch (no tail) gives role 0: the client's role stays unknown.
    Deliver([](uint8_t* b) {
        // The full datagram is 92 bytes. Taking off 12 leaves 80, the header and 76 of payload,
        // which ends just before the algorithm at offset 76 and the role at 77.
        size_t n = Wire_PeerPacket(b, MSG_PUNCH_PKT, "nmq", 0, "ABCD", 1, 2);
        b[3] = 76;
        return n - 12;
    }, device.addr());
    EXPECT_EQ(S().ePacketRole.load(), 0);
    Deliver([](uint8_t* b) { return Wire_PeerPacket(b, MSG_PUNCH_PKT, "nmq", 0, "ABCD", 1, 2); }, device.addr());
    // The full punch names the sender as 2, the device, which settles this side as 1.
    EXPECT_EQ(S().ePacketRole.load(), 1);
    EXPECT_EQ(S().bConnected.load(), 0);
    auto got = device.Drain(50);
    // The short punch was answered too, so the reply to the full one is the second datagram.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1][1], MSG_PUNCH_PKT);
    EXPECT_EQ(got[1][4 + 77], 1);
}

TEST_F(Handshake, LanSearchIsAnsweredWithAPunch)
{
    Listener client(MakeAddr(kLo, 45004));
    int dev = NewSession(true, "ABCD");
    Deliver([](uint8_t* b) { return Wire_Empty(b, MSG_LAN_SEARCH); }, client.addr(), dev);
    auto got = client.Drain(50);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][1], MSG_PUNCH_PKT);
    // A LAN search has no payload and names no role, so the device's own role is still unsettled
    // and goes out as 0.
    EXPECT_EQ(got[0][4 + 77], 0);
}

// Two sessions in one process with their receiver threads: a LAN search to the device's
// discovery port ends with both sides connected to each other.
TEST_F(Handshake, LanDiscoveryConnectsBothSides)
{
    int dev = NewSession(true, "ABCD");
    KORD_StartProtoReceiver(dev);
    KORD_StartProtoReceiver(h_);
    KORD_SleepMs(50);  // the device's discovery socket is open
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The search is repeated every 100 ms, since a datagram may be lost or arrive too early. The
    // loop waits for both sides, because the device connects before its confirmation reaches the
    // client.
    while (!(S().bConnected.load() && gSession[dev].bConnected.load()) && std::chrono::steady_clock::now() < deadline) {
        // Sent through the client's session socket, so the device's punch comes back to the socket
        // its receiver reads.
        KORD_Send_MSG_LAN_SEARCH(S().skt.load(), "127.0.0.1");
        KORD_SleepMs(100);
    }
    KORD_StopProtoReceiver(h_);
    KORD_StopProtoReceiver(dev);
    ASSERT_EQ(S().bConnected.load(), 1);
    ASSERT_EQ(gSession[dev].bConnected.load(), 1);
    NetAddr devAddr, cliAddr;
    ASSERT_TRUE(KORD_SocketName(gSession[dev].skt.load(), &devAddr));
    ASSERT_TRUE(KORD_SocketName(S().skt.load(), &cliAddr));
    // Ports alone are compared: both sockets are bound to any address, so their names do not give
    // the address the peer sees.
    EXPECT_EQ(S().RemoteAddr.load().port, devAddr.port);
    EXPECT_EQ(gSession[dev].RemoteAddr.load().port, cliAddr.port);
    EXPECT_EQ(S().ePacketRole.load(), 1);
    EXPECT_EQ(gSession[dev].ePacketRole.load(), 2);
    EXPECT_EQ(S().nDRWAlgoRemote.load(), 1);
    EXPECT_EQ(gSession[dev].nDRWAlgoRemote.load(), 1);
}

}  // namespace

namespace {

// Senders toward destinations that may be unset send nothing; the answer to an extended
// keep-alive is a MSG_ALIVE_ACK with the role; a LAN search always goes to port 32108.
TEST_F(Handshake, SendersSkipUnsetDestinationsAndUseTheirPorts)
{
    const int skt = S().skt.load();
    // The port is set and just the address is 0, so it is the address that marks a destination as
    // unset.
    const NetAddr unset = MakeAddr(0, 60722);
    EXPECT_EQ(KORD_Send_MSG_HELLO(skt, unset), -1);
    EXPECT_EQ(KORD_Send_MSG_P2P_REQ(skt, unset, "nmq", 0, "ABCD", 1, unset), -1);
    EXPECT_EQ(KORD_Send_MSG_LIST_REQ1(skt, unset, "nmq", 0, "ABCD"), -1);
    EXPECT_EQ(KORD_Send_MSG_RLY_REQ(skt, unset, "nmq", 0, "ABCD", unset, 1), -1);
    EXPECT_EQ(KORD_Send_MSG_RLY_HELLO(skt, unset), -1);
    EXPECT_EQ(KORD_Send_MSG_RLY_P2P_RDY_NOTIF(skt, unset, 0, "nmq", 0, "ABCD"), -1);
    EXPECT_EQ(KORD_Send_MSG_RLY_PKT(skt, unset, 0, "nmq", 0, "ABCD", 0, 1), -1);
    EXPECT_EQ(KORD_Send_MSG_PUNCH_PKT(skt, unset, "nmq", 0, "ABCD", 1, 1), -1);
    EXPECT_EQ(KORD_Send_MSG_PUNCH_PKT_DMCAST(skt, unset, "nmq", 0, "ABCD", 1, 1), -1);
    EXPECT_EQ(KORD_Send_MSG_P2P_RDY(skt, unset, "nmq", 0, "ABCD", 1, 1), -1);
    // A host name is no dotted IPv4 address and is refused like an unset one.
    EXPECT_EQ(KORD_Send_MSG_LAN_SEARCH(skt, "camera.local"), -1);

    Listener lan(MakeAddr(kLo, 32108));
    // On success the senders return the bytes sent; a search is the bare 4-byte header.
    EXPECT_EQ(KORD_Send_MSG_LAN_SEARCH(skt, "127.0.0.1"), 4);
    auto got = lan.Drain(50);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Datagram{0xF1, 0x30, 0x00, 0x00}));

    Listener peer(MakeAddr(kLo, 45005));
    EXPECT_EQ(KORD_Send_MSG_ALIVE_EX_ACK(skt, peer.addr(), 2), 8);
    got = peer.Drain(50);
    ASSERT_EQ(got.size(), 1u);
    // The length field says 4: the role in the first payload byte, then three zero bytes.
    EXPECT_EQ(got[0], (Datagram{0xF1, 0xE1, 0x00, 0x04, 0x02, 0x00, 0x00, 0x00}));
}

}  // namespace

namespace {

// De-initialisation closes every open session (the peer hears MSG_CLOSE) and leaves the table
// free for the next initialisation.
TEST(HandshakeLifecycle, DeInitializeClosesOpenSessions)
{
    ASSERT_EQ(QV_Initialize(), 0);
    Listener peer(MakeAddr(kLo, 45100));
    int skt = KORD_UdpSocket();
    ASSERT_GT(KORD_BindAny(skt), 0);
    int h = KORD_OpenSession(skt, peer.addr(), 1, 0);
    ASSERT_GE(h, 0);
    const char msg[] = "bye";
    // Leaves data in flight that the peer will not acknowledge, which is the hard case for the
    // close below.
    ASSERT_EQ(QV_SendWithChannel(h, 1, msg, 3), 3);
    // The peer reads all along: the retransmissions would otherwise fill its socket buffer.
    std::atomic<bool> stop{false};
    std::vector<Datagram> seen;
    std::thread reader([&] {
        while (!stop.load()) {
            // Appended by the reader thread alone. The test reads the vector after the join, so it
            // needs no lock.
            auto part = peer.Drain(20);
            seen.insert(seen.end(), part.begin(), part.end());
        }
    });
    // The channel data is acknowledged by nobody; the close must not wait for ever.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(QV_DeInitialize(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    // Lets the last datagrams reach the reader before it is told to stop; it notices the flag once
    // its current Drain has met 20 ms of quiet.
    KORD_SleepMs(50);
    stop = true;
    reader.join();
    auto got = CountTypes(seen);
    // At least one of each, not an exact number, as unacknowledged data is sent again.
    EXPECT_GE(got[MSG_CLOSE], 1);
    EXPECT_GE(got[MSG_DRW], 1);
    ASSERT_EQ(QV_Initialize(), 0);
    // The old handle is used as a plain table index: after a new initialisation its record must be
    // free, and the public call must refuse the handle.
    EXPECT_EQ(gSession[h].skt.load(), kSktFree);
    QV_SessionInfo info;
    EXPECT_EQ(QV_CheckSessionInfo(h, &info), QV_ERR_BAD_HANDLE);
    EXPECT_EQ(QV_DeInitialize(), 0);
}

}  // namespace
