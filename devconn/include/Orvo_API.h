/* Public header of the device connection library (libOrvo_API): one connection per camera on top
 * of the P2P session library, with token authentication, RC4 payload encryption, message and media
 * framing, a data channel, LAN device search and an MD5 helper.
 *
 * Framing on channel 0 of a camera's session: every device message starts with a 48-byte
 * MSG_HEAD, every media frame with a 48-byte AV_HEAD. All fields are little-endian and the
 * structures are packed, so a head can be read straight out of a received buffer on a
 * little-endian host (copy it out first when the buffer may be unaligned).
 */
#ifndef ORVO_API_H
#define ORVO_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MSG_HEAD_MAGIC "HH01"
#define AV_HEAD_MAGIC "HH02"
/* Same layout as "HH02", but the payload size is the 32-bit value at offset 8. */
#define AV_HEAD_MAGIC_LARGE "HH03"

#define MSG_HEAD_SIZE 48
#define AV_HEAD_SIZE 48
#define HEAD_NAME_SIZE 18

/* nSendMode written by the library when it frames a message or a media frame. */
#define SEND_MODE_FRAMED 127

/* nCodecType of AV_HEAD */
typedef enum {
  E_CODECID_VIDEO_H264 = 2,
  E_CODECID_VIDEO_H265 = 3,
  E_CODECID_AUDIO_G711A = 0x102,
  E_CODECID_AUDIO_AAC = 0x103
} E_CODECID;

/* nFlag of AV_HEAD: 0 is a key frame, 1 and 2 are other frame types. */
#define AV_FRAME_FLAG_KEY 0

#pragma pack(push, 1)

typedef struct {
  char magic[4];              /* "HH01" */
  uint8_t nEncryMethodOfMsg;  /* sender's option, informational */
  uint8_t nEncryMethodOfAV;   /* sender's option, informational */
  uint16_t nMsgType;
  int32_t nDataSize;          /* payload bytes behind the head */
  char szName[HEAD_NAME_SIZE]; /* zero-padded, not terminated when all 18 bytes are used */
  uint8_t nSendMode;
  uint8_t reserved[17];
} MSG_HEAD;

typedef struct {
  char magic[4];              /* "HH02" or "HH03" */
  uint8_t nSendMode;
  uint8_t reserved1;
  uint16_t nCodecType;        /* E_CODECID */
  uint16_t nWidth;
  uint16_t nHeight;
  uint32_t nDataSize;         /* payload bytes behind the head ("HH02") */
  uint64_t nTimeStamp;        /* milliseconds */
  uint8_t nFlag;              /* frame type */
  uint8_t nFPSOfVideo;
  char szName[HEAD_NAME_SIZE];
  uint16_t nSeq;
  uint8_t reserved2[2];
} AV_HEAD;

#pragma pack(pop)

#ifndef __cplusplus
#define static_assert _Static_assert
#endif
static_assert(sizeof(MSG_HEAD) == MSG_HEAD_SIZE, "MSG_HEAD is 48 bytes");
static_assert(offsetof(MSG_HEAD, nSendMode) == 30, "MSG_HEAD layout");
static_assert(sizeof(AV_HEAD) == AV_HEAD_SIZE, "AV_HEAD is 48 bytes");
static_assert(offsetof(AV_HEAD, nTimeStamp) == 16, "AV_HEAD layout");
static_assert(offsetof(AV_HEAD, nSeq) == 44, "AV_HEAD layout");

/* ---- Library interface ------------------------------------------------------------------- */

#if defined(ORVO_API_BUILD)
#define ORVO_API __attribute__((visibility("default")))
#else
#define ORVO_API
#endif

/* Receive buffer per camera; a frame (head included) larger than this is skipped. */
#define MAX_AV_BUF 524288

/* Message types the library and the plug-in exchange with a camera. */
#define MSG_DEVICE_PARAMS 149
#define MSG_AUTH_REQ 150
#define MSG_AUTH_RESP 151
#define E_MSG_CONNECT_STATE 153
#define E_MSG_AV_FRAME_TO_DEVICE 266
#define E_MSG_LENS_FOCUS_STATE 279

/* Status codes of ConnStatus.nStatus (message 153). */
typedef enum {
  E_CONN_STATUS_CONNECTING = 1,
  E_CONN_STATUS_WRONG_TOKEN = 2,
  E_CONN_STATUS_OFFLINE = 4,
  E_CONN_STATUS_FAILED = 5,
  E_CONN_STATUS_DISCONNECTED = 6,
  E_CONN_STATUS_CONNECTED = 10
} E_CONN_STATUS;

/* Connection modes of ConnStatus.nConnMode. */
typedef enum { E_CONN_MODE_NONE = 0, E_CONN_MODE_P2P = 1, E_CONN_MODE_RELAY = 2 } E_CONN_MODE;

