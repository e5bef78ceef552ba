// A plain save of a context's settings into a settings file, on a printer of
// the sample model installed in a temporary machine root. The combined
// benchmark reports the save in units of one profile read of the same file,
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "driver_files_printer.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/paths.h"
#include "store/settings_files.h"
#include "zelm/library_kind.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/profile.h"
#include "zwin/spooler.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

struct Fixture {
  HANDLE printer = nullptr;
  SettingsContext* context = nullptr;
  std::u16string path;
};

// One machine root with the driver of the sample model, a printer and a
// context on it, set up once per process.
Fixture& Setup() {
  static Fixture fixture = [] {
    Fixture f;
    f.printer = BenchDriverFilesPrinter("save");
    f.context = SettingsContextCreate(f.printer, f.printer, 0, CTXK_UI, 0, nullptr, nullptr);
    if (!f.context) std::abort();
    f.path = zwin::setup::DriverDirectory() + u"bench.qst";
    // The data folder, so the device section of "zelmpset.txt" is written.
    WCHAR pset[260] = {};
    DataFolderPath(pset, 260, u"zelmpset.txt", f.context);
    std::u16string folder = pset;
    CreateDirectoryW(folder.substr(0, folder.rfind(u'\\')).c_str(), nullptr);
    if (!DrvSaveSettingsFile(f.printer, f.path.c_str(), 0, f.context)) std::abort();
    return f;
  }();
  return fixture;
}

void BM_PlainSave(benchmark::State& state) {
  Fixture& f = Setup();
  for (auto _ : state) benchmark::DoNotOptimize(DrvSaveSettingsFile(f.printer, f.path.c_str(), 0, f.context));
}
BENCHMARK(BM_PlainSave)->Unit(benchmark::kMillisecond);

void BM_ProfileRead(benchmark::State& state) {
  Fixture& f = Setup();
  WCHAR value[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        GetPrivateProfileStringW(u"ZELM Printer Driver", u"QstVersion", u"", value, 64, f.path.c_str()));
  }
}
BENCHMARK(BM_ProfileRead)->Unit(benchmark::kMicrosecond);

// Both in one run: "save_per_read" is how many profile reads of the saved
// file one plain save costs.
void BM_PlainSaveRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Fixture& f = Setup();
  double save = 0, read = 0;
  WCHAR value[64];
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(DrvSaveSettingsFile(f.printer, f.path.c_str(), 0, f.context));
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(
        GetPrivateProfileStringW(u"ZELM Printer Driver", u"QstVersion", u"", value, 64, f.path.c_str()));
    auto t2 = Clock::now();
    save += std::chrono::duration<double>(t1 - t0).count();
    read += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["save_us"] = benchmark::Counter(save * 1e6 / state.iterations());
  state.counters["read_us"] = benchmark::Counter(read * 1e6 / state.iterations());
  state.counters["save_per_read"] = benchmark::Counter(read > 0 ? save / read : 0);
}
BENCHMARK(BM_PlainSaveRatio)->Unit(benchmark::kMillisecond);

// The way a plain save wrote before its files were written whole: the
// device section of "zelmpset.txt" and the save's device items one profile
// write a key, after the section write. The same keys and values as the
// save above writes, so "save_key_by_key_per_read" shows what writing each
// file once saves.
void BM_PlainSaveKeyByKeyRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Fixture& f = Setup();
  WCHAR pset[260] = {};
  DataFolderPath(pset, 260, u"zelmpset.txt", f.context);
  std::vector<WCHAR> buffer(1 << 20);
  std::vector<std::u16string> lines;
  DWORD got = GetPrivateProfileSectionW(u"ZELMPrnSection", buffer.data(), static_cast<DWORD>(buffer.size()), pset);
  for (DWORD i = 0; i < got;) {
    std::u16string line(&buffer[i]);
    i += static_cast<DWORD>(line.size()) + 1;
    lines.push_back(line);
  }
  double save = 0, read = 0;
  WCHAR value[64];
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(DrvSaveSettingsFile(f.printer, f.path.c_str(), 0, f.context));
    for (const std::u16string& line : lines) {
      const size_t eq = line.find(u'=');
      IniWriteString(u"ZELMPrnSection", line.substr(0, eq).c_str(), line.c_str() + eq + 1, pset);
    }
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(
        GetPrivateProfileStringW(u"ZELM Printer Driver", u"QstVersion", u"", value, 64, f.path.c_str()));
    auto t2 = Clock::now();
    save += std::chrono::duration<double>(t1 - t0).count();
    read += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["keys"] = benchmark::Counter(static_cast<double>(lines.size()));
  state.counters["save_us"] = benchmark::Counter(save * 1e6 / state.iterations());
  state.counters["save_key_by_key_per_read"] = benchmark::Counter(read > 0 ? save / read : 0);
}
BENCHMARK(BM_PlainSaveKeyByKeyRatio)->Unit(benchmark::kMillisecond);

}  // namespace
