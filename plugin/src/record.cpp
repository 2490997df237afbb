// Recording of the live stream into MP4 and the TS to MP4 conversion of alarm clips.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "Orvo_API.h"
#include "audio.h"
#include "device_point.h"
#include "record.h"

namespace nimbra {

namespace {

int32_t recordVideoCodec(int32_t codec) {
  return codec == E_CODECID_VIDEO_H264 || codec == E_CODECID_VIDEO_H265 ? codec : QVMP4_VIDEO_NONE;
}

int32_t recordAudioCodec(int32_t codec) {
  return codec == E_CODECID_AUDIO_AAC || codec == E_CODECID_AUDIO_G711A ? codec : QVMP4_AUDIO_NONE;
}

// The AudioFrame kind a file's sound track takes; -1 for none.
int32_t audioKindOf(int32_t recordCodec) {
  return recordCodec == E_CODECID_AUDIO_G711A ? kAudioKindG711a
         : recordCodec == E_CODECID_AUDIO_AAC ? kAudioKindAac
                                              : -1;
}

// The record file's sound codec for an AudioFrame kind; 0 for none.
int32_t recordCodecOfKind(int32_t kind) {
  return kind == kAudioKindG711a ? E_CODECID_AUDIO_G711A : kind == kAudioKindAac ? E_CODECID_AUDIO_AAC : 0;
}

// At the start of a recording whose camera has not yet been heard, the first key-frame group waits
// for the first sound, which tells the codec of the file's sound track, for at most this much of
// the stream; a camera that sends no sound by then is recorded with the track the stream
// parameters name.
constexpr uint64_t kSoundWaitMs = 1000;

// "record-" + the wall-clock milliseconds + ".mp4" in the folder; never the name given as taken
// nor one that is there already (a file that follows another within the same millisecond takes
// the next one; the writer makes only new files).
std::string recordFilePath(const std::string& folder, const std::string& taken) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  for (;; ++ms) {
    std::string path = folder + "record-" + std::to_string(ms) + ".mp4";
    std::error_code error;
    if (path != taken && !std::filesystem::exists(std::filesystem::symlink_status(path, error))) return path;
  }
}

}  // namespace

DevicePoint::RecordFormat DevicePoint::currentRecordFormat() const {
  RecordFormat f;
  f.video = recordVideoCodec(videoCodec);
  f.width = width;
  f.height = height;
  f.sampleRate = sampleRate;
  f.channels = channels;
  f.audio = recordAudioCodec(audioCodec);
  return f;
}

int32_t DevicePoint::startRecord(const std::string& folder) {
  if (recording) return 0;
  if (!videoPlaying) return QV_CODEC_ERR_STATE;
  // The thread of the previous recording has ended (it was stopped) or is ending (its recording
  // failed: it writes nothing more).
  recordWorker.stop();
  recordWorker.join();
  recordThreadState = 2;
  // Frames a decode thread handed over while the last recording stopped belong to no file.
  clearRecordVideoQueue();
  clearRecordAudioQueue();
  recordKeySeen = false;
  recordAudio = false;
  recordVideoWritten = 0;

  {
    std::lock_guard<std::mutex> lock(writerLock);
    // A recording that failed and was never stopped: its writer is gone already.
    recordActive = false;
    QVMP4_Create(&mp4Writer);
  }
  const std::string path = recordFilePath(folder, "");
  // Before the camera's first frame these are the start values (H.264, AAC, no size); the record
  // thread opens the file anew at the first key frame when the stream turns out otherwise.
  const RecordFormat f = currentRecordFormat();
  int rc;
  {
    std::lock_guard<std::mutex> lock(writerLock);
    rc = QVMP4_Open(mp4Writer, path.c_str(), f.width, f.height, f.video, f.sampleRate, f.channels, f.audio, 0);
    recordPath = path;
    recordFormat = f;
  }
  if (rc < 0) {
    std::printf("DevicePoint::startRecord:fail!%d\t%s\n", rc, path.c_str());
    std::lock_guard<std::mutex> lock(writerLock);
    QVMP4_Destroy(&mp4Writer);
    mp4Writer = nullptr;
    return rc;
  }
  std::printf("DevicePoint::startRecord:\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t\n", rc, path.c_str(), f.width,
              f.height, f.video, f.sampleRate, f.channels, f.audio);
  {
    std::lock_guard<std::mutex> lock(writerLock);
    recordActive = true;
    recordFolder = folder;
    recordFileHasVideo = false;
    recordFilesDone = 0;
    recordError = 0;
  }
  recording = true;
  recordThreadState = 0;
  recordWorker.start([this] { recordThreadBody(); }, nullptr);
  recordWorker.markRunning();
  return 0;
}

