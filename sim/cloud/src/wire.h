// The simulator's own reading of the cloud's wire rules: text bytes, digests, Base64 and the
// request signature. Written from the interface description, independent of the client's code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cloudsim {

// The bytes the signature and the sealed password are computed over: the text decoded from UTF-8
// into UTF-16 code units, one byte per unit (its low 8 bits). Empty optional on invalid UTF-8.
std::optional<std::string> utf16LowBytes(std::string_view utf8);

std::string sha256Hex(std::string_view bytes);
std::string hmacSha256(std::string_view key, std::string_view message);  // raw 32 bytes

std::string base64Encode(std::string_view bin);            // standard alphabet, padded
std::string base64UrlEncodeNoPad(std::string_view bin);    // "-" and "_", no "="
std::optional<std::string> base64Decode(std::string_view text);  // standard alphabet, padded

// The expected value of the signature part of "X-UAC-Signature" for a POST to `path` (the full URL
// path) with the given body (UTF-8, as received), timestamp text and sign token.
std::optional<std::string> expectedSignature(std::string_view path, std::string_view bodyUtf8,
                                             std::string_view timestamp, std::string_view signToken);

std::string randomToken(size_t bytes);  // URL-safe text of `bytes` random bytes

}  // namespace cloudsim
