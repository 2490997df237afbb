// Connect, listen and NAT probe against the rendezvous simulator on loopback (inside the test's
// own network namespace). The device side is either a listen in this process or the camera
// simulator as a separate process, whose session table is its own.
#include "QV_LinkCore.h"
#include "server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kServers = "127.0.0.1,127.0.0.2,127.0.0.3";
constexpr const char* kSilentServer = "127.0.0.9";  // a server that drops everything
constexpr uint32_t kFlagsAll = 0x03000007;
constexpr uint32_t kFlagsP2P = QV_CONNECT_FAST | QV_CONNECT_P2P;
constexpr uint8_t kMsgHello = 0x00;
constexpr uint8_t kMsgReadyNotice = 0x74;

std::unique_ptr<rvsim::Server> startServer(rvsim::Options o, std::vector<std::string> addrs = {"127.0.0.1", "127.0.0.2",
                                                                                                 "127.0.0.3"}) {
    o.bindAddrs = std::move(addrs);
    auto s = std::make_unique<rvsim::Server>(o);
    const std::string err = s->start();
    EXPECT_EQ(err, "");
    return err.empty() ? std::move(s) : nullptr;
}

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The camera simulator as a child process.
class CameraSim {
public:
    explicit CameraSim(const std::vector<std::string>& ids, bool fast = true) {
        const char* path = std::getenv("NIMBRA_CAMERA_SIM");
        if (!path) return;
        std::vector<std::string> args = {path, "--servers", kServers, "--timeout", "60"};
        if (fast) args.push_back("--fast");
        args.push_back("--one-per-id");
        for (const auto& id : ids) {
            args.push_back("--id");
            args.push_back(id);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, path, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~CameraSim() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int st = 0;
            waitpid(pid_, &st, 0);
        }
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QV_Initialize(), 0); }
    void TearDown() override { QV_DeInitialize(); }

    // A listen in this process for id; returns its future result.
    std::future<int> listenAsync(const std::string& id, uint32_t flagAndTimeout) {
        return std::async(std::launch::async, [id, flagAndTimeout] { return QV_Listen(id.c_str(), 0, flagAndTimeout); });
    }
};

}  // namespace

