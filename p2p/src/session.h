// The session table, the library's global state and the two locks.
//
// Threading rules:
//  - gLock guards reserving and releasing records, the flags the exports set on a session, the
//    server table, the channel packet lists and each request pass of a connect.
//  - gSendLock keeps a channel-0 frame head and its body together; taken before gLock.
//  - The handshake fields (addresses, result bytes, role bytes, flags) are written by one thread
//    and polled by another without a lock, so they are atomics: a reader never sees half a value.
//  - The locks are plain static mutexes that live as long as the process: initialisation and
//    de-initialisation never create or destroy them, so no thread can use a dead lock.
#pragma once

#include "QV_LinkCore.h"
#include "platform.h"

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>

constexpr int kMaxSessions = QV_MAX_SESSIONS;
constexpr int kChannels = QV_CHANNEL_COUNT;
constexpr int kServers = 3;
constexpr int kMaxKnownRelays = 8;
constexpr uint16_t kServerPort = 60722;

// skt values of a record that has no socket.
constexpr int kSktFree = -1;
constexpr int kSktReserved = -2;

using AtomicAddr = std::atomic<NetAddr>;
static_assert(AtomicAddr::is_always_lock_free, "addresses must be read and written whole");

// Per-channel send and receive state; defined and owned by the channel code, which allocates it
// at channel start-up and frees it when the session is closed.
struct DRW_Channel;

// Where readers wait for received bytes (with gLock): those of one channel on its signal in the
// session record, where every packet taken into the channel's receive list counts a change and so
// does the close of the session, so only the readers of that channel wake; a reader that serves
// every session on gReadable, which every packet of any session moves. Neither is ever destroyed,
// so a reader still waiting when the process exits holds nothing that the exit destroys.
struct KORD_ReadSignal {
    std::condition_variable cv;
    uint32_t nChanges = 0;   // under gLock
    uint32_t nWaiting = 0;   // readers inside the wait, under gLock
    uint32_t nSignalled = 0; // waits that a change ended before their step's time, under gLock
    // Counts a change and wakes the readers. Caller holds gLock.
    void Signal()
    {
        ++nChanges;
        cv.notify_all();
    }
};

struct KORD_Session {
    AtomicAddr RemoteAddr{};   // the peer: device or client when direct, the relay when relayed
    AtomicAddr MyLocalAddr{};  // this side's LAN address and the session socket's port
    AtomicAddr MyWanAddr{};    // this side's public address as a server reported it
    std::atomic<int> skt{kSktFree};  // -1 free, -2 reserved, else the session's UDP socket
    std::atomic<uint32_t> tConnected{0};  // KORD_NowSec() at which the session connected

    std::atomic<uint8_t> bDevice{0};       // 0 this side connected, 1 it listened
    std::atomic<uint8_t> bRelay{0};        // 1 the session runs through a relay
    std::atomic<uint8_t> bStopProto{0};    // ends the handshake receiver
    std::atomic<uint8_t> bClosing{0};      // the channel threads are to end
    std::atomic<uint8_t> bConnected{0};    // the handshake connected the session
    std::atomic<uint8_t> bTimeout{0};      // ended: the peer fell silent
    std::atomic<uint8_t> bPeerClosed{0};   // ended: the peer closed it
    std::atomic<uint8_t> bLocalClosed{0};  // ended: this side closed it
    std::atomic<uint8_t> bNoMemory{0};     // ended: out of memory
    std::atomic<uint8_t> bListReqSent{0};  // a relay list request went out during this connect
    std::atomic<uint8_t> bConnectBreak{0}; // a running connect for this record is to stop
    std::atomic<uint8_t> nDRWAlgoRemote{0};// channel variant the peer announced (0 origin, else paced)
    std::atomic<uint8_t> bPacedChannels{0};// the variant the channels run, fixed when they start

    std::atomic<uint32_t> nRlyPortTick{0};  // KORD_TickMs() of the relay's port announcement, 0 none
    std::atomic<uint32_t> nPumpInterval{0}; // paced channel variant
    std::atomic<uint32_t> nLastPumpTick{0};

    std::thread hthread_recv_proto;  // handshake receiver
    std::thread hthread_recv_DRW;    // channel receive thread
    std::thread hthread_send_DRW;    // channel send thread

    // Written by the connecting or listening thread before the receiver starts; read-only after.
    NetAddr P2PAddr[kServers]{};
    AtomicAddr RLYAddr{};

    std::atomic<uint8_t> ePacketRole{0};    // 0 none yet, 1 client, 2 device
    std::atomic<int8_t> nP2PReqResult{1};   // 1 no answer yet, else the server's result byte
    std::atomic<int8_t> nDevLgnResult{1};   // listen: 1 no answer yet, else the login result
    std::atomic<int8_t> RLYReqResult{0};    // relay procedure: 0, -5 .. -1, 1 relayed

    // Identity: set before the receiver starts, read-only while the session lives.
    char szPrefix[8]{};
    char DID[64]{};
    uint32_t nSerial = 0;
    std::atomic<uint32_t> MagicWord{0};

