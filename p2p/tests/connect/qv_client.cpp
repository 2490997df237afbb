// qv_client: connects to devices with QV_Connect and reports each attempt on one line:
//   connect ID H direct|relay REMOTE MS      (an open session)
//   connect ID CODE MS                       (a failed attempt)
// With --echo N, each session sends N bytes on channel 0 and expects them back (the camera
// simulator's --echo). Exits 0 when every attempt ended as --expect says (default: a session).
#include "QV_LinkCore.h"
#include "../addr_text.h"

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
                 "         [--hold-ms MS] [--expect CODE|session] [--expect-mode direct|relay]\n"
                 "         [--echo BYTES]\n");
}

// Sends n bytes on channel 0 and reads them back within 10 s.
bool echoed(int h, int n) {
    // The buffer holds the whole message at once, so the caller must pass a positive count; main
    // calls this only for --echo above 0.
    std::vector<uint8_t> out(static_cast<size_t>(n));
    std::vector<uint8_t> in;
    // The pattern runs 3, 10, 17 and so on modulo 256. As 7 is odd it repeats only after 256
    // bytes, so lost or swapped pieces show up in the comparison unless they shift the data by a
    // multiple of 256.
    for (int i = 0; i < n; ++i) out[size_t(i)] = uint8_t(i * 7 + 3);
    // A short count fails at once: the rest is not sent again.
    if (QV_Send(h, out.data(), uint32_t(n), 2) != n) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<uint8_t> buf(64 * 1024);
    while (in.size() < out.size() && std::chrono::steady_clock::now() < end) {
        // The length goes in as the buffer's capacity and comes back as the bytes received, so it
        // is set anew for each call.
        int32_t len = int32_t(buf.size());
        const int r = QV_Recv2(h, buf.data(), &len, 200);
        // Data is taken before the return code is looked at, so bytes that arrive along with an
        // error are kept. A time-out without data just goes round again until the deadline;
        // another negative code ends the wait.
        if (len > 0) in.insert(in.end(), buf.begin(), buf.begin() + len);
        else if (r < 0 && r != QV_ERR_TIMEOUT) return false;
    }
    // Vector equality compares lengths too, so a partial echo at the deadline and surplus bytes in
    // the last read both fail.
    return in == out;
}

}  // namespace

// Exits with 2 for bad arguments or a refused server list, 1 when some attempt or echo missed its
// expectation, and 0 otherwise.
int main(int argc, char** argv) {
    std::string id, servers, lanIp, expect = "session", expectMode;
    uint32_t flags = 0x03000007;
    int count = 1, holdMs = 0, echoBytes = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps the loop's own index, so the value is not then read as an option. An option at the
        // end of the line with no value ends the program with 2.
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
        else if (a == "--echo") echoBytes = std::atoi(next());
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
    // Sessions stay open until the attempts and the hold are over, so with --count 3 up to three
    // are open side by side.
    std::vector<int> open;
    for (int n = 0; n < count; ++n) {
        const auto t0 = std::chrono::steady_clock::now();
        const int h = QV_Connect(id.c_str(), 0, 15, flags, lanIp.empty() ? nullptr : lanIp.c_str());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (h >= 0) {
            // Zeroed, so that a failed check still leaves defined fields to print; rc then marks
            // the attempt as failed.
            QV_SessionInfo info{};
            const int rc = QV_CheckSessionInfo(h, &info);
            const char* mode = info.bRelay ? "relay" : "direct";
            std::printf("connect %s %d %s %s %.1f\n", id.c_str(), h, mode, addrText(info.RemoteAddr).c_str(), ms);
            // A failure sticks, but the remaining attempts still run and are reported. Opening a
            // session is itself a failure when --expect names a code.
            ok = ok && rc == 0 && expect == "session" && (expectMode.empty() || expectMode == mode);
            open.push_back(h);
            if (echoBytes > 0) {
                const bool same = echoed(h, echoBytes);
                std::printf("echo %d %s\n", echoBytes, same ? "ok" : "FAILED");
                ok = ok && same;
            }
        } else {
            std::printf("connect %s %d %.1f\n", id.c_str(), h, ms);
            // The code is compared as text, so --expect must be written in plain decimal, such as
            // -3. The expected mode plays no part in a failed attempt.
            ok = ok && expect == std::to_string(h);
        }
        // Lets a program reading through a pipe see the line while this one is still connecting or
        // holding.
        std::fflush(stdout);
    }
    if (holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    for (int h : open) QV_Close(h);
    QV_DeInitialize();
    return ok ? 0 : 1;
}
