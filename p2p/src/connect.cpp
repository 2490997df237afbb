// The connect procedure: reserve a record, bind the session socket, greet the servers, start the
// handshake receiver, then drive LAN and multicast discovery, the P2P request (hole punching) and
// the relay procedure in 10 ms steps until a path is confirmed or the loop runs out.
#include "connect.h"
#include "pacer.h"

#include "channel.h"
#include "discovery.h"
#include "nat_probe.h"
#include "send.h"
#include "servinfo.h"
#include "session.h"

#include <cstring>

namespace {

// 1200 steps of kStepMs give each request loop a ceiling of 12 s.
constexpr int kLoopSteps = 1200;
constexpr uint32_t kStepMs = 10;
constexpr uint32_t kStartPauseMs = 40;
// A relay's port answer counts as recent for 3.5 s; FastRelayPass asks for a new relay list once
// it is older.
constexpr uint32_t kRelayPortFreshMs = 3500;
constexpr int kFastRelayStart = 80;
// Counted in loop steps, as kFastRelayStart is: 250 steps hold the relay back for 2.5 s, 80 steps
// for 0.8 s.
constexpr int kNormalRelayWait = 250;

// The receiver thread writes these fields while the loops poll them. Results -3 and -1 end the
// attempt at once, while -2 does not: KORD_HandleProto still lets another server's answer replace
// it, and a path may yet be confirmed.
bool MustStop(const KORD_Session& s)
{
    const int8_t r = s.nP2PReqResult;
    return gGlobal.bConnectAbort || s.bConnectBreak || s.bConnected || r == -3 || r == -1;
}

void SendListReq(KORD_Session& s, const NetAddr* servers)
{
    // Set before the sends, because the receiver may handle an answer at once: in state -4 it
    // takes a relay list only with this flag set, and the flag also drops its 100 ms pause before
    // each relay hello.
    s.bListReqSent = 1;
    for (int i = 0; i < kServers; ++i)
        KORD_Send_MSG_LIST_REQ1(s.skt, servers[i], s.szPrefix, s.nSerial, s.DID);
}

// Useful only from state -2 on, when the receiver has stored the relay's port and MagicWord from
// the port answer. The address is loaded once so that all servers are told the same relay.
void SendRelayReq(const KORD_Session& s, const NetAddr* servers)
{
    const NetAddr relay = s.RLYAddr.load();
    for (int i = 0; i < kServers; ++i)
        KORD_Send_MSG_RLY_REQ(s.skt, servers[i], s.szPrefix, s.nSerial, s.DID, relay, s.MagicWord);
}

void SendP2PReq(const KORD_Session& s, const NetAddr* servers, uint8_t fast)
{
    const NetAddr local = s.MyLocalAddr.load();
    for (int i = 0; i < kServers; ++i)
        KORD_Send_MSG_P2P_REQ(s.skt, servers[i], s.szPrefix, s.nSerial, s.DID, fast, local);
}

void SendMulticastSearch(const KORD_Session& s)
{
    KORD_Send_MSG_LAN_SEARCH_MULTICAST(s.skt, MakeAddr(kMulticastGroup, kMulticastDevicePort), s.szPrefix,
                                       s.nSerial, s.DID);
}

// A null or empty address means the device's address is unknown, so the search is broadcast
// instead of sent to one host.
void LanSearch(const KORD_Session& s, const char* localIpOfDev)
{
    if (localIpOfDev && *localIpOfDev)
        KORD_Send_MSG_LAN_SEARCH(s.skt, localIpOfDev);
    else
        KORD_LanSearchBroadcast(s.skt);
}

// A relay pass of the fast loop: every fourth pass either re-announces the relay that gave its
// port recently or asks the servers for the relay list again.
void FastRelayPass(KORD_Session& s, const NetAddr* servers, int pass)
{
    if (pass % 4 == 0) {
        const uint32_t tick = s.nRlyPortTick;
        // Unsigned subtraction stays right when the tick counter wraps: a tick of 0xFFFFFF00 read
        // at 0x100 gives an age of 512 ms. A tick of 0 means that no port answer is held.
        const uint32_t age = KORD_TickMs() - tick;
        if (tick != 0 && age >= 1 && age <= kRelayPortFreshMs) {
            // Back to -2 because the receiver accepts a server's relay acknowledgement only in
            // that state. For example, a port answer 3000 ms old is announced again, while one
            // 4000 ms old leads to a new list request.
            s.RLYReqResult = -2;
            SendRelayReq(s, servers);
        } else {
            // State -5 reopens the relay exchange from the start, so that any relay may answer
            // first again. It is set before the request goes out, otherwise a quick answer could
            // be judged against the old state.
            s.RLYReqResult = -5;
            s.nRlyPortTick = 0;
            SendListReq(s, servers);
        }
    }
    // Read again, since the branch above or the receiver may have changed it. After a new list
    // request it is normally -5, so nothing is announced until a relay has given its port.
    const int8_t r = s.RLYReqResult;
    if (r == -2 || r == -1)
        SendRelayReq(s, servers);
}

void RequestLoopFast(int h, const NetAddr* servers, uint32_t flag, const char* localIpOfDev)
{
    KORD_Session& s = gSession[h];
    // With P2P requested, hole punching gets a head start of 80 steps; without it the relay starts
    // at step 0.
    const int relayStart = (flag & QV_CONNECT_P2P) ? kFastRelayStart : 0;
    int relayPass = 0;
    const KORD_Pacer pace(kStepMs);
    for (int t = 0; t < kLoopSteps; ++t) {
        if (MustStop(s))
            break;
        if ((flag & QV_CONNECT_MULTICAST) && (t == 2 || t == 7))
            SendMulticastSearch(s);
        // Requests go out at steps 0, 100, 200, 300 and 400, so the last one leaves about 4 s into
        // the loop.
        if ((flag & QV_CONNECT_P2P) && t % 100 == 0 && t <= 400)
            SendP2PReq(s, servers, 1);
        {
            std::lock_guard lk(gLock);
            if ((flag & QV_CONNECT_LAN) && (t == 50 || t == 100))
                LanSearch(s, localIpOfDev);
            // With P2P the relay passes fall on steps 80, 100, 200, 300 and so on, without it on
            // 0, 100, 200. The pass number advances only here, so passes 0, 4 and 8 of
            // FastRelayPass land on steps 80 (or 0), 400 and 800.
            if ((flag & QV_CONNECT_RELAY) && (t == relayStart || (t > relayStart && t % 100 == 0)))
                FastRelayPass(s, servers, relayPass++);
        }
        pace.EndOfStep(uint32_t(t));
    }
}

// The slower schedule: the relay stage opens only after a server has accepted the P2P request and
// direct punching has had 2.5 s to succeed. Without the P2P flag there is nothing to wait for and
// it is open from the first step.
void RequestLoop(int h, const NetAddr* servers, uint32_t flag, const char* localIpOfDev)
{
    KORD_Session& s = gSession[h];
    const bool p2p = flag & QV_CONNECT_P2P;
    bool relayUnderWay = !p2p;
    int relayWait = -1;  // steps since a server accepted the P2P request
    // The start value sets when the first relay pass comes: from 2 the first advance already gives
    // 3, from 1 it takes a second advance, 100 ms later.
    int phase = p2p ? 1 : 2;
    int relayPass = 0;
    const KORD_Pacer pace(kStepMs);
    for (int t = 0; t < kLoopSteps; ++t) {
        if (MustStop(s))
            break;
        if ((flag & QV_CONNECT_MULTICAST) && (t == 2 || t == 7))
            SendMulticastSearch(s);
        if (p2p && t % 100 == 0 && t <= 400)
            SendP2PReq(s, servers, 0);
        if (p2p && !relayUnderWay) {
            if (relayWait < 0 && s.nP2PReqResult == 0)
                relayWait = 0;
            // The step that sees the acceptance already counts as 1, so the relay opens 250 steps
            // after it. Acceptance at step 20 opens it at step 270.
            if (relayWait >= 0 && ++relayWait > kNormalRelayWait)
                relayUnderWay = true;
        }
        if (t % 10 == 0) {
            std::lock_guard lk(gLock);
            if ((flag & QV_CONNECT_LAN) && (t == 0 || t == 100 || t == 200))
                LanSearch(s, localIpOfDev);
            if ((flag & QV_CONNECT_RELAY) && relayUnderWay) {
                // Advances every 10 steps and cycles through 1 to 10, so phases 3, 5 and 7 give
                // three relay passes a second. Without P2P these fall on steps 0, 20, 40, 100,
                // 120, 140 and so on.
                phase = phase % 10 + 1;
                if (phase == 3 || phase == 5 || phase == 7) {
                    // Passes 0, 10, 20 and 30 start over with a new relay list; without P2P that
                    // is at steps 0, 320, 640 and 1000. The passes between them repeat the relay
                    // request if a relay has been obtained.
                    if (relayPass++ % 10 == 0) {
                        s.RLYReqResult = -5;
                        SendListReq(s, servers);
                    }
                    const int8_t r = s.RLYReqResult;
                    if (r == -2 || r == -1)
                        SendRelayReq(s, servers);
                }
            }
        }
        pace.EndOfStep(uint32_t(t));
    }
}

// The code of a connect that a server refused, by the result byte it sent.
int RefusalCode(int8_t result)
{
    // The result is held as a signed byte, so the -3 and -1 tested in MustStop appear here as 253
    // and 255.
    switch (uint8_t(result)) {
    case 253: return QV_ERR_REFUSED;
    case 255: return QV_ERR_BAD_ID;
    default: return QV_ERR_OFFLINE;  // 252, 254 and any other refusal
    }
}

}  // namespace

