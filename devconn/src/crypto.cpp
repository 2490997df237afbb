// RC4 and MD5 as the camera protocol uses them: RC4 keyed by the camera's access key from the start
// of the keystream for every message; MD5 per RFC 1321.
#include "devconn.h"

#include <cstring>

namespace orvo {

// Encrypts and decrypts alike, in place, since XOR with the same keystream undoes itself. The
// permutation is rebuilt on each call, so no state carries over between messages. An empty key
// leaves the data unchanged and must return here, before the remainder by keyLen.
void rc4Crypt(const uint8_t* key, int keyLen, uint8_t* data, size_t len) {
    if (keyLen <= 0 || len == 0) return;
    uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        // A short key repeats: with 16 bytes, step 16 uses key[0] again.
        j = (j + s[i] + key[i % keyLen]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    uint8_t i = 0, j = 0;
    for (size_t n = 0; n < len; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + s[i]);
        std::swap(s[i], s[j]);
        // The cast wraps the sum into the table: 200 + 100 gives index 44.
        data[n] ^= s[uint8_t(s[i] + s[j])];
    }
}

namespace {

// The fill of block is not stored but follows from bytes % 64; only bytes already filled are read,
// so block needs no initial value.
struct Md5 {
    uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    uint64_t bytes = 0;
    uint8_t block[64];
};

constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// c must be 1 to 31, as a shift by 32 is undefined; kShift stays within 4 to 23.
uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// Mixes one full block into state. The words are put together byte by byte, low byte first, so the
// result does not depend on the host's byte order.
void md5Transform(uint32_t state[4], const uint8_t blk[64]) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(blk[i * 4]) | uint32_t(blk[i * 4 + 1]) << 8 | uint32_t(blk[i * 4 + 2]) << 16 |
               uint32_t(blk[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each group of 16 steps has its own mixing function and visits every word of m once in
        // its own order: step 16 takes word 81 % 16 = 1, step 17 word 6.
        if (i < 16) { f = (b & c) | (~b & d); g = i; }
        else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
        else if (i < 48) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
        else { f = c ^ (b | ~d); g = (7 * i) % 16; }
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kT[i] + m[g], kShift[i]);
        a = t;
    }
    state[0] += a; state[1] += b; state[2] += c; state[3] += d;
}

void md5Update(Md5& ctx, const uint8_t* data, size_t len) {
    // Must be read before bytes grows. After 70 bytes it is 6, so the next 58 bytes complete the
    // block.
    size_t have = size_t(ctx.bytes % 64);
    ctx.bytes += len;
    while (len > 0) {
        const size_t take = std::min(len, 64 - have);
        std::memcpy(ctx.block + have, data, take);
        have += take; data += take; len -= take;
        if (have == 64) { md5Transform(ctx.state, ctx.block); have = 0; }
    }
}

}  // namespace

void md5Digest(const uint8_t* data, size_t len, uint8_t out[16]) {
    Md5 ctx;
    md5Update(ctx, data, len);
    // Taken before the padding, because md5Update counts the padding bytes too.
    const uint64_t bits = ctx.bytes * 8;
    const uint8_t pad = 0x80;
    md5Update(ctx, &pad, 1);
    // Zeros run up to 56 in a block, leaving 8 bytes for the length. A 3-byte message gets 0x80
    // and 52 zeros; a 60-byte one spills into a second block with 59 zeros.
    const uint8_t zero = 0;
    while (ctx.bytes % 64 != 56) md5Update(ctx, &zero, 1);
    uint8_t lenBytes[8];
    for (int i = 0; i < 8; ++i) lenBytes[i] = uint8_t(bits >> (8 * i));
    md5Update(ctx, lenBytes, 8);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) out[i * 4 + k] = uint8_t(ctx.state[i] >> (8 * k));
}

}  // namespace orvo
