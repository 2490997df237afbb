/*
 * Classifies the host's address translation by greeting the servers from one bound socket and
 * comparing the public addresses and ports they report. KORD_ProbeIfDue is the throttled way in:
 * it checks the time of the last probe, takes a gate in gGlobal and calls KORD__DoNetWorkDetect,
 * which collects the answers and ends in Finish. The comparison means something only because the
 * greetings share one socket, and so one local port.
 */
#include "nat_probe.h"

#include "send.h"
#include "session.h"
#include "wire.h"

namespace {

constexpr int kProbeBudget = 3500;
constexpr int kProbeWaitMs = 200;
constexpr uint32_t kProbeEverySec = 86400;
constexpr int kBindTries = 1000;

// Stores the findings for everyone and closes the probe.
int Finish(KORD_NetProbe* out, int skt)
{
    gGlobal.gNetInfo.nNatType = out->nNatType;
    // KORD_ProbeIfDue measures its interval from this stamp. A bind failure returns without coming
    // here, so the next call may probe again at once.
    gGlobal.nLastProbeSec = KORD_NowSec();
    KORD_CloseSocket(skt);
    return 0;
}

}  // namespace

int KORD_BindRandomPort(int skt, const std::atomic<uint8_t>* abort)
{
    for (int i = 0; i < kBindTries; ++i) {
        if (i > 0 && (gGlobal.bConnectAbort || (abort && *abort)))
            return -1;
        uint16_t r = 0;
        KORD_RandomBytes(&r, sizeof r);
        // The remainder keeps the port in range: r = 65535 leaves 5535 and gives port 15535.
        const uint16_t port = uint16_t(10000 + r % 20000);
        if (KORD_BindPort(skt, port, nullptr) == port)
            return port;
    }
    return -1;
}

int KORD__DoNetWorkDetect(KORD_NetProbe* out, uint16_t port, const NetAddr servers[3])
{
    const int skt = KORD_UdpSocket();
    if (skt < 0)
        return QV_ERR_BIND;
    KORD_SetBroadcast(skt);
    // A port asked for by number gets one attempt and no random substitute.
    if (port != 0 ? KORD_BindPort(skt, port, nullptr) < 0 : KORD_BindRandomPort(skt, nullptr) < 0) {
        KORD_CloseSocket(skt);
        return QV_ERR_BIND;
    }

    int sent = 0;
    for (int i = 0; i < kServers; ++i)
        if (KORD_Send_MSG_HELLO(skt, servers[i]) > 0)
            ++sent;

    *out = KORD_NetProbe{};
    uint16_t reported[kServers] = {0, 0, 0};  // 0 = no answer yet
    auto answered = [&] {
        int n = 0;
        for (uint16_t p : reported)
            n += p != 0;
        return n;
    };
    // Set when a single answer settles the type, so that the port comparison after the loop does
    // not overwrite it.
    bool decided = false;
    NetAddr lastFrom{};
    uint8_t buf[kRecvBufProto];

    for (int budget = kProbeBudget; sent > 0 && budget > 0;) {
        if (gGlobal.bListenAbort || gGlobal.bConnectAbort)
            return Finish(out, skt);
        NetAddr from{};
        const int n = KORD_RecvOne(skt, buf, sizeof buf, &from, kProbeWaitMs);
        if (n == 0) {
            // Only quiet waits use up the budget, and faster once a server has answered: with no
            // answer each costs 200, so 18 of them end the loop; with one answer each costs 400,
            // so 9 do.
            budget -= kProbeWaitMs * (1 + answered());
            if (answered() >= 2)
                break;
            for (int i = 0; i < kServers; ++i)
                if (reported[i] == 0)
                    KORD_Send_MSG_HELLO(skt, servers[i]);
            continue;
        }
        if (n < 0)
            break;
        KORD_WireMsg msg;
        const int rc = Wire_Decode(buf, size_t(n), kMaxPayloadProto, &msg);
        if (rc == WIRE_TOO_SHORT || rc == WIRE_BAD_MAGIC || rc == WIRE_BAD_LENGTH || rc == WIRE_TOO_LONG)
            break;
        if (rc != WIRE_OK || msg.type != MSG_HELLO_ACK || msg.len != kAddrSize)
            continue;
        // Only the servers' own answers count: a stray datagram must not decide the type.
        int server = -1;
        // Matched by address alone, because an answer from another port is a finding of its own,
        // handled below.
        for (int i = 0; i < kServers && server < 0; ++i)
            if (servers[i].ip != 0 && servers[i].ip == from.ip)
                server = i;
        if (server < 0)
            continue;
        lastFrom = from;
        const NetAddr pub = msg.addr[0];
        reported[server] = pub.port;
        if (out->MyWanIP == 0)
            out->MyWanIP = pub.ip;
        out->bFlagServerHello = 1;
        out->bServerAnswered = 1;
        if (out->MyWanIP != pub.ip) {
            out->nNatType = NAT_MULTI_ADDRESS;
            decided = true;
            break;
        }
        if (from.port != kServerPort) {
            out->nNatType = NAT_ANSWER_PORT;
            decided = true;
            break;
        }
        if (answered() == kServers)
            break;
    }

    if (out->bServerAnswered) {
        if (uint32_t lan = KORD_LocalIpToward(lastFrom)) {
            out->MyLanIP = lan;
            gGlobal.gNetInfo.MyLanIP = lan;
        }
    }
    if (!decided) {
        out->nNatType = NAT_UNKNOWN;
        // Ports 40001, 0, 40001 give NAT_CONE, as the silent server is skipped; 40001, 40002, 0
        // give NAT_SYMMETRIC.
        if (answered() >= 2) {
            out->nNatType = NAT_CONE;
            uint16_t first = 0;
            for (uint16_t p : reported) {
                if (p == 0)
                    continue;
                if (first == 0)
                    first = p;
                else if (p != first)
                    out->nNatType = NAT_SYMMETRIC;
            }
        }
    }
    KORD_Trace(3, "nat probe: type %u after %d answers", out->nNatType, answered());
    return Finish(out, skt);
}

int KORD_ProbeIfDue(uint16_t port, const NetAddr servers[3])
{
    const uint32_t last = gGlobal.nLastProbeSec;
    if (last != 0 && KORD_NowSec() - last <= kProbeEverySec)
        return 0;
    int32_t open = 1;
    // 1 is open and 0 is taken. The exchange lets one caller through, and the gate opens again
    // whatever the probe returned.
    if (!gGlobal.nProbeGate.compare_exchange_strong(open, 0))
        return 0;  // another connect or listen is probing
    KORD_NetProbe probe;
    const int rc = KORD__DoNetWorkDetect(&probe, port, servers);
    gGlobal.nProbeGate = 1;
    return rc;
}
