/*
 * Answers rendezvous datagrams from one background thread that polls a UDP socket per bound
 * address. run() passes each datagram to handle(), which applies the drop rate, parses, counts and
 * dispatches it; the handlers consult the device registry and reply through answer(), which sends
 * at once or queues for flushDue(). A socket's index in socks_ identifies the server everywhere,
 * including the slots of a device's address table. mutex_ guards the registry and counters because
 * other threads read them, while the pending queue belongs to the server thread. stop() joins that
 * thread before it closes the sockets.
 */
#include "server.h"

#include "wire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rvsim {

namespace {

// Payload sizes the server requires before it reads a message's fields.
constexpr size_t kIdentitySize = 76;
// The identity takes the first 76 bytes (12 plus a 64-byte id); onLogin() then reads the NAT type
// at 76 and the local address at 80.
constexpr size_t kLoginSize = 100;
constexpr size_t kP2PReqSize = 92;
// The id field is 60 bytes here, against 64 in a login or relay request, so the text must not be
// read past byte 72.
constexpr size_t kP2PReqIdField = 60;
// The last field read is the four-byte magic word at 92, which ends exactly at 96.
constexpr size_t kRlyReqSize = 96;

// Returns a bound socket, or -1 with err filled in. It must be non-blocking because run() reads
// each socket until recvfrom fails; a blocking one would hang the thread there.
int openUdp(const sockaddr_in& addr, std::string& err) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        err = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // The text is built before close(), which may overwrite errno.
        err = "bind " + toString(addr) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The two knobs are copied into atomics so that tests can change them while the server thread
// reads them.
Server::Server(Options options) : opt_(std::move(options)), rng_(std::random_device{}()) {
    dropRate_ = opt_.dropRate;
    delayMs_ = opt_.delayMs;
}

// Destroying a std::thread that is still joinable would terminate the program.
Server::~Server() { stop(); }

std::string Server::start() {
    if (opt_.bindAddrs.empty()) return "no address to bind";
    std::string err;
    // Undoes a partial start by closing every socket opened so far, so a failure on the third
    // address does not keep the first two bound.
    auto fail = [&]() {
        for (int fd : socks_) ::close(fd);
        for (int fd : altSocks_) ::close(fd);
        socks_.clear();
        altSocks_.clear();
        return err;
    };
    for (const auto& ip : opt_.bindAddrs) {
        sockaddr_in a{};
        try {
            a = makeAddr(ip, opt_.port);
        } catch (const std::exception& e) {
            err = e.what();
            return fail();
        }
        int fd = openUdp(a, err);
        if (fd < 0) return fail();
        socks_.push_back(fd);
        // Each alternate socket is added in step with its main one, so altSocks_[i] and socks_[i]
        // share an address. With port 60722 the alternate is 60723.
        if (opt_.answerFromOtherPort) {
            a.sin_port = htons(uint16_t(opt_.port + 1));
            fd = openUdp(a, err);
            if (fd < 0) return fail();
            altSocks_.push_back(fd);
        }
    }
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        err = std::string("pipe: ") + std::strerror(errno);
        return fail();
    }
    // stop() leaves this flag true, so without the reset a restarted thread would leave its loop
    // at once.
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return {};
}

