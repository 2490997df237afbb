// Sessions over loopback for the channel tests, opened with the library's internal hook on
// sockets the test binds itself (no handshake involved).
#pragma once

#include "loopback_socket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Opens a session on a fresh socket toward 127.0.0.1:peerPort; algo is the variant the peer
// "announced" (0 origin, else paced). Returns the handle; *myPort receives the session's port.
int openSessionToward(uint16_t peerPort, uint8_t algo, uint8_t bDevice, uint16_t* myPort);

struct SessionPair {
    int a = -1, b = -1;
};
// Two sessions of this process talking to each other.
SessionPair openSessionPair(uint8_t algo);

std::vector<uint8_t> seededBytes(size_t n, uint32_t seed);
