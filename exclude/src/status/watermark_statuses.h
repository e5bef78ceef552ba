// The application's own watermark (status 16, stored watermark 256 of the
// settings ini) and the watermark to print (status 17).
#pragma once

#include "api/api_types.h"

struct DrvWatermarkColorRow {
  BYTE index;
  BYTE red;
  BYTE green;
  BYTE blue;
};
static_assert(sizeof(DrvWatermarkColorRow) == 4);
constexpr int kDrvWatermarkColorRowCount = 7;
extern const DrvWatermarkColorRow DrvWatermarkColorTable[kDrvWatermarkColorRowCount];

// The row whose index is the value's low byte, or null.
const DrvWatermarkColorRow* DrvFindWatermarkColor(LONG value);
// 1 when the stored watermark 256 has a kind in the settings ini.
int DrvHasApiWatermark(SettingsContext* context);
// 1 when the ANSI path is absolute, no device form, and for kind 2 a bitmap,
// for kind 3 an existing ".qpo" file; 0 otherwise and for other kinds.
int DrvCheckWatermarkFile(SettingsContext* context, int kind, const char* path);

// Status 16 record (version 3; versions 1 and 2 end at 372 and 412).
constexpr size_t kWmRecordV1 = 372;
constexpr size_t kWmRecordV2 = 412;
constexpr size_t kWmRecordV3 = 420;
constexpr size_t kWmTextOffset = 44;
constexpr size_t kWmTextWidth = 33;
constexpr size_t kWmFontOffset = 77;
constexpr size_t kWmFontWidth = 32;
constexpr size_t kWmPathOffset = 109;
constexpr size_t kWmPathWidth = 260;
