// Device-independent bitmaps, palettes, icons, paths and glyph widths on the
// window manager's device contexts (docs/platform/paint.md).
#pragma once

#include "zwin/api.h"
#include "zwin/gdi/handles.h"
#include "zwin/gdi/user.h"
#include "zwin/types.h"

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD");

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFO) == 44, "BITMAPINFO");

#pragma pack(push, 2)
// The start of a .bmp file.
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM"
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER");

#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u
#define DIB_RGB_COLORS 0u
#define DIB_PAL_COLORS 1u
#define CBM_INIT 0x04u

// A bitmap of the header's size (32 bits inside), its rows from bits when
// fInit has CBM_INIT. Bit counts 1, 4, 8, 16 (5-5-5), 24, 32; BI_RLE8 with 8
// and BI_RLE4 with 4 bits. A bad DC: null, ERROR_INVALID_HANDLE; a bad header
// or usage: null, ERROR_INVALID_PARAMETER.
ZWINAPI HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                               const BITMAPINFO* pbmi, UINT iUsage);
// Rows start..start+cLines-1 (counted from the bottom for a bottom-up DIB)
// into the bitmap; the number of rows set, 0 on failure.
ZWINAPI int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                      UINT ColorUse);
// Draws a DIB's rectangle at (xDest, yDest); the rows given are
// StartScan..StartScan+cLines-1. The number of rows drawn, 0 on failure.
ZWINAPI int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                              UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);
// A bitmap's rows in the header's format (1, 4, 8, 24, 32 bits, BI_RGB).
// With lpvBits null: the header filled (size, bit count 32 when it was 0,
// biSizeImage) and the colour table of 1, 4 and 8 bits written. Colours of
// 1, 4 and 8 bits are the nearest of that table (the standard 2, 16 and 256
// colours). The number of rows copied, 0 on failure.
ZWINAPI int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT usage);

// ---- Palettes ---------------------------------------------------------------------------

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4, "PALETTEENTRY");
struct LOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

#define OBJ_PAL 5
#define DEFAULT_PALETTE 15

// 1..256 entries; else null, ERROR_INVALID_PARAMETER.
ZWINAPI HPALETTE CreatePalette(const LOGPALETTE* plpal);
// The palette it replaces (a new DC holds DEFAULT_PALETTE, the 20 static
// colours).
ZWINAPI HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
// The entries mapped: on a 256-colour display the selected palette's
// entries, on a true-colour one 0. GDI_ERROR for a bad DC.
ZWINAPI UINT RealizePalette(HDC hdc);
ZWINAPI UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries);
#define GDI_ERROR 0xFFFFFFFFu

// ---- Icons ------------------------------------------------------------------------------

// A module's icon (LoadIconW) in its 32x32 image or the first one: colour
// image and AND mask (where the mask is set, what lay under shows, XORed
// with the image). The system icons draw a framed 32x32 sign. A bad DC or
// icon: FALSE, ERROR_INVALID_HANDLE (icon: ERROR_INVALID_ICON_HANDLE).
ZWINAPI BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);

// ---- Paths and arcs ---------------------------------------------------------------------

// Between BeginPath and EndPath, MoveToEx, LineTo, Polygon, Arc and text
// (outlines of the glyphs, FreeType) add to the DC's path instead of
// drawing. StrokePath draws the path with the pen and empties it.
ZWINAPI BOOL BeginPath(HDC hdc);
ZWINAPI BOOL EndPath(HDC hdc);
ZWINAPI BOOL AbortPath(HDC hdc);
// FALSE, ERROR_CAN_NOT_COMPLETE without a closed path.
ZWINAPI BOOL StrokePath(HDC hdc);
// The ellipse's arc in the rectangle, counter-clockwise from the ray through
// (x3, y3) to the ray through (x4, y4).
ZWINAPI BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

// ---- Glyph widths -----------------------------------------------------------------------

struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};
static_assert(sizeof(ABC) == 12, "ABC");
// The A, B and C widths of first..last of the selected font (a glyph without
// ink: B 0... as Windows, B is at least 1).
ZWINAPI BOOL GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, ABC* lpABC);

#ifdef __cplusplus
namespace zwin::test {
// Palettes made and not deleted join OpenGdiObjectCount.
// The entries of the palette selected into a DC (DEFAULT_PALETTE: 20).
ZWIN_CXX unsigned SelectedPaletteSize(HDC hdc);
}  // namespace zwin::test
#endif
