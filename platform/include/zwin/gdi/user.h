// User-mode GDI objects: the stand-in's one table of them. Bitmaps loaded
// from module resources are its first kind; brushes, pens, fonts and device
// contexts join the same table.
#pragma once

#include "zwin/api.h"
#include "zwin/gdi/ddi.h"
#include "zwin/gdi/handles.h"
#include "zwin/types.h"

// The header of a device-independent bitmap (a bitmap resource is one,
// followed by its colour table and its rows, bottom-up unless the height is
// negative).
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER");
#define BI_RGB 0u

// GetObjectW's record of a bitmap.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 32, "BITMAP");

// The bitmap resource FindResource finds (same errors: 1812-1815), decoded
// into a top-down 32-bit engine bitmap (0x00RRGGBB; the HBITMAP is also its
// HSURF). Uncompressed 1, 4, 8, 24 and 32 bits per pixel; any other or a
// resource shorter than its header, colours and rows says: null with
// ERROR_INVALID_DATA.
ZWINAPI HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
ZWINAPI HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
// Frees an object of the table; FALSE with ERROR_INVALID_HANDLE for any
// other handle. Stock objects stay (TRUE).
ZWINAPI BOOL DeleteObject(HGDIOBJ ho);

// ---- Brushes, pens and fonts ----------------------------------------------------------

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
static_assert(sizeof(LOGBRUSH) == 16, "LOGBRUSH");
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
static_assert(sizeof(LOGPEN) == 16, "LOGPEN");

#define BS_SOLID 0u
#define BS_NULL 1u
#define BS_HOLLOW BS_NULL
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_FONT 6
#define OBJ_BITMAP 7

#define FW_NORMAL 400
#define FW_BOLD 700

// Stock objects (never freed; DeleteObject answers TRUE and keeps them);
// an unknown index: null.
ZWINAPI HGDIOBJ GetStockObject(int i);
ZWINAPI HBRUSH CreateSolidBrush(COLORREF color);
ZWINAPI HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);
// PS_SOLID, PS_DASH, PS_DOT, PS_NULL; another style: null, ERROR_INVALID_PARAMETER.
ZWINAPI HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
ZWINAPI HFONT CreateFontIndirectW(const LOGFONTW* lplf);
// The object's record (LOGBRUSH, LOGPEN, LOGFONTW, BITMAP's size); with a
// null buffer the size it needs. A handle of no object: 0,
// ERROR_INVALID_HANDLE.
ZWINAPI int GetObjectW(HANDLE h, int c, LPVOID pv);
// OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP; 0 for no object.
ZWINAPI DWORD GetObjectType(HGDIOBJ h);

// ---- System colours ---------------------------------------------------------------------

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

// One table of the stand-in's colours (docs/platform/paint.md); an index
// past it: 0.
ZWINAPI DWORD GetSysColor(int nIndex);
// A stock brush of that colour; an index past the table: null.
ZWINAPI HBRUSH GetSysColorBrush(int nIndex);

#ifdef __cplusplus
namespace zwin::test {
// Brushes, pens, fonts and bitmaps made and not yet deleted (stock objects
// and dialog fonts not counted): leak checks.
ZWIN_CXX unsigned OpenGdiObjectCount();
}  // namespace zwin::test
#endif
