// LAN search inside the test's own network namespace: a veth pair whose far end is down gives the
// broadcast a way out that leads nowhere, and broadcasts loop back to the responder running here.
#include "Orvo_API.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

struct Found {
    std::mutex m;
    std::vector<Bytes> records;
    std::vector<uint64_t> sizes;
};
Found gFound;

void onDevice(const uint8_t* rec, uint64_t size, uint64_t user) {
    EXPECT_EQ(user, 0x1234u);
    std::lock_guard lk(gFound.m);
    gFound.records.emplace_back(rec, rec + size);
    gFound.sizes.push_back(size);
}

Bytes reply(uint8_t macLast, bool goodMagic = true, bool goodNm = true) {
    Bytes r(300, 0);
    r[2] = 0x01;
    r[3] = goodMagic ? 0x08 : 0x09;
    for (int i = 0; i < 6; ++i) r[84 + i] = uint8_t(0xA0 + i);
    r[89] = macLast;
    r[253] = goodNm ? 'N' : 'X';
    r[254] = 'M';
    r[255] = 9;
    r[100] = 0x5A;  // some field of the camera's record
    return r;
}

// Answers every probe on UDP 8602 with the given datagrams, sent to the prober's port.
class Responder {
public:
    explicit Responder(std::vector<Bytes> answers) : answers_(std::move(answers)) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(8602);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        thread_ = std::thread([this] { run(); });
    }
    ~Responder() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int probes() const { return probes_.load(); }

private:
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t buf[64];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n != 4 || std::memcmp(buf, "KT\x01\x01", 4) != 0) continue;
            ++probes_;
            for (const auto& a : answers_)
                sendto(fd_, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }
    int fd_ = -1;
    std::vector<Bytes> answers_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> probes_{0};
};

}  // namespace

TEST(DevconnLanSearch, EachCameraIsReportedOnceWithItsRecord) {
    ASSERT_EQ(std::system("ip link add lan0 type veth peer name lan1 && ip addr add 10.66.0.1/24 dev lan0 && "
                          "ip link set lan0 up && ip route add default dev lan0"), 0);
    AppOptions o{};
    ASSERT_EQ(APP_init(&o), 0);
    // Two cameras (one answering twice), and replies that must be ignored: empty, 4 bytes long,
    // wrong magic, no "NM".
    Responder r({reply(1), reply(1), reply(2), Bytes{}, Bytes{0, 0, 1, 8}, reply(3, false), reply(4, true, false)});
    ASSERT_EQ(APP_LANSearchStart(onDevice, 0x1234), 0);
    std::this_thread::sleep_for(600ms);
    ASSERT_EQ(APP_LANSearchStart(onDevice, 0x1234), 0) << "a second start only replaces the callback";
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(r.probes(), 3) << "three probes per search, none for the second start";
    {
        std::lock_guard lk(gFound.m);
        ASSERT_EQ(gFound.records.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(gFound.sizes[i], 272u);
            const Bytes want = [&] {
                Bytes w = reply(uint8_t(i + 1));
                Bytes rec(w.begin() + 4, w.begin() + 276);
                rec[251] = 4;
                return rec;
            }();
            EXPECT_EQ(gFound.records[i], want);
        }
    }
    EXPECT_EQ(APP_LANSearchStop(), 0);
    EXPECT_EQ(APP_LANSearchStop(), 0);
    // A new search reports the same cameras again.
    ASSERT_EQ(APP_LANSearchStart(onDevice, 0x1234), 0);
    std::this_thread::sleep_for(400ms);
    {
        std::lock_guard lk(gFound.m);
        EXPECT_EQ(gFound.records.size(), 4u);
    }
    APP_uninit();
    EXPECT_EQ(APP_LANSearchStart(onDevice, 0x1234), APP_ERR_LAN_NOT_INIT);
}
