// The relay-node role: on a server's request the node logs in as a relay, opens its NAT towards
// the addresses the servers name, pairs one client with one device by a magic word and forwards
// their datagrams unchanged until both fall silent. One node per process; it pairs once and ends.
#include "relay.h"

#include "send.h"
#include "servinfo.h"
#include "session.h"
#include "wire.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Every duration is on the steady clock, as the nominal count of 100 ms waits; a datagram that is
// not for the node ends no wait early in the count and restarts no silence.
constexpr int kWaitMs = 100;
constexpr size_t kLoginRecvSize = 1440;
constexpr size_t kForwardRecvSize = 1280;
constexpr auto kLoginResend = milliseconds(400 * kWaitMs);
constexpr auto kPairingSilence = milliseconds(52 * kWaitMs);
constexpr auto kForwardSilence = milliseconds(51 * kWaitMs);
constexpr auto kReadyResend = milliseconds(5 * kWaitMs);
constexpr int kBindTries = 1000;
constexpr size_t kRlyPktPayload = 84;

struct Identity {
    char prefix[8]{};
    uint32_t serial = 0;
    char did[64]{};
};

// Written by the starter before the thread starts, then only by the node thread.
struct NodeRun {
    int skt = kInvalidSocket;
    int starter = -1;  // handle of the session that started the node
    Identity self;
    Identity client;
    NetAddr servers[kServers]{};
    NetAddr deviceAddr{};
    NetAddr clientAddr{};
    NetAddr publicAddr{};
    uint16_t boundPort = 0;
    uint32_t magic = 0;
    uint8_t algo = 0;
};

NodeRun gRun;
std::mutex gThreadLock;  // the thread handle: started by a handshake receiver, joined by the stopper

KORD_RelayNode& Node() { return gGlobal.gNetInfo.node; }

bool Running(uint8_t state) { return Node().nState.load() == state && Node().bRoleEnabled.load(); }

bool FromServer(const NetAddr& from)
{
    for (const NetAddr& s : gRun.servers)
        if (s.ip != 0 && s.ip == from.ip)
            return true;
    return false;
}

void SendEmpty(const NetAddr& to, uint8_t type)
{
    uint8_t out[kMaxBuiltDatagram];
    const size_t n = Wire_Empty(out, type);
    KORD_SendTo(gRun.skt, out, n, to);
}

// Four rounds towards both named addresses, so that both NAT mappings open.
void OpenTowards(const NetAddr& a, const NetAddr& b)
{
    for (int round = 0; round < 4; ++round) {
        if (round > 0)
            KORD_SleepMs(10);
        if (a.ip != 0)
            SendEmpty(a, MSG_HELLO_TO_ACK);
        if (b.ip != 0)
            SendEmpty(b, MSG_HELLO_TO_ACK);
    }
}

void CopyIdentity(Identity& id, const KORD_WireMsg& m)
{
    std::memcpy(id.prefix, m.prefix, sizeof id.prefix);
    id.prefix[sizeof id.prefix - 1] = 0;
    std::memcpy(id.did, m.did, sizeof id.did);
    id.did[sizeof id.did - 1] = 0;
    id.serial = m.serial;
}

// The port a client must send to: the public one the servers saw, or the bound one while no
// login acknowledgement has told it (a port of 0 would leave the client nowhere to send).
uint16_t AnnouncedPort() { return gRun.publicAddr.port != 0 ? gRun.publicAddr.port : gRun.boundPort; }

// Messages both the login and the pairing phase answer. Returns true when the message was one.
bool HandleCommon(const KORD_WireMsg& m, const NetAddr& from)
{
    if (m.type != MSG_HELLO_TO)
        return false;
    // Only the servers may name addresses for the node to send to.
    if (FromServer(from))
        OpenTowards(m.addr[0], m.addr[1]);
    return true;
}

