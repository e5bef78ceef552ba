// A machine root with the driver installed and one local printer added, a
// handle on it with full access, the test clock running from a known tick
// count, and the library's process state reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace ctx_test {

constexpr char16_t kDriverName[] = u"ZELM Printer Driver";
constexpr char16_t kPrinterName[] = u"ZELM Test";
constexpr char16_t kDataFile[] = u"zelm.zmd";
constexpr char16_t kHelpFile[] = u"zelmfr.hlp";
constexpr ULONGLONG kStartTicks = 1000000;

inline std::vector<BYTE> WideBytes(std::u16string text, bool withTerminator) {
  if (withTerminator) text.push_back(u'\0');
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text.data());
  return std::vector<BYTE>(bytes, bytes + text.size() * sizeof(char16_t));
}

class PrinterTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    zelm::test::ResetProcessState();
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = true;
    profile.tickCount = kStartTicks;
    zwin::SetMachineProfile(profile);
    driverFolder_ = zwin_test::MakeTempFolder("zelm-ctx-driver-");
    // The data file stands for the model description the model image is
    // compiled from.
    for (const char* file : {"zelmgr.dll", "zelm.zmd", "zelmui.dll", "zelmfr.hlp"})
      std::ofstream(driverFolder_ + "/" + file) << "contents of " << file;
    zwin::setup::DriverSpec driver;
    driver.name = kDriverName;
    driver.hostFolder = driverFolder_;
    driver.driverFile = u"zelmgr.dll";
    driver.dataFile = kDataFile;
    driver.configFile = u"zelmui.dll";
    driver.helpFile = kHelpFile;
    std::string message;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(driver, &message)) << message;
    AddPrinter(kPrinterName, 0);
    printer_ = Open(kPrinterName);
    ASSERT_NE(nullptr, printer_);
  }

  void TearDown() override {
    zelm::test::ResetProcessState();
    zwin::test::StopFailingAllocations();
    for (HANDLE h : handles_) ClosePrinter(h);
    std::error_code ec;
    std::filesystem::remove_all(driverFolder_, ec);
    MachineTest::TearDown();
  }

  void AddPrinter(const char16_t* name, DWORD attributes) {
    zwin::setup::PrinterSpec spec;
    spec.name = name;
    spec.driverName = kDriverName;
    spec.attributes |= attributes;
    std::string message;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(spec, &message)) << message;
  }

  HANDLE Open(const char16_t* name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    std::u16string copy = name;
    if (!OpenPrinterW(copy.data(), &handle, &defaults)) return nullptr;
    handles_.push_back(handle);
    return handle;
  }

  // Moves the test clock to the tick count (64-bit; GetTickCount answers its
  // low 32 bits).
  static void SetTicks(ULONGLONG ticks) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.tickCount = ticks;
    zwin::SetMachineProfile(profile);
  }

  static void SetAdmin(bool admin) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = admin;
    zwin::SetMachineProfile(profile);
  }

  void SetPrinterData(const char16_t* value, DWORD type, const std::vector<BYTE>& data,
                      const char16_t* printer = kPrinterName) {
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::SetPrinterData(printer, u"PrinterDriverData", value, type, data));
  }

  // Windows path of a file in the driver directory.
  static std::u16string DriverFile(const char16_t* name) { return zwin::setup::DriverDirectory() + name; }

  SettingsContext* Create(DWORD kind = CTXK_UI, WORD flags = 0, HANDLE printer = nullptr) {
    HANDLE h = printer ? printer : printer_;
    return SettingsContextCreate(h, h, flags, kind, 0, nullptr, nullptr);
  }

  HANDLE printer_ = nullptr;
  std::string driverFolder_;
  std::vector<HANDLE> handles_;
};

}  // namespace ctx_test
