// A preset chosen in combo 2036 (the preset applied, the tabs' preset combos
// filled again from the settings ini, the page refreshed) against a plain
// combo choice on page 1002 in the same run. The counter
// "preset_choice_per_change" is how many plain choices one preset choice
// costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "modules/preset_window.h"
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "sample_printer.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"
#include "store/user_presets.h"
#include "zwin/controls.h"
#include "zwin/window.h"

namespace {

// Made on first call and kept for the process, so both benchmarks below build their tabs on the
// same printer handle.
HANDLE Printer() {
  static HANDLE printer = BenchSamplePrinter("preset", {true, true, true});
  return printer;
}

// The settings tabs bound, the preset combos of every tab and the first
// plain combo of page 1002 made as windows; three user presets.
struct Tabs {
  SettingsContext* context = nullptr;
  PageRecord* basic = nullptr;
  ControlRecord* preset = nullptr;
  ControlRecord* plain = nullptr;
  std::vector<HWND> owners;
  std::vector<ControlRecord*> made;
  WORD values[2] = {0, 0};

  // Window hooks are registered before the context is created. Presets are appended and saved
  // until the context counts four, which lets the check below require at least three rows in the
  // preset combo.
  explicit Tabs(HANDLE printer) {
    ZelmuiRegisterWindowHooks();
    context = SettingsContextCreateWithInfo(printer, printer, CTXK_UI, nullptr, nullptr);
    if (!context) std::abort();
    while (PresetCountGet(context) < 4) {
      WCHAR file[1025] = {};
      if (!PresetFileNameNew(context, file) || !PresetListAppend(context, file, u"Bench", u"")) std::abort();
      PresetSaveByIndex(context, PresetCountGet(context) - 1);
    }
    // Tabs whose page or combo the context lacks are skipped. Each bound page gets a hidden popup
    // owner as its window, so InitControl fills a real combo. Page 1002's pair becomes basic and
    // preset.
    for (const PresetTabRow& tab : g_presetTabRows) {
      PageRecord* page = ContextFindPage(context, tab.page);
      ControlRecord* combo = page ? PageFindControl(page, tab.combo) : nullptr;
      if (!combo) continue;
      BindDialogTables(context, page);
      HWND owner = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
      owners.push_back(owner);
      page->window = owner;
      combo->window = Combo(owner, combo->controlId);
      made.push_back(combo);
      InitControl(context, page, combo);
      if (tab.page == 1002) {
        basic = page;
        preset = combo;
      }
    }
    if (!basic || !preset) std::abort();
    // The plain control is the first combo of kind 43 or 48 on page 1002 with an item and option
    // node, excluding the preset combo. The loop condition stops at the first match.
    context->currentPage = 1002;
    for (WORD i = 0; i < basic->controlCount && !plain; ++i) {
      ControlRecord* c = &basic->controls[i];
      if ((c->kind == 43 || c->kind == 48) && c->item && c->optionNode && c != preset) plain = c;
    }
    if (!plain) std::abort();
    plain->window = Combo(basic->window, plain->controlId);
    made.push_back(plain);
    InitControl(context, basic, plain);
    // ChoosePlain uses rows 0 and 1 and ChoosePreset uses rows 1 and 2, so fewer rows than two and
    // three abort.
    if (SendMessageW(plain->window, CB_GETCOUNT, 0, 0) < 2 || SendMessageW(preset->window, CB_GETCOUNT, 0, 0) < 3)
      std::abort();
    for (int k = 0; k < 2; ++k)
      values[k] = static_cast<WORD>(SendMessageW(plain->window, CB_GETITEMDATA, static_cast<WPARAM>(k), 0));
  }
  // The control id goes in the HMENU slot, so the child's id equals controlId.
  static HWND Combo(HWND owner, WORD id) {
    return CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 200, owner,
                           reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
  }
  // Window pointers in the records are cleared before DestroyWindow, so no record holds a
  // destroyed handle while the context is destroyed.
  ~Tabs() {
    for (ControlRecord* c : made) c->window = nullptr;
    for (INT_PTR p = 0; p < context->pages->count; ++p) context->pages->rows[p].window = nullptr;
    for (HWND w : owners) DestroyWindow(w);
    SettingsContextDestroy(context, CTX_DESTROY);
    UcfRegisterWindowHooks(nullptr);
  }
  void ChoosePreset(int row) {
    SendMessageW(preset->window, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // Low word is the id, high word the notification; for id 2036 and CBN_SELCHANGE (1) this is
    // 2036 + 65536 = 67572.
    const WPARAM command = static_cast<WPARAM>(preset->controlId) | (static_cast<WPARAM>(CBN_SELCHANGE) << 16);
    UcfRunControlHooks(context, basic, preset, WM_COMMAND, command, 0);
  }
  void ChoosePlain(int k) {
    SendMessageW(plain->window, CB_SETCURSEL, static_cast<WPARAM>(k), 0);
    const WPARAM command = static_cast<WPARAM>(plain->controlId) | (static_cast<WPARAM>(CBN_SELCHANGE) << 16);
    // The page refresh is part of the timed plain choice, so both sides of the ratio end with a
    // refreshed page.
    ControlCommand(context, basic, plain, command, 0);
    RefreshPage(context, basic, 0);
  }
};

// Rows 1 and 2 alternate, so every iteration actually changes the selection.
void BM_PresetChoice(benchmark::State& state) {
  zelm::test::ResetProcessState();
  Tabs tabs(Printer());
  int row = 1;
  for (auto _ : state) {
    tabs.ChoosePreset(row);
    row = row == 1 ? 2 : 1;
  }
}
BENCHMARK(BM_PresetChoice);

// Elapsed time is used here, not processor time. k toggles between rows 0 and 1 of the plain
// combo.
void BM_PresetChoiceRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  zelm::test::ResetProcessState();
  Tabs tabs(Printer());
  double preset = 0, plain = 0;
  int row = 1, k = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    tabs.ChoosePreset(row);
    auto t1 = Clock::now();
    tabs.ChoosePlain(k);
    auto t2 = Clock::now();
    preset += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
    row = row == 1 ? 2 : 1;
    k ^= 1;
  }
  state.counters["preset_choice_us"] = benchmark::Counter(preset * 1e6 / state.iterations());
  state.counters["plain_choice_us"] = benchmark::Counter(plain * 1e6 / state.iterations());
  // Reports 0 rather than dividing by zero when the plain choices measured no time.
  state.counters["preset_choice_per_change"] = benchmark::Counter(plain > 0 ? preset / plain : 0);
}
BENCHMARK(BM_PresetChoiceRatio);

}  // namespace