void DevicePoint::finishRecordFile() {
  if (!mp4Writer) return;
  const int rc = QVMP4_Close(mp4Writer);
  QVMP4_Destroy(&mp4Writer);
  mp4Writer = nullptr;
  if (!recordFileHasVideo) return;  // nothing playable: the writer removed it
  recordFileHasVideo = false;
  ++recordFilesDone;
  if (rc < 0) {
    std::printf("DevicePoint::record:close fail!%d\t%s\n", rc, recordPath.c_str());
    if (recordError == 0) recordError = rc;
  }
}

void DevicePoint::failRecording(int32_t rc) {
  std::printf("DevicePoint::record:fail!%d\t%s\n", rc, recordPath.c_str());
  finishRecordFile();
  if (recordError == 0) recordError = rc;
  // Nothing is written any more: the decode threads stop handing frames over, the record thread
  // ends, and the stop reports the failure.
  recording = false;
}

bool DevicePoint::matchRecordFile(const VideoFrame& key, int32_t heardAudio) {
  RecordFormat wanted = currentRecordFormat();
  wanted.video = recordVideoCodec(key.codec);
  wanted.width = key.width;
  wanted.height = key.height;
  if (heardAudio != 0) wanted.audio = heardAudio;
  if (wanted.video == QVMP4_VIDEO_NONE || wanted.sameStreams(recordFormat)) return true;
  // Nothing is in the file yet: closing it removes it, and it is made again under its name.
  QVMP4_Close(mp4Writer);
  const int rc = QVMP4_Open(mp4Writer, recordPath.c_str(), wanted.width, wanted.height, wanted.video,
                            wanted.sampleRate, wanted.channels, wanted.audio, 0);
  if (rc < 0) {
    failRecording(rc);
    return false;
  }
  std::printf("DevicePoint::record:reopen\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t\n", recordPath.c_str(), wanted.width,
              wanted.height, wanted.video, wanted.sampleRate, wanted.channels, wanted.audio);
  recordFormat = wanted;
  return true;
}

bool DevicePoint::startNextRecordFile(const VideoFrame& key) {
  finishRecordFile();
  RecordFormat f = currentRecordFormat();
  f.video = recordVideoCodec(key.codec);
  f.width = key.width;
  f.height = key.height;
  const std::string path = recordFilePath(recordFolder, recordPath);
  QVMP4_Create(&mp4Writer);
  const int rc = QVMP4_Open(mp4Writer, path.c_str(), f.width, f.height, f.video, f.sampleRate, f.channels, f.audio, 0);
  recordPath = path;
  if (rc < 0) {
    failRecording(rc);
    return false;
  }
  std::printf("DevicePoint::record:next file\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t\n", path.c_str(), f.width, f.height,
              f.video, f.sampleRate, f.channels, f.audio);
  recordFormat = f;
  return true;
}

