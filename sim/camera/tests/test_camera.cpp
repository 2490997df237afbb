// The camera simulator driven by the device connection library as its client, inside the test's
// own network namespace: the rendezvous simulator on loopback addresses, the simulator's camera
// side on the P2P listening side. What the camera received is read back from its JSON log.
#include "Orvo_API.h"
#include "QV_LinkCore.h"
#include "camera.h"
#include "media.h"
#include "server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using json = nlohmann::json;
using camsim::Bytes;
using Clock = std::chrono::steady_clock;

namespace {

// The same three addresses that SetUp binds the rendezvous server to; the two lists have to change
// together.
constexpr const char* kServers = "127.0.0.1,127.0.0.2,127.0.0.3";
constexpr uint32_t kFlags = QV_CONNECT_FAST | QV_CONNECT_P2P;
const std::string kKey = "k3y-of-the-camera";

// Textbook RC4, independent of the simulator's.
Bytes rc4(const std::string& key, Bytes data) {
    // Takes its data by value and returns the result, with plain int indices reduced by % 256. The
    // key must hold at least one byte, since its length is a divisor below.
    uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + uint8_t(key[size_t(i) % key.size()])) % 256;
        std::swap(s[i], s[j]);
    }
    int i = 0, j = 0;
    for (auto& b : data) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        b ^= s[(s[i] + s[j]) % 256];
    }
    return data;
}

std::string hexOf(const Bytes& b) { return camsim::hex(b.data(), b.size()); }

// Polls every 10 ms. The condition is tested before the deadline, so one that already holds
// succeeds whatever the limit. Predicates that read Reports must take its mutex themselves or go
// through its accessors.
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The authentication block the plug-in builds: MD5 of "t:t:key", t twice, the flag at 24.
Bytes authBlock(const std::string& key, uint32_t t) {
    // The same text expectedDigest builds, but hashed by the client library's UTI_md5, so an
    // accepted token also shows that the two MD5 implementations agree.
    const std::string text = std::to_string(t) + ":" + std::to_string(t) + ":" + key;
    Bytes b(32, 0);
    UTI_md5(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), b.data());
    camsim::put32(b.data() + 16, t);
    camsim::put32(b.data() + 20, t);
    b[24] = 1;
    return b;
}

// Clearing the top bit keeps the value non-negative when read as a signed 32-bit number.
uint32_t nowT() { return uint32_t(std::time(nullptr)) & 0x7FFFFFFFu; }

// One media frame as the callback saw it: the head's fields and an own copy of the payload, which
// the tests can inspect after the callback has returned.
struct Frame {
    uint16_t codec, width, height;
    uint32_t size;
    uint64_t ts;
    uint8_t flag, fps;
    uint16_t seq;
    Bytes payload;
};

// Collects what the library's callbacks deliver while a test runs. The mutex guards the vectors,
// and the accessors lock it and return copies, so a test can walk the result while more frames
// arrive. It is not recursive: code that already holds m must read the vectors directly and not
// call codes(), has(), video() or audio().
struct Reports {
    std::mutex m;
    // The state code and the byte that follows it in the message, in order of arrival.
    std::vector<std::pair<int32_t, int>> statuses;
    std::vector<std::pair<uint32_t, Bytes>> messages;
    std::vector<Frame> frames;
    std::vector<uint32_t> badFrames;  // frame sizes that disagree with their head

    std::vector<int32_t> codes() {
        std::lock_guard lk(m);
        std::vector<int32_t> out;
        for (auto& s : statuses) out.push_back(s.first);
        return out;
    }
    // Takes no lock of its own, since codes() locks and hands back a copy.
    bool has(int32_t code) {
        for (int32_t c : codes()) if (c == code) return true;
        return false;
    }
    // Frames of both video codecs in arrival order, so a change of codec in mid-stream shows up
    // between neighbours.
    std::vector<Frame> video() {
        std::lock_guard lk(m);
        std::vector<Frame> v;
        for (auto& f : frames) if (f.codec == camsim::kCodecH264 || f.codec == camsim::kCodecH265) v.push_back(f);
        return v;
    }
    std::vector<Frame> audio() {
        std::lock_guard lk(m);
        std::vector<Frame> v;
        for (auto& f : frames) if (f.codec == camsim::kCodecAac || f.codec == camsim::kCodecG711A) v.push_back(f);
        return v;
    }
};
// The callbacks find their collector through this pointer. It is set in SetUp before init()
// registers them and cleared in TearDown after APP_uninit.
Reports* gReports = nullptr;

