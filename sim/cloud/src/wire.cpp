/*
 * Computes request signatures and the encodings they are made of. expectedSignature reduces its
 * texts with utf16LowBytes, hashes them with sha256Hex, keys the result with hmacSha256 and
 * returns it as URL-safe base64. The functions share no state, and malformed text comes back as
 * nullopt rather than an exception. randomToken uses the same base64 form for fresh random bytes.
 */
#include "wire.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <array>
#include <cstdint>

namespace cloudsim {

// Gives the low byte of each UTF-16 code unit, so ASCII is unchanged and U+20AC becomes the single
// byte AC. U+1F600 is the pair D83D DE00 and becomes 3D 00.
std::optional<std::string> utf16LowBytes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0;
    size_t len = 0;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else return std::nullopt;
    // The text ends inside a character.
    if (i + len > s.size()) return std::nullopt;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms and surrogate code points are not valid UTF-8.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length: the bytes C0 80 decode to 0 with length 2, below 0x80, and are
    // refused.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    if (cp >= 0x10000) {
      const uint32_t v = cp - 0x10000;
      out.push_back(static_cast<char>((0xD800 + (v >> 10)) & 0xFF));
      out.push_back(static_cast<char>((0xDC00 + (v & 0x3FF)) & 0xFF));
    } else {
      out.push_back(static_cast<char>(cp & 0xFF));
    }
    i += len;
  }
  return out;
}

std::string sha256Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md.data(), &len, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < len; ++i) {
    hex.push_back(kHex[md[i] >> 4]);
    hex.push_back(kHex[md[i] & 15]);
  }
  return hex;
}

// Returns the 32 raw bytes, not hex.
std::string hmacSha256(std::string_view key, std::string_view message) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), md.data(), &len);
  return std::string(reinterpret_cast<const char*>(md.data()), len);
}

static std::string encode(std::string_view bin, int variant) {
  std::string out(sodium_base64_encoded_len(bin.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bin.data()),
                    bin.size(), variant);
  // The length from sodium includes the terminating NUL, which must not stay in the string.
  out.resize(out.find('\0'));
  return out;
}

std::string base64Encode(std::string_view bin) {
  return encode(bin, sodium_base64_VARIANT_ORIGINAL);
}

std::string base64UrlEncodeNoPad(std::string_view bin) {
  return encode(bin, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

// Strict: padding is required and no characters are skipped. Decoded data is never longer than its
// text, so text.size() is room enough.
std::optional<std::string> base64Decode(std::string_view text) {
  std::string out(text.size(), '\0');
  size_t len = 0;
  const char* end = nullptr;
  // When given an end pointer, sodium reports success even if it stopped early, so only end at the
  // close of the text proves that all of it was decoded.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// Hashes the body, puts the hex digest into a canonical request, hashes that too and signs the
// digest with the timestamp. The canonical request ends in a newline but the signed text does not;
// one byte of difference changes the signature.
std::optional<std::string> expectedSignature(std::string_view path, std::string_view bodyUtf8,
                                             std::string_view timestamp,
                                             std::string_view signToken) {
  const auto body = utf16LowBytes(bodyUtf8);
  const auto key = utf16LowBytes(signToken);
  if (!body || !key) return std::nullopt;
  const std::string canonical =
      "POST\n" + std::string(path) + "\n" + sha256Hex(*body) + "\n";
  const auto canonicalBytes = utf16LowBytes(canonical);
  if (!canonicalBytes) return std::nullopt;
  const std::string toSign =
      "HMAC-SHA256\n" + std::string(timestamp) + "\n" + sha256Hex(*canonicalBytes);
  return base64UrlEncodeNoPad(hmacSha256(*key, toSign));
}

// The count is of random bytes, not characters: 16 bytes give a token of 22 characters.
std::string randomToken(size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return base64UrlEncodeNoPad(raw);
}

}  // namespace cloudsim
