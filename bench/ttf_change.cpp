// The font-substitution list 2385 filled from 500 TrueType faces and one
// substitute chosen (the table rebuilt from the 500 lines), against 500
// substitute lookups measured in the same run: "ttf_change_per_lookup" is
// the fill and change in units of those 500 lookups.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/engine_services.h"
#include "model/model_lookup.h"
#include "modules/ttf_pages.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/private_fields.h"
#include "zwin/controls.h"
#include "zwin/machine.h"
#include "zwin/window.h"
#include "sample_printer.h"

namespace {

// Sets the face count for both the machine's font list and the lookup loop; Change selects index
// kFaces / 2, which is 250.
constexpr int kFaces = 500;

// Widens each ASCII character one to one, so i = 7 gives "Face 7", the same name in the profile
// list and in Lookups.
std::u16string FaceName(int i) {
  const std::string narrow = "Face " + std::to_string(i);
  return std::u16string(narrow.begin(), narrow.end());
}

struct TtfPage {
  SettingsContext* context = nullptr;
  PageRecord* page = nullptr;
  ControlRecord* faces = nullptr;
  ControlRecord* fonts = nullptr;
  HWND owner = nullptr;

  // The printer is installed once per process through the static, but each TtfPage rewrites the
  // machine's face list as "Face 0;Face 1;…;Face 499" before creating its context, so the context
  // sees all 500 faces.
  TtfPage() {
    static HANDLE printer = BenchSamplePrinter("ttf", {true, true, true});
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.fontFaces.clear();
    for (int i = 0; i < kFaces; ++i) profile.fontFaces += (i ? u";" : u"") + FaceName(i);
    zwin::SetMachineProfile(profile);
    context = SettingsContextCreateWithInfo(printer, printer, CTXK_UI, nullptr, nullptr);
    if (!context) std::abort();
    DmSetDefaultSettingsFlag(context, 1);
    page = PageFind(context, 1009);
    if (!page) std::abort();
    BindDialogTables(context, page);
    faces = ControlFindById(context, page, kSubstList);
    fonts = ControlFindById(context, page, kDeviceFontList);
    if (!faces || !fonts) std::abort();
    // The page and both list controls get real list-box windows under one popup owner, so the page
    // handler's list messages reach actual controls.
    owner = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    page->window = owner;
    faces->window = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | LBS_HASSTRINGS, 0, 0, 200, 200, owner,
                                    reinterpret_cast<HMENU>(kSubstList), nullptr, nullptr);
    fonts->window = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | LBS_HASSTRINGS, 0, 0, 200, 200, owner,
                                    reinterpret_cast<HMENU>(kDeviceFontList), nullptr, nullptr);
    TtfPageControl(context, page, fonts, WM_INITDIALOG, 0, 0);
  }
  // The records' window pointers are cleared first, because DestroyWindow on the owner also
  // destroys both child list boxes.
  ~TtfPage() {
    faces->window = nullptr;
    fonts->window = nullptr;
    page->window = nullptr;
    DestroyWindow(owner);
    SettingsContextDestroy(context, CTX_DESTROY);
  }
  // The list filled, face 250 given printer font 1.
  void Change() {
    // Re-running WM_INITDIALOG refills the substitution list, so every call pays the 500-line fill
    // and not only the selection change.
    TtfPageControl(context, page, faces, WM_INITDIALOG, 0, 0);
    SendMessageW(faces->window, LB_SETCURSEL, kFaces / 2, 0);
    SendMessageW(fonts->window, LB_SETCURSEL, 1, 0);
    // Builds a list-box notification by hand: LBN_SELCHANGE goes in the high word, the control id
    // in the low word, and the list's window in lParam.
    TtfPageControl(context, page, fonts, WM_COMMAND, (static_cast<WPARAM>(LBN_SELCHANGE) << 16) | kDeviceFontList,
                   reinterpret_cast<LPARAM>(fonts->window));
  }
  void Lookups() {
    WCHAR device[kFontNameChars + 1] = {};
    for (int i = 0; i < kFaces; ++i) benchmark::DoNotOptimize(LookupFontSubst(context, FaceName(i).c_str(), device));
  }
};

void BM_TtfChange(benchmark::State& state) {
  // The page is built before the loop, so setup and context creation stay out of the timing.
  TtfPage page;
  for (auto _ : state) page.Change();
}
BENCHMARK(BM_TtfChange)->Unit(benchmark::kMillisecond);

void BM_TtfChangeRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  TtfPage page;
  double change = 0, lookups = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    page.Change();
    auto t1 = Clock::now();
    page.Lookups();
    auto t2 = Clock::now();
    change += std::chrono::duration<double>(t1 - t0).count();
    lookups += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["change_us"] = benchmark::Counter(change * 1e6 / state.iterations());
  state.counters["lookups_us"] = benchmark::Counter(lookups * 1e6 / state.iterations());
  // Divides the change time by the time of 500 lookups from the same iterations, and reports 0 if
  // the lookups took no measurable time.
  state.counters["ttf_change_per_lookup"] = benchmark::Counter(lookups > 0 ? change / lookups : 0);
}
BENCHMARK(BM_TtfChangeRatio)->Unit(benchmark::kMillisecond);

}  // namespace
