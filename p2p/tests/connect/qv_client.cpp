// qv_client: connects to devices with QV_Connect and reports each attempt on one line:
//   connect ID H direct|relay REMOTE MS      (an open session)
//   connect ID CODE MS                       (a failed attempt)
// Exits 0 when every attempt ended as --expect says (default: a session).
#include "QV_LinkCore.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: qv_client --id ID --servers LIST [--flags HEX] [--lan-ip IP] [--count N]\n"
                 "         [--hold-ms MS] [--expect CODE|session] [--expect-mode direct|relay]\n");
}

std::string addrText(const uint8_t* image) {
    sockaddr_in a;
    std::memcpy(&a, image, sizeof a);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace

int main(int argc, char** argv) {
    std::string id, servers, lanIp, expect = "session", expectMode;
    uint32_t flags = 0x03000007;
    int count = 1, holdMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--id") id = next();
        else if (a == "--servers") servers = next();
        else if (a == "--flags") flags = uint32_t(std::strtoul(next(), nullptr, 16));
        else if (a == "--lan-ip") lanIp = next();
        else if (a == "--count") count = std::atoi(next());
        else if (a == "--hold-ms") holdMs = std::atoi(next());
        else if (a == "--expect") expect = next();
        else if (a == "--expect-mode") expectMode = next();
        else {
            usage();
            return 2;
        }
    }
    if (id.empty()) {
        usage();
        return 2;
    }
    QV_Initialize();
    if (QV_SetServInfo(id.c_str(), servers.c_str()) != 0) {
        std::fprintf(stderr, "qv_client: bad server list\n");
        return 2;
    }
    bool ok = true;
    std::vector<int> open;
    for (int n = 0; n < count; ++n) {
        const auto t0 = std::chrono::steady_clock::now();
        const int h = QV_Connect(id.c_str(), 0, 15, flags, lanIp.empty() ? nullptr : lanIp.c_str());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (h >= 0) {
            QV_SessionInfo info{};
            const int rc = QV_CheckSessionInfo(h, &info);
            const char* mode = info.bRelay ? "relay" : "direct";
            std::printf("connect %s %d %s %s %.1f\n", id.c_str(), h, mode, addrText(info.RemoteAddr).c_str(), ms);
            ok = ok && rc == 0 && expect == "session" && (expectMode.empty() || expectMode == mode);
            open.push_back(h);
        } else {
            std::printf("connect %s %d %.1f\n", id.c_str(), h, ms);
            ok = ok && expect == std::to_string(h);
        }
        std::fflush(stdout);
    }
    if (holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    for (int h : open) QV_Close(h);
    QV_DeInitialize();
    return ok ? 0 : 1;
}