// Can be called repeatedly, or before start(): the thread is then not joinable, the socket lists
// are empty and the pipe ends are -1. The destructor relies on this after an explicit stop.
void Server::stop() {
    if (thread_.joinable()) {
        stop_ = true;
        const char b = 1;
        // Wakes poll() at once; otherwise the thread could sleep for up to 200 ms before it sees
        // stop_.
        [[maybe_unused]] auto n = ::write(wakePipe_[1], &b, 1);
        thread_.join();
    }
    // Only after the join, because the thread's last flushDue() still sends on these descriptors.
    for (int fd : socks_) ::close(fd);
    for (int fd : altSocks_) ::close(fd);
    socks_.clear();
    altSocks_.clear();
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

Stats Server::stats() const {
    std::lock_guard lk(mutex_);
    return stats_;
}

void Server::resetStats() {
    std::lock_guard lk(mutex_);
    stats_ = Stats{};
}

bool Server::isLoggedIn(const std::string& id) const {
    std::lock_guard lk(mutex_);
    return freshDevice(id) != nullptr;
}

// Does not check freshness, so a device whose login has expired still reports its last NAT type.
int Server::natTypeOf(const std::string& id) const {
    std::lock_guard lk(mutex_);
    auto it = devices_.find(id);
    return it == devices_.end() ? -1 : it->second.natType;
}

// The caller must hold mutex_ and may use the pointer only while holding it. This method cannot
// lock for itself, since the mutex is not recursive.
const Server::Device* Server::freshDevice(const std::string& id) const {
    auto it = devices_.find(id);
    if (it == devices_.end()) return nullptr;
    // Expired entries stay in the map, which lets onP2PReq() tell an offline device from an
    // unknown one.
    if (std::chrono::steady_clock::now() - it->second.lastLogin > opt_.loginTtl) return nullptr;
    return &it->second;
}

size_t Server::pickDeviceAddr(const Device& dev, size_t server, sockaddr_in& addr) {
    // The newest login names the device's current session socket. Prefer the mapping towards this
    // very server when it belongs to that login: a NAT lets the answer in only from there.
    size_t newest = 0;
    for (size_t i = 1; i < dev.seen.size(); ++i)
        if (dev.seen[i] > dev.seen[newest]) newest = i;
    size_t pick = newest;
    // For a request on server 0, logins seen at 10 s on server 0 and 11 s on server 1 count as one
    // round, so server 0 is kept. With 5 s and 11 s the gap is 6 s, and server 1 is picked. Port 0
    // marks a server the device never logged in to.
    if (dev.pub[server].sin_port != 0 && dev.seen[newest] - dev.seen[server] < std::chrono::seconds(2)) pick = server;
    addr = dev.pub[pick];
    return pick;
}

int Server::pollTimeoutMs() const {
    if (pending_.empty()) return 200;
    auto due = std::min_element(pending_.begin(), pending_.end(),
                                [](const Pending& a, const Pending& b) { return a.due < b.due; })
                   ->due;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now())
                  .count();
    // An answer due in 35 ms gives 35, an overdue one gives 0 and one due in 900 ms gives 200. The
    // lower bound matters because a negative timeout makes poll() wait without limit.
    return int(std::clamp<long long>(ms, 0, 200));
}

