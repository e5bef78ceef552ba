// Capability 33 (watermark names) over 16 stored watermarks through
// ZELMDrvGetCaps, size call and fill, against 16 StampLoadByIndex calls on
// the same context in the same run (list_per_loads). The list loads each
// watermark once between a history push and pop, so it should cost little
// more than the loads themselves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "api/api_instance.h"
#include "print_host.h"
#include "sample_printer.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "store/user_stamps_sizes.h"
#include "zelmexc.h"

namespace {

constexpr int kStamps = 16;
constexpr int kNameSlot = 64;

void Install() {
  static bool done = (BenchInstallSample("lists"), true);
  (void)done;
}

// Sixteen text watermarks in the user's settings ini.
void StoreStamps(SettingsContext* context) {
  DevmodeHistoryPush(context);
  for (int i = 0; i < kStamps; ++i) {
    ItemSet(context, 117, 1);
    ItemSetString(context, ItemFind(context, 931), u"Watermark");
    if (!StampSaveByIndex(context, i)) std::abort();
  }
  DevmodeHistoryPop(context, 1);
}

void BM_WatermarkNames(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Install();
  const ZELMDRVHANDLE handle = ZELMDrvEnable("ZELM Sample");
  if (!handle) std::abort();
  ApiInitRecord init{8, 16};
  ZELMDrvInit(1, &init);
  SettingsContext* context = DrvApiContext(handle);
  StoreStamps(context);
  std::vector<char> names(static_cast<size_t>(kStamps + 1) * kNameSlot);
  if (ZELMDrvGetCaps(handle, 33, nullptr) != kStamps + 1) std::abort();
  double lists = 0, loads = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    const int count = ZELMDrvGetCaps(handle, 33, nullptr);
    benchmark::DoNotOptimize(ZELMDrvGetCaps(handle, 33, names.data()));
    auto t1 = Clock::now();
    DevmodeHistoryPush(context);
    for (int i = 0; i < kStamps; ++i) benchmark::DoNotOptimize(StampLoadByIndex(context, i));
    DevmodeHistoryPop(context, 1);
    auto t2 = Clock::now();
    if (count != kStamps + 1) std::abort();
    lists += std::chrono::duration<double>(t1 - t0).count();
    loads += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["list_us"] = lists / n * 1e6;
  state.counters["loads_us"] = loads / n * 1e6;
  state.counters["list_per_loads"] = loads > 0 ? lists / loads : 0;
  ZELMDrvDisable(handle);
}
BENCHMARK(BM_WatermarkNames)->Unit(benchmark::kMicrosecond);

}  // namespace
