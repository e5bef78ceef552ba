// Common settings module: the judge item of copies and separation sheets,
// action 901 and the items whose empty ini value is applied.
#include "modules/setting_modules.h"

#include "settings/item_access.h"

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
