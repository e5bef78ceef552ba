// The job decoder on hand-built streams: records the encoders of this
// library do not write yet (paths, spans, glyphs), job structure, unframed
// passthrough bytes, and malformed input reported at its offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zelmjob_decode.h"
#include "zelmjob_walk.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a byte stream by chained appends; every multi-byte value goes in low byte first.
struct Build {
  Bytes b;
  Build& u8(unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // u16(600) appends 58 02. Negative values passed to u32 wrap to two's complement: u32(-1)
  // appends ff ff ff ff, which the decoder shows as -1 where a field is signed.
  Build& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Build& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // Left, top, right and bottom: 16 bytes.
  Build& rect(int32_t l, int32_t t, int32_t r, int32_t bottom) {
    return u32(l).u32(t).u32(r).u32(bottom);
  }
  Build& text(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Build& bytes(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Build& zeros(size_t n) { return bytes(Bytes(n, 0)); }
  // head {op, 0, flags, 0, length}
  Build& head(unsigned op, unsigned flags, uint32_t length) {
    // The length counts the 8-byte head itself: LinePath's 88 bytes run from offset 000008 to
    // 000060.
    return u8(op).u8(0).u8(flags).u8(0).u32(length);
  }
};

// Unlike a record's length, a block's length counts only the payload. Five records of 88 + 80 + 52
// + 44 + 36 bytes make the "300 bytes" block below.
Bytes Block(unsigned type, const Bytes& payload) {
  return Build().u8(type).u8(0).u8(0).u8(0).u32(static_cast<uint32_t>(payload.size())).bytes(payload).b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// On failure the check reports the message, the offset and the text so far. The text is still
// answered, so the caller's expectation on it shows as well.
std::string Decode(const Bytes& job, unsigned options = 0) {
  std::string text;
  ZjResult result;
  ZjDecode(job.data(), job.size(), options, &text, &result);
  EXPECT_EQ(result.ok, 1) << result.error << " at " << result.errorOffset << "\n" << text;
  return text;
}

// Two figures with lines, closed, filled alternate: 0x12.
Bytes LinePath() {
  // After the head come the bounds and a size estimate of 16. Then each figure gives its element
  // count and start point, and each element a tag (0 line, 1 curve) and its points. Flags
  // 0x01|0x08|0x10 print as "flags 19". The malformed cases alter byte 24 (the estimate) and byte
  // 40 (the first tag).
  return Build()
      .head(0x12, 0x01 | 0x08 | 0x10, 28 + 36 + 24)
      .rect(0, 0, 10, 10)
      .u32(3 * 3 + 3 * 2 + 1)
      .u32(2).u32(0).u32(0).u32(0).u32(160).u32(0).u32(0).u32(160).u32(160)
      .u32(1).u32(16).u32(16).u32(0).u32(32).u32(32)
      .b;
}

// One figure with a curve and a line: 0x11, stroke.
Bytes CurvePath() {
  // Thirteen words follow the estimate: count and start (3), a tag-1 curve with three points (7),
  // and a tag-0 line (3). The length is 28 + 12 + 28 + 12 = 80.
  return Build()
      .head(0x11, 0, 28 + 12 + 28 + 12)
      .rect(-1, -2, 3, 4)
      .u32(7 + 3 + 3)
      .u32(2).u32(-16).u32(-32)
      .u32(1).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6)
      .u32(0).u32(7).u32(8)
      .b;
}

TEST(DecodeTest, PathAndSpanRecords) {
  // Each 16-bit span is y, x1, x2. Three spans take 18 bytes, and 2 zero bytes bring the record to
  // 44, a multiple of 4.
  Bytes spans16 = Build().head(0x13, 0x02, 24 + 20).rect(0, 0, 100, 100)
                      .u16(5).u16(1).u16(9).u16(6).u16(2).u16(8).u16(7).u16(3).u16(7).zeros(2).b;
  // Flag 0x10 widens spans to 32 bits, which carries values past 16 bits such as 70000 and -1.
  Bytes spans32 = Build().head(0x13, 0x0C | 0x10, 24 + 12).rect(0, 0, 100000, 100000)
                      .u32(70000).u32(-1).u32(99999).b;
  // Per-figure records of a path with curves keep 0x11 without curves.
  Bytes perFigure = Build().head(0x11, 0x08, 28 + 24).rect(0, 0, 1, 1).u32(6)
                        .u32(1).u32(0).u32(0).u32(0).u32(16).u32(16).b;
  // Offsets add up from 000008: 88 to 000060, 80 to 0000b0, 52 to 0000e4, and 44 to 000110.
  EXPECT_EQ(Decode(Block(0xF5, Cat({LinePath(), CurvePath(), perFigure, spans16, spans32}))),
            "000000 F5 commands 300 bytes\n"
            "000008   12 path fill-alternate closed figures flags 19 bounds (0,0)-(10,10) estimate 16\n"
            "           figure 2 elements start (0,0)\n"
            "             line (160,0)\n"
            "             line (160,160)\n"
            "           figure 1 elements start (16,16)\n"
            "             line (32,32)\n"
            "000060   11 path stroke flags 00 bounds (-1,-2)-(3,4) estimate 13\n"
            "           figure 2 elements start (-16,-32)\n"
            "             curve (1,2) (3,4) (5,6)\n"
            "             line (7,8)\n"
            "0000b0   11 path stroke closed flags 08 bounds (0,0)-(1,1) estimate 6\n"
            "           figure 1 elements start (0,0)\n"
            "             line (16,16)\n"
            "0000e4   13 spans flags 02 first target (0,0)-(100,100) 3 spans\n"
            "           y 5 x 1..9\n"
            "           y 6 x 2..8\n"
            "           y 7 x 3..7\n"
            "000110   13 spans flags 1c next last wide target (0,0)-(100000,100000) 1 spans\n"
            "           y 70000 x -1..99999\n"
            "end: 1 blocks, 5 records, 0 pages\n");
}

// A 10 x 3 glyph: rows of 2 bytes.
const Bytes kGlyphRows = {0xFF, 0xC0, 0x00, 0x00, 0x81, 0x40};
// The same rows packed: ff c0 as a literal, two zeros, 81 40 as a literal.
const Bytes kGlyphPacked = {0x01, 0xFF, 0xC0, 0x11, 0x81, 0x40};

TEST(DecodeTest, GlyphRecords) {
  // Length 64 + 8 is a 64-byte fixed part, then the 6 bitmap bytes and 2 zero bytes of padding.
  Bytes raw = Build().head(0x53, 0x08, 64 + 8).rect(1, 2, 11, 5).u32(1).u32(5).u32(64)
                  .u32(0).u32(-3).u32(10).u32(3).u32(6).u32(0).u16('g').u8(0).u8(0)
                  .bytes(kGlyphRows).zeros(2).b;
  // The same glyph as packed data (form 2). Its hash line matches the raw record's, which shows
  // the packed bytes unpack to kGlyphRows.
  Bytes packed = Build().head(0x57, 0x04, 64 + 8).rect(1, 2, 11, 5).u32(1).u32(5).u32(64)
                     .u32(0).u32(-3).u32(10).u32(3).u32(6).u32(0).u16(17).u8(2).u8(0)
                     .bytes(kGlyphPacked).zeros(2).b;
  // Flag 0x40 with no bitmap bytes gives length 64 and no bitmap line in the text.
  Bytes cached = Build().head(0x53, 0x48, 64).rect(1, 2, 11, 5).u32(1).u32(5).u32(0)
                     .u32(0).u32(-3).u32(10).u32(3).u32(0).u32(0).u16('g').u8(0).u8(0).b;
  Bytes download = Build().head(0x54, 0x08, 28 + 8).u32(6).u32(10).u32(3).u32(0).u16('h')
                       .u8(2).u8(0).bytes(kGlyphPacked).zeros(2).b;
  // After origin (3,4) comes a glyph count of 3, then for each glyph a 16-bit step and code. That
  // is 3 x 6 = 18 bytes, padded to 20.
  Bytes positions = Build().head(0x55, 0x08, 36 + 20).rect(0, 0, 50, 20).u32(3).u32(4).u16(3)
                        .u16(0).u16(0).u16(0).u16('a').u16(12).u16(-1).u16('b').u16(0).u16(0)
                        .u16(' ').zeros(2).b;
  // No head() here. The record is 40 bytes: 24 bytes of fields, 8 zeros, the five name letters and
  // 3 zero bytes that end the name and pad it, ending the block at 8 + 340.
  Bytes definition = Build().u8(0x56).u8(128).u8(0x31).u8(0).u16(0x2000).u16(400).u16(0)
                         .u16(10).u16(20).u16(40).u32(0).u16(2).u16('?').zeros(8).text("ABCDE")
                         .zeros(3).b;
  // Offsets from 000008 grow by 72, 72, 64, 36, 56 and 40 bytes, 340 in all.
  EXPECT_EQ(Decode(Block(0xF5, Cat({raw, packed, cached, download, positions, definition}))),
            "000000 F5 commands 340 bytes\n"
            "000008   53 glyph-string flags 08 code 0067 box (1,2)-(11,5) at (1,5) origin (0,-3) size 10x3 form 0\n"
            "           bitmap 6 bytes fnv1a 8b617ed3\n"
            "000050   57 glyph-string once flags 04 code 0011 box (1,2)-(11,5) at (1,5) origin (0,-3) size 10x3 form 2\n"
            "           packed 6 bytes\n"
            "           bitmap 6 bytes fnv1a 8b617ed3\n"
            "000098   53 glyph-string flags 48 code 0067 box (1,2)-(11,5) at (1,5) origin (0,-3) size 10x3 form 0\n"
            "0000d8   54 glyph-download flags 08 code 0068 size 10x3 form 2\n"
            "           packed 6 bytes\n"
            "           bitmap 6 bytes fnv1a 8b617ed3\n"
            "0000fc   55 glyph-positions flags 08 3 glyphs background (0,0)-(50,20) origin (3,4)\n"
            "           +(0,0) 0061\n"
            "           +(12,-1) 0062\n"
            "           +(0,0) 0020\n"
            "000134   56 font-definition charset 128 pitch 31 flags 2000 weight 400 escapement 0 size 10x20 leading 2 default 003f name \"ABCDE\"\n"
            "end: 1 blocks, 6 records, 0 pages\n");
}

TEST(DecodeTest, JobStructure) {
  // 20 bytes: a 16-byte page-begin (100 x 200 dots, 600 dpi both ways) and a 4-byte page-end.
  Bytes page = Block(0xF5, Build().u8(0x60).zeros(3).u32(100).u32(200).u16(600).u16(600)
                               .u8(0x61).zeros(3).b);
  // Bytes without a head print as "unframed": as quoted text for the text run, as a size and hash
  // for the binary run, whose 0xF5 is not taken for a block. The 12 blocks counted leave both
  // unframed runs out, and each F4 carries the next page number.
  Bytes job = Cat({
      Block(0xF3, Build().text("@PJL JOB\r\n@PJL SET COPIES = 2 \r\n").b),
      Block(0xF7, Bytes(40, 0x44)),
      // Passthrough bytes have no head: text and binary.
      Build().text("\x1b%-12345X@PJL COMMENT raw\r\n").b,
      Block(0xF4, Build().text("@PJL SET PAGE \r\n").b),
      Block(0xF0, {}),
      page,
      Block(0xF1, Build().text("@PJL END PAGE \r\n").b),
      Bytes{0x00, 0x01, 0xF5, 0x02, 0x03},
      // After a reset inside the job the job text comes again.
      Block(0xF3, Build().text("@PJL JOB\r\n").b),
      Block(0xF7, Bytes(40, 0x44)),
      Block(0xF4, {}),
      Block(0xF0, {}),
      page,
      Block(0xF1, {}),
  });
  EXPECT_EQ(Decode(job),
            "000000 F3 job-text 32 bytes\n"
            "         \"@PJL JOB\\r\\n\"\n"
            "         \"@PJL SET COPIES = 2 \\r\\n\"\n"
            "000028 F7 devmode 40 bytes\n"
            "         data 40 bytes fnv1a 4c4be585\n"
            "000058 unframed 27 bytes\n"
            "         \"\\x1b%-12345X@PJL COMMENT raw\\r\\n\"\n"
            "000073 F4 page-text 16 bytes (page 1)\n"
            "         \"@PJL SET PAGE \\r\\n\"\n"
            "00008b F0 empty\n"
            "000093 F5 commands 20 bytes\n"
            "00009b   60 page-begin 100x200 dots 600x600 dpi\n"
            "0000ab   61 page-end\n"
            "0000af F1 page-end-text 16 bytes\n"
            "         \"@PJL END PAGE \\r\\n\"\n"
            "0000c7 unframed 5 bytes\n"
            "         data 5 bytes fnv1a ab2fe20a\n"
            "0000cc F3 job-text 10 bytes\n"
            "         \"@PJL JOB\\r\\n\"\n"
            "0000de F7 devmode 40 bytes\n"
            "         data 40 bytes fnv1a 4c4be585\n"
            "00010e F4 page-text 0 bytes (page 2)\n"
            "000116 F0 empty\n"
            "00011e F5 commands 20 bytes\n"
            "000126   60 page-begin 100x200 dots 600x600 dpi\n"
            "000136   61 page-end\n"
            "00013a F1 page-end-text 0 bytes\n"
            "end: 12 blocks, 4 records, 2 pages\n");
}

// The page assembler takes a page of the largest side the format carries
// without painting it whole (no band is made until an image draws), and
// refuses a larger side.
TEST(DecodeTest, AssembledPageIsBoundedAndBanded) {
  // A page side and whether ZjAssemblePage answers 1 for it.
  struct Case {
    uint32_t width, height;
    int assembled;
  };
  // 32124 on both sides is taken. One dot more on either side, a zero width, or a width with the
  // top bit set is refused.
  const Case cases[] = {{32124, 32124, 1}, {32125, 10, 0}, {10, 32125, 0}, {0, 10, 0}, {0x80000000u, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Bytes job = Cat({Block(0xF4, {}), Block(0xF0, {}),
                     Block(0xF5, Build().u8(0x60).zeros(3).u32(c.width).u32(c.height).u16(600).u16(600)
                                     .u8(0x61).zeros(3).b),
                     Block(0xF1, {})});
    ZjPicture picture;
    ASSERT_EQ(c.assembled, ZjAssemblePage(job.data(), job.size(), 1, &picture));
    if (!c.assembled) continue;
    EXPECT_EQ(static_cast<long>(c.height), picture.height);
    // No image drew, so no band was made.
    for (const auto& band : picture.bands) EXPECT_FALSE(band);
    // Rows still read without bands: both ends of the last row answer white, 0xFFFFFF.
    const uint32_t* last = ZjPictureRow(&picture, picture.height - 1);
    EXPECT_EQ(0xFFFFFFu, last[0]);
    EXPECT_EQ(0xFFFFFFu, last[picture.width - 1]);
  }
}

TEST(DecodeTest, SuppressedFirstPageAndEmptyInput) {
  // Page 1 left no F4, F0, F5 or F1 behind: the job text is followed by page 2.
  Bytes job = Cat({Block(0xF3, Build().text("@PJL\r\n").b), Block(0xF4, {}), Block(0xF0, {}),
                   Block(0xF5, Build().u8(0x61).zeros(3).b), Block(0xF1, {})});
  EXPECT_EQ(Decode(job),
            "000000 F3 job-text 6 bytes\n"
            "         \"@PJL\\r\\n\"\n"
            "00000e F4 page-text 0 bytes (page 1)\n"
            "000016 F0 empty\n"
            "00001e F5 commands 4 bytes\n"
            "000026   61 page-end\n"
            "00002a F1 page-end-text 0 bytes\n"
            "end: 5 blocks, 1 records, 1 pages\n");
  // Empty input in the default mode succeeds with every count zero; with ZJ_WHOLE_JOB it fails, as
  // the last malformed case shows.
  EXPECT_EQ(Decode({}), "end: 0 blocks, 0 records, 0 pages\n");
}

TEST(DecodeTest, ShowDataAndBareRecordStreams) {
  // Bare records with no block: a 12-byte pattern record holding 4 data bytes and 2 zero bytes of
  // padding. ZJ_SHOW_DATA adds the bytes in hex, 01020304, since the u32 went in low byte first.
  Bytes pattern = Build().u8(0x40).u8(0x80).u8(0).u8(1).u16(4).u32(0x04030201).u16(0).b;
  EXPECT_EQ(Decode(pattern, ZJ_RECORDS_ONLY | ZJ_SHOW_DATA),
            "000000   40 pattern flags 80 brush side 0\n"
            "           data 4 bytes fnv1a 5734a87d\n"
            "           01020304\n"
            "end: 0 blocks, 1 records, 0 pages\n");
}

// offset is the exact errorOffset expected, and message a part of the error's text.
struct BadCase {
  const char* name;
  Bytes job;
  size_t offset;
  const char* message;
};

TEST(DecodeTest, MalformedStreamsAreReportedWhereTheyGoWrong) {
  Bytes pageBegin = Build().u8(0x60).zeros(3).u32(1).u32(1).u16(600).u16(600).b;
  // The length 56 + 16 counts data bytes meant to follow the 56 bytes built here, so each case
  // decides how many of them actually come.
  Bytes image = Build().u8(0x20).u8(0).u8(0x22).u8(0).u32(56 + 16).rect(0, 0, 4, 4).u32(0)
                    .u32(0).u32(4).u32(4).rect(0, 0, 4, 4).b;  // 8 bits, no palette, 16 data bytes
  // The same kind of head for 8 x 2, so each row is 8 bytes and a block that ends after 4 of them
  // stops mid-row.
  Bytes wide = Build().u8(0x20).u8(0).u8(0x22).u8(0).u32(56 + 16).rect(0, 0, 8, 2).u32(0)
                   .u32(0).u32(8).u32(2).rect(0, 0, 8, 2).b;  // rows of 8 bytes
  Bytes path = LinePath();
  Bytes badTag = path;
  // Byte 40 is the first element's tag: 8 bytes of head, 16 of bounds, 4 of estimate, then 4 of
  // count and 8 of start point.
  badTag[28 + 12] = 2;
  Bytes badEstimate = path;
  // Byte 24 is the estimate, which is 16 in LinePath.
  badEstimate[24] = 15;
  Bytes lines = CurvePath();
  // The record claims lines only (0x12) yet holds CurvePath's curve, and the error is reported at
  // the record's start.
  lines[0] = 0x12;
  // An 8-byte 0x30 record whose last byte is 9, reported at its offset 8 + 7.
  Bytes fill = Build().u8(0x30).u8(8).u8(1).u8(0).u8(1).u8(2).u8(3).u8(9).b;
  // Worked offsets: "unknown opcode" fails at 8 + 16, just past the 16-byte page-begin. "Image
  // rows going on mid-row" fails at 76, the second block's payload, since the first block holds 56
  // + 4 bytes. "Block past the end" fails at 8, where the block claiming 5 bytes with only 2 left
  // begins.
  const BadCase cases[] = {
      {"unknown opcode", Block(0xF5, Cat({pageBegin, Build().u8(0x99).zeros(3).b})), 8 + 16,
       "unknown opcode 99"},
      {"record past its block", Block(0xF5, Build().head(0x52, 0, 48).zeros(8).b), 8,
       "runs past the end of its block"},
      {"head cut by the block end", Block(0xF5, Build().u8(0x50).zeros(7).b), 8,
       "cut by the end of its block"},
      {"command block not a multiple of 4", Block(0xF5, Bytes(6, 0)), 0, "not a multiple of 4"},
      {"block past the end", Cat({Block(0xF3, {}), Build().u8(0xF1).zeros(3).u32(5).text("ab").b}),
       8, "runs past the end of the input"},
      {"empty block with bytes", Cat({Block(0xF4, {}), Block(0xF0, Bytes(4, 0))}), 8,
       "F0 block carries 4 bytes"},
      {"empty block not after page text", Cat({Block(0xF3, {}), Block(0xF0, {})}), 8,
       "does not follow an F4"},
      {"image missing rows at the end", Block(0xF5, Cat({image, Bytes(8, 7)})), 8 + 72 - 8,
       "lacks 8 data bytes"},
      {"image cut by page-end text", Cat({Block(0xF5, image), Block(0xF1, {})}), 8 + 56,
       "lacks 16 data bytes"},
      {"image rows going on mid-row", Cat({Block(0xF5, Cat({wide, Bytes(4, 7)})), Block(0xF5, Bytes(12, 7))}),
       8 + 60 + 8, "its rows stop mid-row before this block"},
      {"image cut by passthrough", Cat({Block(0xF5, image), Bytes{1, 2, 3}}), 8 + 56,
       "lacks 16 data bytes"},
      {"non-zero fill byte", Block(0xF5, fill), 8 + 7, "byte 7 must be zero"},
      {"unknown figure element", Block(0xF5, badTag), 8 + 40, "unknown figure element 2"},
      {"wrong size estimate", Block(0xF5, badEstimate), 8 + 24, "size estimate 15"},
      {"curves in a lines-only path", Block(0xF5, lines), 8, "holds curves"},
      {"font name without its zero",
       Block(0xF5, Build().u8(0x50).zeros(13).u16(28).zeros(8).text("ABCD").b), 8 + 24,
       "without its zero byte"},
      {"string length", Block(0xF5, Build().head(0x52, 0x80, 40).zeros(24).u16(2).zeros(6).b),
       8 + 4, "string of 2 characters"},
      {"packed glyph past its size",
       Block(0xF5, Build().head(0x54, 0, 32).u32(2).u32(8).u32(1).u32(0).u16(1).u8(2).u8(0)
                       .u8(0x80).u8(0x41).zeros(2).b),
       8 + 28 + 1, "unpacks past 1 bytes"},
      {"raw glyph of the wrong size",
       Block(0xF5, Build().head(0x54, 0, 32).u32(3).u32(8).u32(2).u32(0).u16(1).u8(0).u8(0)
                       .zeros(4).b),
       8 + 28, "carries 3 bytes, not 2"},
      {"rectangle length", Block(0xF5, Build().head(0x10, 1, 24).zeros(16).b), 8 + 4,
       "has length 24, not 40"},
      {"colour without foreground", Block(0xF5, Build().u8(0x30).u8(8).u8(8).zeros(5).b), 8 + 2,
       "without its foreground flag"},
      {"record stream not a multiple of 4", Bytes{0x61, 0, 0}, 0, "not a multiple of 4"},
      {"page text without its empty block",
       Cat({Block(0xF3, {}), Block(0xF4, {}), Block(0xF5, Cat({pageBegin, Build().u8(0x61).zeros(3).b}))}), 16,
       "F4 block at 000008 is not followed by its F0 block"},
      {"second page-begin before the page-end", Block(0xF5, Cat({pageBegin, pageBegin})), 8 + 16,
       "page-begin record at 000008 has no page-end"},
      {"page-end text before the page-end", Cat({Block(0xF5, pageBegin), Block(0xF1, {})}), 8 + 16,
       "page-begin record at 000008 has no page-end"},
      // A whole job, as the tool reads it.
      {"whole job: page text at the end", Cat({Block(0xF3, {}), Block(0xF4, {})}), 16,
       "F4 block at 000008 is not followed by its F0 block"},
      {"whole job: page-begin at the end", Cat({Block(0xF4, {}), Block(0xF0, {}), Block(0xF5, pageBegin)}), 40,
       "page-begin record at 000018 has no page-end"},
      {"whole job: passthrough bytes only", Build().text("GIF89a").b, 0, "not a ZELM job"},
      {"whole job: nothing", {}, 0, "not a ZELM job"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    ZjResult result;
    // The mode follows the case name's prefix, so renaming a case changes how its bytes are read.
    // "record stream" reads bare records, "whole job" reads the full job as the tool reads it, and
    // any other name uses the default.
    unsigned options = std::string(c.name).rfind("record stream", 0) == 0 ? ZJ_RECORDS_ONLY
                       : std::string(c.name).rfind("whole job", 0) == 0  ? ZJ_WHOLE_JOB
                                                                         : 0;
    EXPECT_EQ(ZjDecode(c.job.data(), c.job.size(), options, &text, &result), 0) << text;
    // For example, "image cut by page-end text" reports 8 + 56, where the F1 block starts, and
    // "whole job: page-begin at the end" reports 40, the end of the input.
    EXPECT_EQ(result.errorOffset, c.offset) << result.error;
    EXPECT_NE(std::string(result.error).find(c.message), std::string::npos) << result.error;
    // The text ends with the error line.
    EXPECT_NE(text.find("error at "), std::string::npos);
  }
}

}  // namespace
