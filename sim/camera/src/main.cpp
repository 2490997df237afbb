// nimbra_camera_sim: plays the camera's side of the P2P session library. For each device id it
// logs in to the rendezvous servers and opens sessions with QV_Listen in a loop, keeps every
// session that opens and closes it once the peer has gone. Prints one line per event:
//   listening ID | session H ID direct|relay REMOTE | listen ID CODE | ended H CODE
// With --echo, whatever a client writes to channel 0 of a session comes back to it unchanged.
// With --camera, each session gets the camera's side of the device connection protocol (token
// check, commands, encoded media, fault knobs) and every command received is logged as one JSON
// line to --log FILE (standard output by default). --lan-search answers LAN search probes.
// Runs until SIGINT or SIGTERM, or until --sessions N have opened and ended.
#include "QV_LinkCore.h"
#include "camera.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <mutex>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> gStop{false};
std::mutex gOut;

void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char* fmt, ...) {
    std::lock_guard lk(gOut);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string addrText(const uint8_t* image) {
    sockaddr_in a;
    std::memcpy(&a, image, sizeof a);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

struct Sessions {
    std::mutex m;
    std::set<int> open;
    std::multiset<std::string> openIds;
    std::map<int, std::string> idOf;
    std::map<int, std::thread> echoers;
    std::map<int, std::unique_ptr<camsim::Session>> cameras;
    int opened = 0;
};

bool gEcho = false;
bool gCamera = false;
camsim::Options gCameraOptions;
camsim::CommandLog* gLog = nullptr;

// Sends back what arrives on channel 0 until the session ends or the program stops. A read on a
// session that has ended without a gap keeps timing out, so the session's state is checked on
// every quiet read.
void echo(int h) {
    std::vector<uint8_t> buf(64 * 1024);
    while (!gStop) {
        int32_t len = int32_t(buf.size());
        const int r = QV_Recv2(h, buf.data(), &len, 200);
        if (r == QV_ERR_TIMEOUT && len == 0) {
            QV_SessionInfo info{};
            if (QV_CheckSessionInfo(h, &info) < 0) break;
            continue;
        }
        if (r < 0 && len <= 0) break;
        if (len > 0 && QV_Send(h, buf.data(), uint32_t(len), 2) < 0) break;
    }
}

// True once something holds the LAN search port (the listen's LAN socket), as the network
// namespace's socket table shows it. Only looked at, never bound: a probe that bound the port,
// however briefly, could take it from under the listen, whose LAN socket would then not open.
bool lanSocketOpen() {
    std::ifstream table("/proc/self/net/udp");
    std::string line;
    char port[8];
    std::snprintf(port, sizeof port, ":%04X", 32108u);
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, port) == 0) return true;
    }
    return false;
}

// Says "listening" once the first listen can be reached: its LAN socket is open (a client's LAN
// search sent before that is lost). However long that takes on a busy machine, the line never
// comes before it, so a test that waits for it waits for the socket.
void announceListening(const std::string& id) {
    while (!gStop && !lanSocketOpen())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!gStop) say("listening %s", id.c_str());
}

// With onePerId, a device id serves one client at a time and listens again once its session
// has ended; otherwise it listens again at once.
void listenLoop(const std::string& id, uint32_t flagAndTimeout, bool onePerId, Sessions& sessions) {
    std::thread announce(announceListening, id);
    while (!gStop) {
        if (onePerId) {
            bool busy;
            {
                std::lock_guard lk(sessions.m);
                busy = sessions.openIds.count(id) > 0;
            }
            if (busy) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
        }
        const int h = QV_Listen(id.c_str(), 0, flagAndTimeout);
        if (h >= 0) {
            QV_SessionInfo info{};
            QV_CheckSessionInfo(h, &info);
            {
                std::lock_guard lk(sessions.m);
                sessions.open.insert(h);
                sessions.openIds.insert(id);
                sessions.idOf[h] = id;
                if (gCamera) sessions.cameras[h] = std::make_unique<camsim::Session>(h, id, gCameraOptions, gLog);
                else if (gEcho) sessions.echoers[h] = std::thread(echo, h);
                sessions.opened++;
            }
            say("session %d %s %s %s", h, id.c_str(), info.bRelay ? "relay" : "direct",
                addrText(info.RemoteAddr).c_str());
            continue;
        }
        if (gStop) break;
        if (h != QV_ERR_TIMEOUT) say("listen %s %d", id.c_str(), h);
        // A full table or a refused login: wait a little before logging in again.
        std::this_thread::sleep_for(std::chrono::milliseconds(h == QV_ERR_TIMEOUT ? 0 : 200));
    }
    announce.join();
}

