// The pure parts of the drawing services: colour adjustment, the rotated
// text box, hot spots, the picture ranges, ".bmp" file checks, the key
// colour and the tray-label table.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../../common/paths/paths_fixture.h"
#include "draw/draw_services.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "zwin/files.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

// Gives each test a fresh printer context and its drawing work area. Unlike the pixel fixtures, it
// installs no resource libraries, so the tests below that need pictures install them themselves.
class Draw : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    work_ = DrawState(context_.get());
    ASSERT_NE(work_, nullptr);
  }
  // Overwrites the six adjustment slots directly, in the order brightness, contrast, saturation,
  // red, green, blue. The cases below treat 50 as neutral, which is why the balance arguments
  // default to it.
  void Adjust(LONG brightness, LONG contrast, LONG saturation, LONG r = 50, LONG g = 50, LONG b = 50) {
    LONG v[6] = {brightness, contrast, saturation, r, g, b};
    std::memcpy(work_->adjustValues, v, sizeof v);
  }
  ContextPtr context_;
  ContextWorkArea* work_ = nullptr;
};

TEST_F(Draw, AdjustmentFollowsTheSixValues) {
  // A fresh context starts with the button-face system colour as its background.
  EXPECT_EQ(work_->backgroundColour, GetSysColor(COLOR_BTNFACE));
  const COLORREF colour = RGB(10, 120, 240);
  // All neutral: unchanged, also in grey mode.
  EXPECT_EQ(AdjustPaletteColor(context_.get(), colour, 0), colour);
  EXPECT_EQ(AdjustPaletteColor(context_.get(), colour, 1), colour);
  // Worked numbers for the cases. At contrast 100, each component becomes 356·c/256 − 50, so 100
  // gives 89, 200 gives 228, and 0 is held at 0. At contrast 0 it becomes 156·c/256 + 50, so 0,
  // 100 and 200 give 50, 110 and 171. A balance of 60/40 moves red up 10 and green down 10. In the
  // last row, red 250 + 50 is held at 255 and blue 20 − 50 at 0.
  struct Case {
    LONG brightness, contrast, saturation, r, g, b;
    COLORREF in;
    int grey;
    COLORREF out;
  } cases[] = {
      {100, 50, 50, 50, 50, 50, RGB(200, 200, 200), 0, RGB(232, 232, 232)},  // Y 200 -> 232
      {50, 100, 50, 50, 50, 50, RGB(100, 0, 200), 0, RGB(356 * 100 / 256 - 50, 0, 356 * 200 / 256 - 50)},
      {50, 0, 50, 50, 50, 50, RGB(100, 0, 200), 0, RGB(156 * 100 / 256 + 50, 50, 156 * 200 / 256 + 50)},
      {50, 50, 50, 60, 40, 50, RGB(100, 100, 100), 0, RGB(110, 90, 100)},
      {50, 50, 50, 60, 40, 50, RGB(100, 100, 100), 1, RGB(100, 100, 100)},  // grey ignores the balance
      {50, 50, 50, 100, 50, 0, RGB(250, 5, 20), 0, RGB(255, 5, 0)},        // limited to 0..255
  };
  for (const Case& c : cases) {
    Adjust(c.brightness, c.contrast, c.saturation, c.r, c.g, c.b);
    EXPECT_EQ(AdjustPaletteColor(context_.get(), c.in, c.grey), c.out)
        << c.brightness << " " << c.contrast << " " << c.saturation;
  }
}

TEST_F(Draw, DensityOutsideItsScaleStaysAColour) {
  EXPECT_EQ(DensityComponent(0, 100), 255);
  // The result is 255·(scale − value)/scale. Here 255·50/100 is 127.5, which MulDiv rounds up.
  EXPECT_EQ(DensityComponent(50, 100), 128);  // MulDiv rounds
  EXPECT_EQ(DensityComponent(2, 5), 153);
  EXPECT_EQ(DensityComponent(150, 100), 0);  // would be -127
  EXPECT_EQ(DensityComponent(-100, 100), 255);  // would be 510
  EXPECT_EQ(DensityComponent(9, 5), 0);
  // The same value of 100 goes into red alone for the first argument 4, and into all three
  // components for 9.
  EXPECT_EQ(PreviewColour(4, 100), RGB(100, 255, 255));
  EXPECT_EQ(PreviewColour(9, 100), RGB(100, 100, 100));
}

