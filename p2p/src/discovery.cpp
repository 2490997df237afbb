/*
 * Finds peers on the local network and learns which address this host has there. A LAN search
 * collects the adapter addresses, reduces them to distinct /24 broadcast targets and sends the
 * same datagram to each, turning to the older adapter list only when the first cannot be read.
 * Echo requests are built in a local buffer and numbered from one counter shared by all sessions.
 * Learning the LAN address updates both the global network info and the session.
 */
#include "discovery.h"

#include "send.h"
#include "session.h"
#include "wire.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Returns 1 even if no target was left or a send failed; 0 is kept for a missing adapter list,
// which is what triggers the fallback.
int BroadcastTo(const std::vector<uint32_t>& addrs, const void* dgram, size_t len, int skt)
{
    for (const NetAddr& to : KORD_BroadcastTargets(addrs))
        KORD_SendTo(skt, dgram, len, to);
    return 1;
}

std::atomic<uint16_t> gIcmpSequence{0};

}  // namespace

std::vector<NetAddr> KORD_BroadcastTargets(const std::vector<uint32_t>& addrs)
{
    std::vector<NetAddr> out;
    for (uint32_t ip : addrs) {
        if (ip == 0 || ip == MakeIp(127, 0, 0, 1) || (ip >> 16) == ((169u << 8) | 254u))
            continue;
        NetAddr to = MakeAddr((ip & 0xFFFFFF00u) | 0xFFu, kLanSearchPort);
        bool seen = false;
        for (const auto& o : out)
            seen = seen || o == to;
        if (!seen)
            out.push_back(to);
    }
    return out;
}

int KORD_LanBroadcast(const void* dgram, size_t len, int skt)
{
    std::vector<uint32_t> addrs;
    if (!KORD_AdapterAddresses(&addrs))
        return 0;
    return BroadcastTo(addrs, dgram, len, skt);
}

int KORD_LanBroadcastByAdapterInfo(const void* dgram, size_t len, int skt)
{
    std::vector<uint32_t> addrs;
    if (!KORD_AdapterAddressesLegacy(&addrs))
        return 0;
    return BroadcastTo(addrs, dgram, len, skt);
}

void KORD_LanSearchBroadcast(int skt)
{
    uint8_t b[kHeadSize];
    size_t n = Wire_Empty(b, MSG_LAN_SEARCH);
    if (KORD_LanBroadcast(b, n, skt) == 0)
        KORD_LanBroadcastByAdapterInfo(b, n, skt);
}

size_t KORD_BuildIcmpEcho(uint8_t out[64], uint16_t identifier, uint16_t sequence, uint32_t tick)
{
    std::memset(out, 0, 64);
    out[0] = 8;  // echo request
    out[1] = 0;
    out[4] = uint8_t(identifier);
    out[5] = uint8_t(identifier >> 8);
    out[6] = uint8_t(sequence);
    out[7] = uint8_t(sequence >> 8);
    out[8] = uint8_t(tick);
    out[9] = uint8_t(tick >> 8);
    out[10] = uint8_t(tick >> 16);
    out[11] = uint8_t(tick >> 24);
    uint32_t sum = 0;
    // The checksum bytes are still zero here, as the algorithm requires, and 32 words of 16 bits
    // cannot overflow the sum.
    for (int i = 0; i < 64; i += 2)
        sum += uint32_t(out[i]) | (uint32_t(out[i + 1]) << 8);
    // One fold may carry again: 0x2FFFE becomes 0x10000, and only the second round gives 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    uint16_t csum = uint16_t(~sum);
    out[2] = uint8_t(csum);
    out[3] = uint8_t(csum >> 8);
    return 64;
}

void icmp_send(const NetAddr& dst, uint16_t identifier)
{
    uint8_t pkt[64];
    uint16_t seq = uint16_t(gIcmpSequence.fetch_add(1) + 1);
    KORD_BuildIcmpEcho(pkt, identifier, seq, KORD_TickMs());
    int rc = KORD_SendIcmpRaw(dst, pkt, sizeof pkt);
    if (rc == -2)
        return;  // no raw sockets for this process: the echo is only a courtesy
    std::printf("icmp_send %d \n", rc);
    std::fflush(stdout);
}

void KORD_LearnLanAddress(KORD_Session& s, const NetAddr& toward)
{
    // Zero means no address was found, and the earlier values are kept.
    uint32_t ip = KORD_LocalIpToward(toward);
    if (ip == 0)
        return;
    gGlobal.gNetInfo.MyLanIP.store(ip);
    NetAddr own;
    uint16_t port = 0;
    int skt = s.skt.load();
    if (skt >= 0 && KORD_SocketName(skt, &own))
        port = own.port;
    s.MyLocalAddr.store(MakeAddr(ip, port));
}
