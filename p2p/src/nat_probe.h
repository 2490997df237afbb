// The NAT type probe: greets the rendezvous servers from one fresh socket and compares the public
// addresses they report, which tells how this host's address translation maps ports. It also
// learns this host's LAN address.
#pragma once

#include "platform.h"

#include <atomic>
#include <cstdint>

// NAT types as the device login reports them to the servers.
enum KORD_NatType : uint8_t {
    NAT_UNKNOWN = 0,         // fewer than two servers answered
    NAT_ANSWER_PORT = 1,     // a server answered from another port than its own
    NAT_CONE = 2,            // every server saw the same public port
    NAT_SYMMETRIC = 3,       // two servers saw different public ports
    NAT_MULTI_ADDRESS = 4,   // two servers saw different public addresses
};

struct KORD_NetProbe {
    uint8_t bFlagServerHello = 0;  // a server's hello answer was matched to a server
    uint8_t bServerAnswered = 0;   // decides whether the LAN address is learnt
    uint8_t nNatType = NAT_UNKNOWN;
    uint32_t MyLanIP = 0;          // this host's LAN address, 0.0.0.0 until learnt
    uint32_t MyWanIP = 0;          // the first public address a server reported
};

// Runs the probe from a socket bound to port (0: a random one). Returns 0 (findings in *out and
// in the global network facts) or QV_ERR_BIND when no port can be bound.
int KORD__DoNetWorkDetect(KORD_NetProbe* out, uint16_t port, const NetAddr servers[3]);

// The probe as a connect or listen runs it: at most once a day, and never two at a time (a caller
// that finds another probe running goes on without). Returns 0 or the probe's error.
int KORD_ProbeIfDue(uint16_t port, const NetAddr servers[3]);

// Binds skt to a random port from 10000 to 29999, at most 1000 tries, each drawn from the secure
// random source. De-initialisation, or *abort (may be null), ends it before a further try.
// Returns the bound port or -1.
int KORD_BindRandomPort(int skt, const std::atomic<uint8_t>* abort);
