// The handshake receiver: one thread per session in set-up that reads everything reaching the
// session (and, on the device, the LAN and multicast discovery sockets), answers it, and marks the
// session connected once a direct or relayed path is confirmed.
#include "handshake.h"

#include "discovery.h"
#include "send.h"
#include "session.h"
#include "wire.h"

#include <cstring>

namespace {

constexpr uint8_t kRoleClient = 1;
constexpr uint8_t kRoleDevice = 2;
constexpr uint8_t kAlgoPaced = 1;

bool SameIdentity(const KORD_Session& s, const KORD_WireMsg& m)
{
    return std::memcmp(m.prefix, s.szPrefix, kPrefixSize) == 0 && std::memcmp(m.did, s.DID, kDidSize) == 0 &&
           m.serial == s.nSerial;
}

// Records the peer's announced role once: our own role, as the peer now knows it.
void NoteRole(KORD_Session& s, uint8_t peerRole, uint8_t ownRole)
{
    uint8_t none = 0;
    if (peerRole != 0)
        s.ePacketRole.compare_exchange_strong(none, ownRole);
}

void ConnectVia(KORD_Session& s, const NetAddr& peer, uint8_t drwAlgo, bool relay)
{
    s.RemoteAddr.store(peer);
    s.nDRWAlgoRemote.store(drwAlgo);
    s.bRelay.store(relay ? 1 : 0);
    if (relay)
        s.RLYReqResult.store(1);
    s.tConnected.store(KORD_NowSec());
    s.nP2PReqResult.store(0);
    s.bStopProto.store(1);
    // Last: the connecting thread reads the fields above once it sees this.
    s.bConnected.store(1);
}

void SendToServers(const KORD_Session& s, int skt)
{
    NetAddr relay = s.RLYAddr.load();
    uint32_t magic = s.MagicWord.load();
    for (const auto& srv : s.P2PAddr)
        KORD_Send_MSG_RLY_REQ(skt, srv, s.szPrefix, s.nSerial, s.DID, relay, magic);
}

void PunchTowards(const KORD_Session& s, int skt, const NetAddr& target, uint8_t role)
{
    KORD_SendPeerPacket(s, MSG_PUNCH_PKT, target, role);
    uint32_t low, high;
    KORD_PunchPortRange(target.port, &low, &high);
    bool samePublic = target.ip == s.MyWanAddr.load().ip;
    for (int round = 0; round < 3; ++round) {
        if (samePublic) {
            // Both sides behind one public address: the NAT maps the port exactly.
            KORD_SendPeerPacket(s, MSG_PUNCH_PKT, target, role);
            continue;
        }
        // Neighbouring ports catch a NAT that allocates ports sequentially.
        for (uint32_t p = low; p <= high; ++p)
            KORD_SendPeerPacket(s, MSG_PUNCH_PKT, MakeAddr(target.ip, uint16_t(p)), role);
    }
    (void)skt;
}

bool AnyOpenSessionUses(const NetAddr& addr)
{
    for (const auto& other : gSession) {
        if (other.skt.load() != kSktFree && other.RemoteAddr.load() == addr)
            return true;
    }
    return false;
}

}  // namespace

void KORD_PunchPortRange(uint16_t port, uint32_t* low, uint32_t* high)
{
    *low = port > 3 ? port - 3u : 0u;
    *high = port < 65532 ? port + 3u : 65535u;
}

// True when a message of this type may only come from one of the session's servers.
bool KORD_IsServerMessage(uint8_t type)
{
    switch (type) {
    case MSG_HELLO_ACK:
    case MSG_DEV_LGN_ACK:
    case MSG_DEV_LGN_ACK_CRC:
    case MSG_P2P_REQ_ACK:
    case MSG_PUNCH_TO:
    case MSG_LIST_REQ_ACK:
    case MSG_RLY_REQ_ACK:
    case MSG_RLY_TO:
    case MSG_SDEV_RUN:
        return true;
    default:
        return false;
    }
}

