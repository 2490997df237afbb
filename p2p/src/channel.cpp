// What both channel variants share: queueing written bytes, the wire form of channel packets and
// acknowledgements, keep-alives, accepting received data and processing acknowledgements, and
// starting a session's channel threads.
#include "channel.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

uint16_t get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

void move_to_ready(DRW_Channel& c, DRW_PacketNode* n)
{
    DRW_Unlink(c.SentList, n);
    DRW_InsertOrdered(c.ReadyList, n);
}

void KORD_thread_recv_DRW(int h)
{
    if (gSession[h].bPacedChannels.load())
        recvDRWbyNewAlgorithm(h);
    else
        recvDRWbyOriginAlgorithm(h);
}

void KORD_thread_send_DRW(int h)
{
    if (gSession[h].bPacedChannels.load())
        sendDRWbyNewAlgorithm(h);
    else
        sendDRWbyOriginAlgorithm(h);
}

}  // namespace

int DRW_QueueChunk(DRW_Channel& c, const uint8_t* data, uint32_t size)
{
    DRW_PacketNode* n = DRW_NewPacket(c.nNextSendIndex, size);
    if (!n)
        return -1;
    std::memcpy(n->data, data, size);
    if (DRW_InsertOrdered(c.SendQueue, n) != 1)
        return -1;  // cannot happen below kDrwSendQueueMax, which writes are held to
    c.nNextSendIndex = uint16_t(c.nNextSendIndex + 1);
    return int(size);
}

bool DRW_FlushWriteBuf(KORD_Session& s, DRW_Channel& c)
{
    if (c.nWriteFill == 0)
        return true;
    if (DRW_QueueChunk(c, c.WriteBuf, c.nWriteFill) < 0) {
        DRW_End(s.bNoMemory, s);
        return false;
    }
    c.nWriteFill = 0;
    return true;
}

void DRW_Refill(DRW_Channel& c, uint32_t limit)
{
    while (c.SendQueue.head && c.ReadyList.count + c.SentList.count < limit)
        DRW_InsertOrdered(c.ReadyList, DRW_PopHead(c.SendQueue));
}

// Refused sends are not repeated: the packet stays in SentList and goes out again by the rules.
void DRW_SendPacket(KORD_Session& s, int channel, const DRW_PacketNode& n)
{
    KORD_Send_MSG_DRW(s.skt.load(), s.RemoteAddr.load(), uint8_t(channel), uint16_t(n.index), n.data, n.size);
}

void DRW_SendPendingAcks(KORD_Session& s, int channel, DRW_Channel& c)
{
    if (c.nAckCount == 0)
        return;
    KORD_Send_MSG_DRW_ACK(s.skt.load(), s.RemoteAddr.load(), uint8_t(channel), c.AckIndex, c.nAckCount);
    c.nAckCount = 0;
}

uint8_t DRW_OwnRole(const KORD_Session& s) { return s.bDevice.load() ? 2 : 1; }

// Once roles are known the keep-alive messages carry this side's role.
void DRW_SendKeepAlive(KORD_Session& s)
{
    if (s.ePacketRole.load() != 0)
        KORD_Send_MSG_ALIVE_EX(s.skt.load(), s.RemoteAddr.load(), DRW_OwnRole(s));
    else
        KORD_Send_MSG_ALIVE(s.skt.load(), s.RemoteAddr.load());
}

void DRW_SendKeepAliveAnswer(KORD_Session& s, bool extended)
{
    if (extended || s.ePacketRole.load() != 0)
        KORD_Send_MSG_ALIVE_EX_ACK(s.skt.load(), s.RemoteAddr.load(), DRW_OwnRole(s));
    else
        KORD_Send_MSG_ALIVE_ACK(s.skt.load(), s.RemoteAddr.load());
}

void DRW_SendClose(KORD_Session& s) { KORD_Send_MSG_CLOSE(s.skt.load(), s.RemoteAddr.load()); }

void DRW_SendP2pRdy(KORD_Session& s, const NetAddr& to)
{
    KORD_Send_MSG_P2P_RDY(s.skt.load(), to, s.szPrefix, s.nSerial, s.DID, s.nDRWAlgoRemote.load(), 2);
}

bool DRW_ParseDatagram(const uint8_t* buf, int size, uint8_t* type, const uint8_t** payload, size_t* len)
{
    if (size < 4 || size_t(size) > kRecvBufChannel || buf[0] != kWireMagic)
        return false;
    if (get16(buf + 2) != size - 4)
        return false;
    *type = buf[1];
    *payload = buf + 4;
    *len = size_t(size - 4);
    return true;
}

