// Handles of GDI and of its graphics-driver engine. Every stand-in header that
// names one of them includes this file instead of declaring it again.
#pragma once

#include "zwin/types.h"

ZWIN_DECLARE_HANDLE(HBITMAP);
ZWIN_DECLARE_HANDLE(HPALETTE);

// Engine handles: a surface (a bitmap's HBITMAP converts to and from HSURF),
// GDI's physical device, and the driver's own device and surface records.
ZWIN_DECLARE_HANDLE(HSURF);
ZWIN_DECLARE_HANDLE(HDEV);
ZWIN_DECLARE_HANDLE(DHPDEV);
ZWIN_DECLARE_HANDLE(DHSURF);
