// The relay-node role (relay.cpp). Started by the handshake receiver on a server's request, only
// where the role is enabled; nothing in the library enables it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t kRelayPortLow = 2000;
constexpr uint16_t kRelayPortHigh = 8999;

// The node thread, started with the handle of the session whose server asked for it.
void KORD_thread_SuperDevice(int h);

// Descrambles a scrambled login acknowledgement into out (capacity inLen + 4). -1 when the input
// fails the check.
int KORD_Descramble(const uint8_t* in, size_t inLen, uint8_t* out, size_t outCap);