bool DRW_FitsSession(KORD_Session& s, uint8_t type, const uint8_t* p, size_t len)
{
    if (len < 4 || p[0] != kDrwSubType || p[1] >= kChannels)
        return false;
    DRW_Channel* c = s.Channel[p[1]];
    if (!c)
        return false;
    if (type == MSG_DRW) {
        // A blind sender must hit the few hundred indexes the peer can have in flight.
        const int32_t d = drw_diff(get16(p + 2), c->nNextRecvIndex);
        return len > 4 && d >= -256 && d < 256;
    }
    if (type == MSG_DRW_ACK) {
        const uint16_t count = get16(p + 2);
        if (count == 0 || count > kDrwMaxAckCount || len != 4 + 2 * size_t(count))
            return false;
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t x = get16(p + 4 + 2 * i);
            const DRW_PacketNode* ready = DRW_FindByIndex(c->ReadyList, x);
            if (!DRW_FindByIndex(c->SentList, x) && !(ready && ready->sentTick != 0))
                return false;
        }
        return true;
    }
    return false;
}

void DRW_OnData(KORD_Session& s, const uint8_t* p, size_t len, uint16_t threshold)
{
    if (len < 2 || p[0] != kDrwSubType)
        return;
    if (p[1] >= kChannels) {
        DRW_End(s.bPeerClosed, s);
        return;
    }
    if (len <= 4)
        return;
    DRW_Channel* c = s.Channel[p[1]];
    if (!c)
        return;
    const uint16_t index = get16(p + 2);
    const int32_t d = drw_diff(index, c->nNextRecvIndex);
    if (c->RecvList.bytes > kDrwRecvLimit && d > 0)
        return;  // buffer full: only the awaited packet (or an older one) gets in
    c->AckIndex[c->nAckCount++] = index;
    if (c->nAckCount > threshold)
        DRW_SendPendingAcks(s, p[1], *c);
    if (d < 0)
        return;  // delivered already; acknowledged again above
    DRW_PacketNode* n = DRW_NewPacket(index, uint32_t(len - 4));
    if (!n) {
        DRW_End(s.bNoMemory, s);
        return;
    }
    std::memcpy(n->data, p + 4, len - 4);
    DRW_InsertOrdered(c->RecvList, n);
    // The channel's readers look again at once, and so does a reader that serves every session.
    s.Readable[p[1]].Signal();
    gReadable.Signal();
}

void DRW_OnAck(KORD_Session& s, const uint8_t* p, size_t len, bool paced)
{
    if (len < 4 || p[0] != kDrwSubType)
        return;
    const uint16_t count = get16(p + 2);
    if (p[1] >= kChannels) {
        DRW_End(s.bPeerClosed, s);
        return;
    }
    // A count that disagrees with the length could free packets that never arrived.
    if (len != 4 + 2 * size_t(count))
        return;
    if (count > kDrwMaxAckCount) {
        DRW_End(s.bPeerClosed, s);
        return;
    }
    DRW_Channel* c = s.Channel[p[1]];
    if (!c)
        return;
    if (!paced && double(count) > 0.7 * (c->nWindow + 10.0)) {
        const uint32_t w = uint32_t(c->nWindow * 1.2) + 1;
        c->nWindow = uint16_t(w > kDrwWindowMax ? kDrwWindowMax : w);
    }
    const uint32_t now = KORD_TickMs();
    auto measure = [&](const DRW_PacketNode* n) {
        if (!paced || n->sentTick == 0 || n->sentTick == kSentAgain)
            return;
        const uint32_t rtt = now - n->sentTick + 1;
        if (rtt < s.nPumpInterval.load())
            s.nPumpInterval = rtt;
    };
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t x = get16(p + 4 + 2 * i);
        if (DRW_PacketNode* n = DRW_FindByIndex(c->SentList, x)) {
            measure(n);
            DRW_Unlink(c->SentList, n);
            DRW_FreePacket(n);
        }
        // A packet that never went out cannot have arrived, whatever the acknowledgement says.
        DRW_PacketNode* n = DRW_FindByIndex(c->ReadyList, x);
        if (n && n->sentTick != 0) {
            measure(n);
            DRW_Unlink(c->ReadyList, n);
            DRW_FreePacket(n);
        }
        // A later packet acknowledged: every older unacknowledged one goes out again.
        while (c->SentList.head && drw_diff(x, c->SentList.head->index) >= 0) {
            move_to_ready(*c, c->SentList.head);
            if (paced && c->nWindow > 0)
                c->nWindow--;
        }
    }
}

