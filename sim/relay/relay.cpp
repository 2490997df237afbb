/*
 * Relays UDP datagrams between a client and a device that each send to a shared port. A port
 * request on the control socket opens an allocation, a socket of its own with a random magic;
 * relay packets that carry this magic register the two sides, and once both are known other
 * datagrams are passed across unchanged. One thread polls the sockets and changes the allocation
 * list, which has no lock, so stop() joins it before clearing the list. The counters are read from
 * other threads and are guarded by the mutex.
 */
#include "relay.h"

#include "wire.h"  // the rendezvous simulator's independent view of the datagram format

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>

namespace rlysim {

namespace {

constexpr uint8_t kRlyHello = 0x70, kRlyHelloAck = 0x71, kRlyPort = 0x72, kRlyPortAck = 0x73;
constexpr uint8_t kRlyPkt = 0x83, kRlyRdy = 0x84, kClose = 0xF0;
// Layout as read in onAllocation: magic in bytes 0 to 3, identity in 4 to 79, the side in byte 80
// and the algo in byte 81.
constexpr size_t kRlyPktSize = 84;
constexpr size_t kIdentitySize = 76;
constexpr size_t kPeerPacketSize = 88;
constexpr size_t kMaxDatagram = 2048;

bool same(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

void sendTo(int fd, const std::vector<uint8_t>& bytes, const sockaddr_in& to) {
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Port 0 lets the kernel choose, so the real port is read back with getsockname. Returns -1 on
// failure, with no socket left open.
int bindUdp(sockaddr_in at, uint16_t port, uint16_t* bound) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    at.sin_port = htons(port);
    socklen_t len = sizeof at;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *bound = ntohs(at.sin_port);
    return fd;
}

}  // namespace

Relay::Relay(Options options) : opt_(std::move(options)) {}

Relay::~Relay() { stop(); }

// Returns an empty string on success and the error text otherwise.
std::string Relay::start() {
    try {
        bindAddr_ = rvsim::makeAddr(opt_.bindAddr, 0);
    } catch (const std::exception& e) {
        return e.what();
    }
    control_ = bindUdp(bindAddr_, opt_.port, &controlPort_);
    if (control_ < 0) return "cannot bind " + opt_.bindAddr + ":" + std::to_string(opt_.port);
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return {};
}

// May be called again, as the destructor does after an explicit stop: the thread is then no longer
// joinable, the list is empty and control_ is -1.
void Relay::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    while (!allocs_.empty()) drop(allocs_.size() - 1, false);
    if (control_ >= 0) ::close(control_);
    control_ = -1;
}

Stats Relay::stats() const {
    std::lock_guard lk(mutex_);
    return stats_;
}

void Relay::log(const char* fmt, ...) const {
    if (!opt_.verbose) return;
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::printf("\n");
    std::fflush(stdout);
}

void Relay::run() {
    std::vector<pollfd> fds;
    while (!stop_) {
        fds.clear();
        fds.push_back({control_, POLLIN, 0});
        for (const auto& a : allocs_) fds.push_back({a.fd, POLLIN, 0});
        // The 50 ms limit bounds how long a stop request or an idle allocation waits when no
        // traffic arrives.
        if (::poll(fds.data(), fds.size(), 50) < 0) continue;
        if (fds[0].revents & POLLIN) onControl();
        // Allocations only change in onControl (appended) and below (freed after the loop).
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents & POLLIN) onAllocation(allocs_[i - 1]);
        expireIdle();
    }
}