// No context is needed, so the pure functions are tested without the fixture.
TEST(DrawTables, SinAndCosAreHundredTimesRounded) {
  for (int d = 0; d < 360; ++d) {
    double a = d * 3.14159265358979323846 / 180;
    EXPECT_EQ(TableSin(d), std::lround(100 * std::sin(a))) << d;
    EXPECT_EQ(TableCos(d), std::lround(100 * std::cos(a))) << d;
  }
  // Angles outside 0..359 are reduced into the table first: −90 is read as 270 and 720 as 0.
  EXPECT_EQ(TableSin(-90), -100);
  EXPECT_EQ(TableCos(720), 100);
}

TEST(DrawTables, RotatedBoxForAnyAngle) {
  const POINT origin{1, 5};
  RotatedBox level = TurnTextBox(100, 20, origin, 0);
  EXPECT_EQ(level.width, 100);
  EXPECT_EQ(level.height, 20);
  EXPECT_EQ(level.p[4].x, 1);
  EXPECT_EQ(level.p[4].y, 5);
  // The width and height are the sides of the box around the turned text, so at 90° the 100 × 20
  // box becomes 20 × 100 with p[0] at (0, 100).
  RotatedBox up = TurnTextBox(100, 20, origin, 90);  // the text runs upwards
  EXPECT_EQ(up.width, 20);
  EXPECT_EQ(up.height, 100);
  EXPECT_EQ(up.p[0].x, 0);
  EXPECT_EQ(up.p[0].y, 100);
  EXPECT_EQ(up.p[3].y, 0);
  // 360° and −30° must give byte-identical boxes to 0° and 330°, so the angle is reduced before
  // anything is computed.
  RotatedBox full = TurnTextBox(100, 20, origin, 360);
  EXPECT_EQ(std::memcmp(&full, &level, sizeof full), 0);
  RotatedBox minus = TurnTextBox(100, 20, origin, -30), same = TurnTextBox(100, 20, origin, 330);
  EXPECT_EQ(std::memcmp(&minus, &same, sizeof minus), 0);
  // At 359° the sine table gives −2 and the cosine gives 100, so the box must not come out smaller
  // than the level one.
  RotatedBox almost = TurnTextBox(100, 20, origin, 359);
  EXPECT_GE(almost.width, 100);
  EXPECT_GE(almost.height, 20);
  // Even extreme angles must reduce into the table without indexing outside it.
  for (LONG angle : {-100000, -721, 1000000}) {  // far outside: still inside the tables
    RotatedBox b = TurnTextBox(50, 10, origin, angle);
    EXPECT_GT(b.width + b.height, 0);
  }
}

TEST(DrawTables, WatermarkSizesNeverDivideByZero) {
  // A zero second or third argument returns 0 rather than dividing.
  EXPECT_EQ(WatermarkFontHeight(36, 0, 600, 0), 0);
  EXPECT_EQ(WatermarkFontHeight(36, 7016, 0, 0), 0);
  EXPECT_EQ(WatermarkFontHeight(144, 500, 600, 0), 100);  // under an inch: one inch
  // 7016 / 600 truncates to 11 whole inches, and 100 / 11 is 9 in integer arithmetic.
  EXPECT_EQ(WatermarkFontHeight(144, 7016, 600, 0), 100 / 11);
  EXPECT_EQ(WatermarkFontHeight(10, 7016, 600, 0), 2);
  EXPECT_EQ(WatermarkFontHeight(10, 7016, 600, 45), 3);
  // 200·6·50 = 60000, and 60000 / 7016 is 8.
  EXPECT_EQ(WatermarkImageSide(200, 100, 600, 7016), 200 * 6 * 50 / 7016);
  // 1·6·50/7016 would be 0, yet the expected side is 1.
  EXPECT_EQ(WatermarkImageSide(1, 1, 600, 7016), 1);
  EXPECT_EQ(WatermarkImageSide(200, 100, 600, 0), 0);
}