// Connection states go to their own list, everything else to messages, so tests can compare the
// sequence of states without filtering.
int32_t onMsg(const char*, uint32_t type, const uint8_t* msg, uint32_t size, const char*, uint32_t, void*) {
    std::lock_guard lk(gReports->m);
    if (type == E_MSG_CONNECT_STATE) gReports->statuses.emplace_back(int32_t(camsim::get32(msg)), msg[4]);
    else gReports->messages.emplace_back(type, Bytes(msg, msg + size));
    return 0;
}

int32_t onAV(const char*, const uint8_t* p, uint32_t size, void*, uint8_t) {
    std::lock_guard lk(gReports->m);
    // The magic decides where the size is read. Width and height are read from 8 and 10 either
    // way, so for "HH03" those two fields hold halves of the size and mean nothing as a picture
    // size.
    const bool large = std::memcmp(p, "HH03", 4) == 0;
    Frame f{camsim::get16(p + 6), camsim::get16(p + 8), camsim::get16(p + 10),
            large ? camsim::get32(p + 8) : camsim::get32(p + 12), camsim::get64(p + 16), p[24], p[25],
            camsim::get16(p + 44), Bytes(p + 48, p + size)};
    // The head is 48 bytes, so the reported size must be the head's size plus 48. A mismatch is
    // recorded here and judged later by the tests that check badFrames.
    if (f.size + 48 != size) gReports->badFrames.push_back(size);
    gReports->frames.push_back(std::move(f));
    return 0;
}

// Decodes a video stream frame by frame; counts frames that gave no picture.
struct Decoder {
    AVCodecContext* ctx = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* pic = av_frame_alloc();
    uint16_t codec = 0;
    int failures = 0;
    int pictures = 0;
    ~Decoder() { reset(); av_packet_free(&pkt); av_frame_free(&pic); }
    // avcodec_free_context accepts null and leaves null behind, which feed() takes as the sign
    // that a decoder must be opened.
    void reset() { avcodec_free_context(&ctx); }
    void feed(const Frame& f) {
        // A new codec id needs a new decoder, but a new picture size does not: the same context
        // carries on and depends on the parameter sets that come with the key frame.
        if (!ctx || codec != f.codec) {
            reset();
            codec = f.codec;
            ctx = avcodec_alloc_context3(avcodec_find_decoder(f.codec == camsim::kCodecH265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264));
            // feed() counts a packet that yields no picture as a failure, so the decoder must not
            // hold pictures back.
            ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
            ctx->thread_count = 1;
            // A fatal assertion needs a function returning void, and it leaves feed() only; the
            // calling test goes on.
            ASSERT_EQ(avcodec_open2(ctx, nullptr, nullptr), 0);
        }
        Bytes data = f.payload;
        // FFmpeg's bitstream readers may read past the end of the input and require zeroed padding
        // there. The packet size below still gives the real length.
        data.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        // The packet merely borrows this local vector, without a reference count, so the pointer
        // is good for this call alone.
        pkt->data = data.data();
        pkt->size = int(f.payload.size());
        bool got = false;
        if (avcodec_send_packet(ctx, pkt) == 0) {
            while (avcodec_receive_frame(ctx, pic) == 0) {
                got = true;
                EXPECT_EQ(pic->width, f.width);
                EXPECT_EQ(pic->height, f.height);
            }
        }
        // Counts once per packet fed, however many pictures came out of it.
        got ? ++pictures : ++failures;
    }
};

