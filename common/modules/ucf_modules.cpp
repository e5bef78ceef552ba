// The module tables of the three libraries, the context's copy of the rows
// and the dispatchers over it.
#include "modules/ucf_modules.h"
#include "modules/window_hooks.h"

#include <cstring>

#include "modules/setting_modules.h"
#include "settings/build_switches.h"
#include "services/memory.h"
#include "settings/settings_hooks.h"
#include "settings/setup_services.h"
#include "settings/context.h"
#include "store/user_presets.h"
#include "zelm/library_kind.h"

namespace {

constexpr UINT kEventInit = 1;
constexpr UINT kEventFree = 2;
constexpr ULONGLONG kChapterPrivateSize = 8;

// The rows in broadcast order: presets, watermarks, print quality and colour
// matching, custom paper size, covers and chapters, installed options, font
// substitution, settings summary, setting locks, common settings.
//
// Printer-interface library. Its window hooks (window_hooks.h) replace the
// control hooks it registers at process attach. Every row but 2 (print
// quality) has its control hooks only as window halves: the library's.
const UcfModule kUiRows[kUcfModuleCount] = {
    {0, nullptr, NullActionHook, NullControlHook, PresetEventHook},
    {0, nullptr, WatermarkActionHook, NullControlHook, WatermarkEventHook},
    {0, nullptr, QualityActionHook, QualityControlHook, QualityEventHook},
    {0, nullptr, FreeSizeActionHook, NullControlHook, FreeSizeEventHook},
    {kChapterPrivateSize, nullptr, ChapterActionHook, NullControlHook, ChapterEventHook},
    {0, nullptr, NullActionHook, NullControlHook, NullEventHook},
    {0, nullptr, NullActionHook, NullControlHook, TtfEventHook},
    {0, nullptr, NullActionHook, NullControlHook, NullEventHook},
    {0, nullptr, LimitationActionHook, NullControlHook, LimitationEventHook},
    {0, nullptr, CommonActionHook, NullControlHook, CommonEventHook},
};

// Exclusion and graphics libraries: no control hook does anything there.
// Where the two differ (row 3 event 47, row 4 events 10 and 11, row 9 events
// 17 and 21) and where the print-quality row handles only its list actions,
// the hook asks the library-kind constant.
const UcfModule kNoUiRows[kUcfModuleCount] = {
    {0, nullptr, NullActionHook, NullControlHook, PresetEventHookNoUi},
    {0, nullptr, WatermarkActionHook, NullControlHook, PresetEventHookNoUi},
    {0, nullptr, QualityActionHook, NullControlHook, QualityEventHook},
    {0, nullptr, FreeSizeActionHookNoUi, NullControlHook, FreeSizeEventHook},
    {kChapterPrivateSize, nullptr, ChapterActionHook, NullControlHook, ChapterEventHook},
    {0, nullptr, NullActionHook, NullControlHook, NullEventHook},
    {0, nullptr, NullActionHook, NullControlHook, TtfEventHook},
    {0, nullptr, NullActionHook, NullControlHook, NullEventHook},
    {0, nullptr, LimitationActionHookNoUi, NullControlHook, LimitationEventHookNoUi},
    {0, nullptr, CommonActionHookNoUi, NullControlHook, CommonEventHookNoUi},
};

UcfModuleInstances* InstancesOf(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  UcfModuleInstances* instances = &context->workArea->modules;
  return instances->rows ? instances : nullptr;
}

void FreeRows(UcfModule* rows, DWORD count) {
  if (!rows) return;
  for (DWORD i = 0; i < count; ++i) MemFree(rows[i].privateData);
  MemFree(rows);
}

// A copy of the rows with zeroed private blocks; null when memory is short
// (nothing of it left behind).
UcfModule* CopyRows(const UcfModule* source, DWORD count) {
  auto* rows = static_cast<UcfModule*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(UcfModule)));
  if (!rows) return nullptr;
  std::memcpy(rows, source, static_cast<SIZE_T>(count) * sizeof(UcfModule));
  bool ok = true;
  for (DWORD i = 0; i < count; ++i) {
    rows[i].privateData = nullptr;
    if (ok && rows[i].privateSize > 0) {
      rows[i].privateData = MemAlloc(static_cast<SIZE_T>(rows[i].privateSize));
      ok = rows[i].privateData != nullptr;
    }
  }
  if (!ok) {
    FreeRows(rows, count);
    return nullptr;
  }
  return rows;
}

}  // namespace

