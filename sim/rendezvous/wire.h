// The rendezvous server's own view of the P2P datagram format: a 4-byte head (0xF1, type,
// big-endian payload length) and the few payload fields a server reads or writes. Kept apart from
// the library's codec on purpose, so a mistake shared by both cannot hide.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rvsim {

constexpr uint8_t kHeadMagic = 0xF1;
constexpr size_t kHeadSize = 4;
constexpr size_t kAddrSize = 16;

// Message types a rendezvous server receives or sends.
enum MsgType : uint8_t {
    kHello = 0x00,
    kHelloAck = 0x01,
    kDevLgnAck = 0x11,
    kDevLgnCrc = 0x12,
    kDevLgnAckCrc = 0x13,
    kP2PReq = 0x20,
    kP2PReqAck = 0x21,
    kPunchTo = 0x40,
    kListReq1 = 0x67,
    kListReqAck = 0x69,
    kRlyP2PRdyNotif = 0x74,
    kRlyReq = 0x80,
    kRlyReqAck = 0x81,
    kRlyTo = 0x82,
};

struct Datagram {
    uint8_t type = 0;
    std::vector<uint8_t> payload;
};

// Accepts only a datagram with the right magic whose length field matches its size.
std::optional<Datagram> parse(const uint8_t* data, size_t size);
std::vector<uint8_t> build(uint8_t type, const std::vector<uint8_t>& payload);

// Socket address on the wire: family big-endian, port little-endian, IPv4 octets reversed.
void putAddr(uint8_t* out, const sockaddr_in& addr);
sockaddr_in getAddr(const uint8_t* in);

// A NUL-padded text field of `field` bytes (the text ends at the first NUL or the field's end).
std::string getText(const uint8_t* in, size_t field);

void putU32BE(uint8_t* out, uint32_t v);
uint32_t getU32BE(const uint8_t* in);

sockaddr_in makeAddr(const std::string& dottedIp, uint16_t port);  // throws on a bad address
std::string toString(const sockaddr_in& addr);

}  // namespace rvsim
