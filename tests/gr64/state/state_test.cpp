// Sequences of state calls, as a drawing call makes them, against the
// records they leave on the page.
#include "state_fixture.h"

namespace gr_state_test {
namespace {

// Adds SolidFill, which makes the brush and colour calls in the order a solid fill makes them.
class DrawStateTest : public StateTest {
 protected:
  // A solid fill's state: brush, then colours.
  void SolidFill(ULONG colour, DWORD hostIcm = 0) {
    BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(colour);
    brush->flColorType = hostIcm != 0 ? BR_HOST_ICM : 0;
    GrRealBrush* drawBrush = GrGetDrawBrush(pdev(), &surface_, brush, nullptr);
    ASSERT_NE(drawBrush, nullptr);
    // GrSetBrush answers 1 whether or not it writes a record.
    EXPECT_EQ(1, GrSetBrush(pdev(), drawBrush));
    GrDrawAttrs attrs = {};
    // Copy pen in both halves with flag 0 gives background mode 2 and no stroke-and-fill (see
    // MixTables).
    GrSetMixAttrs(pdev(), R2_COPYPEN | (R2_COPYPEN << 8), &attrs, 0);
    attrs.foreground = colour;
    attrs.background = 0xFFFFFF;
    attrs.hostIcm = drawBrush->hostIcm;
    // Reverses the byte order of the colours: 0x010203 becomes 0x030201.
    GrSwapAttrColours(&attrs);
    EXPECT_EQ(1, GrSetColour(pdev(), &attrs));
    zwin::gdi::DeleteBrush(brush);
  }
};

TEST_F(DrawStateTest, SolidBrushAndColourGoOutOncePerPage) {
  StartJob();
  SolidFill(0x123456);
  // The repeated fill finds brush and colour cached and writes nothing.
  SolidFill(0x123456);
  NextPage();
  // Starting a page empties the caches, so page 2 gets both records again.
  SolidFill(0x123456);
  SolidFill(0x123456);
  std::vector<Record> records = EndJob();
  EXPECT_EQ("40 30", Opcodes(records, 1));
  EXPECT_EQ("40 30", Opcodes(records, 2));
  // Red in the low byte of the colour record.
  ASSERT_EQ(4u, records.size());
  // 0x123456, swapped to 0x563412, appears at offset 4 as the bytes 12 34 56, low byte first.
  EXPECT_EQ(std::string("\x12\x34\x56", 3), records[1].bytes.substr(4, 3));
}

TEST_F(DrawStateTest, ScratchBrushAndRealisedBrush) {
  BRUSHOBJ* solid = zwin::gdi::CreateSolidBrushObj(0x00FF00);
  solid->flColorType = BR_HOST_ICM;
  GrRealBrush* scratch = GrGetDrawBrush(pdev(), &surface_, solid, nullptr);
  // A solid brush is not realised through the engine; the device's single scratch brush is filled
  // in and returned.
  ASSERT_EQ(scratch, &pdev()->scratchBrush);
  EXPECT_EQ(GR_BRUSH_SOLID, scratch->kind);
  EXPECT_EQ(0x00FF00u, scratch->foreground);
  EXPECT_EQ(0xFFFFFFu, scratch->background);
  EXPECT_EQ(1u, scratch->hostIcm);
  // A null BRUSHOBJ gives no draw brush.
  EXPECT_EQ(nullptr, GrGetDrawBrush(pdev(), &surface_, nullptr, nullptr));
  zwin::gdi::DeleteBrush(solid);

  // A hatch realised through the engine once, its origin and flag written
  // into the realisation at each use.
  BRUSHOBJ* hatch = zwin::gdi::CreateHatchBrushObj(HS_CROSS, 0x0000FF, 0xFFFFFF);
  // Binding makes the engine realise the hatch through the DrvRealizeBrush that the fixture
  // registered.
  ASSERT_TRUE(zwin::gdi::BindBrush(hatch, &surface_));
  hatch->flColorType = BR_HOST_ICM;
  POINTL origin = {0x1234, 0x5607};
  GrRealBrush* realised = GrGetDrawBrush(pdev(), &surface_, hatch, &origin);
  ASSERT_NE(realised, nullptr);
  EXPECT_EQ(GR_BRUSH_MONO_PATTERN, realised->kind);
  // Only the low byte of each origin coordinate is kept: 0x1234 gives 0x34 and 0x5607 gives 0x07.
  EXPECT_EQ(0x34, realised->originX);
  EXPECT_EQ(0x07, realised->originY);
  EXPECT_EQ(1u, realised->hostIcm);
  EXPECT_EQ(0x0000FFu, realised->foreground);
  hatch->flColorType = 0;
  // The cached realisation is reused, and its origin and host flag are overwritten for this use: a
  // null origin gives 0, 0.
  EXPECT_EQ(realised, GrGetDrawBrush(pdev(), &surface_, hatch, nullptr));
  EXPECT_EQ(0, realised->originX);
  EXPECT_EQ(0, realised->originY);
  EXPECT_EQ(0u, realised->hostIcm);
  // Two lookups, and the engine realised the hatch only once.
  EXPECT_EQ(1u, zwin::gdi::BrushRealizeCount(hatch));
  zwin::gdi::ReleaseBrush(hatch);
}

TEST_F(DrawStateTest, PatternBrushIsSentOnEveryUse) {
  BRUSHOBJ* hatch = zwin::gdi::CreateHatchBrushObj(HS_VERTICAL, 0, 0xFFFFFF);
  ASSERT_TRUE(zwin::gdi::BindBrush(hatch, &surface_));
  StartJob();
  for (int i = 0; i < 2; ++i) {
    POINTL origin = {i, i};
    // Each use of a pattern brush writes a record, even when the brush is unchanged.
    EXPECT_EQ(1, GrSetBrush(pdev(), GrGetDrawBrush(pdev(), &surface_, hatch, &origin)));
  }
  // A solid brush after a pattern: the kind changed.
  BRUSHOBJ* solid = zwin::gdi::CreateSolidBrushObj(0);
  EXPECT_EQ(1, GrSetBrush(pdev(), GrGetDrawBrush(pdev(), &surface_, solid, nullptr)));
  // The second use of the solid brush answers 1 but writes nothing.
  EXPECT_EQ(1, GrSetBrush(pdev(), GrGetDrawBrush(pdev(), &surface_, solid, nullptr)));
  // A null brush or null colour attributes answer 0 and write nothing.
  EXPECT_EQ(0, GrSetBrush(pdev(), nullptr));
  EXPECT_EQ(0, GrSetColour(pdev(), nullptr));
  std::vector<Record> records = EndJob();
  EXPECT_EQ("40 40 40", Opcodes(records));
  EXPECT_EQ(1u, zwin::gdi::BrushRealizeCount(hatch));
  // The origin is kept, never sent: both pattern records are the same.
  ASSERT_EQ(3u, records.size());
  // The origins (0, 0) and (1, 1) differ, yet the two records are equal byte for byte.
  EXPECT_EQ(records[0].bytes, records[1].bytes);
  zwin::gdi::ReleaseBrush(hatch);
  zwin::gdi::DeleteBrush(solid);
}

TEST_F(DrawStateTest, ColourRules) {
  GrDrawAttrs base = {};
  base.backgroundMode = 2;
  base.foreground = 0x112233;
  base.background = 0x445566;
  struct Case {
    const char* what;
    void (*change)(GrDrawAttrs*);
    bool sends;
  } cases[] = {
      {"nothing", [](GrDrawAttrs*) {}, false},
      {"drawing kind", [](GrDrawAttrs* a) { a->drawKind = GR_DRAW_STROKE; }, true},
      {"background mode", [](GrDrawAttrs* a) { a->backgroundMode = 1; }, true},
      {"stroke-and-fill flag", [](GrDrawAttrs* a) { a->strokeAndFill = 1; }, true},
      {"background colour", [](GrDrawAttrs* a) { a->background = 1; }, true},
      {"foreground colour", [](GrDrawAttrs* a) { a->foreground = 1; }, true},
      {"third colour without stroke-and-fill", [](GrDrawAttrs* a) { a->third = 7; }, false},
      {"mix", [](GrDrawAttrs* a) { a->mix = 6; }, false},
      {"host matching", [](GrDrawAttrs* a) { a->hostIcm = 1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from empty caches and an empty stream, so recordCount counts only the two
    // GrSetColour calls: 1 when the change was cached away, 2 when it forced a record.
    GrAttrCachesReset(pdev());
    GrStreamReset(&pdev()->stream);
    GrDrawAttrs attrs = base;
    ASSERT_EQ(1, GrSetColour(pdev(), &attrs));
    c.change(&attrs);
    ASSERT_EQ(1, GrSetColour(pdev(), &attrs));
    EXPECT_EQ(c.sends ? 2u : 1u, pdev()->stream.recordCount);
  }
  // With stroke-and-fill set, the third colour counts.
  GrAttrCachesReset(pdev());
  GrStreamReset(&pdev()->stream);
  GrDrawAttrs attrs = base;
  attrs.strokeAndFill = 1;
  attrs.drawKind = GR_DRAW_STROKE_AND_FILL;
  ASSERT_EQ(1, GrSetColour(pdev(), &attrs));
  attrs.third = 0x778899;
  ASSERT_EQ(1, GrSetColour(pdev(), &attrs));
  // With stroke-and-fill set, a change in the third colour alone writes a second record.
  EXPECT_EQ(2u, pdev()->stream.recordCount);
  GrStreamReset(&pdev()->stream);
}

TEST_F(DrawStateTest, HostMatchingFlagFollowsTheBrush) {
  StartJob();
  SolidFill(0x00FF00, 1);
  SolidFill(0x00FF00, 0);
  std::vector<Record> records = EndJob();
  ASSERT_EQ("40 30 30", Opcodes(records));
  // Byte 2 of the colour record carries the host-matching flag, so the flag change alone writes a
  // second colour record.
  EXPECT_EQ(GR_COLOR_HOST_ICM, records[1].bytes[2] & GR_COLOR_HOST_ICM);
  EXPECT_EQ(0, records[2].bytes[2] & GR_COLOR_HOST_ICM);
}

TEST_F(DrawStateTest, BackgroundModeAndRasterOperation) {
  StartJob();
  // Modes 1, 1, 2, 2, 1 write three records (1, 2, 1): a repeated mode is cached but still answers
  // 1.
  for (int mode : {1, 1, 2, 2, 1}) EXPECT_EQ(1, GrSetBackMode(pdev(), static_cast<BYTE>(mode)));
  // Mode 3 is refused with 0 and writes nothing.
  EXPECT_EQ(0, GrSetBackMode(pdev(), 3));
  struct Mix {
    ULONG mix;
    BYTE rop3;
  } mixes[] = {{0, 0xCC}, {1, 0xFF}, {6, 0x55}, {13, 0xCC}, {16, 0x00}, {17, 0xCC}};
  for (const Mix& m : mixes) {
    EXPECT_EQ(m.rop3, GrMixToRop3(m.mix)) << m.mix;
    EXPECT_EQ(1, GrSetRop(pdev(), GrMixToRop3(m.mix)));
  }
  std::vector<Record> records = EndJob();
  // 0xCC after 0xCC (mixes 0 and 13 are apart) and 0x00 after 0xCC: each a change.
  ASSERT_EQ("32 32 32 31 31 31 31 31 31", Opcodes(records));
  EXPECT_EQ(1, records[0].bytes[1]);
  EXPECT_EQ(2, records[1].bytes[1]);
  std::string rops;
  // The first three records are the background modes, so the ROP records start at index 3.
  for (size_t i = 3; i < records.size(); ++i) rops += static_cast<char>(records[i].bytes[1]);
  EXPECT_EQ(std::string("\xCC\xFF\x55\xCC\x00\xCC", 6), rops);
}

TEST_F(DrawStateTest, MixTables) {
  // Mixes 2-15 are (m - 1) * 0x11.
  for (ULONG m = 2; m <= 15; ++m) EXPECT_EQ((m - 1) * 0x11, GrMixToRop3(m)) << m;
  struct Rop4 {
    ULONG rop4;
    ULONG mixes;
  } rop4s[] = {{0xF0F0, 0x0D0D}, {0xAAAA, 0x0B0B}, {0x5A5A, 0x0707}, {0xCCCC, 0x0000}, {0xAAF0, 0x0B0D}};
  // Each byte is converted on its own: 0xAAF0 gives 0x0B in the high byte from 0xAA and 0x0D in
  // the low byte from 0xF0.
  for (const Rop4& r : rop4s) EXPECT_EQ(r.mixes, GrMixFromRop4(r.rop4)) << std::hex << r.rop4;
  // Each mix and its pattern ROP3 agree both ways (the pattern as the pen).
  for (ULONG m = 1; m <= 16; ++m) {
    ULONG rop3 = 0;
    // Keeps the largest ROP3 whose low mix byte is m, which must equal GDI's own ROP3 for that
    // mix.
    for (ULONG i = 0; i < 256; ++i)
      if ((GrMixFromRop4(i) & 0xFF) == m) rop3 = i;
    BYTE pen = zwin::gdi::Rop3OfMix(m);  // GDI's: R2_BLACK 0x00
    EXPECT_EQ(pen, rop3) << m;
  }
  // The ROP3 is bits 16 to 23 of the 32-bit raster operation: 0xCC0020 gives 0xCC.
  EXPECT_EQ(0xCC, GrRop3OfRop(0xCC0020));
  EXPECT_EQ(0xF0, GrRop3OfRop(0xF00021));
  GrDrawAttrs attrs = {};
  // Xor pen with a no-op background and flag 1 gives background mode 1 and stroke-and-fill 1, and
  // the mix keeps the foreground pen.
  GrSetMixAttrs(pdev(), R2_XORPEN | (R2_NOP << 8), &attrs, 1);
  EXPECT_EQ(R2_XORPEN, attrs.mix);
  EXPECT_EQ(1, attrs.backgroundMode);
  EXPECT_EQ(1, attrs.strokeAndFill);
  GrSetMixAttrs(pdev(), R2_COPYPEN | (R2_COPYPEN << 8), &attrs, 0);
  EXPECT_EQ(2, attrs.backgroundMode);
  EXPECT_EQ(0, attrs.strokeAndFill);
  attrs.foreground = 0x010203;
  attrs.background = 0x0A0B0C;
  attrs.third = 0;
  GrSwapAttrColours(&attrs);
  EXPECT_EQ(0x030201u, attrs.foreground);
  EXPECT_EQ(0x0C0B0Au, attrs.background);
  // A third colour of 0 stays 0.
  EXPECT_EQ(0u, attrs.third);
}

TEST_F(DrawStateTest, UnchangedStateCostsNoBytes) {
  StartJob();
  DWORD afterFirst = 0;
  for (int i = 0; i < 1000; ++i) {
    SolidFill(0x808080);
    ASSERT_EQ(1, GrSetRop(pdev(), 0xCC));
    ASSERT_EQ(1, GrSetBackMode(pdev(), 2));
    ASSERT_NE(-1, GrSetClip(pdev(), nullptr));
    // pendingBytes is sampled after the first round; any later round that wrote a record would
    // raise it.
    if (i == 0) afterFirst = pdev()->stream.pendingBytes;
  }
  // 999 repeated rounds of unchanged state add no bytes.
  EXPECT_EQ(afterFirst, pdev()->stream.pendingBytes);
  // GrSetClip with no clip in force writes nothing, so the job holds only the four records of the
  // first round.
  EXPECT_EQ("40 30 31 32", Opcodes(EndJob()));
}

TEST_F(DrawStateTest, FailedReservationLeavesTheCache) {
  StartJob();
  GrDrawAttrs attrs = {};
  attrs.backgroundMode = 1;
  attrs.foreground = 0x0000FF;
  BRUSHOBJ* solid = zwin::gdi::CreateSolidBrushObj(0x0000FF);
  GrRealBrush* brush = GrGetDrawBrush(pdev(), &surface_, solid, nullptr);
  {
    // While the stream has no room, every setter answers 0 and must leave its cache as it was.
    NoRoom full(pdev());
    EXPECT_EQ(0, GrSetBrush(pdev(), brush));
    EXPECT_EQ(0, GrSetColour(pdev(), &attrs));
    EXPECT_EQ(0, GrSetRop(pdev(), 0x66));
    EXPECT_EQ(0, GrSetBackMode(pdev(), 1));
  }
  // Because nothing was cached during the failures, each setter now writes its record and answers
  // 1, one record apiece.
  EXPECT_EQ(1, GrSetBrush(pdev(), brush));
  EXPECT_EQ(1, GrSetColour(pdev(), &attrs));
  EXPECT_EQ(1, GrSetRop(pdev(), 0x66));
  EXPECT_EQ(1, GrSetBackMode(pdev(), 1));
  EXPECT_EQ("40 30 31 32", Opcodes(EndJob()));
  zwin::gdi::DeleteBrush(solid);
}

}  // namespace
}  // namespace gr_state_test
