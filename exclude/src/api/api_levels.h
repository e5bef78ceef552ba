// Process-wide API levels, the per-level id limits and the two supported-id
// bitmaps. Levels and bitmaps are shared by every instance of the process:
// the last ZELMDrvCheckAPIVer sets the maximum, the last ZELMDrvInit the
// current level and the last ZELMDrvEnable rebuilds the bitmaps.
#pragma once

#include "api/api_types.h"

struct DrvIdLimitRow {
  int low;   // ids 1..low exist
  int high;  // ids 257..high exist (none when below 257)
};
constexpr int kDrvLevelRows = 17;
extern const DrvIdLimitRow g_drvStatusLimits[kDrvLevelRows];
extern const DrvIdLimitRow g_drvCapLimits[kDrvLevelRows];

// Kind switch of DrvIsIdSupported and the limit lookups.
constexpr int kDrvKindCapability = 0;
constexpr int kDrvKindStatus = 1;

int DrvCurrentApiLevel();
int DrvMaximumApiLevel();
void DrvSetCurrentApiLevel(int level);
void DrvSetMaximumApiLevel(int level);
// The limits of a level: below 0 reads 0, above 16 reads 16.
const DrvIdLimitRow* DrvIdLimits(int kind, int level);
// The limits of the current level.
int DrvIdLimitLow(int kind);
int DrvIdLimitHigh(int kind);

// The driver ini's [section] key of the printer's driver, -1 when the name
// cannot be used or no ini path is found.
int DrvReadApiLevel(const char* printerName, const WCHAR* section, const WCHAR* key);

// The model's fixed sets of offered ids.
int DrvModelFeatureHas(int kind, int id);
// Rebuilds both bitmaps with the rows found at `level` (built aside, then
// published at once).
void DrvBuildSupportedBitmaps(int level);
// Non-zero when the id is supported (statuses: kind non-zero).
int DrvIsIdSupported(int kind, int id);
// Copies of the published bitmaps (64 bytes each).
void DrvCopySupportedBitmap(int kind, BYTE* out);
// Bit of id n in a 64-byte bitmap.
inline void DrvBitmapSet(BYTE* bitmap, int id) { bitmap[(id - 1) >> 3] |= static_cast<BYTE>(0x80 >> ((id - 1) & 7)); }
inline int DrvBitmapHas(const BYTE* bitmap, int id) { return (bitmap[(id - 1) >> 3] & (0x80 >> ((id - 1) & 7))) != 0; }

// Back to the state of a fresh process (tests).
void DrvApiResetGlobals();
