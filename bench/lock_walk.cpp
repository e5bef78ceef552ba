// The lock walks of events 60 and 59 (they run at every merge of a locked
// connection's device mode) over 16 preset files and 8 quality files that
// already hold the locked values, so nothing is to be written. The combined
// benchmark reports one walk in units of one read of each of those files,
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver_files_printer.h"
#include "modules/setting_modules.h"
#include "settings/context.h"
#include "settings/data_folders.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "zelm/library_kind.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/profile.h"
#include "zwin/spooler.h"
#include "zwin/text.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_GRAPHICS;

namespace {

constexpr int kPresets = 16;
constexpr int kQualities = 8;

struct Fixture {
  HANDLE printer = nullptr;
  SettingsContext* context = nullptr;
  std::vector<std::u16string> files;
  std::u16string section;
};

void Walk(SettingsContext* context) {
  LimitationEventHookNoUi(context, 60, nullptr, nullptr);
  LimitationEventHookNoUi(context, 59, nullptr, nullptr);
}

Fixture& Setup() {
  static Fixture fixture = [] {
    Fixture f;
    f.printer = BenchDriverFilesPrinter("locks");
    f.context = SettingsContextCreate(f.printer, f.printer, 0, CTXK_UI, 0, nullptr, nullptr);
    if (!f.context) std::abort();
    WCHAR folder[260] = {};
    if (DataFolderGet(folder, 260, f.context) <= 0) std::abort();
    CreateDirectoryW(folder, nullptr);
    const std::u16string data = folder;
    const std::u16string ini = UserIniPath(f.context);
    f.section = PrinterNameGet(f.context);
    const WCHAR* printerSection = f.section.c_str();
    for (int i = 0; i < kPresets + kQualities; ++i) {
      const bool preset = i < kPresets;
      const int n = preset ? i : i - kPresets;
      WCHAR path[300], key[32];
      wsprintfW(path, preset ? u"%s\\p%d.qst" : u"%s\\q%d.qsq", data.c_str(), n);
      f.files.push_back(path);
      // Every locked item has a key, as a saved preset or quality file has.
      for (WORD item : {13, 54, 56, 91, 92, 58, 94, 209, 15, 152, 38, 39}) {
        const WCHAR* itemKey = ItemKeyName(f.context, item);
        if (itemKey) WritePrivateProfileStringW(printerSection, itemKey, u"1", path);
      }
      wsprintfW(key, preset ? u"PresetList%d" : u"QualityList%d", n);
      WritePrivateProfileStringW(printerSection, key, path, ini.c_str());
    }
    WritePrivateProfileStringW(printerSection, u"Count", u"16", ini.c_str());
    WritePrivateProfileStringW(printerSection, u"QualityCount", u"8", ini.c_str());
    for (WORD bit = 10419; bit <= 10426; ++bit) ItemSet(f.context, bit, 1);
    // The first walk parks the files' values; from then on nothing changes.
    Walk(f.context);
    Walk(f.context);
    return f;
  }();
  return fixture;
}

void ReadEachFile(Fixture& f) {
  WCHAR value[64];
  for (const std::u16string& file : f.files) {
    benchmark::DoNotOptimize(GetPrivateProfileStringW(f.section.c_str(), u"dmDefaultSource", u"", value, 64,
                                                      file.c_str()));
  }
}

void BM_LockWalk(benchmark::State& state) {
  Fixture& f = Setup();
  for (auto _ : state) Walk(f.context);
}
BENCHMARK(BM_LockWalk)->Unit(benchmark::kMillisecond);

void BM_ReadEachFile(benchmark::State& state) {
  Fixture& f = Setup();
  for (auto _ : state) ReadEachFile(f);
}
BENCHMARK(BM_ReadEachFile)->Unit(benchmark::kMillisecond);

// Both in one run: "lock_walk_per_file_read" is how many reads of every
// listed file one pair of walks costs.
void BM_LockWalkRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Fixture& f = Setup();
  double walk = 0, read = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    Walk(f.context);
    auto t1 = Clock::now();
    ReadEachFile(f);
    auto t2 = Clock::now();
    walk += std::chrono::duration<double>(t1 - t0).count();
    read += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["walk_us"] = benchmark::Counter(walk * 1e6 / state.iterations());
  state.counters["read_us"] = benchmark::Counter(read * 1e6 / state.iterations());
  state.counters["lock_walk_per_file_read"] = benchmark::Counter(read > 0 ? walk / read : 0);
}
BENCHMARK(BM_LockWalkRatio)->Unit(benchmark::kMillisecond);

}  // namespace