void HandleLogin(const uint8_t* dgram, int size, const NetAddr& from)
{
    // The scrambled login acknowledgement has the login's own type and its own layout: it is
    // recognised by its head before the ordinary decoding.
    if (size >= 4 && dgram[0] == kWireMagic && dgram[1] == MSG_SDEV_LGN_CRC && FromServer(from)) {
        const size_t len = (size_t(dgram[2]) << 8) | dgram[3];
        if (len != size_t(size) - 4)
            return;
        uint8_t plain[kLoginRecvSize + 4];
        if (KORD_Descramble(dgram + 4, len, plain, len + 4) < 0 || len < 8)
            return;
        gRun.publicAddr = Wire_GetAddr(plain);
        return;
    }
    KORD_WireMsg m;
    if (Wire_Decode(dgram, size_t(size), kMaxPayloadProto, &m) != WIRE_OK || HandleCommon(m, from))
        return;
    switch (m.type) {
    case MSG_RLY_HELLO:
        if (m.len == 0)
            KORD_Send_MSG_RLY_HELLO_ACK(gRun.skt, from);
        break;
    case MSG_SDEV_LGN_ACK:
        if (FromServer(from))
            gRun.publicAddr = m.addr[0];
        break;
    case MSG_RLY_PORT: {
        if (m.len != 0)
            break;
        uint8_t loggingIn = 1;  // a stop that came meanwhile wins
        if (!Node().nState.compare_exchange_strong(loggingIn, 2))
            break;
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                KORD_SleepMs(10);
            KORD_Send_MSG_RLY_PORT_ACK(gRun.skt, from, gRun.magic, AnnouncedPort());
        }
        break;
    }
    default:
        break;
    }
}

void LogIn()
{
    uint8_t buf[kLoginRecvSize];
    auto nextLogin = Clock::now();
    while (Running(1)) {
        if (Clock::now() >= nextLogin) {
            for (const NetAddr& s : gRun.servers)
                KORD_Send_MSG_SDEV_LGN_CRC(gRun.skt, s, gRun.self.prefix, gRun.self.serial, gRun.self.did);
            nextLogin += kLoginResend;
        }
        NetAddr from;
        const int got = KORD_RecvOne(gRun.skt, buf, sizeof buf, &from, kWaitMs);
        if (got > 0)
            HandleLogin(buf, got, from);
    }
}

// Waits for the client's and the device's relay packets. False when the node stops first, or
// after kPairingSilence without a valid datagram.
bool Pair()
{
    uint8_t buf[kLoginRecvSize];
    auto lastValid = Clock::now();
    while (gRun.clientAddr.ip == 0 || gRun.deviceAddr.ip == 0) {
        if (!Running(2))
            return false;
        NetAddr from;
        const int got = KORD_RecvOne(gRun.skt, buf, sizeof buf, &from, kWaitMs);
        KORD_WireMsg m;
        if (got <= 0 || Wire_Decode(buf, size_t(got), kMaxPayloadProto, &m) != WIRE_OK) {
            if (Clock::now() - lastValid >= kPairingSilence) {
                Node().nState.store(3);
                return false;
            }
            continue;
        }
        lastValid = Clock::now();
        if (HandleCommon(m, from) || m.type != MSG_RLY_PKT || m.len != kRlyPktPayload || m.magic != gRun.magic)
            continue;
        gRun.algo = m.drwAlgo;
        gSession[gRun.starter].nDRWAlgoRemote.store(m.drwAlgo);
        if (m.bDevice != 0) {
            gRun.deviceAddr = from;
        } else {
            gRun.clientAddr = from;
            CopyIdentity(gRun.client, m);
        }
    }
    return true;
}

void SendReady(const NetAddr& to)
{
    KORD_Send_MSG_RLY_RDY(gRun.skt, to, gRun.client.prefix, gRun.client.serial, gRun.client.did, gRun.algo, 0);
}

// Forwards between the paired sides until they have been silent for kForwardSilence, sending the
// ready message again every kReadyResend of silence to a side not heard yet.
void Forward()
{
    SendReady(gRun.clientAddr);
    if (Node().nState.load() == 2)
        SendReady(gRun.deviceAddr);
    uint8_t buf[kForwardRecvSize];
    bool clientHeard = false;
    bool deviceHeard = false;
    auto lastForward = Clock::now();
    auto nextReady = lastForward + kReadyResend;
    while (Running(2)) {
        NetAddr from;
        const int got = KORD_RecvOne(gRun.skt, buf, sizeof buf, &from, kWaitMs);
        if (got < 0)
            return;
        const auto now = Clock::now();
        if (got > 0 && from == gRun.clientAddr) {
            KORD_SendTo(gRun.skt, buf, size_t(got), gRun.deviceAddr);
            clientHeard = true;
            lastForward = now;
            nextReady = now + kReadyResend;
        } else if (got > 0 && from == gRun.deviceAddr) {
            KORD_SendTo(gRun.skt, buf, size_t(got), gRun.clientAddr);
            deviceHeard = true;
            lastForward = now;
            nextReady = now + kReadyResend;
        }
        // Anyone else is dropped: only the paired sides may reach each other.
        if (now >= nextReady) {
            if (!clientHeard)
                SendReady(gRun.clientAddr);
            if (!deviceHeard)
                SendReady(gRun.deviceAddr);
            nextReady += kReadyResend;
        }
        if (now - lastForward >= kForwardSilence)
            return;
    }
}

