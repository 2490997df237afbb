// One media object per camera: its play state, stream parameters, frame queues, workers,
// decoder handles and GL player.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "QV_AudioCodec.h"
#include "QV_MP4.h"
#include "QV_VideoCodec.h"
#include "frame_queue.h"
#include "frames.h"
#include "opengl_player.h"
#include "worker.h"

namespace nimbra {

class TextureRegistrar;

class DevicePoint {
 public:
  explicit DevicePoint(std::string deviceId);
  ~DevicePoint();
  DevicePoint(const DevicePoint&) = delete;
  DevicePoint& operator=(const DevicePoint&) = delete;

  const std::string& deviceId() const { return deviceId_; }

  // Platform thread: registers a new texture (returned), starts stopped workers (video paused).
  int64_t preparePlay(TextureRegistrar* registrar);
  void video_start_play(bool mute);
  void video_stop_play();
  void audio_start_play();
  void audio_stop_play();
  void setMute(bool mute);
  void destroyPlay();
  void setAudioParams(int32_t rate, int32_t bits, int32_t channels);
  // The six values of message 149 in the order 1, 4, 2, 5, 3, 6.
  void setDevParams(const uint16_t values[6]);
  void snapshot(const std::string& folder);
  // Platform thread: record the live stream into "record-<ms>.mp4" in the folder, and stop it.
  // startRecord: 0 when the camera records (or already did), else negative (not playing, or the
  // file cannot be made). stopRecord: 0 when the recording left its files (or none ran), else
  // negative: nothing was recorded (no valid video came) or a file failed on the way.
  int32_t startRecord(const std::string& folder);
  int32_t stopRecord();
  // Closing the plug-in: stops a recording (its file is finished), stops the workers and waits
  // for every thread of this camera to end.
  void shutdown();

  int32_t videoWorkerState() const { return videoWorker.state(); }
  int32_t audioWorkerState() const { return audioWorker.state(); }

  void clearRawVideoQueue() { rawVideoQueue.clear(); }
  void clearDecodedVideoQueue() { decodedVideoQueue.clear(); }
  void clearRawAudioQueue() { rawAudioQueue.clear(); }
  void clearPcmQueue() { pcmQueue.clear(); }
  void clearRecordVideoQueue() { recordVideoQueue.clear(); }
  void clearRecordAudioQueue() { recordAudioQueue.clear(); }

  // Decode thread: the video decoder for the current videoCodec.
  void createVideo();
  void destroyVideo();

  // Audio decode thread: the audio decoder for a codec id (0x103 AAC, 0x102 G.711A).
  void createAudio(int32_t codec);
  void destroyAudio();

  // Decode thread: encodes the picture as JPEG into the pending snapshot's folder.
  void serveSnapshot(const uint8_t* picture, uint32_t length, int32_t width, int32_t height);
  void saveSnapshotFile(const uint8_t* jpeg, uint32_t length);

  // Both audio threads of a run; tests may put their own in place of audioDecodeThread and
  // audioPlayThread (an empty body restores them).
  using AudioThreadBody = std::function<void(DevicePoint&)>;
  static void setAudioThreads(AudioThreadBody decode, AudioThreadBody play);

  // Stream state, written by the library's callbacks and read by the workers.
  const std::string deviceId_;
  std::atomic<bool> videoPlaying{false};
  std::atomic<bool> audioMuted{false};
  std::atomic<int32_t> videoCodec{2};
  std::atomic<int32_t> audioCodec{0x103};
  std::atomic<int32_t> devParams[6] = {};
  std::atomic<int32_t> width{0};
  std::atomic<int32_t> height{0};
  std::atomic<int32_t> fps{0};
  std::atomic<int32_t> sampleRate{8000};
  std::atomic<int32_t> bitsPerSample{16};
  std::atomic<int32_t> channels{1};
  std::atomic<bool> snapshotRequested{false};
  std::atomic<bool> recording{false};
  std::atomic<int32_t> recordThreadState{2};
  // Video frames the record thread took for the writer in the current recording (written, or
  // left out as being of another codec than the file's).
  std::atomic<uint32_t> recordVideoWritten{0};

