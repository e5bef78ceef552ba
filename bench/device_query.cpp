// The device query of the sample printer against the stand-in bidi library
// of the driver package: the silent query against the probe alone, and the
// sheet-opening check with stored device data against opening a cached
// context. Each pair is measured in one run; the counters query_per_probe
// and open_check_per_context are the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sample_printer.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "setup/bidi_query.h"
#include "setup/device_flags.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace {

using Clock = std::chrono::steady_clock;

HANDLE Printer() {
  static HANDLE printer = BenchSamplePrinter("bidi", {true, true, true});
  return printer;
}

SettingsContext* Open(HANDLE printer) { return SettingsContextCreateBasic(printer, printer, CTXK_UI); }

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_QueryPerProbe(benchmark::State& state) {
  HANDLE printer = Printer();
  SettingsContext* context = Open(printer);
  double query = 0, probe = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!DrvQueryDeviceConfigSilent(context)) state.SkipWithError("the query failed");
    auto t1 = Clock::now();
    if (!DrvBidiProbe(context, kQuerySilent)) state.SkipWithError("the probe failed");
    auto t2 = Clock::now();
    query += Seconds(t0, t1);
    probe += Seconds(t1, t2);
  }
  SettingsContextDestroy(context, CTX_DESTROY);
  state.counters["query_us"] = benchmark::Counter(query * 1e6 / state.iterations());
  state.counters["probe_us"] = benchmark::Counter(probe * 1e6 / state.iterations());
  state.counters["query_per_probe"] = benchmark::Counter(probe > 0 ? query / probe : 0);
}
BENCHMARK(BM_QueryPerProbe);

void BM_OpenCheckPerContext(benchmark::State& state) {
  HANDLE printer = Printer();
  zelm::test::ResetProcessState();
  SettingsContext* first = Open(printer);
  DrvQueryDeviceConfigSilent(first);  // the device data are stored now
  SettingsContextRelease(first);
  double check = 0, open = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    SettingsContext* context = Open(printer);
    auto t1 = Clock::now();
    DrvBidiCheckOnOpen(context, nullptr);
    auto t2 = Clock::now();
    SettingsContextRelease(context);
    open += Seconds(t0, t1);
    check += Seconds(t1, t2);
  }
  zelm::test::ResetProcessState();
  state.counters["open_us"] = benchmark::Counter(open * 1e6 / state.iterations());
  state.counters["check_us"] = benchmark::Counter(check * 1e6 / state.iterations());
  state.counters["open_check_per_context"] = benchmark::Counter(open > 0 ? check / open : 0);
}
BENCHMARK(BM_OpenCheckPerContext);

}  // namespace