TEST_F(ConnectTest, ArgumentErrorsComeBeforeAnythingIsSent) {
    auto srv = startServer({});
    ASSERT_TRUE(srv);
    const std::string longId(64, 'x');
    ASSERT_EQ(QV_SetServInfo("CAM", kServers), 0);
    const struct {
        const char* name;
        int got;
        int want;
    } cases[] = {
        {"null id", QV_Connect(nullptr, 0, 15, kFlagsAll, nullptr), QV_ERR_BAD_ARG},
        {"no flags", QV_Connect("CAM", 0, 15, 0, nullptr), QV_ERR_BAD_ARG},
        {"lan only without address", QV_Connect("CAM", 0, 15, QV_CONNECT_LAN, ""), QV_ERR_BAD_ARG},
        {"id of 64", QV_Connect(longId.c_str(), 0, 15, kFlagsAll, nullptr), QV_ERR_BAD_ID},
        {"no servers", QV_Connect("OTHER", 0, 15, kFlagsAll, nullptr), QV_ERR_NO_SERVER},
        {"break unknown id", QV_Connect_Break_By("OTHER"), QV_ERR_NO_SERVER},
        {"session info without record", QV_CheckSessionInfo(0, nullptr), QV_ERR_BAD_ARG},
        {"session info of a free record", [] { QV_SessionInfo i; return QV_CheckSessionInfo(3, &i); }(),
         QV_ERR_BAD_HANDLE},
        {"listen time-out 0", QV_Listen("CAM", 0, QV_CONNECT_FAST | 0), QV_ERR_BAD_ARG},
        {"listen time-out 86401", QV_Listen("CAM", 0, 86401), QV_ERR_BAD_ARG},
        {"listen null id", QV_Listen(nullptr, 0, 5), QV_ERR_BAD_ARG},
        {"listen id of 64", QV_Listen(longId.c_str(), 0, 5), QV_ERR_BAD_ID},
        {"listen without servers", QV_Listen("OTHER", 0, 5), QV_ERR_NO_SERVER},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_EQ(srv->stats().received[kMsgHello], 0u);
    QV_DeInitialize();
    EXPECT_EQ(QV_Connect("CAM", 0, 15, kFlagsAll, nullptr), QV_ERR_NOT_INIT);
    EXPECT_EQ(QV_Listen("CAM", 0, 5), QV_ERR_NOT_INIT);
    EXPECT_EQ(QV_CheckSessionInfo(0, nullptr), QV_ERR_BAD_ARG);
}

TEST_F(ConnectTest, DirectSessionThroughTheServer) {
    auto srv = startServer({});
    ASSERT_TRUE(srv);
    ASSERT_EQ(QV_SetServInfo("CAM-A", kServers), 0);
    auto dev = listenAsync("CAM-A", QV_CONNECT_FAST | 10);
    ASSERT_TRUE(waitUntil([&] { return srv->isLoggedIn("CAM-A"); }, 3s));

    const int h = QV_Connect("CAM-A", 0, 15, kFlagsP2P, nullptr);
    ASSERT_GE(h, 0);
    const int d = dev.get();
    ASSERT_GE(d, 0);
    EXPECT_NE(h, d);

    QV_SessionInfo ci, di;
    ASSERT_EQ(QV_CheckSessionInfo(h, &ci), 0);
    ASSERT_EQ(QV_CheckSessionInfo(d, &di), 0);
    EXPECT_EQ(ci.bDevice, 0);
    EXPECT_EQ(di.bDevice, 1);
    EXPECT_EQ(ci.bRelay, 0);
    EXPECT_STREQ(ci.DID, "CAM-A");
    EXPECT_LE(ci.nConnectedSec, 1u);
    // Each side's remote is the other side's session socket.
    EXPECT_EQ(std::memcmp(ci.RemoteAddr + 2, di.MyLocalAddr + 2, 2), 0);
    EXPECT_EQ(std::memcmp(di.RemoteAddr + 2, ci.MyLocalAddr + 2, 2), 0);
    // Both sides told the servers that the session is up.
    EXPECT_TRUE(waitUntil([&] { return srv->stats().received[kMsgReadyNotice] >= 6; }, 1s));
}

TEST_F(ConnectTest, ServerRefusalsEndTheConnect) {
    rvsim::Options o;
    o.unknownResult = -1;  // 255: the id is not known
    auto srv = startServer(o);
    ASSERT_TRUE(srv);
    rvsim::Options refusing;
    refusing.unknownResult = -3;  // 253: refused
    auto srv2 = startServer(refusing, {"127.0.0.4"});
    ASSERT_TRUE(srv2);
    ASSERT_EQ(QV_SetServInfo("NOBODY", kServers), 0);
    ASSERT_EQ(QV_SetServInfo("REFUSED", "127.0.0.4"), 0);

    auto t0 = Clock::now();
    EXPECT_EQ(QV_Connect("NOBODY", 0, 15, kFlagsAll, nullptr), QV_ERR_BAD_ID);
    EXPECT_LT(secondsSince(t0), 2.0) << "an unknown id cannot get better: the connect ends at once";
    t0 = Clock::now();
    EXPECT_EQ(QV_Connect("REFUSED", 0, 15, kFlagsAll, nullptr), QV_ERR_REFUSED);
    EXPECT_LT(secondsSince(t0), 2.0);
    // The records went back: the whole table is free again.
    for (int h = 0; h < QV_MAX_SESSIONS; ++h) {
        QV_SessionInfo i;
        EXPECT_EQ(QV_CheckSessionInfo(h, &i), QV_ERR_BAD_HANDLE);
    }
}

TEST_F(ConnectTest, SilentServersAndOfflineDevicesRunToTheEndOfTheLoop) {
    rvsim::Options o;
    o.knownIds = {"SLEEPY"};
    auto srv = startServer(o);
    rvsim::Options silent;
    silent.dropRate = 1.0;
    auto mute = startServer(silent, {kSilentServer});
    ASSERT_TRUE(srv && mute);
    ASSERT_EQ(QV_SetServInfo("SLEEPY", kServers), 0);
    ASSERT_EQ(QV_SetServInfo("MUTE", kSilentServer), 0);

    const auto t0 = Clock::now();
    auto offline = std::async(std::launch::async, [] { return QV_Connect("SLEEPY", 0, 15, kFlagsAll, nullptr); });
    auto timeout = std::async(std::launch::async, [] { return QV_Connect("MUTE", 0, 15, kFlagsAll, nullptr); });
    EXPECT_EQ(offline.get(), QV_ERR_OFFLINE);
    EXPECT_EQ(timeout.get(), QV_ERR_TIMEOUT);
    EXPECT_GT(secondsSince(t0), 11.0);
    EXPECT_LT(secondsSince(t0), 20.0);
    // What a silent server heard from one connect with every flag.
    const auto st = mute->stats();
    EXPECT_EQ(st.dropped, 1u /*hello*/ + 5u /*P2P requests*/ + 3u /*list requests at 80, 400, 800*/);
}

TEST_F(ConnectTest, BreakByEndsARunningConnectAtOnce) {
    rvsim::Options silent;
    silent.dropRate = 1.0;
    auto mute = startServer(silent, {kSilentServer});
    ASSERT_TRUE(mute);
    ASSERT_EQ(QV_SetServInfo("MUTE", kSilentServer), 0);
    // A connect is in its request loop once the server has had its hello and first P2P request.
    auto heard = [&](uint32_t n) { return waitUntil([&] { return mute->stats().dropped >= n; }, 5s); };
    auto c = std::async(std::launch::async, [] { return QV_Connect("MUTE", 0, 15, kFlagsAll, nullptr); });
    ASSERT_TRUE(heard(2));
    const auto t0 = Clock::now();
    EXPECT_EQ(QV_Connect_Break_By("MUTE"), 0);
    EXPECT_EQ(c.get(), QV_ERR_CONNECT_BROKEN);
    EXPECT_LT(secondsSince(t0), 0.5);
    // A break with nothing running has no effect on the next connect.
    EXPECT_EQ(QV_Connect_Break_By("MUTE"), 0);
    auto again = std::async(std::launch::async, [] { return QV_Connect("MUTE", 0, 15, kFlagsAll, nullptr); });
    EXPECT_EQ(again.wait_for(500ms), std::future_status::timeout);
    QV_Connect_Break_By("MUTE");
    EXPECT_EQ(again.get(), QV_ERR_CONNECT_BROKEN);

    // Two connects for one id: the server record names the later one, and only it is broken.
    uint32_t before = mute->stats().dropped;
    auto first = std::async(std::launch::async, [] { return QV_Connect("MUTE", 0, 15, kFlagsAll, nullptr); });
    ASSERT_TRUE(heard(before + 2));
    before = mute->stats().dropped;
    auto second = std::async(std::launch::async, [] { return QV_Connect("MUTE", 0, 15, kFlagsAll, nullptr); });
    ASSERT_TRUE(heard(before + 2));
    EXPECT_EQ(QV_Connect_Break_By("MUTE"), 0);
    EXPECT_EQ(second.get(), QV_ERR_CONNECT_BROKEN);
    EXPECT_EQ(first.wait_for(300ms), std::future_status::timeout);
    QV_DeInitialize();
    EXPECT_EQ(first.get(), QV_ERR_CONNECT_BROKEN);
}

TEST_F(ConnectTest, DeInitialisationStopsRunningConnectsAndListens) {
    rvsim::Options silent;
    silent.dropRate = 1.0;
    auto mute = startServer(silent, {kSilentServer});
    ASSERT_TRUE(mute);
    ASSERT_EQ(QV_SetServInfo("MUTE", kSilentServer), 0);
    auto c = std::async(std::launch::async, [] { return QV_Connect("MUTE", 0, 15, kFlagsAll, nullptr); });
    auto l = listenAsync("MUTE", QV_CONNECT_FAST | 30);
    // Both wait once the server has had the connect's hello and P2P request and the listen's
    // hello and login.
    ASSERT_TRUE(waitUntil([&] { return mute->stats().dropped >= 4; }, 5s));
    const auto t0 = Clock::now();
    EXPECT_EQ(QV_DeInitialize(), 0);
    EXPECT_EQ(c.get(), QV_ERR_CONNECT_BROKEN);
    EXPECT_EQ(l.get(), QV_ERR_LISTEN_BROKEN);
    EXPECT_LT(secondsSince(t0), 1.0);
    // Initialised again, the library connects as before.
    ASSERT_EQ(QV_Initialize(), 0);
    auto srv = startServer({});
    ASSERT_TRUE(srv);
    ASSERT_EQ(QV_SetServInfo("CAM-B", kServers), 0);
    auto dev = listenAsync("CAM-B", QV_CONNECT_FAST | 10);
    ASSERT_TRUE(waitUntil([&] { return srv->isLoggedIn("CAM-B"); }, 3s));
    EXPECT_GE(QV_Connect("CAM-B", 0, 15, kFlagsP2P, nullptr), 0);
    EXPECT_GE(dev.get(), 0);
}

TEST_F(ConnectTest, ListenEndsWithTheLoginRefusalCode) {
    const struct {
        int8_t login;
        int want;
    } cases[] = {{-2 /*254*/, QV_ERR_LOGIN_REFUSED}, {-3 /*253*/, QV_ERR_REFUSED}, {-1 /*255*/, QV_ERR_BAD_ID},
                 {int8_t(200), QV_ERR_OFFLINE}};
    ASSERT_EQ(QV_SetServInfo("CAM", kServers), 0);
    for (const auto& c : cases) {
        rvsim::Options o;
        o.loginResult = c.login;
        auto srv = startServer(o);
        ASSERT_TRUE(srv);
        const auto t0 = Clock::now();
        EXPECT_EQ(QV_Listen("CAM", 0, QV_CONNECT_FAST | 5), c.want) << int(uint8_t(c.login));
        EXPECT_LT(secondsSince(t0), 2.0);
    }
}

TEST_F(ConnectTest, ListenBreakAndTimeOut) {
    auto srv = startServer({});
    rvsim::Options silent;
    silent.dropRate = 1.0;
    auto mute = startServer(silent, {kSilentServer});
    ASSERT_TRUE(srv && mute);
    ASSERT_EQ(QV_SetServInfo("CAM", kServers), 0);
    ASSERT_EQ(QV_SetServInfo("MUTE", kSilentServer), 0);
    // Nobody answers a fast listen of 2 s: a hello and the logins of steps 0 and 100, then -3.
    auto t0 = Clock::now();
    EXPECT_EQ(QV_Listen("MUTE", 0, QV_CONNECT_FAST | 2), QV_ERR_TIMEOUT);
    EXPECT_GT(secondsSince(t0), 1.9);
    EXPECT_EQ(mute->stats().dropped, 3u);

    // A break before the listen does not stop it: it runs to its time-out.
    QV_ListenBreak();
    t0 = Clock::now();
    EXPECT_EQ(QV_Listen("CAM", 0, QV_CONNECT_FAST | 1), QV_ERR_TIMEOUT);
    EXPECT_GT(secondsSince(t0), 0.9);
    // A break during the wait ends it (both loops).
    for (uint32_t fast : {uint32_t(QV_CONNECT_FAST), 0u}) {
        // The listen waits once the server has had its login.
        const uint32_t logins = srv->stats().received[0x12];
        auto l = listenAsync("CAM", fast | 30);
        ASSERT_TRUE(waitUntil([&] { return srv->stats().received[0x12] > logins; }, 10s));
        t0 = Clock::now();
        QV_ListenBreak();
        EXPECT_EQ(l.get(), QV_ERR_LISTEN_BROKEN);
        EXPECT_LT(secondsSince(t0), 0.5);
    }
}

TEST_F(ConnectTest, NatProbeClassifiesTheServersAnswers) {
    const struct {
        const char* name;
        const char* id;
        bool otherPort;
        const char* otherIp;
        int want;
    } cases[] = {
        {"every server sees one port", "CAM", false, "", 2},
        {"answers from another port", "CAM", true, "", 1},
        {"servers see two public addresses", "CAM", false, "127.0.0.77", 4},
        {"a single server", "ONE", false, "", 0},
    };
    for (const auto& c : cases) {
        // A probe runs at most once a day: start afresh for each case.
        QV_DeInitialize();
        ASSERT_EQ(QV_Initialize(), 0);
        ASSERT_EQ(QV_SetServInfo(c.id, c.id == std::string("ONE") ? "127.0.0.1" : kServers), 0);
        rvsim::Options o;
        o.answerFromOtherPort = c.otherPort;
        o.otherPublicIp = c.otherIp;
        auto srv = startServer(o);
        ASSERT_TRUE(srv);
        // A listen without the fast bit probes first and reports the type in its login.
        auto l = listenAsync(c.id, 1);
        ASSERT_TRUE(waitUntil([&] { return srv->natTypeOf(c.id) >= 0; }, 6s)) << c.name;
        EXPECT_EQ(srv->natTypeOf(c.id), c.want) << c.name;
        QV_ListenBreak();
        l.get();
    }
}

TEST_F(ConnectTest, TableOf128SessionsThenFullThenFreed) {
    auto srv = startServer({});
    rvsim::Options silent;
    silent.dropRate = 1.0;
    auto mute = startServer(silent, {kSilentServer});
    ASSERT_TRUE(srv && mute);
    std::vector<std::string> ids;
    for (int i = 0; i < QV_MAX_SESSIONS; ++i) ids.push_back("CAM" + std::to_string(1000 + i));
    CameraSim camera(ids);
    ASSERT_TRUE(camera.running()) << "NIMBRA_CAMERA_SIM names the camera simulator";
    for (const auto& id : ids) ASSERT_EQ(QV_SetServInfo(id.c_str(), kServers), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& id : ids)
                if (!srv->isLoggedIn(id)) return false;
            return true;
        },
        10s));

    std::vector<int> handles(ids.size(), -100);
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            for (size_t i = size_t(w); i < ids.size(); i += 8) handles[i] = QV_Connect(ids[i].c_str(), 0, 15, kFlagsP2P, nullptr);
        });
    for (auto& t : workers) t.join();
    for (size_t i = 0; i < ids.size(); ++i) ASSERT_GE(handles[i], 0) << ids[i];

    // The 129th gets the table-full code before anything is sent.
    const auto hellos = srv->stats().received[kMsgHello];
    EXPECT_EQ(QV_Connect(ids[0].c_str(), 0, 15, kFlagsP2P, nullptr), QV_ERR_NO_SESSION);
    EXPECT_EQ(srv->stats().received[kMsgHello], hellos);

    // Closing one frees its record; a connect for another camera takes it, and a break for the
    // camera that had it does not touch that connect.
    const int freed = handles[5];
    EXPECT_EQ(QV_Close(freed), 0);
    QV_SessionInfo info;
    EXPECT_EQ(QV_CheckSessionInfo(freed, &info), QV_ERR_BAD_HANDLE);
    ASSERT_EQ(QV_SetServInfo("MUTE", kSilentServer), 0);
    auto other = std::async(std::launch::async, [] { return QV_Connect("MUTE", 0, 15, kFlagsAll, nullptr); });
    ASSERT_TRUE(waitUntil([&] { return QV_CheckSessionInfo(freed, &info) != QV_ERR_BAD_HANDLE; }, 2s));
    EXPECT_EQ(QV_Connect_Break_By(ids[5].c_str()), 0);
    EXPECT_EQ(other.wait_for(300ms), std::future_status::timeout) << "a reused record was broken";
    EXPECT_EQ(QV_Connect_Break_By("MUTE"), 0);
    EXPECT_EQ(other.get(), QV_ERR_CONNECT_BROKEN);

    // The freed camera can be reached again once its device side has seen the close and listened
    // anew.
    const int again = QV_Connect(ids[5].c_str(), 0, 15, kFlagsP2P, nullptr);
    EXPECT_EQ(again, freed);
}
