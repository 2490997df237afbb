// Library lifecycle, the session table, handles and the diagnostic exports.
#include "session.h"

#include "servinfo.h"
#include "strmap.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The table and the global state are made once and never destroyed: a process may exit without
// de-initialising while session threads still run. Destroying their thread handles would abort
// the process, and the threads go on using this state until the process is gone.
KORD_Session (&gSession)[kMaxSessions] = *new KORD_Session[1][kMaxSessions];
KORD_Global& gGlobal = *new KORD_Global;
std::mutex gLock;
// So is the readable signal: destroying a condition variable waits until its waiters have left,
// and a device library's receive thread that waits 10 ms at a time in a loop came straight back
// in, so an exit with it running could wait for ever.
KORD_ReadSignal& gReadable = *new KORD_ReadSignal;
std::mutex gSendLock;

namespace {

// How long de-initialisation waits for running connects and listens to notice the abort flags.
// A connect checks them every 10 ms step; a listen within 100 ms.
constexpr uint32_t kDeInitWaitMs = 5000;

}  // namespace

void KORD_Session::Reset()
{
    RemoteAddr.store(NetAddr{});
    MyLocalAddr.store(NetAddr{});
    MyWanAddr.store(NetAddr{});
    tConnected.store(0);
    for (auto* f : {&bDevice, &bRelay, &bStopProto, &bClosing, &bConnected, &bTimeout, &bPeerClosed,
                    &bLocalClosed, &bNoMemory, &bListReqSent, &bConnectBreak, &nDRWAlgoRemote, &bPacedChannels,
                    &ePacketRole})
        f->store(0);
    nRlyPortTick.store(0);
    nPumpInterval.store(0);
    nLastPumpTick.store(0);
    for (auto& a : P2PAddr)
        a = NetAddr{};
    RLYAddr.store(NetAddr{});
    nP2PReqResult.store(1);
    nDevLgnResult.store(1);
    RLYReqResult.store(0);
    std::memset(szPrefix, 0, sizeof szPrefix);
    std::memset(DID, 0, sizeof DID);
    nSerial = 0;
    MagicWord.store(0);
    for (auto& r : KnownRelays)
        r.store(NetAddr{});
    nKnownRelays.store(0);
}

void KORD_Trace(int level, const char* fmt, ...)
{
    // Diagnostics are discarded; the sink exists so that every line has one place to go.
    (void)level;
    (void)fmt;
}

void KORD_CopyField(char* dst, size_t size, const char* src)
{
    std::memset(dst, 0, size);
    if (src)
        std::memcpy(dst, src, strnlen(src, size - 1));
}

int KORD_CheckHandle(int h)
{
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;
    if (static_cast<unsigned>(h) >= static_cast<unsigned>(kMaxSessions))
        return QV_ERR_BAD_HANDLE;
    if (gSession[h].skt.load() == kSktFree)
        return QV_ERR_BAD_HANDLE;
    return 0;
}

int KORD_SessionEndCode(const KORD_Session& s)
{
    if (s.bLocalClosed.load())
        return QV_ERR_LOCAL_CLOSED;
    if (s.bNoMemory.load())
        return QV_ERR_NO_MEMORY;
    if (s.bTimeout.load())
        return QV_ERR_IDLE_TIMEOUT;
    if (s.bPeerClosed.load())
        return QV_ERR_PEER_CLOSED;
    return 0;
}

int KORD_ReserveSessionLocked()
{
    for (int n = 1; n <= kMaxSessions; ++n) {
        int h = (gGlobal.nLastSession + n + kMaxSessions) % kMaxSessions;
        KORD_Session& s = gSession[h];
        if (s.skt.load() != kSktFree)
            continue;
        gGlobal.nLastSession = h;
        s.Reset();
        s.nGeneration.fetch_add(1);
        s.skt.store(kSktReserved);
        return h;
    }
    return QV_ERR_NO_SESSION;
}

void KORD_ReleaseSession(int h)
{
    if (static_cast<unsigned>(h) >= static_cast<unsigned>(kMaxSessions))
        return;
    KORD_Session& s = gSession[h];
    int skt = s.skt.load();
    if (skt >= 0)
        KORD_CloseSocket(skt);
    std::lock_guard<std::mutex> lock(gLock);
    s.Reset();
    s.skt.store(kSktFree);
}

