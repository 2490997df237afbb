/*
 * Turns synthetic pictures and sine tones into encoded streams held in memory, using libavcodec
 * encoders. The encode functions share one path: allocate a context, set its fields, open it, then
 * fill frames, send them and collect packets. The fields have to be set before the open, because
 * the encoder reads its configuration there. The video and AAC functions finish by sending a null
 * frame, which releases packets the encoder still holds. runCommand stands apart and returns what
 * a shell command prints.
 */
#include "test_streams.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

// Frees the context on every way out of an encode function, including the throw after a failed
// open.
struct Ctx {
  AVCodecContext* c = nullptr;
  ~Ctx() { avcodec_free_context(&c); }
};

// Appends to out until the first negative result, which means the encoder wants more input, is
// fully flushed or has failed; the three are not told apart. The bytes are copied because the
// unref gives up the packet's buffer.
void drain(AVCodecContext* c, std::vector<EncodedFrame>& out) {
  AVPacket* pkt = av_packet_alloc();
  while (avcodec_receive_packet(c, pkt) >= 0) {
    EncodedFrame f;
    f.data.assign(pkt->data, pkt->data + pkt->size);
    f.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
    out.push_back(std::move(f));
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
}

}  // namespace

// Needs even dimensions, and a height divisible by four for the luma and chroma borders to
// coincide: at height 240 luma changes at row 120 and chroma at row 60.
Picture twoBandPicture(int width, int height, uint8_t topY, uint8_t topU, uint8_t topV,
                       uint8_t bottomY, uint8_t bottomU, uint8_t bottomV) {
  Picture p;
  p.width = width;
  p.height = height;
  p.y.resize(static_cast<size_t>(width) * height);
  p.u.resize(static_cast<size_t>(width / 2) * (height / 2));
  p.v.resize(p.u.size());
  for (int row = 0; row < height; ++row)
    std::memset(&p.y[static_cast<size_t>(row) * width], row < height / 2 ? topY : bottomY, width);
  for (int row = 0; row < height / 2; ++row) {
    const bool top = row < height / 4;
    std::memset(&p.u[static_cast<size_t>(row) * (width / 2)], top ? topU : bottomU, width / 2);
    std::memset(&p.v[static_cast<size_t>(row) * (width / 2)], top ? topV : bottomV, width / 2);
  }
  return p;
}

std::vector<EncodedFrame> encodeVideo(const std::string& encoder, int width, int height, int count,
                                      int gop, const std::function<Picture(int)>& make, int fps,
                                      const std::string& pixelFormat) {
  const AVPixelFormat target = av_get_pix_fmt(pixelFormat.c_str());
  if (target == AV_PIX_FMT_NONE) throw std::runtime_error("bad pixel format " + pixelFormat);
  // This level is global to the process, so it also applies to other FFmpeg use in the same
  // program.
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
  if (!codec) throw std::runtime_error("no encoder " + encoder);
  Ctx ctx;
  ctx.c = avcodec_alloc_context3(codec);
  AVCodecContext* c = ctx.c;
  c->width = width;
  c->height = height;
  // One tick per picture, which lets the loop below use the picture index as pts.
  c->time_base = AVRational{1, fps};
  c->framerate = AVRational{fps, 1};
  c->pix_fmt = target;
  c->gop_size = gop;
  c->max_b_frames = 0;
  c->thread_count = 1;
  c->color_range = AVCOL_RANGE_JPEG;
  AVDictionary* opts = nullptr;
  if (encoder == "libx264") {
    av_dict_set(&opts, "preset", "ultrafast", 0);
    av_dict_set(&opts, "tune", "zerolatency", 0);
    // repeat-headers puts the parameter sets into the stream, so a decoder needs no separate setup
    // data. scenecut=0 stops the encoder from adding key frames of its own between those set by
    // gop.
    av_dict_set(&opts, "x264-params", "repeat-headers=1:scenecut=0:keyint-min=1", 0);
    av_dict_set(&opts, "qp", "12", 0);
  } else {
    av_dict_set(&opts, "preset", "ultrafast", 0);
    av_dict_set(&opts, "tune", "zerolatency", 0);
    av_dict_set(&opts, "x265-params",
                "log-level=none:repeat-headers=1:scenecut=0:bframes=0:min-keyint=1:qp=12", 0);
  }
  int rc = avcodec_open2(c, codec, &opts);
  // avcodec_open2 leaves options it did not recognise in the dictionary, so it is freed before the
  // result check and the throw cannot leak it.
  av_dict_free(&opts);
  if (rc < 0) throw std::runtime_error("cannot open encoder " + encoder);

  std::vector<EncodedFrame> out;
  AVFrame* frame = av_frame_alloc();
  frame->width = width;
  frame->height = height;
  frame->format = target;
  av_frame_get_buffer(frame, 0);
  SwsContext* sws = nullptr;
  // Pictures arrive as I420, so a converter is needed just for other layouts. Source and target
  // sizes are equal, so luma keeps its resolution and only the chroma planes are resampled.
  if (target != AV_PIX_FMT_YUV420P)
    sws = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, target, SWS_POINT,
                         nullptr, nullptr, nullptr);
  for (int i = 0; i < count; ++i) {
    // The encoder may still hold a reference to the previous buffer; this gives the frame its own
    // copy before it is overwritten.
    av_frame_make_writable(frame);
    Picture p = make(i);
    if (sws) {
      const uint8_t* src[4] = {p.y.data(), p.u.data(), p.v.data(), nullptr};
      const int strides[4] = {width, width / 2, width / 2, 0};
      sws_scale(sws, src, strides, 0, height, frame->data, frame->linesize);
    } else {
      // linesize can exceed the width because of alignment padding, so rows are copied one by one.
      for (int row = 0; row < height; ++row)
        std::memcpy(frame->data[0] + row * frame->linesize[0], &p.y[static_cast<size_t>(row) * width], width);
      for (int row = 0; row < height / 2; ++row) {
        std::memcpy(frame->data[1] + row * frame->linesize[1], &p.u[static_cast<size_t>(row) * (width / 2)], width / 2);
        std::memcpy(frame->data[2] + row * frame->linesize[2], &p.v[static_cast<size_t>(row) * (width / 2)], width / 2);
      }
    }
    frame->pts = i;
    frame->pict_type = (i % gop == 0) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    avcodec_send_frame(c, frame);
    drain(c, out);
  }
  avcodec_send_frame(c, nullptr);
  drain(c, out);
  sws_freeContext(sws);
  av_frame_free(&frame);
  return out;
}

