// QVMP4_TsToMp4: rewraps the video and audio of an MPEG-TS file into MP4 without re-encoding.
#include <cstdio>
#include <string>

#include "QV_MP4.h"
#include "ffmpeg_util.h"
#include "ts_to_mp4.h"

using namespace qvcodec;

namespace {

struct OutputFree {
  void operator()(AVFormatContext* oc) const {
    if (oc->pb && !(oc->flags & AVFMT_FLAG_CUSTOM_IO)) avio_closep(&oc->pb);
    avformat_free_context(oc);
  }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;

bool mp4Takes(const AVCodecParameters* par) {
  return avformat_query_codec(av_guess_format("mp4", nullptr, nullptr), par->codec_id,
                              FF_COMPLIANCE_NORMAL) == 1;
}

int convert(const char* in, int32_t audioCodec, int32_t sampleRate, int32_t channels,
            const std::string& out, TempOutput& file) {
  // Only an MPEG-TS file on the local disk is read: no probing for another format (playlists and
  // concat lists would make the reader follow references) and no protocol but plain files.
  const AVInputFormat* ts = av_find_input_format("mpegts");
  if (!ts) return QV_CODEC_ERR_UNSUPPORTED;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  const std::string url = localFileUrl(in);
  const int opened = avformat_open_input(&raw, url.c_str(), ts, &options);
  av_dict_free(&options);
  if (opened < 0) return QV_CODEC_ERR_OPEN_INPUT;
  InputFormatPtr input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return QV_CODEC_ERR_OPEN_INPUT;

  int videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  int audioIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (videoIndex >= 0) {
    AVCodecID id = input->streams[videoIndex]->codecpar->codec_id;
    if (id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_HEVC) videoIndex = -1;
  }
  if (audioIndex >= 0) {
    AVCodecParameters* par = input->streams[audioIndex]->codecpar;
    if (par->codec_id != AV_CODEC_ID_AAC && par->codec_id != AV_CODEC_ID_PCM_ALAW) {
      audioIndex = -1;
    } else {
      // Fill in what the TS left open with what the caller expects of its cameras.
      if (par->sample_rate <= 0 && sampleRate > 0) par->sample_rate = sampleRate;
      if (par->ch_layout.nb_channels <= 0 && channels > 0)
        av_channel_layout_default(&par->ch_layout, channels);
    }
  }
  (void)audioCodec;
  if (videoIndex < 0 && audioIndex < 0) return QV_CODEC_ERR_NO_STREAM;

  bool quicktime = false;
  for (int index : {videoIndex, audioIndex})
    if (index >= 0 && !mp4Takes(input->streams[index]->codecpar)) quicktime = true;

  AVFormatContext* rawOut = nullptr;
  if (avformat_alloc_output_context2(&rawOut, nullptr, quicktime ? "mov" : "mp4", out.c_str()) < 0)
    return QV_CODEC_ERR_NO_MEMORY;
  OutputPtr output(rawOut);
  // The clip starts at zero whatever the TS clock said.
  output->avoid_negative_ts = AVFMT_AVOID_NEG_TS_MAKE_ZERO;

  int outIndex[64];
  for (int& v : outIndex) v = -1;
  int n = 0;
  for (int index : {videoIndex, audioIndex}) {
    if (index < 0) continue;
    if (index >= 64) return QV_CODEC_ERR_UNSUPPORTED;
    AVStream* st = avformat_new_stream(output.get(), nullptr);
    if (!st) return QV_CODEC_ERR_NO_MEMORY;
    if (avcodec_parameters_copy(st->codecpar, input->streams[index]->codecpar) < 0)
      return QV_CODEC_ERR_NO_MEMORY;
    st->codecpar->codec_tag = 0;
    st->time_base = input->streams[index]->time_base;
    outIndex[index] = n++;
  }
  output->pb = file.io();
  output->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (avformat_write_header(output.get(), nullptr) < 0) return QV_CODEC_ERR_WRITE;

  PacketPtr pkt(av_packet_alloc());
  if (!pkt) return QV_CODEC_ERR_NO_MEMORY;
  int64_t packets = 0;
  for (;;) {
    int rc = av_read_frame(input.get(), pkt.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) break;  // a truncated download keeps what was read
    const int from = pkt->stream_index;
    if (from < 0 || from >= 64 || outIndex[from] < 0) {
      av_packet_unref(pkt.get());
      continue;
    }
    AVStream* st = output->streams[outIndex[from]];
    av_packet_rescale_ts(pkt.get(), input->streams[from]->time_base, st->time_base);
    pkt->stream_index = st->index;
    pkt->pos = -1;
    if (av_interleaved_write_frame(output.get(), pkt.get()) < 0) return QV_CODEC_ERR_WRITE;
    ++packets;
  }
  if (packets == 0) return QV_CODEC_ERR_NO_STREAM;
  if (av_write_trailer(output.get()) < 0) return QV_CODEC_ERR_WRITE;
  return QV_CODEC_OK;
}

}  // namespace

namespace qvcodec {

int tsToMp4(const char* in, int32_t audioCodec, int32_t sampleRate, int32_t channels, const char* out,
            const TempOutput::NameSuffix& suffix) {
  if (!in || !*in || !out || !*out) return QV_CODEC_ERR_ARG;
  quietFfmpegLog();
  // Written under a temporary name of its own in the output's folder and renamed at the end, so
  // that a failed conversion never leaves a broken file under the final name.
  TempOutput file(out, suffix);
  if (!file.ok()) return QV_CODEC_ERR_OPEN_OUTPUT;
  int rc = convert(in, audioCodec, sampleRate, channels, out, file);
  if (rc == QV_CODEC_OK && !file.commit()) rc = QV_CODEC_ERR_WRITE;
  return rc;
}

}  // namespace qvcodec

extern "C" int QVMP4_TsToMp4(const char* pszInFile, int, int32_t nAudioCodec, int32_t nSampleRate,
                             int32_t nChannels, const char* pszOutFile, int) {
  return tsToMp4(pszInFile, nAudioCodec, nSampleRate, nChannels, pszOutFile, TempOutput::randomSuffix);
}
