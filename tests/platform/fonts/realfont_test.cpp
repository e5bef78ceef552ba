// The engine's real fonts: glyph bitmaps, outlines and metrics held against
// FreeType's own answers for the same face, rotation, the fall-back rule,
// and what a bad face file or size gives.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_helpers.h"
#include "zwin/gdi/descriptions.h"
#include "zwin/gdi/objcalls.h"

namespace {

using gdi_test::Bitmap;
using Pixels = std::set<std::pair<LONG, LONG>>;

// The fixture's reference face and the copy made for the reduced font folder both come from here.
// These tests need the DejaVu files installed at this path.
constexpr const char* kFolder = "/usr/share/fonts/truetype/dejavu";
// A MIX holds the foreground ROP2 in its low byte and the background one in the next byte. Both
// copy here, so brushes paint their colour unchanged.
constexpr MIX kCopy = R2_COPYPEN | (R2_COPYPEN << 8);

// Only face, pixel height and escapement are set; every other TestFontSpec field keeps its
// default. Escapement is in tenths of a degree, so 900 below is a quarter turn.
FONTOBJ* MakeFont(LONG height, const std::u16string& face = u"DejaVu Sans", LONG escapement = 0) {
  zwin::gdi::TestFontSpec spec;
  spec.face = face;
  spec.heightPixels = height;
  spec.escapement = escapement;
  return zwin::gdi::CreateTestFont(spec);
}

// Asks for one glyph and returns it only when exactly one came back; otherwise it returns null, so
// callers can assert on that. FO_GLYPHBITS gives the bitmap and FO_PATHOBJ the outline.
GLYPHDATA* Glyph(FONTOBJ* pfo, HGLYPH hg, ULONG mode = FO_GLYPHBITS) {
  PVOID pv = nullptr;
  return FONTOBJ_cGetGlyphs(pfo, mode, 1, &hg, &pv) == 1 ? static_cast<GLYPHDATA*>(pv) : nullptr;
}

// Reads a 1-bit bitmap whose rows are padded to whole bytes, with the leftmost pixel in the high
// bit. Example: with cx 10 each row has 2 bytes, so pixel (9, 1) is byte 1*2 + 9/8 = 3, shifted
// right by 7 - 1 = 6.
bool Bit(const BYTE* rows, LONG cx, LONG x, LONG y) { return (rows[y * ((cx + 7) / 8) + x / 8] >> (7 - x % 8)) & 1; }

// The 1 bits of a glyph bitmap placed at (x, y).
void AddGlyph(const GLYPHBITS* gb, LONG x, LONG y, Pixels* out) {
  // ptlOrigin places the bitmap relative to the pen, so adding x and y puts each pixel on the
  // page.
  for (LONG r = 0; r < gb->sizlBitmap.cy; ++r)
    for (LONG c = 0; c < gb->sizlBitmap.cx; ++c)
      if (Bit(gb->aj, gb->sizlBitmap.cx, c, r)) out->insert({x + gb->ptlOrigin.x + c, y + gb->ptlOrigin.y + r});
}

// Shifting by (dx, dy) puts drawn pixels in the same frame as AddGlyph or a second drawing with
// another origin.
Pixels Lit(const Bitmap& bm, LONG dx, LONG dy) {
  Pixels out;
  for (LONG y = 0; y < bm.cy(); ++y)
    for (LONG x = 0; x < bm.cx(); ++x)
      if (bm.Get(x, y) != 0) out.insert({x - dx, y - dy});
  return out;
}

// Every pixel of a has one of b within a pixel, and the other way round.
::testing::AssertionResult WithinAPixel(const Pixels& a, const Pixels& b) {
  // Checks one direction: each pixel of from must have a pixel of in somewhere in its 3x3
  // neighbourhood.
  auto covered = [](const Pixels& from, const Pixels& in, const char* what) -> ::testing::AssertionResult {
    for (auto [x, y] : from) {
      bool near = false;
      for (LONG dy = -1; dy <= 1 && !near; ++dy)
        for (LONG dx = -1; dx <= 1 && !near; ++dx) near = in.count({x + dx, y + dy}) != 0;
      if (!near) return ::testing::AssertionFailure() << what << " pixel (" << x << ", " << y << ") has no partner";
    }
    return ::testing::AssertionSuccess();
  };
  // An empty set would pass the neighbour check vacuously, so either picture being empty fails
  // outright.
  if (a.empty() || b.empty()) return ::testing::AssertionFailure() << "an empty picture";
  auto r = covered(a, b, "first");
  // The second direction runs only if the first passed, so the first failure's message is kept.
  return r ? covered(b, a, "second") : r;
}

// Loads FreeType and the same DejaVuSans.ttf the engine uses, so engine output can be compared
// with the library's own answers.
class RealFontTest : public gdi_test::GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    // An assertion here stops the test when FreeType or the face file is unavailable.
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    ASSERT_EQ(FT_New_Face(library_, (std::string(kFolder) + "/DejaVuSans.ttf").c_str(), 0, &face_), 0);
  }
  void TearDown() override {
    // Resets the font folder that AMachineWithFewerFacesSlantsAndFallsBack changes, so later tests
    // are not affected.
    zwin::test::SetFontFolder("");
    // The face is released before the library that owns it.
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
    GdiTest::TearDown();
  }
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_F(RealFontTest, GlyphBitmapsAreFreeTypesMonochromeRendering) {
  // Letters, a descender, an accent, the space and a character the face lacks.
  const char16_t chars[] = {u'A', u'g', u'@', u'\u00E9', u' ', u'\uE000'};
  for (LONG height : {13, 40}) {
    FONTOBJ* pfo = MakeFont(height);
    ASSERT_NE(pfo, nullptr);
    // The size is 26.6 fixed point at 72 dpi, so 13 * 64 = 832 gives a 13-pixel size to match
    // MakeFont(13).
    ASSERT_EQ(FT_Set_Char_Size(face_, height * 64, height * 64, 72, 72), 0);
    for (char16_t c : chars) {
      SCOPED_TRACE(testing::Message() << "height " << height << ", U+" << std::hex << static_cast<int>(c));
      HGLYPH hg = zwin::gdi::FontGlyphHandle(pfo, c);
      // The glyph handle is the face's own glyph index. U+E000 is not in the face, so it gets
      // index 0.
      EXPECT_EQ(hg, FT_Get_Char_Index(face_, c));
      if (c == u'\uE000') {
        EXPECT_EQ(hg, 0u) << "the missing glyph";
      }
      ASSERT_EQ(FT_Load_Char(face_, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
      const FT_GlyphSlot slot = face_->glyph;
      GLYPHDATA* gd = Glyph(pfo, hg);
      ASSERT_NE(gd, nullptr);
      const GLYPHBITS* gb = gd->gdf.pgb;
      EXPECT_EQ(gd->hg, hg);
      // FreeType's advance is in 1/64 pixel and fxD in 1/16, so it is divided by 4: 640 (10 px)
      // becomes 160. ptqD holds the pixels in 32.32 form, and 640 << 26 equals 10 << 32.
      EXPECT_EQ(gd->fxD, slot->advance.x / 4);
      EXPECT_EQ(gd->ptqD.x.QuadPart, static_cast<LONGLONG>(slot->advance.x) << 26);
      ASSERT_EQ(gb->sizlBitmap.cx, static_cast<LONG>(slot->bitmap.width));
      ASSERT_EQ(gb->sizlBitmap.cy, static_cast<LONG>(slot->bitmap.rows));
      if (c == u' ') {
        // No ink (FreeType may still give a blank pixel), but an advance.
        EXPECT_GT(gd->fxD, 0);
        // Checks every byte, (cx + 7) / 8 per row over all rows.
        for (LONG i = 0; i < gb->sizlBitmap.cy * ((gb->sizlBitmap.cx + 7) / 8); ++i) EXPECT_EQ(gb->aj[i], 0);
        continue;
      }
      ASSERT_GT(gb->sizlBitmap.cx, 0);
      EXPECT_EQ(gb->ptlOrigin.x, slot->bitmap_left);
      // FreeType counts bitmap_top upward from the baseline, while engine y grows downward, hence
      // the negation.
      EXPECT_EQ(gb->ptlOrigin.y, -slot->bitmap_top);
      EXPECT_EQ(gd->rclInk.left, gb->ptlOrigin.x);
      EXPECT_EQ(gd->rclInk.bottom, gb->ptlOrigin.y + gb->sizlBitmap.cy);
      for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
        for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) {
          // FreeType rows advance by pitch, which may be wider than the packed rows that Bit
          // reads.
          bool theirs = (slot->bitmap.buffer[y * slot->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1;
          ASSERT_EQ(Bit(gb->aj, gb->sizlBitmap.cx, x, y), theirs) << "at " << x << ", " << y;
        }
    }
    zwin::gdi::DeleteTestFont(pfo);
  }
}

TEST_F(RealFontTest, MetricsAndTheStringBoxComeFromTheFace) {
  FONTOBJ* pfo = MakeFont(40);
  ASSERT_NE(pfo, nullptr);
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  ASSERT_NE(ifi, nullptr);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  ASSERT_NE(os2, nullptr);
  EXPECT_EQ(ifi->fwdUnitsPerEm, face_->units_per_EM);
  // The sum is compared because FreeType's descender is negative, whereas the Win descender is
  // stored as a positive distance.
  EXPECT_EQ(ifi->fwdWinAscender + ifi->fwdWinDescender, face_->ascender - face_->descender);
  EXPECT_EQ(ifi->fwdMaxCharInc, face_->max_advance_width);
  EXPECT_EQ(ifi->fwdAveCharWidth, os2->xAvgCharWidth);
  EXPECT_EQ(ifi->usWinWeight, os2->usWeightClass);
  EXPECT_EQ(ifi->jWinPitchAndFamily, 0x22) << "variable pitch, swiss";
  EXPECT_EQ(ifi->fsSelection, FM_SEL_REGULAR);
  // The dpwsz fields are byte offsets from the start of the IFIMETRICS to a NUL-terminated UTF-16
  // string.
  auto name = [&](PTRDIFF at) { return std::u16string(reinterpret_cast<const char16_t*>(
                                    reinterpret_cast<const BYTE*>(ifi) + at)); };
  EXPECT_EQ(name(ifi->dpwszFamilyName), u"DejaVu Sans");
  EXPECT_EQ(name(ifi->dpwszFaceName), u"DejaVu Sans");
  EXPECT_EQ(name(ifi->dpwszStyleName), u"Book");

  // The string's box: the sum of the advances by the ascent and descent.
  ASSERT_EQ(FT_Set_Char_Size(face_, 40 * 64, 40 * 64, 72, 72), 0);
  zwin::gdi::TextSpec text;
  text.text = u"Hello, World";
  text.origin = POINTL{7, 50};
  STROBJ* pstro = zwin::gdi::CreateStr(pfo, text);
  ASSERT_NE(pstro, nullptr);
  // The pen starts at origin x 7 and moves by each advance cut to whole pixels (>> 6 drops the
  // 1/64 fraction). An advance of 1600 moves it 25 px.
  LONG x = 7;
  for (size_t i = 0; i < text.text.size(); ++i) {
    EXPECT_EQ(pstro->pgp[i].ptl.x, x) << i;
    EXPECT_EQ(pstro->pgp[i].ptl.y, 50);
    ASSERT_EQ(FT_Load_Char(face_, text.text[i], FT_LOAD_TARGET_MONO), 0);
    x += static_cast<LONG>(face_->glyph->advance.x >> 6);
  }
  // Ascent and descent are font units scaled to 40 px and rounded. The box spans from the baseline
  // 50 minus the ascent to 50 plus the descent.
  LONG ascent = static_cast<LONG>(std::lround(face_->ascender * 40.0 / face_->units_per_EM));
  LONG descent = static_cast<LONG>(std::lround(-face_->descender * 40.0 / face_->units_per_EM));
  EXPECT_EQ(pstro->rclBkGround.left, 7);
  EXPECT_EQ(pstro->rclBkGround.right, x);
  EXPECT_EQ(pstro->rclBkGround.top, 50 - ascent);
  EXPECT_EQ(pstro->rclBkGround.bottom, 50 + descent);
  zwin::gdi::DeleteStr(pstro);
  zwin::gdi::DeleteTestFont(pfo);

  // The mono face is fixed pitch, modern.
  pfo = MakeFont(40, u"DejaVu Sans Mono");
  ASSERT_NE(pfo, nullptr);
  EXPECT_EQ(FONTOBJ_pifi(pfo)->jWinPitchAndFamily, 0x31);
  zwin::gdi::DeleteTestFont(pfo);
}

TEST_F(RealFontTest, OutlinesCloseStayInTheInkAndFillTheBitmap) {
  FONTOBJ* pfo = MakeFont(48);
  ASSERT_NE(pfo, nullptr);
  // Puts the glyph inside the 120x120 bitmap, with room above the baseline for the ascent.
  const LONG ox = 20, oy = 60;
  for (char16_t c : std::u16string(u"Zelm&g@O")) {
    SCOPED_TRACE(testing::Message() << "character " << static_cast<char>(c));
    HGLYPH hg = zwin::gdi::FontGlyphHandle(pfo, c);
    GLYPHDATA* bits = Glyph(pfo, hg);
    ASSERT_NE(bits, nullptr);
    RECTL ink = bits->rclInk;
    Pixels glyph;
    AddGlyph(bits->gdf.pgb, ox, oy, &glyph);
    GLYPHDATA* path = Glyph(pfo, hg, FO_PATHOBJ);
    ASSERT_NE(path, nullptr);
    std::vector<zwin::gdi::PathFigure> figures;
    ASSERT_TRUE(zwin::gdi::GetPathFigures(path->gdf.ppo, &figures));
    ASSERT_FALSE(figures.empty());
    zwin::gdi::PathSpec shifted;
    // Converts the ink box to 28.4 units by multiplying by 16, widened by one pixel on each side.
    auto inside = [&](POINTFIX p) {
      return p.x >= (ink.left - 1) * 16 && p.x <= (ink.right + 1) * 16 && p.y >= (ink.top - 1) * 16 &&
             p.y <= (ink.bottom + 1) * 16;
    };
    // Uses the same origin as AddGlyph, in 28.4, so the filled outline and the bitmap line up.
    auto move = [&](POINTFIX p) { return POINTFIX{p.x + ox * 16, p.y + oy * 16}; };
    for (zwin::gdi::PathFigure f : figures) {
      EXPECT_TRUE(f.closed);
      EXPECT_TRUE(inside(f.start));
      f.start = move(f.start);
      for (zwin::gdi::PathElement& e : f.elements)
        for (int k = 0; k < (e.bezier ? 3 : 1); ++k) {
          EXPECT_TRUE(inside(e.pt[k])) << e.pt[k].x << ", " << e.pt[k].y;
          e.pt[k] = move(e.pt[k]);
        }
      shifted.figures.push_back(f);
    }
    Bitmap bm(BMF_8BPP, 120, 120);
    PATHOBJ* ppo = zwin::gdi::CreatePath(shifted);
    BRUSHOBJ* brush = zwin::gdi::CreateSolidBrushObj(1);
    ASSERT_TRUE(EngFillPath(bm.so, ppo, nullptr, brush, nullptr, kCopy, FP_WINDINGMODE));
    // Winding fill and the glyph rasteriser may differ at the edges, so the pictures are compared
    // only to within a pixel.
    EXPECT_TRUE(WithinAPixel(Lit(bm, 0, 0), glyph));
    zwin::gdi::DeleteBrush(brush);
    EngDeletePath(ppo);
  }
  zwin::gdi::DeleteTestFont(pfo);
}

TEST_F(RealFontTest, AQuarterTurnedStringIsTheUprightOneTurned) {
  // Hands the STROBJ and FONTOBJ back so positions and the transform can be checked after drawing;
  // the caller deletes them.
  auto draw = [](LONG escapement, POINTL origin, Bitmap* bm, STROBJ** keep, FONTOBJ** font) {
    *font = MakeFont(32, u"DejaVu Sans", escapement);
    zwin::gdi::TextSpec text;
    text.text = u"Rotate me";
    text.origin = origin;
    *keep = zwin::gdi::CreateStr(*font, text);
    BRUSHOBJ* fore = zwin::gdi::CreateSolidBrushObj(1);
    BOOL ok = EngTextOut(bm->so, *keep, *font, nullptr, nullptr, nullptr, fore, nullptr, nullptr, kCopy);
    zwin::gdi::DeleteBrush(fore);
    return ok;
  };
  // The turned bitmap swaps width and height. Its origin sits near the bottom because the text
  // runs upward.
  Bitmap upright(BMF_8BPP, 220, 80), turned(BMF_8BPP, 80, 220);
  STROBJ *s0 = nullptr, *s90 = nullptr;
  FONTOBJ *f0 = nullptr, *f90 = nullptr;
  ASSERT_TRUE(draw(0, POINTL{10, 50}, &upright, &s0, &f0));
  ASSERT_TRUE(draw(900, POINTL{50, 210}, &turned, &s90, &f90));
  // Upright pixel (x, y) from the origin turns to (y, -x - 1).
  Pixels expected;
  // Example: the upright pixel (3, -5) is expected at (-5, -4).
  for (auto [x, y] : Lit(upright, 10, 50)) expected.insert({y, -x - 1});
  EXPECT_TRUE(WithinAPixel(Lit(turned, 50, 210), expected));
  // Glyphs go up the page; the box is the upright box turned.
  for (ULONG i = 0; i < s90->cGlyphs; ++i) {
    EXPECT_EQ(s90->pgp[i].ptl.x, 50);
    // Each pen position rises by the same amount the upright one moves right.
    EXPECT_EQ(s90->pgp[i].ptl.y - 210, -(s0->pgp[i].ptl.x - 10)) << i;
  }
  const RECTL& a = s0->rclBkGround;
  const RECTL& b = s90->rclBkGround;
  // The turned box's x range is the upright box's y range, and its y range is the negated x range.
  EXPECT_EQ(b.left - 50, a.top - 50);
  EXPECT_EQ(b.right - 50, a.bottom - 50);
  EXPECT_EQ(b.top - 210, -(a.right - 10));
  EXPECT_EQ(b.bottom - 210, -(a.left - 10));
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(f90);
  XFORML m{};
  EXPECT_EQ(XFORMOBJ_iGetXform(pxo, &m), static_cast<ULONG>(GX_GENERAL));
  // A negative eM12 means the baseline moves toward smaller y as x grows, which in y-down device
  // space is up the page.
  EXPECT_NEAR(m.eM12, -32.0 / 2048, 1e-6) << "the baseline runs up the page";
  zwin::gdi::DeleteStr(s0);
  zwin::gdi::DeleteStr(s90);
  zwin::gdi::DeleteTestFont(f0);
  zwin::gdi::DeleteTestFont(f90);
}

TEST_F(RealFontTest, FacesStylesAndTheFallBack) {
  struct Case {
    std::u16string face;
    USHORT weight;
    bool italic;
    const char* file;
    bool fellBack;
  };
  // Every face here resolves to its own file with the right weight and slant. Unknown families
  // fall back to DejaVu Sans but keep the weight: Courier at 700 gives DejaVuSans-Bold.ttf.
  const Case cases[] = {
      {u"DejaVu Sans", 400, false, "DejaVuSans.ttf", false},
      {u"dejavu sans mono", 400, false, "DejaVuSansMono.ttf", false},
      {u"DejaVu Serif", 700, false, "DejaVuSerif-Bold.ttf", false},
      {u"DejaVu Sans", 700, true, "DejaVuSans-BoldOblique.ttf", false},
      {u"DejaVu Serif", 400, true, "DejaVuSerif-Italic.ttf", false},
      {u"Times New Roman", 400, false, "DejaVuSans.ttf", true},
      {u"Courier", 700, false, "DejaVuSans-Bold.ttf", true},
  };
  for (const Case& c : cases) {
    zwin::gdi::TestFontSpec spec;
    spec.face = c.face;
    spec.weight = c.weight;
    spec.italic = c.italic;
    FONTOBJ* pfo = zwin::gdi::CreateTestFont(spec);
    ASSERT_NE(pfo, nullptr) << c.file;
    zwin::gdi::FontFaceInfo info;
    ASSERT_TRUE(zwin::gdi::GetFontFaceInfo(pfo, &info));
    EXPECT_TRUE(info.real);
    EXPECT_EQ(std::filesystem::path(info.file).filename(), c.file);
    EXPECT_EQ(info.fellBack, c.fellBack) << c.file;
    // Each italic request in this table has its own file, so no slant is made up.
    EXPECT_FALSE(info.italicSynthesised);
    EXPECT_EQ((FONTOBJ_pifi(pfo)->fsSelection & FM_SEL_ITALIC) != 0, c.italic) << c.file;
    zwin::gdi::DeleteTestFont(pfo);
  }
  // The test font stays the default.
  FONTOBJ* test = zwin::gdi::CreateTestFont(zwin::gdi::TestFontSpec{});
  zwin::gdi::FontFaceInfo info;
  ASSERT_TRUE(zwin::gdi::GetFontFaceInfo(test, &info));
  EXPECT_FALSE(info.real);
  EXPECT_EQ(zwin::gdi::FontGlyphHandle(test, u'A'), static_cast<HGLYPH>(u'A'));
  zwin::gdi::DeleteTestFont(test);
}

TEST_F(RealFontTest, AMachineWithFewerFacesSlantsAndFallsBack) {
  // Only DejaVu Sans present: the mono face falls back, an italic is slanted.
  auto dir = std::filesystem::temp_directory_path() / ("zelm-fonts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::string(kFolder) + "/DejaVuSans.ttf", dir / "DejaVuSans.ttf",
                             std::filesystem::copy_options::overwrite_existing);
  // From here the engine sees only this folder; TearDown resets it.
  zwin::test::SetFontFolder(dir.string());
  zwin::gdi::TestFontSpec spec;
  spec.face = u"DejaVu Sans Mono";
  spec.italic = true;
  spec.heightPixels = 40;
  // The mono italic is absent, so the request falls back to Sans and gets a made-up slant. The
  // italic flag is still set.
  FONTOBJ* pfo = zwin::gdi::CreateTestFont(spec);
  ASSERT_NE(pfo, nullptr);
  zwin::gdi::FontFaceInfo info;
  ASSERT_TRUE(zwin::gdi::GetFontFaceInfo(pfo, &info));
  EXPECT_EQ(info.file, (dir / "DejaVuSans.ttf").string());
  EXPECT_TRUE(info.fellBack);
  EXPECT_TRUE(info.italicSynthesised);
  EXPECT_TRUE(FONTOBJ_pifi(pfo)->fsSelection & FM_SEL_ITALIC);
  // The slant leans the glyph: the top row of an 'l' lies right of its bottom row.
  GLYPHDATA* gd = Glyph(pfo, zwin::gdi::FontGlyphHandle(pfo, u'l'));
  ASSERT_NE(gd, nullptr);
  const GLYPHBITS* gb = gd->gdf.pgb;
  auto firstLit = [&](LONG y) -> LONG {
    for (LONG x = 0; x < gb->sizlBitmap.cx; ++x)
      if (Bit(gb->aj, gb->sizlBitmap.cx, x, y)) return x;
    return -1;
  };
  // Row 0 is the top because the bitmap grows downward. A lean to the right puts its first lit
  // column more than 3 px past the bottom row's.
  EXPECT_GT(firstLit(0), firstLit(gb->sizlBitmap.cy - 1) + 3);
  zwin::gdi::DeleteTestFont(pfo);

  // No face at all, and a face file that is no font: no font object.
  std::filesystem::create_directories(dir / "bad");
  std::FILE* bad = std::fopen((dir / "bad" / "DejaVuSans.ttf").c_str(), "wb");
  ASSERT_NE(bad, nullptr);
  std::fputs("not a font", bad);
  std::fclose(bad);
  // "elsewhere" is never created, so it holds no face; "bad" has a file with the right name that
  // is not a font. Both make font creation fail with ERROR_NOT_ENOUGH_MEMORY.
  for (const char* folder : {"elsewhere", "bad"}) {
    zwin::test::SetFontFolder((dir / folder).string());
    // Clearing the error first shows that the failing call set it.
    SetLastError(0);
    EXPECT_EQ(MakeFont(20), nullptr) << folder;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  }
  std::filesystem::remove_all(dir);
}

TEST_F(RealFontTest, BadSizesAndGlyphsFailCleanly) {
  // A zero, a negative and a too-large height all give no font and ERROR_INVALID_PARAMETER.
  for (LONG height : {0L, -12L, 32768L}) {
    SetLastError(0);
    EXPECT_EQ(MakeFont(height), nullptr) << height;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // A width far from the height is clamped to eight times it.
  zwin::gdi::TestFontSpec spec;
  spec.face = u"DejaVu Sans";
  spec.heightPixels = 16;
  // With a height of 16 the width is clamped to 8 * 16 = 128 px, and eM11 follows that clamped
  // width.
  spec.widthPixels = 30000;
  FONTOBJ* wide = zwin::gdi::CreateTestFont(spec);
  ASSERT_NE(wide, nullptr);
  XFORML m{};
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(wide), &m);
  EXPECT_NEAR(m.eM11, 128.0 / 2048, 1e-6);
  zwin::gdi::DeleteTestFont(wide);

  // A handle the face does not have fails; the next glyph still renders.
  FONTOBJ* pfo = MakeFont(20);
  ASSERT_NE(pfo, nullptr);
  for (ULONG mode : {ULONG{FO_GLYPHBITS}, ULONG{FO_PATHOBJ}}) {
    // A handle far past the face's glyph count.
    HGLYPH bad = 0x7FFFFF;
    // pv starts pointing at itself, so the check below shows the failing call set it to null.
    PVOID pv = &pv;
    SetLastError(0);
    EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, mode, 1, &bad, &pv), 0u);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // After the failure, a valid glyph in the same mode still comes back, so the font stays
    // usable.
    EXPECT_NE(Glyph(pfo, zwin::gdi::FontGlyphHandle(pfo, u'x'), mode), nullptr);
  }
  zwin::gdi::DeleteTestFont(pfo);
}

TEST_F(RealFontTest, AllGlyphHandlesFollowTheFacesMap) {
  FONTOBJ* pfo = MakeFont(20);
  ASSERT_NE(pfo, nullptr);
  // A null buffer asks only for the count; the second call fills the vector and must return the
  // same number.
  ULONG n = FONTOBJ_cGetAllGlyphHandles(pfo, nullptr);
  ASSERT_GT(n, 1000u);
  std::vector<HGLYPH> all(n);
  EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(pfo, all.data()), n);
  EXPECT_EQ(all[0], 0u) << "the missing glyph";
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_TRUE(std::binary_search(all.begin(), all.end(), zwin::gdi::FontGlyphHandle(pfo, u'A')));
  // No handle may exceed the face's last glyph index.
  EXPECT_LE(all.back(), static_cast<HGLYPH>(face_->num_glyphs - 1));
  zwin::gdi::DeleteTestFont(pfo);

  FONTOBJ* test = zwin::gdi::CreateTestFont(zwin::gdi::TestFontSpec{});
  // The built-in test font reports a fixed count of its own.
  EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(test, nullptr), 224u);
  zwin::gdi::DeleteTestFont(test);
}

}  // namespace
