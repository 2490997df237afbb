/*
 * Plays the device end of a camera link, with faults that can be switched on by options. Each
 * Session owns one link handle and one thread, which in turn reads client bytes, cuts them into
 * commands, acts on them, and at every frame tick encodes and sends video and audio. Commands only
 * change the thread's local state; the tick then sends according to it, and all output goes
 * through one raw writer, so frames and messages keep their order. LanResponder runs apart on its
 * own thread and answers UDP discovery probes for a list of ids. Both write JSON lines to a shared
 * CommandLog, and both are stopped by a flag followed by a join.
 */
#include "camera.h"

#include "media.h"
#include "QV_LinkCore.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <optional>

namespace camsim {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Larger frames from a client are taken for lost framing.
constexpr size_t kMaxInbound = 16 * 1024 * 1024;
// A 512 KB receive buffer cannot hold this frame.
constexpr size_t kOversizePayload = 600 * 1024;
// No "HH0" in it, so a client resynchronises on the head that follows.
const Bytes kGarbage{0x00, 'g', 'a', 'r', 'b', 'a', 'g', 'e', 'H', 'H', 0x7F, 0xA5, 0x5A};

// A client's name field may hold any bytes: they must not make the log line throw.
std::string line(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Wall clock for log lines and media stamps. It may jump, so pacing uses the steady Clock instead.
uint64_t wallMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count());
}

// Names serve the log only. A type not listed becomes "other", and its number still stands in the
// line's "type" field.
const char* commandName(uint16_t type) {
    switch (type) {
    case kMsgAuthReq: return "auth";
    case kMsgVideoStart: return "video_start";
    case kMsgVideoStop: return "video_stop";
    case kMsgAudioStart: return "audio_start";
    case kMsgAudioStop: return "audio_stop";
    case kMsgQualitySet: return "quality_set";
    case kMsgPtzCtrl: return "ptz";
    case kMsgFocusSet: return "focus_set";
    case kMsgFocusGet: return "focus_get";
    case kMsgPreviewReq: return "preview";
    default: return "other";
    }
}

}  // namespace

// Sessions and the LAN responder call this from their own threads, so text and newline go out
// under one lock. The flush lets whoever follows the output see each line at once.
void CommandLog::write(const std::string& line) {
    std::lock_guard lk(m_);
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

// Lives on the stack of run() and is touched by the session thread alone, so it needs no lock.
struct Session::State {
    bool authed = false;      // a token was accepted, or none was asked for yet
    bool rejected = false;    // the token was rejected: commands are logged, not acted on
    bool paramsSent = false;
    int quality = 1;
    int focus = 0;
    bool videoOn = false;
    bool audioOn = false;
    std::unique_ptr<VideoEncoder> video;
    std::unique_ptr<AudioEncoder> audio;
    uint16_t videoCodec = kCodecH264;
    // Both sequence numbers run on when an encoder is replaced, so a restart looks like no gap.
    // They are 16 bits wide and wrap from 65535 to 0.
    uint16_t videoSeq = 1;
    uint16_t audioSeq = 1;
    uint64_t videoFrames = 0;   // since the stream started
    uint64_t audioSamples = 0;  // since audio started
    uint64_t mediaSent = 0;     // media frames of the session, for the knobs
    // Counts encoded video packets, including those dropped once the session is silent; mediaSent
    // stops growing then.
    uint64_t videoSent = 0;
    Clock::time_point audioStart;
    bool oversizeDone = false;
    bool switched = false;
    bool silent = false;
    // Whole frames waiting to go out in one write when merging is on; mergedCount says how many.
    Bytes merged;
    int mergedCount = 0;
    size_t splitStep = 0;
    int encMsg = 0;
    int encAV = 0;
};

Session::Session(int handle, std::string deviceId, Options options, CommandLog* log)
    : handle_(handle), id_(std::move(deviceId)), opt_(std::move(options)), log_(log) {
    // Started in the body, after the initialiser list, because run() reads the handle, options and
    // log straight away. The log may be null; otherwise it must outlive the session.
    thread_ = std::thread([this] { run(); });
}

// The thread uses the handle until it returns, so the join has to come before the close. The
// thread notices the flag after a receive wait of at most 100 ms, or between two pieces of a send.
Session::~Session() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    QV_Close(handle_);
}

