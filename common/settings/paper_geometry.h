// Paper geometry and the device-mode fields that follow the private items:
// the source and destination page in dots of the destination resolution
// (items 40-45 and 47-52), the resolution items that follow dmPrintQuality,
// dmDuplex, dmMediaType, dmPaperLength and dmPaperWidth. Lengths inside the
// driver are 1/1200 inch; the device mode's paper fields are 0.1 mm.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

struct DriverDevmode;

// A custom side longer than this (1/1200 inch) does not fit dmPaperLength.
constexpr LONG kCustomSideLimit = 154771;
// Module event of the source geometry: a module may fill dmPaperLength and
// dmPaperWidth itself and set `handled`.
constexpr UINT kEventSrcPaperGeometry = 45;
constexpr UINT kEventChapterRecheck = 11;
constexpr UINT kEventModules13 = 13;

struct PaperGeometryEventArgs {
  DriverDevmode* devmode;
  DWORD handled;
};
static_assert(sizeof(PaperGeometryEventArgs) == 16);
static_assert(offsetof(PaperGeometryEventArgs, handled) == 8);

// The paper code named through the item's value map; the Oriented forms
// exchange width and length in landscape. Source: 1, or the validity of a
// standard paper that has no geometry. Destination: 1, or 0 when a standard
// paper has none.
int SetSrcPaperGeometry(LONG paper, WORD item, SettingsContext* context, DriverDevmode* devmode);
int SetSrcPaperGeometryOriented(LONG paper, WORD item, SettingsContext* context, DriverDevmode* devmode);
int SetDstPaperGeometry(LONG paper, WORD item, SettingsContext* context, DriverDevmode* devmode);
int SetDstPaperGeometryOriented(LONG paper, WORD item, SettingsContext* context, DriverDevmode* devmode);
// Items 40-45 from dmPaperLength and dmPaperWidth.
void SetSrcPaperGeometryFromPublic(DriverDevmode* devmode, SettingsContext* context);
// The largest page side the driver prints, in dots.
constexpr LONG kPageSideDotsMax = 32124;
// Geometry items that came with a caller's private part are derived values:
// they are computed again from the paper codes, and whatever is still outside
// (a side beyond 1..kPageSideDotsMax, a printable area past the paper, a
// negative offset) is corrected.
void CheckIncomingPaperGeometry(DriverDevmode* devmode, SettingsContext* context);

// Items 17, 38, 39 := dmPrintQuality, then the balance macro.
void SetResolutionItemsFromPrintQuality(DriverDevmode* devmode, SettingsContext* context);
// Items 39, 14, 17 := item 38.
void SyncResolutionItems(DriverDevmode* devmode, SettingsContext* context);
void SetPublicDuplex(DriverDevmode* devmode, SettingsContext* context);
void SetPublicMediaType(DriverDevmode* devmode, SettingsContext* context);

// The input tray of a custom paper: mode 0 the tray, mode 1 stores it into
// dmDefaultSource and answers 1, other modes 0; 0 for a standard paper.
LONG GetCustomPaperTray(SettingsContext* context, LONG paper, int mode);
int IsCollateSupported(SettingsContext* context);
// Restores the settings file of the selected user quality entry.
void ApplySelectedQualityFile(SettingsContext* context);
void NotifyChapterRecheck(SettingsContext* context);
void NotifyModulesEvent13(SettingsContext* context);

// ---------------------------------------------------------------------------
// Functions of later work (docs/seams.md).

// Custom paper sizes: the entry copied to the numbered items of its index,
// respectively to the edit items 915-919.
void FreeSizeEntryToNumberedItems(SettingsContext* context, int index);
void FreeSizeEntryToEditItems(SettingsContext* context, int index);
