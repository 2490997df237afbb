// Media from the camera simulator through the P2P library and the device connection library to
// its media callback, between two namespaces through a router that delays every packet by 20 ms
// each way; against the same framed stream over a TCP connection on the same path in the same run.
//
// Throughput: 600 encoded 960x540 H.264 frames, each behind its media head, written as fast as the
// transport takes them; MB/s and frames/s at the receiver. Latency: the same frames paced at 25 per
// second; the time from the start of a frame's write to the callback that hands it over whole.
#include "Orvo_API.h"
#include "QV_LinkCore.h"
#include "media.h"
#include "nimbra/netns.h"
#include "server.h"
#include "wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using camsim::Bytes;

constexpr const char* kCamIp = "10.0.2.2";  // b
constexpr const char* kCliIp = "10.0.1.2";  // a
constexpr int kThroughputFrames = 600;
constexpr int kLatencyFrames = 150;
constexpr int kFps = 25;

void result(const std::string& name, double value, const char* unit, const char* better, const std::string& anchor) {
    std::printf("result %s %.3f %s %s %s\n", name.c_str(), value, unit, better, anchor.c_str());
    std::fflush(stdout);
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 1e9;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Encoded frames, each already behind its media head; the sequence number is patched per send.
std::vector<Bytes> encodeFrames() {
    camsim::VideoEncoder enc(camsim::kCodecH264, 960, 540, kFps);
    std::vector<Bytes> out;
    while (out.size() < 50) {
        for (auto& p : enc.encode()) {
            camsim::MediaHead h;
            h.codec = camsim::kCodecH264;
            h.width = 960;
            h.height = 540;
            h.size = uint32_t(p.data.size());
            h.flag = p.key ? 0 : 1;
            h.fps = kFps;
            Bytes f(camsim::kHeadSize);
            camsim::writeMediaHead(f.data(), h, "bench");
            f.insert(f.end(), p.data.begin(), p.data.end());
            out.push_back(std::move(f));
        }
    }
    return out;
}

// What the receiver saw: arrival time per sequence number, bytes.
struct Sink {
    std::mutex m;
    std::vector<Clock::time_point> arrived;
    std::atomic<int> frames{0};
    std::atomic<uint64_t> bytes{0};
    void reset(int n) {
        std::lock_guard lk(m);
        arrived.assign(size_t(n), Clock::time_point{});
        frames = 0;
        bytes = 0;
    }
    void frame(const uint8_t* f, size_t size) {
        const auto now = Clock::now();
        const uint16_t seq = camsim::get16(f + 44);
        {
            std::lock_guard lk(m);
            if (seq < arrived.size()) arrived[seq] = now;
        }
        bytes += size;
        ++frames;
    }
    bool waitFrames(int n, std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        while (frames < n && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return frames >= n;
    }
};
Sink gSink;
std::atomic<bool> gConnected{false};

int32_t onMsg(const char*, uint32_t type, const uint8_t* msg, uint32_t, const char*, uint32_t, void*) {
    if (type == E_MSG_CONNECT_STATE && camsim::get32(msg) == E_CONN_STATUS_CONNECTED) gConnected = true;
    return 0;
}
int32_t onAV(const char*, const uint8_t* f, uint32_t size, void*, uint8_t) {
    gSink.frame(f, size);
    return 0;
}

// Sends n frames (sequence numbers 0..n-1) with the writer given; paced at kFps when asked.
// Returns the time each frame's write started.
template <class Write>
std::vector<Clock::time_point> stream(const std::vector<Bytes>& frames, int n, bool paced, Write write) {
    std::vector<Clock::time_point> sent(static_cast<size_t>(n));
    auto next = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (paced) {
            std::this_thread::sleep_until(next);
            next += std::chrono::microseconds(1000000 / kFps);
        }
        Bytes f = frames[size_t(i) % frames.size()];
        camsim::put16(f.data() + 44, uint16_t(i));
        sent[size_t(i)] = Clock::now();
        if (!write(f)) break;
    }
    return sent;
}

struct Measure {
    double mbps = 0, fps = 0, p50 = 0, p99 = 0;
};

template <class Write>
bool run(const std::vector<Bytes>& frames, Write write, Measure& m) {
    gSink.reset(kThroughputFrames);
    const auto t0 = Clock::now();
    stream(frames, kThroughputFrames, false, write);
    if (!gSink.waitFrames(kThroughputFrames, std::chrono::seconds(60))) return false;
    Clock::time_point last;
    {
        std::lock_guard lk(gSink.m);
        last = *std::max_element(gSink.arrived.begin(), gSink.arrived.end());
    }
    const double secs = std::chrono::duration<double>(last - t0).count();
    m.mbps = double(gSink.bytes) / secs / 1e6;
    m.fps = kThroughputFrames / secs;

    gSink.reset(kLatencyFrames);
    const auto sent = stream(frames, kLatencyFrames, true, write);
    if (!gSink.waitFrames(kLatencyFrames, std::chrono::seconds(30))) return false;
    std::vector<double> lat;
    std::lock_guard lk(gSink.m);
    for (int i = 0; i < kLatencyFrames; ++i)
        lat.push_back(std::chrono::duration<double, std::milli>(gSink.arrived[size_t(i)] - sent[size_t(i)]).count());
    m.p50 = percentile(lat, 0.5);
    m.p99 = percentile(lat, 0.99);
    return true;
}

// P2P: the camera listens in b, the library connects from a with a token the camera accepts.
bool runP2p(const std::vector<Bytes>& frames, Measure& m) {
    rvsim::Server* server = nullptr;
    std::unique_ptr<rvsim::Server> holder;
    {
        nimbra::netns::Enter in("b");
        rvsim::Options o;
        o.bindAddrs = {kCamIp};
        holder = std::make_unique<rvsim::Server>(o);
        if (!holder->start().empty()) return false;
        server = holder.get();
    }
    AppOptions opt{};
    opt.pfnRecvMsg = onMsg;
    opt.pfnRecvAV = onAV;
    APP_init(&opt);
    QV_SetServInfo("CAM-BENCH", kCamIp);
    std::promise<int> handle;
    auto camera = nimbra::netns::thread_in("b", [&] { handle.set_value(QV_Listen("CAM-BENCH", 0, QV_CONNECT_FAST | 20)); });
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!server->isLoggedIn("CAM-BENCH") && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Bytes auth(32, 0);  // no token asked for: connected as soon as the session opens
    auto client = nimbra::netns::thread_in("a", [&] {
        APP_connect("CAM-BENCH", nullptr, 0, auth.data(), QV_CONNECT_FAST | QV_CONNECT_P2P, nullptr);
    });
    client.join();
    camera.join();
    const int h = handle.get_future().get();
    bool ok = h >= 0;
    for (int i = 0; ok && i < 1000 && !gConnected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ok = ok && gConnected;
    if (ok)
        ok = run(frames, [h](const Bytes& f) {
            for (;;) {
                const int r = QV_Send(h, f.data(), uint32_t(f.size()), camsim::kSendModeFramed);
                if (r == QV_ERR_BUFFER_FULL) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                return r >= 0;
            }
        }, m);
    APP_uninit();
    return ok;
}

// TCP: the same frames from b to a, parsed at a by their heads as the library would.
bool runTcp(const std::vector<Bytes>& frames, Measure& m) {
    int l = -1, c = -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, kCliIp, &a.sin_addr);
    {
        nimbra::netns::Enter in("a");
        l = socket(AF_INET, SOCK_STREAM, 0);
        if (bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 1) != 0) return false;
        socklen_t len = sizeof a;
        getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
    }
    {
        nimbra::netns::Enter in("b");
        c = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    }
    const int r = accept(l, nullptr, nullptr);
    close(l);
    const int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        Bytes held;
        Bytes buf(256 * 1024);
        while (!stop) {
            const ssize_t n = recv(r, buf.data(), buf.size(), 0);
            if (n <= 0) return;
            held.insert(held.end(), buf.begin(), buf.begin() + n);
            size_t at = 0;
            while (held.size() - at >= camsim::kHeadSize) {
                const size_t size = camsim::kHeadSize + camsim::get32(held.data() + at + 12);
                if (held.size() - at < size) break;
                gSink.frame(held.data() + at, size);
                at += size;
            }
            held.erase(held.begin(), held.begin() + long(at));
        }
    });
    const bool ok = run(frames, [c](const Bytes& f) { return send(c, f.data(), f.size(), MSG_NOSIGNAL) == ssize_t(f.size()); }, m);
    stop = true;
    shutdown(c, SHUT_RDWR);
    close(c);
    reader.join();
    close(r);
    return ok;
}

}  // namespace

