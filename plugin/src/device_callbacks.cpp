// The device connection library's two callbacks: device messages and connection states become
// events on "nimbra_msg_callback"; media frames are announced on "nimbra_av_callback" and copied
// into the camera's raw queues. Both run on the library's threads.
#include <cstdio>
#include <cstring>
#include <string>

#include "device_list.h"
#include "media_log.h"
#include "nimbra_event_handler.h"
#include "nimbra_p2p_plugin.h"

using nimbra::AudioFrame;
using nimbra::DevicePoint;
using nimbra::FrameBytes;
using nimbra::VideoFrame;
using nimbra::host::EncodableMap;
using nimbra::host::EncodableValue;

namespace {

// Assembled byte by byte, so the address needs no alignment and the host's byte order does not
// matter: 0x34 0x12 gives 0x1234.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
  // would run into the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint64_t le64(const uint8_t* p) { return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32; }

// The media head fields the plug-in reads; the payload follows the 48-byte head.
struct MediaHead {
  uint16_t codec;
  uint16_t width;
  uint16_t height;
  // With an ordinary head the announced size, with a large head all the bytes that follow the
  // head.
  uint32_t payloadSize;
  uint64_t timestamp;
  uint8_t flag;
  uint8_t fps;
  uint16_t seq;
};

// False for a frame that is shorter than its head or than the payload its head announces.
bool readMediaHead(const uint8_t* frame, uint32_t size, MediaHead& head) {
  if (!frame || size < AV_HEAD_SIZE) return false;
  head.codec = le16(frame + 6);
  head.width = le16(frame + 8);
  head.height = le16(frame + 10);
  head.timestamp = le64(frame + 16);
  head.flag = frame[24];
  head.fps = frame[25];
  head.seq = le16(frame + 44);
  // Cannot wrap below zero, because a frame shorter than the head was turned away above.
  const uint32_t carried = size - AV_HEAD_SIZE;
  if (std::memcmp(frame, AV_HEAD_MAGIC_LARGE, 4) == 0) {
    // A large head keeps the size where the 16-bit field cannot hold it; what arrived is the
    // payload.
    head.payloadSize = carried;
    return true;
  }
  head.payloadSize = le32(frame + 12);
  // Spare bytes after the payload are accepted: a 148-byte frame carries 100, so it may announce
  // 90 or 100 but not 101.
  return head.payloadSize <= carried;
}

void queueAudio(DevicePoint& point, int32_t kind, uint64_t timestamp, const uint8_t* bytes, uint32_t size) {
  auto record = std::make_unique<AudioFrame>();
  record->kind = kind;
  record->timestamp = timestamp;
  record->size = size;
  record->bytes = FrameBytes(bytes, size);
  // Without memory this one frame is dropped and the queue stays as it was.
  if (!record->bytes.ok()) {
    std::printf("malloc err\n");
    return;
  }
  point.rawAudioQueue.push(std::move(record));
}

void onAudio(DevicePoint& point, const MediaHead& head, const uint8_t* frame, uint32_t size) {
  sendAvEvent(point.deviceId(), AV_TYPE_AUDIO);
  point.audioCodec = head.codec;
  // The event and the codec are updated for each audio frame, but frames are queued for a running
  // worker only, so a paused or stopped one does not pile up old sound.
  if (point.audioWorkerState() != nimbra::kWorkerRunning) return;
  if (head.codec == E_CODECID_AUDIO_AAC) {
    // Kind 0 is kAudioKindAac. The bare payload is queued, because the decode thread puts its own
    // 7-byte ADTS header in front.
    queueAudio(point, 0, head.timestamp, frame + AV_HEAD_SIZE, head.payloadSize);
  } else {
    // The G.711A decoder skips the head itself.
    queueAudio(point, 1, head.timestamp, frame, size);
  }
}

void onVideo(DevicePoint& point, const MediaHead& head, const uint8_t* frame) {
  sendAvEvent(point.deviceId(), AV_TYPE_VIDEO);
  // Stored before the worker check, so createVideo can find the camera's codec even if no frame
  // has been queued yet.
  point.videoCodec = head.codec;
  point.width = head.width;
  point.height = head.height;
  if (point.videoWorkerState() != nimbra::kWorkerRunning) return;
  // The exchange stores the new rate and returns the old one in a single step, so the line is
  // printed on a change and not for every frame.
  if (point.fps.exchange(head.fps) != head.fps) {
    std::printf("%snFPSOfVideo:%u\n", point.deviceId().c_str(), static_cast<unsigned>(head.fps));
  }
  auto record = std::make_unique<VideoFrame>();
  record->frameType = VideoFrame::normaliseType(head.flag);
  record->width = head.width;
  record->height = head.height;
  record->fps = head.fps;
  record->timestamp = head.timestamp;
  record->length = static_cast<int32_t>(head.payloadSize);
  record->seq = head.seq;
  record->codec = head.codec;
  // readMediaHead has kept payloadSize within the bytes that arrived, so this read stays inside
  // the frame.
  record->bytes = FrameBytes(frame + AV_HEAD_SIZE, head.payloadSize);
  if (!record->bytes.ok()) {
    std::printf("new err\n");
    return;
  }
  point.rawVideoQueue.push(std::move(record));
}

EncodableMap messageEvent(const std::string& deviceId, uint32_t type, const std::string& text) {
  return EncodableMap{{EncodableValue("pSN"), EncodableValue(deviceId)},
                      {EncodableValue("nMsgType"), EncodableValue(static_cast<int32_t>(type))},
                      {EncodableValue("pMsg"), EncodableValue(text)}};
}

}  // namespace

