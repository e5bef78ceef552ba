// Stand-ins for module hooks and services that later work builds. Each gives
// the simplest answer its callers can live with (docs/seams.md).
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"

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

// seam: WatermarkActionHook of the watermark module (action 327)
int WatermarkActionHook(SettingsContext*, WORD, void*) { return 0; }

// seam: QualityActionHook of the print-quality module (actions 100-124, 308, 310, 311, 325)
int QualityActionHook(SettingsContext*, WORD, void*) { return 0; }

// seam: FreeSizeActionHook of the custom-paper-size module (actions 200-205)
int FreeSizeActionHook(SettingsContext*, WORD, void*) { return 0; }

// seam: ChapterActionHook of the covers-and-chapters module (actions 300-307)
int ChapterActionHook(SettingsContext*, WORD, void*) { return 0; }

// seam: PresetEventHook of the preset module
int PresetEventHook(SettingsContext*, UINT, void*, void*) { return 0; }

// seam: WatermarkEventHook of the watermark module
int WatermarkEventHook(SettingsContext*, UINT, void*, void*) { return 0; }

// seam: QualityEventHook of the print-quality module
int QualityEventHook(SettingsContext*, UINT, void*, void*) { return 0; }

// seam: FreeSizeEventHook of the custom-paper-size module
int FreeSizeEventHook(SettingsContext*, UINT, void*, void*) { return 0; }

// seam: FontSubstEventHook of the font-substitution module
int FontSubstEventHook(SettingsContext*, UINT, void*, void*) { return 0; }

// seam: LimitationEventHook of the setting-locks module
int LimitationEventHook(SettingsContext*, UINT, void*, void*) { return 0; }

// seam: PresetControlHook of the preset module's pages
INT_PTR PresetControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: WatermarkControlHook of the watermark module's pages
INT_PTR WatermarkControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: QualityControlHook of the print-quality module's pages
INT_PTR QualityControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: FreeSizeControlHook of the custom-paper-size module's pages
INT_PTR FreeSizeControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: ChapterControlHook of the covers-and-chapters module's pages
INT_PTR ChapterControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: OptionControlHook of the installed-options module's pages
INT_PTR OptionControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: FontSubstControlHook of the font-substitution module's pages
INT_PTR FontSubstControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: SummaryControlHook of the settings-summary module's pages
INT_PTR SummaryControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: LimitationControlHook of the setting-locks module's pages
INT_PTR LimitationControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: CommonControlHook of the common module's pages (CommonControlProc)
INT_PTR CommonControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
