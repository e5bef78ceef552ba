// A plain save of a context's settings into a settings file, on a printer of
// the sample model installed in a temporary machine root. The combined
// benchmark reports the save in units of one profile read of the same file,
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/context.h"
#include "store/settings_files.h"
#include "zelm/library_kind.h"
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
    std::string root = (std::filesystem::temp_directory_path() / "zelm-bench-save-XXXXXX").string();
    if (!mkdtemp(root.data())) std::abort();
    zwin::SetMachineRoot(root);
    static std::string removeAtExit = root;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = true;
    profile.tickCount = 1000000;
    zwin::SetMachineProfile(profile);
    std::string files = root + "/driver-files";
    std::filesystem::create_directories(files);
    for (const char* file : {"zelmgr.dll", "zelmui.dll", "zelmus.hlp"}) std::ofstream(files + "/" + file) << file;
    std::filesystem::copy_file(ZELM_SAMPLE_FILE, files + "/zelm.zmd");
    zwin::setup::DriverSpec driver;
    driver.name = u"ZELM Printer Driver";
    driver.hostFolder = files;
    driver.driverFile = u"zelmgr.dll";
    driver.dataFile = u"zelm.zmd";
    driver.configFile = u"zelmui.dll";
    driver.helpFile = u"zelmus.hlp";
    zwin::setup::PrinterSpec spec;
    spec.name = u"ZELM Bench";
    spec.driverName = driver.name;
    if (zwin::setup::InstallDriverAndAddPrinter(driver, spec) != ERROR_SUCCESS) std::abort();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = spec.name;
    if (!OpenPrinterW(name.data(), &f.printer, &defaults)) std::abort();
    f.context = SettingsContextCreate(f.printer, f.printer, 0, CTXK_UI, 0, nullptr, nullptr);
    if (!f.context) std::abort();
    f.path = zwin::setup::DriverDirectory() + u"bench.qst";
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

}  // namespace
