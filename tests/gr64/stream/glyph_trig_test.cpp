// The glyph run-length packer (read back by the decoder's unpacker) and the
// angle and trigonometry helpers of rotated text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "records/glyph_pack.h"
#include "records/trig.h"
#include "stream_fixture.h"

namespace gr_test {
namespace {

std::vector<BYTE> Repeat(BYTE value, size_t count) { return std::vector<BYTE>(count, value); }
std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct PackCase {
  const char* name;
  std::vector<BYTE> input;
  std::string packed;  // hex
};

TEST(GlyphPackTest, RunsPackAsTheFormatSays) {
  std::vector<BYTE> ten;
  for (BYTE i = 1; i <= 10; i++) ten.push_back(i);
  // Every case must fit the 64-byte buffer. An empty expected string means nothing is written,
  // which holds both for empty input and for input that is all zeros, since trailing zeros are
  // implied.
  const PackCase cases[] = {
      {"two zeros and a repeat of three", Hex("00 00 41 41 41 00"), "9141"},
      {"literals around a zero", Hex("41 42 00 43"), "0141420843"},
      {"repeat of nine", Repeat(0x41, 9), "870041"},
      {"repeat of 264 takes an extension of 255 and 0", Repeat(0x41, 264), "87ff0041"},
      {"fifteen zeros", Join({Repeat(0, 15), Hex("41")}), "780041"},
      {"twenty zeros", Join({Repeat(0, 20), Hex("41")}), "780541"},
      {"270 zeros, both extensions", Join({Repeat(0, 270), Repeat(0x41, 9)}), "ffff000041"},
      {"ten literals", ten, "0702" + ToHex(ten)},
      {"literal stops before a row of four", Hex("41 42 42 42 42"), "00418242"},
      {"literal stops before three equal and a zero", Hex("41 42 42 42 00 43"), "0041814208 43"},
      {"three equal inside a literal", Hex("41 42 42 42 43"), "044142424243"},
      {"a pair inside a literal", Hex("41 41 42"), "02414142"},
      {"trailing zeros are implied", Hex("41 00 00 00 00"), "0041"},
      {"all zero", Repeat(0, 40), ""},
      {"nothing", {}, ""},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected;
    for (char ch : c.packed) {
      if (ch != ' ') expected += ch;
    }
    BYTE buffer[64] = {};
    LONG n = GrPackGlyphRle(c.input.data(), static_cast<DWORD>(c.input.size()), buffer,
                            sizeof(buffer));
    // A negative result means the packed output did not fit the room given.
    ASSERT_GE(n, 0);
    EXPECT_EQ(ToHex(buffer, static_cast<size_t>(n)), expected);
  }
}

TEST(GlyphPackTest, OutputThatDoesNotFitGivesUp) {
  const std::vector<BYTE> input = Hex("41 42 00 43");  // packs to 5 bytes
  BYTE buffer[8];
  // Exactly 5 bytes of room is enough, while 4 is one short and gives -1. GrPackGlyph reports the
  // same failure as 0 and a success as the packed size.
  EXPECT_EQ(GrPackGlyphRle(input.data(), 4, buffer, 5), 5);
  EXPECT_EQ(GrPackGlyphRle(input.data(), 4, buffer, 4), -1);
  EXPECT_EQ(GrPackGlyph(input.data(), buffer, 4, 1, 4), 0u);
  EXPECT_EQ(GrPackGlyph(input.data(), buffer, 8, 2, 2), 5u);
}

TEST(GlyphPackTest, LengthOver16BitsDoesNotFitInsteadOfWrapping) {
  // No zeros and no runs: one literal as long as the data, plus its head.
  std::vector<BYTE> input(70000);
  // The bytes cycle through 1 to 7, so none is zero and no two neighbours are equal. The whole
  // input is one literal of 70000 bytes, past 0xFFFF.
  for (size_t i = 0; i < input.size(); i++) input[i] = static_cast<BYTE>(1 + i % 7);
  std::vector<BYTE> buffer(200000);
  // The packer reports -1 rather than a length cut to 16 bits.
  EXPECT_EQ(GrPackGlyphRle(input.data(), 70000, buffer.data(), 200000), -1);
  EXPECT_EQ(GrPackGlyph(input.data(), buffer.data(), 200000, 700, 100), 0u);
  // Just under the limit still packs.
  LONG n = GrPackGlyphRle(input.data(), 58000, buffer.data(), 200000);
  EXPECT_GT(n, 0);
  EXPECT_LE(n, 0xFFFF);
}

// Packed glyphs travel in glyph records; the decoder unpacks them with the
// bitmap's width and height and must get the rows back.
TEST(GlyphPackTest, DecoderUnpacksWhatThePackerWrites) {
  // A fixed seed keeps the bitmaps the same on every run.
  std::mt19937 random(7);
  struct Size {
    int width;
    int height;
    int density;  // percent of non-zero bytes
  };
  for (Size size : {Size{8, 8, 50}, Size{37, 41, 30}, Size{200, 150, 5}, Size{64, 64, 95},
                    Size{300, 300, 0}, Size{16, 1000, 100}}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    // Rows are whole bytes, so a width of 37 needs 5 bytes per row and 37 x 41 gives 205 bytes.
    size_t rowBytes = (size.width + 7) / 8;
    std::vector<BYTE> bits(rowBytes * size.height);
    for (BYTE& b : bits) {
      if (static_cast<int>(random() % 100) < size.density) {
        b = random() % 3 == 0 ? 0xFF : static_cast<BYTE>(random());
      }
    }
    // Runs make it compressible.
    for (size_t i = 0; i + 8 < bits.size(); i += 40) std::memset(&bits[i], bits[i], 8);
    // 16 bytes beyond the input leaves room for the heads when a bitmap does not compress.
    std::vector<BYTE> packed(bits.size() + 16);
    LONG n = GrPackGlyphRle(bits.data(), static_cast<DWORD>(bits.size()), packed.data(),
                            static_cast<DWORD>(packed.size()));
    ASSERT_GE(n, 0);
    // A download record by hand: 28-byte head, data, zero fill.
    std::vector<BYTE> record(28 + ((n + 3) & ~3), 0);
    // The hand-built head puts opcode 0x54 in byte 0 and flags 0x08 in byte 2. The record length
    // goes at 4, the packed length at 8, the width at 12 and the height at 16, followed by the
    // values at bytes 24 and 26.
    record[0] = 0x54;
    record[2] = 0x08;
    DWORD length = static_cast<DWORD>(record.size());
    std::memcpy(&record[4], &length, 4);
    std::memcpy(&record[8], &n, 4);
    std::memcpy(&record[12], &size.width, 4);
    std::memcpy(&record[16], &size.height, 4);
    record[24] = 'g';
    record[26] = 2;
    std::memcpy(&record[28], packed.data(), static_cast<size_t>(n));
    // An all-zero bitmap packs to 0 bytes and goes out raw, so there is nothing to unpack. The
    // case is skipped after the record is built.
    if (n == 0) continue;  // all zero: sent raw instead
    std::string text;
    ZjResult result;
    // ZJ_RECORDS_ONLY decodes the lone record without a block head around it.
    ZjDecode(record.data(), record.size(), ZJ_RECORDS_ONLY, &text, &result);
    ASSERT_EQ(result.ok, 1) << result.error << "\n" << text;
    char expected[64];
    // The decoder reports the unpacked size and its FNV-1a checksum. Matching both against the
    // original rows shows that unpacking restored every byte.
    snprintf(expected, sizeof(expected), "bitmap %zu bytes fnv1a %08x", bits.size(),
             ZjChecksum(bits.data(), bits.size()));
    EXPECT_NE(text.find(expected), std::string::npos) << text;
  }
}

// Angles are whole degrees from +x toward +y: +x is 0, -x is 180, -y is -90, and (0,0) gives 0.
// The 32-bit extremes give the same angles as (-1,-1) and (1,0).
TEST(TrigTest, VectorAngles) {
  struct AngleCase {
    LONG x;
    LONG y;
    SHORT degrees;
  };
  const AngleCase cases[] = {
      {1, 1, 45},      {-1, -1, -135}, {-5, 0, 180},  {5, 0, 0},     {0, 0, 0},
      {0, 3, 90},      {0, -3, -90},   {-1, 1, 135},  {1, -1, -45},  {2, 1, 27},
      {1, 2, 64},      {-2, 1, 154},   {1000, 1, 0},  {1, 1000, 90}, {-3, -4, -127},
      {5000, -2887, -30}, {INT32_MIN, INT32_MIN, -135}, {INT32_MAX, 1, 0},
  };
  for (const AngleCase& c : cases) {
    EXPECT_EQ(GrVectorAngle(c.x, c.y), c.degrees) << c.x << "," << c.y;
  }
}

TEST(TrigTest, TablesHoldTheirValues) {
  EXPECT_EQ(kGrSineTable[15], 4240);
  EXPECT_EQ(kGrSineTable[21], 5871);  // one below the rounded value
  EXPECT_EQ(kGrSineTable[47], 11982);
  EXPECT_EQ(kGrSineTable[89], 16382);
  EXPECT_EQ(kGrTangentTable[17], 973);
  EXPECT_EQ(kGrTangentTable[141], 8231);
  EXPECT_EQ(kGrTangentTable[209], 12513);
  EXPECT_EQ(kGrTangentTable[250], 15280);
  // Every other entry is the double-precision value rounded.
  const double pi = std::acos(-1.0);
  for (int i = 0; i < GR_SINE_ENTRIES; i++) {
    if (i == 21) continue;
    EXPECT_EQ(kGrSineTable[i], std::lround(std::sin(i * pi / 180) * 16384)) << i;
  }
  for (int i = 0; i < GR_TANGENT_ENTRIES; i++) {
    EXPECT_EQ(kGrTangentTable[i], std::lround(std::tan(i / 10.0 * pi / 180) * 32767)) << i;
  }
}

// Results use the same 16384 scale, and degrees outside 0 to 359 fold back: 360 and 450 match 0
// and 90, and -90 matches 270. 201 folds to 21 in the third quadrant, so its sine is the adjusted
// table entry 5871 negated and its cosine is -15296.
TEST(TrigTest, SineAndCosineByQuadrant) {
  struct TrigCase {
    LONG degrees;
    LONG sine;
    LONG cosine;
  };
  const TrigCase cases[] = {
      {0, 0, 16384},        {30, 8192, 14189},     {89, 16382, 286},   {90, 16384, 0},
      {120, 14189, -8192},  {180, 0, -16384},      {201, -5871, -15296}, {270, -16384, 0},
      {300, -14189, 8192},  {359, -286, 16382},    {360, 0, 16384},    {450, 16384, 0},
      {-90, -16384, 0},
  };
  for (const TrigCase& c : cases) {
    EXPECT_EQ(GrSin(c.degrees), c.sine) << c.degrees;
    EXPECT_EQ(GrCos(c.degrees), c.cosine) << c.degrees;
  }
}

// The product is formed in single precision and cut toward zero. 0.7f x 5000 must give 3500, not
// the 3499 a truncated double would give. -2.5 x 3 = -7.5 becomes -7, products beyond 32 bits
// clamp to INT32_MAX or INT32_MIN, and NaN gives 0.
TEST(TrigTest, ScaleFloatIsSinglePrecisionTruncated) {
  struct ScaleCase {
    FLOAT value;
    LONG factor;
    LONG product;
  };
  const ScaleCase cases[] = {
      {0.7f, 5000, 3500},     // 3499.99994 in double precision
      {0.1f, 10, 1},          {-2.5f, 3, -7},      {1.9999f, 1, 1},
      {-0.99f, 1, 0},         {0.0f, 123, 0},      {1e20f, 10, INT32_MAX},
      {-1e20f, 10, INT32_MIN}, {std::nanf(""), 5, 0},
  };
  for (const ScaleCase& c : cases) {
    EXPECT_EQ(GrScaleFloat(c.value, c.factor), c.product) << c.value << " * " << c.factor;
  }
}

}  // namespace
}  // namespace gr_test
