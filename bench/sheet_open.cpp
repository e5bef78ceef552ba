// Opening the document sheet of the sample printer as an application does
// (DocumentPropertiesW with DM_PROMPT | DM_COPY, through the common UI) up
// to its first page's layout pass and refresh, then Cancel, against a cold
// settings context (SettingsContextCreateWithInfo after the caches were
// emptied), both in one run; the printer sheet the same way. The counters
// sheet_per_context and printer_sheet_per_context are the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sample_printer.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "zwin/machine.h"
#include "zwin/printui.h"
#include "zwin/sheets.h"
#include "zwin/spooler.h"
#include "zwin/window.h"

namespace {

using Clock = std::chrono::steady_clock;

HANDLE Printer() {
  static HANDLE printer = BenchSamplePrinter("sheet", {true, false, false});
  return printer;
}

// The sheet's loop goes idle once the first page's layout pass and refresh
// ran: then Cancel.
bool PressCancel(HWND sheet, void* pressed) {
  if (*static_cast<bool*>(pressed)) return false;
  *static_cast<bool*>(pressed) = true;
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  return true;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double ColdContext(HANDLE printer) {
  zelm::test::ResetProcessState();
  auto t0 = Clock::now();
  SettingsContext* context = SettingsContextCreateWithInfo(printer, printer, CTXK_UI, nullptr, nullptr);
  auto t1 = Clock::now();
  if (!context) std::abort();
  SettingsContextDestroy(context, CTX_DESTROY);
  return Seconds(t0, t1);
}

void Measure(benchmark::State& state, bool device, const char* ratioName) {
  HANDLE printer = Printer();
  std::u16string name = ZP_PRINTER_NAME;
  std::vector<BYTE> out(65536, 0);
  double sheet = 0, context = 0;
  for (auto _ : state) {
    bool pressed = false;
    zwin::test::SetIdleHandler(&PressCancel, &pressed);
    auto t0 = Clock::now();
    LONG r = device ? (PrinterPropertiesW(nullptr, printer) ? 1 : 0)
                    : DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                          nullptr, DM_PROMPT | DM_COPY);
    auto t1 = Clock::now();
    zwin::test::SetIdleHandler(nullptr, nullptr);
    if (!pressed || (!device && r != IDCANCEL)) state.SkipWithError("the sheet did not open");
    sheet += Seconds(t0, t1);
    context += ColdContext(printer);
  }
  state.counters["sheet_us"] = benchmark::Counter(sheet * 1e6 / state.iterations());
  state.counters["context_us"] = benchmark::Counter(context * 1e6 / state.iterations());
  state.counters[ratioName] = benchmark::Counter(context > 0 ? sheet / context : 0);
}

void BM_DocumentSheetPerContext(benchmark::State& state) { Measure(state, false, "sheet_per_context"); }
BENCHMARK(BM_DocumentSheetPerContext)->Unit(benchmark::kMillisecond);

void BM_PrinterSheetPerContext(benchmark::State& state) { Measure(state, true, "printer_sheet_per_context"); }
BENCHMARK(BM_PrinterSheetPerContext)->Unit(benchmark::kMillisecond);

}  // namespace
