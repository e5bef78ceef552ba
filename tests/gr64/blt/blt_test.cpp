// The bitmap entries on a vector device: fills as rectangle or span
// records, images sent as they are or through temporary bitmaps, masks,
// the row-by-row fallback, read-backs, and the faults mended on the way
// (uncovered temporary bitmaps, spans outside the target, lost images).
#include <cstring>
#include <vector>

#include "entry/ddi_entries.h"
#include "image/image_paths.h"
#include "state_fixture.h"
#include "zwin/gdi/descriptions.h"

namespace gr_state_test {
namespace {

using zwin::test::EngCall;
using zwin::test::EngCallCount;

// The values of the ROP records of a page, "EE 88".
std::string Rops(const std::vector<Record>& records, unsigned page = 0) {
  // Collects the second byte of each ROP record on the page as two upper-case hex digits joined by
  // single spaces. A page with no ROP records gives an empty string.
  std::string out;
  for (const Record& r : Only(records, GR_OP_ROP, page)) {
    char text[4];
    // The cast to BYTE keeps a negative char from printing as FFFFFFxx. The 4-byte buffer holds
    // the two digits and the terminator.
    snprintf(text, sizeof(text), "%02X", static_cast<BYTE>(r.bytes[1]));
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

// Keeps the handle and the locked SURFOBJ together so TearDown can first unlock and then delete
// each bitmap that Source made.
struct Bitmap {
  HBITMAP handle = nullptr;
  SURFOBJ* so = nullptr;
};

class BltTest : public StateTest {
 protected:
  // Every test starts on a device-type surface with color 2 and machineTypeColor 1; tests that
  // need other values set them afterwards. The live surface count is taken last, after the base
  // setup, so TearDown compares against the fixture's own surfaces only.
  void SetUp() override {
    StateTest::SetUp();
    surface_.iType = STYPE_DEVICE;
    pdev()->color = 2;
    pdev()->machineTypeColor = 1;
    surfaces_ = zwin::test::LiveSurfaceCount();
  }
  // Releases everything the helpers created before comparing surface counts. Bitmaps from Source
  // would otherwise still be alive and the count would differ even if the driver freed all its
  // temporaries.
  void TearDown() override {
    for (Bitmap& b : bitmaps_) {
      EngUnlockSurface(b.so);
      EngDeleteSurface(reinterpret_cast<HSURF>(b.handle));
    }
    for (XLATEOBJ* x : xlates_) zwin::gdi::DeleteXlate(x);
    for (BRUSHOBJ* b : brushes_) zwin::gdi::DeleteBrush(b);
    for (CLIPOBJ* c : clips_) zwin::gdi::DeleteClip(c);
    // Every temporary bitmap went with its call.
    EXPECT_EQ(surfaces_, zwin::test::LiveSurfaceCount());
    StateTest::TearDown();
  }

  // A top-down bitmap whose bytes count up from seed.
  SURFOBJ* Source(LONG cx, LONG cy, ULONG format, BYTE seed = 0x40) {
    Bitmap b;
    b.handle = EngCreateBitmap({cx, cy}, 0, format, BMF_TOPDOWN, nullptr);
    EXPECT_NE(b.handle, nullptr);
    b.so = EngLockSurface(reinterpret_cast<HSURF>(b.handle));
    EXPECT_NE(b.so, nullptr);
    auto* bytes = static_cast<BYTE*>(b.so->pvBits);
    for (ULONG i = 0; i < b.so->cjBits; i++) bytes[i] = static_cast<BYTE>(seed + i % 37);
    bitmaps_.push_back(b);
    return b.so;
  }
  // The table is passed to CreateTableXlate by pointer. The resulting XLATEOBJ is recorded for
  // TearDown to delete.
  XLATEOBJ* Table(std::vector<ULONG> table) {
    XLATEOBJ* x = zwin::gdi::CreateTableXlate(table.data(), static_cast<ULONG>(table.size()));
    xlates_.push_back(x);
    return x;
  }
  // Spreads n entries evenly from black to white in equal red, green and blue. For n = 16, i = 1
  // gives 1 * 255 / 15 = 17, so 0x111111. n must be at least 2, or the division is by zero.
  static std::vector<ULONG> GreyRamp(ULONG n) {
    std::vector<ULONG> table;
    for (ULONG i = 0; i < n; i++) {
      ULONG g = i * 255 / (n - 1);
      table.push_back((g << 16) | (g << 8) | g);
    }
    return table;
  }
  BRUSHOBJ* Solid(ULONG colour) {
    BRUSHOBJ* b = zwin::gdi::CreateSolidBrushObj(colour);
    brushes_.push_back(b);
    return b;
  }
  // The hatch brush is bound to the fixture surface and is checked to bind successfully, so the
  // hatch cases exercise a realised pattern brush.
  BRUSHOBJ* Hatch() {
    BRUSHOBJ* b = zwin::gdi::CreateHatchBrushObj(HS_CROSS, 0x0000FF, 0xFFFFFF);
    EXPECT_TRUE(zwin::gdi::BindBrush(b, &surface_));
    brushes_.push_back(b);
    return b;
  }
  // Builds a DC_COMPLEX clip from the given rectangles. TearDown deletes it.
  CLIPOBJ* Clip(const std::vector<RECTL>& rects) {
    CLIPOBJ* c = zwin::gdi::CreateClip(DC_COMPLEX, rects.data(), static_cast<ULONG>(rects.size()));
    EXPECT_NE(c, nullptr);
    clips_.push_back(c);
    return c;
  }

  // A DrvBitBlt with a source but no clip and no brush. The default ROP4 0xCCCC is used unless a
  // case passes another; the mask origin is always (0, 0).
  BOOL Blt(SURFOBJ* source, RECTL target, POINTL from = {0, 0}, XLATEOBJ* xlate = nullptr, ROP4 rop4 = 0xCCCC,
           SURFOBJ* mask = nullptr) {
    POINTL maskOrigin = {0, 0};
    return DrvBitBlt(&surface_, source, mask, nullptr, xlate, &target, &from, &maskOrigin, nullptr, nullptr, rop4);
  }
  // Stretches the whole source bitmap with COLORONCOLOR. A dest whose left exceeds its right, such
  // as {132, 200, 100, 208}, mirrors the image.
  BOOL Stretch(SURFOBJ* source, RECTL dest, XLATEOBJ* xlate = nullptr, SURFOBJ* mask = nullptr) {
    RECTL src = {0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
    POINTL maskOrigin = {0, 0};
    return DrvStretchBlt(&surface_, source, mask, nullptr, xlate, nullptr, nullptr, &dest, &src, &maskOrigin,
                         COLORONCOLOR);
  }

  // The live surface count taken in SetUp, checked again in TearDown.
  ULONG surfaces_ = 0;
  std::vector<Bitmap> bitmaps_;
  std::vector<XLATEOBJ*> xlates_;
  std::vector<BRUSHOBJ*> brushes_;
  std::vector<CLIPOBJ*> clips_;
};

// Each case draws on its own page. The first case lands on page 1, and the check loop walks the
// pages in the same order.
TEST_F(BltTest, FillsWithoutASource) {
  struct Case {
    ROP4 rop4;
    int brush;  // 0 none, 1 solid, 2 hatch
    const char* rop;  // the ROP record's value, or null for no records
    int red;          // the colour record's foreground red; -1 not checked
  };
  // 0xAAAA leaves the destination alone, so its page must carry no records at all. The expected
  // red 0x56 is the top byte of the 0x563412 solid colour. In the cases with no brush, the colour
  // record still appears, with red 0x00 or 0xFF.
  const Case cases[] = {
      {0xAAAA, 1, nullptr, 0},  // the destination stays
      {0x0000, 0, "FF", 0x00},  // BLACKNESS
      {0xFFFF, 0, "00", 0xFF},  // WHITENESS
      {0x5555, 0, "55", 0xFF},  // DSTINVERT, no brush object
      {0xF0F0, 1, "CC", 0x56},  // PATCOPY
      {0x5A5A, 1, "66", 0x56},  // PATINVERT
      {0xF0F0, 2, "CC", -1},
      {0x5A5A, 2, "66", -1},
  };
  StartJob();
  unsigned page = 1;
  for (const Case& c : cases) {
    // Solid and Hatch register each brush for TearDown, so making one per case leaks nothing.
    BRUSHOBJ* brush = c.brush == 1 ? Solid(0x563412) : c.brush == 2 ? Hatch() : nullptr;
    RECTL target = {10, 20, 30, 40};
    // No source, mask, clip, translation or source point: the fill comes from the ROP and the
    // brush alone.
    EXPECT_EQ(TRUE, DrvBitBlt(&surface_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, brush,
                              nullptr, c.rop4));
    NextPage();
    page++;
  }
  std::vector<Record> records = EndJob();
  page = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rop4 " << std::hex << c.rop4 << " brush " << c.brush);
    std::vector<Record> fills = Only(records, GR_OP_RECT, page);
    if (c.rop == nullptr) {
      EXPECT_EQ("", Opcodes(records, page));
    } else {
      EXPECT_EQ(c.rop, Rops(records, page));
      // Each fill case writes exactly one rectangle record of kind GR_RECT_FILL. It also writes
      // one colour record and one pattern record, even for BLACKNESS and WHITENESS, which have no
      // brush object.
      ASSERT_EQ(1u, fills.size());
      RectRecord fill;
      std::memcpy(&fill, fills[0].bytes.data(), sizeof(fill));
      EXPECT_EQ(GR_RECT_FILL, fill.kind);
      // Only the target's top (20) and right (30) are checked. The right edge is read from the
      // record's second rectangle.
      EXPECT_EQ(20, fill.rect.top);
      EXPECT_EQ(30, fill.rect2.right);
      std::vector<Record> colours = Only(records, GR_OP_COLOR, page);
      ASSERT_EQ(1u, colours.size());
      if (c.red >= 0) {
        EXPECT_EQ(c.red, static_cast<BYTE>(colours[0].bytes[4]));
      }
      EXPECT_EQ(1u, Only(records, GR_OP_PATTERN, page).size());
    }
    page++;
  }
}

TEST_F(BltTest, ImagesOfEachSourceForm) {
  struct Case {
    const char* name;
    ULONG format;
    int call;       // 0 DrvBitBlt 1:1, 1 DrvStretchBlt mirrored, 2 DrvStretchBlt 1:1
    int xlate;      // 0 none, 1 grey ramp, 2 another table
    ULONG temps;    // temporary bitmaps made
    BYTE format0;   // byte 2 of the image record
    LONG palette;   // palette bytes behind the head
  };
  // Mirrored stretches and the 16-bit and 32-bit sources need one temporary bitmap; 1:1 copies of
  // 24-bit and palette forms are sent with none. The palette column is three bytes per entry: 2
  // entries make 6 bytes, 16 make 48, 256 make 768. The grey-ramp case sends no palette.
  const Case cases[] = {
      {"24-bit 1:1", BMF_24BPP, 0, 0, 0, 0xA4, 0},
      {"24-bit mirrored", BMF_24BPP, 1, 0, 1, 0x24, 0},
      {"8-bit grey ramp", BMF_8BPP, 2, 1, 0, 0x22, 0},
      {"8-bit other table", BMF_8BPP, 2, 2, 0, 0x02, 768},
      {"4-bit with palette", BMF_4BPP, 2, 2, 0, 0x01, 48},
      {"1-bit with palette", BMF_1BPP, 0, 2, 0, 0x80, 6},
      {"16-bit", BMF_16BPP, 2, 0, 1, 0x24, 0},
      {"32-bit", BMF_32BPP, 0, 0, 1, 0xA4, 0},
  };
  StartJob();
  std::vector<ULONG> temps;
  for (const Case& c : cases) {
    SURFOBJ* source = Source(32, 8, c.format);
    // Palette size follows the format: 2 entries for 1-bit, 16 for 4-bit, 256 otherwise.
    ULONG entries = c.format == BMF_1BPP ? 2 : c.format == BMF_4BPP ? 16 : 256;
    XLATEOBJ* xlate = nullptr;
    if (c.xlate == 1) xlate = Table(GreyRamp(entries));
    if (c.xlate == 2) {
      std::vector<ULONG> table(entries);
      // Every channel is multiplied by the same i % 80 and stays below 256, so the channels never
      // carry into each other. For example, i = 79 gives 0x4F9EED. The table is not a grey ramp,
      // so the image must carry a palette.
      for (ULONG i = 0; i < entries; i++) table[i] = 0x010203u * (i % 80);
      xlate = Table(table);
    }
    // The count is read right after the transfer. Because cases expecting 0 pass even though
    // Source just called EngCreateBitmap, this call leaves the count covering only the transfer
    // itself.
    zwin::test::StopFailingEngCalls();
    BOOL done = c.call == 0   ? Blt(source, {100, 200, 132, 208}, {0, 0}, xlate)
                : c.call == 1 ? Stretch(source, {132, 200, 100, 208}, xlate)
                              : Stretch(source, {100, 200, 132, 208}, xlate);
    EXPECT_EQ(TRUE, done) << c.name;
    temps.push_back(EngCallCount(EngCall::CreateBitmap));
    NextPage();
  }
  std::vector<Record> records = EndJob();
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.temps, temps[i]);
    std::vector<Record> images = Only(records, GR_OP_IMAGE, static_cast<unsigned>(i + 1));
    ASSERT_EQ(1u, images.size());
    ImageRecord head = HeadOf<ImageRecord>(images[0]);
    EXPECT_EQ(c.format0, head.format0);
    EXPECT_EQ(0, head.format16);
    EXPECT_EQ(100, head.x);
    EXPECT_EQ(200, head.y);
    EXPECT_EQ(32, head.width);
    EXPECT_EQ(8, head.height);
    EXPECT_EQ(32, head.pixelsPerRow);
    EXPECT_EQ(0, head.sourceX);
    // Bits per pixel come from the low nibble of format0: 0 is 1 bit, 1 is 4, 2 is 8, anything
    // else 24.
    LONG bits = (c.format0 & 0x0F) == 0 ? 1 : (c.format0 & 0x0F) == 1 ? 4 : (c.format0 & 0x0F) == 2 ? 8 : 24;
    // The length is the 56-byte head, plus the palette, plus 8 rows each padded to 4 bytes,
    // rounded up to 4. For 24-bit with no palette: 56 + 96 * 8 = 824. For 1-bit with a 6-byte
    // palette: 56 + 6 + 4 * 8 = 94, which rounds to 96.
    EXPECT_EQ(static_cast<DWORD>((56 + c.palette + (32 * bits + 31) / 32 * 4 * 8 + 3) & ~3), head.length);
  }
}

TEST_F(BltTest, MirroredImageIsDrawnMirrored) {
  StartJob();
  SURFOBJ* source = Source(4, 1, BMF_24BPP);
  // With left 4 and right 0, the single row is sent reversed.
  EXPECT_EQ(TRUE, Stretch(source, {4, 0, 0, 1}));
  std::vector<Record> images = Only(EndJob(), GR_OP_IMAGE);
  ASSERT_EQ(1u, images.size());
  const BYTE* original = static_cast<const BYTE*>(source->pvScan0);
  const BYTE* sent = reinterpret_cast<const BYTE*>(images[0].bytes.data()) + 56;
  // Pixel data follows the 56-byte head. Sent pixel x must equal source pixel 3 - x, three bytes
  // each.
  for (int x = 0; x < 4; x++) EXPECT_EQ(0, std::memcmp(sent + 3 * x, original + 3 * (3 - x), 3)) << x;
}

TEST_F(BltTest, MaskedTransfersSendTheMaskFirst) {
  // Each ROP4 is tried both through DrvBitBlt on page 1 and through a 2x DrvStretchBltROP on page
  // 2.
  for (ROP4 rop4 : {0xCCAAu, 0xAACCu}) {
    SCOPED_TRACE(rop4);
    StartJob();
    SURFOBJ* source = Source(16, 4, BMF_24BPP);
    SURFOBJ* mask = Source(16, 4, BMF_1BPP, 0x0F);
    EXPECT_EQ(TRUE, Blt(source, {0, 0, 16, 4}, {0, 0}, nullptr, rop4, mask));
    RECTL src = {0, 0, 16, 4};
    RECTL dest = {0, 0, 32, 8};
    POINTL maskOrigin = {0, 0};
    NextPage();
    EXPECT_EQ(TRUE, DrvStretchBltROP(&surface_, source, mask, nullptr, nullptr, nullptr, nullptr, &dest, &src,
                                     &maskOrigin, COLORONCOLOR, nullptr, rop4));
    std::vector<Record> records = EndJob();
    for (unsigned page : {1u, 2u}) {
      std::string rops = Rops(records, page);
      // Whatever ROP records come first, each page must end with EE then 88. The substr requires
      // at least five characters, so at least two ROP records.
      EXPECT_EQ(rops.substr(rops.size() - 5), "EE 88");
      std::vector<Record> images = Only(records, GR_OP_IMAGE, page);
      ASSERT_EQ(2u, images.size());
      // The first image is the 1-bit mask and the second is the 24-bit source. Masking with 0x7F
      // drops the top bit of format0, which varies between the two calls.
      EXPECT_EQ(0x20, HeadOf<ImageRecord>(images[0]).format0 & 0x7F);  // kind 0, no palette
      EXPECT_EQ(0x24, HeadOf<ImageRecord>(images[1]).format0 & 0x7F);
    }
    // The mask image lies between the two ROP records.
    std::string order = Opcodes(records, 1);
    EXPECT_NE(std::string::npos, order.find("31 20 31 20")) << order;
  }
}

TEST_F(BltTest, ReductionOnAnUnscaledPage) {
  StartJob();
  // The setting is read on every call: the same 64 x 32 source goes out reduced to 16 x 8 with it
  // on, and at full width with it off.
  pdev()->unscaledPage = 1;
  SURFOBJ* source = Source(64, 32, BMF_24BPP);
  EXPECT_EQ(TRUE, Stretch(source, {0, 0, 16, 8}));
  pdev()->unscaledPage = 0;
  EXPECT_EQ(TRUE, Stretch(source, {0, 0, 16, 8}));
  std::vector<Record> images = Only(EndJob(), GR_OP_IMAGE);
  ASSERT_EQ(2u, images.size());
  EXPECT_EQ(16, HeadOf<ImageRecord>(images[0]).pixelsPerRow);
  EXPECT_EQ(8, HeadOf<ImageRecord>(images[0]).rows);
  EXPECT_EQ(64, HeadOf<ImageRecord>(images[1]).pixelsPerRow);
}

TEST_F(BltTest, HalftonedByTheEngineWithItem379InAMonochromeJob) {
  StartJob();
  // With these three settings the driver hands the stretch to the engine's EngStretchBlt once and
  // writes no image record of its own. The return value of Stretch is not checked here.
  pdev()->hiddenFunc30 = 1;
  pdev()->colorProcess = 1;
  pdev()->color = 1;
  SURFOBJ* source = Source(8, 8, BMF_24BPP);
  zwin::test::StopFailingEngCalls();
  Stretch(source, {0, 0, 8, 8});
  EXPECT_EQ(1u, EngCallCount(EngCall::StretchBlt));
  EXPECT_TRUE(Only(EndJob(), GR_OP_IMAGE).empty());
}

TEST_F(BltTest, NoTemporaryBitmapSendsRowByRowOrReduced) {
  struct Case {
    const char* name;
    ULONG format;
    RECTL dest;
    BYTE format16;
    LONG pixelsPerRow;
    LONG rows;
    BYTE format0;
  };
  // The dests are mirrored both ways, so a temporary bitmap would be needed. Each case caps
  // EngCreateBitmap so that the full-size temporary fails. The 8, 24 and 32-bit sources then go
  // out at 40 x 30 row by row. A 20 x 15 dest of 32-bit data, and the reduced 4-bit and 16-bit
  // forms, go out at 20 x 15 with a non-zero format16.
  const Case cases[] = {
      {"8-bit", BMF_8BPP, {40, 30, 0, 0}, 0, 40, 30, 0x22},
      {"24-bit", BMF_24BPP, {40, 30, 0, 0}, 0, 40, 30, 0x24},
      {"32-bit", BMF_32BPP, {40, 30, 0, 0}, 0, 40, 30, 0x24},
      {"32-bit shrunk both ways", BMF_32BPP, {20, 15, 0, 0}, GR_IMAGE_HALVED, 20, 15, 0x24},
      {"4-bit reduced", BMF_4BPP, {40, 30, 0, 0}, 0x02, 20, 15, 0x21},
      {"16-bit reduced", BMF_16BPP, {40, 30, 0, 0}, 0x02, 20, 15, 0x24},
  };
  StartJob();
  for (const Case& c : cases) {
    SURFOBJ* source = Source(40, 30, c.format);
    // A 16-bit 40 x 30 bitmap takes 2400 bytes, half of it fits; every
    // full-size temporary (mirrored, so one is needed) fails.
    zwin::test::FailEngCreateBitmapAbove(c.format == BMF_16BPP ? 1200 : c.format == BMF_4BPP ? 200 : 300);
    EXPECT_EQ(TRUE, Stretch(source, c.dest)) << c.name;
    // The cap is lifted before NextPage, so later cases and the page machinery are unaffected.
    zwin::test::StopFailingEngCalls();
    NextPage();
  }
  std::vector<Record> records = EndJob();
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::vector<Record> images = Only(records, GR_OP_IMAGE, static_cast<unsigned>(i + 1));
    ASSERT_EQ(1u, images.size());
    ImageRecord head = HeadOf<ImageRecord>(images[0]);
    EXPECT_EQ(c.format16, head.format16);
    EXPECT_EQ(c.format0, head.format0);
    EXPECT_EQ(c.pixelsPerRow, head.pixelsPerRow);
    EXPECT_EQ(c.rows, head.rows);
    // The row-by-row path must write exactly as many bytes as the head declares.
    EXPECT_EQ(head.length, images[0].bytes.size());
  }
}

TEST_F(BltTest, LargeThirtyTwoBitSourceIsHalved) {
  StartJob();
  // 2000 x 1800 pixels make 10.8 MB of 24-bit data.
  SURFOBJ* source = Source(2000, 1800, BMF_32BPP);
  // An 8000-byte cap makes any full-size temporary fail, leaving halving as the only way out.
  zwin::test::FailEngCreateBitmapAbove(8000);
  EXPECT_EQ(TRUE, Stretch(source, {2000, 0, 0, 1800}));
  zwin::test::StopFailingEngCalls();
  std::vector<Record> images = Only(EndJob(), GR_OP_IMAGE);
  ASSERT_EQ(1u, images.size());
  EXPECT_EQ(GR_IMAGE_HALVED, HeadOf<ImageRecord>(images[0]).format16);
  EXPECT_EQ(1000, HeadOf<ImageRecord>(images[0]).pixelsPerRow);
  EXPECT_EQ(900, HeadOf<ImageRecord>(images[0]).rows);
  // Pixels per row and rows are halved to 1000 x 900, while the record's width stays at the
  // 2000-dot target.
  EXPECT_EQ(2000, HeadOf<ImageRecord>(images[0]).width);
}

TEST_F(BltTest, ARowThatCannotBeReservedLosesTheImageAndFailsTheJob) {
  StartJob();
  SURFOBJ* source = Source(1000, 8, BMF_24BPP);
  GrStreamMark before;
  // The mark is taken before the call so the record count can be compared after the failure.
  GrMarkStream(&pdev()->stream, &before);
  RECTL dest = {0, 0, 1000, 8};
  RECTL src = {0, 0, 1000, 8};
  {
    // 3000-byte rows: the fourth needs a new block.
    zwin::test::FailAllocations(0);
    // Called directly, with no clip or translation, so the failure comes from the stream
    // allocation alone.
    EXPECT_EQ(FALSE, GrImageFromSource(pdev(), nullptr, source, nullptr, &dest, &src));
    zwin::test::StopFailingAllocations();
  }
  // The partly written image is taken back out: the record count equals the mark. The pdev is also
  // flagged GR_PDEV_WRITE_FAILED, after which even an ordinary Stretch returns FALSE.
  EXPECT_EQ(before.recordCount, pdev()->stream.recordCount);
  EXPECT_NE(0u, pdev()->flags & GR_PDEV_WRITE_FAILED);
  EXPECT_EQ(FALSE, Stretch(source, dest));  // the job has failed
}

TEST_F(BltTest, SourcesOutsideTheirBitmapSendNoUninitialisedBytes) {
  struct Case {
    const char* name;
    int call;  // 0 DrvBitBlt, 1 DrvCopyBits
    POINTL from;
  };
  const Case cases[] = {
      {"blt partly outside", 0, {-3, 2}}, {"blt wholly outside", 0, {100, 100}},
      {"copy from a negative origin", 1, {-2, -2}},
  };
  StartJob();
  for (const Case& c : cases) {
    SURFOBJ* source = Source(8, 8, BMF_24BPP);
    // The copy's area is smaller than the bitmap: a whole bitmap goes out as it is.
    RECTL target = c.call == 0 ? RECTL{0, 0, 8, 8} : RECTL{0, 0, 6, 6};
    POINTL from = c.from;
    BOOL done = c.call == 0 ? Blt(source, target, from)
                            : DrvCopyBits(&surface_, source, nullptr, nullptr, &target, &from);
    EXPECT_EQ(TRUE, done) << c.name;
    NextPage();
  }
  std::vector<Record> records = EndJob();
  for (size_t i = 0; i < std::size(cases); i++) {
    std::vector<Record> images = Only(records, GR_OP_IMAGE, static_cast<unsigned>(i + 1));
    ASSERT_EQ(1u, images.size()) << cases[i].name;
    // Source bytes all lie in 0x40..0x64, so a 0xCD byte past the 56-byte head cannot have come
    // from the bitmap's pixels.
    EXPECT_EQ(std::string::npos, images[0].bytes.find('\xCD', 56)) << cases[i].name;
  }
}

TEST_F(BltTest, CopyBitsReadBackIsWhiteAndOtherDestinationsAreRefused) {
  SURFOBJ* into = Source(8, 8, BMF_24BPP);
  // A copy of the fixture's device surface, made the source of the copy so the call becomes a
  // read-back from the device.
  SURFOBJ device = surface_;
  RECTL area = {2, 2, 6, 6};
  POINTL from = {0, 0};
  EXPECT_EQ(TRUE, DrvCopyBits(into, &device, nullptr, nullptr, &area, &from));
  ULONG pixel = 0;
  ASSERT_TRUE(zwin::gdi::GetSurfacePixel(into, 3, 3, &pixel));
  // Inside the area, (3, 3) reads back white. At (0, 0), outside the area, the bitmap keeps its
  // seeded bytes 0x40 0x41 0x42, which are not white.
  EXPECT_EQ(0xFFFFFFu, pixel & 0xFFFFFF);
  ASSERT_TRUE(zwin::gdi::GetSurfacePixel(into, 0, 0, &pixel));
  EXPECT_NE(0xFFFFFFu, pixel & 0xFFFFFF);
  SURFOBJ* source = Source(8, 8, BMF_24BPP);
  // Between two plain bitmaps, neither of them the device, DrvCopyBits returns FALSE.
  EXPECT_EQ(FALSE, DrvCopyBits(into, source, nullptr, nullptr, &area, &from));
}

// Row y is a one-line, 5-wide rectangle at x or x + 10 in turn. Rows(2) gives {0, 0, 5, 1} and
// {10, 1, 15, 2}.
std::vector<RECTL> Rows(LONG count, LONG x = 0) {
  std::vector<RECTL> rows;
  // Alternating columns: no two rows merge into one rectangle.
  for (LONG y = 0; y < count; y++) rows.push_back({x + (y % 2) * 10, y, x + (y % 2) * 10 + 5, y + 1});
  return rows;
}

struct SpanHead {
  BYTE flags;
  DWORD length;
};

TEST_F(BltTest, ComplexClipsBeyondTheCurveLimitGoAsSpans) {
  struct Case {
    const char* name;
    std::vector<RECTL> region;
    RECTL target;
    std::vector<BYTE> flags;
    std::vector<ULONG> spans;
  };
  std::vector<RECTL> large = Rows(1700);
  large.push_back({0, 2000, 3000, 2400});
  std::vector<RECTL> above = Rows(1700, 100);
  above.push_back({0, -5, 10, 3});
  // 2000 spans fit one record; 2001 need two, holding 2000 and 1. Coordinates past the SHORT range
  // need the 12-byte span form. The large region is clipped to the target's 10 rows. In the last
  // case, Rows(1700, 100) starts at x 100, outside the 10-wide target, so only rows 0 to 2 of {0,
  // -5, 10, 3} remain: 3 spans.
  const Case cases[] = {
      {"2000 spans", Rows(2000), {0, 0, 20, 2000}, {0x0A}, {2000}},
      {"2001 spans", Rows(2001), {0, 0, 20, 2001}, {0x02, 0x0C}, {2000, 1}},
      {"a coordinate of 32768", Rows(1700, 32760), {32760, 0, 32790, 1700}, {0x1A}, {1700}},
      {"a region larger than the target", large, {0, 2100, 10, 2110}, {0x0A}, {10}},
      {"a rectangle above the page", above, {0, 0, 10, 10}, {0x0A}, {3}},
  };
  StartJob();
  // The flag stays set through every case and is cleared before EndJob.
  pdev()->hidden2Func11 = 1;
  ULONG paths = zwin::test::LivePathCount();
  RECTL bounds = {0, 0, 5, 5};
  // A one-rectangle clip made directly and pushed into clips_ so TearDown frees it.
  CLIPOBJ* rect = zwin::gdi::CreateClip(DC_RECT, &bounds, 1);
  clips_.push_back(rect);
  for (const Case& c : cases) {
    // A clip in force, which the spans reset first.
    ASSERT_NE(-1, GrSetClip(pdev(), rect));
    CLIPOBJ* clip = Clip(c.region);
    RECTL target = c.target;
    EXPECT_EQ(TRUE, DrvBitBlt(&surface_, nullptr, nullptr, clip, nullptr, &target, nullptr, nullptr, Solid(0), nullptr,
                              0xF0F0))
        << c.name;
    // Each call must leave the engine's live path count where it was before the loop.
    EXPECT_EQ(paths, zwin::test::LivePathCount()) << c.name;
    NextPage();
  }
  pdev()->hidden2Func11 = 0;
  std::vector<Record> records = EndJob();
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    unsigned page = static_cast<unsigned>(i + 1);
    // Any rectangle record on these pages must be of the clip kind, not a fill.
    for (const Record& r : Only(records, GR_OP_RECT, page)) EXPECT_EQ(GR_RECT_CLIP, static_cast<BYTE>(r.bytes[2]));
    std::vector<Record> spans = Only(records, GR_OP_SPANS, page);
    ASSERT_EQ(c.flags.size(), spans.size());
    for (size_t k = 0; k < spans.size(); k++) {
      SpanRecord head;
      std::memcpy(&head, spans[k].bytes.data(), sizeof(head));
      EXPECT_EQ(c.flags[k], head.flags);
      // A span is three LONGs (12 bytes) or three SHORTs (6 bytes), chosen by GR_SPAN_WIDE. It is
      // read as a row, then a left and a right edge.
      ULONG each = (head.flags & GR_SPAN_WIDE) != 0 ? 12 : 6;
      // The length is the 24-byte head plus the spans, rounded to 4. One narrow span: 24 + 6 = 30,
      // which rounds to 32. 2000 narrow spans: 12024.
      EXPECT_EQ((24 + c.spans[k] * each + 3) & ~3u, head.length);
      EXPECT_EQ(c.target.right, head.target.right);
      // Every span inside the target.
      for (ULONG s = 0; s < c.spans[k]; s++) {
        LONG v[3];
        if (each == 12) {
          std::memcpy(v, spans[k].bytes.data() + 24 + 12 * s, 12);
        } else {
          SHORT w[3];
          std::memcpy(w, spans[k].bytes.data() + 24 + 6 * s, 6);
          v[0] = w[0];
          v[1] = w[1];
          v[2] = w[2];
        }
        ASSERT_GE(v[0], c.target.top);
        ASSERT_LT(v[0], c.target.bottom);
        ASSERT_GE(v[1], c.target.left);
        ASSERT_LT(v[2], c.target.right);
        ASSERT_LE(v[1], v[2]);
      }
    }
  }
  for (unsigned page = 1; page <= std::size(cases); page++) {
    // Every page, including those with two span records, must contain the 37 13 pair.
    EXPECT_NE(std::string::npos, Opcodes(records, page).find("37 13")) << Opcodes(records, page);
  }
}

