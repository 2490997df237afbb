// Goodput and latency of the reliable channels between two namespaces through a router that
// delays every packet by 20 ms each way and drops 0, 1 or 5 % of them, against kernel TCP over the
// same path in the same run, and against the channels' own ceiling: 120 packets in flight
// (window 110 + 10) of 1024 bytes per 40 ms round trip, per channel. Also the CPU of 16 sessions
// with 4 busy channels each and a reader blocked on every channel, against the same over TCP.
//
// Sessions are opened with the library's internal hook on sockets bound in the two namespaces
// (the handshake is not what is measured). Both ends run this library, so they use the paced
// variant, as two copies of it always do; the origin_ cases make both ends run the origin variant,
// the one a peer that announces 0 gets.
#include "channel.h"
#include "nimbra/netns.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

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
constexpr uint32_t kIpA = MakeIp(10, 0, 1, 2);
constexpr uint32_t kIpB = MakeIp(10, 0, 2, 2);
constexpr double kRttSec = 0.040;
constexpr double kCeilingPerChannel = 120 * 1024 / kRttSec;  // bytes per second

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void result(const std::string& name, double value, const char* unit, const char* better, const std::string& anchor)
{
    std::printf("result %s %.3f %s %s %s\n", name.c_str(), value, unit, better, anchor.c_str());
    std::fflush(stdout);
}

