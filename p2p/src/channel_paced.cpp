// Paced variant: a send pump every nPumpInterval ms (8 at the start, then the shortest measured
// round trip plus 1), a full window that shrinks by one per packet presumed lost and grows back by
// one per pump, a resend of the oldest unacknowledged packet per channel after every 5 ms of
// silence, and a keep-alive about once a second that ends the session at the seventh unanswered
// one (~7 s). The session follows a peer whose address changed, but only on traffic that fits it
// after the peer fell silent at its old address (kPeerSilentForMove).
//
// Between pumps, new packets that the window already lets out are not held back for the next
// pump: a write sends the full packets it made, and the room an acknowledgement frees is filled
// from the receive thread at once (DRW_SendAllowed). The peer sees the same packets under the same
// window, sooner: a wait of up to one pump interval (8 ms on any path slower than 7 ms) otherwise
// comes on top of the round trip of every window's worth of data and of every message.
// What is presumed lost keeps the pump's pace on every path: sent again at once, it would be back
// in SentList before the acknowledgements of the packets sent ahead of it arrive, and each of
// those would presume it lost once more.
#include "channel.h"

namespace {

constexpr uint32_t kStartPumpMs = 8;
constexpr int kRecvWaitMs = 5;
constexpr uint32_t kRefillLimit = 128;
constexpr int kAlivesUnanswered = 6;

uint32_t distance(uint32_t a, uint32_t b)
{
    const int32_t d = drw_diff(a, b);
    return uint32_t(d < 0 ? -d : d);
}

// Refill and send, the part of the pump that puts packets on the wire. With freshOnly, nothing
// goes while a packet awaits its resending (those sit at the head, being older than any new one).
void send_allowed(KORD_Session& s, int ch, DRW_Channel& c, uint32_t now, bool freshOnly)
{
    DRW_Refill(c, kRefillLimit);
    const uint32_t limit = uint32_t(c.nWindow) + 10;
    while (DRW_PacketNode* n = c.ReadyList.head) {
        if (freshOnly && n->sentTick != 0)
            break;
        if (const DRW_PacketNode* head = c.SentList.head) {
            const DRW_PacketNode* tail = c.SentList.tail;
            if (distance(n->index, head->index) > limit || distance(n->index, tail->index) > limit ||
                distance(head->index, tail->index) > limit)
                break;
        }
        DRW_Unlink(c.ReadyList, n);
        DRW_InsertOrdered(c.SentList, n);
        n->sentTick = n->sentTick == 0 ? now : kSentAgain;
        DRW_SendPacket(s, ch, *n);
    }
}

void pump_channel(KORD_Session& s, int ch, DRW_Channel& c, uint32_t now)
{
    if (c.nWindow < kDrwWindowMax)
        c.nWindow++;
    if (!DRW_FlushWriteBuf(s, c))
        return;
    send_allowed(s, ch, c, now, false);
    DRW_SendPendingAcks(s, ch, c);
}

}  // namespace

void DRW_SendPump(KORD_Session& s)
{
    const uint32_t now = KORD_TickMs();
    for (int ch = 0; ch < kChannels && !s.bClosing.load(); ++ch)
        if (s.Channel[ch])
            pump_channel(s, ch, *s.Channel[ch], now);
    s.nLastPumpTick = KORD_TickMs();
}

void DRW_SendAllowed(KORD_Session& s, int ch)
{
    if (!s.bPacedChannels.load() || s.bClosing.load() || !s.Channel[ch])
        return;
    send_allowed(s, ch, *s.Channel[ch], KORD_TickMs(), true);
}

void sendDRWbyNewAlgorithm(int h)
{
    KORD_Session& s = gSession[h];
    {
        std::lock_guard<std::mutex> lock(gLock);
        s.nPumpInterval = kStartPumpMs;
        for (int ch = 0; ch < kChannels; ++ch)
            if (s.Channel[ch])
                s.Channel[ch]->nWindow = kDrwWindowMax;
    }
    while (!s.bClosing.load()) {
        KORD_SleepMs(s.nPumpInterval.load());
        std::lock_guard<std::mutex> lock(gLock);
        DRW_SendPump(s);
    }
}

void recvDRWbyNewAlgorithm(int h)
{
    KORD_Session& s = gSession[h];
    // A keep-alive after every second of silence.
    DRW_KeepAlive ka{DRW_Clock::now() + kPacedAlivePeriod, 0};
    uint32_t lastPeriodic = KORD_NowSec();
    bool reannounced = false;
    NetAddr lastSource{};
    auto lastHeard = DRW_Clock::now();  // last datagram from RemoteAddr
    uint8_t buf[kRecvBufChannel + 64];
    while (!s.bClosing.load()) {
        NetAddr from{};
        DRW_Datagram d;
        bool foreign = false;
        // The source rule: the peer's own datagrams; its ready message from anywhere (it does not
        // move the session); channel data and acknowledgements from a new address only when the
        // peer has fallen silent at its own and they fit the session, which then follows the peer
        // there. Anything else is dropped unseen.
        const int got = DRW_WaitDatagram(
            s.skt.load(), buf, sizeof buf, &from, kRecvWaitMs, &d, [&](const DRW_Datagram& g, const NetAddr& f) {
                foreign = f != s.RemoteAddr.load();
                if (!foreign) {
                    lastHeard = DRW_Clock::now();
                    return true;
                }
                if (g.type == MSG_P2P_RDY)
                    return true;
                if (g.type != MSG_DRW && g.type != MSG_DRW_ACK)
                    return false;
                if (DRW_Clock::now() - lastHeard < kPeerSilentForMove)
                    return false;  // the peer is alive where it was
                std::lock_guard<std::mutex> lock(gLock);
                if (!DRW_FitsSession(s, g.type, g.payload, g.len))
                    return false;
                lastHeard = DRW_Clock::now();
                s.RemoteAddr = f;
                foreign = false;
                return true;
            });

        std::lock_guard<std::mutex> lock(gLock);
        if (KORD_TickMs() - s.nLastPumpTick.load() >= s.nPumpInterval.load())
            DRW_SendPump(s);
        if (got > 0) {
            if (!foreign)  // never re-announce toward an address the session did not move to
                lastSource = from;
            DRW_OnDatagram(s, d, ka, true);
            if (KORD_NowSec() <= lastPeriodic + 1)
                continue;
        }
        if (got >= 0) {
            // Periodic pass.
            if (s.bDevice.load() && !s.bRelay.load() && !reannounced) {
                if (ka.unanswered == 0)
                    reannounced = true;
                else if (lastSource.ip != 0)
                    DRW_SendP2pRdy(s, lastSource);
            }
            DRW_ResendOldest(s, 1);
        }
        DRW_KeepAlivePass(s, ka, kPacedAlivePeriod, kAlivesUnanswered);
        lastPeriodic = KORD_NowSec();
    }
}
