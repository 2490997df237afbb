// The audio side of a camera: the decode thread (encoded frames to PCM, record copies) and the
// play thread (PCM onto the camera's SDL device).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace nimbra {

class DevicePoint;

// AudioFrame::kind
constexpr int32_t kAudioKindAac = 0;
constexpr int32_t kAudioKindG711a = 1;

// The decode thread's PCM output buffer, and its input buffer (an ADTS header in front of a
// frame of up to the PCM buffer's size).
constexpr uint32_t kPcmBufferSize = 2048000;
constexpr uint32_t kAdtsHeaderSize = 7;
constexpr uint32_t kAudioInputSize = kPcmBufferSize + kAdtsHeaderSize;
// The largest AAC payload whose length (with the header) fits ADTS's 13-bit frame length.
constexpr uint32_t kMaxAacPayload = 8191 - kAdtsHeaderSize;
// A received G.711A frame: the 48-byte media head, the A-law bytes and an 8-byte trailer that
// the recording leaves out.
constexpr uint32_t kG711aTrailer = 8;

// The 7-byte ADTS header (AAC LC, no CRC) for a payload of the given length. The sampling
// frequency and channel configuration are the camera's when ADTS can express them, else 8000 Hz
// and mono.
void adtsHeader(uint8_t out[kAdtsHeaderSize], uint32_t payloadLength, int32_t sampleRate,
                int32_t channels);

// Lag rule: a PCM block more than 200 ms older than the picture on screen is dropped; with no
// picture yet (0) every block plays.
inline bool lagsBehindPicture(uint64_t blockTs, uint64_t pictureTs) {
  return pictureTs > blockTs && pictureTs - blockTs > 200;
}

// After the sound of a camera failed to start (SDL's audio or the device), its play thread tries
// again no sooner than this.
constexpr std::chrono::seconds kSoundStartRest{3};

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// The two audio threads of a run; the play thread reads the time of its retry rest from `now`.
void audioDecodeThread(DevicePoint& dp);
void audioPlayThread(DevicePoint& dp, const SteadyClock& now = std::chrono::steady_clock::now);

}  // namespace nimbra
