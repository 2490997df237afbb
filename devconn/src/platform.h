// The few socket operations the LAN search needs, behind one platform file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvo::platform {

// An IPv4 UDP socket with broadcast and address reuse, a receive buffer four times the default,
// bound to any address and port; -1 on failure (nothing left open).
int udpOpenBroadcast(uint16_t port);
// Sends to a dotted IPv4 address; false on failure.
bool udpSendTo(int fd, const char* ip, uint16_t port, const void* data, size_t len);
// Waits up to timeoutMs for a datagram. >= 0: bytes received; -1: time-out; -2: error or shut down.
int udpWaitRecv(int fd, int timeoutMs, void* buf, size_t cap);
void udpShutdown(int fd);
void udpClose(int fd);
uint64_t tickMs();

}  // namespace orvo::platform
