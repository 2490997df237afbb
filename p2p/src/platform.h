// Everything the library needs from the operating system: UDP sockets, waiting on them, adapter
// enumeration, the ICMP echo, clocks, sleeping and random bytes. Only platform_posix.cpp calls
// the system; the rest of the library sees sockets as plain ints and addresses as NetAddr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// IPv4 socket address in host byte order. ip 0 marks an unset address. Eight bytes with the
// padding zeroed and 8-byte alignment, so that it lives in a lock-free std::atomic (clang needs the
// alignment to inline the atomic access).
struct alignas(8) NetAddr {
    uint32_t ip = 0;
    uint16_t port = 0;
    uint16_t pad = 0;

    bool operator==(const NetAddr& o) const { return ip == o.ip && port == o.port; }
    bool operator!=(const NetAddr& o) const { return !(*this == o); }
};

constexpr NetAddr MakeAddr(uint32_t ip, uint16_t port) { return NetAddr{ip, port, 0}; }
constexpr uint32_t MakeIp(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d;
}

constexpr int kInvalidSocket = -1;

// --- clocks (steady: a wall-clock step never ends or stalls anything) ---
uint32_t KORD_TickMs();   // milliseconds, never 0 (0 means "none" in the session fields)
uint32_t KORD_NowSec();   // seconds, monotonic
void KORD_SleepMs(uint32_t ms);
// Cryptographically strong random bytes (ports, magic words).
void KORD_RandomBytes(void* out, size_t n);

// --- addresses ---
// Strict dotted IPv4 ("10.0.0.1"); false for anything else (names, "", out of range).
bool KORD_ParseIpv4(const char* text, uint32_t* ip);
// Dotted text of ip into out (at least 16 bytes).
void KORD_FormatIpv4(uint32_t ip, char* out);
// The 16-byte struct sockaddr_in image of an address (family 2, network byte order).
void KORD_SockaddrImage(const NetAddr& a, uint8_t out[16]);

// --- UDP sockets ---
int KORD_UdpSocket();                 // new UDP socket or -1
void KORD_CloseSocket(int skt);
bool KORD_SetBroadcast(int skt);
// Asks for a receive buffer of bytes (the system may grant less); false when refused.
bool KORD_SetRecvBuffer(int skt, int bytes);
bool KORD_SetReuseAddr(int skt);
// Binds skt to any local address and port; returns the port bound, or -1 (port 0 or failure).
// The bound address (0.0.0.0 and the port) goes to *bound when given.
int KORD_BindPort(int skt, uint16_t port, NetAddr* bound);
// Binds to port 0 (the system picks one); returns the port or -1.
int KORD_BindAny(int skt);
// Local address the socket is bound to.
bool KORD_SocketName(int skt, NetAddr* out);
// One datagram, without waiting and without retry: bytes accepted or -1.
int KORD_SendTo(int skt, const void* data, size_t len, const NetAddr& to);
// Waits up to timeoutMs for one datagram and reads it into the zeroed buffer:
// size, 0 at time-out, -1 on a wait or receive error. The wait is a deadline: an empty datagram
// (no message is empty) is dropped and the wait goes on, so 0 always means that the time passed.
int KORD_RecvOne(int skt, void* buf, size_t size, NetAddr* from, int timeoutMs);
// Waits up to 50 ms on the session, LAN and multicast sockets (each may be -1) and reads one
// datagram from the first ready one in that order: size (and *which = that socket), 0 when none
// arrived (*which = -1), -1 on a wait error. Empty datagrams are dropped as by KORD_RecvOne.
int KORD_RecvAny(int skt, int lanSkt, int mcastSkt, int* which, void* buf, size_t size, NetAddr* from);
// A UDP socket with address reuse and broadcast on, bound to any address and port; or -1.
int KORD_OpenLanSocket(uint16_t port);
// Joins group (host order) on the default interface; false on failure.
bool KORD_JoinMulticast(int skt, uint32_t group);
// The local IPv4 address the system would use to reach dst (a connected UDP probe); 0 on failure.
uint32_t KORD_LocalIpToward(const NetAddr& dst);

// --- adapters ---
// IPv4 unicast addresses of every adapter from the adapter-address list; false when the list
// cannot be had.
bool KORD_AdapterAddresses(std::vector<uint32_t>* out);
// The same from the older per-interface configuration list (first address per adapter).
bool KORD_AdapterAddressesLegacy(std::vector<uint32_t>* out);

// --- ICMP ---
// Sends one prepared ICMP echo datagram through a raw socket; -2 when the system refuses the
// raw socket (nothing sent), else the send result.
int KORD_SendIcmpRaw(const NetAddr& to, const void* pkt, size_t len);
