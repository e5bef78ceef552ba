// Drawing services the control kinds call: the page drawing context, button
// faces, filled rectangles, pictures and illustrations, and the off-screen
// composition of one picture.
#pragma once

#include "model/model_db.h"
#include "zwin/gdi/handles.h"
#include "zwin/types.h"

struct SettingsContext;

// The page's drawing context: the work area's drawing DC when set, else the
// window's DC clipped to its client rectangle; released unless it was the
// work area's.
HDC GetPageDC(SettingsContext* context, HWND window);
void ReleasePageDC(SettingsContext* context, HWND window, HDC dc);

// A three-dimensional button face with an optional caption (the caption
// window's text); returns the caption's width, 0 without one.
int DrawButtonFace(SettingsContext* context, HWND dialog, const ControlRecord* control, HWND caption, HDC dc,
                   const RECT* rect, UINT style, int pressed, int focus);

// Fills and outlines the rectangle in one colour.
void FillRectangle(HDC dc, const RECT* rect, COLORREF colour);

// The picture control painted into its window, or into dc and rect.
void PaintPictureControl(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc,
                         const RECT* rect);

// One illustration with its layout row, into the window or the rectangle.
int DrvDrawIllustration(SettingsContext* context, PageRecord* page, ControlRecord* control, HWND window,
                        const RECT* rect, WORD pictureId, DWORD flags, DWORD mode);

// One picture composed into the target DC.
int DrvComposeBitmap(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc, const RECT* rect,
                     int x, int y, WORD bitmapId, DWORD flag1, DWORD flag2);

// The off-screen composition of one picture.
void BeginComposite(SettingsContext* context);
void EndComposite(SettingsContext* context, HWND window, const RECT* rect);

// The bitmap of a picture id from the library of its range, or null.
HBITMAP LoadIllustrationBitmap(SettingsContext* context, WORD picture);

// With a null DC: 1 on a palette display, else 0. Other uses keep the
// process palette.
HANDLE SetIllustrationPalette(HDC dc, int index, COLORREF colour);
