// Functions the names, string and driver value services call that later work
// on this library will build. Their bodies in names_seams.cpp give the
// simplest answer a caller can live with until then.
#pragma once

#include "model/model_db.h"
#include "zwin/devmode.h"
#include "zwin/types.h"

// One custom paper size of the context's work area: entries 0 to 9 are the
// ten custom sizes, 10 belongs to paper code 256 and 11 to paper code 448.
struct FreeSizeEntry {
  char displayNameA[64];  // ANSI; entries 10 and 11: UTF-16 text of string 752/753
  char displayNameB[64];  // ANSI, the decorated string 109 + index
  char name[64];          // ANSI, the user's name of the size (63 bytes of text)
  LONG width;             // 1/1200 inch
  LONG length;            // 1/1200 inch
  WORD tray;
  WORD orientation;
};
static_assert(sizeof(FreeSizeEntry) == 204);
static_assert(offsetof(FreeSizeEntry, name) == 128);
static_assert(offsetof(FreeSizeEntry, width) == 192);
static_assert(offsetof(FreeSizeEntry, tray) == 200);

constexpr int kFreeSizeEntryCount = 12;

// The context's custom paper size of the index (0 to 11), or null.
FreeSizeEntry* FreeSizeEntryGet(SettingsContext* context, int index);

// dmSpecVersion as the device mode's size gives it: null 0; dmSize 188
// 0x0320, 212 0x0400, 220 0x0401; any other size its own dmSpecVersion.
WORD DmSpecVersionFromSize(const DEVMODEW* devmode);