void Relay::onControl() {
    uint8_t buf[kMaxDatagram];
    sockaddr_in from{};
    socklen_t flen = sizeof from;
    const ssize_t n = ::recvfrom(control_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
    if (n <= 0) return;
    auto d = rvsim::parse(buf, size_t(n));
    // Requests on the control socket carry no payload; anything else is ignored without an answer.
    if (!d || !d->payload.empty()) return;
    if (d->type == kRlyHello) {
        sendTo(control_, rvsim::build(kRlyHelloAck, {}), from);
        return;
    }
    if (d->type != kRlyPort) return;
    // At the limit the requester gets no reply, only a log line here.
    if (allocs_.size() >= opt_.maxAllocations) {
        log("allocation refused for %s: %zu in use", rvsim::toString(from).c_str(), allocs_.size());
        return;
    }
    Allocation a;
    a.fd = bindUdp(bindAddr_, 0, &a.port);
    if (a.fd < 0) return;
    std::random_device rd;
    a.magic = rd();
    a.lastActive = std::chrono::steady_clock::now();
    // Magic in bytes 0 to 3 and the port in 4 and 5, both high byte first: port 50000 goes out as
    // C3 50. The last two bytes stay zero.
    std::vector<uint8_t> ack(8);
    rvsim::putU32BE(ack.data(), a.magic);
    ack[4] = uint8_t(a.port >> 8);
    ack[5] = uint8_t(a.port);
    allocs_.push_back(std::move(a));
    {
        std::lock_guard lk(mutex_);
        stats_.allocated++;
        stats_.active = allocs_.size();
    }
    log("allocated port %u for %s", allocs_.back().port, rvsim::toString(from).c_str());
    sendTo(control_, rvsim::build(kRlyPortAck, ack), from);
}

// Both sides get the same bytes: the client's identity, then the algo at offset 76. It is sent
// from the allocation's own socket, the one the peers already talk to.
void Relay::sendReady(const Allocation& a) {
    std::vector<uint8_t> rdy(kPeerPacketSize);
    std::memcpy(rdy.data(), a.clientIdentity.data(), kIdentitySize);
    rdy[76] = a.algo;
    const auto bytes = rvsim::build(kRlyRdy, rdy);
    sendTo(a.fd, bytes, a.client);
    sendTo(a.fd, bytes, a.device);
}

void Relay::onAllocation(Allocation& a) {
    uint8_t buf[kMaxDatagram];
    sockaddr_in from{};
    socklen_t flen = sizeof from;
    const ssize_t n = ::recvfrom(a.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
    if (n <= 0) return;
    // A port of 0 marks a side that has not registered yet.
    const bool fromClient = a.client.sin_port != 0 && same(from, a.client);
    const bool fromDevice = a.device.sin_port != 0 && same(from, a.device);
    auto d = rvsim::parse(buf, size_t(n));
    // A packet with the right magic registers its sender, and a later one overwrites the address,
    // so a side whose address changes can register again.
    if (d && d->type == kRlyPkt && d->payload.size() == kRlyPktSize && rvsim::getU32BE(d->payload.data()) == a.magic) {
        // Repeated relay packets re-send the ready message: one may have been lost.
        if (d->payload[80] != 0) {
            a.device = from;
        } else {
            a.client = from;
            a.clientIdentity.assign(d->payload.begin() + 4, d->payload.begin() + 4 + kIdentitySize);
        }
        a.algo = d->payload[81];
        a.lastActive = std::chrono::steady_clock::now();
        if (a.client.sin_port != 0 && a.device.sin_port != 0) {
            // Counts the pair once, though the ready message goes out again for each repeated
            // relay packet.
            if (!a.paired) {
                a.paired = true;
                std::lock_guard lk(mutex_);
                stats_.paired++;
            }
            log("paired port %u: client %s device %s", a.port, rvsim::toString(a.client).c_str(),
                rvsim::toString(a.device).c_str());
            sendReady(a);
        }
        return;
    }
    if (!a.paired || !(fromClient || fromDevice)) {
        log("dropped %zd bytes on port %u from %s", n, a.port, rvsim::toString(from).c_str());
        std::lock_guard lk(mutex_);
        stats_.dropped++;
        return;
    }
    ::sendto(a.fd, buf, size_t(n), 0, reinterpret_cast<const sockaddr*>(fromClient ? &a.device : &a.client),
             sizeof(sockaddr_in));
    a.lastActive = std::chrono::steady_clock::now();
    {
        std::lock_guard lk(mutex_);
        stats_.forwarded++;
    }
    // Checked after forwarding, so the other side receives the close as well. A datagram that does
    // not parse has still been passed on.
    if (d && d->type == kClose) {
        log("released port %u by the %s", a.port, fromClient ? "client" : "device");
        a.released = true;  // freed at the end of this pass
        std::lock_guard lk(mutex_);
        stats_.released++;
    }
}

void Relay::drop(size_t i, bool expired) {
    ::close(allocs_[i].fd);
    allocs_.erase(allocs_.begin() + std::ptrdiff_t(i));
    std::lock_guard lk(mutex_);
    if (expired) stats_.expired++;
    stats_.active = allocs_.size();
}

void Relay::expireIdle() {
    const auto now = std::chrono::steady_clock::now();
    // Runs backwards because drop() erases from the vector; going forwards, the element after an
    // erased one would be skipped.
    for (size_t i = allocs_.size(); i-- > 0;) {
        const Allocation& a = allocs_[i];
        // Tested before the idle time, so a closed allocation is not counted as expired too.
        if (a.released) {
            drop(i, false);
        } else if (now - a.lastActive >= opt_.idle) {
            log("expired port %u", a.port);
            drop(i, true);
        }
    }
}

}  // namespace rlysim
