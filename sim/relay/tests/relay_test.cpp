// The test relay on loopback: allocation per port request, pairing by magic word, forwarding,
// strangers dropped, release on a close message and after the idle time.
#include "relay.h"
#include "wire.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <thread>

using namespace rvsim;

namespace {

// Owns one UDP socket from construction to destruction. The destructor closes the descriptor, so
// the helpers below take a Sock by reference.
class Sock {
public:
    explicit Sock(const char* ip = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        // Port 0 lets the kernel pick a free port, so many Socks can share one IP and still differ
        // as senders.
        sockaddr_in a = makeAddr(ip, 0);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    ~Sock() { ::close(fd_); }
    void send(const sockaddr_in& to, const std::vector<uint8_t>& bytes) {
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // The next raw datagram within waitMs.
    std::optional<std::vector<uint8_t>> recv(int waitMs = 1000) {
        pollfd p{fd_, POLLIN, 0};
        // A timeout comes back as nullopt instead of a failure, which lets tests assert silence
        // with a short wait, such as recv(200).
        if (::poll(&p, 1, waitMs) <= 0) return std::nullopt;
        std::vector<uint8_t> b(2048);
        const ssize_t n = ::recv(fd_, b.data(), b.size(), 0);
        if (n < 0) return std::nullopt;
        b.resize(size_t(n));
        return b;
    }
    std::optional<Datagram> recvMsg(int waitMs = 1000) {
        auto b = recv(waitMs);
        if (!b) return std::nullopt;
        return parse(b->data(), b->size());
    }

private:
    int fd_ = -1;
};

// Builds one side's pairing request. The vector starts zeroed, so unset bytes stay 0. The identity
// begins at byte 4 with its serial at 12 and text at 16; pair() finds the same fields at 8 and 12
// of the ready notice, four bytes earlier.
std::vector<uint8_t> rlyPkt(uint32_t magic, bool device, uint32_t serial) {
    std::vector<uint8_t> p(84);
    putU32BE(p.data(), magic);
    std::memcpy(p.data() + 4, "nmq", 3);
    putU32BE(p.data() + 12, serial);
    std::memcpy(p.data() + 16, "CAM-RELAY", 9);
    p[80] = device ? 1 : 0;
    p[81] = 1;
    return build(0x83, p);
}

class RelaySim : public ::testing::Test {
protected:
    void SetUp() override {
        rlysim::Options o;
        o.bindAddr = "127.0.0.1";
        // Must outlast the quiet stretches in HelloAndPortPerPair, where the second pair is silent
        // for about 360 ms (200 + 10 + 150) and must still be active, yet stay below the 900 ms
        // sleep in IdleAllocationsExpire.
        o.idle = std::chrono::milliseconds(600);
        relay = std::make_unique<rlysim::Relay>(o);
        ASSERT_EQ(relay->start(), "");
        control = makeAddr("127.0.0.1", relay->controlPort());
    }
    // Asks for a port; returns the allocation's address and magic word.
    std::pair<sockaddr_in, uint32_t> allocate(Sock& s) {
        s.send(control, build(0x72, {}));
        auto ack = s.recvMsg();
        EXPECT_TRUE(ack && ack->type == 0x73 && ack->payload.size() == 8);
        if (!ack || ack->payload.size() < 8) return {};
        // The port is sent high byte first: 0xC3 0x50 gives 0xC350, or 50000. The magic word fills
        // the four bytes before it.
        const uint16_t port = uint16_t(ack->payload[4] << 8 | ack->payload[5]);
        return {makeAddr("127.0.0.1", port), getU32BE(ack->payload.data())};
    }
    // Completes the handshake for both sides. The device sends serial 0 and the client 42, so
    // reading 42 on both sockets shows that the client's identity was forwarded, not each side's
    // own.
    void pair(Sock& cli, Sock& dev, const sockaddr_in& at, uint32_t magic) {
        dev.send(at, rlyPkt(magic, true, 0));
        cli.send(at, rlyPkt(magic, false, 42));
        for (Sock* s : {&cli, &dev}) {
            auto rdy = s->recvMsg();
            ASSERT_TRUE(rdy && rdy->type == 0x84 && rdy->payload.size() == 88);
            EXPECT_EQ(getU32BE(rdy->payload.data() + 8), 42u);  // the client's identity
            EXPECT_EQ(getText(rdy->payload.data() + 12, 64), "CAM-RELAY");
        }
    }
    std::unique_ptr<rlysim::Relay> relay;
    sockaddr_in control{};
};

TEST_F(RelaySim, HelloAndPortPerPair) {
    Sock c1, d1, c2, d2, stranger("127.0.0.2");
    c1.send(control, build(0x70, {}));
    auto ack = c1.recvMsg();
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->type, 0x71);

    auto [a1, m1] = allocate(c1);
    auto [a2, m2] = allocate(c2);
    ASSERT_NE(a1.sin_port, a2.sin_port);
    ASSERT_NE(a1.sin_port, htons(relay->controlPort()));

    // The wrong magic word pairs nobody.
    d1.send(a1, rlyPkt(m1 + 1, true, 0));
    // Both sides use the same wrong word, so a match between them is not enough: it must be the
    // word of this port.
    c1.send(a1, rlyPkt(m1 + 1, false, 42));
    EXPECT_FALSE(c1.recv(200));

    pair(c1, d1, a1, m1);
    pair(c2, d2, a2, m2);
    EXPECT_EQ(relay->stats().paired, 2u);

    // Each pair hears only its own partner, byte for byte.
    const std::vector<uint8_t> up = {0xF1, 0xD0, 0x00, 0x02, 0xAA, 0x55}, up2 = {1, 2, 3};
    c1.send(a1, up);
    c2.send(a2, up2);
    EXPECT_EQ(d1.recv(), up);
    EXPECT_EQ(d2.recv(), up2);
    d1.send(a1, up2);
    EXPECT_EQ(c1.recv(), up2);

    stranger.send(a1, up);
    EXPECT_FALSE(d1.recv(200));
    EXPECT_FALSE(c1.recv(10));
    EXPECT_EQ(relay->stats().dropped, 3u);  // the stranger and the two wrong magic words

    // The close message reaches the other side and frees the port.
    d1.send(a1, build(0xF0, {}));
    auto close = c1.recvMsg();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->type, 0xF0);
    // The relay frees the allocation on its own thread, after passing the close message on, so the
    // counters need a moment to settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(relay->stats().released, 1u);
    // The one left is the second pair, which the first pair's goodbye must not touch.
    EXPECT_EQ(relay->stats().active, 1u);
    c1.send(a1, up);
    EXPECT_FALSE(d1.recv(200));
}

TEST_F(RelaySim, IdleAllocationsExpire) {
    Sock c;
    allocate(c);
    allocate(c);
    EXPECT_EQ(relay->stats().active, 2u);
    // 300 ms beyond the 600 ms idle time, which gives the relay thread room to notice the expiry.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    const auto st = relay->stats();
    EXPECT_EQ(st.active, 0u);
    EXPECT_EQ(st.expired, 2u);
}

}  // namespace
