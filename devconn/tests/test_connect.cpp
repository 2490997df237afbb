// Connections end to end inside the test's own network namespace: the rendezvous simulator on
// loopback addresses, the library as the client, and a camera side written here from the wire
// layouts (its own offsets, its own RC4) on the P2P library's listening side.
#include "Orvo_API.h"
#include "QV_LinkCore.h"
#include "server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr const char* kServers = "127.0.0.1,127.0.0.2,127.0.0.3";
constexpr uint32_t kFlags = QV_CONNECT_FAST | QV_CONNECT_P2P;
const std::string kKey = "0123456789abcdef";

// Textbook RC4, kept apart from the library's so that both must agree with the standard.
Bytes rc4(const std::string& key, Bytes data, size_t limit = SIZE_MAX) {
    uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + uint8_t(key[size_t(i) % key.size()])) % 256;
        std::swap(s[i], s[j]);
    }
    int i = 0, j = 0;
    for (size_t n = 0; n < data.size() && n < limit; ++n) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) % 256];
    }
    return data;
}

void put16(Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); }
void put32(Bytes& b, size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k)); }
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A device message as a camera writes it: "HH01", type at 6, size at 8, name at 12, send mode at 30.
Bytes deviceMessage(uint16_t type, const Bytes& payload, const std::string& name = "cam") {
    Bytes b(48, 0);
    std::memcpy(b.data(), "HH01", 4);
    put16(b, 6, type);
    put32(b, 8, uint32_t(payload.size()));
    std::memcpy(b.data() + 12, name.data(), std::min<size_t>(name.size(), 18));
    b[30] = 9;
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A media frame: "HH02" (size at 12) or "HH03" (size at 8), codec at 6, sequence at 44.
Bytes mediaFrame(const Bytes& payload, uint16_t seq, bool large = false) {
    Bytes b(48, 0);
    std::memcpy(b.data(), large ? "HH03" : "HH02", 4);
    put16(b, 6, 2);
    put32(b, large ? 8 : 12, uint32_t(payload.size()));
    put16(b, 44, seq);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes pattern(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// What the library reported through its callbacks.
struct Reports {
    struct Status { std::string sn; int32_t status; int mode; std::thread::id thread; };
    struct Msg { std::string sn; uint32_t type; Bytes payload; std::string name; uint32_t sendMode; };
    std::mutex m;
    std::vector<Status> statuses;
    std::vector<Msg> messages;
    std::vector<Bytes> frames;

    std::vector<int32_t> statusCodes(const std::string& sn) {
        std::lock_guard lk(m);
        std::vector<int32_t> out;
        for (const auto& s : statuses) if (s.sn == sn) out.push_back(s.status);
        return out;
    }
    bool hasStatus(const std::string& sn, int32_t code) {
        for (int32_t c : statusCodes(sn)) if (c == code) return true;
        return false;
    }
    size_t frameCount() { std::lock_guard lk(m); return frames.size(); }
};

Reports* gReports = nullptr;

int32_t onMsg(const char* sn, uint32_t type, const uint8_t* msg, uint32_t size, const char* name, uint32_t mode, void* user) {
    EXPECT_EQ(user, gReports);
    std::lock_guard lk(gReports->m);
    if (type == E_MSG_CONNECT_STATE) {
        EXPECT_EQ(size, 56u);
        EXPECT_EQ(name, nullptr);
        int32_t st;
        std::memcpy(&st, msg, 4);
        for (int i = 5; i < 56; ++i) EXPECT_EQ(msg[i], 0) << "status record byte " << i;
        gReports->statuses.push_back({sn, st, msg[4], std::this_thread::get_id()});
    } else {
        gReports->messages.push_back({sn, type, Bytes(msg, msg + size), std::string(name, strnlen(name, 18)), mode});
    }
    return 0;
}

int32_t onAV(const char*, const uint8_t* frame, uint32_t size, void* user, uint8_t mode) {
    EXPECT_EQ(user, reinterpret_cast<void*>(gReports + 1));
    EXPECT_EQ(mode, 127);
    std::lock_guard lk(gReports->m);
    gReports->frames.emplace_back(frame, frame + size);
    return 0;
}

// The camera: listens for one session, answers authentication, records what it receives.
class Camera {
public:
    struct Received { uint16_t type; Bytes head; Bytes payload; };

    Camera(std::string id, bool accept, std::string key) : id_(std::move(id)), accept_(accept), key_(std::move(key)) {
        listener_ = std::async(std::launch::async, [this] { return QV_Listen(id_.c_str(), 0, QV_CONNECT_FAST | 20); });
    }
    ~Camera() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (handle_ >= 0) QV_Close(handle_);
    }
    // Waits for the session, then reads channel 0 on a thread of its own.
    bool waitSession() {
        if (listener_.wait_for(20s) != std::future_status::ready) return false;
        handle_ = listener_.get();
        if (handle_ < 0) return false;
        reader_ = std::thread([this] { readLoop(); });
        return true;
    }
    int handle() const { return handle_; }
    void send(const Bytes& b) { ASSERT_EQ(QV_Send(handle_, b.data(), uint32_t(b.size()), 127), int(b.size())); }
    std::vector<Received> received() { std::lock_guard lk(m_); return got_; }
    bool waitMessage(uint16_t type) {
        return waitUntil([&] { for (auto& r : received()) if (r.type == type) return true; return false; }, 5s);
    }
    Received message(uint16_t type) {
        for (auto& r : received()) if (r.type == type) return r;
        return {};
    }
    void closeSession() { stop_ = true; if (reader_.joinable()) reader_.join(); QV_Close(handle_); handle_ = -1; }

private:
    void readLoop() {
        Bytes held;
        Bytes buf(64 * 1024);
        while (!stop_) {
            int32_t len = int32_t(buf.size());
            const int r = QV_Recv2(handle_, buf.data(), &len, 50);
            if (r < 0 && r != QV_ERR_TIMEOUT) return;
            if (len > 0) held.insert(held.end(), buf.begin(), buf.begin() + len);
            while (held.size() >= 48 && std::memcmp(held.data(), "HH01", 4) == 0) {
                const uint32_t size = get32(held.data() + 8);
                if (held.size() < 48 + size) break;
                Received r2{uint16_t(held[6] | held[7] << 8), Bytes(held.begin(), held.begin() + 48),
                            Bytes(held.begin() + 48, held.begin() + 48 + size)};
                held.erase(held.begin(), held.begin() + 48 + size);
                if (r2.type == MSG_AUTH_REQ) {
                    // The answer is a message like any other: encrypted when the camera has a key.
                    Bytes answer{uint8_t(accept_ ? 0 : 1)};
                    send(deviceMessage(MSG_AUTH_RESP, key_.empty() ? answer : rc4(key_, answer)));
                }
                std::lock_guard lk(m_);
                got_.push_back(std::move(r2));
            }
        }
    }

    std::string id_;
    bool accept_;
    std::string key_;
    std::future<int> listener_;
    int handle_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::vector<Received> got_;
};

class DevconnConnect : public ::testing::Test {
protected:
    void SetUp() override {
        rvsim::Options o;
        o.bindAddrs = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
        o.knownIds = {"SLEEPY"};
        server_ = std::make_unique<rvsim::Server>(o);
        ASSERT_EQ(server_->start(), "");
        gReports = &reports_;
    }
    void TearDown() override {
        APP_uninit();
        server_.reset();
        gReports = nullptr;
    }
    void init(uint8_t encMsg, uint8_t encAV) {
        AppOptions o{};
        o.nEncryMethodOfMsg = encMsg;
        o.nEncryMethodOfAV = encAV;
        o.pfnRecvMsg = onMsg;
        o.pMsgUser = &reports_;
        o.pfnRecvAV = onAV;
        o.pAVUser = reinterpret_cast<void*>(&reports_ + 1);
        ASSERT_EQ(APP_init(&o), 0);
    }
    static Bytes authBlock(bool auth) {
        Bytes b = pattern(32, 99);
        b[24] = auth ? 1 : 0;
        return b;
    }
    bool waitLoggedIn(const std::string& id) { return waitUntil([&] { return server_->isLoggedIn(id); }, 5s); }

    std::unique_ptr<rvsim::Server> server_;
    Reports reports_;
};

}  // namespace

TEST(DevconnRc4, TestCipherMatchesTheStandardVectors) {
    const Bytes plain{'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
    const Bytes want{0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
    EXPECT_EQ(rc4("Key", plain), want);
    EXPECT_EQ(rc4("Wiki", Bytes{'p', 'e', 'd', 'i', 'a'}), (Bytes{0x10, 0x21, 0xBF, 0x04, 0x20}));
}

TEST_F(DevconnConnect, AuthenticatedSessionCarriesCommandsMediaAndData) {
    init(1, 1);
    ASSERT_EQ(APP_setServInfo("CAM-A", kServers), 0);
    Camera cam("CAM-A", true, kKey);
    ASSERT_TRUE(waitLoggedIn("CAM-A"));
    const Bytes auth = authBlock(true);
    ASSERT_EQ(APP_connect("CAM-A", reinterpret_cast<const uint8_t*>(kKey.data()), int32_t(kKey.size()), auth.data(),
                          kFlags, nullptr), 0);
    ASSERT_EQ(APP_connect("CAM-A", reinterpret_cast<const uint8_t*>(kKey.data()), int32_t(kKey.size()), auth.data(),
                          kFlags, nullptr), 0) << "a second connect while one runs starts nothing";
    ASSERT_TRUE(cam.waitSession());
    ASSERT_TRUE(waitUntil([&] { return reports_.hasStatus("CAM-A", 10); }, 10s));
    EXPECT_EQ(reports_.statusCodes("CAM-A"), (std::vector<int32_t>{1, 10}));
    {
        std::lock_guard lk(reports_.m);
        EXPECT_EQ(reports_.statuses[0].mode, 0);
        EXPECT_EQ(reports_.statuses[1].mode, 1) << "a direct session";
    }

    // The authentication request: the head as laid out, the block RC4-encrypted under the key.
    ASSERT_TRUE(cam.waitMessage(MSG_AUTH_REQ));
    const auto req = cam.message(MSG_AUTH_REQ);
    Bytes wantHead(48, 0);
    std::memcpy(wantHead.data(), "HH01", 4);
    wantHead[4] = 1;
    wantHead[5] = 1;
    put16(wantHead, 6, 150);
    put32(wantHead, 8, 32);
    wantHead[30] = 127;
    EXPECT_EQ(req.head, wantHead);
    EXPECT_EQ(req.payload, rc4(kKey, auth));
    EXPECT_EQ(APP_connect("CAM-A", nullptr, 0, auth.data(), kFlags, nullptr), APP_ERR_ALREADY_CONNECTED);

    // A command with a name: head fields, the name cut to 18 bytes, the payload encrypted.
    Bytes cmd{5, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(APP_send("CAM-A", "a-name-longer-than-18", 0x100, cmd.data(), int32_t(cmd.size()), 127), 56);
    ASSERT_TRUE(cam.waitMessage(0x100));
    const auto got = cam.message(0x100);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.head.data() + 12), 18), "a-name-longer-than");
    EXPECT_EQ(got.head[30], 127);
    EXPECT_EQ(rc4(kKey, got.payload), cmd);

    // A device message reaches the callback decrypted, with its name and send-mode byte; a device
    // status (153) is not decrypted and arrives as a status with the session's mode.
    cam.send(deviceMessage(279, rc4(kKey, Bytes{'1'}), "lens"));
    Bytes st(4);
    put32(st, 0, 77);
    cam.send(deviceMessage(E_MSG_CONNECT_STATE, st));
    ASSERT_TRUE(waitUntil([&] { return reports_.hasStatus("CAM-A", 77); }, 5s));
    {
        std::lock_guard lk(reports_.m);
        ASSERT_EQ(reports_.messages.size(), 1u) << "151 and 153 never reach the message callback";
        EXPECT_EQ(reports_.messages[0].type, 279u);
        EXPECT_EQ(reports_.messages[0].payload, Bytes{'1'});
        EXPECT_EQ(reports_.messages[0].name, "lens");
        EXPECT_EQ(reports_.messages[0].sendMode, 9u);
        EXPECT_EQ(reports_.statuses.back().mode, 1);
    }

    // Media: split and merged writes, garbage before a head, an oversize frame that is skipped,
    // "HH03" sizes; only the first 2048 payload bytes travel encrypted.
    std::vector<Bytes> sent;
    Bytes stream;
    auto addFrame = [&](size_t size, bool large = false) {
        const Bytes payload = pattern(size, uint32_t(sent.size() + 1));
        sent.push_back(mediaFrame(payload, uint16_t(sent.size()), large));
        Bytes wire = mediaFrame(rc4(kKey, payload, 2048), uint16_t(sent.size() - 1), large);
        stream.insert(stream.end(), wire.begin(), wire.end());
    };
    addFrame(100);
    addFrame(5000);
    addFrame(0);
    const Bytes garbage{'x', 'y', 'H', 'H', 'z', 1, 2, 3};
    stream.insert(stream.end(), garbage.begin(), garbage.end());
    addFrame(3000, true);
    const Bytes huge = mediaFrame(pattern(600 * 1024, 7), 999);  // larger than the receive buffer
    stream.insert(stream.end(), huge.begin(), huge.end());
    addFrame(1200);
    addFrame(70000);
    for (size_t at = 0; at < stream.size();) {  // uneven pieces: heads and payloads split anywhere
        const size_t n = std::min<size_t>(stream.size() - at, 1 + (at * 7919) % 40000);
        cam.send(Bytes(stream.begin() + long(at), stream.begin() + long(at + n)));
        at += n;
    }
    ASSERT_TRUE(waitUntil([&] { return reports_.frameCount() >= sent.size(); }, 10s)) << reports_.frameCount();
    {
        std::lock_guard lk(reports_.m);
        ASSERT_EQ(reports_.frames.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(reports_.frames[i], sent[i]) << "frame " << i;
    }

    // Channel 1 both ways: the block's 4-byte head, the first 2048 data bytes encrypted.
    const Bytes data = pattern(3000, 5);
    ASSERT_GT(APPT_send("CAM-A", data.data(), uint32_t(data.size()), 0x42), 0);
    Bytes block(data.size() + 4);
    int32_t len = int32_t(block.size());
    uint8_t type = 0;
    ASSERT_EQ(QV_RecvWithChannel(cam.handle(), 1, block.data(), &len, 3000, &type), 0);
    ASSERT_EQ(len, int32_t(data.size()));
    block.resize(size_t(len));
    EXPECT_EQ(type, 0x42);
    EXPECT_EQ(rc4(kKey, block, 2048), data);
    const Bytes back = pattern(500, 6);
    Bytes backBlock(4);
    put32(backBlock, 0, uint32_t(back.size()) | 0x07u << 24);
    backBlock.insert(backBlock.end(), back.begin(), back.end());
    ASSERT_GT(QV_SendWithChannel(cam.handle(), 1, backBlock.data(), int32_t(backBlock.size())), 0);
    ASSERT_TRUE(waitUntil([&] { return APPT_recv("CAM-A", nullptr, nullptr, 0, nullptr) >= 504; }, 3s));
    Bytes in(1000);
    len = int32_t(in.size());
    ASSERT_EQ(APPT_recv("CAM-A", in.data(), &len, 1000, &type), 0);
    in.resize(size_t(len));
    EXPECT_EQ(in, back) << "channel-1 data is handed over as it came";
    EXPECT_EQ(type, 7);

    // Disconnect: status 6 with mode 0 on this thread before the call returns; the record is gone.
    ASSERT_EQ(APP_disconnect("CAM-A"), 0);
    {
        std::lock_guard lk(reports_.m);
        EXPECT_EQ(reports_.statuses.back().status, 6);
        EXPECT_EQ(reports_.statuses.back().mode, 0);
        EXPECT_EQ(reports_.statuses.back().thread, std::this_thread::get_id());
    }
    EXPECT_EQ(APP_send("CAM-A", nullptr, 0x102, nullptr, 0, 127), APP_ERR_NOT_CONNECTED);
}

TEST_F(DevconnConnect, RejectedTokenKeepsTheSessionAndPeerCloseEndsIt) {
    init(1, 0);
    ASSERT_EQ(APP_setServInfo("CAM-B", kServers), 0);
    Camera cam("CAM-B", false, kKey);
    ASSERT_TRUE(waitLoggedIn("CAM-B"));
    const Bytes auth = authBlock(true);
    ASSERT_EQ(APP_connect("CAM-B", reinterpret_cast<const uint8_t*>(kKey.data()), int32_t(kKey.size()), auth.data(),
                          kFlags, nullptr), 0);
    ASSERT_TRUE(cam.waitSession());
    ASSERT_TRUE(waitUntil([&] { return reports_.hasStatus("CAM-B", 2); }, 10s));
    EXPECT_EQ(reports_.statusCodes("CAM-B"), (std::vector<int32_t>{1, 2}));
    EXPECT_GT(APP_send("CAM-B", nullptr, 0x102, nullptr, 0, 127), 0) << "the session stays open";

    cam.closeSession();
    ASSERT_TRUE(waitUntil([&] { return reports_.hasStatus("CAM-B", 6); }, 10s));
    EXPECT_EQ(APP_send("CAM-B", nullptr, 0x102, nullptr, 0, 127), APP_ERR_NOT_CONNECTED);
}

TEST_F(DevconnConnect, NoAuthenticationAndAnEmptyKeyMeanPlainBytes) {
    init(1, 1);
    ASSERT_EQ(APP_setServInfo("CAM-C", kServers), 0);
    Camera cam("CAM-C", true, "");
    ASSERT_TRUE(waitLoggedIn("CAM-C"));
    const Bytes auth = authBlock(false);
    ASSERT_EQ(APP_connect("CAM-C", nullptr, 0, auth.data(), kFlags, nullptr), 0);
    ASSERT_TRUE(cam.waitSession());
    ASSERT_TRUE(waitUntil([&] { return reports_.hasStatus("CAM-C", 10); }, 10s));
    EXPECT_EQ(reports_.statusCodes("CAM-C"), (std::vector<int32_t>{1, 10}));
    Bytes cmd{1, 2, 3, 4};
    ASSERT_GT(APP_send("CAM-C", nullptr, 0x110, cmd.data(), 4, 127), 0);
    ASSERT_TRUE(cam.waitMessage(0x110));
    EXPECT_EQ(cam.message(0x110).payload, cmd) << "no key: no RC4, whatever the options say";
    // Raw mode: the P2P library's 4-byte head, no framing, no encryption.
    ASSERT_GT(APP_send("CAM-C", nullptr, 0, cmd.data(), 4, 1), 0);
}

TEST_F(DevconnConnect, OfflineAndUnreachableDevicesEndInTheirStatuses) {
    init(0, 0);
    rvsim::Options silent;
    silent.bindAddrs = {"127.0.0.9"};
    silent.dropRate = 1.0;
    rvsim::Server mute(silent);
    ASSERT_EQ(mute.start(), "");
    ASSERT_EQ(APP_setServInfo("SLEEPY", kServers), 0);
    ASSERT_EQ(APP_setServInfo("GHOST", "127.0.0.9"), 0);
    const Bytes auth = authBlock(true);
    const auto t0 = Clock::now();
    ASSERT_EQ(APP_connect("SLEEPY", nullptr, 0, auth.data(), kFlags, nullptr), 0);
    ASSERT_EQ(APP_connect("GHOST", nullptr, 0, auth.data(), kFlags, nullptr), 0);
    ASSERT_TRUE(waitUntil([&] { return reports_.statusCodes("SLEEPY").size() == 2 &&
                                       reports_.statusCodes("GHOST").size() == 2; }, 20s));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 15.0);
    EXPECT_EQ(reports_.statusCodes("SLEEPY"), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(reports_.statusCodes("GHOST"), (std::vector<int32_t>{1, 5}));
    // The failed record stays and a new attempt reuses it; a disconnect while it runs breaks it
    // off with status 5 and no status 6.
    ASSERT_EQ(APP_connect("GHOST", nullptr, 0, auth.data(), kFlags, nullptr), 0);
    ASSERT_TRUE(waitUntil([&] { return reports_.statusCodes("GHOST").size() == 3; }, 2s));
    const auto t1 = Clock::now();
    ASSERT_EQ(APP_disconnect("GHOST"), 0);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - t1).count(), 2.0);
    EXPECT_EQ(reports_.statusCodes("GHOST"), (std::vector<int32_t>{1, 5, 1, 5}));
}

