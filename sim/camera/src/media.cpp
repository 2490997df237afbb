/*
 * Feeds synthetic pictures and a sine tone through FFmpeg and hands back the compressed bytes.
 * Both encoders follow the same path: the constructor opens one codec context and allocates one
 * frame and one packet, then encode() refills that frame, stamps it from a running counter, sends
 * it and drains whatever the codec has ready. The counters also drive the content, so the moving
 * pattern and the phase of the tone continue from call to call. Negative FFmpeg codes surface as
 * std::runtime_error carrying the library's own text.
 */
#include "media.h"

#include <cmath>
#include <ctime>
#include <mutex>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace camsim {

namespace {

// Encoder chatter would bury the simulator's own lines; errors still show.
void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

[[noreturn]] void fail(const std::string& what, int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    throw std::runtime_error(what + ": " + text);
}

std::vector<Packet> drain(AVCodecContext* ctx, AVPacket* pkt) {
    std::vector<Packet> out;
    for (;;) {
        const int r = avcodec_receive_packet(ctx, pkt);
        // EAGAIN means the codec wants another frame first and EOF that it has been flushed; both
        // end the loop normally, possibly with no packets at all.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) fail("receive packet", r);
        // The bytes are copied because the packet is unreferenced on the next line and reused for
        // the next receive.
        out.push_back({Bytes(pkt->data, pkt->data + pkt->size), (pkt->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pkt);
    }
    return out;
}

// The FFmpeg free functions accept null and null the pointer they are given, so this works on a
// half-built encoder. The constructors must call it before throwing, since a destructor does not
// run for an object whose constructor threw.
void release(AVCodecContext*& ctx, AVFrame*& frame, AVPacket*& pkt) {
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
}

}  // namespace

VideoEncoder::VideoEncoder(uint16_t codec, int width, int height, int fps, Look look)
    : codec_(codec), width_(width), height_(height), look_(std::move(look)) {
    quietLibraries();
    const char* name = codec == kCodecH265 ? "libx265" : "libx264";
    const AVCodec* c = avcodec_find_encoder_by_name(name);
    if (!c) throw std::runtime_error(std::string("no encoder ") + name);
    ctx_ = avcodec_alloc_context3(c);
    frame_ = av_frame_alloc();
    pkt_ = av_packet_alloc();
    if (!ctx_ || !frame_ || !pkt_) {
        release(ctx_, frame_, pkt_);
        throw std::runtime_error("out of memory");
    }
    ctx_->width = width;
    ctx_->height = height;
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx_->time_base = AVRational{1, fps};
    ctx_->framerate = AVRational{fps, 1};
    // At most two seconds between key frames: 25 fps gives a group of 50 pictures.
    ctx_->gop_size = fps * 2;
    ctx_->max_b_frames = 0;
    // An eighth of a bit per pixel: 640 x 360 at 25 fps gives 720000 bit/s. The cast comes first
    // so that the whole product is computed in 64 bits.
    ctx_->bit_rate = int64_t(width) * height * fps / 8;
    ctx_->thread_count = 1;
    av_opt_set(ctx_->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
    // In-band parameter sets with every key frame, so any key frame starts a decoder.
    if (codec == kCodecH265) av_opt_set(ctx_->priv_data, "x265-params", "log-level=none:repeat-headers=1:bframes=0", 0);
    else av_opt_set(ctx_->priv_data, "x264-params", "bframes=0:log=-1", 0);
    // The codec reads size, rate and private options when it opens, so they all have to be set
    // above this call.
    if (const int r = avcodec_open2(ctx_, c, nullptr); r < 0) {
        release(ctx_, frame_, pkt_);
        fail(std::string("open ") + name, r);
    }
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    // The buffers are sized from format, width and height, which must therefore be filled in
    // first.
    if (const int r = av_frame_get_buffer(frame_, 0); r < 0) {
        release(ctx_, frame_, pkt_);
        fail("frame buffer", r);
    }
}

VideoEncoder::~VideoEncoder() { release(ctx_, frame_, pkt_); }

std::vector<Packet> VideoEncoder::encode() {
    // The codec may still hold a reference to the last picture; this call then swaps in fresh
    // buffers. It has to come before any use of the data pointers, which it can change.
    if (const int r = av_frame_make_writable(frame_); r < 0) fail("frame writable", r);
    if (look_.rgb >= 0) {
        drawLook(look_, index_, std::time(nullptr), {frame_->data[0], frame_->linesize[0], width_, height_},
                 {frame_->data[1], frame_->linesize[1], width_ / 2, height_ / 2},
                 {frame_->data[2], frame_->linesize[2], width_ / 2, height_ / 2});
        return encodeFrame();
    }
    // A diagonal gradient that moves one step a frame, with a bar that moves across.
    const int t = int(index_);
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = frame_->data[0] + y * frame_->linesize[0];
        for (int x = 0; x < width_; ++x) row[x] = uint8_t((x + y + 3 * t) & 0xFF);
        // The bar advances two pixels a frame and wraps. At width 80 and t = 39 it starts at 78,
        // and the std::min below cuts it to two pixels instead of writing past the row.
        const int bar = (t * 2) % width_;
        for (int x = bar; x < std::min(width_, bar + 4); ++x) row[x] = 235;
    }
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* u = frame_->data[1] + y * frame_->linesize[1];
        uint8_t* v = frame_->data[2] + y * frame_->linesize[2];
        for (int x = 0; x < width_ / 2; ++x) {
            // The mask keeps the offset in 0..63, so chroma stays within 96..159. It holds for
            // negative values too: y = 0 and t = 1 give -1 & 63 = 63.
            u[x] = uint8_t(128 + ((x + t) & 63) - 32);
            v[x] = uint8_t(128 + ((y - t) & 63) - 32);
        }
    }
    return encodeFrame();
}

std::vector<Packet> VideoEncoder::encodeFrame() {
    // Timestamps count pictures in the 1/fps time base and must rise with every frame sent.
    frame_->pts = index_++;
    frame_->pict_type = AV_PICTURE_TYPE_NONE;
    if (const int r = avcodec_send_frame(ctx_, frame_); r < 0) fail("send frame", r);
    return drain(ctx_, pkt_);
}

AudioEncoder::AudioEncoder(uint16_t codec, int toneHz) : codec_(codec), toneHz_(toneHz) {
    quietLibraries();
    const AVCodec* c = avcodec_find_encoder(codec == kCodecAac ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_ALAW);
    if (!c) throw std::runtime_error("no audio encoder");
    ctx_ = avcodec_alloc_context3(c);
    frame_ = av_frame_alloc();
    pkt_ = av_packet_alloc();
    if (!ctx_ || !frame_ || !pkt_) {
        release(ctx_, frame_, pkt_);
        throw std::runtime_error("out of memory");
    }
    ctx_->sample_rate = kRate;
    ctx_->time_base = AVRational{1, kRate};
    av_channel_layout_default(&ctx_->ch_layout, 1);
    // The format has to agree with the pointer casts in encode(): float samples for AAC, 16-bit
    // integers for A-law.
    ctx_->sample_fmt = codec == kCodecAac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    if (codec == kCodecAac) ctx_->bit_rate = 16000;
    if (const int r = avcodec_open2(ctx_, c, nullptr); r < 0) {
        release(ctx_, frame_, pkt_);
        fail("open audio encoder", r);
    }
    // A codec that reports no frame size takes blocks of any length, so one is picked here.
    frameSamples_ = ctx_->frame_size > 0 ? ctx_->frame_size : 160;
    frame_->format = ctx_->sample_fmt;
    frame_->nb_samples = frameSamples_;
    frame_->sample_rate = kRate;
    av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout);
    if (const int r = av_frame_get_buffer(frame_, 0); r < 0) {
        release(ctx_, frame_, pkt_);
        fail("audio frame buffer", r);
    }
}

