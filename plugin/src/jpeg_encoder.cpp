// Baseline sequential JPEG with the example tables of T.81 Annex K and the floating-point
// Arai-Agui-Nakajima DCT, scaled the way the IJG library does it.
#include "jpeg_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace nimbra {

namespace {

constexpr int kQuality = 75;

// Maps a zig-zag position to its row-major index: position 2 holds 8, which is row 1, column 0.
// The DQT tables and the coefficient scan both go through it, so they keep the same order.
constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Table K.1 and K.2, natural (row-major) order.
constexpr std::array<int, 64> kLumaQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChromaQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Tables K.3 to K.6: code counts per length 1..16, then the symbols.
constexpr std::array<uint8_t, 16> kDcLumaBits = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<uint8_t, 12> kDcLumaVals = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::array<uint8_t, 16> kDcChromaBits = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::array<uint8_t, 12> kDcChromaVals = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// The counts must add up to the number of symbols, 162 here, because buildHuffman reads one symbol
// for each counted code.
constexpr std::array<uint8_t, 16> kAcLumaBits = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::array<uint8_t, 162> kAcLumaVals = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr std::array<uint8_t, 16> kAcChromaBits = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::array<uint8_t, 162> kAcChromaVals = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Length 0 marks a symbol that has no code; Output::bits would write nothing for it.
struct HuffCode {
  uint16_t code = 0;
  uint8_t length = 0;
};
using HuffTable = std::array<HuffCode, 256>;

// T.81 C.1/C.2: codes in order of length, consecutive within a length.
HuffTable buildHuffman(const uint8_t* bits, const uint8_t* vals) {
  HuffTable table{};
  uint16_t code = 0;
  int k = 0;
  for (int length = 1; length <= 16; ++length) {
    // For the luma DC table, length 2 has one code, so symbol 0 gets 00. The next code, 1, is
    // doubled to 2, and the five codes of length 3 run from 010 to 110. Then 7 doubles to 14, and
    // symbol 6 gets 1110.
    for (int i = 0; i < bits[length - 1]; ++i) table[vals[k++]] = {code++, static_cast<uint8_t>(length)};
    code = static_cast<uint16_t>(code << 1);
  }
  return table;
}

// Size category of every value from -2048 to 2047.
struct Categories {
  std::array<uint8_t, 4096> of{};
  Categories() {
    // The category is the bit count of the magnitude: 0 gives 0, 5 gives 3 and -3 gives 2.
    for (int v = -2048; v < 2048; ++v) {
      int magnitude = v < 0 ? -v : v;
      uint8_t bits = 0;
      while (magnitude) {
        ++bits;
        magnitude >>= 1;
      }
      of[v + 2048] = bits;
    }
  }
  // The clamp keeps the index inside the table. At quality 75 the luma DC step is 8, so DC values
  // run from -128 to 127 and a difference is at most 255, which is category 8.
  int operator()(int v) const { return of[std::clamp(v, -2048, 2047) + 2048]; }
};

// Writes bytes and bits into a buffer it does not own. Bytes past the capacity are counted but not
// stored, so a caller may keep writing and ask overflow() afterwards.
class Output {
 public:
  Output(uint8_t* data, uint32_t capacity) : data_(data), capacity_(capacity) {}
  void byte(uint8_t b) {
    if (size_ < capacity_) data_[size_] = b;
    ++size_;
  }
  void word(uint16_t w) {
    byte(static_cast<uint8_t>(w >> 8));
    byte(static_cast<uint8_t>(w & 0xFF));
  }
  void bytes(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) byte(p[i]);
  }
  // Entropy-coded bits, most significant first, with a zero stuffed after every 0xFF.
  void bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      // bitPos_ is the next free bit of current_, from 7 down to 0; when it drops below 0 the byte
      // is full.
      if ((value >> i) & 1) current_ |= static_cast<uint8_t>(1u << bitPos_);
      if (--bitPos_ < 0) flushByte();
    }
  }
  // Fills the rest of a started byte with ones, as JPEG requires before a marker. It must run
  // before the end marker, because word() bypasses the pending bits and would otherwise leave them
  // behind.
  void padBits() {
    if (bitPos_ == 7) return;
    while (bitPos_ >= 0) current_ |= static_cast<uint8_t>(1u << bitPos_--);
    flushByte();
  }
  bool overflow() const { return size_ > capacity_; }
  // Holds the stored length once overflow() is false; the narrowing then loses nothing, since the
  // capacity came from a 32-bit value.
  uint32_t size() const { return static_cast<uint32_t>(size_); }

 private:
  void flushByte() {
    byte(current_);
    if (current_ == 0xFF) byte(0x00);
    current_ = 0;
    bitPos_ = 7;
  }
  uint8_t* data_;
  uint64_t capacity_;
  uint64_t size_ = 0;
  uint8_t current_ = 0;
  int bitPos_ = 7;
};

