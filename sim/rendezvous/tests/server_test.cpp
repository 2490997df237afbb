// The rendezvous simulator's message handling, driven by raw datagrams over loopback.
#include "server.h"
#include "wire.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>

using namespace rvsim;
using namespace std::chrono_literals;

namespace {

// Each test's server binds this one port on three loopback addresses, so a server must be gone
// before the next one starts.
constexpr uint16_t kPort = 60722;

struct Received {
    std::vector<uint8_t> bytes;
    sockaddr_in from{};
};

// A UDP endpoint that plays a client or a device.
class Peer {
public:
    explicit Peer(const char* ip) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = makeAddr(ip, 0);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t l = sizeof addr_;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr_), &l);
    }
    ~Peer() { ::close(fd_); }
    const sockaddr_in& addr() const { return addr_; }

    void send(const sockaddr_in& to, uint8_t type, const std::vector<uint8_t>& payload) {
        auto b = build(type, payload);
        ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // Waits up to timeoutMs for one datagram and keeps its bytes as they came, along with the
    // sender's address. Tests use it where the source matters or where the bytes may be broken on
    // purpose. The buffer starts at 2048 bytes and is cut to what arrived.
    std::optional<Received> recvRaw(int timeoutMs = 500) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
        Received r;
        r.bytes.resize(2048);
        socklen_t l = sizeof r.from;
        ssize_t n = ::recvfrom(fd_, r.bytes.data(), r.bytes.size(), 0, reinterpret_cast<sockaddr*>(&r.from), &l);
        if (n < 0) return std::nullopt;
        r.bytes.resize(size_t(n));
        return r;
    }
    // An empty result means either that nothing came in time or that parse refused what came.
    std::optional<Datagram> recv(int timeoutMs = 500) {
        auto r = recvRaw(timeoutMs);
        if (!r) return std::nullopt;
        return parse(r->bytes.data(), r->bytes.size());
    }

private:
    int fd_ = -1;
    sockaddr_in addr_{};
};

// A zeroed payload with the text "nmq" at 0 and the device id at 12. The id is copied without a
// length check, so size must be at least 12 plus its length; the zeros after it end the text.
std::vector<uint8_t> identity(const std::string& id, size_t size) {
    std::vector<uint8_t> p(size);
    std::memcpy(p.data(), "nmq", 3);
    std::memcpy(p.data() + 12, id.data(), id.size());
    return p;
}

std::vector<uint8_t> login(const std::string& id, const sockaddr_in& local) {
    auto p = identity(id, 100);
    p[76] = 2;
    // The address takes bytes 80 to 95, and the last four bytes stay zero.
    putAddr(p.data() + 80, local);
    return p;
}

// Laid out four bytes tighter than a login: the flag is at 72 and the address at 76, which fills
// the payload exactly (76 + 16 = 92).
std::vector<uint8_t> p2pReq(const std::string& id, const sockaddr_in& local) {
    auto p = identity(id, 92);
    p[72] = 1;
    putAddr(p.data() + 76, local);
    return p;
}

// Compares only IP and port, both still in network order. A memcmp of the whole struct would also
// compare its padding.
bool sameAddr(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

class RendezvousTest : public ::testing::Test {
protected:
    // Takes the options by value and overwrites the addresses and port, so a test sets only what
    // it wants to vary. start() must return an empty string.
    void startServer(Options o = {}) {
        o.bindAddrs = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
        o.port = kPort;
        server_ = std::make_unique<Server>(o);
        ASSERT_EQ(server_->start(), "");
    }
    sockaddr_in srv(int i) const { return makeAddr("127.0.0." + std::to_string(i + 1), kPort); }

    std::unique_ptr<Server> server_;
};

}  // namespace

TEST(RendezvousWire, AddressAndHeadLayout) {
    uint8_t out[16];
    putAddr(out, makeAddr("192.168.1.10", 60722));
    const uint8_t want[16] = {0x00, 0x02, 0x32, 0xED, 0x0A, 0x01, 0xA8, 0xC0};
    EXPECT_EQ(0, std::memcmp(out, want, 16));
    EXPECT_TRUE(sameAddr(getAddr(out), makeAddr("192.168.1.10", 60722)));
    EXPECT_EQ(build(kHello, {}), (std::vector<uint8_t>{0xF1, 0x00, 0x00, 0x00}));
    const uint8_t bad[] = {0xF1, 0x01, 0x00, 0x10, 0};  // length says 16, carries 1
    EXPECT_FALSE(parse(bad, sizeof bad));
}

