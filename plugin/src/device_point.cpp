/*
 * Holds the play control of one camera. preparePlay registers the texture and starts the video and
 * audio workers with two thread bodies each; the start, stop and mute calls resume and suspend
 * those workers, and destroyPlay stops them and empties the queues. A snapshot takes two steps:
 * the request stores a folder and raises a flag, and serveSnapshot later turns a picture into a
 * JPEG file there.
 */
#include "device_point.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "Orvo_API.h"
#include "audio.h"
#include "jpeg_encoder.h"
#include "media_log.h"

namespace nimbra {

namespace {

// Guards the two replacement bodies below, which all cameras share; an empty one stands for the
// built-in thread.
std::mutex audioThreadsLock;
DevicePoint::AudioThreadBody audioDecodeBody;
DevicePoint::AudioThreadBody audioPlayBody;

}  // namespace

void DevicePoint::setAudioThreads(AudioThreadBody decode, AudioThreadBody play) {
  std::lock_guard<std::mutex> lock(audioThreadsLock);
  audioDecodeBody = std::move(decode);
  audioPlayBody = std::move(play);
}

DevicePoint::DevicePoint(std::string id) : deviceId_(std::move(id)) {}

DevicePoint::~DevicePoint() { shutdown(); }

int64_t DevicePoint::preparePlay(TextureRegistrar* registrar) {
  // The render thread of the previous run must have released the player first.
  if (videoWorker.state() == kWorkerStopped) videoWorker.join();
  player.registerTexture(registrar);
  // Only a stopped worker gets new threads, so preparing again during a run keeps the ones it has.
  if (videoWorker.state() == kWorkerStopped) {
    videoWorker.start([this] { videoDecodeThread(*this); }, [this] { renderThread(*this); });
    // A start of the video that came before the preparation finds its threads now.
    if (videoPlaying) videoWorker.resume();
  }
  if (audioWorker.state() == kWorkerStopped) {
    AudioThreadBody decode, play;
    {
      // Copied under the lock and captured by value, so a later setAudioThreads does not touch
      // threads already started.
      std::lock_guard<std::mutex> lock(audioThreadsLock);
      decode = audioDecodeBody;
      play = audioPlayBody;
    }
    if (!decode) decode = audioDecodeThread;
    // The wrapper is needed because audioPlayThread has a second parameter, and its default clock
    // applies only in a direct call.
    if (!play) play = [](DevicePoint& p) { audioPlayThread(p); };
    audioWorker.start([this, decode] { decode(*this); }, [this, play] { play(*this); });
  }
  return player.textureId();
}

void DevicePoint::video_start_play(bool mute) {
  // A repeated start returns here, so it neither empties the queues of a running picture nor
  // changes the mute setting.
  if (videoPlaying.exchange(true)) return;
  // Emptied before the worker resumes, so the new run does not begin with pictures left from the
  // last one.
  clearRawVideoQueue();
  clearDecodedVideoQueue();
  std::printf("DevicePoint::video_start_play:%s\n", deviceId_.c_str());
  videoWorker.resume();
  audioMuted = mute;
  if (!mute) {
    clearRawAudioQueue();
    clearPcmQueue();
    audio_start_play();
  }
}

void DevicePoint::video_stop_play() {
  if (!videoPlaying.exchange(false)) return;
  std::printf("DevicePoint::video_stop_play:%s\n", deviceId_.c_str());
  videoWorker.suspend();
  if (!audioMuted) audio_stop_play();
}

void DevicePoint::audio_start_play() {
  std::printf("DevicePoint::audio_start_play:%s\n", deviceId_.c_str());
  audioWorker.resume();
}

void DevicePoint::audio_stop_play() {
  std::printf("DevicePoint::audio_stop_play:%s\n", deviceId_.c_str());
  audioWorker.suspend();
}

void DevicePoint::setMute(bool mute) {
  audioMuted = mute;
  if (mute) {
    clearRawAudioQueue();
    clearPcmQueue();
    audio_stop_play();
  } else {
    // Resumes even while the video stands still; the audio threads then drop what they take until
    // videoPlaying is set.
    audio_start_play();
  }
}

void DevicePoint::destroyPlay() {
  videoWorker.stop();
  audioWorker.stop();
  clearRawVideoQueue();
  clearDecodedVideoQueue();
  clearRawAudioQueue();
  clearPcmQueue();
}

void DevicePoint::setAudioParams(int32_t rate, int32_t bits, int32_t count) {
  sampleRate = rate;
  bitsPerSample = bits;
  channels = count;
}

void DevicePoint::setDevParams(const uint16_t v[6]) {
  // Given as 1, 4, 2, 5, 3, 6; kept in the message's own order.
  static const int position[6] = {0, 3, 1, 4, 2, 5};
  // Puts the values back in message order: v[1], the message's fourth value, goes to devParams[3].
  for (int i = 0; i < 6; ++i) devParams[position[i]] = v[i];
}

void DevicePoint::snapshot(const std::string& folder) {
  {
    std::lock_guard<std::mutex> lock(snapshotDirLock);
    snapshotDir = folder;
  }
  // Raised after the folder is stored, so whoever sees the flag finds a folder for it. Two quick
  // requests leave one flag and the later folder.
  snapshotRequested = true;
}

void DevicePoint::createVideo() {
  // Read once, so both branches judge the same value even if a frame changes videoCodec meanwhile.
  // Any other codec creates no decoder.
  const int32_t codec = videoCodec;
  if (codec == E_CODECID_VIDEO_H264) {
    QVVideo_CreateDecoder(QVVIDEO_CODEC_H264, &videoDecoder);
    std::printf("createVideo:VIDEO_CODE_TYPE_H264: %p\n", static_cast<void*>(videoDecoder));
  } else if (codec == E_CODECID_VIDEO_H265) {
    QVVideo_CreateDecoder(QVVIDEO_CODEC_H265, &videoDecoder);
    std::printf("createVideo:VIDEO_CODE_TYPE_H265: %p\n", static_cast<void*>(videoDecoder));
  }
}

void DevicePoint::destroyVideo() {
  if (!videoDecoder) return;
  std::printf("DevicePoint::destroyVideo: %s %p\n", deviceId_.c_str(), static_cast<void*>(videoDecoder));
  QVVideo_DestroyDecoder(&videoDecoder);
}

void DevicePoint::serveSnapshot(const uint8_t* picture, uint32_t length, int32_t w, int32_t h) {
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[kDecodeBufferSize]);
  if (!out) return;
  // The room for the JPEG is the size of a 4:2:0 picture, worked out in 64 bits and then capped at
  // the buffer: 1920 x 1080 gives 3110400 bytes.
  uint32_t capacity = static_cast<uint32_t>(static_cast<uint64_t>(w) * h * 3 / 2);
  capacity = std::min(capacity, kDecodeBufferSize);
  // capacity goes in as the room in the buffer and is used afterwards as the length of the JPEG.
  int rc = YuvToJpeg(picture, length, out.get(), &capacity, w, h);
  if (rc == kJpegOk) {
    std::printf("QVVideo_YUV420toRGB24 success save to disk ret:%d\n", rc);
    saveSnapshotFile(out.get(), capacity);
  } else {
    std::printf("QVVideo_YUV420toRGB24 err ret:%d\n", rc);
  }
}

