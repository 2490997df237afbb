// libFuzzer target: the message decoder must never read past a datagram, whatever arrives, and
// everything it accepts must satisfy the receive rule and the type's layout.
#include "wire.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t limit : {kMaxPayloadProto, kMaxPayloadChannel}) {
        KORD_WireMsg m;
        if (Wire_Decode(data, size, limit, &m) != WIRE_OK)
            continue;
        if (size != kHeadSize + m.len || m.len > limit || Wire_MinPayload(m.type) < 0 ||
            m.len < size_t(Wire_MinPayload(m.type)))
            std::abort();
        // Touch every field the decoder points at, so that the sanitizer sees any overrun.
        volatile uint32_t sink = 0;
        for (int i = 0; i < m.relayCount; ++i)
            sink = sink + m.Relay(i).ip;
        for (int i = 0; i < m.ackCount; ++i)
            sink = sink + m.AckIndex(i);
        for (int i = 0; i < m.dataLen; ++i)
            sink = sink + m.data[i];
        if (m.did)
            for (int i = 0; i < (m.type == MSG_P2P_REQ ? 60 : 64); ++i)
                sink = sink + m.did[i];
        if (m.prefix)
            for (int i = 0; i < 8; ++i)
                sink = sink + m.prefix[i];
    }
    return 0;
}
