// "a.b.c.d:port" of a QV_SessionInfo address image, for the test programs' report lines.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>

inline std::string addrText(const uint8_t* image) {
    sockaddr_in a;
    std::memcpy(&a, image, sizeof a);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}
