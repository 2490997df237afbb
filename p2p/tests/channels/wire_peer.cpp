/*
 * Plays the far end of a session over loopback UDP with its own encoder and parser. write() only
 * queues numbered chunks; the worker thread in run() alternates between handle(), which takes one
 * datagram, and pump(), which sends queued chunks and repeats unacknowledged ones. Incoming data
 * passes through a channel's early map into its in-order bytes, and condition variable waits watch
 * that progress. m_ guards the channels and the counters are atomic, but target_ has no lock, so
 * setTarget() belongs before start().
 */
#include "wire_peer.h"

#include "loopback_socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr size_t kChunk = 1024;
// Limit per channel of packets sent but not yet acknowledged.
constexpr size_t kInFlight = 64;
constexpr int64_t kResendMs = 200;

}  // namespace

WirePeer::WirePeer()
{
    fd_ = bindLoopbackSocket(&port_);
    other_ = bindLoopbackSocket(nullptr);
}

WirePeer::~WirePeer()
{
    // The worker polls and sends on fd_, so it has to be joined before the sockets are closed.
    stop();
    close(fd_);
    close(other_);
}

void WirePeer::setTarget(uint16_t port)
{
    target_.sin_family = AF_INET;
    target_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target_.sin_port = htons(port);
}

void WirePeer::start()
{
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void WirePeer::stop()
{
    running_ = false;
    // Lets stop() run without a start() or a second time, as when the destructor follows a test's
    // own stop().
    if (thread_.joinable())
        thread_.join();
}

std::vector<uint8_t> WirePeer::message(uint8_t type, const std::vector<uint8_t>& payload)
{
    // The big-endian length covers the payload alone: a full 1024-byte chunk plus its 4-byte
    // channel head is 1028, written as 04 04.
    std::vector<uint8_t> d{0xF1, type, uint8_t(payload.size() >> 8), uint8_t(payload.size())};
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

std::vector<uint8_t> WirePeer::dataPacket(uint8_t channel, uint16_t index, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> p{0xD1, channel, uint8_t(index >> 8), uint8_t(index)};
    p.insert(p.end(), data.begin(), data.end());
    return message(0xD0, p);
}

std::vector<uint8_t> WirePeer::ackPacket(uint8_t channel, const std::vector<uint16_t>& indexes)
{
    std::vector<uint8_t> p{0xD1, channel, uint8_t(indexes.size() >> 8), uint8_t(indexes.size())};
    for (uint16_t i : indexes) {
        p.push_back(uint8_t(i >> 8));
        p.push_back(uint8_t(i));
    }
    return message(0xD1, p);
}

void WirePeer::sendTo(int fd, const std::vector<uint8_t>& d)
{
    // The result is ignored because pump() repeats channel data until it is acknowledged.
    sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&target_), sizeof target_);
}

void WirePeer::sendRaw(const std::vector<uint8_t>& d) { sendTo(fd_, d); }
void WirePeer::sendRawFromOther(const std::vector<uint8_t>& d) { sendTo(other_, d); }

bool WirePeer::waitClose(int ms) const
{
    // Polls because nothing signals cv_ for this message type.
    for (const int64_t end = nowMs() + ms; count(0xF0) == 0 && nowMs() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return count(0xF0) > 0;
}

int WirePeer::receivedAtOther(int ms)
{
    int n = 0;
    uint8_t buf[2048];
    const int64_t end = nowMs() + ms;
    // Runs for the whole period to count late arrivals too, with each poll limited to the time
    // left.
    for (int64_t now = nowMs(); now < end; now = nowMs()) {
        pollfd p{other_, POLLIN, 0};
        if (poll(&p, 1, int(end - now)) > 0 && recv(other_, buf, sizeof buf, 0) >= 0)
            ++n;
    }
    return n;
}

void WirePeer::write(uint8_t channel, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_);
    Channel& c = ch_[channel];
    for (size_t off = 0; off < bytes.size(); off += kChunk) {
        const size_t n = std::min(kChunk, bytes.size() - off);
        // 2500 bytes become chunks of 1024, 1024 and 452; the 16-bit index wraps from 65535 to 0.
        c.queued.push_back(Out{c.nextSend++, std::vector<uint8_t>(bytes.begin() + long(off), bytes.begin() + long(off + n))});
    }
}