const UcfModuleTable g_ucfModuleTableUi = {kUiRows, kUcfModuleCount};
const UcfModuleTable g_ucfModuleTableExclusion = {kNoUiRows, kUcfModuleCount};
const UcfModuleTable g_ucfModuleTableGraphics = {kNoUiRows, kUcfModuleCount};

const UcfModule* GetUcfModuleTable(DWORD* count) {
  const UcfModuleTable* table = &g_ucfModuleTableUi;
  if (g_zelmLibraryKind == ZELM_LIBRARY_EXCLUSION) table = &g_ucfModuleTableExclusion;
  if (g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS) table = &g_ucfModuleTableGraphics;
  if (count) *count = table->count;
  return table->rows;
}

// ---------------------------------------------------------------------------
// Instances.

int UcfModulesInit(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  ContextWorkArea* work = context->workArea;
  work->chapterList = nullptr;
  work->chapterListLoaded = 0;
  work->presetDeviceSnapshot = nullptr;
  work->controlTextId = 0;
  work->evaluatorNesting = 0;
  PresetCache(context, nullptr, kPresetCacheReset);
  DWORD count = 0;
  const UcfModule* table = GetUcfModuleTable(&count);
  // A row whose private block is missing would be handed null by every
  // dispatch: the context is not made at all then.
  UcfModule* rows = CopyRows(table, count);
  if (!rows) return 0;
  work->modules.rows = rows;
  work->modules.count = count;
  UcfNotifyModules(context, kEventInit, nullptr);
  return 1;
}

void UcfModulesFree(SettingsContext* context) {
  if (!context || !context->workArea) return;
  ContextWorkArea* work = context->workArea;
  MemFree(work->chapterList);
  work->chapterList = nullptr;
  work->chapterListLoaded = 0;
  MemFree(work->presetDeviceSnapshot);
  work->presetDeviceSnapshot = nullptr;
  PresetCache(context, nullptr, kPresetCacheClear);
  UcfModuleInstances* instances = InstancesOf(context);
  if (!instances) return;
  UcfNotifyModules(context, kEventFree, nullptr);
  FreeRows(instances->rows, instances->count);
  instances->rows = nullptr;
  instances->count = 0;
}

// ---------------------------------------------------------------------------
// Dispatchers.

void UcfRunActionHooks(SettingsContext* context, WORD action) {
  UcfModuleInstances* instances = InstancesOf(context);
  if (!instances) return;
  for (DWORD i = 0; i < instances->count; ++i) {
    const UcfModule& row = instances->rows[i];
    if (row.actionHook && row.actionHook(context, action, row.privateData)) return;
  }
}

INT_PTR UcfRunControlHooks(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (g_ucfWindowHooks.firstLink) answer = g_ucfWindowHooks.firstLink(context, page, control, message, wParam, lParam);
  if (answer) return answer;
  UcfModuleInstances* instances = InstancesOf(context);
  if (!instances) return 0;
  for (DWORD i = 0; i < instances->count; ++i) {
    const UcfModule& row = instances->rows[i];
    UcfControlHook hook = i < kUcfModuleCount && g_ucfWindowHooks.rowControl[i] ? g_ucfWindowHooks.rowControl[i]
                                                                                 : row.controlHook;
    if (!hook) continue;
    answer = hook(context, page, control, message, wParam, lParam, row.privateData);
    if (answer) return answer;
  }
  return 0;
}

void UcfNotifyModules(SettingsContext* context, UINT event, void* argument) {
  UcfModuleInstances* instances = InstancesOf(context);
  if (!instances) return;
  for (DWORD i = 0; i < instances->count; ++i) {
    const UcfModule& row = instances->rows[i];
    if (row.eventHook && row.eventHook(context, event, argument, row.privateData)) return;
  }
}

LONG EvalUcfJudgeHook(SettingsContext* context, WORD item) {
  if (item >= 1292 && item <= 1307) return QualityJudgeHook(context, item);
  if (item >= 1404 && item <= 1419) return CommonJudgeHook(context, item);
  return 0;
}

int FetchServerConfigByFeature(UINT feature, SettingsContext* context) {
  if ((feature != 0 && feature != 7) || !IsFeatureBitOn(feature)) return 0;
  return feature == 0 ? up::DrvFetchServerConfigIfNew(context) : up::DrvFetchServerConfigExIfNew(context);
}

int NullActionHook(SettingsContext*, WORD, void*) { return 0; }

int NullEventHook(SettingsContext*, UINT, void*, void*) { return 0; }

INT_PTR NullControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

int PresetEventHookNoUi(SettingsContext*, UINT, void*, void*) { return 0; }
