// nimbra_world_probe: connects to cameras of the demo world through the device connection library,
// as the plug-in does (message encryption on, every connect mode, the token block of the access
// key), starts their video and sound, and checks what arrives: the connection state and mode, the
// colour in the middle of the first decoded picture and the pitch of the tone.
//
//   nimbra_world_probe [--seconds N] ID,KEY_FILE,direct|relay,RRGGBB,TONE_HZ ...
//
// Prints one line per camera:
//   camera ID state 10 mode 1 video 42 audio 30 colour DA2A27 tone 441 ok
// and exits 0 when every camera met its expectations, 1 otherwise.
#include "Orvo_API.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kConnectFlags = 0x03000007;  // LAN, P2P, relay, fast, multicast: as the plug-in
// Largest difference per channel that near accepts, in steps of 0 to 255.
constexpr int kColourTolerance = 24;            // per channel, after compression and conversion
constexpr size_t kSkipSamples = 2048;           // the decoder's start-up
constexpr size_t kToneSamples = kSkipSamples + 8000;  // then one second of the tone

// One camera argument after parse. The key is the first line of the key file, not the path given
// on the command line.
struct Expect {
    std::string id, key, mode;
    int rgb = 0, toneHz = 0;
};

// What arrived for one camera, filled by the library's callback threads.
struct Seen {
    int state = 0, mode = 0;
    int video = 0, audio = 0;
    // -1 means no picture yet. toRgb gives 0 to FFFFFF, so a negative value cannot be a colour,
    // and both onMedia and the waiting loop in main use the sign as the flag.
    int rgb = -1;
    std::vector<float> samples;  // decoded tone
    // Both decoders are opened by onMedia on the first frame of their kind and freed by main once
    // the library is shut down.
    AVCodecContext* videoDec = nullptr;
    AVCodecContext* audioDec = nullptr;
};

// Guards gSeen between the library's callbacks and main. The closing loop in main goes without it
// and so relies on APP_uninit having come first.
std::mutex gLock;
std::map<std::string, Seen> gSeen;

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Little-endian, read byte by byte, so neither alignment nor host order matters. The top byte is
// widened first, because shifting it as an int could reach the sign bit.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

AVCodecContext* openDecoder(AVCodecID id) {
    const AVCodec* codec = avcodec_find_decoder(id);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx) return nullptr;
    if (id == AV_CODEC_ID_AAC) {
        // Raw AAC frames: the decoder needs the AudioSpecificConfig (AAC-LC, 8 kHz, mono).
        ctx->extradata = static_cast<uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
        // 0x15 0x88 is 00010 1011 0001 000 in bits: object type 2 (AAC-LC), frequency index 11
        // (8000 Hz), one channel.
        ctx->extradata[0] = 0x15;
        ctx->extradata[1] = 0x88;
        ctx->extradata_size = 2;
    }
    // Freeing also sets ctx to null, so a failed open returns null. decode then ignores the frame
    // and onMedia tries to open again on the next one.
    if (avcodec_open2(ctx, codec, nullptr) < 0) avcodec_free_context(&ctx);
    return ctx;
}

// Limited-range BT.601 to RGB.
int toRgb(int y, int u, int v) {
    // Adding 0.5 before the cut to int rounds, and the clamp catches values outside the range. For
    // y 81, u 90, v 240, c is 75.66, red comes to 254, green and blue fall to 0, giving FE0000.
    const double c = 1.164 * (y - 16), d = u - 128, e = v - 128;
    auto clamp = [](double x) { return int(std::clamp(x + 0.5, 0.0, 255.0)); };
    return clamp(c + 1.596 * e) << 16 | clamp(c - 0.392 * d - 0.813 * e) << 8 | clamp(c + 2.017 * d);
}

