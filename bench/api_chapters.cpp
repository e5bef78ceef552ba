// Adding the k-th chapter start through status 67 at level 16, at k = 1 and
// k = 60 of a table of 64 entries ("ChapterMax"), in one run. Every call
// reloads the table from the settings ini and the after-set report saves it
// again, so the cost grows with the entries stored; add_60_per_add_1 is that
// growth. Each added start is deleted again outside the measured time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "api/api_instance.h"
#include "sample_printer.h"
#include "settings/names.h"
#include "zelmexc.h"
#include "zwin/profile.h"

namespace {

constexpr int kFilled = 59;
constexpr int kAddedPage = 5000;

// An instance on the sample printer whose settings ini allows 64 chapters
// (read when the instance opens).
ZELMDRVHANDLE Instance() {
  static ZELMDRVHANDLE handle = [] {
    BenchInstallSample("chapters");
    ZELMDRVHANDLE first = ZELMDrvEnable("ZELM Sample");
    if (!first) std::abort();
    SettingsContext* context = DrvApiContext(first);
    const std::u16string ini = UserIniPath(context);
    const std::u16string section = PrinterNameGet(context);
    ZELMDrvDisable(first);
    for (const char16_t* key : {u"ChapterMax", u"wdmChapterMax"})
      WritePrivateProfileStringW(section.c_str(), key, u"64", ini.c_str());
    ZELMDRVHANDLE h = ZELMDrvEnable("ZELM Sample");
    if (!h) std::abort();
    ApiInitRecord init{8, 16};
    ZELMDrvInit(1, &init);
    return h;
  }();
  return handle;
}

int Chapter(ZELMDRVHANDLE h, int operation, int entry, int start) {
  int record[10] = {2, 1, operation, 0, entry, start, 1, 1, 0, 0};
  // As applications do: the changed-status bitmap is what saves the table.
  unsigned char changed[64] = {};
  return ZELMDrvSetStatus(h, 67, record, changed, 0);
}

// Leaves exactly `count` entries, at pages 10, 20, ...
void FillTable(ZELMDRVHANDLE h, int count) {
  Chapter(h, 3, 0, 0);
  for (int i = 1; i <= count; ++i)
    if (Chapter(h, 1, 0, 10 * i) != 0) std::abort();
}

void AddKth(benchmark::State& state, int k) {
  using Clock = std::chrono::steady_clock;
  const ZELMDRVHANDLE h = Instance();
  FillTable(h, k - 1);
  double adds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (Chapter(h, 1, 0, kAddedPage) != 0) std::abort();
    const auto t1 = Clock::now();
    // The added page sorts last: entry k.
    if (Chapter(h, 2, k, 0) != 0) std::abort();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    adds += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["add_us"] = adds / static_cast<double>(state.iterations()) * 1e6;
}

double g_first = 0;

void BM_AddFirstChapter(benchmark::State& state) {
  AddKth(state, 1);
  g_first = state.counters["add_us"];
}
BENCHMARK(BM_AddFirstChapter)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AddSixtiethChapter(benchmark::State& state) {
  AddKth(state, kFilled + 1);
  state.counters["add_60_per_add_1"] = g_first > 0 ? state.counters["add_us"] / g_first : 0;
}
BENCHMARK(BM_AddSixtiethChapter)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
