// One sender per message type: builds the datagram (wire.h) and sends it once from the given
// socket, without waiting and without retry. Returns the bytes the socket accepted or a negative
// value; a failure is only traced. Senders whose destination may be unset (a missing second or
// third server, an unknown relay) send nothing and return -1 when its IPv4 address is 0.
#pragma once

#include "platform.h"

#include <cstddef>
#include <cstdint>

struct KORD_Session;

int KORD_Send_MSG_HELLO(int skt, const NetAddr& to);
int KORD_Send_MSG_DEV_LGN_CRC(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                              uint8_t natType, const NetAddr& local);
int KORD_Send_MSG_P2P_REQ(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                          uint8_t fast, const NetAddr& local);
int KORD_Send_MSG_RLY_HELLO(int skt, const NetAddr& to);
int KORD_Send_MSG_RLY_HELLO_ACK(int skt, const NetAddr& to);
int KORD_Send_MSG_RLY_REQ(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                          const NetAddr& relay, uint32_t magic);
int KORD_Send_MSG_RLY_PORT(int skt, const NetAddr& to);
int KORD_Send_MSG_RLY_PORT_ACK(int skt, const NetAddr& to, uint32_t magic, uint16_t port);
int KORD_Send_MSG_RLY_PKT(int skt, const NetAddr& to, uint32_t magic, const char* prefix, uint32_t serial,
                          const char* did, uint8_t bDevice, uint8_t drwAlgo);
int KORD_Send_MSG_RLY_P2P_RDY_NOTIF(int skt, const NetAddr& to, uint32_t magic, const char* prefix, uint32_t serial,
                                    const char* did);
int KORD_Send_MSG_PUNCH_PKT(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                            uint8_t drwAlgo, uint8_t role);
int KORD_Send_MSG_PUNCH_PKT_DMCAST(int skt, const NetAddr& to, const char* prefix, uint32_t serial,
                                   const char* did, uint8_t drwAlgo, uint8_t role);
int KORD_Send_MSG_P2P_RDY(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                          uint8_t drwAlgo, uint8_t role);
int KORD_Send_MSG_RLY_RDY(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did,
                          uint8_t drwAlgo, uint8_t role);
int KORD_Send_MSG_LAN_SEARCH_MULTICAST(int skt, const NetAddr& to, const char* prefix, uint32_t serial,
                                       const char* did);
// To ipText (dotted IPv4) port 32108; -1 when the text is not an address.
int KORD_Send_MSG_LAN_SEARCH(int skt, const char* ipText);
int KORD_Send_MSG_LIST_REQ1(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did);
int KORD_Send_MSG_SDEV_LGN_CRC(int skt, const NetAddr& to, const char* prefix, uint32_t serial, const char* did);
int KORD_Send_MSG_DRW(int skt, const NetAddr& to, uint8_t channel, uint16_t index, const void* data, size_t len);
int KORD_Send_MSG_DRW_ACK(int skt, const NetAddr& to, uint8_t channel, const uint16_t* indexes, uint16_t count);
int KORD_Send_MSG_ALIVE(int skt, const NetAddr& to);
int KORD_Send_MSG_ALIVE_ACK(int skt, const NetAddr& to);
int KORD_Send_MSG_ALIVE_EX(int skt, const NetAddr& to, uint8_t role);
// The answer to MSG_ALIVE_EX: a MSG_ALIVE_ACK (0xE1) that carries the answering side's role.
int KORD_Send_MSG_ALIVE_EX_ACK(int skt, const NetAddr& to, uint8_t role);
int KORD_Send_MSG_CLOSE(int skt, const NetAddr& to);

// Shorthands with a session's identity (szPrefix, nSerial, DID).
int KORD_SendPeerPacket(const KORD_Session& s, uint8_t type, const NetAddr& to, uint8_t role);

constexpr uint16_t kLanSearchPort = 32108;
constexpr uint16_t kMulticastDevicePort = 32107;
constexpr uint16_t kMulticastClientPort = 32106;
constexpr uint32_t kMulticastGroup = MakeIp(239, 0, 0, 200);
