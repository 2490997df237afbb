// POSIX implementation of platform.h: BSD sockets, poll, getifaddrs and SIOCGIFCONF.
#include "platform.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace {

sockaddr_in ToSockaddr(const NetAddr& a)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(a.port);
    sa.sin_addr.s_addr = htonl(a.ip);
    return sa;
}

NetAddr FromSockaddr(const sockaddr_in& sa)
{
    return MakeAddr(ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port));
}

// Common zero point of both clocks below, so their values mean nothing outside this process.
const auto kClockBase = std::chrono::steady_clock::now();

}  // namespace

uint32_t KORD_TickMs()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kClockBase);
    // Start well above 0: a tick of 0 means "never" in the session fields.
    uint32_t t = static_cast<uint32_t>(ms.count()) + 100000u;
    // The 32-bit count wraps after about 49.7 days and could then land on 0. Intervals have to be
    // taken by unsigned subtraction, which stays right across the wrap.
    return t == 0 ? 1 : t;
}

uint32_t KORD_NowSec()
{
    auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - kClockBase);
    // The offset keeps early values away from 0, which KORD_ProbeIfDue takes to mean that no probe
    // has run.
    return static_cast<uint32_t>(s.count()) + 100000u;
}

void KORD_SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void KORD_RandomBytes(void* out, size_t n)
{
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        // May deliver fewer bytes than asked for, hence the loop that advances p and shrinks n.
        ssize_t got = getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // No kernel randomness: fall back to the library's generator rather than fail.
            std::random_device rd;
            // Fills only what is still missing; bytes already delivered by the kernel stay.
            for (; n > 0; --n)
                *p++ = static_cast<uint8_t>(rd());
            return;
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
}

bool KORD_ParseIpv4(const char* text, uint32_t* ip)
{
    if (!text)
        return false;
    in_addr a{};
    // inet_pton returns 1 only for a complete dotted address. On failure *ip keeps its old value.
    if (inet_pton(AF_INET, text, &a) != 1)
        return false;
    *ip = ntohl(a.s_addr);
    return true;
}

void KORD_FormatIpv4(uint32_t ip, char* out)
{
    in_addr a{};
    a.s_addr = htonl(ip);
    if (!inet_ntop(AF_INET, &a, out, 16))
        std::strcpy(out, "0.0.0.0");
}

void KORD_SockaddrImage(const NetAddr& a, uint8_t out[16])
{
    std::memset(out, 0, 16);
    uint16_t family = AF_INET;  // the platform's own layout, host order for the family
    std::memcpy(out, &family, 2);
    uint16_t port = htons(a.port);
    std::memcpy(out + 2, &port, 2);
    uint32_t ip = htonl(a.ip);
    std::memcpy(out + 4, &ip, 4);
}

int KORD_UdpSocket()
{
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return s < 0 ? -1 : s;
}

void KORD_CloseSocket(int skt)
{
    if (skt >= 0)
        ::close(skt);
}