void KORD_AddKnownRelay(KORD_Session& s, const NetAddr& addr)
{
    if (addr.ip == 0 || KORD_IsKnownRelay(s, addr.ip))
        return;
    uint8_t n = s.nKnownRelays.load();
    if (n >= kMaxKnownRelays)
        return;
    s.KnownRelays[n].store(addr);
    s.nKnownRelays.store(uint8_t(n + 1));
}

bool KORD_IsKnownRelay(const KORD_Session& s, uint32_t ip)
{
    if (ip == 0)
        return false;
    if (s.RLYAddr.load().ip == ip)
        return true;
    uint8_t n = s.nKnownRelays.load();
    for (uint8_t i = 0; i < n && i < kMaxKnownRelays; ++i) {
        if (s.KnownRelays[i].load().ip == ip)
            return true;
    }
    return false;
}

bool KORD_IsServer(const KORD_Session& s, uint32_t ip)
{
    if (ip == 0)
        return false;
    for (const auto& a : s.P2PAddr) {
        if (a.ip == ip)
            return true;
    }
    return false;
}

// --- exports ---

extern "C" QV_API uint32_t QV_GetAPIVersion(void)
{
    return QV_API_VERSION;
}

extern "C" QV_API int32_t QV_Initialize(void)
{
    std::lock_guard<std::mutex> lock(gLock);
    if (gGlobal.bInitialized.load())
        return 0;
    StrMap* table = KORD_ServTable_New();
    if (!table)
        return QV_ERR_NO_MEMORY;  // stay uninitialised
    gGlobal.nLastProbeSec.store(0);
    gGlobal.nProbeGate.store(1);
    gGlobal.pServInfoMap = table;
    for (auto& s : gSession) {
        s.Reset();
        s.skt.store(kSktFree);
    }
    gGlobal.gNetInfo.MyLanIP.store(0);
    gGlobal.gNetInfo.MyWanIP.store(0);
    gGlobal.gNetInfo.node.bRoleEnabled.store(0);
    gGlobal.bConnectAbort.store(0);
    gGlobal.bListenAbort.store(0);
    gGlobal.bInitialized.store(1);
    return 0;
}

namespace {

int DeInitialize()
{
    if (gGlobal.bInitialized.load()) {
        gGlobal.bListenAbort.store(1);
        gGlobal.nListenTimeout.store(0);
        gGlobal.bConnectAbort.store(1);
    }
    if (!gGlobal.bInitialized.load())
        return QV_ERR_NOT_INIT;

    // Let running connects and listens see the abort and give their records back, so that only
    // open sessions are left to close and no socket has two owners.
    for (uint32_t waited = 0; gGlobal.nActiveCalls.load() > 0 && waited < kDeInitWaitMs; waited += 10)
        KORD_SleepMs(10);

    // A record still held by a connect or listen that outlived the wait stays with its owner.
    bool callsLeft = gGlobal.nActiveCalls.load() > 0;
    for (int h = 0; h < kMaxSessions; ++h) {
        if (gSession[h].skt.load() >= 0 && (gSession[h].bConnected.load() || !callsLeft))
            KORD_Close(h);
    }

    gGlobal.gNetInfo.node.bRoleEnabled.store(0);
    KORD_StopSuperDevice();

    std::lock_guard<std::mutex> lock(gLock);
    if (!gGlobal.bInitialized.exchange(0))
        return QV_ERR_NOT_INIT;  // a concurrent de-initialisation finished first
    KORD_ServTable_Free(gGlobal.pServInfoMap);
    gGlobal.pServInfoMap = nullptr;
    return 0;
}

}  // namespace

extern "C" QV_API int32_t QV_DeInitialize(void)
{
    return DeInitialize();
}

extern "C" QV_API int32_t QV_testStop(void)
{
    DeInitialize();
    return 0;
}

extern "C" QV_API void QV_SetLogPath(const char* pPath)
{
    if (!pPath)
        return;
    std::lock_guard<std::mutex> lock(gLock);
    KORD_CopyField(gGlobal.szLogPath, sizeof gGlobal.szLogPath, pPath);  // cut to 255 characters
}

extern "C" QV_API void QV_DebugTrace(const char* pFormat, ...)
{
    (void)pFormat;
}

extern "C" QV_API int32_t QV_testStart(const char* pServArea)
{
    int n = std::printf("1 kord_testStart, pServArea=%s \n", pServArea ? pServArea : "(null)");
    std::fflush(stdout);
    return n;
}
