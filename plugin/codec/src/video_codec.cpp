// QV_VideoCodec on libavcodec: one picture per access unit, I420 out.
#include "QV_VideoCodec.h"

#include <cstring>
#include <new>

#include "ffmpeg_util.h"

using namespace qvcodec;

struct QVVideoDecoder {
  CodecContextPtr ctx;
  FramePtr frame;
  FramePtr spare;
  PacketPtr packet;
  SwsPtr sws;  // only for pictures that are not 8-bit 4:2:0 already
  AVPixelFormat swsFormat = AV_PIX_FMT_NONE;
  int swsWidth = 0;
  int swsHeight = 0;
};

namespace {

// The same layout without a range change: pictures go out with the range they came in.
AVPixelFormat withoutRange(int format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    default: return static_cast<AVPixelFormat>(format);
  }
}

bool isI420Layout(int format) {
  return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

void copyPlane(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width,
               int rows) {
  if (dstStride == srcStride && srcStride == width) {
    std::memcpy(dst, src, static_cast<size_t>(width) * rows);
    return;
  }
  for (int y = 0; y < rows; ++y) std::memcpy(dst + static_cast<size_t>(y) * dstStride,
                                             src + static_cast<size_t>(y) * srcStride, width);
}

// Writes the frame as I420 with the plane sizes the callers expect: w*h luma, then two planes
// of (w/2)*(h/2).
int writeI420(QVVideoDecoder* d, const AVFrame* f, uint8_t* out) {
  const int w = f->width;
  const int h = f->height;
  const int cw = w / 2;
  const int ch = h / 2;
  uint8_t* y = out;
  uint8_t* u = y + static_cast<size_t>(w) * h;
  uint8_t* v = u + static_cast<size_t>(cw) * ch;
  if (isI420Layout(f->format)) {
    copyPlane(y, w, f->data[0], f->linesize[0], w, h);
    copyPlane(u, cw, f->data[1], f->linesize[1], cw, ch);
    copyPlane(v, cw, f->data[2], f->linesize[2], cw, ch);
    return 0;
  }
  if (!d->sws || d->swsFormat != f->format || d->swsWidth != w || d->swsHeight != h) {
    d->sws.reset(sws_getContext(w, h, withoutRange(f->format), w, h,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!d->sws) return QV_CODEC_ERR_UNSUPPORTED;
    d->swsFormat = static_cast<AVPixelFormat>(f->format);
    d->swsWidth = w;
    d->swsHeight = h;
  }
  uint8_t* dst[4] = {y, u, v, nullptr};
  int strides[4] = {w, cw, cw, 0};
  // swscale writes ceil(w/2) chroma columns; with the packed (w/2) stride an odd width would
  // overrun, so such pictures are refused (cameras send even sizes).
  if ((w | h) & 1) return QV_CODEC_ERR_UNSUPPORTED;
  sws_scale(d->sws.get(), f->data, f->linesize, 0, h, dst, strides);
  return 0;
}

}  // namespace

extern "C" int QVVideo_CreateDecoder(uint8_t nCodec, QVVideoDecoder** phDecoder) {
  if (!phDecoder) return QV_CODEC_ERR_ARG;
  *phDecoder = nullptr;
  AVCodecID id;
  switch (nCodec) {
    case QVVIDEO_CODEC_H264: id = AV_CODEC_ID_H264; break;
    case QVVIDEO_CODEC_H265: id = AV_CODEC_ID_HEVC; break;
    default: return QV_CODEC_ERR_UNSUPPORTED;
  }
  quietFfmpegLog();
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return QV_CODEC_ERR_UNSUPPORTED;
  auto* d = new (std::nothrow) QVVideoDecoder;
  if (!d) return QV_CODEC_ERR_NO_MEMORY;
  d->ctx.reset(avcodec_alloc_context3(codec));
  d->frame.reset(av_frame_alloc());
  d->spare.reset(av_frame_alloc());
  d->packet.reset(av_packet_alloc());
  if (!d->ctx || !d->frame || !d->spare || !d->packet) {
    delete d;
    return QV_CODEC_ERR_NO_MEMORY;
  }
  // Live view: every access unit should come out as its picture at once.
  d->ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
  d->ctx->thread_count = 1;
  d->ctx->max_pixels = QVVIDEO_MAX_PIXELS;
  if (avcodec_open2(d->ctx.get(), codec, nullptr) < 0) {
    delete d;
    return QV_CODEC_ERR_UNSUPPORTED;
  }
  *phDecoder = d;
  return QV_CODEC_OK;
}

extern "C" int QVVideo_Decode(QVVideoDecoder* d, const uint8_t* pIn, int, int32_t nInLen,
                              uint8_t* pOut, int, uint32_t* pnOutLen, int32_t* pnWidth,
                              int32_t* pnHeight) {
  if (!d || !pIn || nInLen <= 0 || !pOut || !pnOutLen || !pnWidth || !pnHeight)
    return QV_CODEC_ERR_ARG;
  const uint32_t capacity = *pnOutLen;
  *pnOutLen = 0;

  // The packet borrows the caller's bytes: a packet without a buffer reference is copied (with
  // the padding the bitstream readers need) by avcodec_send_packet.
  AVPacket* pkt = d->packet.get();
  pkt->data = const_cast<uint8_t*>(pIn);
  pkt->size = nInLen;
  int rc = avcodec_send_packet(d->ctx.get(), pkt);
  pkt->data = nullptr;
  pkt->size = 0;
  if (rc < 0 && rc != AVERROR(EAGAIN)) return QV_CODEC_ERR_DECODE;

  AVFrame* f = d->frame.get();
  if (avcodec_receive_frame(d->ctx.get(), f) < 0) return 0;
  // Keep only the newest picture should the decoder hold more than one.
  while (avcodec_receive_frame(d->ctx.get(), d->spare.get()) >= 0) {
    av_frame_unref(f);
    av_frame_move_ref(f, d->spare.get());
  }

  const int w = f->width;
  const int h = f->height;
  int result = 0;
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > QVVIDEO_MAX_PIXELS) {
    result = QV_CODEC_ERR_DECODE;
  } else {
    const uint64_t need = static_cast<uint64_t>(w) * h + 2ull * (w / 2) * (h / 2);
    if (need > capacity) {
      result = QV_CODEC_ERR_BUFFER_TOO_SMALL;
    } else {
      result = writeI420(d, f, pOut);
      if (result == 0) {
        *pnOutLen = static_cast<uint32_t>(need);
        *pnWidth = w;
        *pnHeight = h;
        result = 1;
      }
    }
  }
  av_frame_unref(f);
  return result;
}

extern "C" int QVVideo_DestroyDecoder(QVVideoDecoder** phDecoder) {
  if (!phDecoder) return QV_CODEC_ERR_ARG;
  delete *phDecoder;
  *phDecoder = nullptr;
  return QV_CODEC_OK;
}