int32_t NimbraP2pPlugin::callback_P2P_PCB_RECV_MSG(const char* pSN, uint32_t nMsgType, const uint8_t* pMsg,
                                                   uint32_t nMsgSize, const char* /*pName*/,
                                                   uint32_t /*nSendMode*/, void* /*pUser*/) {
  // A null pSN becomes the empty id, for which getOrCreate returns null. No media object is made
  // then, but connection and focus events still go out, with an empty pSN.
  const std::string id = pSN ? pSN : "";
  // Every camera that reports anything gets its media object.
  DevicePoint* point = nimbra::deviceList().getOrCreate(id);
  // With no message bytes the length counts as zero, so the size check in each case below also
  // covers the null pointer.
  if (!pMsg) nMsgSize = 0;

  switch (nMsgType) {
    case E_MSG_CONNECT_STATE: {
      if (nMsgSize < 5) return 0;  // status and mode
      // The cast brings back the sign: the bytes FF FF FF FF give -1, sent as the text "-1".
      const int32_t status = static_cast<int32_t>(le32(pMsg));
      const uint8_t mode = pMsg[4];
      NLOG_I(nimbra::kTagDefault, "E_MSG_CONNECT_STATE:%s, %d, %d", id.c_str(), E_MSG_CONNECT_STATE, status);
      EncodableMap event = messageEvent(id, nMsgType, std::to_string(status));
      event[EncodableValue("nConnMode")] = EncodableValue(std::to_string(mode));
      msgEventHandler.SendEvent(event);
      return 0;
    }
    case MSG_DEVICE_PARAMS: {
      // Bytes 0 to 11 hold the six values, 12 and 13 the rate, 14 the sample width and 15 the
      // channel count, hence at least 16.
      if (!point || nMsgSize < 16) return 0;
      // Six 16-bit values, then rate, sample width and channel count; passed on as 1, 4, 2, 5, 3, 6.
      const uint16_t values[6] = {le16(pMsg + 0), le16(pMsg + 6), le16(pMsg + 2),
                                  le16(pMsg + 8), le16(pMsg + 4), le16(pMsg + 10)};
      NLOG_I(nimbra::kTagDefault, "E_MSG_DEV_PARAM_SET:%s, %d %d, %d %d, %d %d,", id.c_str(), values[0], values[1],
             values[2], values[3], values[4], values[5]);
      // The audio threads read these values when they create the decoder and open the sound
      // device.
      point->setAudioParams(le16(pMsg + 12), pMsg[14], pMsg[15]);
      point->setDevParams(values);
      return 0;
    }
    case E_MSG_LENS_FOCUS_STATE: {
      if (nMsgSize < 1) return 0;
      NLOG_I(nimbra::kTagDefault, "E_MSG_DBL_SENSOR1_LSFOCUS_GET_RESP:%s, %d", id.c_str(), pMsg[0]);
      msgEventHandler.SendEvent(messageEvent(id, nMsgType, std::to_string(pMsg[0])));
      return 0;
    }
    default:
      return 0;
  }
}

int32_t NimbraP2pPlugin::callback_P2P_PCB_RECV_AV(const char* pSN, const uint8_t* pFrame, uint32_t nFrameSize,
                                                  void* /*pUser*/, uint8_t /*nSendMode*/) {
  DevicePoint* point = nimbra::deviceList().getOrCreate(pSN ? pSN : "");
  if (!point) return 0;
  MediaHead head;
  // Checked before anything looks at head, whose fields may be unset when this returns false.
  if (!readMediaHead(pFrame, nFrameSize, head)) return 0;
  switch (head.codec) {
    case E_CODECID_AUDIO_AAC:
    case E_CODECID_AUDIO_G711A:
      onAudio(*point, head, pFrame, nFrameSize);
      break;
    case E_CODECID_VIDEO_H264:
    case E_CODECID_VIDEO_H265:
      onVideo(*point, head, pFrame);
      break;
    default:
      std::printf("pAV_head->nFlag :%u pAV_head->nCodecType :%u\n", static_cast<unsigned>(head.flag),
                  static_cast<unsigned>(head.codec));
      break;
  }
  return 0;
}
