// Drawing on windows and memory bitmaps: device contexts, the selected
// objects, fills, lines, blits and text (docs/platform/paint.md). Every
// top-level window has a 32-bit engine surface its device contexts draw
// into; a memory DC draws into the bitmap selected into it.
#pragma once

#include "zwin/api.h"
#include "zwin/gdi/ddi.h"
#include "zwin/gdi/dib.h"
#include "zwin/gdi/fonts.h"
#include "zwin/gdi/user.h"
#include "zwin/types.h"

#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID 0xFFFFFFFFu

#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u

#define DT_TOP 0x0000u
#define DT_LEFT 0x0000u
#define DT_CENTER 0x0001u
#define DT_RIGHT 0x0002u
#define DT_VCENTER 0x0004u
#define DT_BOTTOM 0x0008u
#define DT_WORDBREAK 0x0010u
#define DT_SINGLELINE 0x0020u
#define DT_EXPANDTABS 0x0040u
#define DT_NOCLIP 0x0100u
#define DT_CALCRECT 0x0400u
#define DT_NOPREFIX 0x0800u
#define DT_END_ELLIPSIS 0x8000u

#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR 0

// ---- Device contexts ------------------------------------------------------------------

// A memory DC holding a 1x1 bitmap until one is selected; hdc is only checked
// when given (null: compatible with the screen).
ZWINAPI HDC CreateCompatibleDC(HDC hdc);
// "DISPLAY": a DC of the whole screen (it draws nothing: the screen has no
// picture). Another driver: null, ERROR_INVALID_PARAMETER.
ZWINAPI HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const void* pdm);
// Memory and CreateDCW contexts; a window's DC: FALSE (ReleaseDC frees it).
ZWINAPI BOOL DeleteDC(HDC hdc);
// A 32-bit bitmap of cx by cy, black; a side of 0 or below: null,
// ERROR_INVALID_PARAMETER.
ZWINAPI HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Brushes, pens and fonts into any DC, bitmaps into memory DCs; the object it
// replaces. A bad DC or object: null, ERROR_INVALID_HANDLE.
ZWINAPI HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
ZWINAPI COLORREF SetTextColor(HDC hdc, COLORREF color);
ZWINAPI COLORREF SetBkColor(HDC hdc, COLORREF color);
ZWINAPI int SetBkMode(HDC hdc, int mode);
ZWINAPI COLORREF GetTextColor(HDC hdc);
ZWINAPI COLORREF GetBkColor(HDC hdc);
// Identity: the screen is true colour.
ZWINAPI COLORREF GetNearestColor(HDC hdc, COLORREF color);
ZWINAPI int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);

// ---- Fills and lines --------------------------------------------------------------------

ZWINAPI int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
ZWINAPI BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
ZWINAPI BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
ZWINAPI BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
ZWINAPI BOOL LineTo(HDC hdc, int x, int y);
ZWINAPI BOOL DrawFocusRect(HDC hDC, const RECT* lprc);
ZWINAPI BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
ZWINAPI BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
ZWINAPI BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                        int wSrc, int hSrc, DWORD rop);

// ---- Text ---------------------------------------------------------------------------------

ZWINAPI BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
ZWINAPI BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                         const INT* lpDx);
// The text's height (DT_CALCRECT: the rectangle grows to fit, nothing drawn);
// cchText -1: up to the terminator. 0 on failure.
ZWINAPI int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
ZWINAPI BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl);
ZWINAPI BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);

#ifdef __cplusplus
namespace zwin::test {
// Device contexts not yet released or deleted.
ZWIN_CXX unsigned OpenDcCount();
// The engine surface of a top-level window (or of w's top-level window),
// made on first use; null for no window. Locked: EngUnlockSurface it.
ZWIN_CXX SURFOBJ* LockWindowSurface(HWND w);
// Paints w's top-level window and every visible window in it now: frame and
// caption, backgrounds, then each window's WM_PAINT, parents before children.
// False for no window.
ZWIN_CXX bool PaintWindowTree(HWND w);
}  // namespace zwin::test
#endif
