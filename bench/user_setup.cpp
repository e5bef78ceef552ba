// The per-user check on a terminal server: what every export pays for a
// user who is current, and a user's first use (a fresh user each round),
// each against opening and releasing a cached context of the printer in the
// same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "print_host.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "settings/spooler_query.h"
#include "setup/printer_init.h"
#include "setup/printer_stamps.h"
#include "setup/user_setup.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace {

// A set-up step that fails ends the run, naming its line.
#define SETUP_CHECK(ok)                                             \
  do {                                                              \
    if (!(ok)) {                                                    \
      std::fprintf(stderr, "bench set-up failed at line %d\n", __LINE__); \
      std::abort();                                                 \
    }                                                               \
  } while (0)

struct Machine {
  HANDLE printer = nullptr;
  PRINTER_INFO_2W* info = nullptr;
  DRIVER_INFO_3W* driver = nullptr;
};

// The sample printer installed and initialised in a temporary machine root
// that is a terminal server, stamped as the spooler does.
Machine& Setup() {
  static Machine machine = [] {
    Machine m;
    std::string root = (std::filesystem::temp_directory_path() / "zelm-bench-user-XXXXXX").string();
    SETUP_CHECK(mkdtemp(root.data()));
    static std::string removeAtExit = root;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    std::string message;
    if (!ZpInstall(root, ZELMPRINT_PACKAGE_DIR, &message)) {
      std::fprintf(stderr, "install: %s\n", message.c_str());
      std::abort();
    }
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = true;
    profile.tickCount = 1000000;  // parked contexts never expire
    zwin::SetMachineProfile(profile);
    std::u16string name = ZP_PRINTER_NAME;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    SETUP_CHECK(OpenPrinterW(name.data(), &m.printer, &defaults));
    SETUP_CHECK(
        zwin::test::InstallBuiltModule("zelmtsc.dll", (zwin::setup::DriverDirectory() + u"zelmtsc.dll").c_str()));
    SetEnvironmentVariableW(u"ZELMTSC_ANSWER", u"1");
    ContextProcessAttach();
    OsChecksResetCaches();
    m.info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(m.printer, 2));
    m.driver = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(m.printer, 3));
    SETUP_CHECK(IsTerminalServerForDriverCached(m.printer, m.driver));
    SETUP_CHECK(DrvStampInstall(m.printer, 1, kStampMachineFirst, m.info, m.driver));
    return m;
  }();
  return machine;
}

int g_users = 0;

// Switches the machine to a user never seen before.
void FreshUser() {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  std::string n = std::to_string(++g_users);
  profile.userName = u"user" + std::u16string(n.begin(), n.end());
  profile.userProfileDir = u"C:\\Users\\" + profile.userName;
  profile.localAppDataLow = profile.userProfileDir + u"\\AppData\\LocalLow";
  zwin::SetMachineProfile(profile);
  // The profile a logon makes.
  CreateDirectoryW(u"C:\\Users", nullptr);
  CreateDirectoryW(profile.userProfileDir.c_str(), nullptr);
}

// A user who has been through the first use and the one-time corrections.
void CurrentUser(Machine& m) {
  FreshUser();
  SETUP_CHECK(DrvCheckUserSetup(m.printer, 0, m.info, m.driver));
  // The driver's default bundle leaves a preset list; without one the user's
  // ini counts as unusable.
  WCHAR ini[260];
  SETUP_CHECK(UserIniPathByInfo(ini, 1, m.printer, m.info));
  WCHAR stamp[32];
  SETUP_CHECK(IniReadString(m.info->pPrinterName, u"DrvInstTime", u"", stamp, 32, ini) == 14);
  IniWriteString(m.info->pPrinterName, u"Count", u"0", ini);
  SETUP_CHECK(DrvCheckUserSetup(m.printer, 0, m.info, m.driver));
}

double OpenAndRelease(HANDLE printer) {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  SettingsContext* context = SettingsContextCreateBasic(printer, printer, CTXK_UI);
  SettingsContextRelease(context);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The counters "current_check_per_context" and "first_use_per_context": how
// many cached context opens one check costs.
void BM_UserSetupRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Machine& m = Setup();
  CurrentUser(m);
  const zwin::MachineProfile current = zwin::GetMachineProfile();
  SettingsContextRelease(SettingsContextCreateBasic(m.printer, m.printer, CTXK_UI));
  double context = 0, check = 0, first = 0;
  for (auto _ : state) {
    zwin::SetMachineProfile(current);
    context += OpenAndRelease(m.printer);
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(DrvCheckUserSetup(m.printer, 0, m.info, m.driver));
    check += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    FreshUser();
    CachePurgeContexts(1);
    state.ResumeTiming();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(DrvCheckUserSetup(m.printer, 0, m.info, m.driver));
    first += std::chrono::duration<double>(Clock::now() - t1).count();
    state.PauseTiming();
    zwin::SetMachineProfile(current);
    SettingsContextRelease(SettingsContextCreateBasic(m.printer, m.printer, CTXK_UI));
    state.ResumeTiming();
  }
  // The last fresh user went through the first use.
  zwin::MachineProfile last = current;
  const std::string n1 = std::to_string(g_users);
  last.userName = u"user" + std::u16string(n1.begin(), n1.end());
  last.userProfileDir = u"C:\\Users\\" + last.userName;
  zwin::SetMachineProfile(last);
  WCHAR ini[260];
  SETUP_CHECK(UserIniPathByInfo(ini, 1, m.printer, m.info));
  WCHAR stamp[32];
  SETUP_CHECK(IniReadString(m.info->pPrinterName, u"DrvInstTime", u"", stamp, 32, ini) == 14);
  zwin::SetMachineProfile(current);
  const double n = static_cast<double>(state.iterations());
  state.counters["context_us"] = benchmark::Counter(context * 1e6 / n);
  state.counters["current_check_us"] = benchmark::Counter(check * 1e6 / n);
  state.counters["first_use_us"] = benchmark::Counter(first * 1e6 / n);
  state.counters["current_check_per_context"] = benchmark::Counter(context > 0 ? check / context : 0);
  state.counters["first_use_per_context"] = benchmark::Counter(context > 0 ? first / context : 0);
}
BENCHMARK(BM_UserSetupRatio)->Unit(benchmark::kMillisecond);

}  // namespace
