// Device-independent bitmaps, palettes, icons, paths, arcs, turned text,
// glyph widths and the themed tab pane on memory DCs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "canvas.h"
#include "window_fixture.h"
#include "zwin/gdi/dib.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/resource.h"
#include "zwin/sheets.h"

namespace zwin_test {
namespace {

using DibTest = WindowTest;

// A BITMAPINFO with room for 256 colours.
struct Info {
  // Holds the header followed by a full 256-entry colour table, laid out the way BITMAPINFO
  // expects, so Get() can cast the whole object.
  BITMAPINFOHEADER h{};
  RGBQUAD colours[256]{};
  // Sets only the header; the colour table stays all zero until a test fills it in.
  Info(LONG w, LONG hgt, WORD bits, DWORD compression = BI_RGB) {
    h.biSize = sizeof h;
    h.biWidth = w;
    h.biHeight = hgt;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
  }
  const BITMAPINFO* Get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
  BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

TEST_F(DibTest, RowsComeBackAsTheyWentInAtEveryDepth) {
  HDC screen = CreateCompatibleDC(nullptr);
  const LONG w = 13, h = 5;  // an odd width pads every row
  for (WORD bits : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(bits);
    Info info(w, h, bits);
    // The standard table of the depth, as GetDIBits writes it.
    HBITMAP probe = CreateCompatibleBitmap(screen, 1, 1);
    // GetDIBits with no bits pointer fills in the standard colour table for this depth. It also
    // rewrites the header from the 1x1 probe, which is why the next line restores the width,
    // height and depth.
    ASSERT_EQ(GetDIBits(screen, probe, 0, 1, nullptr, info.Get(), DIB_RGB_COLORS), 1);
    DeleteObject(probe);
    info.h.biWidth = w, info.h.biHeight = h, info.h.biBitCount = bits;
    // Rows are padded to 4 bytes. For example, 13 pixels at 4 bits is 52 bits, giving ((52 + 31) /
    // 32) * 4 = 8 bytes; at 24 bits, 39 bytes round up to 40.
    size_t stride = ((w * bits + 31) / 32) * 4;
    std::vector<BYTE> in(stride * h, 0);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < (w * bits + 7) / 8; ++x) in[y * stride + x] = static_cast<BYTE>(x * 37 + y * 11 + 5);
    // Bits past the width read back as 0, and the unused byte of 32 bits too.
    for (LONG y = 0; y < h; ++y) {
      // Keeps the high bits of a partly used last byte. At 1 bit, 13 % 8 = 5 used bits in byte 1
      // gives the mask 0xF8; at 4 bits, byte 6 keeps 0xF0.
      if (bits < 8 && (w * bits) % 8) in[y * stride + (w * bits) / 8] &= static_cast<BYTE>(0xFF << (8 - (w * bits) % 8));
      if (bits == 32)
        for (LONG x = 0; x < w; ++x) in[y * stride + x * 4 + 3] = 0;
    }
    HBITMAP b = CreateDIBitmap(screen, &info.h, CBM_INIT, in.data(), info.Get(), DIB_RGB_COLORS);
    ASSERT_NE(b, nullptr);
    // Filling with 0xAA makes any byte GetDIBits did not write show up in the comparison.
    std::vector<BYTE> out(stride * h, 0xAA);
    Info back(w, h, bits);
    EXPECT_EQ(GetDIBits(screen, b, 0, h, out.data(), back.Get(), DIB_RGB_COLORS), h);
    EXPECT_EQ(out, in);
    // SetDIBits writes the same rows into another bitmap; a top-down DIB too.
    HBITMAP c = CreateCompatibleBitmap(screen, w, h);
    Info down = info;
    down.h.biHeight = -h;
    // A negative height marks the rows as top-down, both when writing and when reading, so the
    // rows come back in their original order.
    EXPECT_EQ(SetDIBits(screen, c, 0, h, in.data(), down.Get(), DIB_RGB_COLORS), h);
    std::vector<BYTE> flipped(stride * h);
    back.h.biHeight = -h;
    EXPECT_EQ(GetDIBits(screen, c, 0, h, flipped.data(), back.Get(), DIB_RGB_COLORS), h);
    EXPECT_EQ(flipped, in);
    DeleteObject(b);
    DeleteObject(c);
  }
  DeleteDC(screen);
}

TEST_F(DibTest, RunLengthPicturesDecodeAndDraw) {
  Canvas board(8, 3);
  Info info(6, 2, 8, BI_RLE8);
  // An RGBQUAD stores blue, green and red in that order, so {0, 0, 255} is red and {255, 0, 0} is
  // blue.
  info.colours[1] = RGBQUAD{0, 0, 255, 0};  // red
  info.colours[2] = RGBQUAD{255, 0, 0, 0};  // blue
  // Bottom row: 3 red, 3 blue as they are; top row: a delta of 2, then 1 red.
  const BYTE rle8[] = {3, 1, 0, 3, 2, 2, 2, 0, 0, 0, 0, 2, 2, 0, 1, 1, 0, 1};
  info.h.biSizeImage = sizeof rle8;
  // The picture is drawn at x 1, and its bottom row is board row 1. The delta skips x 1 and 2 of
  // the top row, so the single red pixel lands at x 3 and x 4 stays white.
  EXPECT_EQ(SetDIBitsToDevice(board.dc, 1, 0, 6, 2, 0, 0, 0, 2, rle8, info.Get(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(board.At(1, 1), 0xFF0000u);
  EXPECT_EQ(board.At(3, 1), 0xFF0000u);
  EXPECT_EQ(board.At(4, 1), 0x0000FFu);
  EXPECT_EQ(board.At(6, 1), 0x0000FFu);
  EXPECT_EQ(board.At(1, 0), kWhite);  // left out by the delta
  EXPECT_EQ(board.At(3, 0), 0xFF0000u);
  EXPECT_EQ(board.At(4, 0), kWhite);

  Info four(5, 1, 4, BI_RLE4);
  four.colours[1] = RGBQUAD{0, 255, 0, 0};
  four.colours[2] = RGBQUAD{0, 0, 0, 0};
  // A run of 4 with byte 0x12 alternates indices 1 and 2, giving green, black, green, black; "0,
  // 1" ends the bitmap.
  const BYTE rle4[] = {4, 0x12, 0, 1};  // 1 2 1 2, end
  four.h.biSizeImage = sizeof rle4;
  HBITMAP b = CreateDIBitmap(board.dc, &four.h, CBM_INIT, rle4, four.Get(), DIB_RGB_COLORS);
  ASSERT_NE(b, nullptr);
  HDC m = CreateCompatibleDC(board.dc);
  HGDIOBJ old = SelectObject(m, b);
  BitBlt(board.dc, 0, 2, 5, 1, m, 0, 0, SRCCOPY);
  SelectObject(m, old);
  DeleteDC(m);
  DeleteObject(b);
  EXPECT_EQ(board.At(0, 2), 0x00FF00u);
  EXPECT_EQ(board.At(1, 2), 0x000000u);
  EXPECT_EQ(board.At(2, 2), 0x00FF00u);
}

TEST_F(DibTest, BadHeadersAndHandlesFail) {
  HDC dc = CreateCompatibleDC(nullptr);
  BYTE bits[64] = {};
  struct Case {
    LONG w, h;
    WORD bits;
    DWORD compression;
  } cases[] = {{4, 4, 7, BI_RGB}, {0, 4, 8, BI_RGB},     {4, 0, 8, BI_RGB},
               {40000, 1, 8, BI_RGB}, {4, 4, 8, BI_RLE4}, {4, -4, 8, BI_RLE8}};
  for (const Case& c : cases) {
    Info info(c.w, c.h, c.bits, c.compression);
    info.h.biSizeImage = sizeof bits;
    SetLastError(0);
    EXPECT_EQ(CreateDIBitmap(dc, &info.h, CBM_INIT, bits, info.Get(), DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  Info many(2, 2, 4);
  many.h.biClrUsed = 17;  // more than four bits allow
  EXPECT_EQ(CreateDIBitmap(dc, &many.h, CBM_INIT, bits, many.Get(), DIB_RGB_COLORS), nullptr);
  Info fine(2, 2, 8);
  // A DC handle passed where a bitmap is expected is rejected as an invalid handle.
  EXPECT_EQ(SetDIBits(dc, reinterpret_cast<HBITMAP>(dc), 0, 2, bits, fine.Get(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CreateDIBitmap(nullptr, &fine.h, 0, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DeleteDC(dc);
}

TEST_F(DibTest, PaletteDisplayAnswersThePalettesNearestColour) {
  // Comparing the count at the end shows that the palette and the DC were both released.
  unsigned before = zwin::test::OpenGdiObjectCount();
  HDC dc = CreateCompatibleDC(nullptr);
  struct {
    WORD version, count;
    PALETTEENTRY e[2];
  } lp{0x300, 2, {{255, 0, 0, 0}, {0, 0, 255, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(GetObjectType(pal), static_cast<DWORD>(OBJ_PAL));
  EXPECT_EQ(zwin::test::SelectedPaletteSize(dc), 20u);
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(old), GetStockObject(DEFAULT_PALETTE));
  // True colour: every colour is its own.
  EXPECT_EQ(GetNearestColor(dc, RGB(200, 10, 30)), RGB(200, 10, 30));
  EXPECT_EQ(RealizePalette(dc), 0u);
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.screenBits = 8;
  zwin::SetMachineProfile(p);
  // With an 8-bit screen, colours snap to the selected palette: (200, 10, 30) is nearest to red,
  // and (20, 10, 130) is nearest to blue.
  EXPECT_EQ(GetNearestColor(dc, RGB(200, 10, 30)), RGB(255, 0, 0));
  EXPECT_EQ(GetNearestColor(dc, RGB(20, 10, 130)), RGB(0, 0, 255));
  EXPECT_EQ(RealizePalette(dc), 2u);
  SelectPalette(dc, old, FALSE);
  // With the default palette back, near-white maps to white.
  EXPECT_EQ(GetNearestColor(dc, RGB(250, 250, 250)), RGB(255, 255, 255));  // a static colour
  EXPECT_EQ(SelectObject(dc, pal), nullptr);  // palettes are selected by SelectPalette only
  EXPECT_EQ(CreatePalette(nullptr), nullptr);
  EXPECT_TRUE(DeleteObject(pal));
  DeleteDC(dc);
  EXPECT_EQ(zwin::test::OpenGdiObjectCount(), before);
}

TEST_F(DibTest, IconMaskLetsTheBackgroundShow) {
  Canvas board(40, 40, BLACKNESS);
  HBRUSH grey = CreateSolidBrush(RGB(100, 100, 100));
  RECT all{0, 0, 40, 40};
  FillRect(board.dc, &all, grey);
  DeleteObject(grey);
  // Board is grey 0x646464 over black. The icon's mask keeps the grey at its corner, row 6 of the
  // picture (board y 8) is white, and x 18 lies 16 pixels in, past the image.
  HICON icon = LoadIconW(Dialogs(), MAKEINTRESOURCE(701));
  ASSERT_NE(icon, nullptr);
  ASSERT_TRUE(DrawIcon(board.dc, 2, 2, icon));
  EXPECT_EQ(board.At(2, 2), 0x646464u);   // masked: what lay under
  EXPECT_EQ(board.At(2, 8), kWhite);      // the picture's row
  EXPECT_EQ(board.At(18, 8), 0x646464u);  // past the 16 pixels
  EXPECT_TRUE(DrawIcon(board.dc, 0, 0, LoadIconW(nullptr, MAKEINTRESOURCE(32513))));
  EXPECT_FALSE(DrawIcon(board.dc, 0, 0, reinterpret_cast<HICON>(&all)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ICON_HANDLE));
}

// A negative height asks for that character height in pixels. Escapement and orientation are both
// in tenths of a degree.
LOGFONTW Font(LONG height, LONG escapement) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  lf.lfWeight = FW_BOLD;
  return lf;
}

TEST_F(DibTest, TurnedTextLiesInItsTurnedBox) {
  for (LONG tenths : {0, 900, 2700, -900, 450}) {
    SCOPED_TRACE(tenths);
    Canvas board(200, 200);
    LOGFONTW lf = Font(-20, tenths);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(board.dc, f);
    SetBkMode(board.dc, TRANSPARENT);
    SIZE level{};
    // The extent of the unturned text bounds the ink: at 900, the ink's width is at most the text
    // height cy.
    ASSERT_TRUE(GetTextExtentPoint32W(board.dc, u"Turned", 6, &level));
    ASSERT_TRUE(TextOutW(board.dc, 100, 100, u"Turned", 6));
    RECT ink = board.Ink();
    SelectObject(board.dc, old);
    DeleteObject(f);
    ASSERT_LT(ink.left, ink.right);
    LONG w = ink.right - ink.left, h = ink.bottom - ink.top;
    if (tenths == 0) {
      EXPECT_GE(ink.left, 100);
      EXPECT_GE(ink.top, 100);
      EXPECT_GT(w, h);
    } else if (tenths == 900) {  // up from the reference point
      EXPECT_LE(ink.bottom, 101);
      EXPECT_GE(ink.left, 99);
      EXPECT_LE(ink.right, 100 + level.cy + 1);
      EXPECT_GT(h, w);
    } else if (tenths == 2700 || tenths == -900) {  // down, text to the left of x
      EXPECT_GE(ink.top, 99);
      EXPECT_LE(ink.right, 101);
      EXPECT_GT(h, w);
    } else {  // 45 degrees: up and to the right
      EXPECT_LE(ink.bottom, 100 + level.cy);
      EXPECT_GE(ink.left, 99);
      // At 45 degrees, the text rises by about 0.707 of its width, so the top must lie more than
      // half the width above y 100.
      EXPECT_LT(ink.top, 100 - level.cx / 2);
    }
  }
}

TEST_F(DibTest, StrokedTextPathDrawsOutlinesOnly) {
  Canvas filled(120, 60), stroked(120, 60);
  LOGFONTW lf = Font(-40, 0);
  HFONT f = CreateFontIndirectW(&lf);
  HGDIOBJ a = SelectObject(filled.dc, f), b = SelectObject(stroked.dc, f);
  SetBkMode(filled.dc, TRANSPARENT);
  SetBkMode(stroked.dc, TRANSPARENT);
  TextOutW(filled.dc, 10, 5, u"OH", 2);
  EXPECT_FALSE(StrokePath(stroked.dc));  // no path yet
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE));
  ASSERT_TRUE(BeginPath(stroked.dc));
  TextOutW(stroked.dc, 10, 5, u"OH", 2);
  // Text drawn inside an open path only adds to the path and puts no ink on the canvas.
  EXPECT_EQ(stroked.Ink().right, 0);  // nothing drawn inside a path
  ASSERT_TRUE(EndPath(stroked.dc));
  ASSERT_TRUE(StrokePath(stroked.dc));
  int filledCount = 0, strokedCount = 0;
  RECT fi = filled.Ink(&filledCount), si = stroked.Ink(&strokedCount);
  EXPECT_NEAR(si.left, fi.left, 2);
  EXPECT_NEAR(si.top, fi.top, 2);
  EXPECT_NEAR(si.right, fi.right, 2);
  EXPECT_NEAR(si.bottom, fi.bottom, 2);
  // The outline's bounding box matches the filled text to within 2 pixels but has fewer ink
  // pixels. Stroking uses up the path, so a second StrokePath fails.
  EXPECT_LT(strokedCount, filledCount);  // bold stems are hollow
  EXPECT_FALSE(StrokePath(stroked.dc));  // the path is used up
  SelectObject(filled.dc, a);
  SelectObject(stroked.dc, b);
  DeleteObject(f);
}

TEST_F(DibTest, ArcGoesCounterClockwise) {
  Canvas board(50, 50);
  // The upper-right quarter of a circle of radius 20 about (25, 25).
  ASSERT_TRUE(Arc(board.dc, 5, 5, 45, 45, 45, 25, 25, 5));
  EXPECT_EQ(board.At(45, 25), 0u);  // the start
  EXPECT_EQ(board.At(39, 11), 0u);  // about 45 degrees
  EXPECT_EQ(board.At(11, 39), kWhite);  // the lower-left quarter stays
  RECT ink = board.Ink();
  EXPECT_GE(ink.left, 24);
  EXPECT_LE(ink.top, 6);
  EXPECT_LE(ink.bottom, 27);
}

TEST_F(DibTest, AbcWidthsAddUpToTheAdvance) {
  Canvas board(10, 10);
  LOGFONTW lf = Font(-16, 0);
  HFONT f = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(board.dc, f);
  ABC abc[3];
  // Fills three entries, for i, j and k. For each, A + B + C must equal the glyph's advance from
  // GetTextExtentPoint32W.
  ASSERT_TRUE(GetCharABCWidthsW(board.dc, u'i', u'k', abc));
  for (int i = 0; i < 3; ++i) {
    WCHAR c = static_cast<WCHAR>(u'i' + i);
    SIZE s{};
    GetTextExtentPoint32W(board.dc, &c, 1, &s);
    EXPECT_EQ(abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC, s.cx);
    EXPECT_GE(abc[i].abcB, 1u);
  }
  EXPECT_GT(abc[2].abcB, abc[0].abcB);  // k is wider than i
  // A range whose first character comes after its last fails.
  EXPECT_FALSE(GetCharABCWidthsW(board.dc, u'k', u'i', abc));
  SelectObject(board.dc, old);
  DeleteObject(f);
}

TEST_F(DibTest, TabPaneIsDrawnWhileThemesAreOn) {
  HMODULE theme = LoadLibraryW(u"UxTheme.dll");
  ASSERT_NE(theme, nullptr);
  auto open = reinterpret_cast<PFN_OpenThemeData>(reinterpret_cast<void*>(GetProcAddress(theme, "OpenThemeData")));
  auto draw = reinterpret_cast<PFN_DrawThemeBackground>(reinterpret_cast<void*>(GetProcAddress(theme, "DrawThemeBackground")));
  auto close = reinterpret_cast<PFN_CloseThemeData>(reinterpret_cast<void*>(GetProcAddress(theme, "CloseThemeData")));
  ASSERT_TRUE(open && draw && close);
  // OpenThemeData returns null while themes are off; they are turned on only for this test and off
  // again at the end.
  EXPECT_EQ(open(nullptr, u"Tab"), nullptr);  // themes off
  zwin::test::SetThemesActive(true);
  Canvas board(30, 30, BLACKNESS);
  HTHEME tab = open(nullptr, u"Tab");
  HTHEME button = open(nullptr, u"Button");
  ASSERT_NE(tab, nullptr);
  RECT r{5, 5, 25, 25}, clip{0, 0, 30, 20};
  // The button theme returns S_OK but leaves the black board untouched at (10, 10).
  EXPECT_EQ(draw(button, board.dc, 9, 1, &r, nullptr), S_OK);
  EXPECT_EQ(board.At(10, 10), 0u);  // another class: not drawn
  // The tab pane draws a frame at the rect's edge and a light fill inside, but the clip's bottom
  // of 20 keeps y 22 black.
  EXPECT_EQ(draw(tab, board.dc, 9, 1, &r, &clip), S_OK);
  EXPECT_EQ(board.At(5, 5), 0x898C95u);    // frame
  EXPECT_EQ(board.At(10, 10), 0xFCFCFCu);  // inside
  EXPECT_EQ(board.At(10, 22), 0u);         // under the clip's bottom
  EXPECT_EQ(close(tab), S_OK);
  EXPECT_EQ(close(button), S_OK);
  zwin::test::SetThemesActive(false);
}

}  // namespace
}  // namespace zwin_test
