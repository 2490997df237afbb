// Internal state of the device connection library: the library-wide state, the per-camera record
// and the functions the library's files share.
#pragma once

#include "Orvo_API.h"
#include "strmap.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace orvo {

constexpr int kSnMax = 19;        // device id characters a record holds
constexpr int kLanIpMax = 31;     // LAN address characters a record holds
constexpr int kKeyMax = 256;      // access key bytes
constexpr int kAuthBlockSize = 32;
constexpr int kAuthFlagOffset = 24;
constexpr int kScratchSize = 2048;
constexpr int kRc4Limit = 2048;   // media and channel-1 encryption covers at most this many bytes
constexpr int kTableSlots = 256;
constexpr int kConnectTimeoutSec = 15;

struct DeviceConn {
    char szSN[kSnMax + 1];
    int32_t nKeyLen;
    char szLanIp[kLanIpMax + 1];
    uint8_t authBlock[kAuthBlockSize];
    uint8_t accessKey[kKeyMax];
    int32_t hHandle;
    uint32_t nFlag;
    uint8_t nConnMode;
    uint8_t nEncryMethodOfMsg;
    uint8_t nEncryMethodOfAV;
    std::atomic<bool> bConnThreadRunning;
    int32_t nBufAV_curPos;
    uint8_t* pBufAV;
    uint8_t* pAVSendBuf;
    uint8_t* pDecryptBuf;
    std::mutex lock;                  // held by the connect thread for its whole run
    std::atomic<bool> bConnThreadStarted;
    std::mutex startLock;             // with connThreadStart: wakes createConnThread at the start
    std::condition_variable connThreadStart;
    std::thread connThread;
    uint64_t nSkip;                   // bytes of an oversize frame still to be dropped

    bool hasKey() const { return nKeyLen > 0 && accessKey[0] != 0; }
    bool authRequested() const { return authBlock[kAuthFlagOffset] != 0; }
};

struct Library {
    std::atomic<bool> initialised{false};
    AppOptions options{};
    StrMap* table = nullptr;

    std::atomic<bool> recvStarted{false};
    std::atomic<bool> recvRunning{false};
    std::thread recvThread;

    uint8_t* moveBuf = nullptr;       // channel-1 blocks are assembled here
    size_t moveBufSize = 0;
    uint8_t* msgSendBuf = nullptr;    // framed messages are assembled here
    size_t msgSendBufSize = 0;

    std::mutex tableLock;             // table, every record's hHandle, msgSendBuf
    std::mutex recvLock;              // the receive thread's parse step; a whole close
    std::mutex moveLock;              // moveBuf
};

Library& lib();

// Status report (message 153) through the message callback, if one is set.
void notifyConnStatus(const char* sn, int32_t status, uint8_t mode);
// Finds the record of an id; the caller holds the table lock.
DeviceConn* findDevice(const char* sn);
// The one way a record ends. With expectedHandle >= 0 the record is closed only while its session
// is still that handle (so a newer session of the same camera is never closed). Returns the
// handle the record had, or -1 when nothing was closed.
int32_t closeDeviceConn(const char* sn, int32_t expectedHandle = -1);
// Starts a connect attempt for a record unless one runs; the caller holds the table lock.
void createConnThread(DeviceConn* dev);
int32_t sendAuthRequest(const char* sn, uint8_t* block);
// The receive thread (started by the first APP_connect).
void threadRecv();
// Checks a device id the way every export does: present, 1 to 19 characters.
bool validDeviceId(const char* sn);

// RC4 with a fresh key schedule for every message, frame or block.
void rc4Crypt(const uint8_t* key, int keyLen, uint8_t* data, size_t len);
void md5Digest(const uint8_t* data, size_t len, uint8_t out[16]);

// LAN search (own socket, independent of the sessions).
void lanSearchInit();
void lanSearchRelease();
bool lanSearchInitialised();

// Writes a line to standard output (the few lines the library prints).
void printLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace orvo
