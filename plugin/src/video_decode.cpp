// The video decode thread of a camera: raw frames to I420 pictures for the render thread.
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <thread>

#include "device_point.h"
#include "free_memory.h"
#include "media_log.h"

namespace nimbra {

namespace {

// Idle buffers kept between pictures: one the renderer has just given back, one spare.
constexpr size_t kIdlePictureBuffers = 2;

}  // namespace

void videoDecodeThread(DevicePoint& dp) {
  // The output buffer is not cleared before each decode: the decoder writes exactly the length
  // it reports, and nothing reads past that length.
  // Pictures travel in buffers of this run's pool: the renderer hands each back when drawn, and
  // the decoder reuses it, so a run maps a handful of buffers and gives them all back at its end.
  auto pool = PicturePool::create(kDecodeBufferSize, kIdlePictureBuffers);
  PictureBuffer out = pool->take();
  if (!out) {
    std::printf("malloc err\n");
    return;
  }
  std::printf("%s video decode thread start\n", dp.deviceId().c_str());
  int32_t decoderCodec = 0;
  int32_t lastSeq = 0;
  int32_t lastWidth = 0;
  std::unique_ptr<VideoFrame> frame;

  while (dp.videoWorker.state() != kWorkerStopped) {
    // Resumed or stopped, the worker wakes this thread at once.
    if (dp.videoWorker.state() == kWorkerPaused) {
      dp.videoWorker.waitUntilRunning();
      continue;
    }
    if (dp.videoCodec != decoderCodec) {
      if (decoderCodec != 0) dp.destroyVideo();
      decoderCodec = dp.videoCodec;
      dp.createVideo();
    }
    frame = dp.rawVideoQueue.take();
    if (!frame) {
      dp.videoWorker.waitFor([&] { return !dp.rawVideoQueue.empty(); });
      continue;
    }
    // Between a stop of the play and the worker's pause, frames are dropped; the thread itself
    // lives until the worker stops, so a later start finds it.
    if (!dp.videoPlaying) {
      frame.reset();
      continue;
    }
    // Gap rule: after a lost frame, only a key frame (or a fresh numbering) starts decoding again.
    if (lastSeq != 0 && frame->seq != 0 && frame->seq != lastSeq + 1 && !frame->isKey()) {
      MEDIA_LOG(::nimbra_log::kInfo, kTagDefault,
                "decode skip sequence:" + std::to_string(lastSeq + 1) + ", " + std::to_string(frame->seq));
      std::printf("%s decode skip sequence:%d   %d\n", dp.deviceId().c_str(), lastSeq + 1, frame->seq);
      frame.reset();
      continue;
    }
    lastSeq = frame->seq;
    uint32_t outLen = kDecodeBufferSize;
    int32_t w = frame->width;
    int32_t h = frame->height;
    const int rc = QVVideo_Decode(dp.videoDecoder, frame->data(), 0, frame->length, out.get(), 0,
                                  &outLen, &w, &h);
    if (rc == QV_CODEC_ERR_BUFFER_TOO_SMALL) {
      MEDIA_LOG(::nimbra_log::kInfo, kTagDefault,
                dp.deviceId() + " decoded picture larger than the output buffer, dropped");
    }
    if (rc > 0 && outLen > 0) {
      // Width rule: a size change shows only from a key frame on.
      if (lastWidth != 0 && w != lastWidth && !frame->isKey()) {
        frame.reset();
        continue;
      }
      lastWidth = w;
      // The picture goes to the renderer first; a snapshot is encoded afterwards, so that it
      // never holds the picture back by the time of a JPEG encode.
      const bool snapshot = dp.snapshotRequested.exchange(false);
      auto picture = std::make_unique<DecodedFrame>();
      picture->timestamp = frame->timestamp;
      picture->width = w;
      picture->height = h;
      picture->fps = frame->fps;
      picture->length = outLen;
      // The picture keeps the buffer it was decoded into and the thread takes a fresh one, which
      // spares a copy of every picture; short of memory, or when the snapshot still needs the
      // bytes after the renderer may have taken them, the picture is copied instead.
      PictureBuffer next;
      if (!snapshot) next = pool->take();
      if (next) {
        picture->bytes = FrameBytes::adopt(std::move(out), outLen);
        out = std::move(next);
      } else {
        picture->bytes = FrameBytes(out.get(), outLen);
      }
      if (picture->bytes.ok()) {
        dp.decodedVideoQueue.push(std::move(picture));
      } else {
        std::printf("new err\n");
      }
      if (snapshot) dp.serveSnapshot(out.get(), outLen, w, h);
    }
    // Recording starts at a key frame; frames that did not decode are recorded all the same.
    if (dp.recording && frame->isKey()) dp.recordKeySeen = true;
    if (!dp.recording) dp.recordKeySeen = false;
    if (dp.recordKeySeen && dp.recording) {
      dp.recordVideoQueue.push(std::move(frame));
    } else {
      frame.reset();
    }
  }

  dp.clearDecodedVideoQueue();
  dp.clearRawVideoQueue();
  frame.reset();
  out.reset();
  pool->close();
  std::printf("%s video decode thread exit\n", dp.deviceId().c_str());
  dp.destroyVideo();
  returnFreeMemory();  // the decoder's buffers (the render thread does the same for the GL side)
}

}  // namespace nimbra