    // Relays this session has heard of (from the relay list, a relay-to message or the relay it
    // chose); relay messages from any other address are dropped.
    AtomicAddr KnownRelays[kMaxKnownRelays]{};
    std::atomic<uint8_t> nKnownRelays{0};

    // Channel state, owned by the channel code (see DRW_Channel).
    DRW_Channel* Channel[kChannels]{};
    KORD_ReadSignal Readable[kChannels];

    // Raised every time the record is reserved: a caller that remembered the generation of its
    // session can tell that the record was closed and reused in between.
    std::atomic<uint32_t> nGeneration{0};

    // Clears every field to the initial state except skt, nGeneration, the thread handles and
    // the channel pointers (their owners release them). nP2PReqResult and nDevLgnResult become 1.
    void Reset();
};

// The library's network facts and the relay-node state.
struct KORD_RelayNode {
    std::atomic<uint8_t> bRoleEnabled{0};  // nothing in the library switches the role on
    std::atomic<uint8_t> nState{0};        // 0 idle, 1 logging in, 2 pairing/forwarding, 3 stopping
    std::thread hThread;
};

struct KORD_NetInfo {
    std::atomic<uint8_t> nNatType{0};
    std::atomic<uint32_t> MyLanIP{0};  // this host's LAN address, 0.0.0.0 until learnt
    std::atomic<uint32_t> MyWanIP{0};  // stays 0.0.0.0: the public address is learnt per session
    KORD_RelayNode node;
};

struct StrMap;

struct KORD_Global {
    std::atomic<uint8_t> bInitialized{0};
    std::atomic<uint8_t> bConnectAbort{0};
    std::atomic<uint8_t> bListenAbort{0};
    std::atomic<uint32_t> nListenTimeout{0};
    std::atomic<int32_t> nListenCounter{-1};
    int32_t nLastSession = -1;          // under gLock
    StrMap* pServInfoMap = nullptr;     // under gLock
    KORD_NetInfo gNetInfo;
    std::atomic<uint32_t> nLastProbeSec{0};  // KORD_NowSec() of the last NAT probe, 0 never
    std::atomic<int32_t> nProbeGate{1};
    char szLogPath[256]{};              // under gLock; nothing reads it
    // Connects and listens in progress; de-initialisation waits for them before it closes.
    std::atomic<int32_t> nActiveCalls{0};
};

extern KORD_Session (&gSession)[kMaxSessions];  // never destroyed (see session.cpp)
extern KORD_Global& gGlobal;
extern std::mutex gLock;
extern std::mutex gSendLock;
// Received channel data of any session (QV_WaitForData waits here; see KORD_ReadSignal).
extern KORD_ReadSignal& gReadable;

// The diagnostic sink: every trace line of the library ends here and is discarded.
void KORD_Trace(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// 0 when the library is initialised and h names a record in use (skt is not -1);
// QV_ERR_NOT_INIT or QV_ERR_BAD_HANDLE otherwise.
int KORD_CheckHandle(int h);

// The end code of a session: QV_ERR_LOCAL_CLOSED, QV_ERR_NO_MEMORY, QV_ERR_IDLE_TIMEOUT,
// QV_ERR_PEER_CLOSED (first end flag set, in that order) or 0 while it has not ended.
int KORD_SessionEndCode(const KORD_Session& s);

// Reserves a free record (from nLastSession + 1 onwards): skt becomes -2, the record is reset,
// nGeneration raised. Caller holds gLock. Returns the handle or QV_ERR_NO_SESSION.
int KORD_ReserveSessionLocked();

// Returns a record that a failed connect or listen reserved to its initial free state
// (closes its socket when it has one). Takes gLock.
void KORD_ReleaseSession(int h);

// Handshake receiver of a session whose socket is bound (handshake.cpp).
void KORD_StartProtoReceiver(int h);
// Sets bStopProto and waits for the receiver to end.
void KORD_StopProtoReceiver(int h);

// Closes a session: drains, says goodbye, stops the channel threads, frees the record (channel
// code). De-initialisation calls it for every open session.
int KORD_Close(int h);

// Starts the relay node on MSG_SDEV_RUN where the role is enabled and idle (relay-node code).
void KORD_StartSuperDevice(int h);
// Stops a running relay node and waits for it.
void KORD_StopSuperDevice();

// Keeps nActiveCalls raised while a connect or listen runs.
class KORD_ActiveCall {
public:
    KORD_ActiveCall() { gGlobal.nActiveCalls.fetch_add(1); }
    ~KORD_ActiveCall() { gGlobal.nActiveCalls.fetch_sub(1); }
    KORD_ActiveCall(const KORD_ActiveCall&) = delete;
    KORD_ActiveCall& operator=(const KORD_ActiveCall&) = delete;
};

// Copies a text into a fixed field, cut to the field size less one, NUL-padded.
void KORD_CopyField(char* dst, size_t size, const char* src);

// Registers addr as a relay the session knows (ignored when the list is full or addr unset).
void KORD_AddKnownRelay(KORD_Session& s, const NetAddr& addr);
bool KORD_IsKnownRelay(const KORD_Session& s, uint32_t ip);
// True when ip is the IPv4 address of one of the session's servers.
bool KORD_IsServer(const KORD_Session& s, uint32_t ip);