bool OpenNodeSocket()
{
    gRun.skt = KORD_UdpSocket();
    if (gRun.skt == kInvalidSocket)
        return false;
    KORD_SetBroadcast(gRun.skt);
    for (int i = 0; i < kBindTries; ++i) {
        uint16_t r = 0;
        KORD_RandomBytes(&r, sizeof r);
        const int port = KORD_BindPort(gRun.skt, uint16_t(kRelayPortLow + r % (kRelayPortHigh - kRelayPortLow + 1)), nullptr);
        if (port > 0) {
            gRun.boundPort = uint16_t(port);
            return true;
        }
    }
    KORD_CloseSocket(gRun.skt);
    gRun.skt = kInvalidSocket;
    return false;
}

void FindServers()
{
    std::lock_guard<std::mutex> lock(gLock);
    ServInfoRecord* rec =
        gGlobal.pServInfoMap ? KORD_ServTable_Find(gGlobal.pServInfoMap, gRun.self.did) : nullptr;
    if (rec == nullptr) {
        std::printf("%s failed to get P2PServerAddr.\n", "KORD_thread_SuperDevice");
        std::fflush(stdout);
        return;
    }
    for (int i = 0; i < kServers; ++i)
        gRun.servers[i] = rec->Addr[i];
}

}  // namespace

int KORD_Descramble(const uint8_t* in, size_t inLen, uint8_t* out, size_t outCap)
{
    // No server of ours scrambles its acknowledgement, and the scrambling itself is not known:
    // every scrambled input fails the check rather than yield an address nobody vouched for.
    (void)in;
    (void)inLen;
    (void)out;
    (void)outCap;
    return -1;
}

void KORD_thread_SuperDevice(int h)
{
    (void)h;
    if (!OpenNodeSocket()) {
        // No port after every try: the node gives up and goes back to idle.
        KORD_Trace(1, "relay node: no port to bind");
        Node().nState.store(0);
        return;
    }
    KORD_RandomBytes(&gRun.magic, sizeof gRun.magic);
    FindServers();
    LogIn();
    if (Pair())
        Forward();
    Node().nState.store(3);
    if (gRun.deviceAddr.ip != 0)
        KORD_Send_MSG_CLOSE(gRun.skt, gRun.deviceAddr);
    if (gRun.clientAddr.ip != 0)
        KORD_Send_MSG_CLOSE(gRun.skt, gRun.clientAddr);
    KORD_CloseSocket(gRun.skt);
    gRun.skt = kInvalidSocket;
    Node().nState.store(0);
}

void KORD_StartSuperDevice(int h)
{
    std::lock_guard<std::mutex> lock(gThreadLock);
    uint8_t idle = 0;
    if (!Node().bRoleEnabled.load() || !Node().nState.compare_exchange_strong(idle, 1))
        return;
    if (Node().hThread.joinable())
        Node().hThread.join();  // the previous node has ended (state was idle)
    const KORD_Session& s = gSession[h];
    gRun = NodeRun{};
    gRun.starter = h;
    KORD_CopyField(gRun.self.prefix, sizeof gRun.self.prefix, s.szPrefix);
    KORD_CopyField(gRun.self.did, sizeof gRun.self.did, s.DID);
    gRun.self.serial = s.nSerial;
    Node().hThread = std::thread(KORD_thread_SuperDevice, h);
}

void KORD_StopSuperDevice()
{
    std::lock_guard<std::mutex> lock(gThreadLock);
    for (uint8_t st = Node().nState.load(); st == 1 || st == 2;)
        if (Node().nState.compare_exchange_weak(st, 3))
            break;
    if (Node().hThread.joinable())
        Node().hThread.join();
    Node().nState.store(0);
}
