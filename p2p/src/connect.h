// The connect procedure and the listening side: how a session record goes from free to open.
#pragma once

#include <cstdint>

constexpr char kIdentityPrefix[] = "nmq";

// Opens a session to did; the handle or a QV_ERR code. Runs on the caller's thread until the
// attempt has ended (at most about 12 s, plus a NAT probe when one is due).
int KORD_Connect_Do(const char* prefix, const char* did, uint16_t port, uint32_t timeoutSec, uint32_t flag,
                    const char* localIpOfDev);

// Writes a session's addresses, role and mode to the trace sink.
void KORD_SessionTrace(int h);
