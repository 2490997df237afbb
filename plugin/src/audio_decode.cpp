// The audio decode thread of a camera: AAC / G.711A frames to PCM for the play thread, and the
// record copies while the camera records.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "Orvo_API.h"
#include "audio.h"
#include "device_point.h"

namespace nimbra {

namespace {

int adtsFrequencyIndex(int32_t rate) {
  static const int32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                  22050, 16000, 12000, 11025, 8000,  7350};
  for (int i = 0; i < 13; ++i)
    if (rates[i] == rate) return i;
  return -1;
}

int32_t codecOfKind(int32_t kind) {
  return kind == kAudioKindG711a ? E_CODECID_AUDIO_G711A : E_CODECID_AUDIO_AAC;
}

// The A-law byte count of a received G.711A frame (head + payload): the head's own count, but
// never more than the frame holds or the input buffer takes.
uint32_t g711aPayload(const AudioFrame& f) {
  if (f.size < AV_HEAD_SIZE || !f.data()) return 0;
  int32_t declared = 0;
  const bool large = std::memcmp(f.data(), AV_HEAD_MAGIC_LARGE, 4) == 0;
  std::memcpy(&declared, f.data() + (large ? 8 : 12), 4);
  if (declared <= 0) return 0;
  uint32_t n = static_cast<uint32_t>(declared);
  n = std::min(n, f.size - AV_HEAD_SIZE);
  return std::min(n, kAudioInputSize);
}

}  // namespace

void adtsHeader(uint8_t out[kAdtsHeaderSize], uint32_t payloadLength, int32_t sampleRate,
                int32_t channels) {
  int index = adtsFrequencyIndex(sampleRate);
  if (index < 0) index = 11;  // 8000 Hz
  const int config = channels >= 1 && channels <= 7 ? channels : 1;
  const uint32_t L = payloadLength + kAdtsHeaderSize;
  out[0] = 0xFF;
  out[1] = 0xF9;
  out[2] = static_cast<uint8_t>(0x40 | (index << 2) | ((config >> 2) & 1));
  out[3] = static_cast<uint8_t>(((config & 3) << 6) + ((L >> 11) & 3));
  out[4] = static_cast<uint8_t>((L >> 3) & 0xFF);
  out[5] = static_cast<uint8_t>(((L & 7) << 5) + 0x1F);
  out[6] = 0xFC;
}

void DevicePoint::createAudio(int32_t codec) {
  const int32_t rate = sampleRate;
  const int32_t count = channels;
  uint8_t arg;
  if (codec == E_CODECID_AUDIO_AAC) {
    std::printf("createAudio:AUDIO_CODE_TYPE_AAC: %s %d\n", deviceId_.c_str(), rate);
    arg = QVAUDIO_CODEC_AAC;
  } else if (codec == E_CODECID_AUDIO_G711A) {
    std::printf("createAudio:E_CODECID_AUDIO_G711A: %s %d\n", deviceId_.c_str(), rate);
    arg = QVAUDIO_CODEC_G711A;
  } else {
    return;
  }
  // The PCM comes out in the format the play thread opens the device with: the camera's rate,
  // channel count and sample width.
  QVAudio_CreateDecoder(arg, rate, static_cast<uint8_t>(count), &audioDecoder);
  if (audioDecoder) QVAudio_SetOutputFormat(audioDecoder, bitsPerSample == 8 ? 8 : 16);
}

void DevicePoint::destroyAudio() {
  if (!audioDecoder) return;
  std::printf("DevicePoint::destroyAudio: %s %p\n", deviceId_.c_str(), static_cast<void*>(audioDecoder));
  QVAudio_DestroyDecoder(&audioDecoder);
}