// DrvBitBlt sends the ROP before the colour, DrvStretchBltROP the colour
// before the ROP (background mode first in both).
TEST_F(BltTest, StateRecordOrderOfTransfersWithASource) {
  StartJob();
  SURFOBJ* source = Source(4, 4, BMF_24BPP);
  RECTL target = {0, 0, 4, 4};
  POINTL from = {0, 0};
  // The solid brush gives both calls a colour record, so the order of colour and ROP can be
  // compared.
  EXPECT_EQ(TRUE, DrvBitBlt(&surface_, source, nullptr, nullptr, nullptr, &target, &from, nullptr, Solid(0x123456),
                            &from, 0x6666));
  NextPage();
  RECTL src = {0, 0, 4, 4};
  EXPECT_EQ(TRUE, DrvStretchBltROP(&surface_, source, nullptr, nullptr, nullptr, nullptr, &from, &target, &src,
                                   nullptr, COLORONCOLOR, Solid(0x654321), 0x6666));
  std::vector<Record> records = EndJob();
  std::string blt = Opcodes(records, 1), stretch = Opcodes(records, 2);
  EXPECT_LT(blt.find("31"), blt.find("30")) << blt;
  EXPECT_LT(stretch.find("30"), stretch.find("31")) << stretch;
  EXPECT_LT(stretch.find("32"), stretch.find("30")) << stretch;
  // The stretch page carries the single ROP value 66, from the 0x6666 ROP4.
  EXPECT_EQ("66", Rops(records, 2));
}

