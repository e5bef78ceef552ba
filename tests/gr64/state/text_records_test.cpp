// The text record builders byte for byte, each record decoded as part of a
// job, and the lengths that would overrun a record refused before anything
// is reserved.
#include <cstring>

#include "records/text_records.h"
#include "state_fixture.h"

namespace gr_state_test {
namespace {

class TextRecordTest : public StateTest {};

// Writes v as four little-endian bytes, so Le32(72) is 48 00 00 00. Le16 keeps the low two bytes,
// which is why the offsets -1, -2 and -3 below appear as Le16(0xFFFF), Le16(0xFFFE) and
// Le16(0xFFFD).
std::string Le32(DWORD v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
std::string Le16(DWORD v) { return Le32(v).substr(0, 2); }

// Only the name's own bytes are copied, with no terminator. The zeroed struct supplies the zeros
// after the name, and every other field set here appears in the font head checked at the end of
// ByteForByte.
GrFontDescription Font(const char* name) {
  GrFontDescription font = {};
  font.charSet = 0x80;
  font.pitchAndFamily = 0x31;
  font.fontKind = GR_FONT_GLYPHS;
  font.italicSimulated = 1;
  font.weight = 700;
  font.escapement = 90;
  font.emWidth = 11;
  font.emHeight = 22;
  font.internalLeading = 3;
  font.defaultChar = 0x3F;
  std::memcpy(font.faceName, name, std::strlen(name));
  return font;
}

TEST_F(TextRecordTest, ByteForByte) {
  StartJob();
  GrStream* s = &pdev()->stream;
  const RECT box = {1, 2, 3, 4};
  const BYTE data[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  // Raw rows of an 8 x 5 glyph: 5 bytes.
  ASSERT_NE(nullptr, GrEmitGlyphString(s, 1, &box, 0x08, 0x41, 5, 6, 7, 8, 8, 5, data, 8, 5, GR_GLYPH_RAW));
  // With a first argument of 0 the record takes opcode 0x57 instead of 0x53. With no data it is
  // only its 64-byte head, and the width, height and lengths it carries are 0.
  ASSERT_NE(nullptr, GrEmitGlyphString(s, 0, &box, 0x08, 0x42, 5, 6, 7, 8, 0, 0, nullptr, 0, 0, GR_GLYPH_RAW));
  // A glyph the printer holds: no data.
  ASSERT_NE(nullptr, GrEmitGlyphString(s, 1, &box, 0x48, 0x44, 5, 6, 7, 8, 8, 5, nullptr, 0, 0, GR_GLYPH_RAW));
  // The padded size passed is 6, yet the record carries 8 data bytes: the 5 data bytes are
  // zero-filled to the next multiple of 4, so the length is 28 + 8 = 36.
  ASSERT_NE(nullptr, GrEmitGlyphDownload(s, 0x48, 0x43, 8, 5, data, 6, 5, GR_GLYPH_RAW));
  GrGlyphPosition entries[3] = {{1, -1, 0x61}, {2, -2, 0x62}, {3, -3, 0x63}};
  ASSERT_NE(nullptr, GrEmitGlyphPositions(s, &box, 0x08, 100, 200, entries, 1));
  ASSERT_NE(nullptr, GrEmitGlyphPositions(s, &box, 0x08, 100, 200, entries, 3));
  for (const char* name : {"", "Abcd", "Abcde", "Abcdef"}) {
    GrFontDescription font = Font(name);
    ASSERT_NE(nullptr, GrEmitFontDefinition(s, &font));
  }
  std::vector<Record> r = EndJob();
  ASSERT_EQ("53 57 53 54 55 55 56 56 56 56", Opcodes(r));

  std::string boxBytes = Le32(1) + Le32(2) + Le32(3) + Le32(4);
  // The glyph-string head is 64 bytes: 4 bytes of opcode and flags, the length, the 16-byte box,
  // nine 32-bit fields, then the 16-bit code and two zero bytes. Adding the 5 data bytes rounded
  // up to 8 gives 72. The field after the position pair holds 64 where data follows and 0 where
  // none does.
  std::string head53 = std::string("\x53\0\x08\0", 4) + Le32(72) + boxBytes + Le32(5) + Le32(6) + Le32(64) +
                       Le32(7) + Le32(8) + Le32(8) + Le32(5) + Le32(5) + Le32(0) + Le16(0x41) +
                       std::string("\0\0", 2);
  EXPECT_EQ(head53 + std::string("\xA1\xA2\xA3\xA4\xA5\0\0\0", 8), r[0].bytes);
  std::string head57 = std::string("\x57\0\x08\0", 4) + Le32(64) + boxBytes + Le32(5) + Le32(6) + Le32(0) +
                       Le32(7) + Le32(8) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le16(0x42) +
                       std::string("\0\0", 2);
  EXPECT_EQ(head57, r[1].bytes);
  std::string held = std::string("\x53\0\x48\0", 4) + Le32(64) + boxBytes + Le32(5) + Le32(6) + Le32(0) +
                     Le32(7) + Le32(8) + Le32(8) + Le32(5) + Le32(0) + Le32(0) + Le16(0x44) + std::string("\0\0", 2);
  EXPECT_EQ(held, r[2].bytes);
  std::string head54 = std::string("\x54\0\x48\0", 4) + Le32(36) + Le32(5) + Le32(8) + Le32(5) + Le32(0) +
                       Le16(0x43) + std::string("\0\0", 2);
  EXPECT_EQ(head54 + std::string("\xA1\xA2\xA3\xA4\xA5\0\0\0", 8), r[3].bytes);
  std::string head55 = std::string("\x55\0\x08\0", 4);
  std::string tail55 = boxBytes + Le32(100) + Le32(200);
  std::string e1 = Le16(1) + Le16(0xFFFF) + Le16(0x61);
  std::string e2 = Le16(2) + Le16(0xFFFE) + Le16(0x62);
  std::string e3 = Le16(3) + Le16(0xFFFD) + Le16(0x63);
  // Each position entry is three 16-bit values, 6 bytes. After the 36-byte head one entry takes 6
  // + 2 fill = 8, giving 44, and three take 18 + 2 = 20, giving 56.
  EXPECT_EQ(head55 + Le32(44) + tail55 + Le16(1) + Le16(0) + e1 + std::string(2, '\0'), r[4].bytes);
  EXPECT_EQ(head55 + Le32(56) + tail55 + Le16(3) + Le16(0) + e1 + e2 + e3 + std::string(2, '\0'), r[5].bytes);

  // Each length is the 32-byte head plus the name and at least one zero, rounded up to 4. The
  // empty name takes 4 bytes, giving 36, and names of 4, 5 and 6 bytes all take 8, giving 40.
  struct FontCase {
    size_t record;
    size_t length;
    std::string name;  // the bytes copied
  } fonts[] = {
      {6, 36, ""},
      {7, 40, "Abcd"},
      {8, 40, std::string("Abcde\0", 6)},
      {9, 40, "Abcdef"},
  };
  for (const FontCase& f : fonts) {
    // Italic simulated, and 0x2000 for a font that is not of kind 2.
    std::string head = std::string("\x56\x80\x31\0", 4) + Le16(0x2001) + Le16(700) + Le16(90) + Le16(11) +
                       Le16(22) + Le16(f.length) + Le32(0) + Le16(3) + Le16(0x3F) + std::string(8, '\0');
    // The fill is whatever the head and the copied bytes leave of the length. The 5-byte name
    // carries its own zero in f.name and gets 2 more: 40 - 32 - 6 = 2.
    EXPECT_EQ(head + f.name + std::string(f.length - 32 - f.name.size(), '\0'), r[f.record].bytes) << f.length;
  }
}

TEST_F(TextRecordTest, RefusalsReserveNothing) {
  // No job is started here. Comparing recordCount before and after shows that no refused call left
  // a record behind.
  GrStream* s = &pdev()->stream;
  DWORD before = s->recordCount;
  const RECT box = {0, 0, 1, 1};
  BYTE data[16] = {};
  // A data length above the padded size would write past the record.
  EXPECT_EQ(nullptr, GrEmitGlyphString(s, 1, &box, 0, 0, 0, 0, 0, 0, 1, 1, data, 4, 8, 0));
  // A null data pointer with a nonzero length is refused, and so is a missing box in the next
  // call.
  EXPECT_EQ(nullptr, GrEmitGlyphString(s, 1, &box, 0, 0, 0, 0, 0, 0, 1, 1, nullptr, 4, 4, 0));
  EXPECT_EQ(nullptr, GrEmitGlyphString(s, 1, nullptr, 0, 0, 0, 0, 0, 0, 1, 1, data, 4, 4, 0));
  // A padded size near the 32-bit limit is refused rather than reserved.
  EXPECT_EQ(nullptr, GrEmitGlyphString(s, 1, &box, 0, 0, 0, 0, 0, 0, 1, 1, data, 0xFFFFFFF0u, 4, 0));
  EXPECT_EQ(nullptr, GrEmitGlyphDownload(s, 0, 0, 1, 1, data, 4, 8, 0));
  // Unlike a glyph string, a download with zero lengths is refused, and so is data with a length
  // of 0.
  EXPECT_EQ(nullptr, GrEmitGlyphDownload(s, 0, 0, 1, 1, data, 0, 0, 0));
  EXPECT_EQ(nullptr, GrEmitGlyphDownload(s, 0, 0, 1, 1, data, 4, 0, 0));
  EXPECT_EQ(nullptr, GrEmitGlyphDownload(s, 0, 0, 1, 1, nullptr, 4, 4, 0));
  // The count field has 16 bits.
  std::vector<GrGlyphPosition> many(65536);
  EXPECT_EQ(nullptr, GrEmitGlyphPositions(s, &box, 0, 0, 0, many.data(), 65536));
  EXPECT_EQ(nullptr, GrEmitGlyphPositions(s, &box, 0, 0, 0, nullptr, 2));
  EXPECT_EQ(nullptr, GrEmitFontDefinition(s, nullptr));
  EXPECT_EQ(before, s->recordCount);
  // 65535 entries, the largest count the field holds, is accepted. A null array is also accepted
  // when the count is 0.
  EXPECT_NE(nullptr, GrEmitGlyphPositions(s, &box, 0, 0, 0, many.data(), 65535));
  EXPECT_NE(nullptr, GrEmitGlyphPositions(s, &box, 0, 0, 0, nullptr, 0));
  // Drops the two records accepted just above from the stream.
  GrStreamReset(s);
}

}  // namespace
}  // namespace gr_state_test
