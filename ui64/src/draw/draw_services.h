// Drawing services of the property sheets and their illustrations: hot
// spots, the page DC, button faces, the picture painter and its previews,
// the composition of pictures, colour adjustment, the two resource
// libraries' bitmaps, ".bmp" files and tray labels.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "model/ui_tables.h"
#include "zwin/gdi/handles.h"
#include "zwin/gdi/draw.h"
#include "zwin/kernel.h"
#include "zwin/types.h"

// ---- Hot spots ----------------------------------------------------------------------------

// HotSpotRow and its shifts: model/ui_tables.h.
// The first row that holds (x, y) after its shifts, its rectangle in *out;
// null when none. A negative x is measured from the picture's right edge
// and matches between right and left.
const HotSpotRow* FindHotSpot(SettingsContext* context, RECT* out, LONG x, LONG y, const HotSpotRow* table);

// ---- Colours ------------------------------------------------------------------------------

// Sets the neutral adjustments and the button-face background the first
// time a context draws.
ContextWorkArea* DrawState(SettingsContext* context);
// The colour adjusted by the work area's six values; grey: a monochrome
// printer. Unchanged while all six are 50.
COLORREF AdjustPaletteColor(SettingsContext* context, COLORREF colour, int grey);
// One colour component from a density: MulDiv(255, scale - density, scale),
// limited to 0..255 (a density from outside may lie past the scale).
int DensityComponent(LONG density, LONG scale);
// The preview colour of a colour code (1 red, 2 green, 3 blue, 4 green and
// blue, 5 red and blue, 6 red and green, else grey) over a component.
COLORREF PreviewColour(LONG code, int component);
// Transparency key of pictures other than 4-bit ones.
constexpr COLORREF kIllustrationKeyColour = 0x3300CC;
// The key colour of a packed DIB: the colour of the first pixel stored of a
// 4-bit picture (the bottom-left one; of an RLE4 picture the first run's),
// else kIllustrationKeyColour.
COLORREF IllustrationKeyColour(const BYTE* dib, size_t size);

// ---- The rotated text box ---------------------------------------------------------------

// 100 sin d and 100 cos d rounded, d = 0..359.
int TableSin(int degrees);
int TableCos(int degrees);
struct RotatedBox {
  POINT p[5];  // P0..P3 the corners, P4 the text origin, moved so the least x and y are 0
  LONG width;
  LONG height;
};
// Turns the box (0,0) (0,cy) (cx,cy) (cx,0) and the origin by
// (360 - angle) mod 360 degrees; any angle, reduced to 0..359 first.
RotatedBox TurnTextBox(LONG cx, LONG cy, POINT origin, LONG angle);
// The text extent corrected by the ABC widths of the DC's font.
SIZE CorrectedTextExtent(HDC dc, const WCHAR* text, int length);
// The watermark font height: MulDiv(size, 50, 72) over the paper's inches
// (longer side / resolution, at least 1); 0 (no preview) when the side or the
// resolution is 0. At least 2, or 3 when turned.
LONG WatermarkFontHeight(LONG points, LONG longerSide, LONG resolution, LONG angle);
// The image watermark's side: side x scale / 100 x (resolution / 100) x 50 / L,
// truncating in that order; at least 1 for a side of pixels; 0 when L is 0.
LONG WatermarkImageSide(LONG side, LONG scale, LONG resolution, LONG longerSide);

// ---- Pictures of the resource libraries -------------------------------------------------

struct BitmapRangeRow {
  LONG first;
  LONG last;
  LONG library;  // 0 per-language, 1 second
};
constexpr int kBitmapRangeRowCount = 12;
// The rows and a zero row.
extern const BitmapRangeRow g_bitmapRangeRows[kBitmapRangeRowCount + 1];
// The library holding a picture id: the first row whose range holds it and
// whose library loads; null when none.
HMODULE IllustrationLibrary(SettingsContext* context, LONG id);
// The bitmap of a picture id from the library of its range, or null.
HBITMAP LoadIllustrationBitmap(SettingsContext* context, WORD picture);
// The raw RT_BITMAP resource and its size; null when none.
const BYTE* LoadIllustrationResource(SettingsContext* context, LONG id, DWORD* size);
HBITMAP LoadNamedBitmap(SettingsContext* context, const WCHAR* name);
// major x 100 + minor of comctl32.dll, 0 when it gives none.
DWORD GetComctlVersion();
// With dc null: 1 on a palette display, else 0. On a true-colour display
// other calls do nothing (null). Index -1 selects and realises the process
// palette in dc (the previous palette); 0..255 stores the colour.
HANDLE SetIllustrationPalette(HDC dc, int index, COLORREF colour);
// Icons of the per-language library.
void DrawIllustrationIcon(SettingsContext* context, HDC dc, int x, int y, WORD id);
void DrawIllustrationIconOnWindow(SettingsContext* context, HWND window, WORD id);

