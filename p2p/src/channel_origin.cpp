// Origin variant: 40 ms send rounds that send runs of consecutive packets within a window that
// widens with large acknowledgements, and a keep-alive every ~2 s of silence that ends the
// session at the fourth one unanswered (~6 s). A receiver missing a packet asks for it again.
#include "channel.h"
#include "pacer.h"

namespace {

constexpr int kRecvWaitMs = 40;
constexpr uint32_t kSendRoundMs = 40;
constexpr uint32_t kRefillLimit = 256;
constexpr int kAlivesUnanswered = 3;
constexpr uint32_t kHoleAckMs = 200;

// A receiver missing a packet among those it holds acknowledges again, every 200 ms while the hole
// lasts, the packets it holds behind the first missing one, oldest first (as many as one
// acknowledgement carries): the sender frees each one named and sends again every older packet it
// still counts unacknowledged, which leaves the missing ones. Otherwise a lost packet whose later
// neighbours were all acknowledged (the end of a burst, or their acknowledgement lost too) waits for
// the keep-alives, which bring back two packets per round and come 2 s apart once one is lost, and
// the reader gives up after 6 s. Naming the newest packet alone would bring back every older one
// still unacknowledged at the sender, those that did arrive included, every 200 ms.
void ack_hole(KORD_Session& s, int ch, DRW_Channel& c)
{
    const DRW_List& r = c.RecvList;
    const bool hole = r.tail && uint32_t(drw_diff(uint16_t(r.tail->index), c.nNextRecvIndex)) + 1 != r.count;
    if (!hole) {
        c.tHoleAck = 0;
        return;
    }
    const uint32_t now = KORD_TickMs();
    if (c.tHoleAck == 0) {  // just seen: the ordinary acknowledgements are still on their way
        c.tHoleAck = now;
        return;
    }
    if (now - c.tHoleAck < kHoleAckMs)
        return;
    c.tHoleAck = now;
    // The packets that the reader is still to take, up to the first hole, bring nothing back.
    const DRW_PacketNode* n = r.head;
    for (uint16_t awaited = c.nNextRecvIndex; n && n->index == awaited; n = n->next)
        awaited = uint16_t(awaited + 1);
    uint16_t held[kDrwMaxAckCount];
    uint16_t count = 0;
    for (; n && count < kDrwMaxAckCount; n = n->next)
        held[count++] = uint16_t(n->index);
    KORD_Send_MSG_DRW_ACK(s.skt.load(), s.RemoteAddr.load(), uint8_t(ch), held, count);
}

void send_round(KORD_Session& s, int ch, DRW_Channel& c)
{
    if (!DRW_FlushWriteBuf(s, c))
        return;
    DRW_Refill(c, kRefillLimit);
    bool first = true;
    uint32_t last = 0;
    while (DRW_PacketNode* n = c.ReadyList.head) {
        if (!first && n->index != ((last + 1) & 0xFFFF)) {
            if (c.SentList.head && drw_diff(n->index, c.SentList.head->index) > c.nWindow + 10)
                c.nWindow = uint16_t(c.nWindow * 0.8);
            break;
        }
        DRW_Unlink(c.ReadyList, n);
        DRW_InsertOrdered(c.SentList, n);
        // The tick only marks the packet as sent (this variant measures no round trip), so that
        // an acknowledgement can never free a packet that has not gone out.
        if (n->sentTick == 0)
            n->sentTick = KORD_TickMs();
        DRW_SendPacket(s, ch, *n);
        first = false;
        last = n->index;
        if (c.SentList.count > uint32_t(c.nWindow) + 10)
            break;
    }
    DRW_SendPendingAcks(s, ch, c);
    ack_hole(s, ch, c);
}

}  // namespace

void sendDRWbyOriginAlgorithm(int h)
{
    KORD_Session& s = gSession[h];
    // Rounds start every 40 ms of the clock, however long the last one took.
    const KORD_Pacer pace(kSendRoundMs);
    for (uint32_t round = 0; !s.bClosing.load(); ++round) {
        pace.EndOfStep(round);
        std::lock_guard<std::mutex> lock(gLock);
        for (int ch = 0; ch < kChannels && !s.bClosing.load(); ++ch)
            if (s.Channel[ch])
                send_round(s, ch, *s.Channel[ch]);
    }
}

void recvDRWbyOriginAlgorithm(int h)
{
    KORD_Session& s = gSession[h];
    // The first idle pass sends a keep-alive at once, the next ones follow 2 s apart.
    DRW_KeepAlive ka{DRW_Clock::now(), 0};
    uint8_t buf[kRecvBufChannel + 64];
    while (!s.bClosing.load()) {
        NetAddr from{};
        DRW_Datagram d;
        // Only the peer's address counts; anything else is dropped unseen.
        const int got = DRW_WaitDatagram(s.skt.load(), buf, sizeof buf, &from, kRecvWaitMs, &d,
                                         [&](const DRW_Datagram&, const NetAddr& f) { return f == s.RemoteAddr.load(); });
        std::lock_guard<std::mutex> lock(gLock);
        if (got > 0) {
            DRW_OnDatagram(s, d, ka, false);
            continue;
        }
        // Idle pass: the wait passed without a datagram, or the receive failed.
        DRW_KeepAlivePass(s, ka, kOriginAlivePeriod, kAlivesUnanswered);
    }
}
