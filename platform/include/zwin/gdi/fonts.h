// The screen's font faces: EnumFontFamiliesW over the machine profile's face
// list (docs/platform/paint.md).
#pragma once

#include "zwin/api.h"
#include "zwin/gdi/ddi.h"
#include "zwin/types.h"

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICW) == 60, "TEXTMETRICW");

struct NEWTEXTMETRICW {
  TEXTMETRICW tm;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
static_assert(sizeof(NEWTEXTMETRICW) == 76, "NEWTEXTMETRICW");

struct ENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[64];
  WCHAR elfStyle[32];
};
static_assert(sizeof(ENUMLOGFONTW) == 284, "ENUMLOGFONTW");

#define RASTER_FONTTYPE 0x0001u
#define DEVICE_FONTTYPE 0x0002u
#define TRUETYPE_FONTTYPE 0x0004u

typedef int (*FONTENUMPROCW)(const LOGFONTW* lpelf, const TEXTMETRICW* lpntm, DWORD FontType, LPARAM lParam);

// The faces of the profile's fontFaces list, in its order, or the one named
// lpszFamily (none: nothing is called, 1). Each call gets an ENUMLOGFONTW
// and a NEWTEXTMETRICW, and TRUETYPE_FONTTYPE or RASTER_FONTTYPE; a 0 answer
// stops the walk. The answer is the last callback's. A DC of no window
// (or a null callback): 0, ERROR_INVALID_HANDLE (ERROR_INVALID_PARAMETER).
ZWINAPI int EnumFontFamiliesW(HDC hdc, LPCWSTR lpszFamily, FONTENUMPROCW lpProc, LPARAM lParam);

#ifdef __cplusplus
namespace zwin::test {
// GetDC(NULL) fails (null, ERROR_NOT_ENOUGH_MEMORY) while set, as when the
// screen gives no device context.
ZWIN_CXX void SetScreenDcFails(bool fails);
}  // namespace zwin::test
#endif