// The simulator's camera for one session, logging to a file of its own.
class SimCamera {
public:
    // Opens the log and starts listening on another thread, so that the constructor returns and
    // the test can go on to connect the client that the listener is waiting for.
    SimCamera(std::string id, camsim::Options o) : id_(std::move(id)), opt_(std::move(o)) {
        const char* dir = std::getenv("NIMBRA_TEST_TMP");
        std::string tmpl = std::string(dir ? dir : "/tmp") + "/camsim-log-XXXXXX";
        const int fd = mkstemp(tmpl.data());
        // mkstemp replaced the X characters in tmpl in place, so the real path is known from here
        // on.
        path_ = tmpl;
        file_ = fdopen(fd, "w");
        log_ = std::make_unique<camsim::CommandLog>(file_);
        listener_ = std::async(std::launch::async, [this] { return QV_Listen(id_.c_str(), 0, QV_CONNECT_FAST | 20); });
    }
    ~SimCamera() {
        // The session goes first because it was given a raw pointer to the log, which writes to
        // the file closed below.
        session_.reset();
        // The future stays valid until waitSession collects its result. If that never happened the
        // listener may still be blocked, so it is told to stop and waited for before the members
        // it uses are destroyed.
        if (listener_.valid()) {
            QV_ListenBreak();
            listener_.wait();
        }
        std::fclose(file_);
        unlink(path_.c_str());
    }
    bool waitSession() {
        if (listener_.wait_for(20s) != std::future_status::ready) return false;
        // get() empties the future, so a session can be collected once per camera; after a timeout
        // above, the future is left for the destructor to deal with.
        const int h = listener_.get();
        if (h < 0) return false;
        session_ = std::make_unique<camsim::Session>(h, id_, opt_, log_.get());
        return true;
    }
    bool ended() const { return session_ && session_->ended(); }
    // Reads the file again from the start on each call, one JSON object per line, so polling it
    // through waitUntil picks up new entries.
    std::vector<json> log() const {
        std::vector<json> out;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }
    // Filters the log for one field value and keeps file order. Entries without the key are
    // skipped, so event lines and command lines can share the file.
    std::vector<json> entries(const std::string& key, const json& value) const {
        std::vector<json> out;
        for (auto& j : log()) if (j.contains(key) && j[key] == value) out.push_back(j);
        return out;
    }

private:
    std::string id_;
    camsim::Options opt_;
    std::string path_;
    FILE* file_ = nullptr;
    std::unique_ptr<camsim::CommandLog> log_;
    std::future<int> listener_;
    std::unique_ptr<camsim::Session> session_;
};

class CameraSim : public ::testing::Test {
protected:
    void SetUp() override {
        rvsim::Options o;
        o.bindAddrs = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
        // The server has to be running before a test creates a camera, because connect() waits for
        // the camera's login there.
        server_ = std::make_unique<rvsim::Server>(o);
        ASSERT_EQ(server_->start(), "");
        gReports = &reports_;
    }
    void TearDown() override {
        // The library is shut down first because its callbacks write through gReports. The cameras
        // are locals of the test bodies and are already gone by now.
        APP_uninit();
        server_.reset();
        gReports = nullptr;
    }
    // Kept apart from SetUp because the tests choose different encryption settings: (1, 1), (1, 0)
    // and (0, 0).
    void init(uint8_t encMsg, uint8_t encAV) {
        AppOptions o{};
        o.nEncryMethodOfMsg = encMsg;
        o.nEncryMethodOfAV = encAV;
        o.pfnRecvMsg = onMsg;
        o.pfnRecvAV = onAV;
        ASSERT_EQ(APP_init(&o), 0);
    }
    // Connects the library to a fresh simulated camera and waits for the outcome of the token.
    std::unique_ptr<SimCamera> connect(const std::string& id, camsim::Options o, const std::string& clientKey,
                                       int32_t outcome = E_CONN_STATUS_CONNECTED, std::string tokenKey = "\x01") {
        // The camera and the client share the P2P library's server table in this process.
        EXPECT_EQ(APP_setServInfo(id.c_str(), kServers), 0);
        auto cam = std::make_unique<SimCamera>(id, std::move(o));
        // The client may dial only once the server knows the camera. These checks are EXPECT and
        // not ASSERT because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return server_->isLoggedIn(id); }, 5s));
        // "\x01" is the default and stands for "same key as the connection". Any other value
        // builds the token under a key of its own, which lets a test send a wrong token over a
        // correctly keyed connection.
        const Bytes auth = authBlock(tokenKey == "\x01" ? clientKey : tokenKey, nowT());
        EXPECT_EQ(APP_connect(id.c_str(), reinterpret_cast<const uint8_t*>(clientKey.data()), int32_t(clientKey.size()),
                              auth.data(), kFlags, nullptr), 0);
        // The simulated camera's session is created in here, and the token can be answered only
        // after that, so the wait for the outcome has to follow.
        EXPECT_TRUE(cam->waitSession());
        EXPECT_TRUE(waitUntil([&] { return reports_.has(outcome); }, 10s)) << "status " << outcome;
        return cam;
    }
    int send(const std::string& id, uint16_t type, Bytes payload) {
        // An empty payload is passed as null with length 0. The final 127 is the send mode that
        // expectedHead looks for at byte 30.
        return APP_send(id.c_str(), nullptr, type, payload.empty() ? nullptr : payload.data(), int32_t(payload.size()), 127);
    }