void KORD_SessionTrace(int h)
{
    const KORD_Session& s = gSession[h];
    // 16 bytes hold the longest dotted address, 15 characters, and its terminator.
    char remote[16], local[16], wan[16], relay[16];
    KORD_FormatIpv4(s.RemoteAddr.load().ip, remote);
    KORD_FormatIpv4(s.MyLocalAddr.load().ip, local);
    KORD_FormatIpv4(s.MyWanAddr.load().ip, wan);
    KORD_FormatIpv4(s.RLYAddr.load().ip, relay);
    KORD_Trace(2, "session %d %s role %u/%u remote %s:%u local %s:%u wan %s:%u relay %s:%u", h,
               s.bRelay ? "Relay" : "P2P", unsigned(s.bDevice), unsigned(s.ePacketRole.load()), remote,
               unsigned(s.RemoteAddr.load().port), local, unsigned(s.MyLocalAddr.load().port), wan,
               unsigned(s.MyWanAddr.load().port), relay, unsigned(s.RLYAddr.load().port));
}

// Runs the whole attempt on the caller's thread while the receiver thread updates the session.
// Once the record is reserved, every failing exit must release it, and until s.skt holds the
// socket this function must also close that itself. On success the record stays reserved and its
// index is returned as the handle.
int KORD_Connect_Do(const char* prefix, const char* did, uint16_t port, uint32_t timeoutSec, uint32_t flag,
                    const char* localIpOfDev)
{
    (void)timeoutSec;  // the request loop always runs its full length
    if (!gGlobal.bInitialized)
        return QV_ERR_NOT_INIT;
    if (std::strlen(prefix) > 7 || std::strlen(did) > 63)
        return QV_ERR_BAD_ID;

    KORD_ActiveCall active;
    NetAddr servers[kServers];
    int h;
    {
        std::lock_guard lk(gLock);
        // Tested again because the first test ran without gLock and the library may have been shut
        // down in between.
        if (!gGlobal.bInitialized)
            return QV_ERR_NOT_INIT;
        ServInfoRecord* rec = KORD_ServTable_Find(gGlobal.pServInfoMap, did);
        if (!rec)
            return QV_ERR_NO_SERVER;
        // Copied out so that the loops can use the addresses after gLock is dropped, whatever
        // happens to the record.
        std::memcpy(servers, rec->Addr, sizeof servers);
        // Cleared first, so that a failed reservation does not leave the handle of an earlier
        // connect in the record.
        rec->nSessionHandle = kNoSessionHandle;
        h = KORD_ReserveSessionLocked();
        if (h < 0)
            return h;
        // QV_Connect_Break_By finds the running attempt through this handle and compares the DID,
        // so both are filled in under the same lock.
        rec->nSessionHandle = uint16_t(h);
        KORD_Session& s = gSession[h];
        KORD_CopyField(s.szPrefix, sizeof s.szPrefix, prefix);
        KORD_CopyField(s.DID, sizeof s.DID, did);
    }
    KORD_Session& s = gSession[h];

    if (!(flag & QV_CONNECT_FAST)) {
        if (int rc = KORD_ProbeIfDue(port, servers); rc != 0) {
            KORD_ReleaseSession(h);
            return rc;
        }
    }

    const int skt = KORD_UdpSocket();
    if (skt < 0) {
        KORD_ReleaseSession(h);
        return QV_ERR_BIND;
    }
    KORD_SetBroadcast(skt);
    const int bound = port != 0 ? KORD_BindPort(skt, port, nullptr) : KORD_BindRandomPort(skt, nullptr);
    if (bound < 0) {
        KORD_CloseSocket(skt);
        KORD_ReleaseSession(h);
        return QV_ERR_BIND;
    }
    s.skt = skt;
    // Provisional addresses built from the last known IPs and the bound port. The server's hello
    // answer makes the receiver replace both.
    s.MyLocalAddr = MakeAddr(gGlobal.gNetInfo.MyLanIP, uint16_t(bound));
    s.MyWanAddr = MakeAddr(gGlobal.gNetInfo.MyWanIP, uint16_t(bound));
    // These must be set before the receiver starts: it reads bDevice once to choose its sockets
    // and leaves its loop as soon as bStopProto is set.
    s.bDevice = 0;
    s.bStopProto = 0;
    s.bConnected = 0;
    s.nRlyPortTick = 0;

    if (flag & QV_CONNECT_MULTICAST)
        SendMulticastSearch(s);
    for (int i = 0; i < kServers; ++i) {
        s.P2PAddr[i] = servers[i];
        KORD_Send_MSG_HELLO(skt, servers[i]);
    }
    KORD_StartProtoReceiver(h);
    // Gives the hello answers time to arrive, so that the first P2P request can carry the learned
    // local address.
    KORD_SleepMs(kStartPauseMs);

    if (flag & QV_CONNECT_FAST)
        RequestLoopFast(h, servers, flag, localIpOfDev);
    else
        RequestLoop(h, servers, flag, localIpOfDev);

    int result;
    // ConnectVia stores 0 here before it sets bConnected, so an earlier refusal does not spoil a
    // path confirmed later. What is still negative after the loop is a real refusal, unless the
    // caller broke the attempt off.
    const int8_t p2p = s.nP2PReqResult;
    if (p2p < 0) {
        result = s.bConnectBreak ? QV_ERR_CONNECT_BROKEN : RefusalCode(p2p);
    } else if (s.bConnected) {
        result = h;
        if (!s.bRelay)
            KORD_Send_MSG_RLY_P2P_RDY_NOTIF(skt, s.RLYAddr.load(), s.MagicWord, s.szPrefix, s.nSerial, s.DID);
        for (int i = 0; i < kServers; ++i)
            KORD_Send_MSG_RLY_P2P_RDY_NOTIF(skt, servers[i], 0, s.szPrefix, s.nSerial, s.DID);
    } else {
        result = (s.bConnectBreak || gGlobal.bConnectAbort) ? QV_ERR_CONNECT_BROKEN : QV_ERR_TIMEOUT;
    }
    // Joins the thread before the record is released or handed to the channels, so that the
    // receiver no longer reads the session or its socket by then.
    KORD_StopProtoReceiver(h);

    if (result < 0) {
        KORD_ReleaseSession(h);
        return result;
    }
    KORD_SessionTrace(h);
    KORD_StartChannels(h);
    return h;
}