void Server::run() {
    std::vector<pollfd> fds;
    // The wake pipe takes slot 0, so socket i sits in slot i + 1; hence the i - 1 passed to
    // handle() below.
    fds.push_back({wakePipe_[0], POLLIN, 0});
    for (int fd : socks_) fds.push_back({fd, POLLIN, 0});
    uint8_t buf[2048];
    while (!stop_) {
        int n = ::poll(fds.data(), fds.size(), pollTimeoutMs());
        // An interrupted poll is not an error: n stays negative, the socket loop is skipped and
        // due answers are still flushed.
        if (n < 0 && errno != EINTR) break;
        for (size_t i = 1; n > 0 && i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            // Empties the socket before moving on, so a burst is handled in one pass; recvfrom
            // fails when nothing is left.
            for (;;) {
                sockaddr_in from{};
                socklen_t fl = sizeof from;
                ssize_t got = ::recvfrom(fds[i].fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
                if (got < 0) break;
                handle(i - 1, buf, size_t(got), from);
            }
        }
        flushDue(false);
    }
    // Answers still waiting out their delay are sent early on shutdown instead of being lost.
    flushDue(true);
}

void Server::flushDue(bool all) {
    const auto now = std::chrono::steady_clock::now();
    // Moves the answers to send behind those that must wait. The stable form keeps queue order, so
    // an acknowledgement leaves before the punch message queued after it with the same due time.
    auto it = std::stable_partition(pending_.begin(), pending_.end(),
                                    [&](const Pending& p) { return !all && p.due > now; });
    for (auto p = it; p != pending_.end(); ++p)
        ::sendto(p->fd, p->bytes.data(), p->bytes.size(), 0, reinterpret_cast<const sockaddr*>(&p->to),
                 sizeof p->to);
    pending_.erase(it, pending_.end());
}

// Locks mutex_ for the counter, so handlers must release it before calling this or they would
// deadlock.
void Server::answer(size_t server, const sockaddr_in& to, uint8_t type, std::vector<uint8_t> payload) {
    switch (opt_.malformed) {
    // Halved before build(), so the message is framed around the shorter payload: 4 bytes become
    // 2. The other two kinds alter the finished bytes instead.
    case Malformed::Short: payload.resize(payload.size() / 2); break;
    default: break;
    }
    auto bytes = build(type, payload);
    if (opt_.malformed == Malformed::Length) bytes[3] = uint8_t(bytes[3] + 1);
    if (opt_.malformed == Malformed::Magic) bytes[0] = 0xF2;
    {
        std::lock_guard lk(mutex_);
        // Counted when the answer is made, so a delayed one shows in the stats before it leaves.
        stats_.sent[type]++;
    }
    if (opt_.verbose) std::printf("send 0x%02x %zu -> %s\n", type, payload.size(), toString(to).c_str());
    const int fd = opt_.answerFromOtherPort ? altSocks_[server] : socks_[server];
    const int delay = delayMs_.load();
    if (delay > 0) {
        pending_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delay), fd, to,
                            std::move(bytes)});
        return;
    }
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void Server::handle(size_t server, const uint8_t* data, size_t size, const sockaddr_in& from) {
    const double drop = dropRate_.load();
    // The draw lies in [0, 1), so a rate of 1 drops everything, while a rate of 0 skips the draw.
    // Dropped datagrams are not counted as received.
    if (drop > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < drop) {
        std::lock_guard lk(mutex_);
        stats_.dropped++;
        return;
    }
    auto d = parse(data, size);
    if (!d) {
        std::lock_guard lk(mutex_);
        stats_.malformedIn++;
        return;
    }
    {
        std::lock_guard lk(mutex_);
        stats_.received[d->type]++;
    }
    if (opt_.verbose)
        std::printf("recv 0x%02x %zu <- %s on %zu\n", d->type, d->payload.size(), toString(from).c_str(), server);
    const auto& p = d->payload;
    switch (d->type) {
    case kHello: {
        std::vector<uint8_t> out(kAddrSize);
        sockaddr_in seen = from;
        // Only the IP is replaced; the port remains the one really seen. The first server keeps
        // reporting the true address, so the client sees the two disagree.
        if (server > 0 && !opt_.otherPublicIp.empty()) seen.sin_addr = makeAddr(opt_.otherPublicIp, 0).sin_addr;
        putAddr(out.data(), seen);
        answer(server, from, kHelloAck, std::move(out));
        break;
    }
    case kDevLgnCrc:
        // A payload that is too short gets no answer, though its type has already been counted as
        // received.
        if (p.size() >= kLoginSize) onLogin(server, p, from);
        break;
    case kP2PReq:
        if (p.size() >= kP2PReqSize) onP2PReq(server, p, from);
        break;
    case kListReq1:
        if (p.size() >= kIdentitySize) onListReq(server, from);
        break;
    case kRlyReq:
        if (p.size() >= kRlyReqSize) onRlyReq(server, p, from);
        break;
    default:  // ready notices and anything else: counted only
        break;
    }
    if (opt_.verbose) std::fflush(stdout);
}

