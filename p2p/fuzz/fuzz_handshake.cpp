// libFuzzer target: any datagram from any sender, handled by the handshake receiver of a client
// and of a device session, must neither crash nor connect a session to a peer that did not
// present the session's identity. Runs in a network namespace of its own (ctest label net), so
// the answers it provokes reach nobody.
#include "handshake.h"
#include "send.h"
#include "session.h"
#include "wire.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const uint32_t kLo = MakeIp(127, 0, 0, 1);

int Session(bool device)
{
    int h;
    {
        std::lock_guard<std::mutex> lock(gLock);
        h = KORD_ReserveSessionLocked();
    }
    if (h < 0)
        std::abort();
    int skt = KORD_UdpSocket();
    if (skt < 0 || KORD_BindAny(skt) < 0)
        std::abort();
    gSession[h].skt.store(skt);
    return h;
}

void Prepare(int h, bool device)
{
    KORD_Session& s = gSession[h];
    int skt = s.skt.load();
    s.Reset();
    s.skt.store(skt);
    s.bDevice.store(device ? 1 : 0);
    s.bListReqSent.store(1);  // no 100 ms pause per listed relay
    KORD_CopyField(s.szPrefix, sizeof s.szPrefix, "nmq");
    KORD_CopyField(s.DID, sizeof s.DID, "FUZZCAM");
    s.P2PAddr[0] = MakeAddr(kLo, 60722);
}

int gClient = -1;
int gDevice = -1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gClient < 0) {
        if (QV_Initialize() != 0)
            std::abort();
        gClient = Session(false);
        gDevice = Session(true);
    }
    if (size < 2)
        return 0;
    // First byte: which session, which sender, and the relay state to start from.
    const uint8_t ctl = data[0];
    const bool device = ctl & 1;
    const int h = device ? gDevice : gClient;
    Prepare(h, device);
    static const int8_t kStates[] = {0, -5, -4, -3, -2, -1, 1, 0};
    gSession[h].RLYReqResult.store(kStates[(ctl >> 1) & 7]);
    if (ctl & 0x10)
        gSession[h].RLYAddr.store(MakeAddr(MakeIp(127, 0, 0, 3), 5000));
    NetAddr from;
    switch (ctl >> 6) {
    case 0: from = MakeAddr(kLo, 60722); break;               // the server
    case 1: from = MakeAddr(MakeIp(127, 0, 0, 3), 5000); break; // the chosen relay
    case 2: from = MakeAddr(MakeIp(127, 0, 0, 9), 4000); break; // a stranger
    default: from = MakeAddr(MakeIp(10, 9, 8, 7), 1); break;    // off-host
    }

    KORD_WireMsg m;
    if (Wire_Decode(data + 1, size - 1, kMaxPayloadProto, &m) != WIRE_OK)
        return 0;
    KORD_HandleProto(h, m, from);

    const KORD_Session& s = gSession[h];
    if (s.bConnected.load()) {
        // Only a peer packet or relay-ready that carries this session's identity connects it.
        bool peerPacket = m.type == MSG_PUNCH_PKT || m.type == MSG_P2P_RDY || m.type == MSG_PUNCH_PKT_DMCAST ||
                          m.type == MSG_RLY_RDY;
        if (!peerPacket || std::memcmp(m.did, s.DID, kDidSize) != 0 || std::memcmp(m.prefix, s.szPrefix, 8) != 0)
            std::abort();
        if (m.type == MSG_RLY_RDY && !KORD_IsKnownRelay(s, from.ip))
            std::abort();
        if (s.RemoteAddr.load() != from)
            std::abort();
    }
    // Server-only results never change on a stranger's word (a peer may still connect).
    if ((ctl >> 6) >= 2 && !s.bConnected.load() && (s.nP2PReqResult.load() != 1 || s.nDevLgnResult.load() != 1 || s.MyWanAddr.load().ip != 0))
        std::abort();
    return 0;
}
