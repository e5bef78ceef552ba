// The download route: glyph bitmaps once per page (positions or one by one),
// strings the printer must not keep, resident fonts, glyphs that cannot be
// had, pool exhaustion and a full cache.
#include <cmath>

#include "pdev/pdev_ops.h"
#include "records/trig.h"
#include "text_fixture.h"

namespace gr_text_test {
namespace {

class DownloadTest : public TextTest {
 protected:
  static TestFontSpec Rotated(ULONG iUniq = 0x2A) {
    const float s = 20.0f / 2048.0f;
    TestFontSpec spec = Spec(iUniq);
    spec.useTransform = true;
    spec.transform = XFORML{s * static_cast<float>(std::cos(M_PI / 6)), -(s * 0.5f), s * 0.5f,
                            s * static_cast<float>(std::cos(M_PI / 6)), 0, 0};
    return spec;
  }
  static std::vector<BYTE> FlagsOf(const std::vector<Record>& records, unsigned opcode) {
    std::vector<BYTE> flags;
    for (const Record& r : Only(records, opcode)) flags.push_back(HeadOf<GlyphStringRecord>(r).flags);
    return flags;
  }
  // The glyph's bitmap reaches the printer with its code.
  static std::vector<WORD> DownloadedCodes(const std::vector<Record>& records, unsigned page = 0) {
    std::vector<WORD> codes;
    for (const Record& r : Only(records, GR_OP_GLYPH_DOWNLOAD, page)) codes.push_back(HeadOf<GlyphDownloadRecord>(r).code);
    return codes;
  }
};

TEST_F(DownloadTest, EachBitmapOncePerPage) {
  StartDownload();
  FONTOBJ* font = Font(Spec());
  STROBJ* first = Str(font, Text(u"AB"));
  EXPECT_TRUE(Draw(first, font));
  EXPECT_TRUE(Draw(font, Text(u"BA", 100, 300)));
  WORD generation = pdev()->glyphCounter;
  NextPage();
  EXPECT_NE(generation, pdev()->glyphCounter);
  EXPECT_TRUE(Draw(font, Text(u"A")));
  std::vector<Record> r = EndJob();
  EXPECT_EQ("56 54 54 55 55", TextOpcodes(r, 1));
  EXPECT_EQ("56 54 55", TextOpcodes(r, 2));
  EXPECT_EQ((std::vector<WORD>{0x41, 0x42}), DownloadedCodes(r, 1));
  GlyphDownloadRecord a = HeadOf<GlyphDownloadRecord>(Only(r, GR_OP_GLYPH_DOWNLOAD)[0]);
  EXPECT_EQ(GR_GLYPH_UNICODE, a.flags);
  EXPECT_EQ(11, a.bitmapWidth);
  EXPECT_EQ(20, a.bitmapHeight);
  // The positions: bitmap origins, each relative to the one before.
  std::vector<Record> positions = Only(r, GR_OP_GLYPH_POSITIONS, 1);
  GlyphPositionsRecord head = HeadOf<GlyphPositionsRecord>(positions[0]);
  EXPECT_EQ(100, head.originX);
  EXPECT_EQ(200 - 16, head.originY);
  EXPECT_EQ(2, head.count);
  EXPECT_EQ(first->rclBkGround.left, head.background.left);
  std::vector<GrGlyphPosition> e = EntriesOf(positions[0]);
  EXPECT_EQ(0, e[0].dx);
  EXPECT_EQ(0x41, e[0].code);
  EXPECT_EQ(12, e[1].dx);
  EXPECT_EQ(0, e[1].dy);
  EXPECT_EQ(0x42, e[1].code);
}

TEST_F(DownloadTest, OneByOneCachedWithoutData) {
  StartDownload();
  FONTOBJ* font = Font(Rotated());
  EXPECT_TRUE(Draw(font, Text(u"A")));
  // Rotated text mixing a cached glyph and a new one.
  EXPECT_TRUE(Draw(font, Text(u"AB", 100, 300)));
  NextPage();
  EXPECT_TRUE(Draw(font, Text(u"A")));
  std::vector<Record> r = EndJob();
  EXPECT_EQ("56 53 53 53", TextOpcodes(r, 1));
  EXPECT_EQ("56 53", TextOpcodes(r, 2));
  std::vector<Record> strings = Only(r, GR_OP_GLYPH_STRING);
  EXPECT_EQ((std::vector<BYTE>{0x08, 0x48, 0x08, 0x08}), FlagsOf(r, GR_OP_GLYPH_STRING));
  GlyphStringRecord first = HeadOf<GlyphStringRecord>(strings[0]);
  EXPECT_NE(0u, first.dataLength);
  EXPECT_EQ(64u, first.dataOffset);
  GlyphStringRecord cached = HeadOf<GlyphStringRecord>(strings[1]);
  EXPECT_EQ(0u, cached.dataLength);
  EXPECT_EQ(64u, cached.length);
  EXPECT_EQ(0x41, cached.code);
  EXPECT_EQ(0x42, HeadOf<GlyphStringRecord>(strings[2]).code);
  // Box from the bitmap origin; the reference point the ascender (17) back
  // along 30 degrees.
  EXPECT_EQ((RECT{100, 284, 111, 304}), cached.box);
  EXPECT_EQ(100 - ((17 * GrSin(30)) >> 14), cached.x);
  EXPECT_EQ(300 - ((17 * GrCos(30)) >> 14), cached.y);
  EXPECT_EQ(11, cached.bitmapWidth);
}

TEST_F(DownloadTest, StringsThePrinterMustNotKeep) {
  StartDownload();
  TestFontSpec eudc = Spec(0x2A);
  eudc.familyName = u"EUDC";
  FONTOBJ* eudcFont = Font(eudc);
  EXPECT_TRUE(Draw(eudcFont, Text(u"AA")));
  EXPECT_TRUE(Draw(eudcFont, Text(u"A")));
  TestFontSpec mirrored = Spec(0x2B);
  mirrored.useTransform = true;
  mirrored.transform = XFORML{-20.0f / 2048, 0, 0, 20.0f / 2048, 0, 0};
  EXPECT_TRUE(Draw(Font(mirrored), Text(u"A")));
  // Vertical text of an ordinary font goes one by one, cached.
  EXPECT_TRUE(Draw(Font(Spec(0x2C)), Text(u"A", 100, 200, SO_VERTICAL)));
  std::vector<Record> r = EndJob();
  EXPECT_EQ("56 57 57 57 56 57 56 53", TextOpcodes(r));
  EXPECT_EQ(0, GrGlyphCacheFind(pdev(), GrGlyphBucket(0x2A, pdev()->glyphCounter, 0x41), 0x2A,
                                pdev()->glyphCounter, 0x41, GR_CODES_UNICODE));
  for (const Record& g : Only(r, GR_OP_GLYPH_STRING_ONCE)) EXPECT_NE(0u, HeadOf<GlyphStringRecord>(g).dataLength);
}

TEST_F(DownloadTest, SpacesResidentFontsAndGlyphIndices) {
  Profile([](zwin::MachineProfile& p) { p.ansiCodePage = 932; });
  StartDownload();
  FONTOBJ* font = Font(Spec());
  // The space: no bitmap record, but its entry.
  EXPECT_TRUE(Draw(font, Text(u"A A")));
  // The half-width Gothic face goes as character codes.
  TestFontSpec gothic = Spec(0x2B);
  gothic.faceName = u"\uFF7A\uFF9E\uFF7C\uFF6F\uFF78";
  EXPECT_TRUE(Draw(Font(gothic), Text(u"AB")));
  // Glyph indices: flags 4, a font record of its own code kind.
  EXPECT_TRUE(Draw(font, Text(u"A", 100, 300, SO_HORIZONTAL | SO_GLYPHINDEX_TEXTOUT)));
  std::vector<Record> r = EndJob();
  EXPECT_EQ("56 54 55 50 52 56 54 55", TextOpcodes(r));
  std::vector<Record> positions = Only(r, GR_OP_GLYPH_POSITIONS);
  std::vector<GrGlyphPosition> e = EntriesOf(positions[0]);
  ASSERT_EQ(3u, e.size());
  EXPECT_EQ(0x20, e[1].code);
  EXPECT_EQ(12, e[1].dx);
  EXPECT_EQ(12, e[2].dx);
  EXPECT_EQ(std::string("\xBA\xDE\xBC\xAF\xB8"), FaceOf(Only(r, GR_OP_FONT)[0]));
  EXPECT_EQ(GR_GLYPH_INDICES, HeadOf<GlyphDownloadRecord>(Only(r, GR_OP_GLYPH_DOWNLOAD)[1]).flags);
  EXPECT_EQ(GR_GLYPH_INDICES, HeadOf<GlyphPositionsRecord>(positions[1]).flags);
}

TEST_F(DownloadTest, GlyphsThatCannotBeHad) {
  StartDownload();
  TestFontSpec spec = Spec();
  spec.failingGlyphs = {u'B'};
  FONTOBJ* font = Font(spec);
  STROBJ* inside = Str(font, Text(u"ABC"));
  EXPECT_TRUE(Draw(inside, font));
  STROBJ* start = Str(font, Text(u"BAC", 100, 300));
  EXPECT_TRUE(Draw(start, font));
  std::vector<Record> r = EndJob();
  EXPECT_EQ("56 54 54 55 55", TextOpcodes(r));
  std::vector<Record> positions = Only(r, GR_OP_GLYPH_POSITIONS);
  std::vector<GrGlyphPosition> e = EntriesOf(positions[0]);
  EXPECT_EQ(0, e[1].dx);
  EXPECT_EQ(0x42, e[1].code);
  EXPECT_EQ(24, e[2].dx);  // from A, not from the missing B
  // The first glyph missing: the start at the background's corner.
  GlyphPositionsRecord head = HeadOf<GlyphPositionsRecord>(positions[1]);
  EXPECT_EQ(start->rclBkGround.left, head.originX);
  EXPECT_EQ(start->rclBkGround.top, head.originY);
  std::vector<GrGlyphPosition> e2 = EntriesOf(positions[1]);
  EXPECT_EQ(0, e2[0].dx);
  EXPECT_EQ(112 - start->rclBkGround.left, e2[1].dx);
  EXPECT_EQ(284 - start->rclBkGround.top, e2[1].dy);
}

TEST_F(DownloadTest, PoolExhaustion) {
  StartDownload();
  FONTOBJ* font = Font(Spec());
  FONTOBJ* rotated = Font(Rotated(0x2B));
  STROBJ* ab = Str(font, Text(u"AB"));
  STROBJ* a = Str(rotated, Text(u"A"));
  STROBJ* b = Str(rotated, Text(u"B"));
  Black();
  // The download pass cannot have a bitmap buffer: the cache is emptied and
  // the string goes one by one, uncached.
  WORD generation = pdev()->glyphCounter;
  zwin::test::FailAllocations(0, true);
  EXPECT_TRUE(Draw(ab, font));
  zwin::test::StopFailingAllocations();
  EXPECT_NE(generation, pdev()->glyphCounter);
  // One by one: the retry after emptying the cache succeeds ...
  zwin::test::FailAllocations(0, true);
  EXPECT_TRUE(Draw(a, rotated));
  // ... and a second failure fails the call.
  zwin::test::FailAllocations(0);
  SetLastError(0);
  EXPECT_FALSE(Draw(b, rotated));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(0u, pdev()->flags & GR_PDEV_WRITE_FAILED);
  std::vector<Record> r = EndJob();
  EXPECT_EQ("56 57 57 56 53", TextOpcodes(r));
}

TEST_F(DownloadTest, CacheEntryThatCannotBeMade) {
  StartDownload();
  FONTOBJ* rotated = Font(Rotated());
  STROBJ* a = Str(rotated, Text(u"A"));
  Black();
  // The bitmap buffer comes, the cache entry does not: the cache is emptied
  // and the glyph is sent again next time.
  zwin::test::FailAllocations(1, true);
  EXPECT_TRUE(Draw(a, rotated));
  zwin::test::StopFailingAllocations();
  EXPECT_TRUE(Draw(a, rotated));
  EXPECT_TRUE(Draw(a, rotated));
  std::vector<Record> r = EndJob();
  EXPECT_EQ((std::vector<BYTE>{0x08, 0x08, 0x48}), FlagsOf(r, GR_OP_GLYPH_STRING));
}

TEST_F(DownloadTest, RealFace) {
  StartDownload();
  TestFontSpec spec;
  spec.face = u"DejaVu Sans";
  spec.heightPixels = 48;
  FONTOBJ* font = Font(spec);
  EXPECT_TRUE(Draw(font, Text(u"Hello")));
  std::vector<Record> r = EndJob();
  // H, e, l, o: the second l is a positions entry only.
  EXPECT_EQ("56 54 54 54 54 55", TextOpcodes(r));
  for (const Record& d : Only(r, GR_OP_GLYPH_DOWNLOAD)) {
    GlyphDownloadRecord head = HeadOf<GlyphDownloadRecord>(d);
    EXPECT_GT(head.bitmapWidth, 0);
    EXPECT_NE(0u, head.dataLength);
    EXPECT_TRUE(head.dataForm == GR_GLYPH_RAW || head.dataForm == GR_GLYPH_PACKED);
  }
  std::vector<GrGlyphPosition> e = EntriesOf(Only(r, GR_OP_GLYPH_POSITIONS)[0]);
  ASSERT_EQ(5u, e.size());
  EXPECT_EQ(u'l', e[3].code);
}


TEST_F(DownloadTest, PageWithEveryRoute) {
  StartDownload();
  FONTOBJ* font = Font(Spec());
  EXPECT_TRUE(Draw(font, Text(u"AB")));
  EXPECT_TRUE(Draw(Font(Rotated(0x2B)), Text(u"AB", 100, 300)));
  pdev()->textAsBitmap = 0;
  EXPECT_TRUE(Draw(font, Text(u"AB", 100, 400)));
  EXPECT_TRUE(Draw(font, Text(u"AB", 100, 500, SO_HORIZONTAL | SO_GLYPHINDEX_TEXTOUT)));
  // Every record decodes (EndJob decodes the whole job).
  std::vector<Record> r = EndJob();
  EXPECT_EQ("56 54 54 55 56 53 53 50 52 50 51 51", TextOpcodes(r));
}

}  // namespace
}  // namespace gr_text_test