TEST_F(Draw, HotSpotsFollowConditionsShiftsAndNegativeX) {
  // Item 60 is a switch of the sample model: it reads 1 once set.
  ItemSetUi(context_.get(), 60, 1);
  ASSERT_EQ(ItemGetUi(context_.get(), 60, nullptr), 1u);
  // The shift list is ended by a row whose item is 0. The row {60, −8, 2} moves a spot 8 left and
  // 2 down while item 60 is set.
  const HotSpotShift shift[] = {{60, -8, 2}, {0, 0, 0}};
  // Rows are tried in order and the first match wins; the row with first field 0 ends the table.
  // The point (25, 5) misses the shifted third row and falls through to the last row, which
  // matches only while item 60 reads 1.
  const HotSpotRow table[] = {
      {165, 0, 0, 10, 10, 61, 1, 0, 0, nullptr},      // item 61 reads 0: skipped
      {165, 0, 0, 10, 10, 0, 2, 60, 2, nullptr},      // item 60 is 1, not 2: skipped
      {165, 20, 0, 30, 10, 60, 3, 0, 0, shift},       // moved to 12..22, 2..12
      {165, -5, 0, -15, 10, 0, 4, 0, 0, nullptr},     // from the right edge
      {165, 0, 0, 40, 40, 0, 5, 60, 1, nullptr},      // the rest
      {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr},
  };
  // Item 61 is set to 0 so that the first row's condition fails.
  ItemSetUi(context_.get(), 61, 0);
  struct Case {
    LONG x, y;
    WORD select;
  } cases[] = {{5, 5, 5}, {12, 2, 3}, {21, 11, 3}, {25, 5, 5}, {-10, 5, 4}, {-4, 5, 0}, {-15, 5, 4}, {-5, 5, 0}, {50, 5, 0}};
  for (const Case& c : cases) {
    RECT r{};
    // When a row matches, r receives its rectangle after the shift, which is why the third row
    // reports 12, 2 instead of 20, 0.
    const HotSpotRow* hit = FindHotSpot(context_.get(), &r, c.x, c.y, table);
    EXPECT_EQ(hit ? hit->selectValue : 0, c.select) << c.x << "," << c.y;
    if (hit && hit->selectValue == 3) {
      EXPECT_EQ(r.left, 12);
      EXPECT_EQ(r.top, 2);
    }
  }
  // A null table returns null before the null rectangle would be written.
  EXPECT_EQ(FindHotSpot(context_.get(), nullptr, 5, 5, nullptr), nullptr);
}

TEST_F(Draw, PictureRangesPassOverAMissingLibrary) {
  std::set<LONG> seen;
  // Every range row names library 0 or 1 and has first ≤ last. The row at index
  // kBitmapRangeRowCount is the terminator, with first 0.
  for (int i = 0; i < kBitmapRangeRowCount; ++i) {
    const BitmapRangeRow& row = g_bitmapRangeRows[i];
    EXPECT_LE(row.first, row.last);
    EXPECT_TRUE(row.library == 0 || row.library == 1);
  }
  EXPECT_EQ(g_bitmapRangeRows[kBitmapRangeRowCount].first, 0);
  // Before any library is installed, even an id inside a first-library range resolves to nothing.
  EXPECT_EQ(IllustrationLibrary(context_.get(), 6001), nullptr);  // no library yet
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmui_us.dll", DriverFile(u"zelmui_us.dll").c_str()));
  EXPECT_NE(IllustrationLibrary(context_.get(), 6001), nullptr);
  EXPECT_NE(IllustrationLibrary(context_.get(), 8212), nullptr);
  // The second library is missing: its ranges give nothing.
  for (LONG id : {6229L, 6500L, 8000L, 8213L, 10000L, 5000L, 10001L})
    EXPECT_EQ(IllustrationLibrary(context_.get(), id), nullptr) << id;
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmuC_XX.dll", DriverFile(u"zelmuC_XX.dll").c_str()));
  // Once both libraries are installed, each id resolves to the exact module handle of its library.
  EXPECT_EQ(IllustrationLibrary(context_.get(), 6500), SecondResourceDllGet(context_.get()));
  EXPECT_EQ(IllustrationLibrary(context_.get(), 6001), ResourceDllGet(context_.get()));
}