// Everything derived from the quality: the quantiser tables as the file carries them, the matching
// factors for encodeBlock, and the code tables. The codes come from the same arrays that
// writeHeaders emits, so a decoder rebuilds identical ones.
struct Tables {
  std::array<uint8_t, 64> lumaZigzag{};  // scaled, zig-zag order (as DQT carries them)
  std::array<uint8_t, 64> chromaZigzag{};
  std::array<float, 64> lumaDivisors{};  // natural order
  std::array<float, 64> chromaDivisors{};
  HuffTable dcLuma, dcChroma, acLuma, acChroma;

  Tables() {
    // Quality 75 gives 200 - 150 = 50 percent, so the base entry 16 becomes (16 * 50 + 50) / 100 =
    // 8.
    const int scale = kQuality < 50 ? 5000 / kQuality : 200 - 2 * kQuality;
    // After the first entry these are sqrt(2) * cos(k * pi / 16), the scale factors that the
    // Arai-Agui-Nakajima DCT leaves in its output.
    static const double aan[8] = {1.0,         1.387039845, 1.306562965, 1.175875602,
                                  1.0,         0.785694958, 0.541196100, 0.275899379};
    std::array<int, 64> luma{}, chroma{};
    for (int i = 0; i < 64; ++i) {
      // The limits keep each entry non-zero for the division below and small enough for one byte
      // in DQT.
      luma[i] = std::clamp((kLumaQuant[i] * scale + 50) / 100, 1, 255);
      chroma[i] = std::clamp((kChromaQuant[i] * scale + 50) / 100, 1, 255);
    }
    for (int i = 0; i < 64; ++i) {
      lumaZigzag[i] = static_cast<uint8_t>(luma[kZigzag[i]]);
      chromaZigzag[i] = static_cast<uint8_t>(chroma[kZigzag[i]]);
    }
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const int i = row * 8 + col;
        // Dividing by the quantiser, removing the DCT's scale and its factor of 8 become one
        // multiplication. For luma DC this is 1 / (8 * 8) = 1/64: a block of 255s is shifted to
        // 127, sums to 127 * 64 = 8128 and quantises to 127.
        lumaDivisors[i] = static_cast<float>(1.0 / (luma[i] * aan[row] * aan[col] * 8.0));
        chromaDivisors[i] = static_cast<float>(1.0 / (chroma[i] * aan[row] * aan[col] * 8.0));
      }
    dcLuma = buildHuffman(kDcLumaBits.data(), kDcLumaVals.data());
    dcChroma = buildHuffman(kDcChromaBits.data(), kDcChromaVals.data());
    acLuma = buildHuffman(kAcLumaBits.data(), kAcLumaVals.data());
    acChroma = buildHuffman(kAcChromaBits.data(), kAcChromaVals.data());
  }
};

