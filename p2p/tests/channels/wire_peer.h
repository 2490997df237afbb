// An independent peer for the channel tests: its own UDP socket and its own encoding of the
// channel messages, speaking the plain (origin) channel protocol. It never links the library,
// so a mistake the library makes consistently on both ends cannot pass unnoticed. It can also
// send whatever hostile datagram a test asks for.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WirePeer {
public:
    // Binds to 127.0.0.1 on a free port.
    WirePeer();
    ~WirePeer();

    uint16_t port() const { return port_; }
    void setTarget(uint16_t port);

    // Starts answering: acknowledges and collects channel data, answers keep-alives, sends its own
    // queued data again until acknowledged. Without start() the peer stays silent.
    void start();
    void stop();
    // A peer that answers keep-alives but never acknowledges channel data.
    void setAcknowledgeData(bool on) { ackData_ = on; }

    // Queues bytes on a channel (cut into packets of up to 1024 bytes).
    void write(uint8_t channel, const std::vector<uint8_t>& bytes);
    // Bytes received in order on a channel so far.
    std::vector<uint8_t> received(uint8_t channel);
    // Waits until at least n bytes arrived in order on the channel.
    bool waitReceived(uint8_t channel, size_t n, int timeoutMs);
    // Waits until everything written has been acknowledged.
    bool waitAllAcked(int timeoutMs);

    // Sends one datagram exactly as given, from this peer's socket or from a second socket.
    void sendRaw(const std::vector<uint8_t>& datagram);
    void sendRawFromOther(const std::vector<uint8_t>& datagram);
    // Datagrams that arrive at the second socket within ms (they should not, unless the library
    // moved its peer address there).
    int receivedAtOther(int ms);

    static std::vector<uint8_t> message(uint8_t type, const std::vector<uint8_t>& payload);
    static std::vector<uint8_t> dataPacket(uint8_t channel, uint16_t index, const std::vector<uint8_t>& data);
    static std::vector<uint8_t> ackPacket(uint8_t channel, const std::vector<uint16_t>& indexes);

    int count(uint8_t type) const { return counts_[type].load(); }
    // Keep-alive answers (0xE1) that carried a role payload, by role.
    int roleAnswers(uint8_t role) const { return roleAnswers_[role & 3].load(); }
    // Waits up to ms for the peer's MSG_CLOSE.
    bool waitClose(int ms) const;

private:
    struct Out {
        uint16_t index;
        std::vector<uint8_t> data;
        int64_t lastSentMs = 0;
    };
    struct Channel {
        uint16_t nextSend = 0;
        std::map<uint16_t, Out> unacked;  // by index
        std::vector<Out> queued;          // not yet sent
        uint16_t nextRecv = 0;
        std::map<uint16_t, std::vector<uint8_t>> early;
        std::vector<uint8_t> in;
    };

    void run();
    void handle(const uint8_t* d, size_t n);
    void pump(int64_t nowMs);
    void sendTo(int fd, const std::vector<uint8_t>& datagram);

    int fd_ = -1, other_ = -1;
    uint16_t port_ = 0;
    sockaddr_in target_{};
    std::mutex m_;
    std::condition_variable cv_;
    Channel ch_[4];
    std::atomic<int> counts_[256]{};
    std::atomic<int> roleAnswers_[4]{};
    std::atomic<bool> running_{false};
    std::atomic<bool> ackData_{true};
    std::thread thread_;
};