    std::unique_ptr<rvsim::Server> server_;
    Reports reports_;
};

// Spells out the head byte by byte instead of calling messageFrame, so a layout mistake there
// cannot hide itself. The name field stays zero because send() passes no name.
Bytes expectedHead(uint16_t type, uint32_t size, uint8_t enc) {
    Bytes h(48, 0);
    std::memcpy(h.data(), "HH01", 4);
    h[4] = enc;
    h[5] = enc;
    camsim::put16(h.data() + 6, type);
    camsim::put32(h.data() + 8, size);
    h[30] = 127;
    return h;
}

}  // namespace

TEST(CameraSimWire, DigestAndCipherMatchKnownAnswers) {
    auto md5hex = [](const std::string& s) { const auto d = camsim::md5(s.data(), s.size()); return camsim::hex(d.data(), 16); };
    EXPECT_EQ(md5hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // 80 digits make one full block plus a 16-byte tail, whereas the two inputs above fit in the
    // tail alone.
    EXPECT_EQ(md5hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
    Bytes p{'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
    camsim::rc4("Key", p.data(), p.size());
    EXPECT_EQ(hexOf(p), "bbf316e8d940af0ad3");
    // The textbook version has to give the same bytes as the simulator's, since later tests use it
    // to predict what travels on the wire.
    EXPECT_EQ(rc4("Key", Bytes{'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'}), p);
    // The token of the plug-in: MD5 of "t:t:key", the key ending at a zero byte.
    const auto d = camsim::expectedDigest(1700000000, std::string("secret\0tail", 11));
    // The explicit length 11 keeps the zero byte and "tail" inside the string, so this shows that
    // expectedDigest itself cuts the key at the zero.
    EXPECT_EQ(camsim::hex(d.data(), 16), md5hex("1700000000:1700000000:secret"));
    int w, h;
    // 1920 / 8 = 240 and 1080 / 8 = 135, which is rounded down to 134.
    camsim::qualitySize(5, 8, w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(240, 134));
    // Code 1 has no case of its own and falls through to the default size.
    camsim::qualitySize(1, 1, w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(640, 360));
}

TEST_F(CameraSim, TokenCommandsAndMediaWithEncryption) {
    init(1, 1);
    camsim::Options o;
    o.key = kKey;
    o.fps = 25;
    auto cam = connect("CAM-1", o, kKey);
    {
        // The vectors are read directly here, so the lock is taken by hand, in a block that ends
        // before the next wait needs it.
        std::lock_guard lk(reports_.m);
        ASSERT_EQ(reports_.statuses.size(), 2u);
        EXPECT_EQ(reports_.statuses[0], std::make_pair(1, 0));
        EXPECT_EQ(reports_.statuses[1], std::make_pair(10, 1)) << "connected, direct";
    }
    const auto auth = cam->entries("type", 150);
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(auth[0]["verdict"], "accepted");
    // 32 is the size of the token block and 1 the encryption method chosen in init().
    EXPECT_EQ(auth[0]["head"], hexOf(expectedHead(150, 32, 1)));
    EXPECT_EQ(auth[0]["time1"], auth[0]["time2"]);
    EXPECT_FALSE(auth[0].contains("payload")) << "the token is not logged";
    ASSERT_TRUE(waitUntil([&] { std::lock_guard lk(reports_.m); return !reports_.messages.empty(); }, 3s));
    {
        std::lock_guard lk(reports_.m);
        EXPECT_EQ(reports_.messages[0].first, 149u) << "stream parameters after the token";
        const Bytes& p = reports_.messages[0].second;
        ASSERT_EQ(p.size(), 16u);
        EXPECT_EQ(camsim::get16(p.data() + 12), 8000);
        EXPECT_EQ(p[14], 16);
        EXPECT_EQ(p[15], 1);
    }

    // Video at quality 1, audio, then a quality change: the new size starts with a key frame.
    const std::vector<std::pair<uint16_t, Bytes>> cmds = {
        {0x100, {1, 0, 0, 0, 0}}, {0x104, {}}, {0x10E, {5, 0, 0, 0, 0}}, {0x110, {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x114, {1, 0, 0, 0, 0}}, {0x116, {}}, {518, {}}, {0x106, {}}, {0x102, {}}};
    // The return value counts the 48-byte head too: 48 + 5 here, and 48 alone for the empty audio
    // command below.
    ASSERT_EQ(send("CAM-1", cmds[0].first, cmds[0].second), 53);
    ASSERT_EQ(send("CAM-1", cmds[1].first, cmds[1].second), 48);
    // Some frames of the first size must arrive before the quality changes, or the loop further
    // down would have no size change to see.
    ASSERT_TRUE(waitUntil([&] { return reports_.video().size() >= 6 && reports_.audio().size() >= 2; }, 5s));
    ASSERT_GT(send("CAM-1", cmds[2].first, cmds[2].second), 0);
    // Waits until the new quality is in effect, 1920 / 8 = 240 wide, before the remaining commands
    // end with both streams stopped.
    ASSERT_TRUE(waitUntil([&] { auto v = reports_.video(); return !v.empty() && v.back().width == 240; }, 5s));
    for (size_t i = 3; i < cmds.size(); ++i) ASSERT_GT(send("CAM-1", cmds[i].first, cmds[i].second), 0);
    // The video stop is the last command sent, so once it is in the log the earlier ones are
    // expected there as well.
    ASSERT_TRUE(waitUntil([&] { return cam->entries("type", 0x102).size() == 1; }, 5s));

    // Every command arrived byte-exact and in order: head, plain payload, RC4 on the wire.
    std::vector<json> got;
    // Drops event lines, which have no type, and the token, leaving just the commands to compare
    // by position.
    for (auto& j : cam->log()) if (j.contains("type") && j["type"] != 150) got.push_back(j);
    ASSERT_EQ(got.size(), cmds.size());
    for (size_t i = 0; i < cmds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i]["type"], cmds[i].first);
        EXPECT_EQ(got[i]["head"], hexOf(expectedHead(cmds[i].first, uint32_t(cmds[i].second.size()), 1)));
        EXPECT_EQ(got[i]["payload"], hexOf(cmds[i].second));
        // The log keeps the bytes as received next to the deciphered payload; enciphering the
        // command again here must give those same bytes. An empty payload has nothing to compare.
        if (!cmds[i].second.empty()) { EXPECT_EQ(got[i]["wire"], hexOf(rc4(kKey, cmds[i].second))); }
    }
    // A media frame from the client (type 266) is passed over whole.
    Bytes talk(48 + 10, 0x33);
    // For this type the caller supplies the media head itself: codec at 6 and size at 12, with
    // 0x33 filling the rest. That is why the send below returns 58, the size of the buffer, with
    // no second head added.
    camsim::put16(talk.data() + 6, camsim::kCodecG711A);
    camsim::put32(talk.data() + 12, 10);
    ASSERT_EQ(APP_send("CAM-1", nullptr, 266, talk.data(), int32_t(talk.size()), 127), 58);
    // A name that is not UTF-8 still gives a log line, and the camera keeps serving.
    ASSERT_GT(APP_send("CAM-1", "\xff\xfe", 518, nullptr, 0, 127), 0);
    // Two entries of type 518: one from the command list and one with the odd name.
    ASSERT_TRUE(waitUntil([&] { return cam->entries("type", 518).size() == 2; }, 3s));
    const auto in = cam->entries("event", "media_in");
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0]["size"], 10);
    // No resync entry means the camera found the next head exactly where the media frame ended.
    EXPECT_TRUE(cam->entries("event", "resync").empty());
    // Index 3 is command 0x110, whose payload starts with 3 and 1; index 4 is 0x114, whose first
    // byte is 1.
    EXPECT_EQ(got[3]["ptz_cmd"], 3);
    EXPECT_EQ(got[3]["continuous"], 1);
    EXPECT_EQ(got[4]["focus"], 1);
    // The reply to 0x116 arrives on its own time, so it is polled for. The value 1 checked
    // afterwards is the one 0x114 set just before.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lk(reports_.m);
        for (auto& [t, p] : reports_.messages) if (t == 279) return true;
        return false;
    }, 3s));
    {
        std::lock_guard lk(reports_.m);
        for (auto& [t, p] : reports_.messages) if (t == 279) { EXPECT_EQ(p, Bytes{1}) << "focus set to tele is read back"; }
        EXPECT_TRUE(reports_.badFrames.empty());
    }

    // Media: decrypted whole frames that decode, in sequence, millisecond timestamps.
    const auto video = reports_.video();
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(video.front().flag, 0) << "a stream starts with a key frame";
    // Quality 1 at an eighth: 640 / 8 = 80, and 360 / 8 = 45 rounded down to 44.
    EXPECT_EQ(std::make_pair(video.front().width, video.front().height), std::make_pair(uint16_t(80), uint16_t(44)));
    // One decoder takes the whole stream, so the size change also has to decode without a restart.
    Decoder dec;
    bool sawChange = false;
    for (size_t i = 0; i < video.size(); ++i) {
        const auto& f = video[i];
        EXPECT_EQ(f.fps, 25);
        if (i > 0) {
            // The cast lets the sequence number wrap from 65535 to 0 without counting as a gap.
            EXPECT_EQ(f.seq, uint16_t(video[i - 1].seq + 1)) << i;
            EXPECT_GE(f.ts, video[i - 1].ts);
            if (f.width != video[i - 1].width) {
                sawChange = true;
                EXPECT_EQ(f.flag, 0) << "the first frame of a new quality is a key frame";
            }
        }
        dec.feed(f);
    }
    EXPECT_TRUE(sawChange);
    EXPECT_EQ(dec.failures, 0);
    const uint64_t nowMs = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch()).count());
    // Timestamps are compared with the system's wall clock: the last frame may not lie in the
    // future nor be ten seconds old.
    EXPECT_LE(video.back().ts, nowMs);
    EXPECT_GT(video.back().ts, nowMs - 10000);
    const auto audio = reports_.audio();
    ASSERT_FALSE(audio.empty());
    for (size_t i = 0; i < audio.size(); ++i) {
        EXPECT_EQ(audio[i].codec, camsim::kCodecAac);
        EXPECT_GT(audio[i].payload.size(), 0u);
        // An ADTS header starts with a sync word whose first byte is 0xFF.
        EXPECT_NE(audio[i].payload[0], 0xFF) << "raw AAC, no ADTS header";
        if (i > 0) { EXPECT_EQ(audio[i].seq, uint16_t(audio[i - 1].seq + 1)); }
    }
    // After the stop commands nothing more flows.
    std::this_thread::sleep_for(150ms);
    // The pause above lets frames already under way arrive before the count is taken. A stream
    // still running at 25 fps would add about five frames in the 200 ms that follow.
    const size_t n = reports_.video().size() + reports_.audio().size();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(reports_.video().size() + reports_.audio().size(), n);
    cam.reset();
}

