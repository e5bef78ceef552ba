// The status table (ids 1-79 and 257-269), its version and switch tables,
// the lookups and the two shared after-set checks.
#pragma once

#include "api/api_types.h"

constexpr int kDrvStatusFirstCount = 79;
constexpr int kDrvStatusSecondCount = 13;
constexpr int kDrvStatusRowCount = kDrvStatusFirstCount + kDrvStatusSecondCount;
extern const DrvStatusRow DrvStatusTable[kDrvStatusRowCount];

// Record size and lowest API level of one record version.
struct DrvStatusVersionRow {
  DWORD size;
  DWORD level;
};
static_assert(sizeof(DrvStatusVersionRow) == 8);
// Statuses whose record grew: the status and the first of its 1 + V rows.
struct DrvStatusVersionGroup {
  int status;
  int first;
};
constexpr int kDrvStatusVersionRowCount = 37;
constexpr int kDrvStatusVersionGroupCount = 11;
extern const DrvStatusVersionRow DrvStatusVersionTable[kDrvStatusVersionRowCount];
extern const DrvStatusVersionGroup g_drvStatusVersionGroups[kDrvStatusVersionGroupCount];

#pragma pack(push, 4)
struct DrvStatusSwitchRow {
  DWORD status;
  WORD item;
  DWORD flags;
};
#pragma pack(pop)
static_assert(sizeof(DrvStatusSwitchRow) == 12);
constexpr int kDrvStatusSwitchCount = 16;
extern const DrvStatusSwitchRow DrvStatusSwitchTable[kDrvStatusSwitchCount];

// The row of the id at a level, or null (ids 80-256 and above 269 never
// have one).
const DrvStatusRow* DrvFindStatusRowAt(int id, int level);
// The same at the current level; a test may swap one row's handlers.
const DrvStatusRow* DrvFindStatusRow(int id);
// The switch item of the status (first match in table order), or 0.
WORD DrvFindStatusSwitch(int id, const DrvStatusSwitchRow** row);
// The version row of a status for a record version: 0 reads 1, above the
// row's value version reads that version. Null for a status without
// versions, for a negative version, or without a status row.
const DrvStatusVersionRow* DrvStatusVersionLookup(int id, int version);

// Walks the statuses of the current level that have a supported row: ids
// 1..L1, then 257..L2. The next id after `id` (0 starts), or 0 at the end.
int DrvStatusWalkNext(int id);

int DrvCheckSetStatusAlways(SettingsContext* context, int id, void* record, BYTE* changed, int mode);
int DrvCheckSetStatusFeature(SettingsContext* context, int id, void* record, BYTE* changed, int mode);

// The set pipeline's core.
int DrvSetStatusCore(ZELMDRVHANDLE handle, int id, void* record, BYTE* changed, int mode);
int DrvGetStatusCore(ZELMDRVHANDLE handle, int id, void* record, int version);
