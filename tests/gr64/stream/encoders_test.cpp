// Byte-exact command records of the short and text encoders, read back by
// the job decoder.
#include <cstring>
#include <functional>

#include "records/encoders.h"
#include "stream_fixture.h"

namespace gr_test {
namespace {

struct EncoderCase {
  const char* name;
  std::function<BYTE*(GrStream*)> emit;
  std::string expected;  // hex of the record
};

const RECT kBox = {1, 2, 3, 4};
// The negative corners show that signed values go out as 32-bit two's complement: -5 is fbffffff
// and -6 is faffffff.
const RECT kOther = {-5, -6, 70, 80};

// Sets only the given fields and leaves every other field of the attributes zero.
GrDrawAttrs Attrs(WORD mode, DWORD fg, DWORD bg, WORD strokeAndFill, DWORD third, WORD kind,
                  DWORD hostIcm) {
  GrDrawAttrs attrs = {};
  attrs.backgroundMode = mode;
  attrs.foreground = fg;
  attrs.background = bg;
  attrs.strokeAndFill = strokeAndFill;
  attrs.third = third;
  attrs.drawKind = kind;
  attrs.hostIcm = hostIcm;
  return attrs;
}

// The shared values land in the font head: charset 128 as 80, pitch 31, weight 400 as 9001,
// escapement 90 as 5a00, size 12 x 24 as 0c00 1800, leading 3 and default 3f00. Only the flags,
// the length and the name differ between the font cases.
GrFontDescription Font(const char* face, BYTE fontKind, BYTE codeKind) {
  GrFontDescription font = {};
  font.fontKind = fontKind;
  font.codeKind = codeKind;
  font.charSet = 128;
  font.pitchAndFamily = 0x31;
  font.weight = 400;
  font.escapement = 90;
  font.emWidth = 12;
  font.emHeight = 24;
  font.internalLeading = 3;
  font.defaultChar = 0x3F;
  std::memcpy(font.faceName, face, std::strlen(face));
  return font;
}

// A realised brush with its pattern bytes behind it.
struct BrushBuffer {
  GrRealBrush brush;
  BYTE pattern[GR_BRUSH_PATTERN_24BPP_BYTES];
};

// Returns the one static buffer, which is cleared and refilled on each call, so a pointer from an
// earlier call sees the latest brush. The pattern bytes are i * 7 truncated to a byte and do not
// depend on the arguments.
BrushBuffer* Brush(WORD kind, WORD bpp, WORD side) {
  static BrushBuffer buffer;
  std::memset(&buffer, 0, sizeof(buffer));
  buffer.brush.kind = kind;
  buffer.brush.bitsPerPixel = bpp;
  buffer.brush.side = side;
  buffer.brush.foreground = 0x123456;
  for (size_t i = 0; i < sizeof(buffer.pattern); i++) buffer.pattern[i] = static_cast<BYTE>(i * 7);
  return &buffer;
}

// Expected text can be built before any emit lambda runs because the pattern bytes are the same
// after every call to Brush.
std::string PatternHex(size_t n) { return ToHex(Brush(2, 1, 32)->pattern, n); }

// Outline body: size estimate 6, one figure of one line point.
const BYTE kOutline[] = {6, 0, 0, 0, 1, 0, 0, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0,
                         0, 0, 0, 0, 0x30, 0, 0, 0, 0x40, 0, 0, 0};
const WCHAR kCodes[] = {u'A', u'B', u'C'};
// The last advance is 0, so a zero advance is checked as written too.
const SHORT kAdvances[] = {10, 11, 0};
const SHORT kSingleAdvance[] = {-12};

std::vector<EncoderCase> Cases() {
  // styled sets every simulation and layout flag on a kind-4 font with glyph-index codes. Its flag
  // bytes read f3 22 instead of the 08 00 of the kind-2 fonts.
  GrFontDescription styled = Font("Mincho", 4, GR_CODES_GLYPH_INDEX);
  styled.italicSimulated = 1;
  styled.boldSimulated = 1;
  styled.boldSimulatedCopy = 1;
  styled.vertical = 1;
  styled.furtherFlag = 1;
  // full fills every byte of faceName with 'Z' and leaves no terminator. fullName is the same 260
  // bytes in hex.
  GrFontDescription full = Font("", 2, 2);
  std::memset(full.faceName, 'Z', sizeof(full.faceName));
  std::string fullName;
  for (int i = 0; i < 260; i++) fullName += "5a";
  // A rectangle record is an 8-byte head, with the kind in byte 2 and a 32-bit length, followed by
  // the rectangles. Kind 1 carries both rectangles in 40 bytes (0x28). Kinds 5 and 6 carry only
  // the first in 24 bytes (0x18), even when a second rectangle is passed.
  return {
      {"fill rectangle", [](GrStream* s) { return GrEmitRect(s, &kBox, &kBox, 1); },
       "10000100 28000000 01000000 02000000 03000000 04000000"
       " 01000000 02000000 03000000 04000000"},
      {"second rectangle as given", [](GrStream* s) { return GrEmitRect(s, &kBox, &kOther, 1); },
       "10000100 28000000 01000000 02000000 03000000 04000000"
       " fbffffff faffffff 46000000 50000000"},
      {"clip rectangle", [](GrStream* s) { return GrEmitRect(s, &kOther, nullptr, 5); },
       "10000500 18000000 fbffffff faffffff 46000000 50000000"},
      {"kind 6 rectangle", [](GrStream* s) { return GrEmitRect(s, &kBox, &kOther, 6); },
       "10000600 18000000 01000000 02000000 03000000 04000000"},
      {"rop", [](GrStream* s) { return GrEmitRop(s, 0x66); }, "31660000"},
      {"rop PATCOPY as SRCCOPY", [](GrStream* s) { return GrEmitRop(s, 0xF0); }, "31cc0000"},
      {"background mode", [](GrStream* s) { return GrEmitBackgroundMode(s, 2); }, "32020000"},
      {"line style", [](GrStream* s) { return GrEmitLineStyle(s, 0x0103, 0xF0F0F00F, 8); },
       "33080301 0ff0f0f0"},
      {"dash offset", [](GrStream* s) { return GrEmitDashOffset(s, 5); }, "34050000"},
      {"dash offset 255", [](GrStream* s) { return GrEmitDashOffset(s, 255); }, "34ff0000"},
      {"line cap", [](GrStream* s) { return GrEmitLineCap(s, 2); }, "35020000"},
      {"line join", [](GrStream* s) { return GrEmitLineJoin(s, 2, 0x0A80); }, "36020000 800a0000"},
      {"clip reset", [](GrStream* s) { return GrEmitClipReset(s); }, "37000000"},
      {"page end", [](GrStream* s) { return GrEmitPageEnd(s); }, "61000000"},
      {"page begin", [](GrStream* s) { return GrEmitPageBegin(s, 4800, 6800, 600, 1200); },
       "60000000 c0120000 901a0000 5802b004"},
      {"colour, one", [](GrStream* s) {
         // Colour records pack each colour into 3 bytes after a 4-byte head and zero-fill to 4.
         // Foreground only gives 4 + 3 = 7, rounded to 8. Opaque text adds the background and
         // stroke-and-fill adds the third colour, giving 4 + 6 = 10, rounded to 12. Both together
         // give 4 + 9 = 13, rounded to 16.
         GrDrawAttrs a = Attrs(1, 0x332211, 0xFFFFFF, 0, 0, GR_DRAW_FILL, 0);
         return GrEmitColor(s, &a);
       }, "30080100 11223300"},
      {"colour, opaque text", [](GrStream* s) {
         GrDrawAttrs a = Attrs(2, 0x332211, 0x665544, 0, 0, GR_DRAW_TEXT, 0);
         return GrEmitColor(s, &a);
       }, "300c4900 11223344 55660000"},
      {"colour, stroke and fill", [](GrStream* s) {
         GrDrawAttrs a = Attrs(1, 0x332211, 0x665544, 1, 0x998877, GR_DRAW_STROKE_AND_FILL, 1);
         return GrEmitColor(s, &a);
       }, "300c9100 11223377 88990000"},
      {"colour, three", [](GrStream* s) {
         GrDrawAttrs a = Attrs(2, 0x332211, 0x665544, 1, 0x998877, GR_DRAW_STROKE_AND_FILL, 0);
         return GrEmitColor(s, &a);
       }, "30101900 11223344 55667788 99000000"},
      {"solid pattern", [](GrStream* s) { return GrEmitPattern(s, &Brush(0, 0, 0)->brush); },
       "40000001 00000000"},
      {"monochrome pattern", [](GrStream* s) { return GrEmitPattern(s, &Brush(2, 1, 32)->brush); },
       "40802001 8000" + PatternHex(128) + "0000"},
      {"colour pattern of 1 bit", [](GrStream* s) {
         // A colour brush of 1 bit is written exactly like the monochrome one. Pattern records
         // carry a 16-bit data length, the data and 2 zero bytes: 32 x 32 at 1 bit is 128 bytes
         // (8000), 32 x 32 at 24 bits is 3072 (000c), and 8 x 8 at 1 bit is 8. A solid brush is 8
         // bytes with no data.
         return GrEmitPattern(s, &Brush(3, 1, 32)->brush);
       }, "40802001 8000" + PatternHex(128) + "0000"},
      {"colour pattern of 24 bits", [](GrStream* s) {
         return GrEmitPattern(s, &Brush(3, 24, 32)->brush);
       }, "40812001 000c" + PatternHex(3072) + "0000"},
      {"pattern of side 8", [](GrStream* s) { return GrEmitPattern(s, &Brush(2, 1, 8)->brush); },
       "40800001 0800" + PatternHex(8) + "0000"},
      {"font, 4-byte name", [](GrStream* s) {
         // A font record is a 24-byte head, with the length in its eighth 16-bit slot, then the
         // name and at least one zero, rounded up to 4. "ABCD" and "ABCDE" both give 24 + 8 = 32
         // (0x20) and the empty name gives 28 (0x1c). The unterminated 260-byte name still gets 4
         // zeros, so 24 + 260 + 4 = 288 (0x0120).
         GrFontDescription f = Font("ABCD", 2, 2);
         return GrEmitFont(s, &f);
       }, "50008031 08009001 5a000c00 18002000 00000000 03003f00 41424344 00000000"},
      {"font, 5-byte name", [](GrStream* s) {
         GrFontDescription f = Font("ABCDE", 2, 2);
         return GrEmitFont(s, &f);
       }, "50008031 08009001 5a000c00 18002000 00000000 03003f00 41424344 45000000"},
      {"font, empty name", [](GrStream* s) {
         GrFontDescription f = Font("", 2, 2);
         return GrEmitFont(s, &f);
       }, "50008031 08009001 5a000c00 18001c00 00000000 03003f00 00000000"},
      {"font, styled outlines", [styled](GrStream* s) { return GrEmitFont(s, &styled); },
       "50008031 f3229001 5a000c00 18002000 00000000 03003f00 4d696e63 686f0000"},
      {"font, name filling its buffer", [full](GrStream* s) { return GrEmitFont(s, &full); },
       "50008031 08009001 5a000c00 18002001 00000000 03003f00" + fullName + "00000000"},
      {"character", [](GrStream* s) { return GrEmitChar(s, &kBox, 5, -6, u'\u00e9'); },
       "51000000 24000000 01000000 02000000 03000000 04000000 05000000 faffffff e9000000"},
      {"character with outline", [](GrStream* s) {
         // The character record is 36 bytes, with the code widened to 32 bits. The outline variant
         // has the same 36-byte head with the body after it, so 36 + 28 = 64 (0x40). A 26-byte
         // body is zero-filled by 2 bytes to the same length.
         return GrEmitCharOutline(s, &kBox, 5, 6, u'A', kOutline, sizeof(kOutline));
       }, "51000100 40000000 01000000 02000000 03000000 04000000 05000000 06000000 41000000" +
              ToHex(kOutline, sizeof(kOutline))},
      {"character with an unaligned outline", [](GrStream* s) {
         return GrEmitCharOutline(s, &kBox, 5, 6, u'A', kOutline, 26);
       }, "51000100 40000000 01000000 02000000 03000000 04000000 05000000 06000000 41000000" +
              ToHex(kOutline, 26) + "0000"},
      {"string with advances", [](GrStream* s) {
         // String records are a 36-byte head, then 16-bit advances, then 16-bit codes, zero-filled
         // to 4. Three codes with three advances set flag 80 and give 36 + 6 + 6 = 48 (0x30). Two
         // codes sharing one advance give 36 + 2 + 4 + 2 fill = 44 (0x2c), and no codes with one
         // advance give 36 + 2 + 2 fill = 40.
         return GrEmitString(s, &kOther, 7, 8, kCodes, kAdvances, 3, 3);
       }, "52008000 30000000 fbffffff faffffff 46000000 50000000 07000000 08000000 03000000"
          " 0a000b00 00004100 42004300"},
      {"string with one advance", [](GrStream* s) {
         return GrEmitString(s, &kOther, 7, 8, kCodes, kSingleAdvance, 2, 1);
       }, "52000000 2c000000 fbffffff faffffff 46000000 50000000 07000000 08000000 02000000"
          " f4ff4100 42000000"},
      {"string of no characters", [](GrStream* s) {
         return GrEmitString(s, &kOther, 7, 8, nullptr, kSingleAdvance, 0, 1);
       }, "52000000 28000000 fbffffff faffffff 46000000 50000000 07000000 08000000 00000000"
          " f4ff0000"},
  };
}

class EncoderTest : public StreamTest {};

TEST_F(EncoderTest, RecordsAreByteExactAndReadBack) {
  for (const EncoderCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string expected;
    // The spaces in the expected hex are only for reading and are dropped before the comparison.
    for (char ch : c.expected) {
      if (ch != ' ') expected += ch;
    }
    // The embedded block is reused from page to page: stale bytes must not
    // show through zero and fill bytes.
    std::memset(stream()->firstData, 0xAA, sizeof(stream()->firstData));
    BYTE* record = c.emit(stream());
    ASSERT_NE(record, nullptr);
    std::vector<BYTE> job = Flush();
    ASSERT_GE(job.size(), 8u);
    // The first 8 bytes of a flushed job are the block head, so only the record after it is
    // compared.
    std::string got = ToHex(job.data() + 8, job.size() - 8);
    EXPECT_EQ(got, expected);
    std::string text = Decode(job);
    // Decoding the flushed job must find exactly one block holding one record.
    EXPECT_NE(text.find("1 blocks, 1 records"), std::string::npos) << text;
  }
}

TEST_F(EncoderTest, BadArgumentsReserveNothing) {
  // Every call here must return null with nothing pending and no record counted. Accepted cases
  // elsewhere sit just inside these limits: dash offset 255 but not 0x1A3, an advance count of 1
  // or equal to the characters, and background mode 1 or 2. A 256 x 256 pattern at 24 bits needs
  // 196608 bytes, past a 16-bit length.
  const std::vector<std::pair<const char*, std::function<BYTE*(GrStream*)>>> cases = {
      {"no rectangle", [](GrStream* s) { return GrEmitRect(s, nullptr, &kBox, 1); }},
      {"fill without second rectangle", [](GrStream* s) { return GrEmitRect(s, &kBox, nullptr, 1); }},
      {"background mode 0", [](GrStream* s) { return GrEmitBackgroundMode(s, 0); }},
      {"background mode 3", [](GrStream* s) { return GrEmitBackgroundMode(s, 3); }},
      {"dash unit 0", [](GrStream* s) { return GrEmitLineStyle(s, 1, 0, 0); }},
      {"dash unit 256", [](GrStream* s) { return GrEmitLineStyle(s, 1, 0, 256); }},
      {"width over 16 bits", [](GrStream* s) { return GrEmitLineStyle(s, 0x10000, 0, 1); }},
      {"dash offset past 8 bits", [](GrStream* s) { return GrEmitDashOffset(s, 0x1A3); }},
      {"cap 3", [](GrStream* s) { return GrEmitLineCap(s, 3); }},
      {"join 3", [](GrStream* s) { return GrEmitLineJoin(s, 3, 0); }},
      {"no colours", [](GrStream* s) { return GrEmitColor(s, nullptr); }},
      {"no brush", [](GrStream* s) { return GrEmitPattern(s, nullptr); }},
      {"brush kind 1", [](GrStream* s) { return GrEmitPattern(s, &Brush(1, 1, 32)->brush); }},
      {"colour brush of 8 bits", [](GrStream* s) { return GrEmitPattern(s, &Brush(3, 8, 32)->brush); }},
      {"pattern over 16 bits", [](GrStream* s) { return GrEmitPattern(s, &Brush(3, 24, 256)->brush); }},
      {"no font", [](GrStream* s) { return GrEmitFont(s, nullptr); }},
      {"character without box", [](GrStream* s) { return GrEmitChar(s, nullptr, 0, 0, u'A'); }},
      {"empty outline", [](GrStream* s) { return GrEmitCharOutline(s, &kBox, 0, 0, u'A', kOutline, 0); }},
      {"no outline", [](GrStream* s) { return GrEmitCharOutline(s, &kBox, 0, 0, u'A', nullptr, 4); }},
      {"no characters and no advance", [](GrStream* s) { return GrEmitString(s, &kBox, 0, 0, kCodes, kAdvances, 0, 0); }},
      {"characters without codes", [](GrStream* s) { return GrEmitString(s, &kBox, 0, 0, nullptr, kAdvances, 2, 1); }},
      {"two advances for three", [](GrStream* s) { return GrEmitString(s, &kBox, 0, 0, kCodes, kAdvances, 3, 2); }},
      {"string over 16 bits", [](GrStream* s) { return GrEmitString(s, &kBox, 0, 0, kCodes, kAdvances, 0x10000, 1); }},
      {"resolution over 16 bits", [](GrStream* s) { return GrEmitPageBegin(s, 1, 1, 0x10000, 600); }},
  };
  for (const auto& [name, emit] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(emit(stream()), nullptr);
    EXPECT_EQ(stream()->pendingBytes, 0u);
    EXPECT_EQ(stream()->recordCount, 0u);
  }
}

TEST_F(EncoderTest, ShorterRecordsOnASecondPageWriteTheirOwnZeros) {
  // Page 1 fills the embedded block with long records; page 2 writes short
  // ones at the same places.
  GrFontDescription font = Font("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2, 2);
  ASSERT_NE(GrEmitFont(stream(), &font), nullptr);
  ASSERT_NE(GrEmitRect(stream(), &kOther, &kOther, 1), nullptr);
  Flush();
  device_->pageNumber = 2;
  GrStreamReset(stream());
  GrFontDescription shortName = Font("AB", 2, 2);
  ASSERT_NE(GrEmitFont(stream(), &shortName), nullptr);
  GrDrawAttrs attrs = Attrs(1, 0x010203, 0, 0, 0, GR_DRAW_FILL, 0);
  ASSERT_NE(GrEmitColor(stream(), &attrs), nullptr);
  ASSERT_NE(GrEmitRect(stream(), &kBox, nullptr, 5), nullptr);
  std::vector<BYTE> job = Flush();
  // The block head's length of 0x3c = 60 counts only the records, 28 + 8 + 24, and not the 8-byte
  // head itself.
  EXPECT_EQ(ToHex(job), ToHex(Hex("f5000000 3c000000"
                                   "50008031 08009001 5a000c00 18001c00 00000000 03003f00 41420000"
                                   "30080100 03020100"
                                   "10000500 18000000 01000000 02000000 03000000 04000000")));
  Decode(job);
}

TEST_F(EncoderTest, PageOfRecordsReadsBackAsText) {
  // Each record starts where the previous one ends, on a multiple of 4. Page-begin runs 16 bytes
  // from 0x08 to 0x18 and the pattern 136 bytes from 0x48 to 0xd0. Page-end ends at 0x1b0, which
  // is the 8-byte head plus the 424 bytes the block head reports.
  ASSERT_NE(GrEmitPageBegin(stream(), 4960, 7016, 600, 600), nullptr);
  ASSERT_NE(GrEmitClipReset(stream()), nullptr);
  ASSERT_NE(GrEmitRop(stream(), 0xF0), nullptr);
  ASSERT_NE(GrEmitBackgroundMode(stream(), 1), nullptr);
  ASSERT_NE(GrEmitLineStyle(stream(), 2, 0xFF00FF00, 4), nullptr);
  ASSERT_NE(GrEmitDashOffset(stream(), 3), nullptr);
  ASSERT_NE(GrEmitLineCap(stream(), 1), nullptr);
  ASSERT_NE(GrEmitLineJoin(stream(), 2, 10 * 256), nullptr);
  GrDrawAttrs attrs = Attrs(2, 0x0000FF, 0xFFFFFF, 0, 0, GR_DRAW_TEXT, 1);
  ASSERT_NE(GrEmitColor(stream(), &attrs), nullptr);
  ASSERT_NE(GrEmitPattern(stream(), &Brush(2, 1, 32)->brush), nullptr);
  GrFontDescription font = Font("Gothic", 2, 2);
  ASSERT_NE(GrEmitFont(stream(), &font), nullptr);
  ASSERT_NE(GrEmitString(stream(), &kOther, 7, 8, kCodes, kAdvances, 3, 3), nullptr);
  ASSERT_NE(GrEmitChar(stream(), &kBox, 1, 2, u'Z'), nullptr);
  ASSERT_NE(GrEmitCharOutline(stream(), &kBox, 1, 2, u'Q', kOutline, sizeof(kOutline)), nullptr);
  ASSERT_NE(GrEmitRect(stream(), &kBox, &kBox, 1), nullptr);
  ASSERT_NE(GrEmitPageEnd(stream()), nullptr);
  // The decoder shows rop 0xF0 as CC and the join limit 10 * 256 as 2560/256.
  EXPECT_EQ(Decode(Flush()),
            "000000 F5 commands 424 bytes\n"
            "000008   60 page-begin 4960x7016 dots 600x600 dpi\n"
            "000018   37 clip-reset\n"
            "00001c   31 rop CC\n"
            "000020   32 background-mode 1 transparent\n"
            "000024   33 line-style width 2 unit 4 pattern ff00ff00\n"
            "00002c   34 dash-offset 3\n"
            "000030   35 line-cap 1 butt\n"
            "000034   36 line-join 2 miter limit 2560/256\n"
            "00003c   30 color flags c9 fg ff0000 bg ffffff text host-icm\n"
            "000048   40 pattern flags 80 brush side 32\n"
            "           data 128 bytes fnv1a 669f57c5\n"
            "0000d0   50 font charset 128 pitch 31 flags 0008 weight 400 escapement 90 size 12x24 "
            "leading 3 default 003f name \"Gothic\"\n"
            "0000f0   52 string 3 chars background (-5,-6)-(70,80) at (7,8)\n"
            "           advances 10 11 0\n"
            "           codes 0041 0042 0043\n"
            "000120   51 char 005a box (1,2)-(3,4) at (1,2)\n"
            "000144   51 char 0051 box (1,2)-(3,4) at (1,2) outline estimate 6\n"
            "           figure 1 elements start (16,32)\n"
            "             line (48,64)\n"
            "000184   10 rect fill 1 (1,2)-(3,4) (1,2)-(3,4)\n"
            "0001ac   61 page-end\n"
            "end: 1 blocks, 16 records, 0 pages\n");
}

}  // namespace
}  // namespace gr_test
