// Paced variant: a send pump every nPumpInterval ms (8 at the start, then the shortest measured
// round trip plus 1), a full window that shrinks by one per packet presumed lost and grows back by
// one per pump, a resend of the oldest unacknowledged packet per channel after every 5 ms of
// silence, and a keep-alive about once a second that ends the session at the seventh unanswered
// one (~7 s). The session follows a peer whose address changed, but only on traffic that fits it.
#include "channel.h"

namespace {

constexpr uint32_t kStartPumpMs = 8;
constexpr int kRecvWaitMs = 5;
constexpr uint32_t kRefillLimit = 128;
constexpr uint16_t kIdlePassesPerAlive = 200;
constexpr int kAlivesUnanswered = 6;

uint32_t distance(uint32_t a, uint32_t b)
{
    const int32_t d = drw_diff(a, b);
    return uint32_t(d < 0 ? -d : d);
}

void pump_channel(KORD_Session& s, int ch, DRW_Channel& c, uint32_t now)
{
    if (c.nWindow < kDrwWindowMax)
        c.nWindow++;
    if (!DRW_FlushWriteBuf(s, c))
        return;
    DRW_Refill(c, kRefillLimit);
    const uint32_t limit = uint32_t(c.nWindow) + 10;
    while (DRW_PacketNode* n = c.ReadyList.head) {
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
    uint16_t idle = 0;
    int alives = 0;
    uint32_t lastPeriodic = KORD_NowSec();
    bool reannounced = false;
    NetAddr lastSource{};
    uint8_t buf[kRecvBufChannel + 64];
    while (!s.bClosing.load()) {
        NetAddr from{};
        const int got = KORD_RecvOne(s.skt.load(), buf, sizeof buf, &from, kRecvWaitMs);
        uint8_t type = 0;
        const uint8_t* p = nullptr;
        size_t len = 0;
        const bool valid = got > 0 && DRW_ParseDatagram(buf, got, &type, &p, &len);
        // Keep-alives, closes and anything else from a foreign address are dropped unseen.
        bool foreign = valid && from != s.RemoteAddr.load();
        if (foreign && type != MSG_DRW && type != MSG_DRW_ACK && type != MSG_P2P_RDY)
            continue;

        std::lock_guard<std::mutex> lock(gLock);
        if (foreign && type != MSG_P2P_RDY) {
            if (!DRW_FitsSession(s, type, p, len))
                continue;
            s.RemoteAddr = from;
            foreign = false;
        }
        if (KORD_TickMs() - s.nLastPumpTick.load() >= s.nPumpInterval.load())
            DRW_SendPump(s);
        if (valid) {
            if (!foreign)  // never re-announce toward an address the session did not move to
                lastSource = from;
            DRW_OnDatagram(s, type, p, len, idle, alives, true);
        }
        if (got > 0 && KORD_NowSec() <= lastPeriodic + 1)
            continue;
        if (got >= 0) {
            // Periodic pass.
            if (s.bDevice.load() && !s.bRelay.load() && !reannounced) {
                if (alives == 0)
                    reannounced = true;
                else if (lastSource.ip != 0)
                    DRW_SendP2pRdy(s, lastSource);
            }
            DRW_ResendOldest(s, 1);
        }
        // Keep-alive pass.
        if (idle % kIdlePassesPerAlive == kIdlePassesPerAlive - 1) {
            DRW_SendKeepAlive(s);
            if (++alives > kAlivesUnanswered)
                DRW_End(s.bTimeout, s);
        }
        ++idle;
        lastPeriodic = KORD_NowSec();
    }
}
