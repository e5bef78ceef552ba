// Stand-ins for the module framework's broadcasts and for module hooks that
// later work builds. Each gives the simplest answer its callers can live with.
#include "modules/setting_modules.h"
#include "settings/item_seams.h"

// seam: UcfRunActionHooks of the setting-module framework (module table in order)
void UcfRunActionHooks(SettingsContext*, WORD) {}

// seam: UcfNotifyModules of the setting-module framework; only the common module's answer to event 54
void UcfNotifyModules(SettingsContext*, UINT event, void* argument) {
  // The common module answers size class 1 to the fit-paper question.
  if (event == 54 && argument) *static_cast<ULONGLONG*>(argument) = 1;
}

// seam: PresetListAppend of the preset module writes the settings ini's preset list
int PresetListAppend(SettingsContext*, const WCHAR*, const WCHAR*, const WCHAR*) { return 0; }

// seam: QualityJudgeHook of the colour-matching module (judge items 1292-1294)
LONG QualityJudgeHook(SettingsContext*, WORD) { return 0; }

// seam: ChapterEventHook of the covers-and-chapters module; only events 4 and 5
int ChapterEventHook(SettingsContext*, UINT event, void* argument, void*) {
  if ((event != 4 && event != 5) || !argument) return 0;
  ChapterItemEventArgs* args = static_cast<ChapterItemEventArgs*>(argument);
  ULONG_PTR item = args->record ? args->record->itemNumber : 0;
  if (item >= 996 && item <= 1009) return 0;
  args->answer = 1;
  return 1;
}
