// libFuzzer target: whatever a peer sends, the channel state stays consistent. The input is a
// run of operations on one session's channels: received data packets and acknowledgements (as
// the paced or the origin variant handles them), writes, send pumps and resends. After each one
// every packet list must be ordered, counted and sized correctly, and no written byte may vanish
// from the send side except by an acknowledgement of its packet after it went out.
#include "channel.h"

#include <cstdlib>
#include <cstring>

namespace {

void check(const DRW_List& l)
{
    uint32_t count = 0, bytes = 0;
    const DRW_PacketNode* prev = nullptr;
    for (const DRW_PacketNode* n = l.head; n; prev = n, n = n->next) {
        if (n->prev != prev || (prev && drw_diff(n->index, prev->index) <= 0) || n->index >= kDrwModulus)
            std::abort();
        ++count;
        bytes += n->size;
    }
    if (l.tail != prev || count != l.count || bytes != l.bytes)
        std::abort();
}

KORD_Session& session()
{
    static KORD_Session s;
    static bool ready = false;
    if (!ready) {
        ready = true;
        s.skt = -1;  // sends fail quietly
        s.nPumpInterval = 8;
        for (auto& c : s.Channel)
            c = new DRW_Channel;
    }
    return s;
}

void reset(KORD_Session& s)
{
    for (auto& c : s.Channel) {
        for (DRW_List* l : {&c->SendQueue, &c->ReadyList, &c->SentList, &c->RecvList})
            DRW_ListClear(*l);
        delete c;
        c = new DRW_Channel;
    }
    s.bClosing = 0;
    s.bPeerClosed = 0;
    s.bNoMemory = 0;
}

uint32_t unacknowledged(const DRW_Channel& c)
{
    return c.SendQueue.bytes + c.ReadyList.bytes + c.SentList.bytes + c.nWriteFill;
}

// Bytes that have never gone out: no acknowledgement can account for them.
uint32_t neverSent(const DRW_Channel& c)
{
    uint32_t bytes = c.SendQueue.bytes + c.nWriteFill;
    for (const DRW_PacketNode* n = c.ReadyList.head; n; n = n->next)
        bytes += n->sentTick == 0 ? n->size : 0;
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KORD_Session& s = session();
    reset(s);
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    while (end - p >= 2) {
        // op: kind in the low three bits, a channel in bits 4-5, the variant (paced) in bit 7.
        const uint8_t op = p[0];
        const int channel = (op >> 4) & 3;
        const bool paced = op & 0x80;
        const size_t len = std::min<size_t>(p[1] * 6u, size_t(end - p - 2));
        const uint8_t* body = p + 2;
        p += 2 + len;
        std::lock_guard<std::mutex> lock(gLock);
        switch ((op & 7) % 6) {
        case 0:
            DRW_OnData(s, body, len, paced ? kAckThresholdPaced : kAckThresholdOrigin);
            break;
        case 1: {
            // Only an acknowledgement may take bytes off the send side.
            uint32_t before[kChannels], unsent[kChannels];
            for (int ch = 0; ch < kChannels; ++ch) {
                before[ch] = unacknowledged(*s.Channel[ch]);
                unsent[ch] = neverSent(*s.Channel[ch]);
            }
            DRW_OnAck(s, body, len, paced);
            const bool valid = len >= 4 && body[0] == kDrwSubType && body[1] < kChannels &&
                               len == 4 + 2 * size_t((body[2] << 8) | body[3]) &&
                               ((body[2] << 8) | body[3]) <= kDrwMaxAckCount;
            for (int ch = 0; ch < kChannels; ++ch)
                if ((unacknowledged(*s.Channel[ch]) != before[ch] && !(valid && ch == body[1])) ||
                    neverSent(*s.Channel[ch]) != unsent[ch])
                    std::abort();
            break;
        }
        case 2: {
            DRW_Channel& c = *s.Channel[channel];
            if (c.SendQueue.count < 256 && len)
                DRW_QueueChunk(c, body, uint32_t(std::min<size_t>(len, kDrwMaxData)));
            break;
        }
        case 3:
            DRW_SendPump(s);
            break;
        case 4:
            DRW_ResendOldest(s, 1 + uint32_t(channel));
            break;
        case 5:
            (void)DRW_FitsSession(s, paced ? MSG_DRW_ACK : MSG_DRW, body, len);
            break;
        }
        for (DRW_Channel* c : s.Channel)
            for (const DRW_List* l : {&c->SendQueue, &c->ReadyList, &c->SentList, &c->RecvList})
                check(*l);
        if (s.bPeerClosed.load() || s.bNoMemory.load())
            break;
    }
    return 0;
}
