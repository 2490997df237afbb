// Life cycle, the device table and the connect thread: APP_init, APP_uninit, APP_setServInfo,
// APP_connect, APP_disconnect, and the token authentication that follows a connect.
#include "devconn.h"

#include "QV_LinkCore.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvo {

namespace {

// Made once and never destroyed: a host may exit without APP_uninit while the receive and
// connect threads run; destroying their thread handles would abort the process, and the threads
// go on using this state until the process is gone.
Library& gLib = *new Library;

constexpr int32_t kApiVersion = 0x01001000;

void freeDevice(DeviceConn* dev) {
    if (dev->connThread.joinable()) dev->connThread.join();
    std::free(dev->pBufAV);
    std::free(dev->pAVSendBuf);
    std::free(dev->pDecryptBuf);
    // The access key and the authentication block never outlive the record.
    volatile uint8_t* k = dev->accessKey;
    for (int i = 0; i < kKeyMax; ++i) k[i] = 0;
    volatile uint8_t* a = dev->authBlock;
    for (int i = 0; i < kAuthBlockSize; ++i) a[i] = 0;
    delete dev;
}

// Stores what APP_connect hands over: LAN address, authentication block, key and mode bits.
// A missing or empty key clears the whole key field, so no byte of an earlier key survives.
void storeConnectArgs(DeviceConn* dev, const uint8_t* key, int32_t keyLen, const uint8_t* auth, uint32_t flag,
                      const char* lanIp) {
    std::memset(dev->szLanIp, 0, sizeof dev->szLanIp);
    if (lanIp) std::memcpy(dev->szLanIp, lanIp, std::strlen(lanIp));
    std::memcpy(dev->authBlock, auth, kAuthBlockSize);
    std::memset(dev->accessKey, 0, sizeof dev->accessKey);
    if (key && keyLen > 0) {
        std::memcpy(dev->accessKey, key, size_t(keyLen));
        dev->nKeyLen = keyLen;
    } else {
        dev->nKeyLen = 0;
    }
    dev->nFlag = flag;
}

DeviceConn* newDevice(const char* sn) {
    auto* dev = new (std::nothrow) DeviceConn{};
    if (!dev) return nullptr;
    dev->pBufAV = static_cast<uint8_t*>(std::malloc(MAX_AV_BUF));
    dev->pAVSendBuf = static_cast<uint8_t*>(std::malloc(kScratchSize));
    dev->pDecryptBuf = static_cast<uint8_t*>(std::malloc(kScratchSize));
    if (!dev->pBufAV || !dev->pAVSendBuf || !dev->pDecryptBuf) {
        freeDevice(dev);
        return nullptr;
    }
    std::memcpy(dev->szSN, sn, std::strlen(sn));
    dev->hHandle = -1;
    dev->nEncryMethodOfMsg = gLib.options.nEncryMethodOfMsg;
    dev->nEncryMethodOfAV = gLib.options.nEncryMethodOfAV;
    return dev;
}

// Breaks a pending connect of the record and waits until its connect thread has left it. The
// break is repeated at every poll: a thread that had not yet entered QV_Connect when the first
// one went out would otherwise run its whole attempt.
void waitConnectThread(DeviceConn* dev) {
    while (dev->bConnThreadRunning.load()) {
        QV_Connect_Break_By(dev->szSN);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    { std::lock_guard hold(dev->lock); }
    if (dev->connThread.joinable()) dev->connThread.join();
}

void threadConnect(DeviceConn* dev) {
    std::lock_guard hold(dev->lock);
    {
        std::lock_guard start(dev->startLock);
        dev->bConnThreadStarted = true;
    }
    dev->connThreadStart.notify_all();
    if (gLib.recvRunning.load() && dev->hHandle < 0) {
        notifyConnStatus(dev->szSN, E_CONN_STATUS_CONNECTING, 0);
        // APP_connect may store new arguments (under the table lock) while this attempt runs; the
        // attempt takes the mode bits and LAN address as they are now, the authentication that
        // follows takes the newest block and key.
        uint32_t flag;
        char lanIp[kLanIpMax + 1];
        {
            std::lock_guard table(gLib.tableLock);
            flag = dev->nFlag;
            std::memcpy(lanIp, dev->szLanIp, sizeof lanIp);
        }
        const int32_t h = QV_Connect(dev->szSN, 0, kConnectTimeoutSec, flag, lanIp);
        if (h < 0) {
            notifyConnStatus(dev->szSN, h == QV_ERR_OFFLINE ? E_CONN_STATUS_OFFLINE : E_CONN_STATUS_FAILED,
                             dev->nConnMode);
        } else {
            {
                std::lock_guard table(gLib.tableLock);
                dev->hHandle = h;
            }
            QV_SessionInfo info{};
            QV_CheckSessionInfo(h, &info);
            dev->nConnMode = info.bRelay ? E_CONN_MODE_RELAY : E_CONN_MODE_P2P;
            if (!dev->authRequested())
                notifyConnStatus(dev->szSN, E_CONN_STATUS_CONNECTED, dev->nConnMode);
            else
                sendAuthRequest(dev->szSN, dev->authBlock);
        }
    }
    dev->bConnThreadRunning = false;
}

}  // namespace

Library& lib() { return gLib; }

void printLine(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
    std::fflush(stdout);
}

bool validDeviceId(const char* sn) {
    if (!sn) return false;
    const size_t n = strnlen(sn, kSnMax + 1);
    return n >= 1 && n <= size_t(kSnMax);
}

DeviceConn* findDevice(const char* sn) {
    if (!gLib.table) return nullptr;
    void* v = nullptr;
    return StrMap_Get(gLib.table, sn, &v) == 0 ? static_cast<DeviceConn*>(v) : nullptr;
}

void notifyConnStatus(const char* sn, int32_t status, uint8_t mode) {
    if (!gLib.options.pfnRecvMsg) return;
    ConnStatus st{};
    st.nStatus = status;
    st.nConnMode = mode;
    gLib.options.pfnRecvMsg(sn, E_MSG_CONNECT_STATE, reinterpret_cast<const uint8_t*>(&st), sizeof st, nullptr,
                            SEND_MODE_FRAMED, gLib.options.pMsgUser);
}

void createConnThread(DeviceConn* dev) {
    if (dev->bConnThreadRunning.load()) return;
    if (dev->connThread.joinable()) dev->connThread.join();  // the last attempt has ended
    dev->bConnThreadRunning = true;
    dev->bConnThreadStarted = false;
    try {
        dev->connThread = std::thread(threadConnect, dev);
    } catch (...) {
        dev->bConnThreadRunning = false;
        return;
    }
    // At most 100 ms, ended by the thread's first step: APP_connect runs on its caller's thread,
    // one connect after another for a whole account, and a wait in 10 ms steps made each take 10 ms.
    std::unique_lock start(dev->startLock);
    dev->connThreadStart.wait_for(start, std::chrono::milliseconds(100),
                                  [dev] { return dev->bConnThreadStarted.load(); });
}

int32_t sendAuthRequest(const char* sn, uint8_t* block) {
    // The request is a framed message like any command; the block is copied, never changed.
    return APP_send(sn, nullptr, MSG_AUTH_REQ, block, kAuthBlockSize, SEND_MODE_FRAMED);
}

int32_t closeDeviceConn(const char* sn, int32_t expectedHandle) {
    std::lock_guard recv(gLib.recvLock);
    DeviceConn* dev;
    {
        std::lock_guard table(gLib.tableLock);
        dev = findDevice(sn);
        if (!dev || (expectedHandle >= 0 && dev->hHandle != expectedHandle)) return -1;
    }
    waitConnectThread(dev);
    std::lock_guard table(gLib.tableLock);
    const int32_t handle = dev->hHandle;
    if (handle >= 0) QV_Close(handle);
    dev->hHandle = -1;
    dev->nBufAV_curPos = 0;
    StrMap_Remove(gLib.table, dev->szSN);
    freeDevice(dev);
    return handle;
}

}  // namespace orvo

