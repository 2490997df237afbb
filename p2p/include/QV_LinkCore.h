/*
 * QV_LinkCore: peer-to-peer UDP sessions to devices through rendezvous servers, with hole
 * punching, relay fall-back, LAN and multicast discovery and four reliable byte channels per
 * session. Plain C interface; every export returns 0, a session handle or a byte count on
 * success and a negative QV_ERR code on failure.
 */
#ifndef QV_LINKCORE_H
#define QV_LINKCORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QV_LINKCORE_BUILD)
#define QV_API __attribute__((visibility("default")))
#else
#define QV_API
#endif

/* Result codes. The values -2, -7, -10, -15 and -22 are not used. */
typedef enum QV_ERR {
    QV_ERR_NOT_INIT = -1,         /* the library is not initialised */
    QV_ERR_TIMEOUT = -3,          /* no session within the request loop; a read ended with no data */
    QV_ERR_BAD_ID = -4,           /* prefix or device id too long, or the server refused the id */
    QV_ERR_BAD_ARG = -5,          /* a required pointer or number is missing, or a value is not allowed */
    QV_ERR_OFFLINE = -6,          /* the device is not reachable */
    QV_ERR_REFUSED = -8,          /* a rendezvous server refused the request */
    QV_ERR_LOGIN_REFUSED = -9,    /* listen: the server refused the device login */
    QV_ERR_BAD_HANDLE = -11,      /* handle outside 0..127, or a free record */
    QV_ERR_PEER_CLOSED = -12,     /* the session was closed by the peer */
    QV_ERR_IDLE_TIMEOUT = -13,    /* the session was closed because the peer fell silent */
    QV_ERR_LOCAL_CLOSED = -14,    /* the session was closed by this side */
    QV_ERR_LISTEN_BROKEN = -16,   /* a listen was stopped */
    QV_ERR_NO_SESSION = -17,      /* all session records are in use */
    QV_ERR_BIND = -18,            /* the session's UDP socket could not be created or bound */
    QV_ERR_CONNECT_BROKEN = -19,  /* a connect was stopped */
    QV_ERR_NO_MEMORY = -20,       /* the session was closed for lack of memory */
    QV_ERR_BUFFER_FULL = -21,     /* a write does not fit the send queue; nothing of it was queued */
    QV_ERR_FRAME_TOO_BIG = -23,   /* a framed read met a frame larger than the caller's buffer */
    QV_ERR_NO_SERVER = -24,       /* no rendezvous servers are registered for the device id */
    QV_ERR_SOCKET = -25           /* listen: a socket could not be created */
} QV_ERR;

/* Number of session records; handles are 0 .. QV_MAX_SESSIONS - 1. */
#define QV_MAX_SESSIONS 128

/* Connect-mode bits (nFlag of QV_Connect; bits 24 and 25 also in QV_Listen's nFlagAndTimeout). */
typedef enum QV_CONNECT_FLAGS {
    QV_CONNECT_LAN = 0x1,              /* search the LAN (unicast to the given address, else broadcast) */
    QV_CONNECT_P2P = 0x2,              /* ask the rendezvous servers to arrange hole punching */
    QV_CONNECT_RELAY = 0x4,            /* run the relay procedure */
    QV_CONNECT_FAST = 0x1000000,       /* fast request loop, no NAT probe */
    QV_CONNECT_MULTICAST = 0x2000000   /* multicast discovery to 239.0.0.200:32107 */
} QV_CONNECT_FLAGS;

/* Channels of a session. */
#define QV_CHANNEL_MAIN 0
#define QV_CHANNEL_DATA 1
#define QV_CHANNEL_COUNT 4

/* Version 3.0.11.0, one byte per part from the top. */
#define QV_API_VERSION 0x03000B00u

/* What QV_CheckSessionInfo reports about a session. 128 bytes; the layout is fixed.
 * The three addresses are in the platform's struct sockaddr_in form: family 2, port and
 * address in network byte order, eight zero bytes. */
