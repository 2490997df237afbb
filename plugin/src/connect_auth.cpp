/*
 * Hashes the current time and the access key into the connect block: the clock overload supplies
 * the seconds, and the other lays out digest and stamp.
 */
#include "connect_auth.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstring>

namespace nimbra {

std::array<uint8_t, 16> md5Digest(const std::string& text) {
  std::array<uint8_t, 16> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr);
  return digest;
}

ConnectAuthBlock makeConnectAuthBlock(uint64_t secondsSince1970, const std::string& accessKey) {
  // The same truncated t is hashed and stored, so the digest can be recomputed from the block and
  // the key.
  const uint32_t t = static_cast<uint32_t>(secondsSince1970) & 0x7FFFFFFFu;
  const std::string key(accessKey.c_str());  // the digest covers the text up to a zero byte
  const std::string stamp = std::to_string(t);
  const auto digest = md5Digest(stamp + ":" + stamp + ":" + key);

  ConnectAuthBlock block{};
  std::memcpy(block.data(), digest.data(), digest.size());
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first on any host: t = 0x01020304 gives 04 03 02 01.
    block[16 + i] = static_cast<uint8_t>(t >> (8 * i));
    block[20 + i] = static_cast<uint8_t>(t >> (8 * i));
  }
  block[24] = 1;
  return block;
}

ConnectAuthBlock makeConnectAuthBlock(const std::string& accessKey) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return makeConnectAuthBlock(static_cast<uint64_t>(now.count()), accessKey);
}

}  // namespace nimbra
