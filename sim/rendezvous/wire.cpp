/*
 * Splits a UDP datagram into type and payload, builds one from them, and converts the fixed fields
 * inside a payload. parse and build agree on the head, so what build writes for a payload of up to
 * 65535 bytes parses back the same. The field functions take bare pointers without a size, so the
 * caller must make sure the field fits.
 */
#include "wire.h"

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>

namespace rvsim {

std::optional<Datagram> parse(const uint8_t* data, size_t size) {
    if (size < kHeadSize || data[0] != kHeadMagic) return std::nullopt;
    const size_t len = (size_t(data[2]) << 8) | data[3];
    // The size check above keeps the subtraction from wrapping. Extra bytes are refused like
    // missing ones: a length of 16 needs exactly 20 bytes.
    if (len != size - kHeadSize) return std::nullopt;
    Datagram d;
    d.type = data[1];
    d.payload.assign(data + kHeadSize, data + size);
    return d;
}

std::vector<uint8_t> build(uint8_t type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out(kHeadSize + payload.size());
    out[0] = kHeadMagic;
    out[1] = type;
    out[2] = uint8_t(payload.size() >> 8);
    out[3] = uint8_t(payload.size());
    // An empty vector's data() may be null, which memcpy must not be given.
    if (!payload.empty()) std::memcpy(out.data() + kHeadSize, payload.data(), payload.size());
    return out;
}

void putAddr(uint8_t* out, const sockaddr_in& addr) {
    std::memset(out, 0, kAddrSize);
    out[0] = 0;
    out[1] = AF_INET;
    const uint16_t port = ntohs(addr.sin_port);
    out[2] = uint8_t(port);
    out[3] = uint8_t(port >> 8);
    // Shifting the host-order value gives the same bytes on any machine: 0xC0A8010A is written as
    // 0A 01 A8 C0.
    const uint32_t ip = ntohl(addr.sin_addr.s_addr);  // a.b.c.d as 0xaabbccdd
    out[4] = uint8_t(ip);
    out[5] = uint8_t(ip >> 8);
    out[6] = uint8_t(ip >> 16);
    out[7] = uint8_t(ip >> 24);
}

sockaddr_in getAddr(const uint8_t* in) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(in[2] | (in[3] << 8)));
    // Each octet is widened to unsigned before the shift, so one of 128 or more cannot reach an
    // int's sign bit.
    const uint32_t ip = uint32_t(in[4]) | (uint32_t(in[5]) << 8) | (uint32_t(in[6]) << 16) |
                        (uint32_t(in[7]) << 24);
    a.sin_addr.s_addr = htonl(ip);
    return a;
}

std::string getText(const uint8_t* in, size_t field) {
    size_t n = 0;
    while (n < field && in[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(in), n);
}

void putU32BE(uint8_t* out, uint32_t v) {
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

uint32_t getU32BE(const uint8_t* in) {
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | in[3];
}

sockaddr_in makeAddr(const std::string& dottedIp, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, dottedIp.c_str(), &a.sin_addr) != 1)
        throw std::invalid_argument("not a dotted IPv4 address: " + dottedIp);
    return a;
}

std::string toString(const sockaddr_in& addr) {
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(addr.sin_port));
}

}  // namespace rvsim
