// QV_MP4 writer on libavformat: received access units and audio frames into an MP4 file.
//
// The file is a fragmented MP4: its header up front, then one fragment (its own index and its
// samples) per key-frame group, on disk as soon as the next group starts. A process killed at any
// moment thus leaves a file that players read up to its last complete group. Closing adds the
// last group and the random-access index of the groups at the end, and writes the whole duration
// into the header: the file is finished where it lies, in a time that does not grow with its
// length.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "QV_MP4.h"
#include "annexb.h"
#include "ffmpeg_util.h"
#include "fd_output.h"

using namespace qvcodec;

struct QVMP4Writer {
  AVFormatContext* oc = nullptr;
  int fd = -1;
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
  int64_t headerEnd = 0;  // where the room reserved behind the header starts
  int64_t packets = 0;
  int64_t endMs = 0;  // the end of the latest sample, in the file's milliseconds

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
// The movie extends header with a 64-bit duration, and the 'free' box reserved for it behind the
// header, which keeps 8 bytes once the duration is in.
constexpr int kMehdSize = 20;
constexpr int kReservedSize = kMehdSize + 8;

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
  if (w->oc) {
    freeFdOutput(&w->oc->pb);
    avformat_free_context(w->oc);
  }
  if (w->fd >= 0) ::close(w->fd);
  w->fd = -1;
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
  if (rc < 0) return QV_CODEC_ERR_WRITE;
  ++w->packets;
  w->endMs = std::max(w->endMs, pts + duration);
  return QV_CODEC_OK;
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
  // Room for the fragments' total duration, which the header gets at the close.
  w->headerEnd = avio_tell(w->oc->pb);
  avio_wb32(w->oc->pb, kReservedSize);
  avio_write(w->oc->pb, reinterpret_cast<const unsigned char*>("free"), 4);
  for (int i = 8; i < kReservedSize; ++i) avio_w8(w->oc->pb, 0);
  avio_flush(w->oc->pb);
  w->headerWritten = true;
  return QV_CODEC_OK;
}

uint32_t readU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void putU32(uint8_t* p, uint32_t v) {
  for (int i = 3; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

void putU64(uint8_t* p, uint64_t v) {
  putU32(p, static_cast<uint32_t>(v >> 32));
  putU32(p + 4, static_cast<uint32_t>(v));
}

// The box of the given type among the boxes in [from, to) of b: its start and size.
bool findBox(const std::vector<uint8_t>& b, size_t from, size_t to, const char* type, size_t& at, size_t& size) {
  while (from + 8 <= to) {
    const size_t n = readU32(&b[from]);
    if (n < 8 || from + n > to) return false;
    if (std::memcmp(&b[from + 4], type, 4) == 0) {
      at = from;
      size = n;
      return true;
    }
    from += n;
  }
  return false;
}

// At the close, the header gets the whole length: the movie header's duration, and the movie
// extends header with the fragments' total (in the room reserved behind the header), both of which
// players take for the length. One write of a few hundred bytes within the file's first page: a
// process killed meanwhile leaves the old header or the new one, each valid.
bool completeHeader(QVMP4Writer* w) {
  const size_t headerEnd = static_cast<size_t>(w->headerEnd);
  const size_t end = headerEnd + kReservedSize;
  std::vector<uint8_t> head(end);
  if (::pread(w->fd, head.data(), end, 0) != static_cast<ssize_t>(end)) return false;
  size_t moov = 0, moovSize = 0, mvhd = 0, mvhdSize = 0, mvex = 0, mvexSize = 0;
  if (!findBox(head, 0, headerEnd, "moov", moov, moovSize) || moov + moovSize != headerEnd ||
      !findBox(head, moov + 8, headerEnd, "mvhd", mvhd, mvhdSize) ||
      !findBox(head, moov + 8, headerEnd, "mvex", mvex, mvexSize))
    return false;
  const bool wide = head[mvhd + 8] == 1;  // version 1: 64-bit times
  const size_t timescaleAt = mvhd + 12 + (wide ? 16 : 8);
  if (timescaleAt + (wide ? 12 : 8) > mvhd + mvhdSize) return false;
  const uint64_t duration = static_cast<uint64_t>(av_rescale(w->endMs, readU32(&head[timescaleAt]), 1000));
  if (wide) putU64(&head[timescaleAt + 4], duration);
  else putU32(&head[timescaleAt + 4], static_cast<uint32_t>(std::min<uint64_t>(duration, UINT32_MAX)));

  uint8_t mehd[kMehdSize] = {0, 0, 0, kMehdSize, 'm', 'e', 'h', 'd', 1};  // version 1, no flags
  putU64(mehd + 12, duration);
  head.insert(head.begin() + static_cast<long>(mvex) + 8, mehd, mehd + kMehdSize);  // first in mvex
  putU32(&head[moov], static_cast<uint32_t>(moovSize + kMehdSize));
  putU32(&head[mvex], static_cast<uint32_t>(mvexSize + kMehdSize));
  putU32(&head[headerEnd + kMehdSize], kReservedSize - kMehdSize);  // what is left of the room
  head.resize(end);
  return ::pwrite(w->fd, head.data() + moov, end - moov, static_cast<off_t>(moov)) ==
         static_cast<ssize_t>(end - moov);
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

  // A new file: whatever has the name already (an earlier recording, a link) stays untouched.
  w->fd = createNewFile(pszPath);
  if (w->fd >= 0) w->oc->pb = fdOutput(&w->fd);
  if (!w->oc->pb) {
    const bool created = w->fd >= 0;
    closeFile(w);
    if (created) std::remove(pszPath);
    return QV_CODEC_ERR_OPEN_OUTPUT;
  }
  w->oc->flags |= AVFMT_FLAG_CUSTOM_IO;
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
    // The last group and the index of the groups' key frames go at the end.
    if (av_write_trailer(w->oc) < 0 || w->oc->pb->error < 0 || !completeHeader(w)) rc = QV_CODEC_ERR_WRITE;
  }
  const bool empty = w->packets == 0;
  closeFile(w);
  if (empty) std::remove(w->path.c_str());
  w->headerWritten = false;
  return rc;
}
