// QV_MP4 writer on libavformat: received access units and audio frames into an MP4 file.
//
// While frames come in, the file is a fragmented MP4: an empty index up front, then one fragment
// (its own index and its samples) per key-frame group, on disk as soon as the next group starts.
// A process killed at any moment thus leaves a file that players read up to its last complete
// group. Closing the file rewrites it, without re-encoding, as a plain MP4 with one index for the
// whole file (under a temporary name, renamed onto the recording's): should that fail, the
// fragmented file stays, playable as it is.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "QV_MP4.h"
#include "annexb.h"
#include "ffmpeg_util.h"
#include "temp_output.h"

using namespace qvcodec;

struct QVMP4Writer {
  AVFormatContext* oc = nullptr;
  std::string path;
  AVStream* video = nullptr;
  AVStream* audio = nullptr;
  const char* format = "mp4";
  int videoCodec = 0;
  int audioCodec = 0;
  int width = 0;
  int height = 0;
  bool headerWritten = false;
  bool failed = false;

  // Millisecond clock shared by both streams, unwrapped from the 32-bit timestamps.
  bool clockStarted = false;
  uint32_t lastRaw = 0;
  int64_t lastExt = 0;
  int64_t base = 0;  // the file's time zero (the first key frame, or the first audio frame)

  int64_t lastVideoPts = -1;
  int64_t lastAudioPts = -1;

  // The newest video frame is held back until the next one tells its duration.
  std::vector<uint8_t> heldVideo;
  int64_t heldPts = -1;
  bool heldKey = false;
  int64_t lastVideoDuration = 40;
};

namespace {

constexpr AVRational kMillis{1, 1000};

int64_t unwrap(QVMP4Writer* w, uint32_t ts) {
  if (!w->clockStarted) {
    w->clockStarted = true;
    w->lastRaw = ts;
    w->lastExt = ts;
    return ts;
  }
  w->lastExt += static_cast<int32_t>(ts - w->lastRaw);
  w->lastRaw = ts;
  return w->lastExt;
}

void closeFile(QVMP4Writer* w) {
  if (!w->oc) return;
  if (w->oc->pb) avio_closep(&w->oc->pb);
  avformat_free_context(w->oc);
  w->oc = nullptr;
  w->video = nullptr;
  w->audio = nullptr;
}

// MPEG-4 AudioSpecificConfig for AAC LC.
std::vector<uint8_t> aacConfig(int sampleRate, int channels) {
  static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                              22050, 16000, 12000, 11025, 8000,  7350};
  int index = 11;
  for (int i = 0; i < 13; ++i)
    if (rates[i] == sampleRate) index = i;
  const int objectType = 2;
  uint16_t v = static_cast<uint16_t>((objectType << 11) | (index << 7) | ((channels & 0xF) << 3));
  return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)};
}

bool setExtradata(AVCodecParameters* par, const std::vector<uint8_t>& bytes) {
  par->extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!par->extradata) return false;
  std::memcpy(par->extradata, bytes.data(), bytes.size());
  par->extradata_size = static_cast<int>(bytes.size());
  return true;
}

bool isParameterSet(int codec, const uint8_t* nal) {
  if (codec == QVMP4_VIDEO_H264) {
    int type = nal[0] & 0x1F;
    return type == 7 || type == 8;
  }
  int type = (nal[0] >> 1) & 0x3F;
  return type == 32 || type == 33 || type == 34;
}

// The parameter sets of a key frame, as Annex B, for the sample description.
std::vector<uint8_t> parameterSets(int codec, const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  forEachNal(data, size, [&](const uint8_t* nal, size_t n) {
    if (!isParameterSet(codec, nal)) return;
    static const uint8_t sc[] = {0, 0, 0, 1};
    out.insert(out.end(), sc, sc + 4);
    out.insert(out.end(), nal, nal + n);
  });
  return out;
}

