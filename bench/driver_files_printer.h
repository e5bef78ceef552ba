// A printer of the sample model for a benchmark that needs only its data:
// the driver installed from placeholder library files and the sample model
// into a temporary machine root (removed at exit), the user an administrator
// and the clock standing still, then opened with full access.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "zwin/machine.h"
#include "zwin/spooler.h"

inline HANDLE BenchDriverFilesPrinter(const char* tag) {
  std::string root = (std::filesystem::temp_directory_path() / (std::string("zelm-bench-") + tag + "-XXXXXX")).string();
  if (!mkdtemp(root.data())) std::abort();
  zwin::SetMachineRoot(root);
  static std::string removeAtExit;
  removeAtExit = root;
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
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, &defaults)) std::abort();
  return printer;
}
