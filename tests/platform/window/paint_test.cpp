// Drawing on device contexts: memory and window DCs, fills, lines, blits,
// text measured against its ink, and pictures of the sample dialog.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/surface_png.h"
#include "support/window_png.h"
#include "canvas.h"
#include "window_fixture.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/machine.h"

namespace zwin_test {
namespace {

using PaintTest = WindowTest;

// Tests drawing through device contexts: fills, frames, lines, polygons and clipping on memory
// canvases, raster operations of the blits, failures on null or deleted DCs and objects, window
// DCs drawing into their top-level window's surface, text measured against the ink it leaves, and
// owner-drawn controls painted by dialog and window procedures. Canvas from canvas.h gives a
// memory DC whose pixels At reads as 0x00RRGGBB, the reverse order of COLORREF: RGB(255, 0, 0)
// reads back as 0x00FF0000. Inside and Show compare and print rectangles, and Font makes a Tahoma
// font for the caller to delete. Tests that count GDI objects or DCs before and after prove that
// nothing is left open.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Show(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "}";
}

// A negative height asks for a character height, not a cell height; the caller owns the font and
// must deselect it before deleting it.
HFONT Font(LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::u16string(u"Tahoma").copy(lf.lfFaceName, 6);
  return CreateFontIndirectW(&lf);
}

TEST_F(PaintTest, FillsLinesAndShapesChangeTheSelectedBitmap) {
  unsigned before = zwin::test::OpenGdiObjectCount();
  {
    Canvas c(40, 30);
    RECT r{2, 2, 10, 10};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // FillRect covers left and top but not right and bottom: (9, 9) is red, (10, 10) is still
    // white.
    EXPECT_EQ(FillRect(c.dc, &r, red), 1);
    EXPECT_EQ(c.At(2, 2), 0x00FF0000u);
    EXPECT_EQ(c.At(9, 9), 0x00FF0000u);
    EXPECT_EQ(c.At(10, 10), kWhite);

    // Rectangle: the pen's frame, the brush inside, right and bottom left out.
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(c.dc, blue);
    HGDIOBJ oldBrush = SelectObject(c.dc, red);
    // A fresh DC has the stock white brush selected, and SelectObject gives back that previous
    // object.
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(c.dc, red), red);  // the previous object
    // The frame goes from (20, 2) to (29, 11) in the blue pen, the inside is filled with the red
    // brush, and column 30 stays white.
    EXPECT_TRUE(Rectangle(c.dc, 20, 2, 30, 12));
    EXPECT_EQ(c.At(20, 2), 0x000000FFu);
    EXPECT_EQ(c.At(29, 11), 0x000000FFu);
    EXPECT_EQ(c.At(25, 7), 0x00FF0000u);
    EXPECT_EQ(c.At(30, 7), kWhite);

    // A line leaves out its end point.
    EXPECT_TRUE(MoveToEx(c.dc, 0, 20, nullptr));
    EXPECT_TRUE(LineTo(c.dc, 10, 20));
    EXPECT_EQ(c.At(0, 20), 0x000000FFu);
    EXPECT_EQ(c.At(9, 20), 0x000000FFu);
    EXPECT_EQ(c.At(10, 20), kWhite);

    // A triangle filled with the brush.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    POINT tri[3] = {{12, 14}, {24, 14}, {18, 26}};
    EXPECT_TRUE(Polygon(c.dc, tri, 3));
    EXPECT_EQ(c.At(18, 16), 0x00FF0000u);
    EXPECT_EQ(c.At(13, 24), kWhite);

    // The focus rectangle inverts: twice puts it back.
    RECT f{30, 20, 38, 28};
    // The focus rectangle is an XOR: white becomes 0 and a second call turns it back to white.
    DrawFocusRect(c.dc, &f);
    EXPECT_EQ(c.At(30, 20), 0u);
    DrawFocusRect(c.dc, &f);
    EXPECT_EQ(c.At(30, 20), kWhite);

    // Excluded rectangles are not drawn on.
    EXPECT_EQ(ExcludeClipRect(c.dc, 0, 0, 20, 30), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(c.dc, 30, 10, 32, 12), COMPLEXREGION);
    RECT all{0, 0, 40, 30};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(c.dc, &all, green);
    // Excluded pixels keep their earlier red; only the part not excluded turns green.
    EXPECT_EQ(c.At(5, 5), 0x00FF0000u);
    EXPECT_EQ(c.At(35, 5), 0x0000FF00u);

    // The original pen and brush go back in before the created ones are deleted, so none is still
    // selected when deleted.
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, oldBrush);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(red), static_cast<HGDIOBJ>(blue), static_cast<HGDIOBJ>(green)})
      DeleteObject(o);
  }
  EXPECT_EQ(zwin::test::OpenGdiObjectCount(), before);
}

