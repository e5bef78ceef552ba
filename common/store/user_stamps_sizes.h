// User lists: the watermark list and the ten custom paper sizes of the
// settings ini (one section per entry, per display language), the driver
// ini's defaults of both, the work area's custom-size entries and their item
// copies, the size dialog's unit conversions, and a few small services of the
// same module (chapter limits, chapter-settings request, the host
// window-procedure reset).
#pragma once

#include "model/model_db.h"
#include "settings/free_size.h"
#include "zwin/types.h"

constexpr int kStampScratchIndex = 256;  // saved without counting it
// Entries 0-254 at most: a walk over the stored watermarks never trusts a
// larger "StampCount" from the settings ini.
constexpr int kStampWalkLimit = 255;
constexpr int kFreeSizeSlots = 10;
constexpr int kListSectionChars = 64;
constexpr DWORD kChangeGroupFreeSizes = 0x4000000;  // the entries are loaded

// Custom-size driver defaults (A4 in 1/1200 inch, tray 4, portrait).
constexpr LONG kFreeSizeDefaultWidth = 9921;
constexpr LONG kFreeSizeDefaultLength = 14031;
constexpr WORD kFreeSizeDefaultTray = 4;
constexpr WORD kFreeSizeDefaultOrientation = 1;

// ---------------------------------------------------------------------------
// Watermarks. Section names go into a buffer of kListSectionChars characters.

WCHAR* StampSectionFormat(WCHAR* buffer, int index, int unused, SettingsContext* context);
int StampCountGet(SettingsContext* context);
int StampCountSet(SettingsContext* context, int count);
int StampLoadSection(SettingsContext* context, const WCHAR* section);
// Also sets item 118 to the index.
int StampLoadByIndex(SettingsContext* context, int index);
int StampSaveSection(SettingsContext* context, const WCHAR* section);
// Raises "StampCount" past the index (not for the scratch index 256).
int StampSaveByIndex(SettingsContext* context, int index);
// Moves the following entries one place down; the old last section stays.
int StampDeleteByIndex(SettingsContext* context, int index);
// Loads and saves every counted entry again (the device mode is kept).
int StampListReload(SettingsContext* context);
// The selected watermark reloaded while the watermark is on.
int StampReloadSelected(SettingsContext* context);
int StampCountGetFromDriver(SettingsContext* context);
int StampLoadSectionFromDriver(SettingsContext* context, const WCHAR* section);
int StampLoadByIndexFromDriver(SettingsContext* context, int index);
int StampCountGetFromFile(const WCHAR* path, SettingsContext* context);
int StampLoadSectionFromFile(const WCHAR* path, const WCHAR* section, SettingsContext* context);
int StampLoadByIndexFromFile(const WCHAR* path, int index, SettingsContext* context);

// ---------------------------------------------------------------------------
// Custom paper sizes.

int FreeSizeCount(SettingsContext* context);
WCHAR* FreeSizeSectionFormat(WCHAR* buffer, int index, int unused, SettingsContext* context);
// "FreeSizeCount" of the driver ini: anything but 10 counts as 0.
int FreeSizeCountGetFromDriver(SettingsContext* context);
int FreeSizeCountSet(SettingsContext* context, int count);
// Items 915-919 from the section (zeroed first), then the numbered items.
int FreeSizeLoadSection(SettingsContext* context, const WCHAR* section);
int FreeSizeLoadByIndex(SettingsContext* context, int index);
// Items 920-924 zeroed and restored with the source-item transfer.
int FreeSizeLoadSectionToSource(SettingsContext* context, const WCHAR* section);
int FreeSizeLoadByIndexToSource(SettingsContext* context, int index);
// Items 915-919 saved as the section, then the numbered items.
int FreeSizeSaveSection(SettingsContext* context, const WCHAR* section);
int FreeSizeSaveByIndex(SettingsContext* context, int index);
// Items 915-919 from the driver ini; 918 and 919 keep their values when the
// section lacks their keys.
int FreeSizeLoadSectionFromDriver(SettingsContext* context, const WCHAR* section);
int FreeSizeLoadByIndexFromDriver(SettingsContext* context, int index);
// Items 915-919 zeroed and restored from a section of another file (a bundle).
int FreeSizeLoadSectionFromFile(const WCHAR* path, const WCHAR* section, SettingsContext* context);
// The ten entries from the string resources and the driver ini.
void FreeSizeLoadDefaults(SettingsContext* context);
// FreeSizeListLoadOnce is declared with the entries (settings/free_size.h).
int FreeSizeListSave(SettingsContext* context);
int FreeSizeListReload(SettingsContext* context);

// Entry <-> items. Edit items 915-919, source items 920-924, the numbered
// items 1118 + 4 * index .. 1121 + 4 * index.
void FreeSizeEntryToEditItems(SettingsContext* context, int index);
void FreeSizeEntryToSourceItems(SettingsContext* context, int index);
void FreeSizeEditItemsToEntry(SettingsContext* context, int index);
void FreeSizeSourceItemsToEntry(SettingsContext* context, int index);
void FreeSizeEntryToNumberedItems(SettingsContext* context, int index);
// The entry index whose section name is the one given (0 when none, and
// nothing copied); items 916-919 go to that entry's numbered items.
int FreeSizeSectionToNumberedItems(SettingsContext* context, const WCHAR* section);
int FreeSizeSlotCount(SettingsContext* context);
int FreeSizePaperTableCount(SettingsContext* context);
// The size of a custom paper code (384-393, 256, 448) in 1/1200 inch from
// its entry refreshed from the edit items (throughEditItems) or the entry as
// it stands; 1, or 0 with 0 x 0 for another code.
int FreeSizeEntryExtent(SettingsContext* context, LONG paperCode, BOOL throughEditItems, SIZE* extent);

// Item 8 is the user paper 256 and the display unit is inch / millimetre.
int IsUserPaperInch(SettingsContext* context);
int IsUserPaperMm(SettingsContext* context);
UINT InchHundredthsToMmTenths(UINT value);
UINT MmTenthsToInchHundredths(UINT value);

// ---------------------------------------------------------------------------
// Other services.

// Module event 12: the covers-and-chapters module loads its chapter list once;
// the answer is preset to 1.
constexpr UINT kModuleEventChapterLoad = 12;
struct ChapterLoadEventArgs {
  ULONGLONG answer;
};
static_assert(sizeof(ChapterLoadEventArgs) == 8);

// Items 994 and 995 from the printer's section of the settings ini.
int ChapterMaxLoad(SettingsContext* context);
// Module event 12 with the answer preset to 1; the answer.
int ChapterSettingsEnsureLoaded(SettingsContext* context);
const WCHAR* PrinterNameGetAlias(SettingsContext* context);
// The main-window classes of the drawing hosts that need it.
inline constexpr const char16_t* kHostCompatClasses[] = {u"CorelDRAW 8.0", u"CorelDRAW 9.0"};
// Puts the children of the window back on their class procedures when one
// drawing host's main window is up.
void HostCompatResetWndProcs(SettingsContext* context, HWND window);
void EmptyContextHook(SettingsContext* context, int value);