using namespace orvo;

extern "C" {

ORVO_API int32_t APP_getAPIVersion(void) {
    printLine("QV_LinkCore v%08X \n", QV_GetAPIVersion());
    return kApiVersion;
}

ORVO_API int32_t APP_init(const AppOptions* pOptions) {
    if (gLib.initialised.load()) return 0;
    if (!pOptions) return APP_ERR_BAD_ARG;
    gLib.options = *pOptions;
    gLib.recvStarted = false;
    gLib.recvRunning = false;
    gLib.table = StrMap_New(kTableSlots);
    gLib.moveBuf = static_cast<uint8_t*>(std::malloc(MAX_AV_BUF));
    gLib.moveBufSize = MAX_AV_BUF;
    gLib.msgSendBuf = static_cast<uint8_t*>(std::malloc(kScratchSize));
    gLib.msgSendBufSize = kScratchSize;
    if (!gLib.table || !gLib.moveBuf || !gLib.msgSendBuf) {
        if (gLib.table) StrMap_FreeAllWith(gLib.table, [](void*) {});
        std::free(gLib.moveBuf);
        std::free(gLib.msgSendBuf);
        gLib.table = nullptr;
        gLib.moveBuf = gLib.msgSendBuf = nullptr;
        return APP_ERR_NOT_INIT;
    }
    QV_Initialize();
    if (!lanSearchInitialised()) lanSearchInit();
    gLib.initialised = true;
    return 0;
}

ORVO_API void APP_uninit(void) {
    if (!gLib.initialised.exchange(false)) return;
    gLib.recvRunning = false;
    if (gLib.recvThread.joinable()) gLib.recvThread.join();
    {
        // Every connect attempt is broken off and waited for; nothing is reported.
        std::lock_guard recv(gLib.recvLock);
        for (int i = 0; i < gLib.table->capacity; ++i) {
            StrMapSlot& slot = gLib.table->slots[i];
            if (slot.inUse) waitConnectThread(static_cast<DeviceConn*>(slot.value));
        }
        std::lock_guard table(gLib.tableLock);
        StrMap_FreeAllWith(gLib.table, [](void* v) { freeDevice(static_cast<DeviceConn*>(v)); });
        gLib.table = nullptr;
    }
    QV_DeInitialize();
    std::free(gLib.moveBuf);
    std::free(gLib.msgSendBuf);
    gLib.moveBuf = gLib.msgSendBuf = nullptr;
    gLib.moveBufSize = gLib.msgSendBufSize = 0;
    if (lanSearchInitialised()) lanSearchRelease();
}

ORVO_API int32_t APP_setServInfo(const char* pSN, const char* pServers) {
    if (!gLib.initialised.load()) return APP_ERR_NOT_INIT;
    if (!validDeviceId(pSN)) return APP_ERR_BAD_ARG;
    return QV_SetServInfo(pSN, pServers);
}

ORVO_API int32_t APP_connect(const char* pSN, const uint8_t* pKey, int32_t nKeyLen, const uint8_t* pAuth,
                             uint32_t nFlag, const char* pLocalIpOfDev) {
    if (!gLib.initialised.load()) return APP_ERR_NOT_INIT;
    if (!validDeviceId(pSN) || !pAuth || nKeyLen < 0 || nKeyLen > kKeyMax) return APP_ERR_BAD_ARG;
    if (pLocalIpOfDev && strnlen(pLocalIpOfDev, kLanIpMax + 1) > size_t(kLanIpMax)) return APP_ERR_BAD_ARG;

    std::lock_guard table(gLib.tableLock);
    if (!gLib.recvStarted.load()) {
        gLib.recvStarted = true;
        gLib.recvRunning = true;
        try {
            gLib.recvThread = std::thread(threadRecv);
        } catch (...) {
            gLib.recvRunning = false;  // no attempt runs until the library is initialised again
        }
    }
    DeviceConn* dev = findDevice(pSN);
    if (dev) {
        if (dev->hHandle >= 0) return APP_ERR_ALREADY_CONNECTED;
        // Stored in every case: an attempt under way authenticates with what was handed last.
        storeConnectArgs(dev, pKey, nKeyLen, pAuth, nFlag, pLocalIpOfDev);
        createConnThread(dev);
        return 0;
    }
    dev = newDevice(pSN);
    if (!dev) return APP_ERR_BAD_ARG;
    storeConnectArgs(dev, pKey, nKeyLen, pAuth, nFlag, pLocalIpOfDev);
    if (StrMap_Put(gLib.table, dev->szSN, dev) != 0) {
        freeDevice(dev);
        return APP_ERR_BAD_ARG;
    }
    createConnThread(dev);
    return 0;
}

ORVO_API int32_t APP_disconnect(const char* pSN) {
    if (!gLib.initialised.load()) return APP_ERR_NOT_INIT;
    if (!validDeviceId(pSN)) return APP_ERR_BAD_ARG;
    if (closeDeviceConn(pSN) >= 0) notifyConnStatus(pSN, E_CONN_STATUS_DISCONNECTED, 0);
    return 0;
}

ORVO_API int32_t testStart(const char* pServArea) { return QV_testStart(pServArea); }
ORVO_API int32_t testStop(void) { return QV_testStop(); }

}  // extern "C"
