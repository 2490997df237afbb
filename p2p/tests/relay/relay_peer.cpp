// relay_peer: both ends of a session on all four channels, for the relay scenarios.
//   relay_peer device --servers LIST --id ID [--id ID ...]
//     listens for every id at once and echoes every channel of every session; prints
//     "session H ID direct|relay REMOTE" and "ended H CODE". Runs until killed.
//   relay_peer client --servers LIST --id ID [--id ID ...] [--bytes N] [--expect-mode M] [--until-end]
//     connects to every id at once, sends N bytes on each channel and checks the echo byte for
//     byte; prints "connect ID H MODE REMOTE MS", "channels ID ok|FAILED". With --until-end it then
//     waits for the session to end and prints "ended ID CODE MS" (MS since the last data).
//     With --measure SECONDS it measures instead: "goodput BYTES_PER_S" of an echoed stream on
//     channel 1 and "latency N p50_ms X p99_ms Y" of echoed 1 KB messages on channel 2.
#include "QV_LinkCore.h"
#include "../addr_text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Queues all of data on the channel, waiting while the send queue is full. False on a session error.
bool sendAll(int h, int ch, const uint8_t* data, size_t n) {
    size_t off = 0;
    while (off < n) {
        const int32_t part = int32_t(std::min<size_t>(n - off, 4096));
        const int r = ch == 0 ? QV_Send(h, data + off, uint32_t(part), 2) : QV_SendWithChannel(h, uint8_t(ch), data + off, part);
        if (r == QV_ERR_BUFFER_FULL) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (r < 0) return false;
        off += size_t(part);
    }
    return true;
}