TEST_F(CameraSim, WrongOrRejectedTokenGivesStatus2) {
    // A client with another key also encrypts the block under it: the camera reads garbage.
    struct Case { const char* name; std::string clientKey, tokenKey; bool knob; const char* reason; };
    // The first case has the right connection key, so the block deciphers and fails on its digest.
    // In the second the cipher key is wrong as well, so no particular reason is expected. The
    // third sends a correct token that the camera is told to refuse.
    const Case cases[] = {{"token of another key", kKey, "not-the-key", false, "digest mismatch"},
                          {"another key", "not-the-key", "not-the-key", false, nullptr},
                          {"reject knob", kKey, kKey, true, "rejected by knob"}};
    init(1, 0);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty list: an old status 2 would end the wait in connect() at
        // once, and the full sequence is compared below.
        reports_.statuses.clear();
        camsim::Options o;
        o.key = kKey;
        o.faults.rejectToken = c.knob;
        // A new id per case, so that log-ins and sessions of different cases are not mixed up.
        const std::string id = "CAM-R" + std::to_string(n++);
        auto cam = connect(id, o, c.clientKey, E_CONN_STATUS_WRONG_TOKEN, c.tokenKey);
        // The whole sequence is compared, so a connected state slipping in between would fail the
        // test.
        EXPECT_EQ(reports_.codes(), (std::vector<int32_t>{1, 2}));
        const auto auth = cam->entries("type", 150);
        ASSERT_EQ(auth.size(), 1u);
        EXPECT_EQ(auth[0]["verdict"], "rejected");
        if (c.reason) { EXPECT_EQ(auth[0]["reason"], c.reason); }
        // The session stays open; the camera logs commands but does not act on them.
        ASSERT_GT(send(id, 0x100, {1, 0, 0, 0, 0}), 0);
        ASSERT_TRUE(waitUntil([&] { return cam->entries("type", 0x100).size() == 1; }, 3s));
        EXPECT_EQ(cam->entries("type", 0x100)[0]["ignored"], true);
        // That no video comes can only be shown by waiting a while after the camera has logged the
        // command.
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(reports_.video().empty());
        EXPECT_EQ(APP_disconnect(id.c_str()), 0);
    }
}

