// The callers' view of the channels: writes that only queue, reads that wait for bytes (woken as
// their channel's bytes arrive or the session is closed, the session's end looked at every 10 ms)
// and deliver strictly in order, framed blocks behind a 4-byte little-endian head (low 24 bits the
// length, top byte the type), buffer queries, and closing a session.
//
// A caller's handle names a record that may be closed and reused while the caller waits; every
// step re-checks the record's generation under gLock, so a stale caller gets the closed code and
// never another session's bytes.
#include "channel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <chrono>

namespace {

constexpr uint32_t kFrameLenMask = 0xFFFFFF;
constexpr uint32_t kGapTimeoutSec = 6;
constexpr uint32_t kReadStepMs = 10;
constexpr uint32_t kFramePollMs = 50;
// The close drain gives up after this long without acknowledgement progress, and at most after
// kDrainMaxMs altogether.
constexpr uint32_t kDrainStallMs = 6000;
constexpr uint32_t kDrainMaxMs = 10000;

// A close of the record is under way (guarded by gLock): a second close returns at once.
bool gCloseRunning[kMaxSessions];

bool bad_handle(int h) { return uint32_t(h) >= uint32_t(kMaxSessions); }

// Handle rule, under gLock: QV_ERR_NOT_INIT, QV_ERR_BAD_HANDLE, or 0 for a record whose channels
// run. A record that is still connecting has no channels and is not the caller's yet.
int check_open_locked(int h)
{
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    if (bad_handle(h) || gSession[h].skt.load() == kSktFree || !gSession[h].Channel[0])
        return QV_ERR_BAD_HANDLE;
    return 0;
}

// The handle rule and then the session's end code, under gLock.
int check_live_locked(int h)
{
    if (const int rc = check_open_locked(h))
        return rc;
    return KORD_SessionEndCode(gSession[h]);
}

// The same record as when the caller started?
bool same_session(int h, uint32_t gen)
{
    const KORD_Session& s = gSession[h];
    return s.nGeneration.load() == gen && s.skt.load() != kSktFree && s.Channel[0] && !gCloseRunning[h];
}

uint32_t written_bytes(const DRW_Channel& c)
{
    return c.SendQueue.bytes + c.ReadyList.bytes + c.SentList.bytes;
}

uint32_t unread_bytes(const DRW_Channel& c)
{
    return uint32_t(c.FrameBuf.size()) + uint32_t(c.nReadLen - c.nReadPos) + c.RecvList.bytes;
}

// Takes up to want in-order bytes from ReadBuf and the packets that follow without a gap.
size_t take_in_order(DRW_Channel& c, uint8_t* dst, size_t want)
{
    size_t got = 0;
    while (got < want) {
        if (c.nReadPos == c.nReadLen) {
            DRW_PacketNode* n = c.RecvList.head;
            if (!n || n->index != c.nNextRecvIndex)
                break;
            DRW_Unlink(c.RecvList, n);
            std::memcpy(c.ReadBuf, n->data, n->size);
            c.nReadLen = uint16_t(n->size);
            c.nReadPos = 0;
            c.nNextRecvIndex = uint16_t(c.nNextRecvIndex + 1);
            DRW_FreePacket(n);
            continue;
        }
        const size_t k = std::min<size_t>(want - got, c.nReadLen - c.nReadPos);
        std::memcpy(dst + got, c.ReadBuf + c.nReadPos, k);
        c.nReadPos = uint16_t(c.nReadPos + k);
        got += k;
    }
    if (got)
        c.tGapStart = 0;
    return got;
}

bool waiting_behind_gap(const DRW_Channel& c)
{
    return c.nReadPos == c.nReadLen && c.RecvList.head && c.RecvList.head->index != c.nNextRecvIndex;
}

// A reader found nothing to take. Runs the gap clock: a packet missing for 6 s ends the session as
// timed out (true). Without a gap the clock stops.
bool gap_clock_expired(KORD_Session& s, DRW_Channel& c)
{
    if (!waiting_behind_gap(c)) {
        c.tGapStart = 0;
        return false;
    }
    const uint32_t now = KORD_NowSec();
    if (c.tGapStart == 0) {
        for (DRW_Channel* other : s.Channel)
            if (other)
                other->tGapStart = now;
        return false;
    }
    if (now - c.tGapStart >= kGapTimeoutSec) {
        s.bTimeout = 1;
        return true;
    }
    return false;
}

// Appends the parts to the channel as one write; refused whole when the send queue cannot take it.
int write_parts(int h, uint8_t ch, const uint8_t* const* parts, const uint32_t* sizes, int nparts)
{
    uint64_t total = 0;
    for (int i = 0; i < nparts; ++i)
        total += sizes[i];
    std::lock_guard<std::mutex> lock(gLock);
    if (const int rc = check_live_locked(h))
        return rc;
    KORD_Session& s = gSession[h];
    DRW_Channel& c = *s.Channel[ch];
    const uint64_t packets = (c.nWriteFill + total + kDrwMaxData - 1) / kDrwMaxData;
    if (c.SendQueue.count + packets > kDrwSendQueueMax - 1)
        return QV_ERR_BUFFER_FULL;
    for (int i = 0; i < nparts; ++i) {
        const uint8_t* data = parts[i];
        uint32_t left = sizes[i];
        while (left) {
            const uint32_t k = std::min<uint32_t>(left, kDrwMaxData - c.nWriteFill);
            std::memcpy(c.WriteBuf + c.nWriteFill, data, k);
            c.nWriteFill = uint16_t(c.nWriteFill + k);
            data += k;
            left -= k;
            if (c.nWriteFill == kDrwMaxData) {
                if (DRW_QueueChunk(c, c.WriteBuf, kDrwMaxData) < 0) {
                    DRW_End(s.bNoMemory, s);
                    return QV_ERR_NO_MEMORY;
                }
                c.nWriteFill = 0;
            }
        }
    }
    DRW_SendAllowed(s, ch);
    return int(total);
}

int DRW_Write(int h, uint8_t ch, const void* data, int32_t len)
{
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    if (ch >= kChannels || !data || len <= 0)
        return QV_ERR_BAD_ARG;
    const auto* p = static_cast<const uint8_t*>(data);
    const uint32_t size = uint32_t(len);
    return write_parts(h, ch, &p, &size, 1);
}

int DRW_Read(int h, uint8_t ch, uint8_t* buf, int32_t* pLen, uint32_t t)
{
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    if (ch >= kChannels || !buf || !pLen || *pLen < 1)
        return QV_ERR_BAD_ARG;
    const size_t want = size_t(*pLen);
    uint32_t gen;
    {
        std::lock_guard<std::mutex> lock(gLock);
        int rc = check_open_locked(h);
        if (!rc && gSession[h].bLocalClosed.load())
            rc = QV_ERR_LOCAL_CLOSED;
        if (!rc && gSession[h].bNoMemory.load())
            rc = QV_ERR_NO_MEMORY;
        if (rc) {
            *pLen = 0;
            return rc;
        }
        gen = gSession[h].nGeneration.load();
    }
    KORD_Session& s = gSession[h];
    const uint32_t start = KORD_NowSec();
    size_t got = 0;
    bool gap = false;
    int rc = 0;
    // The wait is a deadline on the steady clock, checked in 10 ms steps; a time-out of 0 looks once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(t);
    uint32_t seen = 0;  // the channel's change count at the last look
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(gLock);
            seen = s.Readable[ch].nChanges;
            if (!same_session(h, gen)) {
                rc = QV_ERR_LOCAL_CLOSED;
                break;
            }
            DRW_Channel& c = *s.Channel[ch];
            if (!c.FrameBuf.empty()) {  // what a framed read took out comes first
                const size_t k = std::min(want, c.FrameBuf.size());
                std::memcpy(buf, c.FrameBuf.data(), k);
                c.FrameBuf.erase(c.FrameBuf.begin(), c.FrameBuf.begin() + ptrdiff_t(k));
                got += k;
            }
            const size_t k = take_in_order(c, buf + got, want - got);
            got += k;
            if (got == want)
                break;
            if (k)
                gap = false;
            if (waiting_behind_gap(c))
                gap = true;
            if (gap_clock_expired(s, c)) {
                rc = QV_ERR_IDLE_TIMEOUT;
                break;
            }
        }
        if (s.bLocalClosed.load() || s.bNoMemory.load() || (gap && (s.bTimeout.load() || s.bPeerClosed.load()))) {
            rc = s.bLocalClosed.load() ? QV_ERR_LOCAL_CLOSED
                 : s.bNoMemory.load()  ? QV_ERR_NO_MEMORY
                 : s.bTimeout.load()   ? QV_ERR_IDLE_TIMEOUT
                                       : QV_ERR_PEER_CLOSED;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (t == 0 || now >= end) {
            rc = QV_ERR_TIMEOUT;
            break;
        }
        {
            // Bytes that arrive end the step at once; the session's end flags and the gap clock
            // are looked at every step.
            std::unique_lock<std::mutex> lock(gLock);
            KORD_ReadSignal& r = s.Readable[ch];
            ++r.nWaiting;
            if (r.cv.wait_until(lock, std::min(now + std::chrono::milliseconds(kReadStepMs), end),
                                [&] { return r.nChanges != seen; }))
                ++r.nSignalled;
            --r.nWaiting;
        }
        if (t != 0 && KORD_NowSec() - start > t / 1000 + 1) {
            std::printf("Trouble!! sleep time is too long\n");
            std::fflush(stdout);
            rc = QV_ERR_TIMEOUT;
            break;
        }
    }
    *pLen = int32_t(got);
    // Bytes taken out are always handed over; the end code follows on the next call.
    return got ? 0 : rc;
}