TEST_F(PaintTest, BlitsRunTheirRasterOperations) {
  // The source's left half, x 0 to 3, is grey and its right half stays white; the blit puts it at
  // (4, 4) in the target, so (5, 5) reads source (1, 1), grey, and (10, 5) reads source (6, 1),
  // white.
  Canvas src(8, 8), dst(16, 16);
  HBRUSH grey = CreateSolidBrush(RGB(0x40, 0x80, 0xC0));
  RECT half{0, 0, 4, 8};
  FillRect(src.dc, &half, grey);
  struct Case {
    DWORD rop;
    // Worked values: grey RGB(0x40, 0x80, 0xC0) reads 0x004080C0, and inverting each channel gives
    // 0xBF, 0x7F, 0x3F, so 0x00BF7F3F; white inverted is 0. SRCAND over white keeps the source,
    // SRCINVERT over white inverts it.
    ULONG left, right;  // what the blit leaves over a white target from grey | white
  } cases[] = {
      {SRCCOPY, 0x004080C0u, kWhite},  {NOTSRCCOPY, 0x00BF7F3Fu, 0u}, {SRCAND, 0x004080C0u, kWhite},
      {SRCINVERT, 0x00BF7F3Fu, 0u},    {DSTINVERT, 0u, 0u},           {BLACKNESS, 0u, 0u},
      {WHITENESS, kWhite, kWhite},
  };
  for (const Case& k : cases) {
    // Each case starts from an all-white target, so only that case's operation shows; (1, 1) lies
    // outside the blit and must stay white.
    PatBlt(dst.dc, 0, 0, 16, 16, WHITENESS);
    EXPECT_TRUE(BitBlt(dst.dc, 4, 4, 8, 8, src.dc, 0, 0, k.rop)) << std::hex << k.rop;
    EXPECT_EQ(dst.At(5, 5), k.left) << std::hex << k.rop;
    EXPECT_EQ(dst.At(10, 5), k.right) << std::hex << k.rop;
    EXPECT_EQ(dst.At(1, 1), kWhite) << std::hex << k.rop;
  }
  // The brush's pattern: PATCOPY paints it, PATINVERT twice takes it away.
  HGDIOBJ old = SelectObject(dst.dc, grey);
  PatBlt(dst.dc, 0, 0, 16, 16, WHITENESS);
  // PATCOPY paints the selected brush; PATINVERT XORs it, so two in a row give back the white
  // under them.
  EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 4, 4, PATCOPY));
  EXPECT_EQ(dst.At(3, 3), 0x004080C0u);
  PatBlt(dst.dc, 8, 8, 4, 4, PATINVERT);
  PatBlt(dst.dc, 8, 8, 4, 4, PATINVERT);
  EXPECT_EQ(dst.At(9, 9), kWhite);
  SelectObject(dst.dc, old);

  // Stretched twice as wide: the grey half covers 8 pixels.
  PatBlt(dst.dc, 0, 0, 16, 16, WHITENESS);
  // Stretching 8 to 16 doubles each column, so grey columns 0 to 3 cover 0 to 7 and column 8 is
  // white.
  EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 16, 8, src.dc, 0, 0, 8, 8, SRCCOPY));
  EXPECT_EQ(dst.At(7, 2), 0x004080C0u);
  EXPECT_EQ(dst.At(8, 2), kWhite);
  // The memory DC gives back the exact colour asked for as the nearest one.
  EXPECT_EQ(GetNearestColor(dst.dc, RGB(1, 2, 3)), RGB(1, 2, 3));
  DeleteObject(grey);
}

