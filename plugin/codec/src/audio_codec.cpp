// QV_AudioCodec on libavcodec and libswresample: AAC (ADTS) and G.711 A-law to s16 or s8 PCM.
#include "QV_AudioCodec.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <cstring>
#include <new>

#include "ffmpeg_util.h"

using namespace qvcodec;

// State of one decoder. The context, frame and packet are made once and reused by each decode,
// while swr stays null until the first decoded frame shows the real input format. inRate, inFormat
// and inLayout describe the input of swr and mean something only while it is set.
struct QVAudioDecoder {
  CodecContextPtr ctx;
  FramePtr frame;
  PacketPtr packet;
  SwrPtr swr;
  int outRate = 8000;
  int outChannels = 1;
  int outBits = 16;
  // Input format the resampler was set up for.
  int inRate = 0;
  int inFormat = -1;
  AVChannelLayout inLayout{};
};

namespace {

bool sameLayout(const AVChannelLayout& a, const AVChannelLayout& b) {
  return av_channel_layout_compare(&a, &b) == 0;
}

// Returns 0 once swr fits the frame f. The current resampler is kept while rate, sample format and
// layout all match; a stream that goes from 44100 to 48000 Hz gets a new one.
int ensureResampler(QVAudioDecoder* d, const AVFrame* f) {
  if (d->swr && d->inRate == f->sample_rate && d->inFormat == f->format &&
      sameLayout(d->inLayout, f->ch_layout))
    return 0;
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, d->outChannels);
  SwrContext* s = nullptr;
  // 8-bit output comes out of the resampler unsigned and is turned signed afterwards.
  const AVSampleFormat outFormat = d->outBits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
  int rc = swr_alloc_set_opts2(&s, &outLayout, outFormat, d->outRate,
                               const_cast<AVChannelLayout*>(&f->ch_layout),
                               static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&outLayout);
  if (rc < 0 || !s) return QV_CODEC_ERR_UNSUPPORTED;
  d->swr.reset(s);
  // swr already owns s here, so a failed init has to empty it: the in fields still describe the
  // previous input, and a later frame matching them would otherwise be given an unusable context.
  if (swr_init(s) < 0) {
    d->swr.reset();
    return QV_CODEC_ERR_UNSUPPORTED;
  }
  d->inRate = f->sample_rate;
  d->inFormat = f->format;
  av_channel_layout_uninit(&d->inLayout);
  av_channel_layout_copy(&d->inLayout, &f->ch_layout);
  return 0;
}

}  // namespace

extern "C" int QVAudio_CreateDecoder(uint8_t nCodec, int32_t nSampleRate, uint8_t nChannels,
                                     QVAudioDecoder** phDecoder) {
  if (!phDecoder) return QV_CODEC_ERR_ARG;
  *phDecoder = nullptr;
  if (nSampleRate <= 0 || nSampleRate > 384000 || nChannels == 0 || nChannels > 8)
    return QV_CODEC_ERR_ARG;
  AVCodecID id;
  switch (nCodec) {
    case QVAUDIO_CODEC_AAC: id = AV_CODEC_ID_AAC; break;
    case QVAUDIO_CODEC_G711A: id = AV_CODEC_ID_PCM_ALAW; break;
    default: return QV_CODEC_ERR_UNSUPPORTED;
  }
  quietFfmpegLog();
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return QV_CODEC_ERR_UNSUPPORTED;
  auto* d = new (std::nothrow) QVAudioDecoder;
  if (!d) return QV_CODEC_ERR_NO_MEMORY;
  d->outRate = nSampleRate;
  d->outChannels = nChannels;
  d->ctx.reset(avcodec_alloc_context3(codec));
  d->frame.reset(av_frame_alloc());
  d->packet.reset(av_packet_alloc());
  // Deleting d frees whichever of the three was allocated, since the holders skip null pointers.
  if (!d->ctx || !d->frame || !d->packet) {
    delete d;
    return QV_CODEC_ERR_NO_MEMORY;
  }
  // A-law carries no header: its rate and channel count are the ones given. AAC reads its own
  // from each ADTS header.
  d->ctx->sample_rate = nSampleRate;
  av_channel_layout_default(&d->ctx->ch_layout, nChannels);
  d->ctx->thread_count = 1;
  if (avcodec_open2(d->ctx.get(), codec, nullptr) < 0) {
    delete d;
    return QV_CODEC_ERR_UNSUPPORTED;
  }
  *phDecoder = d;
  return QV_CODEC_OK;
}