void Session::run() {
    State st;
    // A negative option means "follow the client": encryption starts off and handle() sets it from
    // the heads that arrive.
    st.encMsg = opt_.encMsg < 0 ? 0 : opt_.encMsg;
    st.encAV = opt_.encAV < 0 ? 0 : opt_.encAV;
    st.videoCodec = opt_.videoCodec;
    // At least 1, since the tick length divides by it.
    const int fps = std::max(1, opt_.fps);
    const auto& f = opt_.faults;
    bool alive = true;

    auto logLine = [&](json j) {
        if (!log_) return;
        j["t"] = wallMs();
        j["id"] = id_;
        j["session"] = handle_;
        log_->write(line(j));
    };

    // Writes to channel 0 as they are (no P2P head), in pieces when the split knob is on; waits
    // while the send queue is full.
    auto writeRaw = [&](const uint8_t* p, size_t n) {
        size_t at = 0;
        while (alive && at < n && !stop_) {
            size_t piece = n - at;
            // Piece sizes run from 1 to 1500 bytes in a fixed, repeatable pattern: step 0 gives 1,
            // step 1 gives 1 + 7919 % 1500 = 420, step 2 gives 839. Heads and payloads are thus
            // cut at changing places.
            if (f.split) piece = std::min(piece, 1 + (st.splitStep++ * 7919) % 1500);
            const int r = QV_Send(handle_, p + at, uint32_t(piece), kSendModeFramed);
            // The position stays put, so the same bytes are tried again after the pause. Any other
            // error ends the session through alive.
            if (r == QV_ERR_BUFFER_FULL) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (r < 0) {
                alive = false;
                return;
            }
            at += piece;
        }
    };
    auto flushMerged = [&] {
        if (st.merged.empty()) return;
        Bytes b;
        // Emptied before the write, so the batch starts afresh whatever the write does.
        b.swap(st.merged);
        st.mergedCount = 0;
        writeRaw(b.data(), b.size());
    };
    // Takes the payload by value because encryption works in place. The head carries both
    // encryption modes, which tells the client how to read this message and the media.
    auto sendMessage = [&](uint16_t type, Bytes payload) {
        if (st.silent) return;
        if (st.encMsg == 1) rc4(opt_.key, payload.data(), payload.size());
        const Bytes b = messageFrame(type, payload, opt_.name, uint8_t(st.encMsg), uint8_t(st.encAV));
        // Media batched earlier must leave first, or the message would overtake it.
        flushMerged();
        writeRaw(b.data(), b.size());
    };
    // Builds one media frame and then applies the fault knobs in a fixed order: garbage, merging,
    // oversize, silence, close. The last three look at mediaSent after this frame was counted, so
    // a limit of 10 acts right behind the tenth frame.
    auto sendMedia = [&](MediaHead h, const uint8_t* payload, size_t n) {
        if (st.silent || !alive) return;
        h.size = uint32_t(n);
        h.large = opt_.largeHeads;
        Bytes frame(kHeadSize);
        const uint64_t count = st.mediaSent + 1;
        // With garbageEvery at 3, garbage precedes frames 3, 6, 9 and so on.
        if (f.garbageEvery > 0 && count % uint64_t(f.garbageEvery) == 0)
            frame.insert(frame.begin(), kGarbage.begin(), kGarbage.end());
        // Where the head begins: 0, or 13 behind the garbage bytes. Head and payload positions
        // below are taken from here.
        const size_t headAt = frame.size() - kHeadSize;
        writeMediaHead(frame.data() + headAt, h, opt_.name);
        frame.insert(frame.end(), payload, payload + n);
        // The head stays readable, and only the first kMediaCryptLimit payload bytes are
        // encrypted; a longer payload continues in plain.
        if (st.encAV == 1) rc4(opt_.key, frame.data() + headAt + kHeadSize, std::min(n, kMediaCryptLimit));
        st.mediaSent = count;
        if (f.mergeFrames > 1) {
            st.merged.insert(st.merged.end(), frame.begin(), frame.end());
            if (++st.mergedCount >= f.mergeFrames) flushMerged();
        } else {
            writeRaw(frame.data(), frame.size());
        }
        if (f.oversizeAfter > 0 && !st.oversizeDone && st.mediaSent >= uint64_t(f.oversizeAfter)) {
            // Takes no sequence number: a client that skips it sees no gap.
            st.oversizeDone = true;
            Bytes big(kOversizePayload);
            // Neighbouring bytes differ by 31 (modulo 256), so "HH" cannot occur and a
            // resynchronising client finds no false head inside.
            for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 31);
            MediaHead o = h;
            // Not marked as a key frame.
            o.flag = 1;
            o.size = uint32_t(big.size());
            Bytes ob(kHeadSize);
            writeMediaHead(ob.data(), o, opt_.name);
            ob.insert(ob.end(), big.begin(), big.end());
            flushMerged();
            writeRaw(ob.data(), ob.size());
            logLine({{"event", "oversize"}, {"size", big.size()}});
        }
        // The link stays open and commands are still read and logged, but messages and media are
        // both dropped from here on. As mediaSent then stands still, a larger closeAfter is never
        // reached.
        if (f.silenceAfter > 0 && !st.silent && st.mediaSent >= uint64_t(f.silenceAfter)) {
            flushMerged();
            st.silent = true;
            logLine({{"event", "silence"}, {"video_sent", st.videoSent}});
        }
        // Only ends the loop; the handle itself is closed by the destructor.
        if (f.closeAfter > 0 && st.mediaSent >= uint64_t(f.closeAfter)) {
            flushMerged();
            logLine({{"event", "close"}});
            alive = false;
        }
    };

    // Replaces the encoder using the current quality and codec, so callers set those first. On
    // failure the old encoder goes too, and videoOn stays true: nothing is sent until another
    // start or quality command succeeds.
    auto startVideo = [&] {
        int w, h;
        qualitySize(st.quality, opt_.scale, w, h);
        try {
            st.video = std::make_unique<VideoEncoder>(st.videoCodec, w, h, fps, opt_.look);
        } catch (const std::exception& e) {
            logLine({{"event", "error"}, {"what", e.what()}});
            st.video.reset();
            return;
        }
        st.videoFrames = 0;
    };
    auto startAudio = [&] {
        try {
            st.audio = std::make_unique<AudioEncoder>(opt_.audioCodec, opt_.toneHz);
        } catch (const std::exception& e) {
            logLine({{"event", "error"}, {"what", e.what()}});
            st.audio.reset();
            return;
        }
        // Reset together, because sendAudioFrames() compares the samples sent with the time since
        // this moment.
        st.audioStart = Clock::now();
        st.audioSamples = 0;
    };

    auto sendParams = [&] {
        // Once per session: either after an accepted token or at the first other command,
        // whichever comes first.
        if (st.paramsSent) return;
        st.paramsSent = true;
        // Stream parameters: six values the client keeps, then the audio format.
        Bytes p(16, 0);
        put16(p.data() + 12, AudioEncoder::kRate);
        p[14] = 16;
        p[15] = 1;
        sendMessage(149, p);
    };

    // Handles one whole message: settles encryption, decrypts, logs, then acts. Logging comes
    // before acting, so a command stands in the log ahead of the events it causes.
    auto handle = [&](const uint8_t* head, Bytes payload) {
        const uint16_t type = get16(head + 6);
        // Read anew from every message, and before decrypting, which depends on it. The media mode
        // follows the client only if both options are negative; with encMsg fixed and encAV
        // negative it stays 0.
        if (opt_.encMsg < 0) {
            st.encMsg = head[4] == 1 ? 1 : 0;
            if (opt_.encAV < 0) st.encAV = head[5] == 1 ? 1 : 0;
        }
        // A copy of the bytes as received, since decryption overwrites the payload.
        const Bytes wire = payload;
        if (st.encMsg == 1) rc4(opt_.key, payload.data(), payload.size());
        json j{{"type", type},
               {"cmd", commandName(type)},
               {"size", int32_t(get32(head + 8))},
               {"head", hex(head, kHeadSize)},
               {"send_mode", head[30]},
               {"name", std::string(reinterpret_cast<const char*>(head + 12), strnlen(reinterpret_cast<const char*>(head + 12), kNameSize))}};
        if (type == kMsgAuthReq) {
            // The block's digest is a credential: only the verdict and the times are logged.
            std::string verdict = "accepted", reason;
            if (payload.size() < 32) {
                reason = "short block";
            } else {
                const AuthBlock a = parseAuthBlock(payload.data());
                j["time1"] = a.time1;
                j["time2"] = a.time2;
                j["auth_flag"] = a.auth;
                // The first failing check gives the logged reason. The knob comes last, so it
                // shows only for a token that would otherwise pass.
                if (a.time1 != a.time2) reason = "times differ";
                else if (a.time1 & 0x80000000u) reason = "time has bit 31 set";
                else if (a.digest != expectedDigest(a.time1, opt_.key)) reason = "digest mismatch";
                else if (f.rejectToken) reason = "rejected by knob";
            }
            if (!reason.empty()) verdict = "rejected";
            j["verdict"] = verdict;
            if (!reason.empty()) j["reason"] = reason;
            logLine(j);
            // Each auth request decides afresh, so a later accepted token lifts an earlier
            // rejection.
            st.authed = reason.empty();
            st.rejected = !st.authed;
            sendMessage(kMsgAuthResp, Bytes{uint8_t(st.authed ? 0 : 1)});
            if (st.authed) sendParams();
            return;
        }
        j["payload"] = hex(payload.data(), payload.size());
        if (st.encMsg == 1) j["wire"] = hex(wire.data(), wire.size());
        // An empty payload reads as 0 for the PTZ and focus commands, while the quality is left as
        // it was.
        const uint8_t b0 = payload.empty() ? 0 : payload[0];
        switch (type) {
        case kMsgVideoStart:
        case kMsgQualitySet:
            if (!payload.empty()) j["quality"] = b0;
            break;
        case kMsgPtzCtrl:
            j["ptz_cmd"] = b0;
            j["continuous"] = payload.size() > 1 ? payload[1] : 0;
            break;
        case kMsgFocusSet:
            j["focus"] = b0;
            break;
        default:
            break;
        }
        if (st.rejected) j["ignored"] = true;
        logLine(j);
        // Tests rejected rather than authed, so a client that sends commands without any token is
        // served.
        if (st.rejected) return;
        sendParams();
        switch (type) {
        case kMsgVideoStart:
            if (!payload.empty()) st.quality = b0;
            st.videoOn = true;
            startVideo();
            break;
        case kMsgVideoStop:
            st.videoOn = false;
            st.video.reset();
            break;
        case kMsgAudioStart:
            st.audioOn = true;
            startAudio();
            break;
        case kMsgAudioStop:
            st.audioOn = false;
            st.audio.reset();
            break;
        // With video off, the value waits for the next start. With video on, even an empty payload
        // brings a fresh encoder.
        case kMsgQualitySet:
            if (!payload.empty()) st.quality = b0;
            // A new encoder for the new size: its first frame is a key frame.
            if (st.videoOn) startVideo();
            break;
        case kMsgFocusSet:
            st.focus = b0 ? 1 : 0;
            break;
        case kMsgFocusGet:
            sendMessage(kMsgFocusGetResp, Bytes{uint8_t(st.focus)});
            break;
        // PTZ, preview and unknown types have no effect beyond their log line and get no answer of
        // their own.
        default:
            break;
        }
    };

    // captureMs: when the picture was taken, on the wall clock (a camera stamps its frames at
    // capture; the time spent encoding is not in the stamp).
    auto sendVideoFrame = [&](uint64_t captureMs) {
        // Happens once per session and toggles between H.264 and H.265. The codec is set before
        // startVideo(), which reads it; if that fails there is no encoder left to call, hence the
        // check after it.
        if (f.codecSwitchAfter > 0 && !st.switched && st.videoSent >= uint64_t(f.codecSwitchAfter)) {
            st.switched = true;
            st.videoCodec = st.videoCodec == kCodecH264 ? kCodecH265 : kCodecH264;
            logLine({{"event", "codec_switch"}, {"codec", st.videoCodec}});
            startVideo();
            if (!st.video) return;
        }
        std::vector<Packet> pkts;
        try {
            pkts = st.video->encode();
        } catch (const std::exception& e) {
            logLine({{"event", "error"}, {"what", e.what()}});
            st.video.reset();
            return;
        }
        const uint64_t ts = captureMs;
        for (const auto& p : pkts) {
            ++st.videoSent;
            // With seqGapEvery at 5, packets 1 to 4 carry 1 to 4 and packet 5 carries 6: a number
            // is skipped, but no packet is lost.
            if (f.seqGapEvery > 0 && st.videoSent % uint64_t(f.seqGapEvery) == 0) st.videoSeq++;
            MediaHead h;
            h.codec = st.video->codec();
            h.width = uint16_t(st.video->width());
            h.height = uint16_t(st.video->height());
            h.timestampMs = ts;
            h.flag = p.key ? 0 : 1;
            h.fps = uint8_t(fps);
            h.seq = st.videoSeq++;
            sendMedia(h, p.data.data(), p.data.size());
        }
        // Called on the session thread, once per encode that gave packets. It also runs when the
        // frames were merged for later or dropped by silence.
        if (!pkts.empty() && opt_.videoSent) opt_.videoSent(ts);
    };
    auto sendAudioFrames = [&] {
        // Catch up with the wall clock, one encoder frame at a time.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - st.audioStart).count();
        // Samples that should have gone out by now: at a rate of 8000, for example, 250 ms make
        // 2000.
        const uint64_t due = uint64_t(elapsed) * AudioEncoder::kRate / 1000;
        // With 2000 due, 1920 sent and 320 per frame, one more frame brings 2240 and the loop
        // ends. As the test is <=, the first frame goes out even at 0 ms. The samples are counted
        // even if the encoder gave no packet, so the loop still advances.
        while (alive && st.audio && st.audioSamples <= due) {
            std::vector<Packet> pkts;
            try {
                pkts = st.audio->encode();
            } catch (const std::exception& e) {
                logLine({{"event", "error"}, {"what", e.what()}});
                st.audio.reset();
                return;
            }
            const uint64_t ts = wallMs();
            st.audioSamples += uint64_t(st.audio->frameSamples());
            for (const auto& p : pkts) {
                MediaHead h;
                h.codec = st.audio->codec();
                h.timestampMs = ts;
                h.flag = 0;
                h.seq = st.audioSeq++;
                sendMedia(h, p.data.data(), p.data.size());
            }
        }
    };

    // Received bytes not yet parsed. Reads need not match frame borders, so an incomplete frame
    // waits here for the rest.
    Bytes held;
    Bytes buf(64 * 1024);
    const auto tick = std::chrono::microseconds(1000000 / fps);
    auto nextTick = Clock::now() + tick;
    while (alive && !stop_) {
        const auto now = Clock::now();
        // Never negative, which would turn into a huge unsigned wait when the tick is overdue, and
        // at most 100 ms so that stop_ is noticed at low frame rates too.
        const auto waitMs = std::max<int64_t>(
            0, std::min<int64_t>(100, std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - now).count()));
        int32_t len = int32_t(buf.size());
        const int r = QV_Recv2(handle_, buf.data(), &len, uint32_t(waitMs));
        if (len > 0) held.insert(held.end(), buf.begin(), buf.begin() + len);
        // A timeout is normal and lets the tick below run. Bytes that came along with an error are
        // parsed first; only an error without bytes ends the loop.
        if (r < 0 && r != QV_ERR_TIMEOUT && len <= 0) break;
        size_t at = 0;
        while (held.size() - at >= kHeadSize) {
            const uint8_t* p = held.data() + at;
            // The size field sits at offset 8 in an "HH03" head and at 12 in an "HH02" head.
            if (std::memcmp(p, "HH02", 4) == 0 || std::memcmp(p, "HH03", 4) == 0) {
                // A media frame from the client (talk-back): logged and passed over whole.
                const size_t size = get32(p + (p[3] == '3' ? 8 : 12));
                if (size > kMaxInbound) {
                    logLine({{"event", "bad_size"}, {"size", size}});
                    // Steps over the marker so that the same head is not matched again; the search
                    // for the next head goes on from there.
                    at += 4;
                    continue;
                }
                if (held.size() - at < kHeadSize + size) break;
                logLine({{"event", "media_in"}, {"codec", get16(p + 6)}, {"size", size}});
                at += kHeadSize + size;
                continue;
            }
            // The search starts one byte on, so it always advances. If no "HH0" is found it stops
            // three bytes before the end, keeping a marker that the next read may complete.
            if (std::memcmp(p, "HH01", 4) != 0) {
                // Lost framing: look for the next head.
                size_t next = at + 1;
                while (next + 4 <= held.size() && std::memcmp(held.data() + next, "HH0", 3) != 0) ++next;
                logLine({{"event", "resync"}, {"dropped", next - at}});
                at = next;
                continue;
            }
            const int32_t size = int32_t(get32(p + 8));
            // The size is read as signed, so 0xFFFFFFFF counts as -1 and is refused before it is
            // used as a length.
            if (size < 0 || size_t(size) > kMaxInbound) {
                logLine({{"event", "bad_size"}, {"size", size}});
                at += 4;
                continue;
            }
            if (held.size() - at < kHeadSize + size_t(size)) break;
            handle(p, Bytes(p + kHeadSize, p + kHeadSize + size));
            at += kHeadSize + size_t(size);
        }
        // Removes everything consumed in one go after the loop, and keeps the unfinished rest at
        // the front.
        held.erase(held.begin(), held.begin() + long(at));

        if (Clock::now() >= nextTick) {
            // The picture of this tick counts as taken at the tick, however late the loop got to it.
            const uint64_t captureMs =
                wallMs() - uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - nextTick).count());
            nextTick += tick;
            // At 25 fps a tick is 40 ms. Reached 10 ms late, the next tick keeps its place in the
            // grid; reached 100 ms late, the ticks missed in between are dropped and the next one
            // is 40 ms from now.
            if (Clock::now() > nextTick) nextTick = Clock::now() + tick;  // fell behind: no burst
            if (st.videoOn && st.video) sendVideoFrame(captureMs);
            if (st.audioOn && st.audio) sendAudioFrames();
            // With both streams off nothing would fill the batch any more, so its rest is sent
            // here.
            if (f.mergeFrames > 1 && !st.videoOn && !st.audioOn) flushMerged();
        }
    }
    ended_ = true;
}

