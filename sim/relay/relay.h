// A relay for tests: answers the relay handshake on its control port, gives every client/device
// pair a port of its own (so several relayed sessions run at once), pairs the two sides by the
// magic word of that port, and forwards their datagrams unchanged. An allocation is freed when a
// side says goodbye (its close message is passed on first) or after its idle time.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rlysim {

struct Options {
    std::string bindAddr;                      // control and allocation sockets live on this address
    uint16_t port = 0;                         // control port; 0 = any
    std::chrono::milliseconds idle{5000};      // an allocation with no traffic for this long is freed
    size_t maxAllocations = 64;                // a port request beyond this gets no answer
    bool verbose = false;                      // one line per allocation event on standard output
};

struct Stats {
    uint32_t allocated = 0;
    uint32_t paired = 0;
    uint32_t released = 0;   // by a close message
    uint32_t expired = 0;    // by idle time
    uint32_t forwarded = 0;
    uint32_t dropped = 0;    // from an address that is not a side of the allocation
    size_t active = 0;
};

class Relay {
public:
    explicit Relay(Options options);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Binds the control port and starts the relay thread; returns an error text, empty on success.
    std::string start();
    void stop();
    uint16_t controlPort() const { return controlPort_; }
    Stats stats() const;

private:
    struct Allocation {
        int fd = -1;
        uint16_t port = 0;
        uint32_t magic = 0;
        sockaddr_in client{}, device{};  // port 0 = not yet known
        std::vector<uint8_t> clientIdentity;
        uint8_t algo = 0;
        bool paired = false;
        bool released = false;  // a side said goodbye
        std::chrono::steady_clock::time_point lastActive;
    };

    void run();
    void onControl();
    void onAllocation(Allocation& a);
    void sendReady(const Allocation& a);
    void drop(size_t i, bool expired);  // closes and forgets allocation i
    void expireIdle();
    void log(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

    Options opt_;
    int control_ = -1;
    uint16_t controlPort_ = 0;
    sockaddr_in bindAddr_{};
    std::vector<Allocation> allocs_;  // relay thread only
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;  // stats
    Stats stats_;
};

}  // namespace rlysim