// ---- ".bmp" files ------------------------------------------------------------------------

// What a ".bmp" file's header says, checked against the file: 1, 4, 8, 16,
// 24 or 32 bits, sides 1..32767 (a negative height is top-down), a palette
// no larger than the bit count allows, rows that lie inside the file. 0 when
// the file is not such a bitmap.
struct BitmapFileLayout {
  LONG width;
  LONG height;  // as stored (negative: top-down)
  WORD bits;
  DWORD colours;      // palette entries
  size_t infoOffset;  // the BITMAPINFOHEADER (14)
  size_t bitsOffset;  // the rows
  size_t bitsSize;
};
int CheckBitmapFile(const BYTE* data, size_t size, BitmapFileLayout* layout);
// A bitmap of a ".bmp" file (at most 64 MB); null with width and height 0
// on failure.
HBITMAP LoadBitmapFile(const WCHAR* path, LONG* width, LONG* height);

// ---- Page DC, faces and pictures ---------------------------------------------------------

// The page's drawing context: the work area's drawing DC when set, else the
// window's DC clipped to its client rectangle; released unless it was the
// work area's.
HDC GetPageDC(SettingsContext* context, HWND window);
void ReleasePageDC(SettingsContext* context, HWND window, HDC dc);
// Fills and outlines the rectangle in one colour.
void FillRectangle(HDC dc, const RECT* rect, COLORREF colour);

// A three-dimensional button face with an optional caption (the caption
// window's text); returns the caption's width, 0 without one.
int DrawButtonFace(SettingsContext* context, HWND dialog, const ControlRecord* control, HWND caption, HDC dc,
                   const RECT* rect, UINT style, int pressed, int focus);

// The picture control painted into its window, or into dc and rect.
void PaintPictureControl(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc,
                         const RECT* rect);

// One illustration with its layout row, into the window or the rectangle.
int DrvDrawIllustration(SettingsContext* context, PageRecord* page, ControlRecord* control, HWND window,
                        const RECT* rect, WORD pictureId, DWORD flags, DWORD mode);

// One picture composed into the target DC.
int DrvComposeBitmap(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc, const RECT* rect,
                     int x, int y, WORD bitmapId, DWORD flag1, DWORD flag2);

// A picture of a ".bmp" file (a path with ':' second) or a name of the
// second library, composed as DrvComposeBitmap does.
int DrvComposeBitmapSource(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc,
                           const RECT* rect, int x, int y, const WCHAR* source, DWORD flags, DWORD mode);
// A picture with its palette adjusted, keyed over the target at its own
// size (a module supplied the adjustment); nothing for flags 0.
int DrvComposeAdjustedBitmap(SettingsContext* context, HDC dc, const RECT* rect, int x, int y, WORD picture,
                             DWORD flags);

// IllustrationLayoutRow and the kLayout* flags: model/ui_tables.h.
// The first layout row of a picture, or null.
const IllustrationLayoutRow* FindIllustrationLayout(SettingsContext* context, WORD pictureId);

// The off-screen composition of one picture.
void BeginComposite(SettingsContext* context);
void EndComposite(SettingsContext* context, HWND window, const RECT* rect);
int IsSameWindow(void* unused, LONG_PTR value, HWND window);
WORD GetCommandNotifyCode(WPARAM wParam);
// Extent of the text; for null the font's average width and height.
void MeasureText(HDC dc, const WCHAR* text, SIZE* size);

// ---- Tray labels ----------------------------------------------------------------------------

struct TrayLabelRow {
  WORD control;
  WORD slot;
};
constexpr int kTrayLabelRowCount = 58;
extern const TrayLabelRow g_trayLabelRows[kTrayLabelRowCount + 1];
// The slot of a label control; -1 when the table has none.
int TrayLabelSlot(WORD control);
// PaintTrayLabel (engine services) in modes 0 (paper and paper type), 1
// (paper) and 2 (label only).
int PaintTrayLabelPaperType(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                            int traySlot);
int PaintTrayLabelPaper(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                        int traySlot);
int PaintTrayLabelText(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       int traySlot);
