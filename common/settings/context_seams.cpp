// Simplest answers of the functions context creation needs from later work.
// Each body is replaced by the work that builds it; see docs/seams.md.
#include "settings/context_seams.h"

#include "services/memory.h"
#include "services/spooler_query.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/font_lists.h"
#include "zwin/files.h"

ItemAreas* DmCreateDefault(SettingsContext* context, int) {
  // seam: DmCreateDefault of the device-mode build fills the model defaults
  auto* areas = static_cast<ItemAreas*>(MemAlloc(sizeof(ItemAreas)));
  if (areas) DmWriteHeader(areas, context);
  return areas;
}

int DrvLoadSettingsAtOpen(SettingsContext*) {
  // seam: DrvLoadSettingsAtOpen of the item store loads the stored items
  return 1;
}

int DrvFreeFontTables(SettingsContext* context) {
  // seam: DrvFreeFontTables of the item store
  if (!context || !context->itemAreas || context->itemAreas == GetTemplateContext()->itemAreas) return 1;
  FontListsReleaseSlots(context->itemAreas);
  return 1;
}

int DrvLoadDefaultFontSubstTable(SettingsContext* context) {
  // seam: DrvLoadDefaultFontSubstTable of the item store reads the default table from printer data
  if (context && context->itemAreas && context->itemAreas != GetTemplateContext()->itemAreas) {
    FontListRelease(DmPointerSlotGet(context->itemAreas, 0));
    DmPointerSlotSet(context->itemAreas, 0, nullptr);
  }
  return 0;
}

int DrvReadItemByName(HANDLE, SettingsContext*, ItemRecord*) {
  // seam: DrvReadItemByName of the item store reads the item from printer data
  return 0;
}

DWORD JcLoadItemsFromPrinterData(SettingsContext*, DWORD) {
  // seam: JcLoadItemsFromPrinterData of the job-information client
  return 0;
}

DWORD JcStoreValues(SettingsContext*, DWORD) {
  // seam: JcStoreValues of the job-information client hands values to the plug-in
  return ERROR_MOD_NOT_FOUND;
}

DWORD DeviceFontEntrySize() { return sizeof(DeviceFontEntry); }

DWORD FontSubstEntrySize() { return sizeof(FontSubstEntry); }
