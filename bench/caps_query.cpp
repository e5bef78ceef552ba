// DC_PAPERS through DeviceCapabilitiesW (the spooler stand-in calling
// zelmui.dll's DrvDeviceCapabilities) with the device-capabilities cache
// warm, against a cold settings context opened in the same run. The counter
// "caps_per_context" is how many capability queries one cold context costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sample_printer.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/printui.h"
#include "zwin/spooler.h"

namespace {

// The sample printer in a temporary machine root, installed once per process.
HANDLE Printer() {
  static HANDLE printer = BenchSamplePrinter("caps", {false, true, false});
  return printer;
}

// zelmui.dll stays loaded, so its cache A outlives each query, as in a
// spooler or an application that asks many questions.
HMODULE KeepUiLoaded() {
  static HMODULE ui = LoadLibraryW((zwin::setup::DriverDirectory() + u"zelmui.dll").c_str());
  return ui;
}

int Papers() { return DeviceCapabilitiesW(ZP_PRINTER_NAME, nullptr, DC_PAPERS, nullptr, nullptr); }

void BM_CapsPapersWarm(benchmark::State& state) {
  Printer();
  if (!KeepUiLoaded() || Papers() <= 0) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(Papers());
}
BENCHMARK(BM_CapsPapersWarm);

void BM_CapsPerContext(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  HANDLE printer = Printer();
  if (!KeepUiLoaded() || Papers() <= 0) std::abort();
  zelm::test::ResetProcessState();
  double cold = 0, query = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    SettingsContext* context = SettingsContextCreateWithInfo(printer, printer, CTXK_DEVCAPS, nullptr, nullptr);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(context);
    SettingsContextDestroy(context, CTX_DESTROY);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(Papers());
    auto t3 = Clock::now();
    cold += std::chrono::duration<double>(t1 - t0).count();
    query += std::chrono::duration<double>(t3 - t2).count();
  }
  state.counters["context_us"] = benchmark::Counter(cold * 1e6 / state.iterations());
  state.counters["query_us"] = benchmark::Counter(query * 1e6 / state.iterations());
  state.counters["caps_per_context"] = benchmark::Counter(query > 0 ? cold / query : 0);
}
BENCHMARK(BM_CapsPerContext);

}  // namespace