int DRW_ReadFramed(int h, uint8_t ch, uint8_t* buf, int32_t* pLen, uint32_t t, uint8_t* pType)
{
    if (!buf || !pLen)
        return QV_ERR_BAD_ARG;
    if (pType)
        *pType = 0;
    const uint32_t cap = uint32_t(std::max<int32_t>(*pLen, 0));
    *pLen = 0;
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    if (ch >= kChannels)
        return QV_ERR_BAD_ARG;
    if (bad_handle(h))
        return QV_ERR_BAD_HANDLE;
    KORD_Session& s = gSession[h];
    uint32_t gen = 0;
    // Polls every 50 ms until max(1, t / 50) polls' worth of time has passed, on the steady clock.
    const uint32_t polls = std::max<uint32_t>(1, t / kFramePollMs);
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::milliseconds(uint64_t(polls - 1) * kFramePollMs);
    for (uint32_t i = 0;; ++i) {
        if (i) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until)
                break;
            std::this_thread::sleep_until(std::min(now + std::chrono::milliseconds(kFramePollMs), until));
        }
        std::lock_guard<std::mutex> lock(gLock);
        if (i == 0) {
            if (const int rc = check_open_locked(h))
                return rc;
            gen = s.nGeneration.load();
        } else if (!same_session(h, gen)) {
            return QV_ERR_LOCAL_CLOSED;
        }
        if (s.bLocalClosed.load())
            return QV_ERR_LOCAL_CLOSED;
        if (s.bNoMemory.load())
            return QV_ERR_NO_MEMORY;
        DRW_Channel& c = *s.Channel[ch];
        auto& f = c.FrameBuf;
        try {
            if (f.size() < 4) {
                uint8_t head[4];
                const size_t k = take_in_order(c, head, 4 - f.size());
                f.insert(f.end(), head, head + k);
            }
            if (f.size() >= 4) {
                const uint32_t word = uint32_t(f[0]) | uint32_t(f[1]) << 8 | uint32_t(f[2]) << 16 | uint32_t(f[3]) << 24;
                const uint32_t len = word & kFrameLenMask;
                if (pType)
                    *pType = uint8_t(word >> 24);
                if (len > cap) {
                    f.clear();  // the head is consumed; the body stays in the channel
                    return QV_ERR_FRAME_TOO_BIG;
                }
                if (f.size() < 4 + len) {
                    const size_t have = f.size();
                    f.resize(4 + len);
                    f.resize(have + take_in_order(c, f.data() + have, 4 + len - have));
                }
                if (f.size() == 4 + len) {
                    std::memcpy(buf, f.data() + 4, len);
                    f.clear();
                    *pLen = int32_t(len);
                    return 0;
                }
                if (pType)
                    *pType = 0;
            }
        } catch (const std::bad_alloc&) {
            DRW_End(s.bNoMemory, s);
            return QV_ERR_NO_MEMORY;
        }
        if (gap_clock_expired(s, c))
            return QV_ERR_IDLE_TIMEOUT;
        if (const int end = KORD_SessionEndCode(s))
            return end;
    }
    return QV_ERR_TIMEOUT;
}

