// The listening side: a device logs its id in to its rendezvous servers and waits, with the
// handshake receiver running, until a client reaches it; the result is an open session like a
// connected one, with bDevice set.
#include "channel.h"
#include "connect.h"
#include "pacer.h"
#include "nat_probe.h"
#include "send.h"
#include "servinfo.h"
#include "session.h"

#include <cstring>

namespace {

constexpr uint32_t kMaxListenSec = 86400;
// The low 24 bits carry the time-out in seconds; the longest allowed, one day, is 0x15180 and
// fits.
constexpr uint32_t kTimeoutMask = 0xFFFFFF;
constexpr uint32_t kFastStepMs = 10;
constexpr uint32_t kNormalStepMs = 100;

// De-initialisation sets both abort flags; only initialisation clears bConnectAbort, so a listen
// that starts meanwhile cannot undo it.
bool Aborted()
{
    return gGlobal.bListenAbort || gGlobal.bConnectAbort;
}

// Any negative login result ends the wait, whereas a connect carries on after some refusals.
bool MustStop(const KORD_Session& s)
{
    return Aborted() || s.bConnected || s.nDevLgnResult < 0;
}

void Login(const KORD_Session& s, const NetAddr* servers)
{
    const NetAddr local = s.MyLocalAddr.load();
    for (int i = 0; i < kServers; ++i)
        KORD_Send_MSG_DEV_LGN_CRC(s.skt, servers[i], s.szPrefix, s.nSerial, s.DID, gGlobal.gNetInfo.nNatType,
                                  local);
}

// Goes to the client port, where the receiver of a connecting client has its discovery socket
// open.
void Announce(const KORD_Session& s, uint32_t group)
{
    KORD_Send_MSG_LAN_SEARCH_MULTICAST(s.skt, MakeAddr(group, kMulticastClientPort), s.szPrefix, s.nSerial, s.DID);
}

int LoginRefusalCode(int8_t result)
{
    // Reads the signed byte as unsigned, so -2 is 254, which has a code of its own here but not in
    // a connect.
    switch (uint8_t(result)) {
    case 253: return QV_ERR_REFUSED;
    case 254: return QV_ERR_LOGIN_REFUSED;
    case 255: return QV_ERR_BAD_ID;
    default: return QV_ERR_OFFLINE;
    }
}

}  // namespace