// Returns an empty string on success and the error text otherwise. A running responder must be
// stopped first, since assigning to a joinable std::thread terminates the process. The ids and the
// log are set before the thread starts and are read there without a lock.
std::string LanResponder::start(std::vector<std::string> ids, uint16_t port, CommandLog* log) {
    ids_ = std::move(ids);
    log_ = log;
    sock_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock_ < 0) return std::string("socket: ") + std::strerror(errno);
    const int on = 1;
    setsockopt(sock_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(sock_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // Taken before close(), which may change errno.
        const std::string err = std::string("bind: ") + std::strerror(errno);
        close(sock_);
        sock_ = -1;
        return err;
    }
    stop_ = false;
    thread_ = std::thread([this] {
        uint8_t in[1500];
        while (!stop_) {
            pollfd p{sock_, POLLIN, 0};
            // Timeouts and errors both go round again, so stop_ is looked at about every 100 ms.
            if (poll(&p, 1, 100) <= 0) continue;
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            const ssize_t n = recvfrom(sock_, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            // A failed receive gives -1 and is caught by the length test, before any byte is
            // compared.
            if (n < 4 || std::memcmp(in, "KT\x01\x01", 4) != 0) continue;
            char ip[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
            if (log_)
                log_->write(line(json{{"t", wallMs()},
                                      {"event", "lan_probe"},
                                      {"from", std::string(ip) + ":" + std::to_string(ntohs(from.sin_port))}}));
            // One datagram per id, so a single responder can stand for several cameras.
            for (const auto& id : ids_) {
                const Bytes r = reply(id);
                sendto(sock_, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), fl);
            }
        }
    });
    return "";
}

// Joins before closing because the thread polls the socket. A second call, or one after a failed
// start, does nothing.
void LanResponder::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (sock_ >= 0) close(sock_);
    sock_ = -1;
}

Bytes LanResponder::reply(const std::string& id) {
    // 276 bytes: marker 0x0801 at 2, the device record from 4 (the id as text first), the MAC at
    // 84, "NM" at 253.
    Bytes r(276, 0);
    put16(r.data() + 2, 0x0801);
    // At most 63 bytes, at 4 to 66, so byte 67 stays zero and ends the text; a longer id is cut.
    std::memcpy(r.data() + 4, id.data(), std::min<size_t>(id.size(), 63));
    // The last five MAC bytes come from the id's MD5, so a camera keeps the same address from run
    // to run.
    const auto d = md5(id.data(), id.size());
    r[84] = 0x02;  // locally administered
    std::memcpy(r.data() + 85, d.data(), 5);
    r[253] = 'N';
    r[254] = 'M';
    return r;
}

}  // namespace camsim