TEST_F(RendezvousTest, HelloIsAnsweredWithTheSendersAddressByEveryServer) {
    startServer();
    Peer c("127.0.0.1");
    for (int i = 0; i < 3; ++i) {
        c.send(srv(i), kHello, {});
        auto r = c.recvRaw();
        ASSERT_TRUE(r);
        EXPECT_TRUE(sameAddr(r->from, srv(i)));
        auto d = parse(r->bytes.data(), r->bytes.size());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->type, kHelloAck);
        ASSERT_EQ(d->payload.size(), 16u);
        // No NAT sits on loopback, so the address the server saw is the one the peer bound.
        EXPECT_TRUE(sameAddr(getAddr(d->payload.data()), c.addr()));
    }
}

TEST_F(RendezvousTest, P2PRequestForALoggedInDeviceSendsPunchToBothSides) {
    startServer();
    Peer dev("127.0.0.1"), cli("127.0.0.1");
    dev.send(srv(1), kDevLgnCrc, login("CAM1", dev.addr()));
    // Reading the ack here also takes it off the socket, so the device's next datagram is the
    // punch-to.
    auto ack = dev.recv();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->type, kDevLgnAckCrc);
    EXPECT_EQ(ack->payload.at(0), 0);
    EXPECT_TRUE(server_->isLoggedIn("CAM1"));

    cli.send(srv(1), kP2PReq, p2pReq("CAM1", cli.addr()));
    auto r = cli.recv();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, kP2PReqAck);
    EXPECT_EQ(r->payload.at(0), 0);
    // The client gets two datagrams, and the test fixes their order: the result first, then the
    // device's address.
    auto toCli = cli.recv();
    ASSERT_TRUE(toCli);
    EXPECT_EQ(toCli->type, kPunchTo);
    EXPECT_TRUE(sameAddr(getAddr(toCli->payload.data()), dev.addr()));
    auto toDev = dev.recvRaw();
    ASSERT_TRUE(toDev);
    EXPECT_TRUE(sameAddr(toDev->from, srv(1)));  // from the server the device logged in to
    auto d = parse(toDev->bytes.data(), toDev->bytes.size());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->type, kPunchTo);
    EXPECT_TRUE(sameAddr(getAddr(d->payload.data()), cli.addr()));
}

TEST_F(RendezvousTest, P2PRequestResultsForUnknownAndLoggedOutDevices) {
    Options o;
    o.knownIds = {"SLEEPY"};
    o.loginTtl = 100ms;
    startServer(o);
    Peer dev("127.0.0.1"), cli("127.0.0.1");
    dev.send(srv(0), kDevLgnCrc, login("GONE", dev.addr()));
    ASSERT_TRUE(dev.recv());
    std::this_thread::sleep_for(150ms);  // the login expires

    const struct {
        const char* id;
        // Read as signed bytes, 0xFF is -1 for an id the server has never met and 0xFE is -2 for
        // one it knows but that has no live login. An expired login and an id listed in knownIds
        // give the same result.
        uint8_t result;
    } cases[] = {{"NOBODY", 0xFF}, {"SLEEPY", 0xFE}, {"GONE", 0xFE}};
    for (const auto& c : cases) {
        cli.send(srv(0), kP2PReq, p2pReq(c.id, cli.addr()));
        auto r = cli.recv();
        ASSERT_TRUE(r) << c.id;
        EXPECT_EQ(r->type, kP2PReqAck) << c.id;
        EXPECT_EQ(r->payload.at(0), c.result) << c.id;
        EXPECT_FALSE(cli.recv(100)) << c.id << ": no punch-to after a refusal";
    }
    // The device's socket is still open at its old address, so silence here shows that the expired
    // login is not used for a punch-to.
    EXPECT_FALSE(dev.recv(100));
}