int DRW_BufSize(int h, uint8_t ch, uint32_t* written, uint32_t* unread)
{
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    if (ch >= kChannels)
        return QV_ERR_BAD_ARG;
    std::lock_guard<std::mutex> lock(gLock);
    if (const int rc = check_live_locked(h))
        return rc;
    KORD_Session& s = gSession[h];
    const DRW_Channel& c = *s.Channel[ch];
    if (written)
        *written = written_bytes(c);
    if (unread)
        *unread = unread_bytes(c);
    return 0;
}

}  // namespace

int KORD_Close(int h)
{
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (const int rc = check_open_locked(h))
            return rc;
        if (gCloseRunning[h])
            return 0;  // another thread is closing it
        gCloseRunning[h] = true;
        gSession[h].bLocalClosed = 1;
        // Readers waiting on the session leave now, not at the end of their step.
        for (KORD_ReadSignal& r : gSession[h].Readable)
            r.Signal();
    }
    KORD_Session& s = gSession[h];
    // Drain what is written, while the peer keeps acknowledging.
    const uint32_t start = KORD_TickMs();
    uint32_t progressAt = start;
    uint64_t lastLeft = UINT64_MAX;
    while (!s.bClosing.load()) {
        uint64_t left = 0;
        {
            std::lock_guard<std::mutex> lock(gLock);
            for (DRW_Channel* c : s.Channel)
                if (c)
                    left += c->nWriteFill + written_bytes(*c);
        }
        if (left == 0)
            break;
        const uint32_t now = KORD_TickMs();
        if (left < lastLeft) {
            lastLeft = left;
            progressAt = now;
        }
        if (now - progressAt >= kDrainStallMs || now - start >= kDrainMaxMs)
            break;
        KORD_SleepMs(kReadStepMs);
    }
    {
        std::lock_guard<std::mutex> lock(gLock);
        DRW_SendClose(s);
        s.bClosing = 1;
    }
    if (s.hthread_recv_DRW.joinable())
        s.hthread_recv_DRW.join();
    if (s.hthread_send_DRW.joinable())
        s.hthread_send_DRW.join();
    int skt;
    {
        std::lock_guard<std::mutex> lock(gLock);
        for (DRW_Channel*& c : s.Channel) {
            if (!c)
                continue;
            DRW_ListClear(c->RecvList);
            DRW_ListClear(c->SentList);
            DRW_ListClear(c->ReadyList);
            DRW_ListClear(c->SendQueue);
            delete c;
            c = nullptr;
        }
        skt = s.skt.load();
    }
    KORD_CloseSocket(skt);
    {
        std::lock_guard<std::mutex> lock(gLock);
        s.skt = kSktFree;
        gCloseRunning[h] = false;
    }
    return 0;
}

