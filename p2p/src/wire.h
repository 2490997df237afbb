// The UDP message format: the 4-byte head, the socket-address and identity blocks, a builder for
// every message the library sends and one checked decoder for everything it receives.
// Pure byte work, no sockets: the senders in send.h put the built datagrams on the wire.
//
// Byte order: payload integers are big-endian, except inside socket addresses (family
// big-endian, port little-endian, IPv4 octets last first) and the serial of
// MSG_LAN_SEARCH_MULTICAST (little-endian).
#pragma once

#include "platform.h"

#include <cstddef>
#include <cstdint>

enum KORD_MsgType : uint8_t {
    MSG_HELLO = 0x00,
    MSG_HELLO_ACK = 0x01,
    MSG_HELLO_TO = 0x02,
    MSG_HELLO_TO_ACK = 0x03,
    MSG_DEV_LGN_ACK = 0x11,
    MSG_DEV_LGN_CRC = 0x12,
    MSG_DEV_LGN_ACK_CRC = 0x13,
    MSG_P2P_REQ = 0x20,
    MSG_P2P_REQ_ACK = 0x21,
    MSG_LAN_SEARCH = 0x30,
    MSG_LAN_SEARCH_MULTICAST = 0x32,
    MSG_PUNCH_TO = 0x40,
    MSG_PUNCH_PKT = 0x41,
    MSG_P2P_RDY = 0x42,
    MSG_PUNCH_PKT_DMCAST = 0x43,
    MSG_LIST_REQ1 = 0x67,
    MSG_LIST_REQ_ACK = 0x69,
    MSG_RLY_HELLO = 0x70,
    MSG_RLY_HELLO_ACK = 0x71,
    MSG_RLY_PORT = 0x72,
    MSG_RLY_PORT_ACK = 0x73,
    MSG_RLY_P2P_RDY_NOTIF = 0x74,
    MSG_RLY_REQ = 0x80,
    MSG_RLY_REQ_ACK = 0x81,
    MSG_RLY_TO = 0x82,
    MSG_RLY_PKT = 0x83,
    MSG_RLY_RDY = 0x84,
    MSG_SDEV_RUN = 0x90,
    MSG_SDEV_LGN_ACK = 0x91,
    MSG_SDEV_LGN_CRC = 0x92,
    MSG_DRW = 0xD0,
    MSG_DRW_ACK = 0xD1,
    MSG_ALIVE = 0xE0,
    MSG_ALIVE_ACK = 0xE1,
    MSG_ALIVE_EX = 0xE2,
    MSG_ALIVE_EX_ACK = 0xE3,
    MSG_CLOSE = 0xF0,
};

constexpr uint8_t kWireMagic = 0xF1;
constexpr size_t kHeadSize = 4;
constexpr size_t kAddrSize = 16;
constexpr size_t kIdentitySize = 76;   // prefix 8, serial 4, device id 64
constexpr size_t kPeerPacketSize = 88; // identity block and handshake tail
constexpr size_t kPrefixSize = 8;
constexpr size_t kDidSize = 64;
constexpr uint8_t kDrwSubType = 0xD1;
constexpr size_t kDrwMaxData = 1024;      // what this side sends per packet
constexpr size_t kDrwMaxDataIn = 1432;    // what it accepts from a peer
constexpr uint16_t kDrwMaxAckCount = 81;

// Largest payloads the receivers take: handshake and probe, and the channel threads.
constexpr size_t kMaxPayloadProto = 1280;
constexpr size_t kMaxPayloadChannel = 1600;
// Receive buffers.
constexpr size_t kRecvBufProto = 1440;
constexpr size_t kRecvBufChannel = 1440;

// Largest datagram any builder makes (a full data packet).
constexpr size_t kMaxBuiltDatagram = kHeadSize + 4 + kDrwMaxDataIn;

constexpr uint8_t kLibVersion[3] = {3, 0, 11};

// --- the blocks shared by many messages ---
void Wire_PutAddr(uint8_t* p, const NetAddr& a);
NetAddr Wire_GetAddr(const uint8_t* p);
// The 76-byte identity block: prefix (cut to 7), serial big-endian, device id (cut to 63).
void Wire_PutIdentity(uint8_t* p, const char* prefix, uint32_t serial, const char* did);

// --- builders: write the whole datagram into out (kMaxBuiltDatagram bytes suffice) and return
// its size. Texts are cut to their field size less one. ---
size_t Wire_Head(uint8_t* out, uint8_t type, size_t payloadLen);  // head only; returns 4
size_t Wire_Empty(uint8_t* out, uint8_t type);  // HELLO, HELLO_TO_ACK, LAN_SEARCH, RLY_HELLO(_ACK), RLY_PORT, ALIVE, ALIVE_ACK, CLOSE
size_t Wire_HelloAck(uint8_t* out, const NetAddr& pub);
size_t Wire_HelloTo(uint8_t* out, const NetAddr& a, const NetAddr& b);
size_t Wire_DevLgnCrc(uint8_t* out, const char* prefix, uint32_t serial, const char* did, uint8_t natType,
                      const NetAddr& local);
size_t Wire_Result(uint8_t* out, uint8_t type, int8_t result);  // DEV_LGN_ACK(_CRC), P2P_REQ_ACK
size_t Wire_P2PReq(uint8_t* out, const char* prefix, uint32_t serial, const char* did, uint8_t fast,
                   const NetAddr& local);
