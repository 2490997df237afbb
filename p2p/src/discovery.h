// LAN discovery helpers: the /24 broadcast of a LAN search on every adapter, the ICMP echo sent
// during multicast discovery, and learning this host's LAN address.
#pragma once

#include "platform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct KORD_Session;

// Where a LAN search goes for these adapter addresses: a.b.c.255 port 32108 for each, except
// 127.0.0.1 and 169.254.x.x; each destination once.
std::vector<NetAddr> KORD_BroadcastTargets(const std::vector<uint32_t>& addrs);
// Sends the datagram to a.b.c.255 port 32108 for every IPv4 address of every adapter except
// 127.0.0.1 and 169.254.x.x (the /24 broadcast, whatever the netmask). 1 when the adapter list
// could be had, else 0.
int KORD_LanBroadcast(const void* dgram, size_t len, int skt);
// The same from the older per-adapter list (first address of each adapter).
int KORD_LanBroadcastByAdapterInfo(const void* dgram, size_t len, int skt);
// Sends one MSG_LAN_SEARCH as a broadcast on every adapter (falling back to the older list).
void KORD_LanSearchBroadcast(int skt);

// Builds the 64-byte ICMP echo request (identifier and sequence low byte first, the tick count,
// 52 zero bytes, Internet checksum over 16-bit words taken low byte first). Returns 64.
size_t KORD_BuildIcmpEcho(uint8_t out[64], uint16_t identifier, uint16_t sequence, uint32_t tick);
// Sends one echo request to dst where the system allows a raw ICMP socket; otherwise nothing.
void icmp_send(const NetAddr& dst, uint16_t identifier);

// Learns this host's LAN address as the local address the system picks toward `toward`, stores
// it in gNetInfo.MyLanIP and sets s.MyLocalAddr to it with the session socket's port.
void KORD_LearnLanAddress(KORD_Session& s, const NetAddr& toward);