// Picture size from the key frame's parameter sets; keeps the given size when it cannot tell.
void probeSize(int codec, const uint8_t* data, size_t size, int& width, int& height) {
  const AVCodec* dec = avcodec_find_decoder(codec == QVMP4_VIDEO_H264 ? AV_CODEC_ID_H264
                                                                      : AV_CODEC_ID_HEVC);
  AVCodecParserContext* parser = av_parser_init(dec->id);
  CodecContextPtr ctx(avcodec_alloc_context3(dec));
  if (parser && ctx) {
    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    uint8_t* out = nullptr;
    int outSize = 0;
    std::vector<uint8_t> padded(data, data + size);
    padded.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    av_parser_parse2(parser, ctx.get(), &out, &outSize, padded.data(), static_cast<int>(size),
                     AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (parser->width > 0 && parser->height > 0) {
      width = parser->width;
      height = parser->height;
    }
  }
  if (parser) av_parser_close(parser);
}

int writePacket(QVMP4Writer* w, AVStream* st, const uint8_t* data, size_t size, int64_t pts,
                int64_t duration, bool key) {
  AVPacket* pkt = av_packet_alloc();
  if (!pkt) return QV_CODEC_ERR_NO_MEMORY;
  pkt->data = const_cast<uint8_t*>(data);
  pkt->size = static_cast<int>(size);
  pkt->stream_index = st->index;
  pkt->pts = pkt->dts = av_rescale_q(pts, kMillis, st->time_base);
  pkt->duration = av_rescale_q(duration, kMillis, st->time_base);
  if (key) pkt->flags |= AV_PKT_FLAG_KEY;
  int rc = av_write_frame(w->oc, pkt);
  av_packet_free(&pkt);
  return rc < 0 ? QV_CODEC_ERR_WRITE : QV_CODEC_OK;
}

int flushHeldVideo(QVMP4Writer* w, int64_t nextPts) {
  if (w->heldPts < 0) return QV_CODEC_OK;
  int64_t duration = nextPts > w->heldPts ? nextPts - w->heldPts : w->lastVideoDuration;
  w->lastVideoDuration = duration;
  int rc = writePacket(w, w->video, w->heldVideo.data(), w->heldVideo.size(), w->heldPts, duration,
                       w->heldKey);
  w->heldPts = -1;
  w->heldVideo.clear();
  return rc;
}

int writeHeader(QVMP4Writer* w) {
  // A fragment per key-frame group (per second of sound in a file without pictures), each on
  // disk once complete.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  if (!w->video) av_dict_set(&options, "frag_duration", "1000000", 0);
  const int rc = avformat_write_header(w->oc, &options);
  av_dict_free(&options);
  if (rc < 0) {
    w->failed = true;
    return QV_CODEC_ERR_WRITE;
  }
  w->headerWritten = true;
  return QV_CODEC_OK;
}

struct OutputFree {
  void operator()(AVFormatContext* oc) const { avformat_free_context(oc); }
};

// Rewrites the finished fragmented file at path as a plain MP4 of the same streams and packets.
int defragment(const std::string& path, const char* format) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  const int opened = avformat_open_input(&raw, localFileUrl(path).c_str(), av_find_input_format("mov"), &options);
  av_dict_free(&options);
  if (opened < 0) return QV_CODEC_ERR_OPEN_INPUT;
  InputFormatPtr input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return QV_CODEC_ERR_OPEN_INPUT;

  TempOutput file(path);
  if (!file.ok()) return QV_CODEC_ERR_OPEN_OUTPUT;
  AVFormatContext* rawOut = nullptr;
  if (avformat_alloc_output_context2(&rawOut, nullptr, format, path.c_str()) < 0 || !rawOut)
    return QV_CODEC_ERR_NO_MEMORY;
  std::unique_ptr<AVFormatContext, OutputFree> output(rawOut);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    AVStream* st = avformat_new_stream(output.get(), nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, input->streams[i]->codecpar) < 0)
      return QV_CODEC_ERR_NO_MEMORY;
    st->codecpar->codec_tag = 0;
    st->time_base = input->streams[i]->time_base;
  }
  output->pb = file.io();
  output->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_write_header(output.get(), nullptr) < 0) return QV_CODEC_ERR_WRITE;
  PacketPtr pkt(av_packet_alloc());
  if (!pkt) return QV_CODEC_ERR_NO_MEMORY;
  for (;;) {
    const int rc = av_read_frame(input.get(), pkt.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) return QV_CODEC_ERR_OPEN_INPUT;
    const int index = pkt->stream_index;
    av_packet_rescale_ts(pkt.get(), input->streams[index]->time_base, output->streams[index]->time_base);
    pkt->pos = -1;
    if (av_interleaved_write_frame(output.get(), pkt.get()) < 0) return QV_CODEC_ERR_WRITE;
  }
  if (av_write_trailer(output.get()) < 0) return QV_CODEC_ERR_WRITE;
  output.reset();
  return file.commit() ? QV_CODEC_OK : QV_CODEC_ERR_WRITE;
}

}  // namespace

extern "C" int QVMP4_Create(QVMP4Writer** phWriter) {
  if (!phWriter) return QV_CODEC_ERR_ARG;
  *phWriter = new (std::nothrow) QVMP4Writer;
  return *phWriter ? QV_CODEC_OK : QV_CODEC_ERR_NO_MEMORY;
}

