/*
 * Encodes test clips and thumbnails in memory and answers requests for them. Media::serve matches
 * the path, makes the medium on first demand and keeps it for later requests, all under one mutex.
 * makeAlarmClip feeds synthetic pictures and sound through two encoders into an MPEG-TS muxer,
 * whose output writeToString collects in a string. makeThumbnail needs no muxer, since one encoded
 * packet is already a whole JPEG. Both makers report failure as an empty string plus an error
 * text, which serve turns into a 500.
 */
#include "media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <memory>
#include <regex>

namespace cloudsim {

namespace {

// FFmpeg's free functions want the address of the pointer so that they can null it; here they null
// just the by-value parameter.
struct CodecCtxDel { void operator()(AVCodecContext* c) const { avcodec_free_context(&c); } };
struct FrameDel { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct PacketDel { void operator()(AVPacket* p) const { av_packet_free(&p); } };
using CodecCtx = std::unique_ptr<AVCodecContext, CodecCtxDel>;
using Frame = std::unique_ptr<AVFrame, FrameDel>;
using Packet = std::unique_ptr<AVPacket, PacketDel>;

std::string avError(const char* what, int rc) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(rc, buf, sizeof buf);
  return std::string(what) + ": " + buf;
}

// Write callback of the muxer's I/O context; opaque is the string being filled. Returning size
// reports that all bytes were taken.
int writeToString(void* opaque, uint8_t* buf, int size) {
  static_cast<std::string*>(opaque)->append(reinterpret_cast<const char*>(buf), static_cast<size_t>(size));
  return size;
}

}  // namespace

std::string makeAlarmClip(int seconds, std::string& error) {
  av_log_set_level(AV_LOG_ERROR);
  constexpr int kW = 320, kH = 240, kFps = 10, kRate = 8000;
  std::string out;
  AVFormatContext* fmt = nullptr;
  int rc = avformat_alloc_output_context2(&fmt, nullptr, "mpegts", nullptr);
  if (rc < 0 || !fmt) { error = avError("mpegts muxer", rc); return {}; }
  // avformat_free_context does not free a caller-made I/O context, so that goes first. The buffer
  // is freed through the context and not through ioBuf, because FFmpeg may have replaced it
  // meanwhile.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmtGuard(fmt, [](AVFormatContext* f) {
    if (f->pb) { av_freep(&f->pb->buffer); avio_context_free(&f->pb); }
    avformat_free_context(f);
  });
  auto* ioBuf = static_cast<unsigned char*>(av_malloc(65536));
  // The context keeps the address of out, which is declared before the guard and so outlives it.
  // No seek callback is given, as a transport stream is written strictly forward.
  fmt->pb = avio_alloc_context(ioBuf, 65536, 1, &out, nullptr, writeToString, nullptr);

  // libx264 is preferred because the preset and tune below are its options. Their results are not
  // checked, so another H.264 encoder that lacks them still goes on.
  const AVCodec* vc = avcodec_find_encoder_by_name("libx264");
  if (!vc) vc = avcodec_find_encoder(AV_CODEC_ID_H264);
  const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!vc || !ac) { error = "no H.264 or AAC encoder"; return {}; }

  CodecCtx v(avcodec_alloc_context3(vc));
  v->width = kW;
  v->height = kH;
  v->pix_fmt = AV_PIX_FMT_YUV420P;
  v->time_base = {1, kFps};
  v->framerate = {kFps, 1};
  // One key frame per second; the time base of 1/kFps makes a video pts simply the frame number.
  v->gop_size = kFps;
  v->max_b_frames = 0;
  av_opt_set(v->priv_data, "preset", "ultrafast", 0);
  av_opt_set(v->priv_data, "tune", "zerolatency", 0);
  if ((rc = avcodec_open2(v.get(), vc, nullptr)) < 0) { error = avError("H.264 encoder", rc); return {}; }

  CodecCtx a(avcodec_alloc_context3(ac));
  a->sample_rate = kRate;
  a->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&a->ch_layout, 1);
  a->bit_rate = 24000;
  a->time_base = {1, kRate};
  if ((rc = avcodec_open2(a.get(), ac, nullptr)) < 0) { error = avError("AAC encoder", rc); return {}; }

  AVStream* vs = avformat_new_stream(fmt, nullptr);
  AVStream* as = avformat_new_stream(fmt, nullptr);
  avcodec_parameters_from_context(vs->codecpar, v.get());
  avcodec_parameters_from_context(as->codecpar, a.get());
  vs->time_base = v->time_base;
  as->time_base = a->time_base;
  if ((rc = avformat_write_header(fmt, nullptr)) < 0) { error = avError("TS header", rc); return {}; }

  Packet pkt(av_packet_alloc());
  // Moves the finished packets of one encoder into the muxer. EAGAIN (wants more input) and EOF
  // (fully flushed) are the normal ends. The one packet can be reused, because
  // av_interleaved_write_frame takes over its contents and leaves it blank.
  auto drain = [&](AVCodecContext* ctx, AVStream* st) -> bool {
    while ((rc = avcodec_receive_packet(ctx, pkt.get())) >= 0) {
      // The muxer may replace the stream time base when the header is written, so encoder times
      // are converted: at 1/90000, frame 3 of the 1/10 base becomes 27000.
      av_packet_rescale_ts(pkt.get(), ctx->time_base, st->time_base);
      pkt->stream_index = st->index;
      if (av_interleaved_write_frame(fmt, pkt.get()) < 0) return false;
    }
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
  };

  // Video: a bar that moves across a changing background, so frames differ.
  Frame vf(av_frame_alloc());
  vf->format = v->pix_fmt;
  vf->width = kW;
  vf->height = kH;
  av_frame_get_buffer(vf.get(), 0);
  // Audio: a 440 Hz tone.
  Frame af(av_frame_alloc());
  af->format = a->sample_fmt;
  // The encoder sets frame_size when it is opened, so this must come after avcodec_open2.
  af->nb_samples = a->frame_size;
  av_channel_layout_copy(&af->ch_layout, &a->ch_layout);
  af->sample_rate = kRate;
  av_frame_get_buffer(af.get(), 0);

  long long samples = 0;
  for (int i = 0; i < seconds * kFps; ++i) {
    // The encoder may still hold a reference to the last picture; this makes a private copy if so,
    // before the pixels are overwritten.
    av_frame_make_writable(vf.get());
    // The bar's centre is i * 8 modulo the width: in frame 5 it is 40, and columns 29 to 51 get
    // 235. Rows are addressed by linesize, which may exceed the width because of alignment.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        vf->data[0][y * vf->linesize[0] + x] =
            static_cast<uint8_t>(std::abs(x - i * 8 % kW) < 12 ? 235 : 40 + (y + i * 3) % 120);
    // The colour planes of YUV420P have half the width and half the height.
    for (int y = 0; y < kH / 2; ++y)
      for (int x = 0; x < kW / 2; ++x) {
        vf->data[1][y * vf->linesize[1] + x] = static_cast<uint8_t>(128 + (i * 5) % 60);
        vf->data[2][y * vf->linesize[2] + x] = 110;
      }
    vf->pts = i;
    if (avcodec_send_frame(v.get(), vf.get()) < 0 || !drain(v.get(), vs)) { error = "video encoding failed"; return {}; }
    // Sends audio until it reaches the end of this picture, so both streams advance together. With
    // 1024 samples per frame, picture 0 needs 800 and takes one frame; picture 1 needs 1600 and
    // takes a second. Multiplying crosswise avoids rounding.
    while (samples * kFps < static_cast<long long>(i + 1) * kRate) {
      av_frame_make_writable(af.get());
      auto* s = reinterpret_cast<float*>(af->data[0]);
      // The phase follows the running sample count, so the tone has no jump between frames.
      for (int k = 0; k < af->nb_samples; ++k)
        s[k] = 0.2f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(samples + k) / kRate));
      af->pts = samples;
      samples += af->nb_samples;
      if (avcodec_send_frame(a.get(), af.get()) < 0 || !drain(a.get(), as)) { error = "audio encoding failed"; return {}; }
    }
  }
  // A null frame tells an encoder that input has ended; the packets it held back must be drained
  // before the trailer.
  avcodec_send_frame(v.get(), nullptr);
  avcodec_send_frame(a.get(), nullptr);
  if (!drain(v.get(), vs) || !drain(a.get(), as)) { error = "flushing the encoders failed"; return {}; }
  av_write_trailer(fmt);
  avio_flush(fmt->pb);
  return out;
}