// Every picture of the layout table (each one the model names) loads from
// its library; the pictures drawn from their names have the layout's size.
TEST_F(Draw, EveryPictureTheModelNamesLoads) {
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmui_us.dll", DriverFile(u"zelmui_us.dll").c_str()));
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmuC_XX.dll", DriverFile(u"zelmuC_XX.dll").c_str()));
  DWORD count = 0;
  const IllustrationLayoutRow* rows = GetIllustrationLayoutTable(&count);
  for (DWORD i = 0; i < count; ++i) {
    const IllustrationLayoutRow& row = rows[i];
    HBITMAP picture = LoadIllustrationBitmap(context_.get(), row.pictureId);
    EXPECT_NE(picture, nullptr) << row.pictureId;
    if (!picture) continue;
    BITMAP bm{};
    ASSERT_TRUE(GetObjectW(picture, sizeof bm, &bm));
    // Only rows of these three widths are checked for an exact size; every other row is only
    // required to load.
    if (row.width == 49 || row.width == 91 || row.width == 20) {
      EXPECT_EQ(bm.bmWidth, row.width) << row.pictureId;
      EXPECT_EQ(bm.bmHeight, row.height) << row.pictureId;
    }
    DeleteObject(picture);
  }
}

// A ".bmp" file of the given header fields and room for its rows.
std::vector<BYTE> BmpFile(LONG w, LONG h, WORD bits, DWORD used = 0, DWORD infoSize = 40, size_t cut = 0) {
  // Only bit counts up to 8 get a palette, of `used` entries or else 2^bits.
  DWORD colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
  // Rows are padded to whole 32-bit words. For example, 3 pixels at 24 bits are 72 bits, which
  // makes 3 words, or 12 bytes.
  size_t stride = ((static_cast<size_t>(w > 0 ? w : 0) * bits + 31) / 32) * 4;
  size_t rows = stride * static_cast<size_t>(h < 0 ? -h : h);
  // Pixel storage is capped at 64 bytes when the sides would need over 1 MiB. This keeps the
  // huge-sides case small; its rows then run past the file's end.
  if (rows > (1u << 20)) rows = 64;
  // The buffer always holds a 40-byte header, even when the header claims 12 bytes, so only the
  // declared size differs.
  std::vector<BYTE> f(14 + 40 + colours * 4 + rows, 0);
  f[0] = 'B', f[1] = 'M';
  // bfOffBits at byte 10 points just past the header and the palette.
  DWORD off = static_cast<DWORD>(14 + 40 + colours * 4);
  std::memcpy(&f[10], &off, 4);
  BITMAPINFOHEADER info{infoSize, w, h, 1, bits, BI_RGB, 0, 0, 0, used, 0};
  std::memcpy(&f[14], &info, 40);
  // Byte 2 of each BGRX entry is red, so entry 3 has red 120 and entry 5 has red 200, which are
  // the values the key-colour test expects.
  for (DWORD i = 0; i < colours; ++i) f[54 + i * 4 + 2] = static_cast<BYTE>(i * 40);  // red ramp
  // Cutting bytes from the end leaves the last row of pixels incomplete.
  if (cut) f.resize(f.size() - cut);
  return f;
}

