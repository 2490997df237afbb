// A rendezvous server for tests and the demo: registers devices when they log in, tells each
// sender its public address, pairs a client's P2P request with a logged-in device by sending each
// side the other's public address, and hands out relays. It can be made to misbehave (drop, delay,
// answer from another port, send malformed answers) to exercise the client's failure paths.
#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace rvsim {

enum class Malformed { None, Length, Short, Magic };

struct Options {
    std::vector<std::string> bindAddrs;      // one server per address, all sharing one registry
    uint16_t port = 60722;
    std::vector<std::string> knownIds;       // ids the server knows even while they are logged out
    std::vector<sockaddr_in> relays;         // answered to a relay-list request
    double dropRate = 0.0;                   // share of received datagrams ignored (1 = silent)
    int delayMs = 0;                         // every answer goes out this much later
    bool answerFromOtherPort = false;        // answers leave from port + 1 of the same address
    Malformed malformed = Malformed::None;   // how every answer is spoiled
    std::string otherPublicIp;               // servers after the first report this public address
                                             // in hello answers (a NAT with several addresses)
    int8_t loginResult = 0;                  // answer to a device login; non-zero refuses it
    int8_t unknownResult = -1;               // P2P request for an id the server never heard of
    int8_t offlineResult = -2;               // P2P request for a known id that is not logged in
    std::chrono::milliseconds loginTtl{60000};
    bool verbose = false;                    // one line per datagram on standard output
};

struct Stats {
    std::array<uint32_t, 256> received{};  // by message type, after the drop knob
    std::array<uint32_t, 256> sent{};
    uint32_t dropped = 0;
    uint32_t malformedIn = 0;
};

class Server {
public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds every address and starts the server thread; returns an error text, empty on success.
    std::string start();
    void stop();

    Stats stats() const;
    void resetStats();
    bool isLoggedIn(const std::string& id) const;
    // The NAT type the device reported in its last login, -1 when it never logged in.
    int natTypeOf(const std::string& id) const;

    // Knobs that tests turn while the server runs.
    void setDropRate(double rate) { dropRate_.store(rate); }
    void setDelayMs(int ms) { delayMs_.store(ms); }

private:
    struct Device {
        std::vector<sockaddr_in> pub;  // public address seen by each server socket; port 0 = none
        std::vector<std::chrono::steady_clock::time_point> seen;  // when each of those last logged in
        sockaddr_in local{};
        uint8_t natType = 0;
        std::chrono::steady_clock::time_point lastLogin;
    };
    struct Pending {
        std::chrono::steady_clock::time_point due;
        int fd;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
    };

    void run();
    void handle(size_t server, const uint8_t* data, size_t size, const sockaddr_in& from);
    void answer(size_t server, const sockaddr_in& to, uint8_t type, std::vector<uint8_t> payload);
    void flushDue(bool all);
    int pollTimeoutMs() const;
    const Device* freshDevice(const std::string& id) const;
    // The device's address to use for an answer that the server `server` sends; returns the
    // server that should send it.
    static size_t pickDeviceAddr(const Device& dev, size_t server, sockaddr_in& addr);

    void onLogin(size_t server, const std::vector<uint8_t>& p, const sockaddr_in& from);
    void onP2PReq(size_t server, const std::vector<uint8_t>& p, const sockaddr_in& from);
    void onRlyReq(size_t server, const std::vector<uint8_t>& p, const sockaddr_in& from);
    void onListReq(size_t server, const sockaddr_in& from);

    Options opt_;
    std::vector<int> socks_;     // the servers
    std::vector<int> altSocks_;  // port + 1, used only with answerFromOtherPort
    int wakePipe_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<double> dropRate_{0};
    std::atomic<int> delayMs_{0};

    mutable std::mutex mutex_;  // registry and stats
    std::map<std::string, Device> devices_;
    Stats stats_;
    std::vector<Pending> pending_;  // server thread only
    std::mt19937 rng_;
};

}  // namespace rvsim