std::string makeThumbnail(unsigned seed, std::string& error) {
  av_log_set_level(AV_LOG_ERROR);
  constexpr int kW = 320, kH = 180;
  const AVCodec* jc = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!jc) { error = "no JPEG encoder"; return {}; }
  CodecCtx c(avcodec_alloc_context3(jc));
  c->width = kW;
  c->height = kH;
  c->pix_fmt = AV_PIX_FMT_YUVJ420P;
  c->time_base = {1, 1};
  int rc = avcodec_open2(c.get(), jc, nullptr);
  if (rc < 0) { error = avError("JPEG encoder", rc); return {}; }
  Frame f(av_frame_alloc());
  f->format = c->pix_fmt;
  f->width = kW;
  f->height = kH;
  av_frame_get_buffer(f.get(), 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(60 + (x + y + seed) % 140);
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < kW / 2; ++x) {
      // Both colour planes are flat, so the seed sets the tint: seed 10 gives 370 % 256 = 114 here
      // and 910 % 256 = 142 below.
      f->data[1][y * f->linesize[1] + x] = static_cast<uint8_t>(seed * 37 % 256);
      f->data[2][y * f->linesize[2] + x] = static_cast<uint8_t>(seed * 91 % 256);
    }
  f->pts = 0;
  Packet pkt(av_packet_alloc());
  // The null frame flushes the encoder, so the single picture's packet can be fetched at once.
  if (avcodec_send_frame(c.get(), f.get()) < 0 || avcodec_send_frame(c.get(), nullptr) < 0 ||
      avcodec_receive_packet(c.get(), pkt.get()) < 0) {
    error = "JPEG encoding failed";
    return {};
  }
  return std::string(reinterpret_cast<const char*>(pkt->data), static_cast<size_t>(pkt->size));
}