AudioEncoder::~AudioEncoder() { release(ctx_, frame_, pkt_); }

std::vector<Packet> AudioEncoder::encode() {
    if (const int r = av_frame_make_writable(frame_); r < 0) fail("audio frame writable", r);
    // The tone at a quarter of full scale.
    for (int i = 0; i < frameSamples_; ++i) {
        // The angle uses the absolute sample number, so the sine runs on without a jump between
        // frames.
        const double v = 0.25 * std::sin(2 * M_PI * double(toneHz_) * double(samples_ + i) / kRate);
        if (codec_ == kCodecAac) reinterpret_cast<float*>(frame_->data[0])[i] = float(v);
        else reinterpret_cast<int16_t*>(frame_->data[0])[i] = int16_t(v * 32767);
    }
    frame_->pts = samples_;
    samples_ += frameSamples_;
    if (const int r = avcodec_send_frame(ctx_, frame_); r < 0) fail("send audio frame", r);
    auto out = drain(ctx_, pkt_);
    // Overrides the flag drain() read from the codec, so audio packets uniformly count as key.
    for (auto& p : out) p.key = true;
    return out;
}

void qualitySize(int quality, int scale, int& width, int& height) {
    int w = 640, h = 360;
    switch (quality) {
    case 2: w = 1280; h = 720; break;
    case 5: w = 1920; h = 1080; break;
    case 6: w = 2560; h = 1440; break;
    case 7: w = 2880; h = 1620; break;
    case 8: w = 2592; h = 1944; break;
    case 9: w = 3072; h = 2048; break;
    case 10: w = 3840; h = 2160; break;
    default: break;
    }
    // Zero or negative scales count as 1, which also keeps the divisions below valid.
    scale = std::max(scale, 1);
    // Clearing the lowest bit keeps sizes even, as the half-size chroma planes need: 360 / 8 = 45
    // becomes 44.
    width = std::max(16, (w / scale) & ~1);
    height = std::max(16, (h / scale) & ~1);
}

}  // namespace camsim