TEST_F(PaintTest, NullAndDeletedContextsAndObjectsFail) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(DeleteDC(dc));
  RECT r{0, 0, 1, 1};
  SIZE size{};
  TEXTMETRICW tm{};
  POINT tri[3] = {{0, 0}, {1, 0}, {0, 1}};
  // Each call runs once with a null DC and once with one already deleted, and every call must
  // fail.
  for (HDC bad : {static_cast<HDC>(nullptr), dc}) {
    // The calls run as the array is built, in list order, and each records only whether it failed;
    // the name labels a failure.
    struct Call {
      const char* name;
      bool failed;
    } calls[] = {
        {"DeleteDC", !DeleteDC(bad)},
        {"SelectObject", SelectObject(bad, GetStockObject(BLACK_PEN)) == nullptr},
        {"SetTextColor", SetTextColor(bad, 0) == CLR_INVALID},
        {"SetBkColor", SetBkColor(bad, 0) == CLR_INVALID},
        {"SetBkMode", SetBkMode(bad, OPAQUE) == 0},
        {"FillRect", FillRect(bad, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))) == 0},
        {"Rectangle", !Rectangle(bad, 0, 0, 1, 1)},
        {"PatBlt", !PatBlt(bad, 0, 0, 1, 1, BLACKNESS)},
        {"LineTo", !LineTo(bad, 1, 1)},
        {"Polygon", !Polygon(bad, tri, 3)},
        {"BitBlt", !BitBlt(bad, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS)},
        {"TextOutW", !TextOutW(bad, 0, 0, u"a", 1)},
        {"DrawTextW", DrawTextW(bad, u"a", 1, &r, 0) == 0},
        {"GetTextExtentPoint32W", !GetTextExtentPoint32W(bad, u"a", 1, &size)},
        {"GetTextMetricsW", !GetTextMetricsW(bad, &tm)},
        {"GetNearestColor", GetNearestColor(bad, 0) == CLR_INVALID},
        {"CreateCompatibleBitmap", CreateCompatibleBitmap(bad, 1, 1) == nullptr},
    };
    for (const Call& c : calls) {
      EXPECT_TRUE(c.failed) << c.name;
    }
    SetLastError(0);
    // MoveToEx is checked separately because this test also expects ERROR_INVALID_HANDLE from it.
    EXPECT_FALSE(MoveToEx(bad, 0, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // A deleted object cannot be selected or filled with.
  Canvas c(4, 4);
  HBRUSH brush = CreateSolidBrush(0);
  // The brush is deleted at once, so it can be neither selected nor used to fill, and the failed
  // select gives ERROR_INVALID_HANDLE.
  DeleteObject(brush);
  SetLastError(0);
  EXPECT_EQ(SelectObject(c.dc, brush), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(FillRect(c.dc, &r, brush), 0);
  // Only the "DISPLAY" device gives a DC here; "WINSPOOL" gives null.
  EXPECT_EQ(CreateDCW(u"WINSPOOL", nullptr, nullptr, nullptr), nullptr);
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_NE(display, nullptr);
  EXPECT_TRUE(DeleteDC(display));
}

TEST_F(PaintTest, WindowDcsDrawAtTheWindowsOriginIntoItsTopLevelSurface) {
  HWND top = MakeWindow(u"Top", WS_POPUP | WS_VISIBLE);
  SetWindowPos(top, nullptr, 100, 100, 120, 80, 0x0014);  // SWP_NOZORDER | SWP_NOACTIVATE
  // The child sits at (20, 30) in its parent, 10 by 10, so it covers x 20 to 29 and y 30 to 39 of
  // the parent.
  HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 20, 30, 10, 10, top, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  // The DC count is checked at the end to show every GetDC was matched by ReleaseDC.
  unsigned dcs = zwin::test::OpenDcCount();
  HDC dc = GetDC(child);
  RECT big{0, 0, 50, 50};  // clipped to the child
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &big, red);
  ReleaseDC(child, dc);

  {
    HDC whole = GetDC(top);
    Canvas c(60, 60);
    // The parent's DC sees what the child drew: its fill landed at the child's origin in the
    // shared top-level surface, and the pixels just outside on each side are not red.
    EXPECT_TRUE(BitBlt(c.dc, 0, 0, 60, 60, whole, 0, 0, SRCCOPY));
    ReleaseDC(top, whole);
    EXPECT_EQ(c.At(20, 30), 0x00FF0000u);
    EXPECT_EQ(c.At(29, 39), 0x00FF0000u);
    EXPECT_NE(c.At(30, 40), 0x00FF0000u);
    EXPECT_NE(c.At(19, 30), 0x00FF0000u);
  }
  EXPECT_EQ(zwin::test::OpenDcCount(), dcs);
  DeleteObject(red);
}

TEST_F(PaintTest, AWindowLargerThanTheScreenGetsASurfaceOfTheScreensSize) {
  HWND top = MakeWindow(u"Top", WS_POPUP | WS_VISIBLE);
  // 32767 is far wider and taller than any screen, which makes the surface size clamped.
  SetWindowPos(top, nullptr, 0, 0, 32767, 32767, 0x0014);  // SWP_NOZORDER | SWP_NOACTIVATE
  SURFOBJ* so = zwin::test::LockWindowSurface(top);
  ASSERT_NE(so, nullptr);
  zwin::MachineProfile p = zwin::GetMachineProfile();
  // The window surface is the size of the screen in the machine profile, not the window's size.
  EXPECT_EQ(so->sizlBitmap.cx, static_cast<LONG>(p.screenWidth));
  EXPECT_EQ(so->sizlBitmap.cy, static_cast<LONG>(p.screenHeight));
  EngUnlockSurface(so);
  // It still draws: inside the surface as usual, beyond it clipped away.
  HDC dc = GetDC(top);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 32767, 32767};
  // Filling past the surface succeeds; pixels beyond it are clipped away, and those inside read
  // red.
  EXPECT_TRUE(FillRect(dc, &all, red));
  Canvas c(10, 10);
  EXPECT_TRUE(BitBlt(c.dc, 0, 0, 10, 10, dc, 5, 5, SRCCOPY));
  EXPECT_EQ(c.At(0, 0), 0x00FF0000u);
  ReleaseDC(top, dc);
  DeleteObject(red);
}

