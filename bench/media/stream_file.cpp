/*
 * Demuxes the whole file into memory up front, one unit per packet, so callers need no further
 * file access.
 */
#include "stream_file.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <stdexcept>

StreamFile readStreamFile(const std::string& path) {
  AVFormatContext* fmt = nullptr;
  // A failed open frees the context itself; only later exits must close it.
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
    throw std::runtime_error("cannot open " + path);
  if (avformat_find_stream_info(fmt, nullptr) < 0 || fmt->nb_streams < 1) {
    avformat_close_input(&fmt);
    throw std::runtime_error("no stream in " + path);
  }
  StreamFile out;
  AVCodecParameters* par = fmt->streams[0]->codecpar;
  out.width = par->width;
  out.height = par->height;
  // Every codec other than HEVC is reported as 2.
  out.codec = par->codec_id == AV_CODEC_ID_HEVC ? 3 : 2;
  AVPacket* pkt = av_packet_alloc();
  // End of file and a read error both end the loop, keeping the units already read.
  while (av_read_frame(fmt, pkt) >= 0) {
    AccessUnit u;
    // Copied because the unref below releases the packet's buffer.
    u.data.assign(pkt->data, pkt->data + pkt->size);
    u.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
    out.units.push_back(std::move(u));
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return out;
}