void audioDecodeThread(DevicePoint& dp) {
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[kPcmBufferSize]);
  if (!out) {
    std::printf("outAudio_buf new err\n");
    return;
  }
  std::unique_ptr<uint8_t[]> in(new (std::nothrow) uint8_t[kAudioInputSize]);
  if (!in) {
    std::printf("AACdecodeBuff malloc err\n");
    return;
  }
  std::printf("%s audio decode thread start\n", dp.deviceId().c_str());
  // Running from here on, unless the worker was stopped meanwhile.
  dp.audioWorker.markRunning();
  int32_t decoderCodec = 0;

  while (dp.audioWorker.state() != kWorkerStopped) {
    if (dp.audioWorker.state() == kWorkerPaused) {
      dp.audioWorker.waitUntilRunning();
      continue;
    }
    std::unique_ptr<AudioFrame> frame = dp.rawAudioQueue.take();
    if (!frame) {
      dp.audioWorker.waitFor([&] { return !dp.rawAudioQueue.empty(); });
      continue;
    }
    // Sound that arrives while the video does not play is dropped; the thread lives on until
    // the worker stops, so the next start of the video has its sound.
    if (!dp.videoPlaying) continue;
    // The decoder follows each frame's own kind: after a codec switch, frames of the old codec
    // still queued are decoded as what they are.
    const int32_t codec = codecOfKind(frame->kind);
    if (codec != decoderCodec) {
      if (decoderCodec != 0) dp.destroyAudio();
      decoderCodec = codec;
      dp.createAudio(codec);
    }

    uint32_t inLen = 0;
    uint32_t recordLen = 0;
    if (frame->kind == kAudioKindG711a) {
      inLen = g711aPayload(*frame);
      if (inLen) std::memcpy(in.get(), frame->data() + AV_HEAD_SIZE, inLen);
      // The record copy leaves out the frame's trailer; a frame shorter than that has none.
      recordLen = inLen > kG711aTrailer ? std::min(inLen, frame->size - AV_HEAD_SIZE - kG711aTrailer) : 0;
    } else if (frame->size <= kMaxAacPayload) {
      adtsHeader(in.get(), frame->size, dp.sampleRate, dp.channels);
      if (frame->size) std::memcpy(in.get() + kAdtsHeaderSize, frame->data(), frame->size);
      inLen = frame->size + kAdtsHeaderSize;
      recordLen = inLen;
    } else {
      // Its length cannot be written into an ADTS header: neither decoded nor recorded.
      std::printf("%s AAC frame of %u bytes dropped\n", dp.deviceId().c_str(), frame->size);
    }

    if (inLen > 0) {
      uint32_t outLen = kPcmBufferSize;
      const int rc = QVAudio_Decode(dp.audioDecoder, in.get(), inLen, out.get(), &outLen);
      if (rc > 0 && outLen > 0) {
        auto pcm = std::make_unique<PcmFrame>();
        pcm->timestamp = frame->timestamp;
        pcm->length = outLen;
        pcm->bytes = FrameBytes(out.get(), outLen);
        if (pcm->bytes.ok()) dp.pcmQueue.push(std::move(pcm));
        else std::printf("malloc err\n");
      } else {
        std::printf("audio_Decode thread decode err:%d\n", rc);
      }
    }

    dp.recordAudio = dp.recording.load();
    if (dp.recordAudio && dp.recording && recordLen > 0) {
      auto copy = std::make_unique<AudioFrame>();
      copy->kind = frame->kind;
      copy->timestamp = frame->timestamp;
      copy->size = recordLen;
      copy->bytes = FrameBytes(in.get(), recordLen);
      if (copy->bytes.ok()) dp.recordAudioQueue.push(std::move(copy));
      else std::printf("malloc err\n");
    } else if (!dp.recording) {
      dp.recordAudio = false;
    }
  }

  dp.clearPcmQueue();
  dp.clearRawAudioQueue();
  std::printf("%s audio decode thread exit\n", dp.deviceId().c_str());
  std::printf("%s audio decode stop\n", dp.deviceId().c_str());
  out.reset();
  in.reset();
  dp.destroyAudio();
}

}  // namespace nimbra