// Closes sessions whose peer has gone, so that their records serve the next client. The ended
// sessions leave the table under its lock; their echo threads are joined and the sessions closed
// after it is released, so that a listen that opens the next session never waits on them.
void reap(Sessions& sessions) {
    std::vector<int> ended;
    std::vector<std::thread> echoers;
    std::vector<std::unique_ptr<camsim::Session>> cameras;
    {
        std::lock_guard lk(sessions.m);
        for (auto it = sessions.open.begin(); it != sessions.open.end();) {
            QV_SessionInfo info{};
            const auto cam = sessions.cameras.find(*it);
            // The library's reason when it has one (the peer closed, fell silent); a session the
            // camera itself ended (the close knob) still reads as open there.
            int r = QV_CheckSessionInfo(*it, &info);
            if (r >= 0 && cam != sessions.cameras.end() && cam->second->ended()) r = QV_ERR_LOCAL_CLOSED;
            if (r < 0) {
                say("ended %d %d", *it, r);
                if (auto id = sessions.idOf.find(*it); id != sessions.idOf.end()) {
                    sessions.openIds.erase(sessions.openIds.find(id->second));
                    sessions.idOf.erase(id);
                }
                if (auto e = sessions.echoers.find(*it); e != sessions.echoers.end()) {
                    echoers.push_back(std::move(e->second));
                    sessions.echoers.erase(e);
                }
                if (cam != sessions.cameras.end()) {
                    cameras.push_back(std::move(cam->second));  // closes the session when destroyed
                    sessions.cameras.erase(cam);
                } else {
                    ended.push_back(*it);
                }
                it = sessions.open.erase(it);
            } else {
                ++it;
            }
        }
    }
    // An echo thread ends at its next quiet read of the ended session; only then is the record
    // closed, so the thread can never read a next session that reuses it.
    for (auto& t : echoers) t.join();
    cameras.clear();
    for (int h : ended) QV_Close(h);
}