// Forward DCT, Arai-Agui-Nakajima, rows then columns, in place.
void forwardDct(float* d) {
  // The first pass transforms rows and the second columns of the first pass's result. The output
  // stays scaled; it has meaning only after multiplication by the divisors from Tables.
  for (int pass = 0; pass < 2; ++pass) {
    const int step = pass == 0 ? 1 : 8;   // element step within a line
    const int next = pass == 0 ? 8 : 1;   // step between lines
    for (int line = 0; line < 8; ++line) {
      float* p = d + line * next;
      // The sums of mirrored samples feed the even coefficients and the differences the odd ones.
      // All eight inputs are read before any is overwritten, which allows the in-place work.
      float tmp0 = p[0 * step] + p[7 * step];
      float tmp7 = p[0 * step] - p[7 * step];
      float tmp1 = p[1 * step] + p[6 * step];
      float tmp6 = p[1 * step] - p[6 * step];
      float tmp2 = p[2 * step] + p[5 * step];
      float tmp5 = p[2 * step] - p[5 * step];
      float tmp3 = p[3 * step] + p[4 * step];
      float tmp4 = p[3 * step] - p[4 * step];

      float tmp10 = tmp0 + tmp3;
      float tmp13 = tmp0 - tmp3;
      float tmp11 = tmp1 + tmp2;
      float tmp12 = tmp1 - tmp2;
      p[0 * step] = tmp10 + tmp11;
      p[4 * step] = tmp10 - tmp11;
      float z1 = (tmp12 + tmp13) * 0.707106781f;
      p[2 * step] = tmp13 + z1;
      p[6 * step] = tmp13 - z1;

      tmp10 = tmp4 + tmp5;
      tmp11 = tmp5 + tmp6;
      tmp12 = tmp6 + tmp7;
      // This shared term lets the rotation behind z2 and z4 use three multiplications instead of
      // four.
      float z5 = (tmp10 - tmp12) * 0.382683433f;
      float z2 = 0.541196100f * tmp10 + z5;
      float z4 = 1.306562965f * tmp12 + z5;
      float z3 = tmp11 * 0.707106781f;
      float z11 = tmp7 + z3;
      float z13 = tmp7 - z3;
      p[5 * step] = z13 + z2;
      p[3 * step] = z13 - z2;
      p[1 * step] = z11 + z4;
      p[7 * step] = z11 - z4;
    }
  }
}

