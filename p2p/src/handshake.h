// The handshake receiver of a session in set-up (see session.h for starting and stopping it).
#pragma once

#include "platform.h"

#include <cstdint>

struct KORD_WireMsg;

// Thread entry: serves the session until it connects or bStopProto is set.
void KORD_thread_recv_Proto(int h);

// Handles one decoded message that reached session h from `from` (one step of the receiver;
// also used by tests to drive the receiver without a network).
void KORD_HandleProto(int h, const KORD_WireMsg& m, const NetAddr& from);

// Message types that only a session's own rendezvous servers may send, and those that only a
// relay the session knows may send.
bool KORD_IsServerMessage(uint8_t type);
bool KORD_IsRelayMessage(uint8_t type);

// The ports a punch-to fans out over: three either side of port, within 0 .. 65535.
void KORD_PunchPortRange(uint16_t port, uint32_t* low, uint32_t* high);
