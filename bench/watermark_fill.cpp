// The edit tab's stored-watermark list filled from 32 stored watermarks
// (the tab waits for it), against 32 loads of a stored watermark measured in
// the same run: "watermark_fill_per_load" is the fill in units of those 32
// loads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "engine/engine_services.h"
#include "model/model_lookup.h"
#include "modules/watermark_window.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "store/user_stamps_sizes.h"
#include "zwin/controls.h"
#include "zwin/window.h"
#include "sample_printer.h"

namespace {

// This count sets both how many watermarks are saved in setup and how many are loaded in each
// Loads call.
constexpr int kStored = 32;

struct ListPage {
  SettingsContext* context = nullptr;
  PageRecord* page = nullptr;
  ControlRecord* list = nullptr;
  HWND owner = nullptr;

  // Aborts unless the context, page 1003 and control 2089 all exist. Each stored watermark is
  // written by setting item 117 to 1 and the text of control 2310, then saving it at index i. The
  // count is set once, after all 32 saves.
  ListPage() {
    static HANDLE printer = BenchSamplePrinter("watermarks", {true, true, true});
    context = SettingsContextCreateWithInfo(printer, printer, CTXK_UI, nullptr, nullptr);
    if (!context) std::abort();
    page = PageFind(context, 1003);
    if (!page) std::abort();
    BindDialogTables(context, page);
    list = ControlFindById(context, page, 2089);
    if (!list) std::abort();
    for (int i = 0; i < kStored; ++i) {
      ItemSetUi(context, 117, 1);
      ItemSetStringByControlId(context, 2310, u"Watermark");
      StampSaveByIndex(context, i);
    }
    StampCountSet(context, kStored);
    owner = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    page->window = owner;
    // The combo gets no control id (null menu); the list procedure reaches it through
    // list->window.
    list->window = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 200, owner, nullptr,
                                   nullptr, nullptr);
  }
  ~ListPage() {
    list->window = nullptr;
    page->window = nullptr;
    DestroyWindow(owner);
    SettingsContextDestroy(context, CTX_DESTROY);
  }
  void Fill() {
    // The list is emptied first, so every iteration fills it from nothing.
    SendMessageW(list->window, CB_RESETCONTENT, 0, 0);
    // WM_INITDIALOG is passed to the list procedure as a dialog's initialisation would be.
    WatermarkListProc(context, page, list, WM_INITDIALOG, 0, 0);
  }
  void Loads() {
    // The indexes 0 to 31 match the ones saved in the constructor.
    for (int i = 0; i < kStored; ++i) StampLoadByIndex(context, i);
  }
};

void BM_WatermarkFill(benchmark::State& state) {
  ListPage page;
  // Only Fill is timed; the 32 saves in the constructor are not.
  for (auto _ : state) page.Fill();
}
BENCHMARK(BM_WatermarkFill)->Unit(benchmark::kMillisecond);

void BM_WatermarkFillRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  ListPage page;
  double fill = 0, loads = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    page.Fill();
    auto t1 = Clock::now();
    page.Loads();
    auto t2 = Clock::now();
    fill += std::chrono::duration<double>(t1 - t0).count();
    loads += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["fill_us"] = benchmark::Counter(fill * 1e6 / state.iterations());
  state.counters["loads_us"] = benchmark::Counter(loads * 1e6 / state.iterations());
  // Reports 0 when no load time was measured. For example, fill 3 ms against loads of 1.5 ms gives
  // 2.0.
  state.counters["watermark_fill_per_load"] = benchmark::Counter(loads > 0 ? fill / loads : 0);
}
BENCHMARK(BM_WatermarkFillRatio)->Unit(benchmark::kMillisecond);

}  // namespace