int main() {
    std::string out;
    if (!nimbra::netns::build("topo_impaired_pair a b r\ntopo_impair r $TOPO_R_IF_A $TOPO_R_IF_B --delay 20ms", &out)) {
        std::fprintf(stderr, "topology: %s\n", out.c_str());
        return 1;
    }
    const auto frames = encodeFrames();
    size_t total = 0;
    for (auto& f : frames) total += f.size();
    std::printf("# %zu distinct frames, %.1f KB each on average\n", frames.size(), double(total) / double(frames.size()) / 1e3);
    Measure tcp, p2p;
    if (!runTcp(frames, tcp)) {
        std::fprintf(stderr, "TCP run failed\n");
        return 1;
    }
    if (!runP2p(frames, p2p)) {
        std::fprintf(stderr, "P2P run failed\n");
        return 1;
    }
    result("tcp_media_MBps", tcp.mbps, "MB/s", "higher", "tcp_media_MBps");
    result("camera_media_MBps", p2p.mbps, "MB/s", "higher", "tcp_media_MBps");
    result("tcp_media_fps", tcp.fps, "frames/s", "higher", "tcp_media_fps");
    result("camera_media_fps", p2p.fps, "frames/s", "higher", "tcp_media_fps");
    result("tcp_frame_p50", tcp.p50, "ms", "lower", "tcp_frame_p50");
    result("camera_frame_p50", p2p.p50, "ms", "lower", "tcp_frame_p50");
    result("tcp_frame_p99", tcp.p99, "ms", "lower", "tcp_frame_p99");
    result("camera_frame_p99", p2p.p99, "ms", "lower", "tcp_frame_p99");
    return 0;
}
