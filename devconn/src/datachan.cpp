// Channel 1, the plain data pipe (APPT_send, APPT_recv), and the MD5 export.
#include "devconn.h"

#include "QV_LinkCore.h"

#include <cstdlib>
#include <cstring>

using namespace orvo;

namespace {

// What a channel-1 send needs of a record, copied under the table lock so that a close on
// another thread cannot pull the record away mid-send.
struct SendTarget {
    int32_t handle = -1;
    bool encrypt = false;
    int32_t keyLen = 0;
    uint8_t key[kKeyMax];

    // Wipes the key copy on every return path; the volatile pointer keeps the compiler from
    // dropping writes to memory that is about to end.
    ~SendTarget() {
        volatile uint8_t* k = key;
        for (int i = 0; i < kKeyMax; ++i) k[i] = 0;
    }
};

// Returns the session handle or a negative error. Pass a null target when the handle alone is
// enough; no key is copied then.
int32_t lookupHandle(const char* sn, SendTarget* target) {
    Library& l = lib();
    std::lock_guard table(l.tableLock);
    DeviceConn* dev = findDevice(sn);
    if (!dev || dev->hHandle < 0) return APP_ERR_NOT_CONNECTED;
    if (target) {
        target->handle = dev->hHandle;
        // Both the media method and a present key are required; otherwise the payload goes out as
        // it is.
        target->encrypt = dev->nEncryMethodOfAV == 1 && dev->hasKey();
        target->keyLen = dev->nKeyLen;
        std::memcpy(target->key, dev->accessKey, size_t(dev->nKeyLen));
    }
    return dev->hHandle;
}

}  // namespace

extern "C" {

ORVO_API int32_t APPT_send(const char* pSN, const uint8_t* pData, uint32_t nDataSize, uint8_t nType) {
    Library& l = lib();
    if (!l.initialised.load()) return APP_ERR_NOT_INIT;
    if (!validDeviceId(pSN)) return APP_ERR_BAD_ARG;
    // The 4-byte head carries 24 bits of size; the type byte takes the top byte.
    if (nDataSize >= (1u << 24) || (nDataSize > 0 && !pData)) return APP_ERR_BAD_ARG;
    SendTarget target;
    const int32_t found = lookupHandle(pSN, &target);
    if (found < 0) return found;

    // Guards the one shared buffer from growth until the send returns, so channel-1 sends of all
    // cameras take turns. The table lock is already released here, so a slow send does not hold up
    // lookups.
    std::lock_guard move(l.moveLock);
    const size_t need = size_t(nDataSize) + 4;
    if (need > l.moveBufSize) {
        // The result is kept apart so that on failure moveBuf and its size still describe the old
        // block.
        auto* bigger = static_cast<uint8_t*>(std::realloc(l.moveBuf, need));
        if (!bigger) return QV_ERR_NO_MEMORY;
        l.moveBuf = bigger;
        l.moveBufSize = need;
    }
    uint8_t* block = l.moveBuf;
    // Size in the low three bytes, type in the top one: 300 bytes of type 2 give 2C 01 00 02.
    block[0] = uint8_t(nDataSize);
    block[1] = uint8_t(nDataSize >> 8);
    block[2] = uint8_t(nDataSize >> 16);
    block[3] = nType;
    if (nDataSize > 0) {
        // Encryption works on this copy, so the caller's data stays untouched; the head stays
        // plain, and bytes beyond kRc4Limit do too.
        std::memcpy(block + 4, pData, nDataSize);
        if (target.encrypt)
            rc4Crypt(target.key, target.keyLen, block + 4, std::min<size_t>(nDataSize, kRc4Limit));
    }
    return QV_SendWithChannel(target.handle, QV_CHANNEL_DATA, block, int32_t(need));
}

ORVO_API int32_t APPT_recv(const char* pSN, uint8_t* pBuf, int32_t* pLen, int32_t nTimeout, uint8_t* pType) {
    if (!lib().initialised.load()) return APP_ERR_NOT_INIT;
    if (!validDeviceId(pSN)) return APP_ERR_BAD_ARG;
    const int32_t handle = lookupHandle(pSN, nullptr);
    if (handle < 0) return handle;
    // The count query must come before the argument check, which would refuse its null pointers.
    if (!pBuf && !pLen && nTimeout == 0) return QV_GetP2PBufSizeUsedWithChannel(handle, QV_CHANNEL_DATA, 1);
    // A negative timeout is refused because the unsigned cast below would turn -1 into 4294967295.
    if (!pBuf || !pLen || nTimeout < 0) return APP_ERR_BAD_ARG;
    return QV_RecvWithChannel(handle, QV_CHANNEL_DATA, pBuf, pLen, uint32_t(nTimeout), pType);
}

ORVO_API int32_t UTI_md5(const uint8_t* pData, int32_t nLen, uint8_t* pOut) {
    // A null pData is refused even with length 0; a valid pointer with length 0 gives the digest
    // of the empty message.
    if (!pData || !pOut || nLen < 0) return -1;
    md5Digest(pData, size_t(nLen), pOut);
    return 0;
}

}  // extern "C"