typedef struct QV_SessionInfo {
    int32_t skt;               /* 0: the session's UDP socket */
    uint8_t bDevice;           /* 4: 1 = this side listened, 0 = it connected */
    uint8_t bRelay;            /* 5: 1 = relayed, 0 = direct */
    uint8_t reserved1[2];      /* 6 */
    uint32_t nConnectedSec;    /* 8: seconds since the session connected */
    uint8_t reserved2[4];      /* 12 */
    uint8_t RemoteAddr[16];    /* 16: the peer (or the relay) */
    uint8_t MyLocalAddr[16];   /* 32: this side's LAN address and port */
    uint8_t MyWanAddr[16];     /* 48: this side's public address and port */
    char DID[64];              /* 64: the device id, NUL-terminated */
} QV_SessionInfo;

#ifdef __cplusplus
static_assert(sizeof(QV_SessionInfo) == 128, "QV_SessionInfo crosses the library boundary");
#else
_Static_assert(sizeof(QV_SessionInfo) == 128, "QV_SessionInfo crosses the library boundary");
#endif

/* Lifecycle, version and diagnostics. */
QV_API uint32_t QV_GetAPIVersion(void);
QV_API int32_t QV_Initialize(void);
QV_API int32_t QV_DeInitialize(void);
QV_API void QV_SetLogPath(const char* pPath);
QV_API void QV_DebugTrace(const char* pFormat, ...);
QV_API int32_t QV_testStart(const char* pServArea);
QV_API int32_t QV_testStop(void);

/* Rendezvous servers of a device: up to three dotted IPv4 addresses, comma-separated. */
QV_API int32_t QV_SetServInfo(const char* pDID, const char* pServList);

/* Sessions. */
QV_API int32_t QV_Connect(const char* pDID, uint16_t nLocalPort, uint32_t nTimeoutSec, uint32_t nFlag,
                          const char* pLocalIpOfDev);
QV_API int32_t QV_CheckSessionInfo(int32_t nSession, QV_SessionInfo* pInfo);
QV_API int32_t QV_Connect_Break_By(const char* pDID);
QV_API int32_t QV_Listen(const char* pDID, uint16_t nLocalPort, uint32_t nFlagAndTimeout);
QV_API void QV_ListenBreak(void);
QV_API int32_t QV_Close(int32_t nSession);

/* Channel streams. Lengths in/out: *pLen is the buffer size on entry, the bytes delivered on return. */
QV_API int32_t QV_Send(int32_t nSession, const void* pData, uint32_t nLen, uint8_t nSendType);
QV_API int32_t QV_SendWithChannel(int32_t nSession, uint8_t nChannel, const void* pData, int32_t nLen);
QV_API int32_t QV_Recv(int32_t nSession, void* pBuf, int32_t* pLen, uint32_t nTimeoutSec, uint8_t* pType);
QV_API int32_t QV_Recv2(int32_t nSession, void* pBuf, int32_t* pLen, uint32_t nTimeoutMs);
QV_API int32_t QV_RecvWithChannel(int32_t nSession, uint8_t nChannel, void* pBuf, int32_t* pLen,
                                  uint32_t nTimeoutMs, uint8_t* pType);
QV_API int32_t QV_GetP2PBufSizeUsed(int32_t nSession, int32_t bRead);
QV_API int32_t QV_GetP2PBufSizeUsedWithChannel(int32_t nSession, uint8_t nChannel, int32_t bRead);
/* For a reader that serves many sessions: waits up to nTimeoutMs until any session received channel
   data after *pCount was taken, then stores the current count in *pCount (start from 0). 1 when data
   arrived, 0 on time-out, or an error code. */
QV_API int32_t QV_WaitForData(uint32_t* pCount, uint32_t nTimeoutMs);

#ifdef __cplusplus
}
#endif

#endif /* QV_LINKCORE_H */
