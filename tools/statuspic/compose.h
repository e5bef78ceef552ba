// Drawing a status picture as a monitor does: each layer of the library's
// BitmapInfo loaded by name and put on a white canvas with its raster
// operation.
#pragma once

#include <string>

#include "devstat.h"
#include "zwin/gdi/engine.h"

namespace statuspic {

constexpr LONG kCanvasWidth = 256;
constexpr LONG kCanvasHeight = 192;

// A white top-down 32-bit engine bitmap, or null.
HBITMAP NewCanvas(LONG width = kCanvasWidth, LONG height = kCanvasHeight);
// ROP4 of a layer's raster operation: its ROP3 in both bytes.
ROP4 LayerRop4(DWORD rop);
// Draws the layers of the first entry in order (cut to the canvas). False
// with `error` set when a bitmap cannot be loaded or drawn.
bool DrawLayers(VokLoadBitmapProc loadBitmap, const BitmapInfo* info, HBITMAP canvas, std::string* error);

}  // namespace statuspic
