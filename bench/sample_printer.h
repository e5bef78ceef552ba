// The sample printer for a benchmark: installed from the driver package into
// a temporary machine root (removed at exit) and opened. Each benchmark
// keeps the handle in a static, so the install happens once per process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "print_host.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

struct BenchPrinterOptions {
  bool admin = false;        // the user is an administrator
  bool frozenClock = false;  // the clock stands still: parked contexts never expire
  bool fullAccess = false;   // opened with full access, as zelmprint query does
};

// The driver package installed into a temporary machine root, removed at
// exit.
inline void BenchInstallSample(const char* tag) {
  std::string root = (std::filesystem::temp_directory_path() / (std::string("zelm-bench-") + tag + "-XXXXXX")).string();
  if (!mkdtemp(root.data())) std::abort();
  static std::string removeAtExit;
  removeAtExit = root;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(removeAtExit, ec);
  });
  std::string message, written;
  if (!ZpInstall(root, ZELMPRINT_PACKAGE_DIR, &message, &written)) std::abort();
}

inline HANDLE BenchSamplePrinter(const char* tag, BenchPrinterOptions options) {
  BenchInstallSample(tag);
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  if (options.frozenClock) profile.tickCount = 1000000;
  if (options.admin) profile.isAdmin = true;
  zwin::SetMachineProfile(profile);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  std::u16string name = ZP_PRINTER_NAME;
  if (!OpenPrinterW(name.data(), &handle, options.fullAccess ? &defaults : nullptr)) std::abort();
  return handle;
}