// A host that exits without APP_uninit, with a camera connected and another attempt under way
// (its crash path, a killed test), ends normally instead of aborting.
TEST_F(DevconnConnect, ExitWithoutUninitEndsTheProcessNormally) {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer reports the threads such an exit leaves behind, by design";
#endif
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs the test again from the start: the servers are bound inside it alone.
    server_.reset();
    auto connectThenExit = [this] {
        rvsim::Options o;
        o.bindAddrs = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
        rvsim::Server servers(o);
        if (servers.start() != "") std::exit(2);
        init(0, 0);
        APP_setServInfo("CAM-E", kServers);
        APP_setServInfo("GHOST", "127.0.0.9");
        Camera cam("CAM-E", true, "");
        if (!waitUntil([&] { return servers.isLoggedIn("CAM-E"); }, 5s)) std::exit(3);
        const Bytes auth = authBlock(false);
        APP_connect("CAM-E", nullptr, 0, auth.data(), kFlags, nullptr);
        APP_connect("GHOST", nullptr, 0, auth.data(), kFlags, nullptr);
        if (!cam.waitSession() || !waitUntil([&] { return reports_.hasStatus("CAM-E", 10); }, 10s)) std::exit(4);
        std::exit(0);
    };
    EXPECT_EXIT(connectThenExit(), ::testing::ExitedWithCode(0), "");
}

