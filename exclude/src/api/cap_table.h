// The capability table and its lookups: ids 1-127 (first array), 257-282
// (second array) and the keyed row 0x30000.
#pragma once

#include "api/api_types.h"

constexpr int kDrvCapFirstCount = 127;
constexpr int kDrvCapSecondCount = 26;
constexpr int kDrvCapKeyedCount = 1;
extern const DrvCapRow DrvCapTableFirst[kDrvCapFirstCount];
extern const DrvCapRow DrvCapTableSecond[kDrvCapSecondCount];
extern const DrvCapRow DrvCapTableKeyed[kDrvCapKeyedCount];

// The row of the id at a level (limits of that level), or null.
const DrvCapRow* DrvFindCapRowAt(int id, int level);
// The same at the current level; a test may swap one row's handlers.
const DrvCapRow* DrvFindCapRow(int id);
// The keyed row of the id, or null.
const DrvCapRow* DrvFindCapKeyedRow(int id);

// Capability id 0: the status ids of the current level as a bitmap, 32
// bytes below level 6, else 64. The byte count; with no buffer nothing is
// written.
int DrvSupportedStatusBitmap(void* buffer);
int DrvGetCapsCore(ZELMDRVHANDLE handle, int id, void* buffer);
int DrvCallCapHandler(ZELMDRVHANDLE handle, int id, void* buffer);

// The bundle (ids 0x80000001 and 0x80000002).
int DrvGetAllCaps(ZELMDRVHANDLE handle, void* buffer);
int DrvFreeAllCaps(ZELMDRVHANDLE handle, void* buffer);

// Predicates of the gates.
int DrvIsItemVisible(SettingsContext* context, WORD item);
int DrvIsTerminalServerSession(SettingsContext* context);
