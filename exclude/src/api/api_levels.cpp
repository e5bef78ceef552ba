/*
 * Holds the process-wide API levels in atomics, maps each level to the capability and status ids
 * it admits, and keeps two 64-byte bitmaps of supported ids. DrvBuildSupportedBitmaps fills both
 * from the rows found at a level, filtered by the model's fixed id sets. DrvIsIdSupported and
 * DrvCopySupportedBitmap read them under the same lock. DrvReadApiLevel reads a level from the ini
 * of the printer's driver.
 */
#include "api/api_levels.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "api/cap_table.h"
#include "api/status_table.h"
#include "settings/names.h"
#include "zwin/codepage.h"
#include "zwin/profile.h"
#include "zwin/spooler.h"

// Columns: low, high; one row per API level 0..16.
const DrvIdLimitRow g_drvStatusLimits[kDrvLevelRows] = {
    {0, 0},    {35, 35},  {35, 35},  {35, 35},  {36, 36},  {36, 36},  {45, 264}, {46, 264}, {47, 264},
    {47, 264}, {54, 269}, {56, 269}, {60, 269}, {67, 269}, {72, 269}, {78, 269}, {126, 269},
};
// Same layout as the status limits; the capability ids reach 282 at the top levels.
const DrvIdLimitRow g_drvCapLimits[kDrvLevelRows] = {
    {0, 0},    {55, 55},  {56, 56},  {56, 56},   {57, 57},   {57, 57},   {69, 275},  {70, 275},  {71, 275},
    {71, 275}, {83, 282}, {86, 282}, {92, 282},  {100, 282}, {117, 282}, {123, 282}, {127, 282},
};

namespace {

// The current level stays at ZELM_API_LEVEL_DEFAULT until ZELMDrvCheckAPIVer or ZELMDrvInit
// changes it.
std::atomic<int> g_currentLevel{ZELM_API_LEVEL_DEFAULT};
std::atomic<int> g_maximumLevel{ZELM_API_LEVEL_MAX};

// Published bitmaps; readers and the publisher meet under the lock.
std::mutex g_bitmapLock;
BYTE g_capBitmap[kDrvApiIdBitmapBytes];
BYTE g_statusBitmap[kDrvApiIdBitmapBytes];

constexpr int kMaxNameChars = 256;

int InRange(int id, int from, int to) { return id >= from && id <= to; }

}  // namespace

int DrvCurrentApiLevel() { return g_currentLevel.load(); }
int DrvMaximumApiLevel() { return g_maximumLevel.load(); }
void DrvSetCurrentApiLevel(int level) { g_currentLevel.store(level); }
void DrvSetMaximumApiLevel(int level) { g_maximumLevel.store(level); }

// Out-of-range levels are clamped: -2 reads row 0 and 20 reads row 16, which gives status {126,
// 269}.
const DrvIdLimitRow* DrvIdLimits(int kind, int level) {
  if (level < 0) level = 0;
  if (level > kDrvLevelRows - 1) level = kDrvLevelRows - 1;
  return kind == kDrvKindCapability ? &g_drvCapLimits[level] : &g_drvStatusLimits[level];
}
int DrvIdLimitLow(int kind) { return DrvIdLimits(kind, DrvCurrentApiLevel())->low; }
int DrvIdLimitHigh(int kind) { return DrvIdLimits(kind, DrvCurrentApiLevel())->high; }

int DrvReadApiLevel(const char* printerName, const WCHAR* section, const WCHAR* key) {
  if (!printerName) return -1;
  // A longer name would be cut and could name another printer.
  WCHAR name[kMaxNameChars + 1] = {};
  // A name that does not fit in 257 characters fails the conversion and gives -1.
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printerName, -1, name, kMaxNameChars + 1) <= 0) return -1;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr)) printer = nullptr;
  WCHAR path[MAX_PATH] = {};
  DriverIniPathByHandle(printer, path);
  if (printer) ClosePrinter(printer);
  if (!path[0]) return -1;
  // GetPrivateProfileIntW returns the default of -1 when the key is missing.
  return static_cast<int>(GetPrivateProfileIntW(section, key, -1, path));
}

int DrvModelFeatureHas(int kind, int id) {
  // Both build feature switches are on: 80-82 and 52-54 are in the sets.
  if (kind == kDrvKindCapability)
    return InRange(id, 1, 57) || InRange(id, 60, 67) || InRange(id, 69, 127) || InRange(id, 257, 272) ||
           InRange(id, 274, 282);
  // Status ids 37, 44, 263 and 80 to 256 are never offered.
  return InRange(id, 1, 36) || InRange(id, 38, 43) || InRange(id, 45, 79) || InRange(id, 257, 262) ||
         InRange(id, 264, 269);
}

void DrvBuildSupportedBitmaps(int level) {
  BYTE caps[kDrvApiIdBitmapBytes] = {};
  BYTE statuses[kDrvApiIdBitmapBytes] = {};
  // Both bitmaps are built in locals and copied under the lock, so a reader never sees a
  // half-built set.
  for (int id = 1; id <= 282; ++id) {
    const DrvCapRow* row = DrvFindCapRowAt(id, level);
    if (row && row->supported && DrvModelFeatureHas(kDrvKindCapability, id)) DrvBitmapSet(caps, id);
  }
  for (int id = 1; id <= 269; ++id) {
    const DrvStatusRow* row = DrvFindStatusRowAt(id, level);
    if (row && row->supported && DrvModelFeatureHas(kDrvKindStatus, id)) DrvBitmapSet(statuses, id);
  }
  std::lock_guard<std::mutex> hold(g_bitmapLock);
  memcpy(g_capBitmap, caps, sizeof(caps));
  memcpy(g_statusBitmap, statuses, sizeof(statuses));
}

int DrvIsIdSupported(int kind, int id) {
  // A capability found by the keyed-row lookup counts as supported without any bitmap check.
  if (kind == kDrvKindCapability && DrvFindCapKeyedRow(id)) return 1;
  // Ids outside 1..512 fall outside a 64-byte bitmap; id 1 is the 0x80 bit of byte 0, and id 9 is
  // the 0x80 bit of byte 1.
  if (id < 1 || id > kDrvApiIdBitmapBytes * 8) return 0;
  std::lock_guard<std::mutex> hold(g_bitmapLock);
  return DrvBitmapHas(kind == kDrvKindCapability ? g_capBitmap : g_statusBitmap, id);
}

void DrvCopySupportedBitmap(int kind, BYTE* out) {
  std::lock_guard<std::mutex> hold(g_bitmapLock);
  memcpy(out, kind == kDrvKindCapability ? g_capBitmap : g_statusBitmap, kDrvApiIdBitmapBytes);
}

// Stores the same start values the atomics are declared with and clears both bitmaps.
void DrvApiResetGlobals() {
  g_currentLevel.store(ZELM_API_LEVEL_DEFAULT);
  g_maximumLevel.store(ZELM_API_LEVEL_MAX);
  std::lock_guard<std::mutex> hold(g_bitmapLock);
  memset(g_capBitmap, 0, sizeof(g_capBitmap));
  memset(g_statusBitmap, 0, sizeof(g_statusBitmap));
}