bool KORD_IsRelayMessage(uint8_t type)
{
    return type == MSG_RLY_HELLO_ACK || type == MSG_RLY_PORT_ACK || type == MSG_RLY_RDY;
}

void KORD_HandleProto(int h, const KORD_WireMsg& m, const NetAddr& from)
{
    KORD_Session& s = gSession[h];
    const int skt = s.skt.load();
    const bool device = s.bDevice.load() != 0;
    const uint8_t ownRole = device ? kRoleDevice : kRoleClient;

    // Only the session's own servers may steer it, and only relays it has heard of may speak for
    // a relay: a forged sender must not make the library send to an address of its choosing.
    if (KORD_IsServerMessage(m.type) && !KORD_IsServer(s, from.ip)) {
        KORD_Trace(2, "type 0x%02X from a non-server dropped", m.type);
        return;
    }
    if (KORD_IsRelayMessage(m.type) && !KORD_IsKnownRelay(s, from.ip)) {
        KORD_Trace(2, "type 0x%02X from an unknown relay dropped", m.type);
        return;
    }

    switch (m.type) {
    case MSG_HELLO_ACK:
        s.MyWanAddr.store(m.addr[0]);
        KORD_LearnLanAddress(s, from);
        break;

    case MSG_DEV_LGN_ACK:
    case MSG_DEV_LGN_ACK_CRC:
        s.nDevLgnResult.store(m.result);
        if ((gGlobal.gNetInfo.MyLanIP.load() >> 16) == 0)  // still "0.0..."
            KORD_LearnLanAddress(s, from);
        break;

    case MSG_P2P_REQ_ACK: {
        int8_t cur = s.nP2PReqResult.load();
        if (cur == 1 || cur == -2)
            s.nP2PReqResult.store(m.result);
        if ((gGlobal.gNetInfo.MyLanIP.load() >> 16) == 0)
            KORD_LearnLanAddress(s, from);
        break;
    }

    case MSG_LAN_SEARCH:
        KORD_SendPeerPacket(s, MSG_PUNCH_PKT, from, 0);
        break;

    case MSG_LAN_SEARCH_MULTICAST:
        if (m.len != 80 || std::memcmp(m.did, s.DID, kDidSize) != 0)
            break;
        if (!device) {
            icmp_send(from, uint16_t(h));
            KORD_SendPeerPacket(s, MSG_PUNCH_PKT_DMCAST, from, kRoleClient);
        } else {
            KORD_SendPeerPacket(s, MSG_PUNCH_PKT, from, kRoleDevice);
        }
        break;

    case MSG_PUNCH_TO:
        if (m.addr[0].ip != 0)
            PunchTowards(s, skt, m.addr[0], ownRole);
        break;

    case MSG_PUNCH_PKT:
    case MSG_P2P_RDY:
    case MSG_PUNCH_PKT_DMCAST: {
        if (!SameIdentity(s, m))
            break;
        if (m.type == MSG_P2P_RDY) {
            NoteRole(s, m.role, ownRole);
            ConnectVia(s, from, m.drwAlgo, false);
            break;
        }
        // The side that sees the other's answer first confirms with MSG_P2P_RDY: the device for
        // a punch, the client for a multicast-found device.
        bool confirm = (m.type == MSG_PUNCH_PKT) == device;
        if (!confirm) {
            NoteRole(s, m.role, ownRole);
            KORD_SendPeerPacket(s, m.type, from, ownRole);
            break;
        }
        if (s.bConnected.load())
            break;
        NoteRole(s, m.role, ownRole);
        for (int i = 0; i < 4; ++i) {
            if (i)
                KORD_SleepMs(10);
            KORD_SendPeerPacket(s, MSG_P2P_RDY, from, ownRole);
        }
        ConnectVia(s, from, m.drwAlgo, false);
        break;
    }

    case MSG_LIST_REQ_ACK: {
        int8_t st = s.RLYReqResult.load();
        bool listSent = s.bListReqSent.load() != 0;
        if (!(st == -5 || (st == -4 && listSent)))
            break;
        s.RLYReqResult.store(-4);
        for (int i = 0; i < m.relayCount; ++i)
            KORD_AddKnownRelay(s, m.Relay(i));
        for (int i = 0; i < m.relayCount && !s.bStopProto.load(); ++i) {
            if (!s.bListReqSent.load())
                KORD_SleepMs(100);
            KORD_Send_MSG_RLY_HELLO(skt, m.Relay(i));
        }
        break;
    }

    case MSG_RLY_HELLO_ACK: {
        int8_t st = s.RLYReqResult.load();
        if (st != -5 && st != -4)
            break;  // the first relay to answer wins
        s.RLYReqResult.store(-3);
        s.RLYAddr.store(from);
        KORD_Send_MSG_RLY_PORT(skt, from);
        break;
    }

    case MSG_RLY_PORT_ACK: {
        int8_t st = s.RLYReqResult.load();
        if (st != -5 && st != -4 && st != -3)
            break;
        // The port answer belongs to the relay that was asked for it.
        NetAddr chosen = s.RLYAddr.load();
        if (chosen.ip != 0 && chosen.ip != from.ip)
            break;
        s.nRlyPortTick.store(KORD_TickMs());
        s.MagicWord.store(m.magic);
        NetAddr relay = s.RLYAddr.load();
        if (relay.ip == 0)
            relay.ip = from.ip;
        relay.port = m.port;
        s.RLYAddr.store(relay);
        s.RLYReqResult.store(-2);
        SendToServers(s, skt);
        break;
    }

    case MSG_RLY_REQ_ACK:
        if (s.RLYReqResult.load() != -2)
            break;
        s.RLYReqResult.store(-1);
        if (!s.bListReqSent.load())
            s.bListReqSent.store(1);
        break;

    case MSG_RLY_TO:
        KORD_AddKnownRelay(s, m.addr[0]);
        for (int i = 0; i < 4; ++i)
            KORD_Send_MSG_RLY_PKT(skt, m.addr[0], m.magic, s.szPrefix, s.nSerial, s.DID, device ? 1 : 0, kAlgoPaced);
        break;

    case MSG_RLY_RDY:
        if (AnyOpenSessionUses(from) || !SameIdentity(s, m))
            break;
        ConnectVia(s, from, m.drwAlgo, true);
        break;

    case MSG_SDEV_RUN:
        KORD_StartSuperDevice(h);
        break;

    default:
        break;
    }
}

