/*
 * Lays out and reads the byte formats of the wire and supplies the cipher and hash they rely on.
 * Multi-byte fields go through the little-endian put and get helpers, so the layouts do not depend
 * on the host. expectedDigest builds its text and passes it to md5, which runs md5Block over full
 * blocks and then over a padded tail. No function keeps state between calls; the callers own the
 * buffers and must make them large enough.
 */
#include "wire.h"

#include <cstring>

namespace camsim {

void rc4(const std::string& key, uint8_t* data, size_t n) {
    if (key.empty()) return;
    uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key repeats by the modulo, which is why an empty key has to return before this
        // point. The cast wraps j at 256.
        j = uint8_t(j + s[i] + uint8_t(key[size_t(i) % key.size()]));
        std::swap(s[i], s[j]);
    }
    uint8_t a = 0;
    j = 0;
    for (size_t k = 0; k < n; ++k) {
        a = uint8_t(a + 1);
        j = uint8_t(j + s[a]);
        std::swap(s[a], s[j]);
        // XOR is its own inverse, so a second call with the same key restores the data.
        data[k] ^= s[uint8_t(s[a] + s[j])];
    }
}

namespace {

constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Folds one 64-byte block into the state. The four rounds of 16 steps differ in mixing function
// and in the order they visit the message words: step 17 takes word (5 * 17 + 1) % 16 = 6, step 33
// takes word 8 and step 49 word 7.
void md5Block(uint32_t st[4], const uint8_t* blk) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = get32(blk + 4 * i);
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t sum = a + f + kSine[i] + m[g];
        a = d;
        d = c;
        c = b;
        // A left rotation. The shift amounts lie between 4 and 23, so neither shift reaches the
        // full 32 bits, which would be undefined.
        b = b + (sum << kShift[i] | sum >> (32 - kShift[i]));
    }
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
}

}  // namespace

std::array<uint8_t, 16> md5(const void* data, size_t n) {
    uint32_t st[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* p = static_cast<const uint8_t*>(data);
    size_t whole = n - n % 64;
    for (size_t at = 0; at < whole; at += 64) md5Block(st, p + at);
    uint8_t tail[128] = {};
    const size_t rest = n - whole;
    if (rest) std::memcpy(tail, p + whole, rest);
    tail[rest] = 0x80;
    // The 0x80 marker and the 8-byte length must fit behind the remainder: 55 + 1 + 8 fills one
    // block exactly, while 56 left-over bytes need a second one.
    const size_t tailLen = rest < 56 ? 64 : 128;
    // The length is counted in bits and covers the whole input, not just the tail.
    put64(tail + tailLen - 8, uint64_t(n) * 8);
    for (size_t at = 0; at < tailLen; at += 64) md5Block(st, tail + at);
    std::array<uint8_t, 16> out{};
    for (int i = 0; i < 4; ++i) put32(out.data() + 4 * i, st[i]);
    return out;
}

Bytes messageFrame(uint16_t type, const Bytes& payload, const std::string& name, uint8_t encMsg, uint8_t encAV) {
    Bytes b;
    b.reserve(kHeadSize + payload.size());
    b.resize(kHeadSize, 0);
    std::memcpy(b.data(), "HH01", 4);
    b[4] = encMsg;
    b[5] = encAV;
    put16(b.data() + 6, type);
    put32(b.data() + 8, uint32_t(payload.size()));
    // The name takes bytes 12 to 29. A longer one is cut at 18 bytes, a shorter one is followed by
    // the zeros from resize, and one of full length has no terminator.
    std::memcpy(b.data() + 12, name.data(), std::min(name.size(), kNameSize));
    b[30] = kSendModeFramed;
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

void writeMediaHead(uint8_t* out, const MediaHead& h, const std::string& name) {
    std::memset(out, 0, kHeadSize);
    // The two magics place the size differently: "HH03" puts it at 8, where "HH02" has width and
    // height, and so drops those two fields.
    std::memcpy(out, h.large ? "HH03" : "HH02", 4);
    out[4] = kSendModeFramed;
    put16(out + 6, h.codec);
    if (h.large) {
        put32(out + 8, h.size);
    } else {
        put16(out + 8, h.width);
        put16(out + 10, h.height);
        put32(out + 12, h.size);
    }
    put64(out + 16, h.timestampMs);
    out[24] = h.flag;
    out[25] = h.fps;
    std::memcpy(out + 26, name.data(), std::min(name.size(), kNameSize));
    put16(out + 44, h.seq);
}

AuthBlock parseAuthBlock(const uint8_t* b) {
    AuthBlock a;
    std::memcpy(a.digest.data(), b, 16);
    a.time1 = get32(b + 16);
    a.time2 = get32(b + 20);
    a.auth = b[24];
    return a;
}

std::array<uint8_t, 16> expectedDigest(uint32_t t, const std::string& key) {
    // Without a zero byte find returns npos, and substr then keeps the whole key.
    const std::string text = std::to_string(t) + ":" + std::to_string(t) + ":" + key.substr(0, key.find('\0'));
    return md5(text.data(), text.size());
}

std::string hex(const uint8_t* p, size_t n) {
    static const char* kDigits = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

}  // namespace camsim