// Frames reach the callback whole and in order however the camera breaks up its stream.
TEST_F(CameraSim, MediaSurvivesFaultKnobs) {
    struct Case {
        const char* name;
        // Applied to options that already hold the key and frame rate, so a case names just the
        // knobs it turns.
        std::function<void(camsim::Options&)> set;
        // Zero means that no gap at all is tolerated.
        int gapEvery = 0;        // expected sequence gaps
        bool switches = false;   // expected codec switch
    };
    const Case cases[] = {
        {"split writes and garbage", [](camsim::Options& o) { o.faults.split = true; o.faults.garbageEvery = 3; }},
        {"merged writes, oversize frame, large heads",
         [](camsim::Options& o) { o.faults.mergeFrames = 4; o.faults.oversizeAfter = 5; o.largeHeads = true; }},
        {"codec switch, sequence gaps, G.711A",
         [](camsim::Options& o) { o.faults.codecSwitchAfter = 6; o.faults.seqGapEvery = 5; o.audioCodec = camsim::kCodecG711A; },
         5, true},
    };
    init(1, 1);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The library is still running between cases, so the clearing needs the lock.
            std::lock_guard lk(reports_.m);
            reports_.frames.clear();
        }
        camsim::Options o;
        o.key = kKey;
        o.fps = 30;
        c.set(o);
        const std::string id = "CAM-M" + std::to_string(n++);
        auto cam = connect(id, o, kKey);
        ASSERT_GT(send(id, 0x100, {2, 0, 0, 0, 0}), 0);
        ASSERT_GT(send(id, 0x104, {}), 0);
        // 16 frames go well past the knobs' settings, the latest of which is the codec switch
        // after 6.
        ASSERT_TRUE(waitUntil([&] { return reports_.video().size() >= 16; }, 8s)) << reports_.video().size();
        ASSERT_GT(send(id, 0x102, {}), 0);
        ASSERT_GT(send(id, 0x106, {}), 0);
        const auto video = reports_.video();
        {
            std::lock_guard lk(reports_.m);
            EXPECT_TRUE(reports_.badFrames.empty());
            // The camera's log shows that the big frame was sent, checked further down; here
            // nothing of that size may have reached the callback.
            for (auto& f : reports_.frames) EXPECT_LT(f.size, 512u * 1024) << "the oversize frame is skipped";
        }
        Decoder dec;
        int gaps = 0, switches = 0;
        for (size_t i = 0; i < video.size(); ++i) {
            // Quality 2 at an eighth: 1280 / 8 = 160 and 720 / 8 = 90.
            if (!o.largeHeads) { EXPECT_EQ(std::make_pair(video[i].width, video[i].height), std::make_pair(uint16_t(160), uint16_t(90))); }
            if (i == 0) { EXPECT_EQ(video[i].flag, 0); }
            if (i > 0) {
                // The difference is taken modulo 65536, so 65535 followed by 0 is a step of 1.
                const int step = uint16_t(video[i].seq - video[i - 1].seq);
                // A step of 2 means one number was skipped, which is accepted only in the case
                // that asks for gaps.
                EXPECT_TRUE(step == 1 || (c.gapEvery && step == 2)) << "frame " << i << " step " << step;
                gaps += step == 2;
                if (video[i].codec != video[i - 1].codec) {
                    ++switches;
                    EXPECT_EQ(video[i].flag, 0) << "a new codec starts with a key frame";
                }
            }
            // feed() compares the decoded picture with the head's width and height, so it cannot
            // be used on these frames.
            if (o.largeHeads) continue;  // "HH03" carries no picture size
            dec.feed(video[i]);
        }
        EXPECT_EQ(dec.failures, 0);
        // One gap fewer than the plain quotient is accepted: 16 frames with a gap every 5 need at
        // least 16 / 5 - 1 = 2.
        if (c.gapEvery) { EXPECT_GE(gaps, int(video.size()) / c.gapEvery - 1); }
        EXPECT_EQ(switches, c.switches ? 1 : 0);
        const auto audio = reports_.audio();
        EXPECT_FALSE(audio.empty());
        for (auto& a : audio) {
            EXPECT_EQ(a.codec, o.audioCodec);
            // A-law takes one byte per sample, so 160 samples make 160 bytes.
            if (a.codec == camsim::kCodecG711A) { EXPECT_EQ(a.payload.size(), 160u) << "20 ms of A-law"; }
        }
        if (o.faults.oversizeAfter) { EXPECT_EQ(cam->entries("event", "oversize").size(), 1u); }
        EXPECT_EQ(APP_disconnect(id.c_str()), 0);
    }
}

