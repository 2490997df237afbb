// The camera's side of one session: checks the client's token (message 150) and answers 151,
// answers commands, streams encoded media behind media heads, and logs every command it receives
// as one JSON line. Fault knobs break the stream on purpose for client tests.
#pragma once

#include "picture.h"
#include "wire.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace camsim {

struct Faults {
    bool rejectToken = false;  // answer 151 with a rejection whatever the token
    int garbageEvery = 0;      // garbage bytes in front of every Nth media frame
    bool split = false;        // write every frame and message in uneven pieces
    int mergeFrames = 0;       // write N media frames in one go
    int oversizeAfter = 0;     // after N media frames, one frame larger than a 512 KB receive buffer
    int codecSwitchAfter = 0;  // after N video frames, switch between H.264 and H.265
    int seqGapEvery = 0;       // every Nth video frame skips a sequence number
    int silenceAfter = 0;      // after N media frames, send nothing more (the session stays open)
    int closeAfter = 0;        // after N media frames, close the session
};

struct Options {
    std::string name = "nimbra-cam";  // szName of what the camera sends
    std::string key;                  // access key; RC4 key and token secret
    int encMsg = -1;                  // message RC4: 0 off, 1 on, -1 follow the client's head byte
    int encAV = -1;                   // media RC4, the same
    uint16_t videoCodec = kCodecH264;
    uint16_t audioCodec = kCodecAac;
    int fps = 5;
    int scale = 8;                    // divides the nominal picture size of a quality code
    bool largeHeads = false;          // "HH03" media heads
    Look look;                        // the picture: a colour and a label, or the test pattern
    int toneHz = 440;                 // the audio tone
    Faults faults;
    // Called on the session's thread once a picture's last packet went out, with the picture's
    // media timestamp (a benchmark's start line: the picture is stamped at capture, before encoding).
    std::function<void(uint64_t timestampMs)> videoSent;
};

// One JSON object per line, to a file or standard output, from any thread.
class CommandLog {
public:
    explicit CommandLog(FILE* out) : out_(out) {}
    void write(const std::string& jsonLine);

private:
    std::mutex m_;
    FILE* out_;
};

class Session {
public:
    // Serves the open P2P session handle; the session is closed when the object goes.
    Session(int handle, std::string deviceId, Options options, CommandLog* log);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // True once the peer has gone or the close knob ended the session.
    bool ended() const { return ended_; }
    int handle() const { return handle_; }

private:
    struct State;
    void run();

    int handle_;
    std::string id_;
    Options opt_;
    CommandLog* log_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

// Answers LAN search probes ("KT" 1 1) on a UDP port with one reply per device id.
class LanResponder {
public:
    LanResponder() = default;
    ~LanResponder() { stop(); }
    // Returns "" or what failed.
    std::string start(std::vector<std::string> ids, uint16_t port = 8602, CommandLog* log = nullptr);
    void stop();
    // The reply for one device id (the MAC comes from the id).
    static Bytes reply(const std::string& id);

private:
    int sock_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::string> ids_;
    CommandLog* log_ = nullptr;
};

}  // namespace camsim