void decode(AVCodecContext* ctx, const uint8_t* data, size_t size, Seen& seen, bool video) {
    if (!ctx) return;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // FFmpeg's parsers may read past the end of the input, so the data is copied in front of
    // zeroed padding. The vector owns these bytes; av_packet_free releases only the packet.
    std::vector<uint8_t> padded(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded.data(), data, size);
    pkt->data = padded.data();
    pkt->size = int(size);
    if (avcodec_send_packet(ctx, pkt) == 0) {
        // One packet can yield no frame or several, so the decoder is drained each time.
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (video && seen.rgb < 0 && frame->format == AV_PIX_FMT_YUV420P) {
                // In 4:2:0 the chroma planes have half the width and height: in a 640x360 picture
                // the centre is luma 320,180 and chroma 160,90. Rows are stepped by linesize,
                // which can be wider than the picture.
                const int cx = frame->width / 2, cy = frame->height / 2;
                seen.rgb = toRgb(frame->data[0][cy * frame->linesize[0] + cx],
                                 frame->data[1][cy / 2 * frame->linesize[1] + cx / 2],
                                 frame->data[2][cy / 2 * frame->linesize[2] + cx / 2]);
            } else if (!video && frame->format == AV_SAMPLE_FMT_FLTP) {
                // Planar float keeps each channel in its own plane, so plane 0 is the whole of a
                // mono sound.
                const float* s = reinterpret_cast<const float*>(frame->data[0]);
                seen.samples.insert(seen.samples.end(), s, s + frame->nb_samples);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
}

// A state message holds four bytes of state and then the mode. The mode is stored only while
// connected, so later states do not overwrite it.
int32_t onMessage(const char* sn, uint32_t type, const uint8_t* msg, uint32_t size, const char*, uint32_t, void*) {
    if (type != E_MSG_CONNECT_STATE || size < 5) return 0;
    std::lock_guard lk(gLock);
    Seen& s = gSeen[sn];
    s.state = int(get32(msg));
    if (s.state == E_CONN_STATUS_CONNECTED) s.mode = msg[4];
    return 0;
}

// The codec number sits at byte 6 of the header and the payload follows after AV_HEAD_SIZE bytes.
// Decoding runs under gLock, so main waits for it when it looks at the results.
int32_t onMedia(const char* sn, const uint8_t* frame, uint32_t size, void*, uint8_t) {
    if (size < AV_HEAD_SIZE) return 0;
    const uint16_t codec = get16(frame + 6);
    std::lock_guard lk(gLock);
    Seen& s = gSeen[sn];
    if (codec == E_CODECID_VIDEO_H264 || codec == E_CODECID_VIDEO_H265) {
        ++s.video;
        if (!s.videoDec) s.videoDec = openDecoder(codec == E_CODECID_VIDEO_H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
        // Every frame goes to the decoder until one gives a colour, since the first ones may not
        // produce a picture. After that frames are only counted, which spares the work.
        if (s.rgb < 0) decode(s.videoDec, frame + AV_HEAD_SIZE, size - AV_HEAD_SIZE, s, true);
    } else if (codec == E_CODECID_AUDIO_AAC) {
        ++s.audio;
        if (!s.audioDec) s.audioDec = openDecoder(AV_CODEC_ID_AAC);
        if (s.samples.size() < kToneSamples) decode(s.audioDec, frame + AV_HEAD_SIZE, size - AV_HEAD_SIZE, s, false);
    } else {
        // Other codecs are counted but not decoded, so they add no samples for pitch.
        ++s.audio;
    }
    return 0;
}

// Pitch from the rising zero crossings, past the decoder's first frames.
int pitch(const std::vector<float>& s) {
    // The minimum keeps the subtraction below from wrapping when fewer than kSkipSamples arrived.
    // With 8000 samples after the skipped part and 440 rising crossings the result is 440. At 0.2
    // seconds or less it is 0, which fails the tone check because parse demands a positive pitch.
    const size_t from = std::min(s.size(), kSkipSamples);
    int rising = 0;
    for (size_t i = from + 1; i < s.size(); ++i) rising += s[i - 1] < 0 && s[i] >= 0;
    const double seconds = double(s.size() - from) / 8000;
    return seconds > 0.2 ? int(std::lround(rising / seconds)) : 0;
}

// Builds 32 bytes: the MD5 of "t:t:key" at the front, the time t in little-endian at 16 and again
// at 20, a 1 at 24, zeros after it. The stored times must be the ones that were hashed, so t is
// read once.
std::vector<uint8_t> authBlock(const std::string& key) {
    const uint32_t t = uint32_t(std::time(nullptr)) & 0x7FFFFFFFu;
    const std::string text = std::to_string(t) + ":" + std::to_string(t) + ":" + key;
    std::vector<uint8_t> b(32, 0);
    UTI_md5(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), b.data());
    for (int k = 0; k < 4; ++k) b[16 + k] = b[20 + k] = uint8_t(t >> (8 * k));
    b[24] = 1;
    return b;
}

// Splits at commas and needs exactly five fields, so a key file path cannot contain a comma. A
// missing or unreadable key file also rejects the argument.
bool parse(const std::string& arg, Expect& e) {
    std::vector<std::string> f;
    std::stringstream ss(arg);
    for (std::string part; std::getline(ss, part, ',');) f.push_back(part);
    if (f.size() != 5 || (f[2] != "direct" && f[2] != "relay")) return false;
    std::ifstream in(f[1], std::ios::binary);
    if (!in) return false;
    std::getline(in, e.key);
    e.id = f[0];
    e.mode = f[2];
    e.rgb = int(std::strtol(f[3].c_str(), nullptr, 16));
    e.toneHz = std::atoi(f[4].c_str());
    return !e.id.empty() && e.toneHz > 0;
}

// Compares channel by channel. DA2A27 against D02A40 differs by 10 in red and 0 in green, but by
// 25 in blue, so it fails.
bool near(int a, int b) {
    for (int shift : {16, 8, 0})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > kColourTolerance) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    std::vector<Expect> cams;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A trailing --seconds without a number falls through to parse, which rejects it and
        // prints the usage.
        if (a == "--seconds" && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        Expect e;
        if (!parse(a, e)) {
            std::fprintf(stderr, "usage: nimbra_world_probe [--seconds N] ID,KEY_FILE,direct|relay,RRGGBB,TONE_HZ ...\n");
            return 2;
        }
        cams.push_back(e);
    }
    if (cams.empty()) return 2;
    const char* servers = std::getenv("NIMBRA_WORLD_SERVERS");
    if (!servers) servers = "198.51.100.2,198.51.100.3,198.51.100.4";

    AppOptions o{};
    o.bAutoReconnect = 1;
    o.nEncryMethodOfMsg = 1;
    o.pfnRecvMsg = onMessage;
    o.pfnRecvAV = onMedia;
    if (APP_init(&o) != 0) return 1;
    for (const auto& c : cams) {
        const auto auth = authBlock(c.key);
        APP_setServInfo(c.id.c_str(), servers);
        if (APP_connect(c.id.c_str(), reinterpret_cast<const uint8_t*>(c.key.data()), int32_t(c.key.size()), auth.data(),
                        kConnectFlags, nullptr) != 0)
            std::fprintf(stderr, "connect %s refused\n", c.id.c_str());
    }

    // Each camera gets its video (quality 2) and sound started once it is connected; done once all
    // have sent a picture and a second of sound, or at the deadline.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    // Touched by main alone, so it needs no lock. It keeps the start commands from being sent
    // again on each 50 ms round.
    std::map<std::string, bool> started;
    for (;;) {
        bool done = true;
        std::vector<std::string> toStart;
        {
            // The lock covers only the reading. Commands are sent after it is released, so a
            // callback that needs gLock is not held up by main during APP_send.
            std::lock_guard lk(gLock);
            for (const auto& c : cams) {
                const Seen& s = gSeen[c.id];
                if (s.state == E_CONN_STATUS_CONNECTED && !started[c.id]) toStart.push_back(c.id);
                if (s.rgb < 0 || s.samples.size() < kToneSamples) done = false;
            }
        }
        for (const auto& id : toStart) {
            uint8_t quality[5] = {2, 0, 0, 0, 0};
            APP_send(id.c_str(), nullptr, 0x100, quality, 5, SEND_MODE_FRAMED);
            APP_send(id.c_str(), nullptr, 0x104, nullptr, 0, SEND_MODE_FRAMED);
            started[id] = true;
        }
        if (done || Clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    bool allOk = true;
    {
        std::lock_guard lk(gLock);
        for (const auto& c : cams) {
            const Seen& s = gSeen[c.id];
            const int hz = pitch(s.samples);
            // The tone may be off by a twentieth in whole hertz: for 440 that is 22, so 418 to 462
            // pass.
            const bool ok = s.state == E_CONN_STATUS_CONNECTED &&
                            s.mode == (c.mode == "direct" ? E_CONN_MODE_P2P : E_CONN_MODE_RELAY) && s.video > 0 &&
                            s.rgb >= 0 && near(s.rgb, c.rgb) && std::abs(hz - c.toneHz) <= c.toneHz / 20;
            allOk = allOk && ok;
            std::printf("camera %s state %d mode %d video %d audio %d colour %06X tone %d %s\n", c.id.c_str(), s.state,
                        s.mode, s.video, s.audio, s.rgb < 0 ? 0 : s.rgb, hz, ok ? "ok" : "FAILED");
        }
    }
    for (const auto& c : cams) {
        APP_send(c.id.c_str(), nullptr, 0x102, nullptr, 0, SEND_MODE_FRAMED);
        APP_disconnect(c.id.c_str());
    }
    APP_uninit();
    // The decoders go last, since onMedia uses them. A camera that never sent a kind of frame has
    // a null pointer here, which avcodec_free_context accepts.
    for (auto& [id, s] : gSeen) {
        avcodec_free_context(&s.videoDec);
        avcodec_free_context(&s.audioDec);
    }
    std::fflush(stdout);
    return allOk ? 0 : 1;
}