  Worker videoWorker{"Video"};
  std::atomic<bool> recordKeySeen{false};
  Worker audioWorker{"Audio"};
  std::atomic<bool> recordAudio{false};
  // The record thread of a recording: running while it records, stopped by stopRecord (the thread
  // then writes what was handed over before the stop and ends), woken by every frame handed over.
  Worker recordWorker{"Record"};

  // Each worker's threads wait on their queues and are woken by every frame put in.
  FrameQueue<VideoFrame> rawVideoQueue{kQueueBound, &videoWorker};
  FrameQueue<DecodedFrame> decodedVideoQueue{kQueueBound, &videoWorker};
  FrameQueue<AudioFrame> rawAudioQueue{kQueueBound, &audioWorker};
  FrameQueue<PcmFrame> pcmQueue{kQueueBound, &audioWorker};
  FrameQueue<VideoFrame> recordVideoQueue{0, &recordWorker};
  FrameQueue<AudioFrame> recordAudioQueue{0, &recordWorker};

  QVVideoDecoder* videoDecoder = nullptr;  // decode thread only
  QVAudioDecoder* audioDecoder = nullptr;
  QVMP4Writer* mp4Writer = nullptr;
  std::mutex writerLock;

  OpenGLPlayer player;
  // Held by the device list around every operation it runs on this media object, so that calls
  // from several threads (the platform thread, the exit handler) follow one another.
  std::mutex playControl;
  // Timestamp of the last picture this camera's render thread took; the audio lag rule of this
  // camera reads it (each camera keeps sound in step with its own picture).
  std::atomic<uint64_t> lastVideoTimestamp{0};

 private:
  // What a record file is opened with (the writer's codec ids, size and sound settings).
  struct RecordFormat {
    int32_t video = 0, width = 0, height = 0, sampleRate = 0, channels = 0, audio = 0;
    bool sameStreams(const RecordFormat& o) const {
      return video == o.video && sampleRate == o.sampleRate && channels == o.channels && audio == o.audio;
    }
  };
  // The format from the stream parameters as they stand now.
  RecordFormat currentRecordFormat() const;
  void recordThreadBody();
  // Record thread, under writerLock, at a key frame before any frame is written, with the codec of
  // the sound heard so far (0: none heard yet); false when the file could not be made again (the
  // recording has failed).
  bool matchRecordFile(const VideoFrame& key, int32_t heardAudio);
  // Under writerLock: finishes the open file (counted when it holds video), ends a recording that
  // failed with rc, opens the next file of a recording whose stream changed at this key frame.
  void finishRecordFile();
  void failRecording(int32_t rc);
  bool startNextRecordFile(const VideoFrame& key);

  // The open record file: its path and format; under writerLock.
  std::string recordPath;
  RecordFormat recordFormat;
  // The recording as its caller sees it, under writerLock: started and not yet stopped (it may
  // have failed meanwhile), its folder, whether the open file holds video, how many files with
  // video it finished, and the failure that ended it (0 none).
  bool recordActive = false;
  std::string recordFolder;
  bool recordFileHasVideo = false;
  int32_t recordFilesDone = 0;
  int32_t recordError = 0;
  std::mutex snapshotDirLock;  // the folder may be replaced while a request is served
  std::string snapshotDir;
};

// The I420 output buffer of a decode thread: a 3840 x 2160 picture plus 128 bytes.
constexpr uint32_t kDecodeBufferSize = 12441728;

// The two video threads of a run.
void videoDecodeThread(DevicePoint& dp);
void renderThread(DevicePoint& dp);
// The render thread's sleep after each picture, in milliseconds.
int renderPaceMs(int32_t fps);

// A video frame record from a received frame (48-byte media head, then the payload); null when
// the frame is shorter than its head says or the copy cannot be allocated.
std::unique_ptr<VideoFrame> videoFrameFromHead(const uint8_t* frame, uint32_t size);

}  // namespace nimbra
