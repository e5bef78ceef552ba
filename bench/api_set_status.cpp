// One ZELMDrvSetStatus of a single-item status at level 16, with its
// 64-byte changed-status bitmap, alternating two allowed values (0 and 1 of
// duplex), measured in
// one run against one ItemGet of the settings library on the same printer
// (set_per_read). The set copies the device mode and the item areas,
// reloads the stored items, takes the before-state and walks every status
// for the report, so it costs thousands of reads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/api_test_hooks.h"
#include "api/status_table.h"
#include "print_host.h"
#include "sample_printer.h"
#include "settings/item_access.h"
#include "zelmexc.h"

namespace {

// The sample describes none of the single-item statuses' items yet, so
// status 45's row answers with a handler that writes one item the sample
// does describe (duplex), as a single-item handler does: the pipeline
// around it is what is measured.
constexpr int kStatus = 45;
constexpr WORD kItem = 58;
int SetDuplex(SettingsContext* context, int, void* record, BYTE*, int) {
  ItemSet(context, kItem, static_cast<ULONGLONG>(static_cast<const int*>(record)[1]));
  return 1;
}

void Install() {
  static bool done = (BenchInstallSample("api"), true);
  (void)done;
}

int SetValue(ZELMDRVHANDLE handle, int id, int value, unsigned char* changed) {
  int record[8] = {1, value, 0, 0, 0, 0, 0, 0};
  return ZELMDrvSetStatus(handle, id, record, changed, 0);
}

void BM_ApiSetStatus(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Install();
  const ZELMDRVHANDLE handle = ZELMDrvEnable("ZELM Sample");
  if (!handle) std::abort();
  ApiInitRecord init{8, 16};
  ZELMDrvInit(1, &init);
  SettingsContext* context = DrvApiContext(handle);
  unsigned char changed[64];
  static DrvStatusRow row = *DrvFindStatusRowAt(kStatus, 16);
  row.supported = 1;
  row.set = SetDuplex;
  row.afterSet = nullptr;
  DrvTestSwapStatusRow(&row);
  if (SetValue(handle, kStatus, 1, changed) != 0 || SetValue(handle, kStatus, 0, changed) != 0) std::abort();
  double sets = 0, reads = 0;
  int value = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    value ^= 1;
    if (SetValue(handle, kStatus, value, changed) != 0) std::abort();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(ItemGet(context, kItem, nullptr));
    auto t2 = Clock::now();
    sets += std::chrono::duration<double>(t1 - t0).count();
    reads += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["set_us"] = sets / n * 1e6;
  state.counters["read_us"] = reads / n * 1e6;
  state.counters["set_per_read"] = reads > 0 ? sets / reads : 0;
  ZELMDrvDisable(handle);
}
BENCHMARK(BM_ApiSetStatus)->Unit(benchmark::kMicrosecond);

}  // namespace