int socketIn(const std::string& ns, int type, uint32_t ip, uint16_t* port)
{
    nimbra::netns::Enter in(ns);
    if (!in.ok())
        return -1;
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return -1;
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

struct Path {
    std::string a, b;
};

struct Sessions {
    int a = -1, b = -1;
    ~Sessions()
    {
        QV_Close(a);
        QV_Close(b);
    }
};

// algo: the variant byte each end announces to the other (1 paced, 0 origin).
void openSessions(const Path& p, Sessions* s, uint8_t algo)
{
    uint16_t pa = 0, pb = 0;
    const int fa = socketIn(p.a, SOCK_DGRAM, kIpA, &pa);
    const int fb = socketIn(p.b, SOCK_DGRAM, kIpB, &pb);
    s->a = KORD_OpenSession(fa, MakeAddr(kIpB, pb), algo, 0);
    s->b = KORD_OpenSession(fb, MakeAddr(kIpA, pa), algo, 1);
}

// Bytes per second of `streams` channels each moving `bytes` from a to b.
double channelGoodput(const Path& p, int streams, size_t bytes, uint8_t algo)
{
    Sessions s;
    openSessions(p, &s, algo);
    std::vector<uint8_t> block(64 * 1024, 0x77);
    const auto t0 = Clock::now();
    std::vector<std::thread> readers;
    for (int i = 0; i < streams; ++i) {
        const uint8_t ch = uint8_t(i + 1);
        for (size_t sent = 0; sent < bytes; sent += block.size())
            QV_SendWithChannel(s.a, ch, block.data(), int32_t(std::min(block.size(), bytes - sent)));
        readers.emplace_back([&, ch] {
            std::vector<uint8_t> buf(64 * 1024);
            size_t got = 0;
            while (got < bytes && seconds(t0) < 60) {
                int32_t len = int32_t(buf.size());
                const int rc = QV_RecvWithChannel(s.b, ch, buf.data(), &len, 0, nullptr);
                if (rc == 0)
                    got += size_t(len);
                else if (rc == QV_ERR_TIMEOUT)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                else
                    break;
            }
        });
    }
    for (auto& t : readers)
        t.join();
    return double(bytes) * streams / seconds(t0);
}

// A TCP connection from a to b: {client in a, accepted in b}.
std::pair<int, int> tcpPair(const Path& p)
{
    uint16_t port = 0;
    const int l = socketIn(p.b, SOCK_STREAM, kIpB, &port);
    listen(l, 8);
    uint16_t ignored = 0;
    const int c = socketIn(p.a, SOCK_STREAM, kIpA, &ignored);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(kIpB);
    to.sin_port = htons(port);
    connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const int b = accept(l, nullptr, nullptr);
    close(l);
    return {c, b};
}

double tcpGoodput(const Path& p, int streams, size_t bytes)
{
    std::vector<std::pair<int, int>> conns;
    for (int i = 0; i < streams; ++i)
        conns.push_back(tcpPair(p));
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (auto [c, b] : conns) {
        threads.emplace_back([c = c, bytes] {
            std::vector<uint8_t> block(64 * 1024, 0x77);
            for (size_t sent = 0; sent < bytes;) {
                const ssize_t n = send(c, block.data(), std::min(block.size(), bytes - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += size_t(n);
            }
        });
        threads.emplace_back([b = b, bytes] {
            std::vector<uint8_t> buf(64 * 1024);
            for (size_t got = 0; got < bytes;) {
                const ssize_t n = recv(b, buf.data(), buf.size(), 0);
                if (n <= 0)
                    return;
                got += size_t(n);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    const double rate = double(bytes) * streams / seconds(t0);
    for (auto [c, b] : conns) {
        close(c);
        close(b);
    }
    return rate;
}

constexpr int kMessages = 400;
constexpr size_t kMessage = 1024;
constexpr auto kMessageGap = std::chrono::milliseconds(10);

// Delivery latencies (ms) of 1 KB messages sent every 10 ms; send and receive share the clock.
template <class Send, class Recv>
std::vector<double> latencies(Send send, Recv recvExact)
{
    std::vector<double> out;
    std::thread reader([&] {
        uint8_t msg[kMessage];
        for (int i = 0; i < kMessages && recvExact(msg); ++i) {
            int64_t sentNs;
            std::memcpy(&sentNs, msg, sizeof sentNs);
            out.push_back((Clock::now().time_since_epoch().count() - sentNs) / 1e6);
        }
    });
    uint8_t msg[kMessage] = {};
    auto next = Clock::now();
    for (int i = 0; i < kMessages; ++i) {
        std::this_thread::sleep_until(next);
        next += kMessageGap;
        const int64_t now = Clock::now().time_since_epoch().count();
        std::memcpy(msg, &now, sizeof now);
        send(msg);
    }
    reader.join();
    std::sort(out.begin(), out.end());
    return out;
}

double percentile(const std::vector<double>& sorted, double q)
{
    if (sorted.empty())
        return 1e9;
    return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
}

std::vector<double> channelLatencies(const Path& p, uint8_t algo)
{
    Sessions s;
    openSessions(p, &s, algo);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    return latencies([&](const uint8_t* m) { QV_Send(s.a, m, kMessage, 2); },
                     [&](uint8_t* m) {
                         // As the device connection library reads: raw, time-out 0, its own pacing.
                         for (size_t got = 0; got < kMessage;) {
                             int32_t len = int32_t(kMessage - got);
                             const int rc = QV_Recv2(s.b, m + got, &len, 0);
                             if (rc == 0)
                                 got += size_t(len);
                             else if (rc != QV_ERR_TIMEOUT || Clock::now() > deadline)
                                 return false;
                             else
                                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         }
                         return true;
                     });
}

std::vector<double> tcpLatencies(const Path& p)
{
    auto [c, b] = tcpPair(p);
    const int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto out = latencies([c = c](const uint8_t* m) { send(c, m, kMessage, MSG_NOSIGNAL); },
                         [b = b](uint8_t* m) { return recv(b, m, kMessage, MSG_WAITALL) == ssize_t(kMessage); });
    close(c);
    close(b);
    return out;
}


// --- 16 sessions, 4 channels each, 1 KB every 10 ms on every channel (the latency cases' rate) ---
constexpr int kCpuSessions = 16;
constexpr int kCpuChannels = 4;
constexpr auto kCpuWarmUp = std::chrono::seconds(1);
constexpr auto kCpuMeasure = std::chrono::seconds(5);

// The process's CPU time and the times its threads went to sleep (each a wake-up to come).
struct Usage {
    double cpu = 0;
    double sleeps = 0;
};

Usage usage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {sec(u.ru_utime) + sec(u.ru_stime), double(u.ru_nvcsw)};
}

// Runs send(i) for every stream i every 10 ms while readers (started by the caller) take the bytes;
// returns the process's CPU time over the measured seconds in percent of one core, and its
// threads' sleeps per second.
template <class Send>
Usage cpuWhileSending(int streams, Send send, std::atomic<bool>& stop)
{
    auto next = Clock::now();
    const auto measureFrom = next + kCpuWarmUp, measureTo = measureFrom + kCpuMeasure;
    Usage u0;
    bool measuring = false;
    uint8_t msg[kMessage] = {};
    for (;;) {
        std::this_thread::sleep_until(next);
        const auto now = Clock::now();
        if (!measuring && now >= measureFrom) {
            u0 = usage();
            measuring = true;
        }
        if (now >= measureTo)
            break;
        for (int i = 0; i < streams; ++i)
            send(i, msg);
        next += kMessageGap;
    }
    const Usage u1 = usage();
    const double wall = std::chrono::duration<double>(Clock::now() - measureFrom).count();
    stop = true;
    return {100.0 * (u1.cpu - u0.cpu) / wall, (u1.sleeps - u0.sleeps) / wall};
}

// The readers of the channels: channel 0 by the blocking raw read (QV_Recv2 with a time-out), the
// others by the framed read with a time-out; the messages of channels 1 to 3 carry a frame head.
Usage channelCpu(const Path& p, std::atomic<uint64_t>* delivered)
{
    std::vector<Sessions> s(kCpuSessions);
    for (auto& x : s)
        openSessions(p, &x, 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < kCpuSessions; ++i)
        for (uint8_t ch = 0; ch < kCpuChannels; ++ch)
            readers.emplace_back([&, h = s[size_t(i)].b, ch] {
                uint8_t buf[kMessage];
                while (!stop.load()) {
                    int32_t len = sizeof buf;
                    uint8_t type = 0;
                    const int rc = ch == 0 ? QV_Recv2(h, buf, &len, 100)
                                           : QV_RecvWithChannel(h, ch, buf, &len, 100, &type);
                    if (rc == 0)
                        *delivered += uint64_t(len) + (ch == 0 ? 0 : 4);
                    else if (rc != QV_ERR_TIMEOUT)
                        return;
                }
            });
    const Usage cpu = cpuWhileSending(kCpuSessions * kCpuChannels, [&](int i, uint8_t* msg) {
        const int h = s[size_t(i / kCpuChannels)].a;
        const uint8_t ch = uint8_t(i % kCpuChannels);
        if (ch == 0) {
            QV_Send(h, msg, kMessage, 2);
        } else {
            const uint32_t head = uint32_t(kMessage - 4);  // type 0
            std::memcpy(msg, &head, 4);
            QV_SendWithChannel(h, ch, msg, int32_t(kMessage));
        }
    }, stop);
    for (auto& t : readers)
        t.join();
    return cpu;
}

Usage tcpCpu(const Path& p, std::atomic<uint64_t>* delivered)
{
    std::vector<std::pair<int, int>> conns;
    for (int i = 0; i < kCpuSessions * kCpuChannels; ++i)
        conns.push_back(tcpPair(p));
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (auto [c, b] : conns)
        readers.emplace_back([b = b, delivered] {
            uint8_t buf[kMessage];
            ssize_t n;
            while ((n = recv(b, buf, sizeof buf, 0)) > 0)
                *delivered += uint64_t(n);
        });
    const Usage cpu = cpuWhileSending(int(conns.size()), [&](int i, uint8_t* msg) {
        send(conns[size_t(i)].first, msg, kMessage, MSG_NOSIGNAL);
    }, stop);
    for (auto [c, b] : conns)
        shutdown(c, SHUT_WR);
    for (auto& t : readers)
        t.join();
    for (auto [c, b] : conns) {
        close(c);
        close(b);
    }
    return cpu;
}

// Both cases must have carried (nearly) all they sent, or the CPU says nothing.
bool carriedAll(const char* what, uint64_t delivered)
{
    const double sent = double(kCpuSessions * kCpuChannels) * double(kMessage) *
                        std::chrono::duration<double>(kCpuWarmUp + kCpuMeasure).count() / 0.010;
    if (double(delivered) >= 0.95 * sent)
        return true;
    std::fprintf(stderr, "%s: delivered %.0f of %.0f bytes\n", what, double(delivered), sent);
    return false;
}

}  // namespace

int main()
{
    QV_Initialize();
    const double ceiling1 = kCeilingPerChannel / 1e6, ceiling4 = 4 * ceiling1;
    result("ceiling_1ch", ceiling1, "MB/s", "higher", "ceiling_1ch");
    result("ceiling_4ch", ceiling4, "MB/s", "higher", "ceiling_4ch");
    // NIMBRA_BENCH_LOSS picks loss rates (percent, comma-separated); all three by default.
    std::vector<int> losses{0, 1, 5};
    if (const char* only = std::getenv("NIMBRA_BENCH_LOSS")) {
        losses.clear();
        for (const char* q = only; *q;) {
            losses.push_back(std::atoi(q));
            while (*q && *q != ',')
                ++q;
            if (*q)
                ++q;
        }
    }
    for (int loss : losses) {
        const std::string l = std::to_string(loss), a = "a" + l, b = "b" + l, r = "r" + l;
        std::string out;
        if (!nimbra::netns::build("topo_impaired_pair " + a + " " + b + " " + r + "\ntopo_impair " + r +
                                      " $TOPO_R_IF_A $TOPO_R_IF_B --delay 20ms --loss " + l + "% --seed 11",
                                  &out)) {
            std::fprintf(stderr, "topology: %s\n", out.c_str());
            return 1;
        }
        const Path p{a, b};
        const std::string sfx = "_loss" + l;
        const size_t bytes = loss == 0 ? 8u << 20 : 4u << 20;
        result("tcp_1ch" + sfx, tcpGoodput(p, 1, bytes) / 1e6, "MB/s", "higher", "tcp_1ch" + sfx);
        result("tcp_4ch" + sfx, tcpGoodput(p, 4, bytes / 2) / 1e6, "MB/s", "higher", "tcp_4ch" + sfx);
        const auto tl = tcpLatencies(p);
        result("tcp_1k_p50" + sfx, percentile(tl, 0.50), "ms", "lower", "tcp_1k_p50" + sfx);
        result("tcp_1k_p99" + sfx, percentile(tl, 0.99), "ms", "lower", "tcp_1k_p99" + sfx);
        for (uint8_t algo : {1, 0}) {
            const std::string v = algo ? "qv_" : "qv_origin_";
            const double qv1 = channelGoodput(p, 1, bytes, algo) / 1e6;
            result(v + "1ch" + sfx, qv1, "MB/s", "higher", "tcp_1ch" + sfx);
            result(v + "1ch" + sfx + "_of_ceiling", qv1, "MB/s", "higher", "ceiling_1ch");
            const double qv4 = channelGoodput(p, 4, bytes / 2, algo) / 1e6;
            result(v + "4ch" + sfx, qv4, "MB/s", "higher", "tcp_4ch" + sfx);
            result(v + "4ch" + sfx + "_of_ceiling", qv4, "MB/s", "higher", "ceiling_4ch");
            const auto ql = channelLatencies(p, algo);
            result(v + "1k_p50" + sfx, percentile(ql, 0.50), "ms", "lower", "tcp_1k_p50" + sfx);
            result(v + "1k_p99" + sfx, percentile(ql, 0.99), "ms", "lower", "tcp_1k_p99" + sfx);
        }
        if (loss == 0) {
            std::atomic<uint64_t> tcpBytes{0}, qvBytes{0};
            const Usage tcp = tcpCpu(p, &tcpBytes), qv = channelCpu(p, &qvBytes);
            if (!carriedAll("tcp_cpu_16x4", tcpBytes.load()) || !carriedAll("qv_cpu_16x4", qvBytes.load()))
                return 1;
            result("tcp_cpu_16x4", tcp.cpu, "%cpu", "lower", "tcp_cpu_16x4");
            result("qv_cpu_16x4", qv.cpu, "%cpu", "lower", "tcp_cpu_16x4");
            result("tcp_sleeps_16x4", tcp.sleeps, "/s", "lower", "tcp_sleeps_16x4");
            result("qv_sleeps_16x4", qv.sleeps, "/s", "lower", "tcp_sleeps_16x4");
        }
    }
    QV_DeInitialize();
    return 0;
}
