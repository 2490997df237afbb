// The 32-byte block the plug-in hands to the device connection library with every connect; the
// library passes it unchanged to the camera, which checks the digest against its access key.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nimbra {

inline constexpr size_t kConnectAuthBlockSize = 32;
using ConnectAuthBlock = std::array<uint8_t, kConnectAuthBlockSize>;

// MD5 (RFC 1321) of the bytes of text.
std::array<uint8_t, 16> md5Digest(const std::string& text);

// Digest of "t:t:key" (the key ends at its first zero byte), t twice as little-endian uint32 at
// 16 and 20, 1 at 24 (authenticate after connecting), zeros after. t is seconds since 1970 with
// bit 31 cleared.
ConnectAuthBlock makeConnectAuthBlock(uint64_t secondsSince1970, const std::string& accessKey);

// The same for the current wall-clock time.
ConnectAuthBlock makeConnectAuthBlock(const std::string& accessKey);

}  // namespace nimbra