void Media::serve(const std::string& path, httplib::Response& res) {
  // The names in the path are checked for form only: any well-formed clip path gets the same clip.
  static const std::regex kClip("^/media/clip/[A-Za-z0-9._-]+/[A-Za-z0-9_-]+\\.ts$");
  static const std::regex kSnap("^/media/snap/[A-Za-z0-9._-]+/[A-Za-z0-9_-]+\\.jpg$");
  std::string error;
  // Held during encoding too, so simultaneous first requests do not encode twice; the later ones
  // wait and find the stored result.
  std::lock_guard lk(mu_);
  if (std::regex_match(path, kClip)) {
    // Empty means not made yet, so a failed attempt is tried again on the next request.
    if (clip_.empty()) clip_ = makeAlarmClip(4, error);
    if (!clip_.empty()) {
      res.set_content(clip_, "video/mp2t");
      return;
    }
  } else if (std::regex_match(path, kSnap)) {
    // The remainder limits the cache to 251 thumbnails, and a path keeps its picture for as long
    // as the process runs.
    const unsigned seed = static_cast<unsigned>(std::hash<std::string>{}(path) % 251);
    auto& jpeg = thumbs_[seed];
    if (jpeg.empty()) jpeg = makeThumbnail(seed, error);
    if (!jpeg.empty()) {
      res.set_content(jpeg, "image/jpeg");
      return;
    }
  } else {
    res.status = 404;
    return;
  }
  res.status = 500;
  res.set_content(error, "text/plain");
}

}  // namespace cloudsim