TEST_F(RendezvousTest, RelayListAndRelayRequest) {
    Options o;
    o.relays = {makeAddr("10.9.0.1", 5000), makeAddr("10.9.0.2", 5001)};
    startServer(o);
    Peer dev("127.0.0.1"), cli("127.0.0.1");
    dev.send(srv(2), kDevLgnCrc, login("CAM2", dev.addr()));
    ASSERT_TRUE(dev.recv());

    cli.send(srv(2), kListReq1, identity("CAM2", 76));
    auto list = cli.recv();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->type, kListReqAck);
    // Four leading bytes, the first holding the count, then 16 bytes for each relay. The second
    // relay therefore starts at 4 + 16 = 20.
    ASSERT_EQ(list->payload.size(), 4u + 32u);
    EXPECT_EQ(list->payload[0], 2);
    EXPECT_TRUE(sameAddr(getAddr(list->payload.data() + 20), o.relays[1]));

    auto req = identity("CAM2", 96);
    putAddr(req.data() + 76, o.relays[0]);
    // This number sits right after the relay address (76 + 16 = 92) and must come back unchanged
    // to both sides.
    putU32BE(req.data() + 92, 0xA1B2C3D4);
    cli.send(srv(2), kRlyReq, req);
    auto ack = cli.recv();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->type, kRlyReqAck);
    // Client and device must be told the same relay and the same number: 16 bytes of address, then
    // 4 of number.
    for (Peer* p : {&cli, &dev}) {
        auto to = p->recv();
        ASSERT_TRUE(to);
        EXPECT_EQ(to->type, kRlyTo);
        ASSERT_EQ(to->payload.size(), 20u);
        EXPECT_TRUE(sameAddr(getAddr(to->payload.data()), o.relays[0]));
        EXPECT_EQ(getU32BE(to->payload.data() + 16), 0xA1B2C3D4u);
    }
}

TEST_F(RendezvousTest, RefusedLoginRegistersNothing) {
    Options o;
    o.loginResult = -3;
    startServer(o);
    Peer dev("127.0.0.1");
    dev.send(srv(0), kDevLgnCrc, login("CAM3", dev.addr()));
    auto ack = dev.recv();
    ASSERT_TRUE(ack);
    // The result travels as one byte, so -3 arrives as 256 - 3 = 0xFD.
    EXPECT_EQ(ack->payload.at(0), 0xFD);
    EXPECT_FALSE(server_->isLoggedIn("CAM3"));
}

TEST_F(RendezvousTest, FaultKnobs) {
    {
        Options o;
        o.dropRate = 1.0;
        startServer(o);
        Peer c("127.0.0.1");
        c.send(srv(0), kHello, {});
        EXPECT_FALSE(c.recv(200));
        EXPECT_EQ(server_->stats().dropped, 1u);
        // Changes the rate on the running server, so the second hello is answered without a
        // restart.
        server_->setDropRate(0);
        c.send(srv(0), kHello, {});
        EXPECT_TRUE(c.recv());
        server_.reset();
    }
    {
        Options o;
        o.answerFromOtherPort = true;
        startServer(o);
        Peer c("127.0.0.1");
        c.send(srv(0), kHello, {});
        // The peer's socket is not connected, so it accepts an answer from a port it never wrote
        // to.
        auto r = c.recvRaw();
        ASSERT_TRUE(r);
        EXPECT_EQ(ntohs(r->from.sin_port), kPort + 1);
        server_.reset();
    }
    {
        Options o;
        o.delayMs = 250;
        startServer(o);
        Peer c("127.0.0.1");
        const auto t0 = std::chrono::steady_clock::now();
        c.send(srv(0), kHello, {});
        // The longer wait leaves room for the 250 ms delay on a slow machine. The check below
        // allows 10 ms less than the delay for timer rounding.
        ASSERT_TRUE(c.recv(2000));
        EXPECT_GE(std::chrono::steady_clock::now() - t0, 240ms);
        server_.reset();
    }
    for (auto kind : {Malformed::Length, Malformed::Short, Malformed::Magic}) {
        Options o;
        o.malformed = kind;
        startServer(o);
        Peer c("127.0.0.1");
        c.send(srv(0), kHello, {});
        auto r = c.recvRaw();
        ASSERT_TRUE(r);
        auto d = parse(r->bytes.data(), r->bytes.size());
        // A hello ack counts as broken if parse refuses it or if its payload is not one 16-byte
        // address. The second case covers a datagram whose head is consistent but whose content is
        // not.
        EXPECT_TRUE(!d || d->payload.size() != 16) << int(kind);
        server_.reset();
    }
}
