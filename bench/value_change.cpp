// A combo choice on page 1002 stored through the value change and shown by
// the page's refresh, against a cold context open in the same run. The
// counter "change_per_context" is how many choices one cold open costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine_services.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"
#include "zwin/controls.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"
#include "sample_printer.h"
#include "zwin/window.h"

namespace {

// The printer is created once per process by the static local and shared by both benchmarks, so
// its setup never falls inside a timed loop.
HANDLE Printer() {
  static HANDLE printer = BenchSamplePrinter("change", {true, true, true});
  return printer;
}

// A cold open is a new UI-kind settings context with the printer handle passed in both handle
// slots; the caller must free it with SettingsContextDestroy.
SettingsContext* Cold(HANDLE printer) {
  return SettingsContextCreateWithInfo(printer, printer, CTXK_UI, nullptr, nullptr);
}

// Page 1002 bound, its first combo made as a window and filled.
struct ComboPage {
  SettingsContext* context = nullptr;
  PageRecord* page = nullptr;
  ControlRecord* combo = nullptr;
  HWND owner = nullptr;
  WORD values[2] = {0, 0};

  // Aborts rather than measuring nothing when the context fails, page 1002 is missing, no combo
  // control qualifies, or the filled combo holds fewer than two entries. The dialog tables are
  // bound and currentPage is set before the windows exist and InitControl fills the combo.
  explicit ComboPage(HANDLE printer) {
    context = Cold(printer);
    if (!context) std::abort();
    // The loop does not break, so if two rows carry page id 1002 the last one is used.
    for (INT_PTR p = 0; p < context->pages->count; ++p)
      if (context->pages->rows[p].pageId == 1002) page = &context->pages->rows[p];
    if (!page) std::abort();
    BindDialogTables(context, page);
    context->currentPage = 1002;
    owner = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    page->window = owner;
    for (WORD i = 0; i < page->controlCount && !combo; ++i) {
      ControlRecord* c = &page->controls[i];
      if ((c->kind == 43 || c->kind == 48) && c->item && c->optionNode) combo = c;
    }
    if (!combo) std::abort();
    // The control id is passed as the child window's menu identifier, so the window's id matches
    // the controlId sent in the CBN_SELCHANGE command.
    combo->window = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 200, owner,
                                    reinterpret_cast<HMENU>(static_cast<LONG_PTR>(combo->controlId)), nullptr, nullptr);
    InitControl(context, page, combo);
    if (SendMessageW(combo->window, CB_GETCOUNT, 0, 0) < 2) std::abort();
    for (int k = 0; k < 2; ++k)
      values[k] = static_cast<WORD>(SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(k), 0));
  }
  // The record fields are cleared before the owner is destroyed, so the records keep no handles to
  // destroyed windows. DestroyWindow on the owner also destroys the child combo.
  ~ComboPage() {
    combo->window = nullptr;
    page->window = nullptr;
    DestroyWindow(owner);
    SettingsContextDestroy(context, CTX_DESTROY);
  }
  // This mimics a user choice: the selection is set, then the change notification is passed as a
  // dialog would pack it (control id in the low word, CBN_SELCHANGE in the high word), and then
  // the page is refreshed.
  void Choose(int k) {
    SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(k), 0);
    ControlCommand(context, page, combo, MAKELONG(combo->controlId, CBN_SELCHANGE), 0);
    RefreshPage(context, page, 0);
  }
};

void BM_ComboChoice(benchmark::State& state) {
  zelm::test::ResetProcessState();
  ComboPage page(Printer());
  int k = 0;
  for (auto _ : state) {
    page.Choose(k);
    // Alternating between entries 0 and 1 makes every iteration a real change rather than choosing
    // the same entry again.
    k ^= 1;
  }
}
BENCHMARK(BM_ComboChoice);

void BM_ValueChangeRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  HANDLE printer = Printer();
  zelm::test::ResetProcessState();
  ComboPage page(printer);
  double change = 0, cold = 0;
  int k = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    page.Choose(k);
    auto t1 = Clock::now();
    SettingsContext* context = Cold(printer);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(context);
    // Destruction of the cold context falls after t2, so only the open is timed.
    SettingsContextDestroy(context, CTX_DESTROY);
    change += std::chrono::duration<double>(t1 - t0).count();
    cold += std::chrono::duration<double>(t2 - t1).count();
    k ^= 1;
  }
  // Totals are kept in seconds. Multiplying by 1e6 and dividing by the iteration count gives
  // microseconds per iteration; for example, 0.004 s over 200 iterations gives 20.
  state.counters["change_us"] = benchmark::Counter(change * 1e6 / state.iterations());
  state.counters["context_us"] = benchmark::Counter(cold * 1e6 / state.iterations());
  // The guard reports 0 when no cold time was measured. For example, change 0.004 s and cold 0.4 s
  // give 0.01.
  state.counters["change_per_context"] = benchmark::Counter(cold > 0 ? change / cold : 0);
}
BENCHMARK(BM_ValueChangeRatio);

}  // namespace