// A second APP_connect while the first attempt runs stores what it brings: the authentication
// that follows the connect carries the newer block under the newer key.
TEST_F(DevconnConnect, ConnectDuringAnAttemptStoresTheNewKeyAndBlock) {
    init(1, 1);
    ASSERT_EQ(APP_setServInfo("CAM-D", kServers), 0);
    const std::string newKey = "another-key-0123";
    Camera cam("CAM-D", true, newKey);
    ASSERT_TRUE(waitLoggedIn("CAM-D"));
    Bytes first = authBlock(true);
    Bytes second = pattern(32, 7);
    second[24] = 1;
    ASSERT_EQ(APP_connect("CAM-D", reinterpret_cast<const uint8_t*>(kKey.data()), int32_t(kKey.size()), first.data(),
                          kFlags, nullptr), 0);
    ASSERT_EQ(APP_connect("CAM-D", reinterpret_cast<const uint8_t*>(newKey.data()), int32_t(newKey.size()),
                          second.data(), kFlags, nullptr), 0);
    ASSERT_TRUE(reports_.statusCodes("CAM-D").size() <= 1) << "the first attempt was still running";
    ASSERT_TRUE(cam.waitSession());
    ASSERT_TRUE(cam.waitMessage(MSG_AUTH_REQ));
    EXPECT_EQ(cam.message(MSG_AUTH_REQ).payload, rc4(newKey, second));
    ASSERT_TRUE(waitUntil([&] { return reports_.hasStatus("CAM-D", 10); }, 10s));
    EXPECT_EQ(reports_.statusCodes("CAM-D"), (std::vector<int32_t>{1, 10}));
}

