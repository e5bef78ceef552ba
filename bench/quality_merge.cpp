// A device-mode merge while a user-quality entry is in use and no colour
// value names a deleted profile: the print-quality row's event hook sees
// event 36 with every merge. The same merge on the same context without that
// hook (the row replaced for the run) is the baseline; the closing note's
// "quality_merge_ratio" is merge-with-hook over merge-without, same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver_files_printer.h"
#include "modules/ucf_modules.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/devmode_build.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "zelm/library_kind.h"
#include "zwin/files.h"
#include "zwin/machine.h"
#include "zwin/profile.h"
#include "zwin/spooler.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

struct Fixture {
  HANDLE printer = nullptr;
  SettingsContext* context = nullptr;
  std::vector<BYTE> input;
};

Fixture& Setup() {
  static Fixture fixture = [] {
    Fixture f;
    f.printer = BenchDriverFilesPrinter("qmerge");
    f.context = SettingsContextCreate(f.printer, f.printer, 0, CTXK_UI, 0, nullptr, nullptr);
    if (!f.context) std::abort();
    // Six profile entries; user-quality entry 1 in use; text names entry 5.
    std::u16string ini = UserIniPath(f.context);
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    WritePrivateProfileStringW(GetLanguageSection(f.context), u"CmmCount", u"6", ini.c_str());
    ItemSet(f.context, 176, 1);
    ItemSet(f.context, 179, 33);
    ItemSet(f.context, 961, 205);
    // The caller's device mode: the context's own.
    const BYTE* current = reinterpret_cast<const BYTE*>(f.context->itemAreas);
    const auto* head = reinterpret_cast<const DEVMODEW*>(current);
    f.input.assign(current, current + head->dmSize + head->dmDriverExtra);
    return f;
  }();
  return fixture;
}

int Merge(Fixture& f) {
  return DmConvertFromInput(f.context, reinterpret_cast<const DEVMODEW*>(f.input.data()), kMergeInBuffer);
}

// The library's rows with row 2's event hook left out.
std::vector<UcfModule> WithoutQualityEvents() {
  DWORD count = 0;
  const UcfModule* rows = GetUcfModuleTable(&count);
  std::vector<UcfModule> copy(rows, rows + count);
  copy[2].eventHook = nullptr;
  return copy;
}

void UseRows(Fixture& f, const std::vector<UcfModule>* rows) {
  DWORD count = 0;
  const UcfModule* own = GetUcfModuleTable(&count);
  if (rows) zelm::test::SetContextModuleRows(f.context, rows->data(), static_cast<DWORD>(rows->size()));
  else zelm::test::SetContextModuleRows(f.context, own, count);
}

void BM_MergeWithQualityRow(benchmark::State& state) {
  Fixture& f = Setup();
  UseRows(f, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(Merge(f));
}
BENCHMARK(BM_MergeWithQualityRow)->Unit(benchmark::kMicrosecond);

void BM_MergeWithoutQualityEvents(benchmark::State& state) {
  Fixture& f = Setup();
  const std::vector<UcfModule> rows = WithoutQualityEvents();
  UseRows(f, &rows);
  for (auto _ : state) benchmark::DoNotOptimize(Merge(f));
  UseRows(f, nullptr);
}
BENCHMARK(BM_MergeWithoutQualityEvents)->Unit(benchmark::kMicrosecond);

// Both in one run, alternating: "quality_merge_ratio" is the merge with the
// quality row's event hook over the merge without it.
void BM_QualityMergeRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Fixture& f = Setup();
  const std::vector<UcfModule> without = WithoutQualityEvents();
  double with = 0, bare = 0;
  for (auto _ : state) {
    UseRows(f, nullptr);
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(Merge(f));
    auto t1 = Clock::now();
    UseRows(f, &without);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(Merge(f));
    auto t3 = Clock::now();
    with += std::chrono::duration<double>(t1 - t0).count();
    bare += std::chrono::duration<double>(t3 - t2).count();
  }
  UseRows(f, nullptr);
  state.counters["with_us"] = benchmark::Counter(with * 1e6 / state.iterations());
  state.counters["without_us"] = benchmark::Counter(bare * 1e6 / state.iterations());
  state.counters["quality_merge_ratio"] = benchmark::Counter(bare > 0 ? with / bare : 0);
}
BENCHMARK(BM_QualityMergeRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
