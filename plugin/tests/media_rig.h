// Test helpers: received frames with their media heads, and a decode thread run by the test.
#pragma once

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Orvo_API.h"
#include "device_point.h"
#include "test_streams.h"

namespace mediatest {

struct HeadFields {
  uint16_t codec = E_CODECID_VIDEO_H264;
  uint16_t width = 0;
  uint16_t height = 0;
  uint64_t timestamp = 0;
  uint8_t flag = 0;
  uint8_t fps = 25;
  uint16_t seq = 0;
};

// A frame as the connection library hands it over: the 48-byte media head, then the payload.
inline std::vector<uint8_t> withHead(const HeadFields& h, const std::vector<uint8_t>& payload) {
  AV_HEAD head{};
  std::memcpy(head.magic, AV_HEAD_MAGIC, 4);
  head.nSendMode = SEND_MODE_FRAMED;
  head.nCodecType = h.codec;
  head.nWidth = h.width;
  head.nHeight = h.height;
  head.nDataSize = static_cast<uint32_t>(payload.size());
  head.nTimeStamp = h.timestamp;
  head.nFlag = h.flag;
  head.nFPSOfVideo = h.fps;
  head.nSeq = h.seq;
  std::vector<uint8_t> out(sizeof head + payload.size());
  std::memcpy(out.data(), &head, sizeof head);
  std::memcpy(out.data() + sizeof head, payload.data(), payload.size());
  return out;
}

// Queues a received video frame the way the media callback does.
inline void receiveVideo(nimbra::DevicePoint& dp, const HeadFields& h, const std::vector<uint8_t>& payload) {
  dp.videoCodec = h.codec;
  dp.width = h.width;
  dp.height = h.height;
  dp.fps = h.fps;
  if (dp.videoWorkerState() != nimbra::kWorkerRunning) return;
  auto bytes = withHead(h, payload);
  auto frame = nimbra::videoFrameFromHead(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (frame) dp.rawVideoQueue.push(std::move(frame));
}

// Waits until pred() holds. The bound only ends a hang: how long a step takes is the machine's
// load (a sanitizer build decoding and drawing 1440p beside the whole suite on two cores).
template <typename Pred>
bool waitUntil(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace mediatest
