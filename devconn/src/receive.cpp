// Channel 0: APP_send, the one receive thread for every camera, the frame parser with its
// resynchronisation, and the dispatch of device messages.
#include "devconn.h"

#include "QV_LinkCore.h"

#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <string>

namespace orvo {

namespace {

// A media size no camera sends; such a head is taken for garbage and the parser resynchronises.
constexpr uint64_t kImpossibleFrame = 64ull * 1024 * 1024;

// Each byte is widened before its shift, so a top byte of 0x80 or more never reaches the sign bit
// of an int. Bytes 01 02 00 00 give 513.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A name that fills the whole field is stored without a terminator; a null name leaves it all
// zero.
void fillName(char* dst, const char* name) {
    std::memset(dst, 0, HEAD_NAME_SIZE);
    if (name) std::memcpy(dst, name, strnlen(name, HEAD_NAME_SIZE));
}

// Results that mean the session is over, so threadRecv closes the record. Any other negative
// result leaves it open, to be asked again in the next sweep.
bool isSessionError(int32_t r) {
    switch (r) {
    case QV_ERR_BAD_ID: case QV_ERR_BAD_ARG: case QV_ERR_REFUSED: case QV_ERR_BAD_HANDLE:
    case QV_ERR_PEER_CLOSED: case QV_ERR_IDLE_TIMEOUT: case QV_ERR_LOCAL_CLOSED: case QV_ERR_NO_MEMORY:
        return true;
    default:
        return false;
    }
}

// Expects the whole message in the buffer with its payload already decrypted. The head is copied
// out because a frame may start at any address. The callback gets pointers into the receive
// buffer, valid only during the call, since later parsing moves or overwrites those bytes.
void dispatchMsg(DeviceConn* dev, const uint8_t* msg) {
    MSG_HEAD head;
    std::memcpy(&head, msg, sizeof head);
    const uint8_t* payload = msg + MSG_HEAD_SIZE;
    const Library& l = lib();
    switch (head.nMsgType) {
    case MSG_AUTH_RESP: {
        // An empty answer counts as a refusal.
        const bool accepted = head.nDataSize >= 1 && payload[0] == 0;
        notifyConnStatus(dev->szSN, accepted ? E_CONN_STATUS_CONNECTED : E_CONN_STATUS_WRONG_TOKEN, dev->nConnMode);
        return;
    }
    case E_MSG_CONNECT_STATE: {
        int32_t status = 0;
        if (head.nDataSize >= 4) std::memcpy(&status, payload, 4);
        notifyConnStatus(dev->szSN, status, dev->nConnMode);
        return;
    }
    default:
        if (l.options.pfnRecvMsg)
            l.options.pfnRecvMsg(dev->szSN, head.nMsgType, payload, uint32_t(head.nDataSize),
                                 reinterpret_cast<const char*>(msg + offsetof(MSG_HEAD, szName)), head.nSendMode,
                                 l.options.pMsgUser);
    }
}

// Distance from pos + 1 to the next "HH0" in [pos + 1, end), or 0 when there is none.
size_t findNextHead(const uint8_t* buf, size_t pos, size_t end) {
    // The result is counted from pos itself, so a match gives at least 1 and 0 is free to mean
    // none. With "xxHH0" at pos it returns 2.
    for (size_t i = pos + 1; i + 3 <= end; ++i)
        if (buf[i] == 'H' && buf[i + 1] == 'H' && buf[i + 2] == '0') return i - pos;
    return 0;
}

// Drops garbage up to the next possible head. Returns the new position.
size_t resync(const uint8_t* buf, size_t pos, size_t end) {
    const size_t d = findNextHead(buf, pos, end);
    printLine("must find HEAD of MSG_HEAD or AV_HEAD, nFound=%d\n", int(d));
    if (d) return pos + d;
    // Keep a tail that may be the start of a head split across reads.
    size_t keep = 0;
    if (end - pos >= 2 && buf[end - 2] == 'H' && buf[end - 1] == 'H') keep = 2;
    else if (buf[end - 1] == 'H') keep = 1;
    // The caller has at least MSG_HEAD_SIZE bytes from pos and at most two are kept, so the
    // position moves forward and the parse loop cannot stall on the same garbage.
    return end - keep;
}

void skipOversize(DeviceConn* dev, uint64_t frameBytes) {
    printLine("frame of %llu bytes does not fit the receive buffer of %s; skipped\n",
              static_cast<unsigned long long>(frameBytes), dev->szSN);
    // The count includes the head, because the caller leaves pos where the frame starts. The top
    // of the parse loop then drops it, first from the bytes held and then from later reads.
    dev->nSkip = frameBytes;
}

// Consumes complete frames from the front of the record's buffer and keeps an incomplete tail for
// the next read. The caller holds recvLock, which keeps the record alive. recvRunning is read
// again before each frame, so APP_uninit need not wait for a full buffer to be worked off.
void parseFrames(DeviceConn* dev) {
    const Library& l = lib();
    uint8_t* buf = dev->pBufAV;
    const size_t held = size_t(dev->nBufAV_curPos);
    size_t pos = 0;
    while (l.recvRunning.load()) {
        if (dev->nSkip > 0) {
            // With 1000 bytes held from pos and 5000 to skip, all 1000 go now and 4000 stay in
            // nSkip for the next reads.
            const size_t d = size_t(std::min<uint64_t>(dev->nSkip, held - pos));
            pos += d;
            dev->nSkip -= d;
            if (dev->nSkip > 0) break;
        }
        const size_t avail = held - pos;
        if (avail < MSG_HEAD_SIZE || dev->hHandle < 0) break;
        uint8_t* p = buf + pos;
        const bool msg = std::memcmp(p, MSG_HEAD_MAGIC, 4) == 0;
        const bool av2 = std::memcmp(p, AV_HEAD_MAGIC, 4) == 0;
        const bool av3 = std::memcmp(p, AV_HEAD_MAGIC_LARGE, 4) == 0;
        if (msg) {
            int32_t size;
            std::memcpy(&size, p + 8, 4);
            if (size < 0) { pos = resync(buf, pos, held); continue; }
            // Summed in 64 bits, so a size near the 32-bit limit cannot wrap round and pass the
            // check below.
            const uint64_t total = uint64_t(MSG_HEAD_SIZE) + uint64_t(size);
            if (total > MAX_AV_BUF) { skipOversize(dev, total); continue; }
            // Must come before decryption. A frame left in the buffer is parsed again from its
            // head, and a second RC4 run with the same key would turn plain bytes back into cipher
            // text.
            if (avail < total) break;
            uint16_t type;
            std::memcpy(&type, p + 6, 2);
            if (type != E_MSG_CONNECT_STATE && dev->nEncryMethodOfMsg == 1 && dev->hasKey())
                rc4Crypt(dev->accessKey, dev->nKeyLen, p + MSG_HEAD_SIZE, size_t(size));
            dispatchMsg(dev, p);
            pos += size_t(total);
        } else if (av2 || av3) {
            // The two media heads hold their size at different offsets, 12 and 8.
            const uint64_t size = le32(p + (av2 ? 12 : 8));
            if (size > kImpossibleFrame) { pos = resync(buf, pos, held); continue; }
            const uint64_t total = AV_HEAD_SIZE + size;
            if (total > MAX_AV_BUF) { skipOversize(dev, total); continue; }
            if (avail < total) break;
            // Only the start of the frame is encrypted: of 5000 media bytes the first 2048 are
            // decrypted and the other 2952 are left as they came.
            if (dev->nEncryMethodOfAV == 1 && dev->hasKey())
                rc4Crypt(dev->accessKey, dev->nKeyLen, p + AV_HEAD_SIZE, size_t(std::min<uint64_t>(size, kRc4Limit)));
            if (l.options.pfnRecvAV)
                l.options.pfnRecvAV(dev->szSN, p, uint32_t(total), l.options.pAVUser, SEND_MODE_FRAMED);
            pos += size_t(total);
        } else if (dev->authRequested()) {
            pos = resync(buf, pos, held);
        } else {
            // A device that does not authenticate may send raw frames behind a 4-byte head.
            const uint32_t v = le32(p);
            // The low 24 bits are the length and the top 8 the mode passed to the callback. A
            // value of 0x01000064 means mode 1 and 100 bytes, so 104 are consumed. Unlike the
            // framed case, the callback does not get the head.
            const uint64_t size = v & 0xFFFFFFu;
            const uint64_t total = 4 + size;
            if (total > MAX_AV_BUF) { skipOversize(dev, total); continue; }
            if (avail < total) break;
            if (l.options.pfnRecvAV)
                l.options.pfnRecvAV(dev->szSN, p + 4, uint32_t(size), l.options.pAVUser, uint8_t(v >> 24));
            pos += size_t(total);
        }
    }
    // With 1000 bytes held and 900 consumed, the last 100 move to the front and the next read is
    // appended behind them. The ranges may overlap, hence memmove.
    const size_t rest = held - std::min(pos, held);
    if (rest > 0 && pos > 0) std::memmove(buf, buf + pos, rest);
    dev->nBufAV_curPos = int32_t(rest);
}

void parsePacket(DeviceConn* dev) {
    const int32_t unread = QV_GetP2PBufSizeUsed(dev->hHandle, 1);
    if (unread <= 0) return;
    if (dev->nBufAV_curPos < 0) dev->nBufAV_curPos = 0;
    const int32_t room = MAX_AV_BUF - dev->nBufAV_curPos;
    // What does not fit stays in the P2P library for a later pass. Since larger frames are
    // skipped, a full buffer holds something the parser can consume, so room comes back.
    if (room > 0) {
        int32_t want = std::min(unread, room);
        QV_Recv2(dev->hHandle, dev->pBufAV + dev->nBufAV_curPos, &want, 0);
        if (want > 0) dev->nBufAV_curPos += want;
    }
    if (dev->nBufAV_curPos >= 4) parseFrames(dev);
}

}  // namespace

// Looks at one table slot per pass and starts over after the last one. Locks are held only for
// short steps, so connects and sends can go on between them.
void threadRecv() {
    Library& l = lib();
    int next = 0;        // slot to look at in this pass
    bool busy = false;   // the current sweep met unread bytes
    uint32_t arrivals = 0;  // the P2P library's received-data count before the current sweep
    while (l.recvRunning.load()) {
        std::string sn;
        int32_t handle = -1;
        bool sweepEnded = false;
        {
            std::lock_guard table(l.tableLock);
            const StrMap* map = l.table;
            int i = next;
            while (map && i < map->capacity && !map->slots[i].inUse) ++i;
            if (!map || i >= map->capacity) {
                sweepEnded = true;
                next = 0;
            } else {
                const auto* dev = static_cast<const DeviceConn*>(map->slots[i].value);
                // Copied, because the record may be freed as soon as the table lock is released.
                sn = dev->szSN;
                handle = dev->hHandle;
                next = i + 1;
            }
        }
        if (!sweepEnded && handle >= 0) {
            const int32_t unread = QV_GetP2PBufSizeUsed(handle, 1);
            if (unread > 0) {
                // recvLock is taken before the table lock, the same order as in closeDeviceConn;
                // the reverse could deadlock the two.
                std::lock_guard recv(l.recvLock);
                DeviceConn* dev;
                {
                    std::lock_guard table(l.tableLock);
                    dev = findDevice(sn.c_str());
                }
                // The handle is compared again because the camera may have been closed and
                // connected anew since the slot was read. The table lock is free by now, so a
                // callback may call APP_send, which takes it.
                if (dev && dev->hHandle == handle) parsePacket(dev);
                busy = true;
                // next already points past this slot, so a camera with a steady stream cannot keep
                // the others from their turn.
                continue;
            }
            if (unread < 0 && isSessionError(unread)) {
                // Called without recvLock, which closeDeviceConn takes itself. A disconnect is
                // reported only if this call closed the session, so one ended meanwhile by
                // APP_disconnect is not reported twice.
                if (closeDeviceConn(sn.c_str(), handle) >= 0)
                    notifyConnStatus(sn.c_str(), E_CONN_STATUS_DISCONNECTED, 0);
            }
        }
        // A sweep that read nothing waits until bytes arrive for any session (those that came
        // during the sweep end the wait at once), at most 10 ms, so closed sessions are still seen.
        if (sweepEnded) {
            const bool wasBusy = busy;
            busy = false;
            if (!wasBusy && QV_WaitForData(&arrivals, 10) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the P2P library is down
        }
    }
}

}  // namespace orvo

using namespace orvo;

// Arguments are checked before any lock is taken. The table lock is then held until QV_Send
// returns, because all cameras share msgSendBuf and the handle must not be closed during the send.
// A media frame is built and encrypted in the caller's own buffer, so pData comes back changed;
// other data is left as it was.
extern "C" ORVO_API int32_t APP_send(const char* pSN, const char* pName, uint32_t nMsgType, uint8_t* pData,
                                     int32_t nDataSize, uint8_t nSendMode) {
    Library& l = lib();
    if (!l.initialised.load()) return APP_ERR_NOT_INIT;
    if (!validDeviceId(pSN) || (nSendMode != 0 && nSendMode != 1 && nSendMode != SEND_MODE_FRAMED))
        return APP_ERR_BAD_ARG;
    if (nDataSize < 0 || (nDataSize > 0 && !pData)) return APP_ERR_BAD_ARG;
    // The P2P head carries 24 bits of length; a framed message adds its own head.
    if (nSendMode != SEND_MODE_FRAMED && nDataSize >= (1 << 24)) return APP_ERR_BAD_ARG;
    if (nSendMode == SEND_MODE_FRAMED && nMsgType == E_MSG_AV_FRAME_TO_DEVICE) {
        // The caller's buffer must hold the whole frame its head announces.
        if (nDataSize < AV_HEAD_SIZE) return APP_ERR_BAD_ARG;
        // The encryption step below relies on this size, so one larger than the buffer would make
        // it run past the end.
        const uint64_t size = le32(pData + 12);
        if (AV_HEAD_SIZE + size > uint64_t(nDataSize)) return APP_ERR_BAD_ARG;
    }
    if (nSendMode == SEND_MODE_FRAMED && nMsgType != E_MSG_AV_FRAME_TO_DEVICE && nDataSize > MAX_AV_BUF - MSG_HEAD_SIZE)
        return APP_ERR_BAD_ARG;  // no camera could take it in one piece

    std::lock_guard table(l.tableLock);
    DeviceConn* dev = findDevice(pSN);
    if (!dev || dev->hHandle < 0) return APP_ERR_NOT_CONNECTED;

    if (nSendMode != SEND_MODE_FRAMED) return QV_Send(dev->hHandle, pData, uint32_t(nDataSize), nSendMode);

    if (nMsgType == E_MSG_AV_FRAME_TO_DEVICE) {
        std::memcpy(pData, AV_HEAD_MAGIC, 4);
        pData[offsetof(AV_HEAD, nSendMode)] = SEND_MODE_FRAMED;
        fillName(reinterpret_cast<char*>(pData + offsetof(AV_HEAD, szName)), pName);
        const uint64_t size = le32(pData + 12);
        if (dev->nEncryMethodOfAV == 1 && dev->hasKey())
            rc4Crypt(dev->accessKey, dev->nKeyLen, pData + AV_HEAD_SIZE, size_t(std::min<uint64_t>(size, kRc4Limit)));
        return QV_Send(dev->hHandle, pData, uint32_t(nDataSize), SEND_MODE_FRAMED);
    }

    const size_t need = size_t(MSG_HEAD_SIZE) + size_t(nDataSize);
    if (need > l.msgSendBufSize) {
        // If this fails the old buffer stays valid and in place. The buffer only grows, and is
        // freed by APP_uninit.
        auto* bigger = static_cast<uint8_t*>(std::realloc(l.msgSendBuf, need));
        if (!bigger) return QV_ERR_NO_MEMORY;
        l.msgSendBuf = bigger;
        l.msgSendBufSize = need;
    }
    MSG_HEAD head{};
    std::memcpy(head.magic, MSG_HEAD_MAGIC, 4);
    head.nEncryMethodOfMsg = l.options.nEncryMethodOfMsg;
    head.nEncryMethodOfAV = l.options.nEncryMethodOfAV;
    head.nMsgType = uint16_t(nMsgType);
    head.nDataSize = nDataSize;
    fillName(head.szName, pName);
    head.nSendMode = SEND_MODE_FRAMED;
    std::memcpy(l.msgSendBuf, &head, sizeof head);
    if (nDataSize > 0) std::memcpy(l.msgSendBuf + MSG_HEAD_SIZE, pData, size_t(nDataSize));
    // Encrypts the copy and leaves the head plain, since a receiver needs the type and size before
    // it can decrypt.
    if (dev->nEncryMethodOfMsg == 1 && dev->hasKey())
        rc4Crypt(dev->accessKey, dev->nKeyLen, l.msgSendBuf + MSG_HEAD_SIZE, size_t(nDataSize));
    return QV_Send(dev->hHandle, l.msgSendBuf, uint32_t(need), SEND_MODE_FRAMED);
}