void DRW_OnDatagram(KORD_Session& s, const DRW_Datagram& d, DRW_KeepAlive& ka, bool paced)
{
    const uint8_t* p = d.payload;
    const size_t len = d.len;
    // An extended keep-alive counts only when it carries the other side's role.
    const bool otherRole = len >= 1 && p[0] != s.ePacketRole.load();
    auto restart = [&] {
        ka.unanswered = 0;
        ka.due = DRW_Clock::now();
        if (paced)
            ka.due += kPacedAlivePeriod;
    };
    switch (d.type) {
    case MSG_DRW:
        restart();
        DRW_OnData(s, p, len, paced ? kAckThresholdPaced : kAckThresholdOrigin);
        break;
    case MSG_DRW_ACK:
        restart();
        DRW_OnAck(s, p, len, paced);
        // Paced: the room the acknowledgement freed is filled now rather than at the next pump.
        if (paced && len >= 2 && p[1] < kChannels)
            DRW_SendAllowed(s, p[1]);
        break;
    case MSG_P2P_RDY:
        if (!s.bDevice.load())
            DRW_SendKeepAlive(s);
        break;
    case MSG_ALIVE:
    case MSG_ALIVE_EX:
        if (d.type == MSG_ALIVE_EX && !otherRole)
            break;
        ka.unanswered = 0;
        DRW_SendKeepAliveAnswer(s, d.type == MSG_ALIVE_EX);
        if (!paced)  // the origin variant also sends its two oldest packets per channel again
            DRW_ResendOldest(s, 2);
        break;
    case MSG_ALIVE_ACK:
        ka.unanswered = 0;
        break;
    case MSG_ALIVE_EX_ACK:
        if (otherRole)
            ka.unanswered = 0;
        break;
    case MSG_CLOSE:
        DRW_End(s.bPeerClosed, s);
        break;
    default:
        break;
    }
}

void DRW_KeepAlivePass(KORD_Session& s, DRW_KeepAlive& ka, DRW_Clock::duration period, int unanswered)
{
    const auto now = DRW_Clock::now();
    if (now < ka.due)
        return;
    DRW_SendKeepAlive(s);
    ka.due = std::max(ka.due + period, now);
    if (++ka.unanswered > unanswered)
        DRW_End(s.bTimeout, s);
}

void DRW_ResendOldest(KORD_Session& s, uint32_t n)
{
    for (int ch = 0; ch < kChannels; ++ch) {
        DRW_Channel* c = s.Channel[ch];
        for (uint32_t i = 0; c && i < n && c->SentList.head; ++i)
            move_to_ready(*c, c->SentList.head);
    }
}

constexpr int kChannelRecvBuffer = 1 << 20;

void KORD_StartChannels(int h)
{
    KORD_Session& s = gSession[h];
    {
        std::lock_guard<std::mutex> lock(gLock);
        s.bClosing = 0;
        // The variant is fixed for the life of the channels: an announcement that comes later
        // (a late handshake packet, a relay's) changes nothing in a running session.
        s.bPacedChannels = s.nDRWAlgoRemote.load() != 0;
        for (int ch = 0; ch < kChannels; ++ch) {
            delete s.Channel[ch];
            s.Channel[ch] = new (std::nothrow) DRW_Channel;
            if (!s.Channel[ch])
                DRW_End(s.bNoMemory, s);
        }
    }
    // A full window on all four channels (480 datagrams) can arrive in one burst; the default
    // receive buffer holds fewer than a hundred and would drop the rest.
    KORD_SetRecvBuffer(s.skt.load(), kChannelRecvBuffer);
    s.hthread_recv_DRW = std::thread(KORD_thread_recv_DRW, h);
    s.hthread_send_DRW = std::thread(KORD_thread_send_DRW, h);
}

int KORD_OpenSession(int skt, const NetAddr& peer, uint8_t nDRWAlgoRemote, uint8_t bDevice)
{
    int h;
    {
        std::lock_guard<std::mutex> lock(gLock);
        h = gGlobal.bInitialized.load() ? KORD_ReserveSessionLocked() : QV_ERR_NOT_INIT;
        if (h >= 0) {
            KORD_Session& s = gSession[h];
            NetAddr local{};
            KORD_SocketName(skt, &local);
            s.MyLocalAddr = local;
            s.RemoteAddr = peer;
            s.bDevice = bDevice;
            s.nDRWAlgoRemote = nDRWAlgoRemote;
            s.bConnected = 1;
            s.tConnected = KORD_NowSec();
            s.skt = skt;
        }
    }
    if (h < 0) {
        KORD_CloseSocket(skt);
        return h;
    }
    KORD_StartChannels(h);
    return h;
}