void DevicePoint::saveSnapshotFile(const uint8_t* jpeg, uint32_t length) {
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(snapshotDirLock);
    // Copied so that the lock is not held during the file write, which could keep a snapshot call
    // waiting.
    folder = snapshotDir;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // No separator is added, so the folder must end with one: "/tmp/" gives a file in /tmp, "/tmp" a
  // file named tmpsnapshot-... beside it.
  const std::string path = folder + "snapshot-" + std::to_string(ms) + ".jpg";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::printf("Open File failed!:%s\n", path.c_str());
    return;
  }
  const size_t written = std::fwrite(jpeg, 1, length, f);
  // Closing writes out what is still buffered, so a full disk may show only here.
  const bool closed = std::fclose(f) == 0;
  if (written != length || !closed) {
    // A short file would be a broken picture; keep nothing rather than that.
    std::printf("Write File failed!:%s\n", path.c_str());
    std::remove(path.c_str());
  }
}

std::unique_ptr<VideoFrame> videoFrameFromHead(const uint8_t* frame, uint32_t size) {
  if (!frame || size < AV_HEAD_SIZE) return nullptr;
  AV_HEAD head;
  // Copied into a local head because the frame's address need not be aligned for the struct.
  std::memcpy(&head, frame, sizeof head);
  const uint32_t payload = size - AV_HEAD_SIZE;
  uint32_t dataSize = head.nDataSize;
  if (std::memcmp(head.magic, AV_HEAD_MAGIC_LARGE, 4) == 0) {
    std::memcpy(&dataSize, frame + 8, 4);
  }
  // A frame cut short is refused, while spare bytes after the payload are left out of the copy.
  if (dataSize > payload) return nullptr;
  auto f = std::make_unique<VideoFrame>();
  f->frameType = VideoFrame::normaliseType(head.nFlag);
  f->width = head.nWidth;
  f->height = head.nHeight;
  f->fps = head.nFPSOfVideo;
  f->timestamp = head.nTimeStamp;
  f->length = static_cast<int32_t>(dataSize);
  f->seq = head.nSeq;
  f->codec = head.nCodecType;
  f->bytes = FrameBytes(frame + AV_HEAD_SIZE, dataSize);
  if (!f->bytes.ok()) {
    std::printf("new err\n");
    return nullptr;
  }
  return f;
}

}  // namespace nimbra