std::vector<uint8_t> WirePeer::received(uint8_t channel)
{
    std::lock_guard<std::mutex> lock(m_);
    return ch_[channel].in;
}

bool WirePeer::waitReceived(uint8_t channel, size_t n, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ch_[channel].in.size() >= n; });
}

bool WirePeer::waitAllAcked(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const Channel& c : ch_)
            if (!c.unacked.empty() || !c.queued.empty())
                return false;
        return true;
    });
}

void WirePeer::run()
{
    uint8_t buf[2048];
    while (running_) {
        pollfd p{fd_, POLLIN, 0};
        // The 10 ms limit keeps resends going on a quiet socket and bounds how long stop() waits.
        if (poll(&p, 1, 10) > 0) {
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n >= 4)
                handle(buf, size_t(n));
        }
        pump(nowMs());
    }
}

void WirePeer::handle(const uint8_t* d, size_t n)
{
    if (d[0] != 0xF1 || size_t((d[2] << 8) | d[3]) != n - 4)
        return;
    const uint8_t type = d[1];
    const uint8_t* p = d + 4;
    const size_t len = n - 4;
    // Counted before the switch, so types without a case, such as the 0xF0 waitClose() looks for,
    // are counted too.
    counts_[type]++;
    if (type == 0xE1 && len == 4)
        roleAnswers_[p[0] & 3]++;
    std::lock_guard<std::mutex> lock(m_);
    switch (type) {
    case 0xD0: {  // channel data: acknowledge each packet, keep it in order
        if (len <= 4 || p[0] != 0xD1 || p[1] > 3)
            return;
        const uint16_t index = uint16_t((p[2] << 8) | p[3]);
        // With acknowledging off the data is dropped as well, so received() does not grow.
        if (!ackData_)
            return;
        // Duplicates are acknowledged too, since a lost acknowledgement makes the sender repeat
        // its packet.
        sendTo(fd_, ackPacket(p[1], {index}));
        Channel& c = ch_[p[1]];
        // The signed difference orders indexes across the wrap: with nextRecv at 65535, index 0
        // gives 1 and is kept, while 65534 gives -1 and is dropped.
        if (int16_t(index - c.nextRecv) >= 0)
            c.early.emplace(index, std::vector<uint8_t>(p + 4, p + len));
        // If 5 and 6 are held while 4 is missing, the arrival of 4 delivers all three.
        for (auto it = c.early.find(c.nextRecv); it != c.early.end(); it = c.early.find(c.nextRecv)) {
            c.in.insert(c.in.end(), it->second.begin(), it->second.end());
            c.early.erase(it);
            c.nextRecv++;
        }
        cv_.notify_all();
        break;
    }
    case 0xD1: {  // acknowledgement: forget the packets it names
        if (len < 4 || p[0] != 0xD1 || p[1] > 3)
            return;
        const size_t count = size_t((p[2] << 8) | p[3]);
        // The exact length check keeps the loop's reads inside the datagram: 3 indexes need 10
        // bytes.
        if (len != 4 + 2 * count)
            return;
        for (size_t i = 0; i < count; ++i)
            ch_[p[1]].unacked.erase(uint16_t((p[4 + 2 * i] << 8) | p[5 + 2 * i]));
        cv_.notify_all();
        break;
    }
    case 0xE0:
        sendTo(fd_, message(0xE1, {}));
        break;
    case 0xE2:
        sendTo(fd_, message(0xE1, {1, 0, 0, 0}));
        break;
    default:
        break;
    }
}

void WirePeer::pump(int64_t now)
{
    std::lock_guard<std::mutex> lock(m_);
    for (uint8_t ch = 0; ch < 4; ++ch) {
        Channel& c = ch_[ch];
        for (auto& [index, out] : c.unacked) {
            if (now - out.lastSentMs >= kResendMs) {
                out.lastSentMs = now;
                sendTo(fd_, dataPacket(ch, index, out.data));
            }
        }
        // With 100 chunks queued and none in flight, 64 leave now and 36 wait for
        // acknowledgements.
        while (!c.queued.empty() && c.unacked.size() < kInFlight) {
            Out out = std::move(c.queued.front());
            c.queued.erase(c.queued.begin());
            out.lastSentMs = now;
            sendTo(fd_, dataPacket(ch, out.index, out.data));
            // Stored after sending, because the move empties out.data.
            c.unacked.emplace(out.index, std::move(out));
        }
    }
}
