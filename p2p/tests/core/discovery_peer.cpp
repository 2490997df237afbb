// One side of the discovery test: a session in set-up with its handshake receiver, finding the
// other process by LAN broadcast or multicast. Prints what it connected to and exits 0, or exits
// 1 when nothing connected in time.
//
//   discovery_peer device|client broadcast|multicast|announce DEVICE_ID [timeout_ms]
//     broadcast: the client sends a LAN search to the /24 broadcast of every adapter;
//     multicast: the client sends a multicast search to the devices' group port;
//     announce:  the device announces itself to the clients' group port.
#include "discovery.h"
#include "send.h"
#include "session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s device|client broadcast|multicast|announce DEVICE_ID [timeout_ms]\n", argv[0]);
        return 2;
    }
    const bool device = std::strcmp(argv[1], "device") == 0;
    const std::string mode = argv[2];
    const int timeoutMs = argc > 4 ? std::atoi(argv[4]) : 8000;

    if (QV_Initialize() != 0)
        return 1;
    int h;
    {
        std::lock_guard<std::mutex> lock(gLock);
        h = KORD_ReserveSessionLocked();
    }
    KORD_Session& s = gSession[h];
    int skt = KORD_UdpSocket();
    if (skt < 0 || KORD_BindAny(skt) < 0 || !KORD_SetBroadcast(skt)) {
        std::perror("session socket");
        return 1;
    }
    s.skt.store(skt);
    s.bDevice.store(device ? 1 : 0);
    KORD_CopyField(s.szPrefix, sizeof s.szPrefix, "nmq");
    KORD_CopyField(s.DID, sizeof s.DID, argv[3]);
    KORD_StartProtoReceiver(h);

    const NetAddr toDevices = MakeAddr(kMulticastGroup, kMulticastDevicePort);
    const NetAddr toClients = MakeAddr(kMulticastGroup, kMulticastClientPort);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!s.bConnected.load() && std::chrono::steady_clock::now() < deadline) {
        if (!device && mode == "broadcast")
            KORD_LanSearchBroadcast(skt);
        else if (!device && mode == "multicast")
            KORD_Send_MSG_LAN_SEARCH_MULTICAST(skt, toDevices, s.szPrefix, s.nSerial, s.DID);
        else if (device && mode == "announce")
            KORD_Send_MSG_LAN_SEARCH_MULTICAST(skt, toClients, s.szPrefix, s.nSerial, s.DID);
        KORD_SleepMs(100);
    }
    // The device confirms four times; give the last ones a moment to leave before closing.
    KORD_SleepMs(100);
    KORD_StopProtoReceiver(h);
    bool ok = s.bConnected.load() != 0;
    if (ok) {
        char ip[16];
        NetAddr r = s.RemoteAddr.load();
        KORD_FormatIpv4(r.ip, ip);
        std::printf("%s connected to %s:%u relay=%u role=%u algo=%u\n", argv[1], ip, r.port, s.bRelay.load(),
                    s.ePacketRole.load(), s.nDRWAlgoRemote.load());
    } else {
        std::printf("%s: no peer found\n", argv[1]);
    }
    std::fflush(stdout);
    KORD_ReleaseSession(h);
    QV_DeInitialize();
    return ok ? 0 : 1;
}