extern "C" QV_API int32_t QV_Connect(const char* pDID, uint16_t nLocalPort, uint32_t nTimeoutSec, uint32_t nFlag,
                                     const char* pLocalIpOfDev)
{
    if (!pDID || nFlag == 0)
        return QV_ERR_BAD_ARG;
    // LAN as the only method needs the device's address; combined with other flags an empty
    // address is allowed and leads to a broadcast search.
    if (nFlag == QV_CONNECT_LAN && (!pLocalIpOfDev || !*pLocalIpOfDev))
        return QV_ERR_BAD_ARG;
    return KORD_Connect_Do(kIdentityPrefix, pDID, nLocalPort, nTimeoutSec, nFlag, pLocalIpOfDev);
}

// Only raises a flag: the connecting thread notices it in MustStop at its next step and does its
// own clean-up. The call returns without waiting for that, and also returns 0 when there is no
// running attempt to break.
extern "C" QV_API int32_t QV_Connect_Break_By(const char* pDID)
{
    if (!pDID)
        return QV_ERR_BAD_ARG;
    std::lock_guard lk(gLock);
    if (!gGlobal.bInitialized)
        return QV_ERR_NOT_INIT;
    ServInfoRecord* rec = KORD_ServTable_Find(gGlobal.pServInfoMap, pDID);
    if (!rec)
        return QV_ERR_NO_SERVER;
    const uint16_t h = rec->nSessionHandle;
    if (h < kMaxSessions) {
        // Only a connect that is still running for this very id: the record may since have been
        // closed and taken by another camera's connect or by a listen.
        KORD_Session& s = gSession[h];
        if (s.skt != kSktFree && !s.bConnected && !s.bDevice && std::strncmp(s.DID, pDID, sizeof s.DID) == 0)
            s.bConnectBreak = 1;
    }
    return 0;
}