void Server::onLogin(size_t server, const std::vector<uint8_t>& p, const sockaddr_in& from) {
    const std::string id = getText(p.data() + 12, 64);
    if (opt_.loginResult == 0 && !id.empty()) {
        std::lock_guard lk(mutex_);
        Device& dev = devices_[id];
        // Gives each server socket a slot. Slots not yet filled keep port 0, which
        // pickDeviceAddr() skips, and a repeated login leaves the other slots as they were.
        dev.pub.resize(socks_.size());
        dev.seen.resize(socks_.size());
        dev.pub[server] = from;
        // One timestamp serves both fields, so lastLogin equals the newest entry in seen.
        dev.seen[server] = dev.lastLogin = std::chrono::steady_clock::now();
        dev.natType = p[76];
        dev.local = getAddr(p.data() + 80);
    }
    if (opt_.verbose)
        std::printf("login %s nat %u from %s result %d\n", id.c_str(), unsigned(p[76]), toString(from).c_str(),
                    int(opt_.loginResult));
    answer(server, from, kDevLgnAckCrc, {uint8_t(opt_.loginResult), 0, 0, 0});
}

void Server::onP2PReq(size_t server, const std::vector<uint8_t>& p, const sockaddr_in& from) {
    const std::string id = getText(p.data() + 12, kP2PReqIdField);
    sockaddr_in devAddr{};
    size_t devServer = server;
    int8_t result = 0;
    {
        // The device pointer is valid only under the lock, so its address is copied out and the
        // answers go out after this block.
        std::lock_guard lk(mutex_);
        const Device* dev = freshDevice(id);
        if (dev) {
            devServer = pickDeviceAddr(*dev, server, devAddr);
        } else if (devices_.count(id) ||
                   std::find(opt_.knownIds.begin(), opt_.knownIds.end(), id) != opt_.knownIds.end()) {
            result = opt_.offlineResult;
        } else {
            result = opt_.unknownResult;
        }
    }
    // The signed result travels as one byte: -1 is sent as 0xFF and -2 as 0xFE.
    answer(server, from, kP2PReqAck, {uint8_t(result), 0, 0, 0});
    if (result != 0) return;
    std::vector<uint8_t> toClient(kAddrSize), toDevice(kAddrSize);
    putAddr(toClient.data(), devAddr);
    putAddr(toDevice.data(), from);
    answer(server, from, kPunchTo, std::move(toClient));
    // May leave from a different server than the one the client asked, because the device's NAT
    // may admit only the server it logged in to.
    answer(devServer, devAddr, kPunchTo, std::move(toDevice));
}

void Server::onListReq(size_t server, const sockaddr_in& from) {
    // The first payload byte holds the count and the entries start at byte 4, so relays beyond the
    // first 127 are left out.
    const size_t n = std::min<size_t>(opt_.relays.size(), 127);
    std::vector<uint8_t> out(4 + kAddrSize * n);
    out[0] = uint8_t(n);
    for (size_t i = 0; i < n; ++i) putAddr(out.data() + 4 + kAddrSize * i, opt_.relays[i]);
    answer(server, from, kListReqAck, std::move(out));
}

void Server::onRlyReq(size_t server, const std::vector<uint8_t>& p, const sockaddr_in& from) {
    const std::string id = getText(p.data() + 12, 64);
    const sockaddr_in relay = getAddr(p.data() + 76);
    const uint32_t magic = getU32BE(p.data() + 92);
    sockaddr_in devAddr{};
    size_t devServer = server;
    {
        std::lock_guard lk(mutex_);
        if (const Device* dev = freshDevice(id)) devServer = pickDeviceAddr(*dev, server, devAddr);
    }
    // The acknowledgement is zero whether or not the device is logged in; the client gets the
    // relay address either way.
    answer(server, from, kRlyReqAck, {0, 0, 0, 0});
    std::vector<uint8_t> rlyTo(kAddrSize + 4);
    putAddr(rlyTo.data(), relay);
    putU32BE(rlyTo.data() + kAddrSize, magic);
    // Passed as a copy because the device's answer below reuses the same bytes.
    answer(server, from, kRlyTo, rlyTo);
    // devAddr keeps port 0 when no fresh login was found, and then only the client is told.
    if (devAddr.sin_port != 0) answer(devServer, devAddr, kRlyTo, std::move(rlyTo));
}

}  // namespace rvsim