void usage() {
    std::fprintf(stderr,
                 "usage: nimbra_camera_sim --id ID [--id ID ...] --servers IP[,IP[,IP]]\n"
                 "         [--timeout SECONDS] [--fast] [--multicast] [--sessions N] [--one-per-id]\n"
                 "         [--echo | --camera [camera options]] [--lan-search [PORT]] [--log FILE]\n"
                 "camera options: --key KEY | --key-file FILE, --enc-msg 0|1|auto, --enc-av 0|1|auto,\n"
                 "  --video h264|h265, --audio aac|g711a, --fps N (5), --scale N (8: picture size of the\n"
                 "  quality code divided by N), --large-heads, --name NAME,\n"
                 "  --color RRGGBB (a plain picture of that colour with --label TEXT and a clock),\n"
                 "  --tone HZ (440)\n"
                 "fault knobs: --reject-token, --garbage-every N, --split, --merge N, --oversize-after N,\n"
                 "  --codec-switch-after N, --seq-gap-every N, --silence-after N, --close-after N\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> ids;
    std::string servers;
    unsigned long timeout = 60;
    uint32_t flags = 0;
    long stopAfter = 0;
    bool onePerId = false;
    camsim::Options co;
    std::string logPath;
    bool lanSearch = false;
    long lanPort = 8602;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        auto count = [&] { return std::max(0, int(std::strtol(next(), nullptr, 10))); };
        if (a == "--id") ids.push_back(next());
        else if (a == "--servers") servers = next();
        else if (a == "--timeout") timeout = std::strtoul(next(), nullptr, 10);
        else if (a == "--fast") flags |= QV_CONNECT_FAST;
        else if (a == "--multicast") flags |= QV_CONNECT_MULTICAST;
        else if (a == "--sessions") stopAfter = std::strtol(next(), nullptr, 10);
        else if (a == "--one-per-id") onePerId = true;
        else if (a == "--echo") gEcho = true;
        else if (a == "--camera") gCamera = true;
        else if (a == "--log") logPath = next();
        else if (a == "--lan-search") {
            lanSearch = true;
            if (i + 1 < argc && argv[i + 1][0] != '-') lanPort = long(std::strtoul(argv[++i], nullptr, 10));
        }
        else if (a == "--key") co.key = next();
        else if (a == "--key-file") {
            // Keeps the key off the command line, where other users can read it.
            const char* path = next();
            FILE* kf = std::fopen(path, "rb");
            if (!kf) {
                std::fprintf(stderr, "nimbra_camera_sim: cannot read %s\n", path);
                return 2;
            }
            char kb[257];
            const size_t n = std::fread(kb, 1, 256, kf);
            std::fclose(kf);
            co.key.assign(kb, n);
            while (!co.key.empty() && (co.key.back() == '\n' || co.key.back() == '\r')) co.key.pop_back();
        }
        else if (a == "--enc-msg" || a == "--enc-av") {
            const std::string v = next();
            (a == "--enc-msg" ? co.encMsg : co.encAV) = v == "auto" ? -1 : v == "1" ? 1 : 0;
        }
        else if (a == "--video") co.videoCodec = std::string(next()) == "h265" ? camsim::kCodecH265 : camsim::kCodecH264;
        else if (a == "--audio") co.audioCodec = std::string(next()) == "g711a" ? camsim::kCodecG711A : camsim::kCodecAac;
        else if (a == "--fps") co.fps = std::clamp(int(std::strtol(next(), nullptr, 10)), 1, 60);
        else if (a == "--scale") co.scale = std::clamp(int(std::strtol(next(), nullptr, 10)), 1, 64);
        else if (a == "--large-heads") co.largeHeads = true;
        else if (a == "--name") co.name = next();
        else if (a == "--color") {
            const char* text = next();
            char* end = nullptr;
            const long rgb = std::strtol(text, &end, 16);
            if (*text == '\0' || *end != '\0' || rgb < 0 || rgb > 0xFFFFFF) {
                usage();
                return 2;
            }
            co.look.rgb = int(rgb);
        }
        else if (a == "--label") co.look.label = next();
        else if (a == "--tone") co.toneHz = std::clamp(int(std::strtol(next(), nullptr, 10)), 50, 3900);
        else if (a == "--reject-token") co.faults.rejectToken = true;
        else if (a == "--split") co.faults.split = true;
        else if (a == "--garbage-every") co.faults.garbageEvery = count();
        else if (a == "--merge") co.faults.mergeFrames = count();
        else if (a == "--oversize-after") co.faults.oversizeAfter = count();
        else if (a == "--codec-switch-after") co.faults.codecSwitchAfter = count();
        else if (a == "--seq-gap-every") co.faults.seqGapEvery = count();
        else if (a == "--silence-after") co.faults.silenceAfter = count();
        else if (a == "--close-after") co.faults.closeAfter = count();
        else {
            usage();
            return 2;
        }
    }
    if (ids.empty() || timeout < 1 || timeout > 86400 || (gCamera && gEcho) || lanPort < 1 || lanPort > 65535) {
        usage();
        return 2;
    }
    gCameraOptions = co;
    FILE* logFile = stdout;
    if (!logPath.empty() && !(logFile = std::fopen(logPath.c_str(), "a"))) {
        std::fprintf(stderr, "nimbra_camera_sim: cannot open %s\n", logPath.c_str());
        return 1;
    }
    camsim::CommandLog log(logFile);
    gLog = &log;

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    QV_Initialize();
    for (const auto& id : ids) {
        const int r = QV_SetServInfo(id.c_str(), servers.c_str());
        if (r != 0) {
            std::fprintf(stderr, "nimbra_camera_sim: servers for %s: %d\n", id.c_str(), r);
            return 1;
        }
    }

    camsim::LanResponder lan;
    if (lanSearch) {
        const std::string err = lan.start(ids, uint16_t(lanPort), &log);
        if (!err.empty()) {
            std::fprintf(stderr, "nimbra_camera_sim: LAN search port %ld: %s\n", lanPort, err.c_str());
            return 1;
        }
        say("lan-search %ld", lanPort);
    }

    Sessions sessions;
    std::vector<std::thread> loops;
    for (const auto& id : ids) loops.emplace_back(listenLoop, id, flags | uint32_t(timeout), onePerId, std::ref(sessions));

    std::thread signals([&] {
        int sig = 0;
        sigwait(&set, &sig);
        gStop = true;
    });
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        reap(sessions);
        if (stopAfter > 0) {
            std::lock_guard lk(sessions.m);
            if (sessions.opened >= stopAfter && sessions.open.empty()) gStop = true;
        }
    }
    // A listen clears the break flag when it starts, so keep breaking until every loop has ended.
    std::atomic<bool> joined{false};
    std::thread breaker([&] {
        while (!joined) {
            QV_ListenBreak();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (auto& t : loops) t.join();
    joined = true;
    breaker.join();
    for (auto& [h, t] : sessions.echoers) t.join();
    sessions.cameras.clear();
    lan.stop();
    QV_DeInitialize();
    if (signals.joinable()) {
        pthread_kill(signals.native_handle(), SIGTERM);
        signals.join();
    }
    return 0;
}
