// Faults of vector text mended: names that overflow with the EUDC suffix,
// values that do not fit their 16-bit fields, text records that cannot be
// written, strings without their text and enumerations longer than the
// string.
#include "pdev/pdev_ops.h"
#include "text_fixture.h"

namespace gr_text_test {
namespace {

class TextFaultTest : public TextTest {
 protected:
  // The current block keeps room bytes (a record fits when it is
  // smaller), and the allocation after the next allocations fails; undone
  // by the destructor.
  struct Room {
    Room(GrPdev* device, DWORD room, unsigned long allocations) : tail(device->stream.tail), end(tail->end) {
      tail->end = tail->cursor + room;
      zwin::test::FailAllocations(allocations, true);
    }
    ~Room() {
      zwin::test::StopFailingAllocations();
      tail->end = end;
    }
    GrStreamBlock* tail;
    BYTE* end;
  };
};

TEST_F(TextFaultTest, EudcSuffixFitsTheNameField) {
  Profile([](zwin::MachineProfile& p) { p.ansiCodePage = 932; });
  StartPrinterFonts();
  pdev()->hiddenFunc15 = 1;
  // 128 double-byte characters fill 256 of the field's 260 bytes.
  std::u16string name(128, u'\u3042');
  struct Row {
    ULONG iUniq;
    std::string suffix;
    size_t kept;  // characters of the name that stay
  };
  const Row rows[] = {{0x2A, "_2a", 128}, {0x12345678, "_12345678", 125}};
  for (const Row& row : rows) {
    TestFontSpec spec = Spec(row.iUniq);
    spec.familyName = name;
    spec.faceName = name;
    EXPECT_TRUE(Draw(Font(spec), Text(u"A\uE000")));
  }
  std::vector<Record> r = EndJob();
  std::vector<Record> fonts = Only(r, GR_OP_FONT);
  ASSERT_EQ(2u, fonts.size());
  for (size_t i = 0; i < 2; i++) {
    std::string expected;
    for (size_t k = 0; k < rows[i].kept; k++) expected += "\x82\xA0";
    EXPECT_EQ(expected + rows[i].suffix, FaceOf(fonts[i]));
  }
}

TEST_F(TextFaultTest, WideGlyphStepsGoOneByOne) {
  StartDownload();
  FONTOBJ* font = Font(Spec());
  // 40,000 dots apart: no 16-bit positions entry holds the step.
  TextSpec spec = Text(u"AB");
  spec.positions = {{100, 200}, {40100, 200}};
  EXPECT_TRUE(Draw(font, spec));
  std::vector<Record> r = EndJob();
  // Downloaded first, then referred to by code.
  EXPECT_EQ("56 54 54 53 53", TextOpcodes(r));
  std::vector<Record> strings = Only(r, GR_OP_GLYPH_STRING);
  EXPECT_EQ(40100, HeadOf<GlyphStringRecord>(strings[1]).box.left);
  EXPECT_EQ(GR_GLYPH_UNICODE | GR_GLYPH_CACHED, HeadOf<GlyphStringRecord>(strings[1]).flags);
}

TEST_F(TextFaultTest, StringOfSeventyThousandGlyphs) {
  StartPrinterFonts();
  FONTOBJ* font = Font(Spec());
  TextSpec spec = Text(std::u16string(70000, u'A'), 0, 100, SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT);
  spec.charInc = 1;
  EXPECT_TRUE(Draw(font, spec));
  NextPage();
  pdev()->textAsBitmap = 1;
  EXPECT_TRUE(Draw(font, spec));
  std::vector<Record> r = EndJob();
  // The count fields have 16 bits: a record per glyph instead.
  EXPECT_EQ(0u, Only(r, GR_OP_STRING).size());
  EXPECT_EQ(70000u, Only(r, GR_OP_CHAR, 1).size());
  EXPECT_EQ(0u, Only(r, GR_OP_GLYPH_POSITIONS).size());
  std::vector<Record> glyphs = Only(r, GR_OP_GLYPH_STRING, 2);
  ASSERT_EQ(70000u, glyphs.size());
  EXPECT_NE(0u, HeadOf<GlyphStringRecord>(glyphs[0]).dataLength);
  EXPECT_EQ(0u, HeadOf<GlyphStringRecord>(glyphs[69999]).dataLength);
  EXPECT_EQ(69999, HeadOf<GlyphStringRecord>(glyphs[69999]).box.left);
}

TEST_F(TextFaultTest, LostTextRecordFailsTheJob) {
  struct Row {
    const char* name;
    bool download;
    bool rotated;
    DWORD room;          // bytes the stream still has
    unsigned long pool;  // allocations before the new block's
    int bCached;         // B's bitmap reached the printer
  };
  const Row rows[] = {
      // The positions array, then the block.
      {"codes", false, false, 0, 1, 0},
      // A's 64-byte reference fits; B's bitmap buffer, then the block.
      {"one by one, second glyph", true, true, 68, 1, 0},
      {"download", true, false, 0, 1, 0},
      // B's 68-byte download record fits (bitmap buffer, cache entry,
      // entries), the positions record does not.
      {"positions", true, false, 100, 3, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.download) {
      StartDownload();
    } else {
      StartPrinterFonts();
    }
    TestFontSpec spec = Spec();
    if (row.rotated) {
      spec.useTransform = true;
      spec.transform = XFORML{0.0084f, -0.0049f, 0.0049f, 0.0084f, 0, 0};
    }
    FONTOBJ* font = Font(spec);
    // A first call announces the font and, rotated, caches A.
    EXPECT_TRUE(Draw(font, Text(u"A")));
    STROBJ* text = Str(font, Text(u"AB", 100, 300));
    Black();
    {
      Room room(pdev(), row.room, row.pool);
      EXPECT_FALSE(Draw(text, font));
    }
    EXPECT_NE(0u, pdev()->flags & GR_PDEV_WRITE_FAILED);
    // A glyph that never reached the printer is not in the cache.
    WORD g = pdev()->glyphCounter;
    EXPECT_EQ(row.bCached, GrGlyphCacheFind(pdev(), GrGlyphBucket(0x2A, g, 0x42), 0x2A, g, 0x42, GR_CODES_UNICODE));
    EXPECT_FALSE(Draw(text, font));
    DrvEndDoc(&surface_, ED_ABORTDOC);
    AbortPrinter(printer_);
    jobOpen_ = false;
    DrvDisablePDEV(dhpdev_);
    dhpdev_ = nullptr;
    ASSERT_TRUE(Enable(&dhpdev_));
    surface_.dhpdev = dhpdev_;
  }
}

TEST_F(TextFaultTest, StringWithoutItsText) {
  struct Row {
    const char* name;
    bool download;
    FLONG flAccel;
    ULONG charInc;
  };
  const Row rows[] = {
      {"codes", false, SO_HORIZONTAL, 0},
      {"fixed pitch", false, SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT, 12},
      {"outlines", false, SO_HORIZONTAL | SO_GLYPHINDEX_TEXTOUT, 0},
      {"positions", true, SO_HORIZONTAL, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Record> with, without;
    for (bool withText : {true, false}) {
      if (row.download) {
        StartDownload();
      } else {
        StartPrinterFonts();
      }
      TextSpec spec = Text(u"ABA", 100, 200, row.flAccel);
      spec.charInc = row.charInc;
      spec.withText = withText;
      EXPECT_TRUE(Draw(Font(Spec()), spec));
      (withText ? with : without) = EndJob();
    }
    // The test font's glyph handles are its codes: the same records.
    ASSERT_EQ(Opcodes(with), Opcodes(without));
    for (size_t i = 0; i < with.size(); i++) EXPECT_EQ(with[i].bytes, without[i].bytes) << i;
  }
}

TEST_F(TextFaultTest, EnumerationLongerThanTheString) {
  StartPrinterFonts();
  FONTOBJ* font = Font(Spec());
  TextSpec spec = Text(u"ABCDE");
  spec.withPositions = false;
  spec.batch = 2;
  STROBJ* codes = Str(font, spec);
  codes->cGlyphs = 3;
  EXPECT_TRUE(Draw(codes, font));
  NextPage();
  pdev()->textAsBitmap = 1;
  STROBJ* glyphs = Str(font, spec);
  glyphs->cGlyphs = 3;
  EXPECT_TRUE(Draw(glyphs, font));
  // A string without glyphs sends no characters.
  STROBJ* none = Str(font, spec);
  none->cGlyphs = 0;
  EXPECT_TRUE(Draw(none, font));
  std::vector<Record> r = EndJob();
  EXPECT_EQ("50 52", TextOpcodes(r, 1));
  EXPECT_EQ(3, HeadOf<StringRecord>(Only(r, GR_OP_STRING)[0]).count);
  EXPECT_EQ("56 54 54 54 55", TextOpcodes(r, 2));
  EXPECT_EQ(3, HeadOf<GlyphPositionsRecord>(Only(r, GR_OP_GLYPH_POSITIONS)[0]).count);
}

}  // namespace
}  // namespace gr_text_test