extern "C" {

QV_API int32_t QV_Send(int32_t h, const void* pData, uint32_t nLen, uint8_t nSendType)
{
    if (!pData || nLen == 0)
        return QV_ERR_BAD_ARG;
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    if (nLen > uint32_t(INT32_MAX) || (nSendType <= 1 && nLen > kFrameLenMask))
        return QV_ERR_BAD_ARG;  // the frame head holds 24 bits of length
    // Raw blocks take the send lock too, so none can land between a frame head and its body.
    std::lock_guard<std::mutex> send(gSendLock);
    const auto* body = static_cast<const uint8_t*>(pData);
    if (nSendType > 1)
        return write_parts(h, 0, &body, &nLen, 1);
    const uint32_t word = nLen | uint32_t(nSendType) << 24;
    const uint8_t head[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    const uint8_t* parts[2] = {head, body};
    const uint32_t sizes[2] = {4, nLen};
    const int rc = write_parts(h, 0, parts, sizes, 2);
    return rc < 0 ? rc : int32_t(nLen);
}

QV_API int32_t QV_SendWithChannel(int32_t h, uint8_t nChannel, const void* pData, int32_t nLen)
{
    if (nChannel == 0)
        return QV_ERR_BAD_ARG;
    return DRW_Write(h, nChannel, pData, nLen);
}

QV_API int32_t QV_Recv(int32_t h, void* pBuf, int32_t* pLen, uint32_t nTimeoutSec, uint8_t* pType)
{
    const uint64_t ms = uint64_t(nTimeoutSec) * 1000;
    return DRW_ReadFramed(h, 0, static_cast<uint8_t*>(pBuf), pLen, uint32_t(std::min<uint64_t>(ms, UINT32_MAX)), pType);
}

QV_API int32_t QV_Recv2(int32_t h, void* pBuf, int32_t* pLen, uint32_t nTimeoutMs)
{
    return DRW_Read(h, 0, static_cast<uint8_t*>(pBuf), pLen, nTimeoutMs);
}

QV_API int32_t QV_RecvWithChannel(int32_t h, uint8_t nChannel, void* pBuf, int32_t* pLen, uint32_t nTimeoutMs,
                                  uint8_t* pType)
{
    if (nChannel == 0)
        return QV_ERR_BAD_ARG;
    auto* buf = static_cast<uint8_t*>(pBuf);
    if (nTimeoutMs == 0 && !pType)
        return DRW_Read(h, nChannel, buf, pLen, 0);
    return DRW_ReadFramed(h, nChannel, buf, pLen, nTimeoutMs, pType);
}

QV_API int32_t QV_WaitForData(uint32_t* pCount, uint32_t nTimeoutMs)
{
    if (!pCount)
        return QV_ERR_BAD_ARG;
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    std::unique_lock<std::mutex> lock(gLock);
    gReadable.cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return gReadable.nChanges != *pCount; });
    const bool moved = gReadable.nChanges != *pCount;
    *pCount = gReadable.nChanges;
    return moved ? 1 : 0;
}

QV_API int32_t QV_GetP2PBufSizeUsed(int32_t h, int32_t bRead)
{
    uint32_t written = 0, unread = 0;
    const int rc = DRW_BufSize(h, 0, &written, &unread);
    return rc < 0 ? rc : int32_t(bRead ? unread : written);
}

QV_API int32_t QV_GetP2PBufSizeUsedWithChannel(int32_t h, uint8_t nChannel, int32_t bRead)
{
    if (nChannel == 0 || nChannel >= kChannels)
        return QV_ERR_BAD_ARG;
    uint32_t written = 0, unread = 0;
    const int rc = DRW_BufSize(h, nChannel, &written, &unread);
    return rc < 0 ? rc : int32_t(bRead ? unread : written);
}

QV_API int32_t QV_Close(int32_t h)
{
    if (h < 0)
        return 0;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (const int rc = check_open_locked(h))
            return rc;
        // Closed on purpose: whatever is still unsent or unacknowledged is dropped.
        gSession[h].bLocalClosed = 1;
        gSession[h].bClosing = 1;
    }
    KORD_Close(h);
    return 0;
}

}  // extern "C"
