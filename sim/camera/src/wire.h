// The camera's side of the device connection wire: message and media heads, RC4 and MD5, written
// here from the wire layouts so that the simulator checks the client library instead of sharing
// its code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

using Bytes = std::vector<uint8_t>;

constexpr size_t kHeadSize = 48;
constexpr size_t kNameSize = 18;
constexpr uint8_t kSendModeFramed = 127;

// Message types.
constexpr uint16_t kMsgAuthReq = 150;
constexpr uint16_t kMsgAuthResp = 151;
constexpr uint16_t kMsgConnectState = 153;
constexpr uint16_t kMsgVideoStart = 0x100;
constexpr uint16_t kMsgVideoStop = 0x102;
constexpr uint16_t kMsgAudioStart = 0x104;
constexpr uint16_t kMsgAudioStop = 0x106;
constexpr uint16_t kMsgQualitySet = 0x10E;
constexpr uint16_t kMsgPtzCtrl = 0x110;
constexpr uint16_t kMsgFocusSet = 0x114;
constexpr uint16_t kMsgFocusGet = 0x116;
constexpr uint16_t kMsgFocusGetResp = 279;
constexpr uint16_t kMsgPreviewReq = 518;

// Codec ids of the media head.
constexpr uint16_t kCodecH264 = 2;
constexpr uint16_t kCodecH265 = 3;
constexpr uint16_t kCodecG711A = 0x102;
constexpr uint16_t kCodecAac = 0x103;

// Only the first bytes of a media payload are encrypted.
constexpr size_t kMediaCryptLimit = 2048;

inline void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t* p, uint32_t v) { for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k)); }
inline void put64(uint8_t* p, uint64_t v) { for (int k = 0; k < 8; ++k) p[k] = uint8_t(v >> (8 * k)); }
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

// RC4 from the start of the keystream (a fresh key schedule for every call), XORed in place.
// An empty key leaves the data as it is.
void rc4(const std::string& key, uint8_t* data, size_t n);

// MD5 (RFC 1321).
std::array<uint8_t, 16> md5(const void* data, size_t n);

// A message: "HH01" head (type, size, name, send mode) and the payload as given.
Bytes messageFrame(uint16_t type, const Bytes& payload, const std::string& name, uint8_t encMsg, uint8_t encAV);

// A media head. large = "HH03" (size at offset 8, no width field).
struct MediaHead {
    uint16_t codec = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t size = 0;
    uint64_t timestampMs = 0;
    uint8_t flag = 0;  // 0 key frame
    uint8_t fps = 0;
    uint16_t seq = 0;
    bool large = false;
};
void writeMediaHead(uint8_t* out, const MediaHead& h, const std::string& name);

// The 32-byte block the client sends with message 150: digest, two copies of the time, the
// authentication flag.
struct AuthBlock {
    std::array<uint8_t, 16> digest{};
    uint32_t time1 = 0;
    uint32_t time2 = 0;
    uint8_t auth = 0;
};
AuthBlock parseAuthBlock(const uint8_t* block32);
// The digest a client with this key builds for time t: MD5 of "t:t:key" (the key up to a zero byte).
std::array<uint8_t, 16> expectedDigest(uint32_t t, const std::string& key);

std::string hex(const uint8_t* p, size_t n);

}  // namespace camsim
