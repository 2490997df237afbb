// Frames as a camera's media callback hands them over, made from a stream file and AAC blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio.h"
#include "frames.h"
#include "stream_file.h"

// Access unit `index` of the stream (looped) as the camera's frame number index + 1 at 25 fps,
// stamped `ms`.
inline std::unique_ptr<nimbra::VideoFrame> cameraVideoFrame(const StreamFile& s, size_t index, uint64_t ms) {
  const AccessUnit& unit = s.units[index % s.units.size()];
  auto v = std::make_unique<nimbra::VideoFrame>();
  v->frameType = unit.key ? 0 : 1;
  v->width = s.width;
  v->height = s.height;
  v->timestamp = ms;
  v->fps = 25;
  v->seq = static_cast<int32_t>(index + 1);
  v->codec = s.codec;
  v->length = static_cast<int32_t>(unit.data.size());
  v->bytes = nimbra::FrameBytes(unit.data.data(), static_cast<uint32_t>(v->length));
  return v;
}

// One AAC block as the camera's sound frame stamped `ms`.
inline std::unique_ptr<nimbra::AudioFrame> cameraAacFrame(const std::vector<uint8_t>& block, uint64_t ms) {
  auto a = std::make_unique<nimbra::AudioFrame>();
  a->kind = nimbra::kAudioKindAac;
  a->timestamp = ms;
  a->size = static_cast<uint32_t>(block.size());
  a->bytes = nimbra::FrameBytes(block.data(), a->size);
  return a;
}
