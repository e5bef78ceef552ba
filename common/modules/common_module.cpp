// Common settings module: the judge item of copies and separation sheets,
// action 901 and the items whose empty ini value is applied.
#include "modules/setting_modules.h"

#include "model/mdl_cache.h"
#include "settings/item_access.h"
#include "zelm/library_kind.h"

int ItemAcceptsEmptyIniString(WORD item) { return item == 524 || item == 1112 ? 1 : 0; }

int IsCopiesBelowSeparationCycle(SettingsContext* context) {
  SHORT copies = static_cast<SHORT>(ItemGet(context, 12, nullptr));
  SHORT cycle = static_cast<SHORT>(ItemGet(context, 411, nullptr));
  return copies < cycle ? 1 : 0;
}

LONG CommonJudgeHook(SettingsContext* context, WORD item) {
  return item == 1404 ? IsCopiesBelowSeparationCycle(context) : 0;
}

void CommonCopiesToSeparationCycle(SettingsContext* context) {
  SHORT copies = static_cast<SHORT>(ItemGet(context, 12, nullptr));
  if (copies > 0) ItemSet(context, 411, static_cast<ULONGLONG>(copies));
}

int CommonActionHookNoUi(SettingsContext* context, WORD action, void*) {
  if (action != 901) return 0;
  CommonCopiesToSeparationCycle(context);
  return 1;
}

namespace {

// The model default of the record's item, as a raw value for a mapped
// pick-one item.
void CommonWriteModelDefault(SettingsContext* context, DevmodeItemEventArgs* args) {
  if (!args->record) return;
  WORD item = static_cast<WORD>(args->record->itemNumber);
  LONG value = MdlGetDefaultValue(item, context);
  bool mapped = args->record->mapBlock && args->record->mapBlock->valueMap;
  if (mapped && (MdlGetItemType(item, context) & 1) != 0) {
    value = static_cast<LONG>(ItemUiToRaw(context, args->record, static_cast<DWORD>(value)));
  }
  args->value = value;
}

}  // namespace

int CommonEventHookNoUi(SettingsContext* context, UINT event, void* argument, void*) {
  switch (event) {
    case 21:  // extended option data are queried too
      if (g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS) return 0;
      if (argument) *static_cast<DWORD*>(argument) = 1;
      return 1;
    case 30:  // resolutions whose first condition holds stay hidden
      if (argument) *static_cast<DWORD*>(argument) = 0;
      return 1;
    case 32:
      if (argument) CommonWriteModelDefault(context, static_cast<DevmodeItemEventArgs*>(argument));
      return 1;
    case 54:  // size class of the fit-paper question
      if (argument) *static_cast<ULONGLONG*>(argument) = 1;
      return 1;
    default:
      return 0;
  }
}