// Writes everything up to the start of the entropy-coded data, so the first encodeBlock must
// follow directly.
void writeHeaders(Output& out, const Tables& t, int width, int height) {
  static const uint8_t app0[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                                 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  out.word(0xFFD8);
  out.bytes(app0, sizeof app0);
  for (int id = 0; id < 2; ++id) {
    out.word(0xFFDB);
    // The segment length counts itself: 2 bytes, 1 for the table id and 64 entries.
    out.word(67);
    out.byte(static_cast<uint8_t>(id));
    out.bytes(id == 0 ? t.lumaZigzag.data() : t.chromaZigzag.data(), 64);
  }
  out.word(0xFFC0);
  out.word(17);
  out.byte(8);
  // The frame header takes height before width, each in 16 bits; YuvToJpeg rejects larger sizes.
  out.word(static_cast<uint16_t>(height));
  out.word(static_cast<uint16_t>(width));
  out.byte(3);
  // Each triple is component id, sampling factors and quantiser table. 0x11 for all three means
  // chroma is coded at full size, which is why YuvToJpeg enlarges it first.
  static const uint8_t components[] = {1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
  out.bytes(components, sizeof components);
  struct Dht {
    uint8_t classId;
    const uint8_t* bits;
    const uint8_t* vals;
    size_t count;
  };
  const Dht tables[] = {{0x00, kDcLumaBits.data(), kDcLumaVals.data(), kDcLumaVals.size()},
                        {0x01, kDcChromaBits.data(), kDcChromaVals.data(), kDcChromaVals.size()},
                        {0x10, kAcLumaBits.data(), kAcLumaVals.data(), kAcLumaVals.size()},
                        {0x11, kAcChromaBits.data(), kAcChromaVals.data(), kAcChromaVals.size()}};
  for (const Dht& d : tables) {
    out.word(0xFFC4);
    // A DC table gives 2 + 1 + 16 + 12 = 31, an AC table 181.
    out.word(static_cast<uint16_t>(2 + 1 + 16 + d.count));
    out.byte(d.classId);
    out.bytes(d.bits, 16);
    out.bytes(d.vals, d.count);
  }
  // Component 1 uses code tables 0 and components 2 and 3 tables 1, matching the tables YuvToJpeg
  // passes to encodeBlock.
  static const uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02,
                                0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
  out.bytes(sos, sizeof sos);
}

void writeValueBits(Output& out, int value, int size) {
  if (size == 0) return;
  // A negative value is sent as value + 2^size - 1, so its first bit is 0: with size 3, -5 becomes
  // 2 (010), while 5 stays 101.
  const int bits = value < 0 ? value + (1 << size) - 1 : value;
  out.bits(static_cast<uint32_t>(bits), size);
}

// Codes one 8x8 block: shift, DCT, quantise in zig-zag order, then the DC difference and the AC
// runs. The predictor belongs to one component and carries its last DC value to that component's
// next block.
void encodeBlock(Output& out, const uint8_t* block, const float* divisors, const HuffTable& dc,
                 const HuffTable& ac, int& predictor, const Categories& category) {
  float d[64];
  for (int i = 0; i < 64; ++i) d[i] = static_cast<float>(block[i]) - 128.0f;
  forwardDct(d);
  int q[64];
  for (int i = 0; i < 64; ++i) {
    const float v = d[kZigzag[i]] * divisors[kZigzag[i]];
    // The cast truncates toward zero, so the offset first makes the number positive to round to
    // nearest: -2.7 becomes 16381.8, then 16381, then -3.
    q[i] = static_cast<int>(v + 16384.5f) - 16384;
  }
  const int diff = q[0] - predictor;
  predictor = q[0];
  const int dcSize = category(diff);
  out.bits(dc[dcSize].code, dc[dcSize].length);
  writeValueBits(out, diff, dcSize);

  // Stays 0 when no AC coefficient survives; the loop below is then skipped and the end-of-block
  // code alone follows.
  int last = 0;
  for (int i = 63; i > 0; --i)
    if (q[i] != 0) {
      last = i;
      break;
    }
  int run = 0;
  for (int i = 1; i <= last; ++i) {
    if (q[i] == 0) {
      if (++run == 16) {
        // A symbol has four bits for the run, so sixteen zeros are sent as 0xF0. Zeros after the
        // last non-zero coefficient never get here, as the loop stops at it.
        out.bits(ac[0xF0].code, ac[0xF0].length);
        run = 0;
      }
      continue;
    }
    const int size = category(q[i]);
    // Two zeros followed by 5 (size 3) give symbol 0x23.
    const int symbol = (run << 4) | size;
    out.bits(ac[symbol].code, ac[symbol].length);
    writeValueBits(out, q[i], size);
    run = 0;
  }
  // The end-of-block code stands for the trailing zeros; a block whose position 63 is non-zero has
  // none and must not carry it.
  if (last != 63) out.bits(ac[0x00].code, ac[0x00].length);
}

// Copies a plane into 8x8 block order (block rows top to bottom, blocks left to right, each
// block row by row); sizes that are not multiples of 8 repeat their last column and row.
void toBlocks(const uint8_t* plane, int width, int height, int paddedW, int paddedH, uint8_t* out) {
  size_t k = 0;
  for (int by = 0; by < paddedH; by += 8)
    for (int bx = 0; bx < paddedW; bx += 8)
      for (int y = by; y < by + 8; ++y) {
        const uint8_t* row = plane + static_cast<size_t>(std::min(y, height - 1)) * width;
        // With width 10 and padded width 16, columns 10 to 15 read column 9.
        for (int x = bx; x < bx + 8; ++x) out[k++] = row[std::min(x, width - 1)];
      }
}

}  // namespace

// Expects tightly packed I420: width * height luma bytes, then two planes of (width / 2) * (height
// / 2). On entry *capacity is the room in out; on success it becomes the JPEG's length, and on
// failure it is left unchanged, though out may already be partly written.
int YuvToJpeg(const uint8_t* yuv, uint32_t, uint8_t* out, uint32_t* capacity, int width,
              int height) {
  if (!yuv || !out || !capacity) return kJpegMissingInput;
  // A side of at least 2 keeps the halved chroma sizes above zero; 65535 is the most a 16-bit
  // header field holds.
  if (width < 2 || height < 2 || width > 65535 || height > 65535) return kJpegMissingInput;
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  // A minimum for starting, 3110400 bytes at 1920 x 1080, and no promise that the result fits;
  // overflow is still checked while encoding.
  if (*capacity < pixels * 3 / 2) return kJpegNoRoom;

  // Built on the first call and then shared read-only; C++ guards this initialisation when several
  // threads arrive together.
  static const Tables tables;
  static const Categories category;

  // Working planes at full size: chroma repeated over the 2 x 2 pixels it covers.
  const int cw = width / 2;
  const int ch = height / 2;
  std::unique_ptr<uint8_t[]> cb(new (std::nothrow) uint8_t[pixels]);
  std::unique_ptr<uint8_t[]> cr(new (std::nothrow) uint8_t[pixels]);
  // Rounds up to whole blocks: 1366 becomes 1368.
  const int paddedW = (width + 7) / 8 * 8;
  const int paddedH = (height + 7) / 8 * 8;
  const size_t blockBytes = static_cast<size_t>(paddedW) * paddedH;
  std::unique_ptr<uint8_t[]> blocks[3] = {
      std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[blockBytes]),
      std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[blockBytes]),
      std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[blockBytes])};
  // Failed allocations arrive here as null, and the buffers that were obtained are freed on
  // return.
  if (!cb || !cr || !blocks[0] || !blocks[1] || !blocks[2]) return kJpegNoMemory;
  const uint8_t* u = yuv + pixels;
  const uint8_t* v = u + static_cast<size_t>(cw) * ch;
  for (int y = 0; y < height; ++y) {
    // The clamp serves odd heights: with 5 rows there are 2 chroma rows, and row 4 reuses chroma
    // row 1. The column clamp below does the same for odd widths.
    const size_t src = static_cast<size_t>(std::min(y / 2, ch - 1)) * cw;
    uint8_t* cbRow = cb.get() + static_cast<size_t>(y) * width;
    uint8_t* crRow = cr.get() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const int cx = std::min(x / 2, cw - 1);
      cbRow[x] = u[src + cx];
      crRow[x] = v[src + cx];
    }
  }
  toBlocks(yuv, width, height, paddedW, paddedH, blocks[0].get());
  toBlocks(cb.get(), width, height, paddedW, paddedH, blocks[1].get());
  toBlocks(cr.get(), width, height, paddedW, paddedH, blocks[2].get());

  Output o(out, *capacity);
  writeHeaders(o, tables, width, height);
  int predictors[3] = {0, 0, 0};
  // One count serves all three components because their padded planes have equal size.
  const size_t count = blockBytes / 64;
  for (size_t i = 0; i < count; ++i) {
    // Blocks are interleaved Y, Cb, Cr, the order in which the scan header lists the components.
    encodeBlock(o, blocks[0].get() + i * 64, tables.lumaDivisors.data(), tables.dcLuma,
                tables.acLuma, predictors[0], category);
    encodeBlock(o, blocks[1].get() + i * 64, tables.chromaDivisors.data(), tables.dcChroma,
                tables.acChroma, predictors[1], category);
    encodeBlock(o, blocks[2].get() + i * 64, tables.chromaDivisors.data(), tables.dcChroma,
                tables.acChroma, predictors[2], category);
    // Stops early instead of encoding the remaining blocks with nowhere to store them.
    if (o.overflow()) return kJpegNoRoom;
  }
  o.padBits();
  o.word(0xFFD9);
  // The padding and end marker may be what crosses the limit, so the loop's check is not enough.
  if (o.overflow()) return kJpegNoRoom;
  *capacity = o.size();
  return kJpegOk;
}

}  // namespace nimbra