extern "C" int QVMP4_Destroy(QVMP4Writer** phWriter) {
  if (!phWriter) return QV_CODEC_ERR_ARG;
  if (*phWriter) QVMP4_Close(*phWriter);
  delete *phWriter;
  *phWriter = nullptr;
  return QV_CODEC_OK;
}

extern "C" int QVMP4_Open(QVMP4Writer* w, const char* pszPath, int32_t nWidth, int32_t nHeight,
                          int32_t nVideoCodec, int32_t nSampleRate, int32_t nChannels,
                          int32_t nAudioCodec, int) {
  if (!w || !pszPath || !*pszPath) return QV_CODEC_ERR_ARG;
  if (w->oc) return QV_CODEC_ERR_STATE;
  const bool videoOk = nVideoCodec == QVMP4_VIDEO_NONE || nVideoCodec == QVMP4_VIDEO_H264 ||
                       nVideoCodec == QVMP4_VIDEO_H265;
  const bool audioOk = nAudioCodec == QVMP4_AUDIO_NONE || nAudioCodec == QVMP4_AUDIO_AAC ||
                       nAudioCodec == QVMP4_AUDIO_G711A;
  if (!videoOk || !audioOk) return QV_CODEC_ERR_UNSUPPORTED;
  if (nVideoCodec == QVMP4_VIDEO_NONE && nAudioCodec == QVMP4_AUDIO_NONE) return QV_CODEC_ERR_ARG;
  if (nAudioCodec != QVMP4_AUDIO_NONE &&
      (nSampleRate <= 0 || nSampleRate > 384000 || nChannels <= 0 || nChannels > 8))
    return QV_CODEC_ERR_ARG;
  quietFfmpegLog();

  *w = QVMP4Writer{};
  w->path = pszPath;
  w->videoCodec = nVideoCodec;
  w->audioCodec = nAudioCodec;
  w->width = nWidth;
  w->height = nHeight;
  // The MP4 brand has no sample entry for A-law; the QuickTime flavour does.
  w->format = nAudioCodec == QVMP4_AUDIO_G711A ? "mov" : "mp4";
  if (avformat_alloc_output_context2(&w->oc, nullptr, w->format, pszPath) < 0 || !w->oc)
    return QV_CODEC_ERR_NO_MEMORY;

  if (nVideoCodec != QVMP4_VIDEO_NONE) {
    w->video = avformat_new_stream(w->oc, nullptr);
    if (!w->video) {
      closeFile(w);
      return QV_CODEC_ERR_NO_MEMORY;
    }
    AVCodecParameters* par = w->video->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = nVideoCodec == QVMP4_VIDEO_H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC;
    par->width = nWidth;
    par->height = nHeight;
    w->video->time_base = kMillis;
  }
  if (nAudioCodec != QVMP4_AUDIO_NONE) {
    w->audio = avformat_new_stream(w->oc, nullptr);
    if (!w->audio) {
      closeFile(w);
      return QV_CODEC_ERR_NO_MEMORY;
    }
    AVCodecParameters* par = w->audio->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->sample_rate = nSampleRate;
    av_channel_layout_default(&par->ch_layout, nChannels);
    if (nAudioCodec == QVMP4_AUDIO_AAC) {
      par->codec_id = AV_CODEC_ID_AAC;
      par->frame_size = 1024;
      if (!setExtradata(par, aacConfig(nSampleRate, nChannels))) {
        closeFile(w);
        return QV_CODEC_ERR_NO_MEMORY;
      }
    } else {
      par->codec_id = AV_CODEC_ID_PCM_ALAW;
      par->bits_per_coded_sample = 8;
      par->block_align = nChannels;
      par->bit_rate = 8LL * nSampleRate * nChannels;
    }
    w->audio->time_base = AVRational{1, nSampleRate};
  }

  if (avio_open(&w->oc->pb, localFileUrl(pszPath).c_str(), AVIO_FLAG_WRITE) < 0) {
    closeFile(w);
    return QV_CODEC_ERR_OPEN_OUTPUT;
  }
  // Without video the file can start now; with video it starts at the first key frame, whose
  // parameter sets describe the stream.
  if (!w->video && writeHeader(w) < 0) {
    closeFile(w);
    std::remove(w->path.c_str());
    return QV_CODEC_ERR_WRITE;
  }
  return QV_CODEC_OK;
}