bool KORD_SetBroadcast(int skt)
{
    int on = 1;
    return ::setsockopt(skt, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool KORD_SetRecvBuffer(int skt, int bytes)
{
    return ::setsockopt(skt, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

bool KORD_SetReuseAddr(int skt)
{
    int on = 1;
    return ::setsockopt(skt, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

int KORD_BindPort(int skt, uint16_t port, NetAddr* bound)
{
    // To bind, port 0 would mean any free port, and the number returned here would then be wrong.
    // KORD_BindAny serves that case and reads the port back.
    if (port == 0)
        return -1;
    sockaddr_in sa = ToSockaddr(MakeAddr(0, port));
    if (::bind(skt, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return -1;
    if (bound)
        *bound = MakeAddr(0, port);
    return port;
}

int KORD_BindAny(int skt)
{
    sockaddr_in sa = ToSockaddr(MakeAddr(0, 0));
    if (::bind(skt, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return -1;
    NetAddr a;
    return KORD_SocketName(skt, &a) ? a.port : -1;
}

bool KORD_SocketName(int skt, NetAddr* out)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(skt, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET)
        return false;
    *out = FromSockaddr(sa);
    return true;
}

int KORD_SendTo(int skt, const void* data, size_t len, const NetAddr& to)
{
    sockaddr_in sa = ToSockaddr(to);
    // With MSG_DONTWAIT a full send buffer counts as a failure instead of blocking the caller.
    ssize_t n = ::sendto(skt, data, len, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return n < 0 ? -1 : static_cast<int>(n);
}

namespace {

// Returns 0 both when nothing could be read and for an empty datagram, so the two callers can
// treat them alike and go on waiting.
int ReadDatagram(int skt, void* buf, size_t size, NetAddr* from)
{
    std::memset(buf, 0, size);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // Must not block even after poll reported data: the system may still discard the datagram, for
    // example on a bad checksum, and a blocking read would then outlast the deadline.
    ssize_t n = ::recvfrom(skt, buf, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    if (from)
        *from = FromSockaddr(sa);
    // A datagram larger than the buffer arrives cut; its length field then no longer matches its
    // size, so the receive rule drops it.
    return static_cast<int>(n);
}

}  // namespace

// Waits are deadlines on the steady clock: a signal, a spurious wake-up or a datagram that is
// dropped here (an empty one: no message of ours is empty) never shortens or restarts the wait,
// and 0 always means the whole time passed without a datagram.
namespace {

int MsLeft(std::chrono::steady_clock::time_point until)
{
    // Rounds up, so 0.4 ms left still gives a wait of 1 ms. Rounding down would make poll return
    // at once and spin through the last millisecond.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

int KORD_RecvOne(int skt, void* buf, size_t size, NetAddr* from, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (bool first = true;; first = false) {
        const int wait = MsLeft(until);
        // The first pass polls even with a time-out of 0, so a datagram that is already queued is
        // still delivered. Later passes stop at the deadline.
        if (!first && wait == 0)
            return 0;
        pollfd p{skt, POLLIN, 0};
        int r = ::poll(&p, 1, wait);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0) {
            // Checked against the clock again, because the result 0 promises that the whole time
            // has passed.
            if (MsLeft(until) == 0)
                return 0;
            continue;
        }
        if (p.revents & (POLLIN | POLLERR)) {
            // A pending error is read (and cleared) too.
            const int got = ReadDatagram(skt, buf, size, from);
            if (got != 0)
                return got;
            if (wait == 0)
                return 0;
            continue;  // nothing after all, or an empty datagram: keep waiting
        }
        // Not a socket any more: keep the caller's pace instead of spinning.
        if (wait > 0)
            KORD_SleepMs(uint32_t(wait));
        return -1;
    }
}

int KORD_RecvAny(int skt, int lanSkt, int mcastSkt, int* which, void* buf, size_t size, NetAddr* from)
{
    constexpr int kWaitMs = 50;
    *which = -1;
    pollfd p[3];
    int socks[3] = {skt, lanSkt, mcastSkt};
    nfds_t n = 0;
    // Open sockets are packed to the front and map keeps the descriptor of each entry: with -1, 7
    // and 9, entry 0 is socket 7, entry 1 is socket 9 and n is 2.
    int map[3];
    for (int i = 0; i < 3; ++i) {
        if (socks[i] >= 0) {
            p[n] = pollfd{socks[i], POLLIN, 0};
            map[n] = socks[i];
            ++n;
        }
    }
    // With no socket open the call still takes its usual time, so a caller's loop does not spin.
    if (n == 0) {
        KORD_SleepMs(kWaitMs);
        return 0;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
        const int wait = MsLeft(until);
        for (nfds_t i = 0; i < n; ++i)
            p[i].revents = 0;
        int r = ::poll(p, n, wait);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // Stays true only if poll reported something and no entry was readable or in error.
        bool invalidOnly = r > 0;
        for (nfds_t i = 0; i < n; ++i) {
            if (p[i].revents & (POLLIN | POLLERR)) {
                invalidOnly = false;
                // The order of the entries sets the priority. A result of 0 moves on to the next
                // ready socket; otherwise the call returns, and datagrams on later sockets stay
                // queued for the next call.
                int got = ReadDatagram(map[i], buf, size, from);
                if (got > 0)
                    *which = map[i];
                if (got != 0)
                    return got;
            }
        }
        if (invalidOnly) {
            KORD_SleepMs(uint32_t(wait));  // only invalid descriptors were ready: do not spin
            return -1;
        }
        if (wait == 0)
            return 0;
    }
}

int KORD_OpenLanSocket(uint16_t port)
{
    int s = KORD_UdpSocket();
    if (s < 0)
        return -1;
    // Address reuse has to be set before the bind to have an effect on it. Any failing step closes
    // the socket, so the caller gets either a ready one or nothing to clean up.
    if (!KORD_SetReuseAddr(s) || !KORD_SetBroadcast(s) || KORD_BindPort(s, port, nullptr) < 0) {
        KORD_CloseSocket(s);
        return -1;
    }
    return s;
}

bool KORD_JoinMulticast(int skt, uint32_t group)
{
    ip_mreq m{};
    m.imr_multiaddr.s_addr = htonl(group);
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(skt, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
}

uint32_t KORD_LocalIpToward(const NetAddr& dst)
{
    int s = KORD_UdpSocket();
    if (s < 0)
        return 0;
    sockaddr_in sa = ToSockaddr(dst);
    uint32_t ip = 0;
    // Connecting a UDP socket sends nothing; it makes the system choose a route and with it the
    // local address, which KORD_SocketName then reads.
    if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        NetAddr local;
        if (KORD_SocketName(s, &local))
            ip = local.ip;
    }
    KORD_CloseSocket(s);
    return ip;
}

bool KORD_AdapterAddresses(std::vector<uint32_t>* out)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface without an address has a null ifa_addr, so this test comes before the
        // family is read.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        // Appends to the list without clearing it, and loopback addresses are included.
        out->push_back(ntohl(reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr));
    }
    ::freeifaddrs(list);
    return true;
}

bool KORD_AdapterAddressesLegacy(std::vector<uint32_t>* out)
{
    int s = KORD_UdpSocket();
    if (s < 0)
        return false;
    ifreq reqs[64];
    ifconf conf{};
    conf.ifc_len = sizeof reqs;
    conf.ifc_req = reqs;
    bool ok = ::ioctl(s, SIOCGIFCONF, &conf) == 0;
    // The outcome is already held in ok, so the socket is closed once for both results.
    KORD_CloseSocket(s);
    if (!ok)
        return false;
    // The call sets ifc_len to the bytes it filled in: with entries of 40 bytes, 120 bytes mean 3
    // entries. The array limits the result to 64.
    size_t count = static_cast<size_t>(conf.ifc_len) / sizeof(ifreq);
    for (size_t i = 0; i < count; ++i) {
        if (reqs[i].ifr_addr.sa_family != AF_INET)
            continue;
        sockaddr_in sa{};
        std::memcpy(&sa, &reqs[i].ifr_addr, sizeof sa);
        out->push_back(ntohl(sa.sin_addr.s_addr));
    }
    return true;
}

int KORD_SendIcmpRaw(const NetAddr& to, const void* pkt, size_t len)
{
    int s = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    // Raw sockets usually need special privileges. The separate code lets a caller tell this
    // refusal from a failed send, which gives -1.
    if (s < 0)
        return -2;
    // ICMP has no ports, so the port in the given address is replaced by 0.
    sockaddr_in sa = ToSockaddr(MakeAddr(to.ip, 0));
    ssize_t n = ::sendto(s, pkt, len, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::close(s);
    return n < 0 ? -1 : static_cast<int>(n);
}
