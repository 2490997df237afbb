// Media from FFmpeg's encoders: H.264/H.265 of a small moving test pattern without B-frames, and
// AAC (raw, 8 kHz mono) or G.711 A-law of a tone. Each encoder hands back whole access units.
#pragma once

#include "picture.h"
#include "wire.h"

#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace camsim {

struct Packet {
    Bytes data;
    bool key = false;
};

class VideoEncoder {
public:
    // codec kCodecH264 or kCodecH265; width and height even; the look of a demo camera, or the
    // moving test pattern when its colour is unset. Throws std::runtime_error.
    VideoEncoder(uint16_t codec, int width, int height, int fps, Look look = {});
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;
    // Encodes the next picture; the first packet of an encoder is a key frame.
    std::vector<Packet> encode();
    uint16_t codec() const { return codec_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::vector<Packet> encodeFrame();  // sends the picture in frame_ and collects packets

    uint16_t codec_;
    int width_, height_;
    int64_t index_ = 0;
    Look look_;
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* pkt_ = nullptr;
};

class AudioEncoder {
public:
    // codec kCodecAac or kCodecG711A, 8 kHz mono, a tone of toneHz. Throws std::runtime_error.
    explicit AudioEncoder(uint16_t codec, int toneHz = 440);
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;
    // Samples of one encoded frame (1024 for AAC, 160 = 20 ms for G.711A).
    int frameSamples() const { return frameSamples_; }
    // Encodes one more frame of the tone; may return nothing while the encoder fills its delay.
    std::vector<Packet> encode();
    uint16_t codec() const { return codec_; }
    static constexpr int kRate = 8000;

private:
    uint16_t codec_;
    int toneHz_;
    int frameSamples_ = 0;
    int64_t samples_ = 0;
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* pkt_ = nullptr;
};

// Nominal picture size of a stream quality code (2 HD, 5 FHD, 6 2K, 7 2.5K, 8 5m, 9 6m, 10 4K,
// anything else SD), divided by scale and rounded down to even numbers (at least 16).
void qualitySize(int quality, int scale, int& width, int& height);

}  // namespace camsim