TEST_F(Draw, BitmapFilesAreCheckedBeforeUse) {
  struct Case {
    const char* what;
    std::vector<BYTE> file;
    bool ok;
  } cases[] = {
      {"8 bits", BmpFile(3, 2, 8), true},
      {"16 bits", BmpFile(3, 2, 16), true},
      {"top-down", BmpFile(3, -2, 24), true},
      {"header size 12", BmpFile(3, 2, 8, 0, 12), false},
      {"bit count 7", BmpFile(3, 2, 7), false},
      {"width 0", BmpFile(0, 2, 8), false},
      {"height 40000", BmpFile(4, 40000, 8), false},
      {"palette too large", BmpFile(2, 2, 4, 17), false},
      {"rows past the end", BmpFile(30, 30, 24, 0, 40, 1), false},
      {"huge sides", BmpFile(0x7FFFFFFF, 0x7FFFFFFF, 32), false},
  };
  for (const Case& c : cases) {
    BitmapFileLayout layout{};
    EXPECT_EQ(CheckBitmapFile(c.file.data(), c.file.size(), &layout), c.ok ? 1 : 0) << c.what;
    // Through the file loader too: bad files draw nothing.
    HANDLE f = CreateFileW(u"C:\\image.bmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, c.file.data(), static_cast<DWORD>(c.file.size()), &written, nullptr);
    CloseHandle(f);
    LONG w = -1, h = -1;
    HBITMAP b = LoadBitmapFile(u"C:\\image.bmp", &w, &h);
    EXPECT_EQ(b != nullptr, c.ok) << c.what;
    if (b) {
      EXPECT_EQ(w, layout.width);
      // A top-down picture stores a negative height, and the loader reports its size as positive.
      EXPECT_EQ(h, layout.height < 0 ? -layout.height : layout.height);
      DeleteObject(b);
    } else {
      // On failure, the loader sets both sizes to 0.
      EXPECT_EQ(w, 0);
      EXPECT_EQ(h, 0);
    }
  }
  EXPECT_EQ(LoadBitmapFile(u"C:\\missing.bmp", nullptr, nullptr), nullptr);
}

TEST(DrawTables, KeyColourOfFourBitPicturesIsTheirFirstPixel) {
  std::vector<BYTE> four = BmpFile(4, 2, 4);
  // The 14-byte file header is dropped, because the key-colour function takes a packed DIB
  // starting at its info header.
  std::vector<BYTE> dib(four.begin() + 14, four.end());
  // Pixels start after the 40-byte header and 16 palette entries. The high nibble is the first
  // pixel, so 0x30 picks entry 3, which is red 120.
  dib[40 + 16 * 4] = 0x30;  // first stored pixel: entry 3
  EXPECT_EQ(IllustrationKeyColour(dib.data(), dib.size()), RGB(120, 0, 0));
  std::vector<BYTE> eight = BmpFile(4, 2, 8);
  // An 8-bit picture does not use its own pixels and gets the fixed key colour.
  EXPECT_EQ(IllustrationKeyColour(eight.data() + 14, eight.size() - 14), kIllustrationKeyColour);
  // RLE4: the first run's colour.
  std::vector<BYTE> rle(dib.begin(), dib.begin() + 40 + 64);
  BITMAPINFOHEADER h;
  std::memcpy(&h, rle.data(), sizeof h);
  h.biCompression = BI_RLE4;
  std::memcpy(rle.data(), &h, sizeof h);
  for (BYTE b : {4, 0x55, 0, 1}) rle.push_back(b);
  EXPECT_EQ(IllustrationKeyColour(rle.data(), rle.size()), RGB(200, 0, 0));
  // 20 bytes cannot hold even the 40-byte header, so the fixed key colour is returned.
  EXPECT_EQ(IllustrationKeyColour(rle.data(), 20), kIllustrationKeyColour);  // cut short
}

TEST(DrawTables, TrayLabelRowsNameKnownSlots) {
  // The table lists 58 pairs (the count given with it says 56).
  std::set<WORD> controls;
  int rows = 0;
  // The table ends at the first row whose control is 0. Each control may appear only once, with a
  // slot of 0..4, 25, 27, 28 or 29.
  for (const TrayLabelRow* r = g_trayLabelRows; r->control; ++r, ++rows) {
    EXPECT_TRUE(r->slot <= 4 || r->slot == 25 || r->slot == 27 || r->slot == 28 || r->slot == 29) << r->control;
    EXPECT_TRUE(controls.insert(r->control).second) << r->control;
  }
  EXPECT_EQ(rows, kTrayLabelRowCount);
  EXPECT_EQ(TrayLabelSlot(2410), 0);
  EXPECT_EQ(TrayLabelSlot(2411), 28);
  EXPECT_EQ(TrayLabelSlot(2811), 29);
  EXPECT_EQ(TrayLabelSlot(2770), 4);
  // A control missing from the table gives −1.
  EXPECT_EQ(TrayLabelSlot(1), -1);
}

}  // namespace
