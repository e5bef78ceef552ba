// Records of the application API shared by its parts: the 64-byte row of the
// capability and status tables, the handler contracts and the per-instance
// state behind the context's work area.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "services/ini_journal.h"
#include "zelmexc.h"
#include "zwin/types.h"

typedef int (*DrvCapHandler)(SettingsContext* context, int id, void* buffer);
typedef int (*DrvStatusSetHandler)(SettingsContext* context, int id, void* record, BYTE* changed, int mode);
typedef int (*DrvStatusGetHandler)(SettingsContext* context, int id, void* record, int version);

// One row of either table. A capability row uses its handler and gate item;
// a status row its main item, three handlers and related items.
struct DrvCapRow {
  DWORD id;
  DWORD supported;
  DWORD version;
  DWORD item;                    // capability: gate item; status: main item
  DrvCapHandler handler;         // capability rows only
  DrvStatusSetHandler set;       // status rows only
  DrvStatusSetHandler afterSet;  // status rows only
  DrvStatusGetHandler get;       // status rows only
  WORD items[8];                 // status: related items, up to the first 0
};
typedef DrvCapRow DrvStatusRow;
static_assert(sizeof(DrvCapRow) == 64);
static_assert(offsetof(DrvCapRow, item) == 12);
static_assert(offsetof(DrvCapRow, handler) == 16);
static_assert(offsetof(DrvCapRow, get) == 40);
static_assert(offsetof(DrvCapRow, items) == 48);

// The instance's state, reached through the context's work area.
struct DrvApiState {
  BYTE* availability;        // availabilityRows x 64 bytes, zero-filled
  ItemAreas* qualityCopy;    // copy of the item areas taken at open
  int lastError;
  int chapterIndex;
  int availabilityRows;      // capacity of the availability table
  // Lookup tables: the load-share rows this instance's model offers, marked
  // when the instance opens.
  DWORD loadShareOffered[6];
  // Set pipeline: what the call in progress wrote to a store, so a failed
  // call writes exactly that back from the restored settings; a refused
  // write-back stays pending until the next call.
  int journalOpen;
  int journalCount;
  int journalArea3;
  int journalPending;
  DWORD journal[16];  // (kind << 16) | item
  // The keys the call wrote to the settings ini and the file as it was
  // before, so a failed call puts back those keys.
  IniJournal* iniJournal;
};

constexpr int kDrvApiIdBitmapBytes = 64;
constexpr int kDrvAvailabilityRowBytes = 64;