// Whatever raw bytes the channel holds, waiting a little when it holds none: bytes read, 0, or the
// session's end code.
int recvSome(int h, int ch, uint8_t* buf, int32_t size) {
    int32_t len = size;
    const int r = ch == 0 ? QV_Recv2(h, buf, &len, 50) : QV_RecvWithChannel(h, uint8_t(ch), buf, &len, 0, nullptr);
    if (len > 0) return len;
    if (r < 0 && r != QV_ERR_TIMEOUT) return r;
    // A read reports the end only behind a gap; the session facts report it always.
    QV_SessionInfo info{};
    if (const int end = QV_CheckSessionInfo(h, &info); end < 0) return end;
    if (ch != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 0;
}

void device(const std::vector<std::string>& ids) {
    std::vector<std::thread> listeners;
    for (const auto& id : ids) {
        listeners.emplace_back([id] {
            for (;;) {
                const int h = QV_Listen(id.c_str(), 0, 0x01000000u | 60);
                if (h < 0) {
                    std::printf("listen %s %d\n", id.c_str(), h);
                    std::fflush(stdout);
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    continue;
                }
                QV_SessionInfo info{};
                QV_CheckSessionInfo(h, &info);
                std::printf("session %d %s %s %s\n", h, id.c_str(), info.bRelay ? "relay" : "direct",
                            addrText(info.RemoteAddr).c_str());
                std::fflush(stdout);
                std::atomic<int> end{0};
                std::vector<std::thread> echo;
                for (int ch = 0; ch < QV_CHANNEL_COUNT; ++ch)
                    echo.emplace_back([h, ch, &end] {
                        std::vector<uint8_t> buf(64 * 1024);
                        while (end.load() == 0) {
                            const int n = recvSome(h, ch, buf.data(), int32_t(buf.size()));
                            if (n < 0 || (n > 0 && !sendAll(h, ch, buf.data(), size_t(n)))) {
                                int expected = 0;
                                end.compare_exchange_strong(expected, n < 0 ? n : -1);
                            }
                        }
                    });
                for (auto& t : echo) t.join();
                std::printf("ended %d %d\n", h, end.load());
                std::fflush(stdout);
                QV_Close(h);
            }
        });
    }
    for (auto& t : listeners) t.join();
}

// Goodput: channel 1 filled for `seconds`, the echo counted as it comes back. Latency: 1 KB
// messages on channel 2 every 10 ms, each stamped, round trip of each echo.
void measure(int h, double seconds) {
    std::atomic<bool> writing{true};
    std::vector<uint8_t> block(4096, 0x5A);
    const auto t0 = Clock::now();
    std::thread writer([&] {
        while (msSince(t0) < seconds * 1000 && sendAll(h, 1, block.data(), block.size())) {}
        writing = false;
    });
    std::vector<uint8_t> buf(64 * 1024);
    size_t echoed = 0;
    while (msSince(t0) < seconds * 1000) {
        const int n = recvSome(h, 1, buf.data(), int32_t(buf.size()));
        if (n < 0) break;
        echoed += size_t(n);
    }
    const double elapsed = msSince(t0) / 1000;
    writer.join();
    std::printf("goodput %.0f\n", double(echoed) / elapsed);
    std::fflush(stdout);
    // Let the rest of the stream drain before the latency probe starts.
    for (auto quiet = Clock::now(); msSince(quiet) < 1500;)
        if (recvSome(h, 1, buf.data(), int32_t(buf.size())) > 0) quiet = Clock::now();

    constexpr int kPings = 300;
    constexpr size_t kMsg = 1024;
    std::vector<Clock::time_point> sent(kPings);
    std::vector<double> rtt;
    std::thread pinger([&] {
        std::vector<uint8_t> m(kMsg, 0);
        for (int i = 0; i < kPings; ++i) {
            std::memcpy(m.data(), &i, sizeof i);
            sent[size_t(i)] = Clock::now();
            if (!sendAll(h, 2, m.data(), m.size())) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::vector<uint8_t> in;
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (int(rtt.size()) < kPings && Clock::now() < end) {
        const int n = recvSome(h, 2, buf.data(), int32_t(buf.size()));
        if (n < 0) break;
        in.insert(in.end(), buf.begin(), buf.begin() + n);
        while (in.size() >= kMsg) {
            int i = 0;
            std::memcpy(&i, in.data(), sizeof i);
            if (i >= 0 && i < kPings) rtt.push_back(msSince(sent[size_t(i)]));
            in.erase(in.begin(), in.begin() + kMsg);
        }
    }
    pinger.join();
    std::sort(rtt.begin(), rtt.end());
    if (rtt.empty()) return;
    std::printf("latency %zu p50_ms %.2f p99_ms %.2f\n", rtt.size(), rtt[rtt.size() / 2],
                rtt[std::min(rtt.size() - 1, rtt.size() * 99 / 100)]);
    std::fflush(stdout);
}

bool client(const std::string& id, int index, size_t bytes, const std::string& expectMode, bool untilEnd,
            double measureSec) {
    const auto t0 = Clock::now();
    const int h = QV_Connect(id.c_str(), 0, 15, 0x03000007u, nullptr);
    if (h < 0) {
        std::printf("connect %s %d %.1f\n", id.c_str(), h, msSince(t0));
        return false;
    }
    QV_SessionInfo info{};
    const int rc = QV_CheckSessionInfo(h, &info);
    const char* mode = info.bRelay ? "relay" : "direct";
    std::printf("connect %s %d %s %s %.1f\n", id.c_str(), h, mode, addrText(info.RemoteAddr).c_str(), msSince(t0));
    std::fflush(stdout);
    bool ok = rc == 0 && (expectMode.empty() || expectMode == mode);
    if (measureSec > 0) {
        measure(h, measureSec);
        QV_Close(h);
        return ok;
    }

    // A different pattern on every channel and session, so a crossed stream shows.
    bool same = true;
    std::vector<std::thread> workers;
    std::atomic<int> failed{0};
    for (int ch = 0; ch < QV_CHANNEL_COUNT; ++ch)
        workers.emplace_back([&, ch] {
            std::vector<uint8_t> out(bytes), in;
            for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(i * (2 * ch + 3) + index * 17 + (i >> 8));
            std::thread writer([&] {
                if (!sendAll(h, ch, out.data(), out.size())) failed++;
            });
            std::vector<uint8_t> buf(64 * 1024);
            const auto end = Clock::now() + std::chrono::seconds(20);
            while (in.size() < out.size() && Clock::now() < end) {
                const int n = recvSome(h, ch, buf.data(), int32_t(buf.size()));
                if (n < 0) break;
                in.insert(in.end(), buf.begin(), buf.begin() + n);
            }
            writer.join();
            if (in != out) failed++;
        });
    for (auto& t : workers) t.join();
    same = failed.load() == 0;
    std::printf("channels %s %s\n", id.c_str(), same ? "ok" : "FAILED");
    std::fflush(stdout);
    ok = ok && same;

    if (untilEnd) {
        const auto quiet = Clock::now();
        uint8_t buf[2048];
        int code = 0;
        while (code == 0 && msSince(quiet) < 60000) {
            const int n = recvSome(h, 0, buf, sizeof buf);
            if (n < 0) code = n;
        }
        std::printf("ended %s %d %.0f\n", id.c_str(), code, msSince(quiet));
        std::fflush(stdout);
    }
    QV_Close(h);
    return ok;
}

void usage() {
    std::fprintf(stderr, "usage: relay_peer device|client --servers LIST --id ID [--id ID ...] [--bytes N]\n"
                         "         [--expect-mode direct|relay] [--until-end] [--measure SECONDS]\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    const std::string role = argv[1];
    std::string servers, expectMode;
    std::vector<std::string> ids;
    size_t bytes = 65536;
    bool untilEnd = false;
    double measureSec = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--until-end") {
            untilEnd = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        const char* v = argv[++i];
        if (a == "--servers") servers = v;
        else if (a == "--id") ids.push_back(v);
        else if (a == "--bytes") bytes = size_t(std::strtoul(v, nullptr, 10));
        else if (a == "--expect-mode") expectMode = v;
        else if (a == "--measure") measureSec = std::strtod(v, nullptr);
        else {
            usage();
            return 2;
        }
    }
    if (ids.empty() || (role != "device" && role != "client")) {
        usage();
        return 2;
    }
    QV_Initialize();
    for (const auto& id : ids)
        if (QV_SetServInfo(id.c_str(), servers.c_str()) != 0) {
            std::fprintf(stderr, "relay_peer: bad server list\n");
            return 2;
        }
    if (role == "device") {
        device(ids);
        return 0;
    }
    std::vector<std::thread> clients;
    std::atomic<bool> ok{true};
    for (size_t i = 0; i < ids.size(); ++i)
        clients.emplace_back([&, i] {
            if (!client(ids[i], int(i), bytes, expectMode, untilEnd, measureSec)) ok = false;
        });
    for (auto& t : clients) t.join();
    QV_DeInitialize();
    return ok ? 0 : 1;
}