size_t Wire_LanSearchMulticast(uint8_t* out, const char* prefix, uint32_t serial, const char* did);
size_t Wire_Addr(uint8_t* out, uint8_t type, const NetAddr& a);  // PUNCH_TO, SDEV_LGN_ACK
// PUNCH_PKT, P2P_RDY, PUNCH_PKT_DMCAST, RLY_RDY: identity block and handshake tail.
size_t Wire_PeerPacket(uint8_t* out, uint8_t type, const char* prefix, uint32_t serial, const char* did,
                       uint8_t drwAlgo, uint8_t role);
size_t Wire_Identity(uint8_t* out, uint8_t type, const char* prefix, uint32_t serial, const char* did);  // LIST_REQ1
size_t Wire_ListReqAck(uint8_t* out, const NetAddr* relays, int8_t count);
size_t Wire_RlyPortAck(uint8_t* out, uint32_t magic, uint16_t port);
size_t Wire_RlyP2PRdyNotif(uint8_t* out, uint32_t magic, const char* prefix, uint32_t serial, const char* did);
size_t Wire_RlyReq(uint8_t* out, const char* prefix, uint32_t serial, const char* did, const NetAddr& relay,
                   uint32_t magic);
size_t Wire_RlyTo(uint8_t* out, const NetAddr& relay, uint32_t magic);
size_t Wire_RlyPkt(uint8_t* out, uint32_t magic, const char* prefix, uint32_t serial, const char* did,
                   uint8_t bDevice, uint8_t drwAlgo);
size_t Wire_SdevLgnCrc(uint8_t* out, const char* prefix, uint32_t serial, const char* did);
// Channel data: data is 1 .. kDrwMaxDataIn bytes (the caller keeps to kDrwMaxData when sending).
size_t Wire_Drw(uint8_t* out, uint8_t channel, uint16_t index, const void* data, size_t len);
size_t Wire_DrwAck(uint8_t* out, uint8_t channel, const uint16_t* indexes, uint16_t count);
size_t Wire_Role(uint8_t* out, uint8_t type, uint8_t role);  // ALIVE_EX, ALIVE_ACK/ALIVE_EX_ACK with role

// --- decoding ---
enum KORD_DecodeResult : int {
    WIRE_OK = 0,
    WIRE_TOO_SHORT = -1,    // shorter than a head
    WIRE_BAD_MAGIC = -2,
    WIRE_BAD_LENGTH = -3,   // length field is not the datagram's size less 4
    WIRE_TOO_LONG = -4,     // payload over the receiver's limit
    WIRE_UNKNOWN_TYPE = -5,
    WIRE_SHORT_PAYLOAD = -6,// payload shorter than the type's layout
    WIRE_BAD_COUNT = -7,    // a list or acknowledgement count that does not fit the payload
};

// One received message with every field of its type taken out. Only the fields of msg.type are
// set; pointers point into the datagram that was decoded.
struct KORD_WireMsg {
    uint8_t type = 0;
    uint16_t len = 0;                 // payload length
    const uint8_t* payload = nullptr;

    NetAddr addr[2]{};   // HELLO_ACK, PUNCH_TO, SDEV_LGN_ACK: [0]; HELLO_TO: [0],[1];
                         // P2P_REQ, DEV_LGN_CRC: local [0]; RLY_REQ, RLY_TO: relay [0]
    int8_t result = 0;   // DEV_LGN_ACK, DEV_LGN_ACK_CRC, P2P_REQ_ACK

    // Identity (raw fields, compared byte for byte). Set for every type that carries one.
    const uint8_t* prefix = nullptr;  // 8 bytes
    const uint8_t* did = nullptr;     // 64 bytes (60 in P2P_REQ)
    uint32_t serial = 0;

    uint8_t drwAlgo = 0;  // peer packets (0 unless the payload is longer than 76), LAN_SEARCH_MULTICAST, RLY_PKT
    uint8_t role = 0;     // peer packets, ALIVE_EX, ALIVE_EX_ACK, ALIVE_ACK with role
    uint8_t hasRole = 0;  // ALIVE_ACK: 1 when it carried the 4-byte role payload
    uint8_t bDevice = 0;  // RLY_PKT
    uint8_t fast = 0;     // P2P_REQ
    uint8_t natType = 0;  // DEV_LGN_CRC
    uint32_t magic = 0;   // RLY_PORT_ACK, RLY_P2P_RDY_NOTIF, RLY_REQ, RLY_TO, RLY_PKT
    uint16_t port = 0;    // RLY_PORT_ACK

    int relayCount = 0;                 // LIST_REQ_ACK: 0 when the count byte is 0 or negative
    const uint8_t* relays = nullptr;    // relayCount socket addresses (Wire_GetAddr)

    uint8_t channel = 0;               // DRW, DRW_ACK
    uint16_t index = 0;                // DRW
    uint8_t subType = 0;               // DRW, DRW_ACK
    const uint8_t* data = nullptr;     // DRW: len - 4 bytes (0 when the payload is exactly 4)
    uint16_t dataLen = 0;
    uint16_t ackCount = 0;             // DRW_ACK
    const uint8_t* ackIndexes = nullptr;

    NetAddr Relay(int i) const { return Wire_GetAddr(relays + 16 * i); }
    uint16_t AckIndex(int i) const;
};

// Checks the receive rule (0xF1, length field = size - 4, payload at most maxPayload), the type
// and the type's layout, and takes the fields out. Nothing is read past size.
int Wire_Decode(const uint8_t* dgram, size_t size, size_t maxPayload, KORD_WireMsg* msg);

// Payload layout of a type: the least payload a receiver accepts, or -1 for an unknown type.
int Wire_MinPayload(uint8_t type);