TEST_F(PaintTest, DrawTextInkLiesInsideTheMeasuredBox) {
  HFONT font = Font(-12);
  struct Case {
    const char16_t* text;
    UINT format;
    RECT area;
  } cases[] = {
      {u"Duplex", DT_SINGLELINE, {4, 4, 200, 40}},
      {u"Duplex", DT_SINGLELINE | DT_CENTER | DT_VCENTER, {0, 0, 200, 60}},
      {u"Two\r\nlines", 0, {4, 4, 200, 60}},
      {u"several words that wrap over lines", DT_WORDBREAK, {4, 4, 70, 100}},
      {u"a\tb", DT_SINGLELINE | DT_EXPANDTABS, {4, 4, 200, 40}},
      {u"&Staple", DT_SINGLELINE, {4, 4, 200, 40}},
      {u"&Staple", DT_SINGLELINE | DT_NOPREFIX, {4, 4, 200, 40}},
      {u"a long text cut with dots", DT_SINGLELINE | DT_END_ELLIPSIS, {4, 4, 60, 40}},
  };
  for (const Case& k : cases) {
    Canvas c(200, 100);
    HGDIOBJ old = SelectObject(c.dc, font);
    // Each case draws in a fresh white canvas: first it measures into a copy of the area, then it
    // draws into another copy, so the two calls do not change each other's input.
    RECT measured = k.area;
    int height = DrawTextW(c.dc, k.text, -1, &measured, k.format | DT_CALCRECT);
    EXPECT_GT(height, 0);
    // DT_CALCRECT must only measure: Ink().right staying 0 shows no pixel was drawn.
    EXPECT_EQ(c.Ink().right, 0) << "DT_CALCRECT draws nothing";
    RECT drawn = k.area;
    EXPECT_GT(DrawTextW(c.dc, k.text, -1, &drawn, k.format), 0);
    RECT ink = c.Ink();
    // Where the measured box lies once placed.
    LONG w = measured.right - measured.left, h = measured.bottom - measured.top;
    RECT box{k.area.left, k.area.top, k.area.left + w, k.area.top + h};
    if (k.format & DT_CENTER) box.left = k.area.left + (k.area.right - k.area.left - w) / 2, box.right = box.left + w;
    if (k.format & DT_VCENTER) box.top = k.area.top + (k.area.bottom - k.area.top - h) / 2, box.bottom = box.top + h;
    // With an ellipsis the measured width can run past the area, but the text is cut to fit, so
    // the box is clamped to the area's right edge.
    if (k.format & DT_END_ELLIPSIS) box.right = std::min(box.right, k.area.right);
    EXPECT_LT(ink.left, ink.right) << "no ink";
    EXPECT_TRUE(Inside(ink, box)) << Show(ink) << " outside " << Show(box) << " " << k.format;
    SelectObject(c.dc, old);
  }
  // Wrapping takes more lines; the prefix character is not drawn.
  Canvas c(10, 10);
  SelectObject(c.dc, font);
  // A bottom of 0 lets DT_CALCRECT set the height; the width of 1000 holds the sentence on one
  // line, while 70 forces it to wrap onto more lines.
  RECT one{0, 0, 1000, 0}, wrapped{0, 0, 70, 0}, prefix{0, 0, 500, 0}, plain{0, 0, 500, 0};
  DrawTextW(c.dc, u"several words that wrap over lines", -1, &one, DT_WORDBREAK | DT_CALCRECT);
  DrawTextW(c.dc, u"several words that wrap over lines", -1, &wrapped, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GT(wrapped.bottom, one.bottom);
  EXPECT_LE(wrapped.right, 70);
  DrawTextW(c.dc, u"&Staple", -1, &prefix, DT_SINGLELINE | DT_CALCRECT);
  DrawTextW(c.dc, u"&Staple", -1, &plain, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  // With prefix handling the & is not drawn, so that text measures narrower than the same text
  // under DT_NOPREFIX.
  EXPECT_LT(prefix.right, plain.right);
  // The font is deselected by putting the stock system font in, since a font still selected in a
  // DC should not be deleted.
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST_F(PaintTest, TextMetricsExtentsOpaqueAndClippedText) {
  HFONT regular = Font(-12), bold = Font(-12, FW_BOLD);
  Canvas c(120, 40);
  SelectObject(c.dc, regular);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
  // Height is ascent plus descent, and the extent of a line uses the same height.
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 12);
  SIZE narrow{}, wide{}, missing{};
  ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"Portrait", 8, &narrow));
  EXPECT_EQ(narrow.cy, tm.tmHeight);
  // A character the font lacks still takes room and shows its box.
  ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"\xE000", 1, &missing));
  EXPECT_GT(missing.cx, 0);
  TextOutW(c.dc, 100, 0, u"\xE000", 1);
  EXPECT_LT(c.Ink().left, c.Ink().right);
  SelectObject(c.dc, bold);
  ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"Portrait", 8, &wide));
  EXPECT_GT(wide.cx, narrow.cx);

  // ETO_OPAQUE fills the whole rectangle with the background colour;
  // ETO_CLIPPED keeps the text inside it.
  PatBlt(c.dc, 0, 0, 120, 40, WHITENESS);
  // Blue RGB(0, 0, 255) reads 0x000000FF at the box's corners (10, 5) and (29, 34), because
  // ETO_OPAQUE fills the whole rectangle, not just behind the glyphs.
  SetBkColor(c.dc, RGB(0, 0, 255));
  SetTextColor(c.dc, RGB(255, 255, 0));
  RECT box{10, 5, 30, 35};
  EXPECT_TRUE(ExtTextOutW(c.dc, 12, 8, ETO_OPAQUE | ETO_CLIPPED, &box, u"Landscape", 9, nullptr));
  EXPECT_EQ(c.At(10, 5), 0x000000FFu);
  EXPECT_EQ(c.At(29, 34), 0x000000FFu);
  EXPECT_TRUE(Inside(c.Ink(), box)) << Show(c.Ink());
  bool yellow = false;
  // Some pixel inside the box must carry the yellow text colour, RGB(255, 255, 0), which reads
  // 0x00FFFF00.
  for (LONG y = 5; y < 35; ++y)
    for (LONG x = 10; x < 30; ++x) yellow = yellow || c.At(x, y) == 0x00FFFF00u;
  EXPECT_TRUE(yellow);

  // Transparent text leaves the background as it was.
  PatBlt(c.dc, 0, 0, 120, 40, WHITENESS);
  // The background colour is still blue, yet in TRANSPARENT mode no background is painted, so the
  // pixel at the text origin stays white.
  SetBkMode(c.dc, TRANSPARENT);
  TextOutW(c.dc, 2, 2, u"i", 1);
  EXPECT_EQ(c.At(2, 2), kWhite);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(regular);
  DeleteObject(bold);
}