extern "C" QV_API int32_t QV_CheckSessionInfo(int32_t nSession, QV_SessionInfo* pInfo)
{
    if (!pInfo)
        return QV_ERR_BAD_ARG;
    QV_SessionInfo sum{};
    int rc;
    {
        std::lock_guard lk(gLock);
        rc = KORD_CheckHandle(nSession);
        // Asked only for a valid handle, because nSession indexes gSession here.
        if (rc == 0)
            rc = KORD_SessionEndCode(gSession[nSession]);
        if (rc == 0) {
            const KORD_Session& s = gSession[nSession];
            sum.skt = s.skt;
            sum.nConnectedSec = KORD_NowSec() - s.tConnected;
            sum.bDevice = s.bDevice;
            sum.bRelay = s.bRelay;
            std::memcpy(sum.DID, s.DID, sizeof sum.DID);
            KORD_SockaddrImage(s.RemoteAddr.load(), sum.RemoteAddr);
            KORD_SockaddrImage(s.MyLocalAddr.load(), sum.MyLocalAddr);
            KORD_SockaddrImage(s.MyWanAddr.load(), sum.MyWanAddr);
        }
    }
    // The summary is gathered under gLock and copied after it is dropped. On an error the caller's
    // structure is still written, with zeros.
    std::memcpy(pInfo, &sum, sizeof sum);
    return rc;
}