extern "C" QV_API int32_t QV_Listen(const char* pDID, uint16_t nLocalPort, uint32_t nFlagAndTimeout)
{
    if (!pDID)
        return QV_ERR_BAD_ARG;
    if (!gGlobal.bInitialized)
        return QV_ERR_NOT_INIT;
    const uint32_t timeout = nFlagAndTimeout & kTimeoutMask;
    if (timeout < 1 || timeout > kMaxListenSec)
        return QV_ERR_BAD_ARG;
    if (std::strlen(pDID) > 63)
        return QV_ERR_BAD_ID;
    const bool fast = nFlagAndTimeout & QV_CONNECT_FAST;
    const bool multicast = nFlagAndTimeout & QV_CONNECT_MULTICAST;

    KORD_ActiveCall active;
    NetAddr servers[kServers];
    int h;
    {
        std::lock_guard lk(gLock);
        if (!gGlobal.bInitialized)
            return QV_ERR_NOT_INIT;
        ServInfoRecord* rec = KORD_ServTable_Find(gGlobal.pServInfoMap, pDID);
        if (!rec)
            return QV_ERR_NO_SERVER;
        std::memcpy(servers, rec->Addr, sizeof servers);
        h = KORD_ReserveSessionLocked();
        if (h < 0)
            return h;
        KORD_Session& s = gSession[h];
        KORD_CopyField(s.szPrefix, sizeof s.szPrefix, kIdentityPrefix);
        KORD_CopyField(s.DID, sizeof s.DID, pDID);
        // Clears what an earlier QV_ListenBreak left behind. The abort flag and the time-out are
        // global, not per session, so concurrent listens share them.
        gGlobal.bListenAbort = 0;
        gGlobal.nListenTimeout = timeout;
    }
    KORD_Session& s = gSession[h];

    if (!fast) {
        if (int rc = KORD_ProbeIfDue(nLocalPort, servers); rc != 0) {
            KORD_ReleaseSession(h);
            return rc;
        }
    }

    const int skt = KORD_UdpSocket();
    if (skt < 0) {
        KORD_ReleaseSession(h);
        return QV_ERR_SOCKET;
    }
    // No address reuse on the session socket: with it, two listens could bind the same port and
    // take each other's datagrams.
    KORD_SetBroadcast(skt);
    const int bound = KORD_BindRandomPort(skt, &gGlobal.bListenAbort);
    if (bound < 0) {
        KORD_CloseSocket(skt);
        KORD_ReleaseSession(h);
        return QV_ERR_BIND;
    }
    s.skt = skt;

    // Every other listen since loading announces the device on the local network.
    const bool announce = (gGlobal.nListenCounter.fetch_add(1) + 1) % 2 == 0;
    if (announce) {
        if (multicast)
            Announce(s, kMulticastGroup);
        Announce(s, MakeIp(255, 255, 255, 255));
    }

    s.MyLocalAddr = MakeAddr(gGlobal.gNetInfo.MyLanIP, uint16_t(bound));
    s.MyWanAddr = MakeAddr(gGlobal.gNetInfo.MyWanIP, uint16_t(bound));
    // Must precede the receiver's start: the thread reads it once and, for a device, opens the LAN
    // search socket and listens on the device multicast port.
    s.bDevice = 1;
    s.bStopProto = 0;
    s.bConnected = 0;
    for (int i = 0; i < kServers; ++i)
        s.P2PAddr[i] = servers[i];

    KORD_StartProtoReceiver(h);
    for (int i = 0; i < kServers; ++i)
        KORD_Send_MSG_HELLO(skt, servers[i]);

    if (fast) {
        const KORD_Pacer pace(kFastStepMs);
        // 100 steps make a second, so even the one-day limit gives 8,640,000 steps, well within 32
        // bits. This loop keeps its own copy of the time-out, so a break reaches it through the
        // abort flag.
        for (uint32_t step = 0; step < timeout * 100; ++step) {
            if (MustStop(s))
                break;
            // Logins go out at 0, 1 and 3 s, then every 20 s from 20 s on; the early repeats cover
            // a lost datagram.
            if (step == 100 || step == 300 || step % 2000 == 0)
                Login(s, servers);
            if ((step == 0 || step == 5) && announce && multicast)
                Announce(s, kMulticastGroup);
            pace.EndOfStep(step);
        }
    } else {
        // The time-out is read at every step: a break sets it to 0.
        const KORD_Pacer pace(kNormalStepMs);
        for (uint32_t step = 0; step < gGlobal.nListenTimeout * 10; ++step) {
            if (MustStop(s))
                break;
            // At 100 ms a step this means logins at 0 and 3 s, then every 40 s from 40 s on.
            if (step == 30 || step % 400 == 0)
                Login(s, servers);
            if (step <= 1 && announce && multicast)
                Announce(s, kMulticastGroup);
            pace.EndOfStep(step);
        }
    }

    int result;
    const int8_t login = s.nDevLgnResult;
    // A refused login decides the result first, ahead of a connection or a time-out.
    if (login < 0) {
        result = LoginRefusalCode(login);
    } else if (s.bConnected) {
        result = h;
        for (int i = 0; i < kServers; ++i)
            KORD_Send_MSG_RLY_P2P_RDY_NOTIF(skt, servers[i], 0, s.szPrefix, s.nSerial, s.DID);
    } else {
        // The abort flags are still set after a break, which tells it apart from a wait that ran
        // out.
        result = Aborted() ? QV_ERR_LISTEN_BROKEN : QV_ERR_TIMEOUT;
    }
    // The receiver must have ended before the record is released or its channels start, since it
    // uses the same session and socket.
    KORD_StopProtoReceiver(h);

    if (result < 0) {
        KORD_ReleaseSession(h);
        return result;
    }
    KORD_SessionTrace(h);
    KORD_StartChannels(h);
    return h;
}

// Ends every listen in progress, since both fields are global. Each listening thread sees the
// change at its next step, then stops its receiver and releases its session itself; this call does
// not wait for it.
extern "C" QV_API void QV_ListenBreak(void)
{
    if (!gGlobal.bInitialized)
        return;
    gGlobal.bListenAbort = 1;
    gGlobal.nListenTimeout = 0;
}