// The sample dialog's procedure, drawing its owner-drawn rows as a page would.
INT_PTR CALLBACK Drawing(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Owner-drawn rows of the list and the combo arrive here; each row is filled with the highlight
  // or window colour by selection and its text drawn 2 pixels in from the left.
  if (msg == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    // An item id of -1 means there is no item to draw, so nothing is painted.
    if (d->itemID == static_cast<UINT>(-1)) return TRUE;
    WCHAR text[64] = {};
    // A combo row's text comes from CB_GETLBTEXT, a list row's from LB_GETTEXT; the 64-character
    // buffer is ample for the names added below.
    UINT get = d->CtlType == ODT_COMBOBOX ? CB_GETLBTEXT : LB_GETTEXT;
    SendMessageW(d->hwndItem, get, d->itemID, reinterpret_cast<LPARAM>(text));
    bool selected = (d->itemState & ODS_SELECTED) != 0;
    FillRect(d->hDC, &d->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(d->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkMode(d->hDC, TRANSPARENT);
    RECT r = d->rcItem;
    r.left += 2;
    DrawTextW(d->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
    return TRUE;
  }
  // FALSE leaves static controls their default colours.
  if (msg == WM_CTLCOLORSTATIC) return FALSE;
  // The list 1031 and combo 1032 get the same three names; index 1 (Legal) is selected in the list
  // and index 2 (A4) in the combo, boxes 1001 and 1011 are checked, and TRUE lets the dialog set
  // the default focus.
  if (msg == WM_INITDIALOG) {
    for (const char16_t* t : {u"Letter", u"Legal", u"A4"}) {
      SendDlgItemMessageW(dlg, 1031, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      SendDlgItemMessageW(dlg, 1032, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    }
    SendDlgItemMessageW(dlg, 1031, LB_SETCURSEL, 1, 0);
    SendDlgItemMessageW(dlg, 1032, CB_SETCURSEL, 2, 0);
    CheckDlgButton(dlg, 1001, BST_CHECKED);
    CheckDlgButton(dlg, 1011, BST_CHECKED);
    SetDlgItemTextW(dlg, 1021, u"Office");
    SetDlgItemTextW(dlg, 1042, u"First line\r\nSecond");
    return TRUE;
  }
  if (msg == WM_MEASUREITEM) {
    // Every owner-drawn row is 16 pixels high; the picture test relies on this to land in the
    // second row.
    reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 16;
    return TRUE;
  }
  (void)wp;
  return FALSE;
}

// A group box created after the controls it frames (as a template that
// lists the box last makes it) paints its frame and caption, not its inside.
TEST_F(PaintTest, AGroupBoxListedAfterItsControlsLeavesThemShowing) {
  HWND top = MakeWindow(u"Top", WS_POPUP | WS_VISIBLE);
  SetWindowPos(top, nullptr, 0, 0, 200, 120, 0x0014);  // SWP_NOZORDER | SWP_NOACTIVATE
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 30, 60, 20, top, nullptr,
                              nullptr, nullptr);
  HWND radio = CreateWindowExW(0, u"BUTTON", u"Portrait", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 20, 60, 80,
                               16, top, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExW(0, u"BUTTON", u"Orientation", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 150, 90,
                             top, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(radio, nullptr);
  ASSERT_NE(box, nullptr);
  // Erases and paints the parent and every child at once, in creation order, so the box, created
  // last, paints over the others.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

  Canvas c(200, 120);
  HDC whole = GetDC(top);
  BitBlt(c.dc, 0, 0, 200, 120, whole, 0, 0, SRCCOPY);
  ReleaseDC(top, whole);
  EXPECT_EQ(c.At(40, 40), kWhite) << "the edit inside the box";
  // The radio's ring: its white inside at the mark's middle.
  EXPECT_EQ(c.At(20 + 6, 60 + 8), kWhite) << "the radio inside the box";
  // The box spans x 10 to 159 and y 10 to 99, so (10, 90) lies on its left frame line.
  EXPECT_EQ(c.At(10, 90), 0x00A0A0A0u) << "the box's frame";
  // A point inside the box and one outside it on the same row match, so the box leaves its inside
  // unpainted.
  EXPECT_EQ(c.At(120, 50), c.At(180, 50)) << "the window's own background shows inside the box";
}

TEST_F(PaintTest, SampleDialogPictureShowsItsControls) {
  unsigned before = zwin::test::OpenGdiObjectCount();
  // The dialog runs with Drawing as its procedure, so its lists come up filled, selected and
  // owner-drawn.
  HWND dlg = CreateDialogParamW(reinterpret_cast<HINSTANCE>(Dialogs()), MAKEINTRESOURCEW(100), nullptr, Drawing, 0);
  ASSERT_NE(dlg, nullptr);
  std::string path = zwin::test::SaveWindowPng(dlg, "sample_dialog");
  EXPECT_NE(path.find(".png"), std::string::npos) << path;

  // Read back through a window DC of the dialog (client coordinates).
  RECT client{};
  GetClientRect(dlg, &client);
  // Held by pointer so reset can free the canvas before the final object count.
  auto c = std::make_unique<Canvas>(client.right, client.bottom);
  HDC dc = GetDC(dlg);
  BitBlt(c->dc, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  ReleaseDC(dlg, dc);
  // Both helpers turn a control's screen rectangle into dialog client coordinates, the same ones
  // the copied canvas uses.
  auto centre = [&](int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dlg, &p);
    return p;
  };
  auto corner = [&](int id, LONG dx, LONG dy) {
    RECT r{};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    POINT p{r.left + dx, r.top + dy};
    ScreenToClient(dlg, &p);
    return p;
  };
  // The face colour RGB(240, 240, 240) reads as 0x00F0F0F0.
  const ULONG face = 0x00F0F0F0u;
  EXPECT_EQ(c->At(2, 2), face) << "dialog background";
  POINT edit = corner(1021, 4, 3);
  EXPECT_EQ(c->At(edit.x, edit.y), kWhite) << "edit field";
  POINT ok = corner(IDOK, 0, 0);
  EXPECT_EQ(c->At(ok.x, ok.y), 0x00696969u) << "default button's dark frame";
  POINT okInside = corner(IDOK, 4, 3);
  EXPECT_EQ(c->At(okInside.x, okInside.y), face);
  // Row 0 spans y 0 to 15 of the list, so 16 + 3 lands in row 1, Legal, which is selected and
  // drawn in the highlight colour.
  POINT row = corner(1031, 10, 16 + 3);
  EXPECT_EQ(c->At(row.x, row.y), 0x000078D7u) << "the selected row";
  // The checked box has ink in its middle, the unchecked one none.
  POINT duplex = corner(1001, 6, 0), staple = corner(1002, 6, 0);
  // mid is the distance from the top of box 1001 to its centre; the same offset is used for box
  // 1002.
  LONG mid = (centre(1001).y - corner(1001, 0, 0).y);
  EXPECT_NE(c->At(duplex.x, duplex.y + mid), kWhite);
  EXPECT_EQ(c->At(staple.x, staple.y + mid), kWhite);
  c.reset();
  DestroyWindow(dlg);
  EXPECT_EQ(zwin::test::OpenGdiObjectCount(), before);
}

// The owner of a dropped combo: each row filled in its own colour.
std::vector<RECT> g_drawnRows;
// The window procedure in place before ComboOwnerProc; any message it does not handle is passed on
// to it.
WNDPROC g_ownerBefore = nullptr;
LRESULT CALLBACK ComboOwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MEASUREITEM) {
    // Rows 20 high: the three rows start at 0, 20 and 40 below the field.
    reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 20;
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    // The combo's own field is skipped, so only rows of the dropped list are filled and recorded.
    if (dis->itemState & ODS_COMBOBOXEDIT) return TRUE;
    static const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    // Each row gets its colour from its item id, or black when selected; the brush is deleted once
    // the fill is done.
    HBRUSH b = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(0, 0, 0) : colours[dis->itemID % 3]);
    FillRect(dis->hDC, &dis->rcItem, b);
    DeleteObject(b);
    g_drawnRows.push_back(dis->rcItem);
    return TRUE;
  }
  return CallWindowProcW(g_ownerBefore, h, msg, wp, lp);
}

TEST_F(PaintTest, ADroppedOwnerDrawnComboListLiesOverThePage) {
  HWND top = MakeWindow(u"page", WS_POPUP | WS_VISIBLE);
  SetWindowPos(top, nullptr, 0, 0, 300, 200, 0x0014);  // SWP_NOZORDER | SWP_NOACTIVATE
  // Subclassing the parent, which receives the combo's WM_MEASUREITEM and WM_DRAWITEM, sends them
  // to ComboOwnerProc.
  g_ownerBefore = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboOwnerProc)));
  // The combo's height of 100 includes its dropped list, which reaches well past the field.
  HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                               10, 10, 120, 100, top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  // A later sibling under the list: painted after the combo, yet covered.
  HWND below = CreateWindowExW(0, u"STATIC", u"below", WS_CHILD | WS_VISIBLE, 10, 40, 120, 60, top, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(below, nullptr);
  // Without CBS_HASSTRINGS these values are kept as item data, not text; only the rows' count and
  // ids matter here.
  for (int i = 0; i < 3; ++i) SendMessageW(combo, CB_ADDSTRING, 0, 100 + i);
  RECT field{};
  GetWindowRect(combo, &field);
  // Clicking the field drops the list.
  ui_->Click(combo);
  ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  g_drawnRows.clear();
  zwin::test::PaintWindowTree(top);
  // Every row by WM_DRAWITEM, below the field in the combo's coordinates.
  ASSERT_GE(g_drawnRows.size(), 3u);
  LONG fieldHeight = field.bottom - field.top;
  // Rows are in the combo's coordinates: the first starts right under the field, at fieldHeight,
  // and the third 40 below that.
  EXPECT_EQ(g_drawnRows[g_drawnRows.size() - 3].top, fieldHeight);
  EXPECT_EQ(g_drawnRows.back().top, fieldHeight + 40);

  Canvas c(300, 200);
  HDC dc = GetDC(top);
  EXPECT_TRUE(BitBlt(c.dc, 0, 0, 300, 200, dc, 0, 0, SRCCOPY));
  ReleaseDC(top, dc);
  // The parent sits at (0, 0), so the field's screen bottom is also its bottom in the parent; y0 +
  // 30 falls in row 1 and y0 + 50 in row 2.
  LONG y0 = field.bottom;
  EXPECT_EQ(c.At(60, y0 + 30), 0x0000FF00u);  // row 1 green, over the static
  EXPECT_EQ(c.At(60, y0 + 50), 0x000000FFu);  // row 2 blue
  // x = 5 is left of the combo, which starts at 10, so the page shows there.
  EXPECT_NE(c.At(5, y0 + 30), 0x0000FF00u);  // beside the list: the page

  // Closed again: what lay under the list shows.
  ui_->Key(VK_ESCAPE);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  zwin::test::PaintWindowTree(top);
  Canvas after(300, 200);
  dc = GetDC(top);
  EXPECT_TRUE(BitBlt(after.dc, 0, 0, 300, 200, dc, 0, 0, SRCCOPY));
  ReleaseDC(top, dc);
  EXPECT_NE(after.At(60, y0 + 50), 0x000000FFu);
  DestroyWindow(top);
}

}  // namespace
}  // namespace zwin_test