extern "C" int QVMP4_WriteVideo(QVMP4Writer* w, const uint8_t* pData, int, int32_t nLen,
                                uint32_t nTimeStamp, int bKeyFrame) {
  if (!w || !pData || nLen <= 0) return QV_CODEC_ERR_ARG;
  if (!w->oc || !w->video || w->failed) return QV_CODEC_ERR_STATE;
  const size_t size = static_cast<size_t>(nLen);
  if (w->headerWritten && bKeyFrame) {
    // A key frame of another picture size (the camera's quality changed) starts a stream the
    // file's header does not describe.
    int width = w->width, height = w->height;
    probeSize(w->videoCodec, pData, size, width, height);
    if (width != w->width || height != w->height) return QV_CODEC_ERR_NEW_FORMAT;
  }
  if (!w->headerWritten) {
    if (!bKeyFrame) return 0;
    std::vector<uint8_t> sets = parameterSets(w->videoCodec, pData, size);
    if (sets.empty()) return QV_CODEC_ERR_DECODE;  // a key frame must carry its parameter sets
    AVCodecParameters* par = w->video->codecpar;
    if (!setExtradata(par, sets)) return QV_CODEC_ERR_NO_MEMORY;
    probeSize(w->videoCodec, pData, size, w->width, w->height);
    if (w->width <= 0 || w->height <= 0) return QV_CODEC_ERR_DECODE;
    par->width = w->width;
    par->height = w->height;
    if (writeHeader(w) < 0) return QV_CODEC_ERR_WRITE;
    w->base = unwrap(w, nTimeStamp);
  }
  int64_t pts = unwrap(w, nTimeStamp) - w->base;
  if (pts <= w->lastVideoPts) pts = w->lastVideoPts + 1;
  w->lastVideoPts = pts;
  int rc = flushHeldVideo(w, pts);
  // A key frame reaching the muxer closes the fragment of the group before it: onto the disk.
  if (rc == QV_CODEC_OK && w->heldKey) avio_flush(w->oc->pb);
  w->heldVideo.assign(pData, pData + size);
  w->heldPts = pts;
  w->heldKey = bKeyFrame != 0;
  return rc;
}

extern "C" int QVMP4_WriteAudio(QVMP4Writer* w, const uint8_t* pData, int, int32_t nLen,
                                uint32_t nTimeStamp) {
  if (!w || !pData || nLen <= 0) return QV_CODEC_ERR_ARG;
  if (!w->oc || !w->audio || w->failed) return QV_CODEC_ERR_STATE;
  if (!w->headerWritten) return 0;
  if (!w->video && w->lastAudioPts < 0 && !w->clockStarted) w->base = unwrap(w, nTimeStamp);
  int64_t pts = unwrap(w, nTimeStamp) - w->base;
  if (pts < 0) return 0;  // older than the file's first picture
  if (pts <= w->lastAudioPts) pts = w->lastAudioPts + 1;

  const uint8_t* data = pData;
  size_t size = static_cast<size_t>(nLen);
  if (w->audioCodec == QVMP4_AUDIO_AAC && size >= 7 && data[0] == 0xFF && (data[1] & 0xF0) == 0xF0) {
    // The file carries raw AAC; the ADTS header (9 bytes with its CRC) goes.
    const size_t header = (data[1] & 1) ? 7 : 9;
    const size_t frameLen = (static_cast<size_t>(data[3] & 3) << 11) | (data[4] << 3) | (data[5] >> 5);
    if (size <= header) return QV_CODEC_ERR_ARG;
    if (frameLen > header && frameLen < size) size = frameLen;
    data += header;
    size -= header;
  }
  w->lastAudioPts = pts;
  const int rate = w->audio->codecpar->sample_rate;
  const int channels = w->audio->codecpar->ch_layout.nb_channels;
  const int64_t samples = w->audioCodec == QVMP4_AUDIO_AAC ? 1024 : static_cast<int64_t>(size) / channels;
  return writePacket(w, w->audio, data, size, pts, samples * 1000 / rate, true);
}

extern "C" int QVMP4_Close(QVMP4Writer* w) {
  if (!w) return QV_CODEC_ERR_ARG;
  if (!w->oc) return QV_CODEC_OK;
  int rc = QV_CODEC_OK;
  if (w->headerWritten) {
    if (flushHeldVideo(w, -1) < 0) rc = QV_CODEC_ERR_WRITE;
    if (av_write_trailer(w->oc) < 0) rc = QV_CODEC_ERR_WRITE;
  }
  const bool empty = !w->headerWritten;
  closeFile(w);
  if (empty) std::remove(w->path.c_str());
  else if (rc == QV_CODEC_OK) rc = defragment(w->path, w->format);
  w->headerWritten = false;
  return rc;
}