// An account's cameras connected one after another, as the plug-in's one caller thread does: each
// APP_connect returns as soon as its attempt's thread has started. It waited in 10 ms steps, so
// every connect took at least 10 ms and ten thousand of them kept the caller from anything else
// for over a minute. The median, against a busy machine's stray slow start, and a bound just under
// one such step, so that only a connect that waited a step fails it, not a slow thread start.
TEST_F(DevconnConnect, ConnectsInARowReturnAsTheirAttemptsStart) {
    init(0, 0);
    const Bytes auth = authBlock(true);
    constexpr int kCameras = 100;
    std::vector<double> tookMs;
    for (int i = 0; i < kCameras; ++i) {
        const std::string id = "ROW" + std::to_string(i);
        const auto t0 = Clock::now();
        ASSERT_EQ(APP_connect(id.c_str(), nullptr, 0, auth.data(), kFlags, nullptr), 0);
        tookMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::nth_element(tookMs.begin(), tookMs.begin() + kCameras / 2, tookMs.end());
    EXPECT_LT(tookMs[kCameras / 2], 9.0) << "the median APP_connect took " << tookMs[kCameras / 2] << " ms";
    // No servers are known for them: every attempt ends in status 5.
    for (int i = 0; i < kCameras; ++i) {
        const std::string id = "ROW" + std::to_string(i);
        ASSERT_TRUE(waitUntil([&] { return reports_.statusCodes(id).size() == 2; }, 10s)) << id;
        EXPECT_EQ(reports_.statusCodes(id), (std::vector<int32_t>{1, 5})) << id;
    }
}
