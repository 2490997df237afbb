/*
 * Implements the UDP operations of the LAN search on POSIX sockets. The caller owns the descriptor
 * it gets from opening: it sends and waits on it, shuts it down to wake a waiting thread, and
 * closes it once no thread uses it. Nothing is kept here between calls, and failures come back as
 * return values.
 */
#include "platform.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace orvo::platform {

int udpOpenBroadcast(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    int rcv = 0;
    socklen_t len = sizeof rcv;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, &len) != 0) {
        ::close(fd);
        return -1;
    }
    rcv *= 4;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool udpSendTo(int fd, const char* ip, uint16_t port, const void* data, size_t len) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, ip, &a.sin_addr) != 1) return false;
    return ::sendto(fd, data, len, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) == ssize_t(len);
}

int udpWaitRecv(int fd, int timeoutMs, void* buf, size_t cap) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r == 0) return -1;
    // A wait interrupted by a signal counts as a time-out, so the caller simply loops and waits
    // again.
    if (r < 0) return errno == EINTR ? -1 : -2;
    if (p.revents & (POLLERR | POLLNVAL)) return -2;
    // Does not block even after poll reported data, because the system may still discard that
    // datagram, for example on a bad checksum.
    const ssize_t n = ::recv(fd, buf, cap, MSG_DONTWAIT);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : -2;
    // Zero bytes can also be an empty datagram; only the hang-up flag marks the shutdown.
    if (n == 0 && (p.revents & POLLHUP)) return -2;  // shut down
    return int(n);
}

void udpShutdown(int fd) { ::shutdown(fd, SHUT_RDWR); }
void udpClose(int fd) { ::close(fd); }

uint64_t tickMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace orvo::platform