TEST_F(CameraSim, SilenceAndCloseKnobs) {
    init(0, 0);
    camsim::Options quiet;
    quiet.key = kKey;
    quiet.fps = 30;
    quiet.faults.silenceAfter = 5;
    auto cam = connect("CAM-S", quiet, kKey);
    ASSERT_GT(send("CAM-S", 0x100, {1, 0, 0, 0, 0}), 0);
    ASSERT_TRUE(waitUntil([&] { return reports_.video().size() >= 5; }, 5s));
    // At 30 fps about nine more frames would arrive in this time if the camera were still sending.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reports_.video().size(), 5u) << "silent after five frames";
    EXPECT_FALSE(reports_.has(E_CONN_STATUS_DISCONNECTED)) << "and the session stays";
    // Destroying the camera ends its session. The check just above rules out that the disconnected
    // state was already there before.
    cam.reset();
    ASSERT_TRUE(waitUntil([&] { return reports_.has(E_CONN_STATUS_DISCONNECTED); }, 5s));

    // The first camera left a disconnected state in the list, which would satisfy the last wait of
    // this test before the second camera had closed anything.
    reports_.statuses.clear();
    camsim::Options closing = quiet;
    // Clears the silence setting copied from quiet, so that closing is the only fault left; key
    // and frame rate are kept.
    closing.faults = {};
    closing.faults.closeAfter = 3;
    auto cam2 = connect("CAM-C", closing, kKey);
    ASSERT_GT(send("CAM-C", 0x100, {1, 0, 0, 0, 0}), 0);
    ASSERT_TRUE(waitUntil([&] { return cam2->ended(); }, 5s));
    cam2.reset();  // the simulator closes the session
    ASSERT_TRUE(waitUntil([&] { return reports_.has(E_CONN_STATUS_DISCONNECTED); }, 5s));
}

