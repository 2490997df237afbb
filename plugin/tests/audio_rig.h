// Test helpers for the audio side: received audio frames and a camera whose audio threads run.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "audio.h"
#include "media_rig.h"

namespace mediatest {

// AAC payloads as a camera sends them: raw, without the ADTS header the encoder put in front.
inline std::vector<std::vector<uint8_t>> aacPayloads(int rate, int channels, int count) {
  auto frames = testsupport::encodeAacAdts(rate, channels, count);
  for (auto& f : frames) f.erase(f.begin(), f.begin() + 7);
  return frames;
}

// A received G.711A frame: the media head, then the A-law bytes.
inline std::vector<uint8_t> g711aFrame(const std::vector<uint8_t>& alaw, uint64_t ts) {
  HeadFields h;
  h.codec = E_CODECID_AUDIO_G711A;
  h.timestamp = ts;
  return withHead(h, alaw);
}

// Queues a received audio frame the way the media callback does (only while audio runs).
inline bool receiveAudio(nimbra::DevicePoint& dp, int32_t kind, uint64_t ts, const std::vector<uint8_t>& bytes) {
  if (dp.audioWorkerState() != nimbra::kWorkerRunning) return false;
  auto f = std::make_unique<nimbra::AudioFrame>();
  f->kind = kind;
  f->timestamp = ts;
  f->size = static_cast<uint32_t>(bytes.size());
  f->bytes = nimbra::FrameBytes(bytes.data(), f->size);
  dp.rawAudioQueue.push(std::move(f));
  return true;
}

// The frequency (Hz, 5 Hz steps from 100 to 3000) with the most energy in the samples.
inline double dominantFrequency(const std::vector<double>& s, int rate) {
  double best = 0, bestPower = -1;
  for (double f = 100; f <= 3000; f += 5) {
    double re = 0, im = 0;
    const double w = 2 * M_PI * f / rate;
    for (size_t i = 0; i < s.size(); ++i) {
      re += s[i] * std::cos(w * static_cast<double>(i));
      im += s[i] * std::sin(w * static_cast<double>(i));
    }
    const double p = re * re + im * im;
    if (p > bestPower) {
      bestPower = p;
      best = f;
    }
  }
  return best;
}

}  // namespace mediatest
