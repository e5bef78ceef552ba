// User-mode GDI objects: the stand-in's one table of them. Bitmaps loaded
// from module resources are its first kind; brushes, pens, fonts and device
// contexts join the same table.
#pragma once

#include "zwin/api.h"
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

// The bitmap resource FindResource finds (same errors: 1812-1815), decoded
// into a top-down 32-bit engine bitmap (0x00RRGGBB; the HBITMAP is also its
// HSURF). Uncompressed 1, 4, 8, 24 and 32 bits per pixel; any other or a
// resource shorter than its header, colours and rows says: null with
// ERROR_INVALID_DATA.
ZWINAPI HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
ZWINAPI HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
// Frees an object of the table; FALSE with ERROR_INVALID_HANDLE for any
// other handle.
ZWINAPI BOOL DeleteObject(HGDIOBJ ho);