namespace {
// Holds the search results at file scope, where the plain function onLan can reach them; the mutex
// is needed because records arrive while the test polls.
struct LanFound {
    std::mutex m;
    std::vector<Bytes> records;
} gLan;
void onLan(const uint8_t* rec, uint64_t size, uint64_t) {
    std::lock_guard lk(gLan.m);
    gLan.records.emplace_back(rec, rec + size);
}
}  // namespace

// Uses no fixture, since the search needs no rendezvous server and does not touch gReports. It
// creates network interfaces, so it must run with the rights to do so.
TEST(CameraSimLan, SearchFindsTheResponder) {
    // A veth pair whose far end is down gives the broadcast a route; it loops back to us.
    ASSERT_EQ(std::system("ip link add lan0 type veth peer name lan1 && ip addr add 10.66.0.1/24 dev lan0 && "
                          "ip link set lan0 up && ip route add default dev lan0"), 0);
    camsim::LanResponder lan;
    ASSERT_EQ(lan.start({"CAM-L1", "CAM-L2"}), "");
    AppOptions o{};
    ASSERT_EQ(APP_init(&o), 0);
    ASSERT_EQ(APP_LANSearchStart(onLan, 0), 0);
    ASSERT_TRUE(waitUntil([&] { std::lock_guard lk(gLan.m); return gLan.records.size() >= 2; }, 3s));
    // Two records are enough to end the wait above; the extra time gives a repeated record the
    // chance to show up before the exact count is checked.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(APP_LANSearchStop(), 0);
    APP_uninit();
    std::lock_guard lk(gLan.m);
    ASSERT_EQ(gLan.records.size(), 2u) << "each camera once, though three probes went out";
    std::vector<std::string> ids;
    for (const auto& r : gLan.records) {
        ASSERT_EQ(r.size(), 272u);
        // The id sits at the start of the record and is read up to its zero byte.
        ids.emplace_back(reinterpret_cast<const char*>(r.data()));
        EXPECT_EQ(r[80], 0x02) << "MAC at record byte 80";
        EXPECT_EQ(r[249], 'N');
        EXPECT_EQ(r[250], 'M');
        EXPECT_EQ(r[251], 4);
    }
    // Sorted because the order in which the two cameras are reported is not part of the check.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"CAM-L1", "CAM-L2"}));
}
