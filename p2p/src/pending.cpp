// Default definitions of the parts of the library that live in their own modules (connect,
// listen, channels, streams, relay node). Each is a weak symbol: the module's own definition
// replaces it at link time. Until then each export answers with the code a caller would get
// from a library that cannot open a session.
#include "send.h"
#include "servinfo.h"
#include "session.h"

#include <cstring>

#define QV_WEAK __attribute__((weak))

extern "C" {

QV_WEAK QV_API int32_t QV_Connect(const char* pDID, uint16_t, uint32_t, uint32_t nFlag, const char* pLocalIpOfDev)
{
    if (!pDID || nFlag == 0)
        return QV_ERR_BAD_ARG;
    if (nFlag == QV_CONNECT_LAN && (!pLocalIpOfDev || !*pLocalIpOfDev))
        return QV_ERR_BAD_ARG;
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    if (strnlen(pDID, 64) > 63)
        return QV_ERR_BAD_ID;
    std::lock_guard<std::mutex> lock(gLock);
    if (!KORD_ServTable_Find(gGlobal.pServInfoMap, pDID))
        return QV_ERR_NO_SERVER;
    return QV_ERR_TIMEOUT;
}

QV_WEAK QV_API int32_t QV_Listen(const char* pDID, uint16_t, uint32_t nFlagAndTimeout)
{
    if (!pDID)
        return QV_ERR_BAD_ARG;
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    uint32_t t = nFlagAndTimeout & 0xFFFFFF;
    if (t < 1 || t > 86400)
        return QV_ERR_BAD_ARG;
    return QV_ERR_TIMEOUT;
}

QV_WEAK QV_API void QV_ListenBreak(void)
{
    if (!gGlobal.bInitialized.load())
        return;
    gGlobal.bListenAbort.store(1);
    gGlobal.nListenTimeout.store(0);
}

QV_WEAK QV_API int32_t QV_CheckSessionInfo(int32_t nSession, QV_SessionInfo* pInfo)
{
    if (!pInfo)
        return QV_ERR_BAD_ARG;
    QV_SessionInfo sum;
    std::memset(&sum, 0, sizeof sum);
    int rc = KORD_CheckHandle(nSession);
    if (rc == 0)
        rc = KORD_SessionEndCode(gSession[nSession]);
    if (rc == 0) {
        const KORD_Session& s = gSession[nSession];
        sum.skt = s.skt.load();
        sum.bDevice = s.bDevice.load();
        sum.bRelay = s.bRelay.load();
        uint32_t t = s.tConnected.load();
        sum.nConnectedSec = t ? KORD_NowSec() - t : 0;
        KORD_SockaddrImage(s.RemoteAddr.load(), sum.RemoteAddr);
        KORD_SockaddrImage(s.MyLocalAddr.load(), sum.MyLocalAddr);
        KORD_SockaddrImage(s.MyWanAddr.load(), sum.MyWanAddr);
        std::memcpy(sum.DID, s.DID, sizeof sum.DID);
    }
    std::memcpy(pInfo, &sum, sizeof sum);
    return rc;
}

QV_WEAK QV_API int32_t QV_Connect_Break_By(const char* pDID)
{
    if (!pDID)
        return QV_ERR_BAD_ARG;
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    std::lock_guard<std::mutex> lock(gLock);
    ServInfoRecord* rec = KORD_ServTable_Find(gGlobal.pServInfoMap, pDID);
    if (!rec)
        return QV_ERR_NO_SERVER;
    uint16_t h = rec->nSessionHandle;
    // Only a record that is still connecting for this very id: a reused record is left alone.
    if (h < kMaxSessions) {
        KORD_Session& s = gSession[h];
        if (s.skt.load() != kSktFree && !s.bConnected.load() && std::strncmp(s.DID, pDID, sizeof s.DID) == 0)
            s.bConnectBreak.store(1);
    }
    return 0;
}

QV_WEAK QV_API int32_t QV_Close(int32_t nSession)
{
    if (nSession < 0)
        return 0;
    int rc = KORD_CheckHandle(nSession);
    if (rc != 0)
        return rc;
    {
        std::lock_guard<std::mutex> lock(gLock);
        gSession[nSession].bLocalClosed.store(1);
        gSession[nSession].bClosing.store(1);
    }
    KORD_Close(nSession);
    return 0;
}

QV_WEAK QV_API int32_t QV_Send(int32_t nSession, const void* pData, uint32_t nLen, uint8_t)
{
    if (!pData || nLen == 0)
        return QV_ERR_BAD_ARG;
    int rc = KORD_CheckHandle(nSession);
    return rc ? rc : QV_ERR_BAD_HANDLE;
}

QV_WEAK QV_API int32_t QV_SendWithChannel(int32_t nSession, uint8_t nChannel, const void* pData, int32_t nLen)
{
    if (nChannel == 0 || nChannel >= kChannels || !pData || nLen <= 0)
        return QV_ERR_BAD_ARG;
    int rc = KORD_CheckHandle(nSession);
    return rc ? rc : QV_ERR_BAD_HANDLE;
}

QV_WEAK QV_API int32_t QV_Recv(int32_t nSession, void* pBuf, int32_t* pLen, uint32_t, uint8_t* pType)
{
    if (pType)
        *pType = 0;
    if (!pBuf || !pLen)
        return QV_ERR_BAD_ARG;
    *pLen = 0;
    int rc = KORD_CheckHandle(nSession);
    return rc ? rc : QV_ERR_BAD_HANDLE;
}

QV_WEAK QV_API int32_t QV_Recv2(int32_t nSession, void* pBuf, int32_t* pLen, uint32_t)
{
    if (!pBuf || !pLen || *pLen < 1)
        return QV_ERR_BAD_ARG;
    *pLen = 0;
    int rc = KORD_CheckHandle(nSession);
    return rc ? rc : QV_ERR_BAD_HANDLE;
}

QV_WEAK QV_API int32_t QV_RecvWithChannel(int32_t nSession, uint8_t nChannel, void* pBuf, int32_t* pLen, uint32_t,
                                          uint8_t* pType)
{
    if (nChannel == 0 || nChannel >= kChannels || !pBuf || !pLen)
        return QV_ERR_BAD_ARG;
    if (pType)
        *pType = 0;
    *pLen = 0;
    int rc = KORD_CheckHandle(nSession);
    return rc ? rc : QV_ERR_BAD_HANDLE;
}

QV_WEAK QV_API int32_t QV_GetP2PBufSizeUsed(int32_t nSession, int32_t)
{
    int rc = KORD_CheckHandle(nSession);
    return rc ? rc : QV_ERR_BAD_HANDLE;
}

QV_WEAK QV_API int32_t QV_GetP2PBufSizeUsedWithChannel(int32_t nSession, uint8_t nChannel, int32_t)
{
    if (nChannel == 0 || nChannel >= kChannels)
        return QV_ERR_BAD_ARG;
    int rc = KORD_CheckHandle(nSession);
    return rc ? rc : QV_ERR_BAD_HANDLE;
}

}  // extern "C"

// Closes the socket and frees the record after telling the peer; the channel module's own close
// also drains the channels and stops their threads.
QV_WEAK int KORD_Close(int h)
{
    int rc = KORD_CheckHandle(h);
    if (rc != 0)
        return rc;
    KORD_Session& s = gSession[h];
    s.bLocalClosed.store(1);
    int skt = s.skt.load();
    if (skt >= 0)
        KORD_Send_MSG_CLOSE(skt, s.RemoteAddr.load());
    s.bClosing.store(1);
    if (s.hthread_recv_DRW.joinable())
        s.hthread_recv_DRW.join();
    if (s.hthread_send_DRW.joinable())
        s.hthread_send_DRW.join();
    KORD_ReleaseSession(h);
    return 0;
}

QV_WEAK void KORD_StartSuperDevice(int h)
{
    (void)h;  // the relay-node role is never enabled without its module
}

QV_WEAK void KORD_StopSuperDevice()
{
}
