/*
 * Binds loopback sockets and opens sessions on them with no handshake, and makes repeatable test
 * bytes. In a pair both sockets are bound before either session opens, because each session is
 * given the other's port.
 */
#include "session_pair.h"

#include "channel.h"
#include "loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <stdexcept>

int openSessionToward(uint16_t peerPort, uint8_t algo, uint8_t bDevice, uint16_t* myPort)
{
    uint16_t port = 0;
    const int fd = bindLoopbackSocket(&port);
    if (myPort)
        *myPort = port;
    return KORD_OpenSession(fd, MakeAddr(MakeIp(127, 0, 0, 1), peerPort), algo, bDevice);
}

SessionPair openSessionPair(uint8_t algo)
{
    uint16_t pa = 0, pb = 0;
    const int fa = bindLoopbackSocket(&pa);
    const int fb = bindLoopbackSocket(&pb);
    SessionPair p;
    p.a = KORD_OpenSession(fa, MakeAddr(MakeIp(127, 0, 0, 1), pb), algo, 0);
    p.b = KORD_OpenSession(fb, MakeAddr(MakeIp(127, 0, 0, 1), pa), algo, 1);
    return p;
}

std::vector<uint8_t> seededBytes(size_t n, uint32_t seed)
{
    // The same n and seed give the same bytes, so a checker can rebuild what was sent.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}
