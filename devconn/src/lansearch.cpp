// LAN device search: three broadcast probes to UDP 8602 and every camera that answers reported
// once per MAC address. Independent of the P2P sessions.
#include "devconn.h"
#include "platform.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvo {

namespace {

constexpr uint16_t kProbePort = 8602;
constexpr uint16_t kReplyPort = 8603;
constexpr int kReportedMax = 210;
constexpr int kMacTextSize = 20;
constexpr size_t kReplyMax = 1024;
constexpr uint8_t kProbe[4] = {'K', 'T', 0x01, 0x01};

// State shared by the caller's thread and the two workers. An fd of -1 means no socket is open,
// and clearing running asks both workers to leave their loops.
struct LanSearch {
    bool initialised = false;
    int fd = -1;
    std::vector<std::string> broadcast;
    LAN_SEARCH_CALLBACK callback = nullptr;
    uint64_t user = 0;
    std::thread sender;
    std::thread receiver;
    std::atomic<bool> running{false};
    int portCounter = 0;
    char reported[kReportedMax][kMacTextSize];
    std::mutex lock;  // reported
};

// Never destroyed, like the library state: its threads may outlive a host that exits without
// APP_uninit or APP_LANSearchStop.
LanSearch& gLan = *new LanSearch;

// A negative port asks for one picked from the clock and a counter that goes round 0 to 9. A tick
// count ending in 34 with the counter at 3 gives 64000 + 34 + 30 = 64064; the highest result is
// 64189, so the cast to 16 bits loses nothing.
int openLanSearchSocket(int wantedPort) {
    if (wantedPort < 0) {
        wantedPort = int(64000 + platform::tickMs() % 100 + 10 * uint64_t(gLan.portCounter));
        gLan.portCounter = (gLan.portCounter + 1) % 10;
    }
    return platform::udpOpenBroadcast(uint16_t(wantedPort));
}

void sendThread() {
    platform::udpSendTo(gLan.fd, "255.255.255.255", kProbePort, kProbe, sizeof kProbe);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int pass = 0; pass < 2 && gLan.running.load(); ++pass) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const auto& ip : gLan.broadcast) {
            // A failed send gives up the rest of this pass only; the next pass starts the list
            // again.
            if (!platform::udpSendTo(gLan.fd, ip.c_str(), kProbePort, kProbe, sizeof kProbe)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

// Reads up to byte 254 whatever n is, so the buffer must hold at least 255 bytes and be zero
// beyond the datagram. A 100-byte reply then fails on the 'N' test.
bool acceptedReply(const uint8_t* d, int n) {
    return n >= 5 && d[2] == 0x01 && d[3] == 0x08 && d[253] == 'N' && d[254] == 'M';
}

void recvThread() {
    {
        std::lock_guard hold(gLan.lock);
        std::memset(gLan.reported, 0, sizeof gLan.reported);
    }
    uint8_t reply[kReplyMax];
    while (gLan.running.load()) {
        std::memset(reply, 0, sizeof reply);  // a short reply reads as zero beyond its end
        const int n = platform::udpWaitRecv(gLan.fd, 2000, reply, sizeof reply);
        if (n == -1) continue;
        if (n < 0) break;
        if (n == 0) continue;  // an empty datagram is nobody's answer
        if (!acceptedReply(reply, n)) continue;
        // Zeroed in full because the table compares all 20 bytes, while the text and its
        // terminator fill only 18.
        char mac[kMacTextSize] = {};
        std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", reply[84], reply[85], reply[86], reply[87],
                      reply[88], reply[89]);
        {
            std::lock_guard hold(gLan.lock);
            bool seen = false;
            int empty = -1;
            for (int i = 0; i < kReportedMax && !seen; ++i) {
                if (std::memcmp(gLan.reported[i], mac, kMacTextSize) == 0) seen = true;
                else if (empty < 0 && gLan.reported[i][0] == 0) empty = i;
            }
            if (seen) continue;
            // A full table still lets a new camera through; it just cannot be remembered.
            if (empty >= 0) std::memcpy(gLan.reported[empty], mac, kMacTextSize);
        }
        if (gLan.callback && gLan.running.load()) {
            uint8_t record[LAN_SEARCH_RECORD_SIZE];
            // Record offsets are four lower than reply offsets: the address bytes 84 to 89 land at
            // 80 to 85, and record[251] replaces what arrived as reply[255].
            std::memcpy(record, reply + 4, sizeof record);
            record[251] = 4;
            gLan.callback(record, sizeof record, gLan.user);
        }
    }
}

// The order matters: the flag is cleared first, the shutdown lets a waiting receiver end before
// its 2-second time-out, and the descriptor is closed only after both joins, so neither worker can
// use a number the system has given to something else. With no search running it does nothing.
void stopLanSearch() {
    gLan.running = false;
    if (gLan.fd >= 0) platform::udpShutdown(gLan.fd);
    if (gLan.sender.joinable()) gLan.sender.join();
    if (gLan.receiver.joinable()) gLan.receiver.join();
    if (gLan.fd >= 0) platform::udpClose(gLan.fd);
    gLan.fd = -1;
}

}  // namespace

bool lanSearchInitialised() { return gLan.initialised; }

void lanSearchInit() {
    gLan.broadcast = {"255.255.255.255"};
    gLan.fd = -1;
    gLan.initialised = true;
}

void lanSearchRelease() {
    stopLanSearch();
    gLan.callback = nullptr;
    gLan.broadcast.clear();
    gLan.initialised = false;
}

}  // namespace orvo

using namespace orvo;

extern "C" {

ORVO_API int32_t APP_LANSearchStart(LAN_SEARCH_CALLBACK pCallback, uint64_t nUser) {
    if (!gLan.initialised) return APP_ERR_LAN_NOT_INIT;
    gLan.callback = pCallback;
    gLan.user = nUser;
    // The receiver stays joinable until stopLanSearch joins it, even if it has ended on a socket
    // error, so new probes go out only after a stop.
    if (gLan.receiver.joinable()) return 0;
    if (gLan.fd < 0) {
        gLan.running = true;
        gLan.fd = openLanSearchSocket(kReplyPort);
        if (gLan.fd < 0) gLan.fd = openLanSearchSocket(-1);
        if (gLan.fd < 0) {
            gLan.running = false;
            return APP_ERR_LAN_NO_SOCKET;
        }
    }
    gLan.sender = std::thread(sendThread);
    gLan.receiver = std::thread(recvThread);
    return 0;
}

ORVO_API int32_t APP_LANSearchStop(void) {
    stopLanSearch();
    return 0;
}

}  // extern "C"