void KORD_thread_recv_Proto(int h)
{
    KORD_Session& s = gSession[h];
    const bool device = s.bDevice.load() != 0;
    int lanSkt = device ? KORD_OpenLanSocket(kLanSearchPort) : -1;
    int mcastSkt = KORD_OpenLanSocket(device ? kMulticastDevicePort : kMulticastClientPort);
    if (mcastSkt >= 0 && !KORD_JoinMulticast(mcastSkt, kMulticastGroup))
        KORD_Trace(1, "session %d: joining the multicast group failed", h);

    uint8_t buf[kRecvBufProto];
    while (!s.bStopProto.load()) {
        int which = -1;
        NetAddr from;
        int n = KORD_RecvAny(s.skt.load(), lanSkt, mcastSkt, &which, buf, sizeof buf, &from);
        if (n > 0) {
            KORD_WireMsg m;
            if (Wire_Decode(buf, size_t(n), kMaxPayloadProto, &m) == WIRE_OK)
                KORD_HandleProto(h, m, from);
        }
    }
    KORD_CloseSocket(lanSkt);
    KORD_CloseSocket(mcastSkt);
}

void KORD_StartProtoReceiver(int h)
{
    KORD_Session& s = gSession[h];
    s.hthread_recv_proto = std::thread(KORD_thread_recv_Proto, h);
}

void KORD_StopProtoReceiver(int h)
{
    KORD_Session& s = gSession[h];
    s.bStopProto.store(1);
    if (s.hthread_recv_proto.joinable())
        s.hthread_recv_proto.join();
}