std::vector<std::vector<uint8_t>> encodeAacAdts(int sampleRate, int channels, int count) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  Ctx ctx;
  ctx.c = avcodec_alloc_context3(codec);
  AVCodecContext* c = ctx.c;
  c->sample_rate = sampleRate;
  av_channel_layout_default(&c->ch_layout, channels);
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->bit_rate = 32000;
  c->profile = FF_PROFILE_AAC_LOW;
  if (avcodec_open2(c, codec, nullptr) < 0) throw std::runtime_error("cannot open aac");
  // The position in this table is the value written into the ADTS header, so the order must not
  // change; 44100 gives 4.
  static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                              22050, 16000, 12000, 11025, 8000,  7350};
  int index = 11;
  for (int i = 0; i < 13; ++i)
    if (rates[i] == sampleRate) index = i;

  std::vector<std::vector<uint8_t>> out;
  AVFrame* frame = av_frame_alloc();
  // frame_size is filled in by avcodec_open2, so the frame can be sized only after the open.
  frame->nb_samples = c->frame_size;
  frame->format = c->sample_fmt;
  av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
  av_frame_get_buffer(frame, 0);
  AVPacket* pkt = av_packet_alloc();
  int64_t t = 0;
  auto collect = [&] {
    while (avcodec_receive_packet(c, pkt) >= 0) {
      // The ADTS length field counts the 7 header bytes as well as the payload. A 200-byte packet
      // gives 207, split over three header bytes as 0, 25 and 7 in the top three bits of the last.
      const size_t len = static_cast<size_t>(pkt->size) + 7;
      // The first two bytes hold the sync word and the flag for no checksum. The third packs the
      // LC profile, the rate index and the top channel bit: 44100 Hz stereo gives 0x50, and the
      // low channel bits then start the fourth byte with 0x80.
      std::vector<uint8_t> adts = {0xFF, 0xF1,
                                   static_cast<uint8_t>((1 << 6) | (index << 2) | ((channels >> 2) & 1)),
                                   static_cast<uint8_t>(((channels & 3) << 6) | (len >> 11)),
                                   static_cast<uint8_t>((len >> 3) & 0xFF),
                                   static_cast<uint8_t>(((len & 7) << 5) | 0x1F), 0xFC};
      adts.insert(adts.end(), pkt->data, pkt->data + pkt->size);
      out.push_back(std::move(adts));
      av_packet_unref(pkt);
    }
  };
  // The encoder can take in frames before it returns a packet, so up to eight extra are sent; the
  // bound also ends the loop if no packets come.
  for (int i = 0; static_cast<int>(out.size()) < count && i < count + 8; ++i) {
    av_frame_make_writable(frame);
    for (int ch = 0; ch < channels; ++ch) {
      auto* s = reinterpret_cast<float*>(frame->data[ch]);
      for (int k = 0; k < frame->nb_samples; ++k)
        s[k] = 0.3f * std::sin(2 * M_PI * 440.0 * static_cast<double>(t + k) / sampleRate);
    }
    // t carries on across frames, so the sine keeps its phase at frame borders.
    t += frame->nb_samples;
    frame->pts = t;
    avcodec_send_frame(c, frame);
    collect();
  }
  avcodec_send_frame(c, nullptr);
  collect();
  // The flush can push the total past count, so the surplus is cut; a shorter result stays short.
  out.resize(std::min<size_t>(out.size(), static_cast<size_t>(count)));
  av_packet_free(&pkt);
  av_frame_free(&frame);
  return out;
}

std::vector<uint8_t> encodeAlaw(int sampleRate, int samples) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_ALAW);
  Ctx ctx;
  ctx.c = avcodec_alloc_context3(codec);
  AVCodecContext* c = ctx.c;
  c->sample_rate = sampleRate;
  av_channel_layout_default(&c->ch_layout, 1);
  c->sample_fmt = AV_SAMPLE_FMT_S16;
  if (avcodec_open2(c, codec, nullptr) < 0) throw std::runtime_error("cannot open alaw");
  AVFrame* frame = av_frame_alloc();
  // PCM has no fixed frame size, so the whole tone goes in as one frame and yields one byte per
  // sample.
  frame->nb_samples = samples;
  frame->format = AV_SAMPLE_FMT_S16;
  av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
  av_frame_get_buffer(frame, 0);
  auto* s = reinterpret_cast<int16_t*>(frame->data[0]);
  for (int k = 0; k < samples; ++k)
    s[k] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * k / sampleRate));
  avcodec_send_frame(c, frame);
  std::vector<uint8_t> out;
  AVPacket* pkt = av_packet_alloc();
  while (avcodec_receive_packet(c, pkt) >= 0) {
    out.insert(out.end(), pkt->data, pkt->data + pkt->size);
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  av_frame_free(&frame);
  return out;
}

// Standard error is not captured and the exit status is dropped. An empty result can mean either
// that popen failed or that the command printed nothing.
std::string runCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

}  // namespace testsupport