// Sends the input as one packet, then fetches frames until the codec has no more, resampling each
// and appending it at pOut + written. The returned count and *pnOutLen cover all frames of the
// call.
extern "C" int QVAudio_Decode(QVAudioDecoder* d, const uint8_t* pIn, uint32_t nInLen,
                              uint8_t* pOut, uint32_t* pnOutLen) {
  if (!d || !pIn || nInLen == 0 || nInLen > INT32_MAX || !pOut || !pnOutLen)
    return QV_CODEC_ERR_ARG;
  const uint32_t capacity = *pnOutLen;
  *pnOutLen = 0;
  AVPacket* pkt = d->packet.get();
  pkt->data = const_cast<uint8_t*>(pIn);
  pkt->size = static_cast<int>(nInLen);
  int rc = avcodec_send_packet(d->ctx.get(), pkt);
  // The packet only borrows pIn, so the pointer is cleared at once and the reused packet does not
  // hold on to the caller's buffer.
  pkt->data = nullptr;
  pkt->size = 0;
  if (rc < 0 && rc != AVERROR(EAGAIN)) return QV_CODEC_ERR_DECODE;

  const int bytesPerFrame = (d->outBits / 8) * d->outChannels;
  uint32_t written = 0;
  int result = 0;
  AVFrame* f = d->frame.get();
  while (avcodec_receive_frame(d->ctx.get(), f) >= 0) {
    // The first error sticks in result: later frames are still received, which empties the codec
    // for the next packet, but are no longer converted.
    if (result == 0 && (result = ensureResampler(d, f)) == 0) {
      const int room = static_cast<int>((capacity - written) / bytesPerFrame);
      // This is an upper bound that counts samples buffered inside the resampler, so a frame may
      // be refused although its actual output would fit. With 16-bit stereo and 4096 bytes left,
      // room is 4096 / 4 = 1024 samples per channel.
      const int expected = swr_get_out_samples(d->swr.get(), f->nb_samples);
      if (expected > room) {
        result = QV_CODEC_ERR_BUFFER_TOO_SMALL;
      } else {
        uint8_t* dst = pOut + written;
        int n = swr_convert(d->swr.get(), &dst, room,
                            const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (n < 0)
          result = QV_CODEC_ERR_DECODE;
        else {
          const uint32_t bytes = static_cast<uint32_t>(n * bytesPerFrame);
          // Flipping the top bit moves the midpoint from 128 to 0: 0x80 becomes 0, 0xFF becomes
          // 127 and 0x00 becomes -128.
          if (d->outBits == 8)
            for (uint32_t i = 0; i < bytes; ++i) dst[i] ^= 0x80;
          written += bytes;
        }
      }
    }
    av_frame_unref(f);
  }
  // On an error *pnOutLen stays 0, even if earlier frames of this call are already in pOut.
  if (result < 0) return result;
  *pnOutLen = written;
  return static_cast<int>(written);
}

extern "C" int QVAudio_SetOutputFormat(QVAudioDecoder* d, uint8_t nBitsPerSample) {
  if (!d || (nBitsPerSample != 8 && nBitsPerSample != 16)) return QV_CODEC_ERR_ARG;
  // ensureResampler does not compare the output width, so a change has to drop the resampler here.
  if (d->outBits != nBitsPerSample) {
    d->outBits = nBitsPerSample;
    d->swr.reset();  // set up again for the new format at the next frame
  }
  return QV_CODEC_OK;
}

extern "C" int QVAudio_DestroyDecoder(QVAudioDecoder** phDecoder) {
  if (!phDecoder) return QV_CODEC_ERR_ARG;
  // inLayout has no destructor and may own memory, so it is released before the delete; the
  // holders free the rest.
  if (*phDecoder) av_channel_layout_uninit(&(*phDecoder)->inLayout);
  delete *phDecoder;
  *phDecoder = nullptr;
  return QV_CODEC_OK;
}