/* Results of the exports (negative = error). QV_ERR codes of the P2P library pass through. */
typedef enum {
  APP_ERR_NOT_INIT = -201,
  APP_ERR_BAD_ARG = -202,
  APP_ERR_NOT_CONNECTED = -204,
  APP_ERR_ALREADY_CONNECTED = -205,
  APP_ERR_LAN_NOT_INIT = -1000,
  APP_ERR_LAN_NO_SOCKET = -1006
} APP_ERR;

/* Device messages and status reports. pName points at the head's 18-byte szName (not always
 * terminated); for a status report nMsgType is 153, pMsg a ConnStatus, pName null, nSendMode 127. */
typedef int32_t (*P2P_PCB_RECV_MSG)(const char* pSN, uint32_t nMsgType, const uint8_t* pMsg, uint32_t nMsgSize,
                                    const char* pName, uint32_t nSendMode, void* pUser);
/* Media frames (AV_HEAD + payload, nSendMode 127) and raw frames (payload only, last argument
 * the frame's type byte). The buffer is valid only during the call. */
typedef int32_t (*P2P_PCB_RECV_AV)(const char* pSN, const uint8_t* pFrame, uint32_t nFrameSize, void* pUser,
                                   uint8_t nSendMode);
/* LAN search: the 272-byte device record, its size and the caller's value. */
typedef void (*LAN_SEARCH_CALLBACK)(const uint8_t* pRecord, uint64_t nSize, uint64_t nUser);

#define LAN_SEARCH_RECORD_SIZE 272

#pragma pack(push, 1)

/* Options that APP_init copies; 40 bytes. */
typedef struct {
  uint8_t bAutoReconnect;    /* stored, never acted on: the library does not reconnect by itself */
  uint8_t nEncryMethodOfMsg; /* 1 = message payloads are RC4-encrypted */
  uint8_t nEncryMethodOfAV;  /* 1 = media payloads and channel-1 data are RC4-encrypted */
  uint8_t reserved[5];
  P2P_PCB_RECV_MSG pfnRecvMsg;
  void* pMsgUser;
  P2P_PCB_RECV_AV pfnRecvAV;
  void* pAVUser;
} AppOptions;

/* Payload of a status report; 56 bytes. */
typedef struct {
  int32_t nStatus;   /* E_CONN_STATUS, or a code a device sent itself */
  uint8_t nConnMode; /* E_CONN_MODE */
  uint8_t zero[51];
} ConnStatus;

#pragma pack(pop)

static_assert(sizeof(AppOptions) == 40, "AppOptions is 40 bytes");
static_assert(sizeof(ConnStatus) == 56, "ConnStatus is 56 bytes");

ORVO_API int32_t APP_getAPIVersion(void);
ORVO_API int32_t APP_init(const AppOptions* pOptions);
ORVO_API void APP_uninit(void);
ORVO_API int32_t APP_setServInfo(const char* pSN, const char* pServers);
/* pAuth: 32-byte ConnectAuthBlock, byte 24 non-zero = authenticate after connecting. */
ORVO_API int32_t APP_connect(const char* pSN, const uint8_t* pKey, int32_t nKeyLen, const uint8_t* pAuth,
                             uint32_t nFlag, const char* pLocalIpOfDev);
ORVO_API int32_t APP_disconnect(const char* pSN);
/* nSendMode 127 frames the payload with MSG_HEAD (type 266: pData is a whole media frame whose head
 * the library completes in place); 0 and 1 send the bytes behind the P2P library's 4-byte head. */
ORVO_API int32_t APP_send(const char* pSN, const char* pName, uint32_t nMsgType, uint8_t* pData,
                          int32_t nDataSize, uint8_t nSendMode);
ORVO_API int32_t APPT_send(const char* pSN, const uint8_t* pData, uint32_t nDataSize, uint8_t nType);
/* With pBuf, pLen and nTimeout all zero: the count of unread channel-1 bytes. */
ORVO_API int32_t APPT_recv(const char* pSN, uint8_t* pBuf, int32_t* pLen, int32_t nTimeout, uint8_t* pType);
ORVO_API int32_t APP_LANSearchStart(LAN_SEARCH_CALLBACK pCallback, uint64_t nUser);
ORVO_API int32_t APP_LANSearchStop(void);
/* MD5 (RFC 1321) of nLen bytes into 16 raw bytes; -1 for a null pointer or a negative length. */
ORVO_API int32_t UTI_md5(const uint8_t* pData, int32_t nLen, uint8_t* pOut);
ORVO_API int32_t testStart(const char* pServArea);
ORVO_API int32_t testStop(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ORVO_API_H */
