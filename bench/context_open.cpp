// Opening a settings context cold (built from the template) and from the
// context cache, on a printer installed in a temporary machine root. The
// combined benchmark reports the ratio of the two measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "driver_files_printer.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "zelm/library_kind.h"
#include "zwin/kernel.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

// One machine root with the driver and a printer, set up once per process.
HANDLE Printer() {
  static HANDLE printer = BenchDriverFilesPrinter("context");
  return printer;
}

SettingsContext* Open(HANDLE printer) { return SettingsContextCreateBasic(printer, printer, CTXK_UI); }

void BM_ContextOpenCold(benchmark::State& state) {
  HANDLE printer = Printer();
  zelm::test::ResetProcessState();
  for (auto _ : state) {
    SettingsContext* context = Open(printer);
    benchmark::DoNotOptimize(context);
    SettingsContextDestroy(context, CTX_DESTROY);
  }
}
BENCHMARK(BM_ContextOpenCold);

void BM_ContextOpenCached(benchmark::State& state) {
  HANDLE printer = Printer();
  zelm::test::ResetProcessState();
  SettingsContextRelease(Open(printer));
  for (auto _ : state) {
    SettingsContext* context = Open(printer);
    benchmark::DoNotOptimize(context);
    SettingsContextRelease(context);
  }
  zelm::test::ResetProcessState();
}
BENCHMARK(BM_ContextOpenCached);

// Both in one run: the counter "cold_per_cached" is how many cached opens
// one cold open costs.
void BM_ContextOpenRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  HANDLE printer = Printer();
  zelm::test::ResetProcessState();
  double cold = 0, cached = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    SettingsContext* context = Open(printer);
    auto t1 = Clock::now();
    SettingsContextRelease(context);
    auto t2 = Clock::now();
    SettingsContext* again = Open(printer);
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(again);
    SettingsContextDestroy(again, CTX_DESTROY);
    cold += std::chrono::duration<double>(t1 - t0).count();
    cached += std::chrono::duration<double>(t3 - t2).count();
  }
  state.counters["cold_us"] = benchmark::Counter(cold * 1e6 / state.iterations());
  state.counters["cached_us"] = benchmark::Counter(cached * 1e6 / state.iterations());
  state.counters["cold_per_cached"] = benchmark::Counter(cached > 0 ? cold / cached : 0);
}
BENCHMARK(BM_ContextOpenRatio);

}  // namespace