void DevicePoint::recordThreadBody() {
  if (!recordWorker.waitUntilRunning()) return;
  std::printf("DevicePoint::record\n");
  bool keyWritten = false;
  bool otherCodecNoted = false;
  // The codec of the first sound of this recording (0 none yet), and whether the first key-frame
  // group still waits for it (see kSoundWaitMs) in heldVideo, with the sound that came meanwhile.
  int32_t heardAudio = 0;
  bool waitingForSound = true;
  std::vector<std::unique_ptr<VideoFrame>> heldVideo;
  std::vector<std::unique_ptr<AudioFrame>> heldAudio;

  auto writeVideo = [&](const VideoFrame& frame) {
    const bool key = frame.isKey();
    std::lock_guard<std::mutex> lock(writerLock);
    // The file may have been opened before the camera's first frame told its codec.
    if (mp4Writer && key && !keyWritten) matchRecordFile(frame, heardAudio);
    if (!mp4Writer) return;
    ++recordVideoWritten;
    if (frame.codec != recordFormat.video) {
      // The camera switched codec while recording: its frames would be garbage in this track.
      if (!otherCodecNoted) std::printf("DevicePoint::record: video codec %d left out\n", frame.codec);
      otherCodecNoted = true;
      return;
    }
    auto write = [&] {
      return QVMP4_WriteVideo(mp4Writer, frame.data(), 0, frame.length, static_cast<uint32_t>(frame.timestamp),
                              key ? 1 : 0);
    };
    int rc = write();
    // Another picture size (the camera's quality changed): the file's header describes the old
    // one, so the stream goes on in a new file.
    if (rc == QV_CODEC_ERR_NEW_FORMAT) rc = startNextRecordFile(frame) ? write() : rc;
    if (rc < 0) {
      if (mp4Writer) std::printf("%s nRet :%d\n", key ? "write  I frame err" : "write  P frame err", rc);
    } else if (key) {
      keyWritten = true;
      recordFileHasVideo = true;
    }
  };
  auto writeAudio = [&](const AudioFrame& frame) {
    // Sound before the first picture has nothing to play along with.
    if (!keyWritten) return;
    std::lock_guard<std::mutex> lock(writerLock);
    // Sound of another codec than the file was opened for (the camera switched codec while
    // recording) would be written as garbage into the track: left out.
    if (mp4Writer && frame.kind == audioKindOf(recordFormat.audio)) {
      const int rc = QVMP4_WriteAudio(mp4Writer, frame.data(), 0, static_cast<int32_t>(frame.size),
                                      static_cast<uint32_t>(frame.timestamp));
      if (rc < 0) std::printf("write  audio frame err nRet :%d\n", rc);
    }
  };

  for (;;) {
    // What was handed over before the stop is written; then the thread ends.
    const bool stopping = !recording || recordWorker.state() != kWorkerRunning;
    // Sound is not decoded while the audio worker does not run: none will come to wait for.
    if (audioWorker.state() != kWorkerRunning) waitingForSound = false;
    bool took = false;
    if (auto frame = recordVideoQueue.take()) {
      took = true;
      // Frames from the first key frame on wait while the sound's codec is unknown.
      if (waitingForSound && !keyWritten && (frame->isKey() || !heldVideo.empty())) {
        heldVideo.push_back(std::move(frame));
        if (heldVideo.back()->timestamp >= heldVideo.front()->timestamp + kSoundWaitMs) waitingForSound = false;
      } else {
        writeVideo(*frame);
      }
    }
    if (auto frame = recordAudioQueue.take()) {
      took = true;
      if (heardAudio == 0) heardAudio = recordCodecOfKind(frame->kind);
      waitingForSound = false;
      if (!heldVideo.empty()) heldAudio.push_back(std::move(frame));
      else writeAudio(*frame);
    }
    if (!waitingForSound || stopping) {
      for (const auto& frame : heldVideo) writeVideo(*frame);
      heldVideo.clear();
      for (const auto& frame : heldAudio) writeAudio(*frame);
      heldAudio.clear();
    }
    if (took) continue;
    if (stopping) break;
    recordWorker.waitFor([this] { return !recordVideoQueue.empty() || !recordAudioQueue.empty() || !recording; });
  }
  clearRecordAudioQueue();
  clearRecordVideoQueue();
}

int32_t DevicePoint::stopRecord() {
  {
    std::lock_guard<std::mutex> lock(writerLock);
    if (!recordActive) return 0;
    recordActive = false;
    std::printf("DevicePoint::stopRecord\n");
  }
  recording = false;
  // Every frame the decode threads handed over before the stop goes into the file: the thread
  // writes them, then ends.
  recordWorker.stop();
  recordWorker.join();
  int32_t rc = 0;
  {
    std::lock_guard<std::mutex> lock(writerLock);
    recordThreadState = 2;
    finishRecordFile();
    // A recording that wrote no picture left no file: that is no success.
    if (recordError < 0) rc = recordError;
    else if (recordFilesDone == 0) rc = QV_CODEC_ERR_NO_STREAM;
  }
  clearRecordVideoQueue();
  clearRecordAudioQueue();
  if (rc < 0) std::printf("DevicePoint::stopRecord:fail!%d\n", rc);
  return rc;
}

void DevicePoint::shutdown() {
  stopRecord();
  // The thread of a recording that failed on its own.
  recordWorker.stop();
  recordWorker.join();
  videoPlaying = false;
  destroyPlay();
  videoWorker.join();
  audioWorker.join();
}

int32_t ts2Mp4(const std::string& inFile, const std::string& outFile) {
  return QVMP4_TsToMp4(inFile.c_str(), 0, QVMP4_AUDIO_AAC, 8000, 1, outFile.c_str(), 0);
}

}  // namespace nimbra