TEST_F(BltTest, Item354LeavesStretchBltRopUnhooked) {
  // Each pass enables and then disables the surface, so the hooks are read fresh for each value.
  // STRETCHBLTROP is hooked only when the value is 0; COPYBITS is hooked either way.
  for (WORD item : {WORD{0}, WORD{1}}) {
    pdev()->hiddenFunc5 = item;
    HSURF surface = DrvEnableSurface(dhpdev_);
    ASSERT_NE(surface, nullptr);
    zwin::gdi::SurfaceState state = {};
    ASSERT_TRUE(zwin::gdi::GetSurfaceState(surface, &state));
    EXPECT_EQ(item == 0, (state.hooks & HOOK_STRETCHBLTROP) != 0);
    EXPECT_NE(0u, state.hooks & HOOK_COPYBITS);
    DrvDisableSurface(dhpdev_);
  }
}

}  // namespace
}  // namespace gr_state_test

namespace gr_state_test {
namespace {

// Item 379 in a monochrome job: the engine halftones the stretch onto the
// driver's 1-bit device surface, reading back and writing back through
// DrvCopyBits, so the page gets a 1-bit image record.
TEST_F(BltTest, Item379HalftonesThroughTheDeviceSurface) {
  // The two driver entries the engine calls back into while halftoning are registered for hdev_.
  static const DRVFN functions[] = {
      {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvRealizeBrush))},
      {INDEX_DrvCopyBits, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvCopyBits))},
  };
  zwin::gdi::SetDeviceDriver(hdev_, functions, 2);
  pdev()->hiddenFunc30 = 1;
  pdev()->colorProcess = 1;
  pdev()->color = 1;
  HSURF handle = DrvEnableSurface(dhpdev_);
  ASSERT_NE(handle, nullptr);
  SURFOBJ* device = EngLockSurface(handle);
  ASSERT_NE(device, nullptr);
  // Under these settings the enabled device surface is 1-bit.
  EXPECT_EQ(static_cast<ULONG>(BMF_1BPP), device->iBitmapFormat);
  StartJob();
  SURFOBJ* source = Source(16, 16, BMF_24BPP);
  RECTL dest = {10, 10, 42, 42};
  RECTL src = {0, 0, 16, 16};
  zwin::test::StopFailingEngCalls();
  EXPECT_EQ(TRUE, DrvStretchBlt(device, source, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &src, nullptr,
                                COLORONCOLOR));
  EXPECT_EQ(1u, EngCallCount(EngCall::StretchBlt));
  std::vector<Record> images = Only(EndJob(), GR_OP_IMAGE);
  ASSERT_EQ(1u, images.size());
  ImageRecord head = HeadOf<ImageRecord>(images[0]);
  EXPECT_EQ(0, head.format0 & 0x0F);  // 1 bit per pixel
  EXPECT_EQ(10, head.x);
  // The 16 x 16 source is stretched to the 32-wide dest at x 10, and the record carries the dest's
  // position and width.
  EXPECT_EQ(32, head.width);
  EngUnlockSurface(device);
  DrvDisableSurface(dhpdev_);
}

}  // namespace
}  // namespace gr_state_test
