// User lists: watermarks and custom paper sizes.
#include "store/user_stamps_sizes.h"

WCHAR* StampSectionFormat(WCHAR* buffer, int, int, SettingsContext*) {
  if (buffer) buffer[0] = 0;
  return buffer;
}
int StampCountSet(SettingsContext*, int) { return 0; }
int StampLoadSection(SettingsContext*, const WCHAR*) { return 0; }
int StampSaveSection(SettingsContext*, const WCHAR*) { return 0; }
int StampDeleteByIndex(SettingsContext*, int) { return 0; }
int StampListReload(SettingsContext*) { return 0; }
int StampReloadSelected(SettingsContext*) { return 0; }
int StampCountGetFromDriver(SettingsContext*) { return 0; }
int StampLoadSectionFromDriver(SettingsContext*, const WCHAR*) { return 0; }
int StampLoadByIndexFromDriver(SettingsContext*, int) { return 0; }
int StampCountGetFromFile(const WCHAR*, SettingsContext*) { return 0; }
int StampLoadSectionFromFile(const WCHAR*, const WCHAR*, SettingsContext*) { return 0; }
int StampLoadByIndexFromFile(const WCHAR*, int, SettingsContext*) { return 0; }
int FreeSizeCount(SettingsContext*) { return kFreeSizeSlots; }
WCHAR* FreeSizeSectionFormat(WCHAR* buffer, int, int, SettingsContext*) {
  if (buffer) buffer[0] = 0;
  return buffer;
}
int FreeSizeCountGetFromDriver(SettingsContext*) { return 0; }
int FreeSizeCountSet(SettingsContext*, int) { return 0; }
int FreeSizeLoadSection(SettingsContext*, const WCHAR*) { return 0; }
int FreeSizeLoadSectionToSource(SettingsContext*, const WCHAR*) { return 0; }
int FreeSizeLoadByIndexToSource(SettingsContext*, int) { return 0; }
int FreeSizeSaveSection(SettingsContext*, const WCHAR*) { return 0; }
int FreeSizeLoadSectionFromDriver(SettingsContext*, const WCHAR*) { return 0; }
int FreeSizeLoadByIndexFromDriver(SettingsContext*, int) { return 0; }
void FreeSizeLoadDefaults(SettingsContext*) {}
int FreeSizeListSave(SettingsContext*) { return 0; }
int FreeSizeListReload(SettingsContext*) { return 0; }
int FreeSizeSectionToNumberedItems(SettingsContext*, const WCHAR*) { return 0; }
int FreeSizeSlotCount(SettingsContext*) { return kFreeSizeSlots; }
int FreeSizePaperTableCount(SettingsContext*) { return kFreeSizePaperCount; }
int IsUserPaperInch(SettingsContext*) { return 0; }
int IsUserPaperMm(SettingsContext*) { return 0; }
UINT InchHundredthsToMmTenths(UINT) { return 0; }
UINT MmTenthsToInchHundredths(UINT) { return 0; }
int ChapterMaxLoad(SettingsContext*) { return 0; }
const WCHAR* PrinterNameGetAlias(SettingsContext*) { return nullptr; }
void HostCompatResetWndProcs(SettingsContext*, HWND) {}
void EmptyContextHook(SettingsContext*, int) {}
