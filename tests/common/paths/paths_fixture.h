// A machine root with the driver installed (its data file is the sample
// model description) and one local printer open with full access; the
// library's process state is reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "settings/os_checks.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/registry.h"
#include "zwin/spooler.h"
#include "zwin/text.h"

namespace paths_test {

// Shared by the fixture's install and by the tests that compare against these names.
constexpr char16_t kDriverName[] = u"ZELM Printer Driver";
constexpr char16_t kPrinterName[] = u"ZELM Paths";

// Packs UTF-16 text as raw registry bytes, two per character. For example, u"s" with its
// terminator gives 4 bytes, and u"" without one gives none.
inline std::vector<BYTE> Bytes(const std::u16string& text, bool withTerminator) {
  std::u16string copy = text;
  if (withTerminator) copy.push_back(u'\0');
  const BYTE* bytes = reinterpret_cast<const BYTE*>(copy.data());
  return std::vector<BYTE>(bytes, bytes + copy.size() * sizeof(char16_t));
}

// Maps null to "<null>" so null results compare as text yet stay distinct from "".
inline std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : u"<null>"; }

struct ContextDeleter {
  // unique_ptr calls this only for non-null pointers, so a failed Create needs no extra handling.
  void operator()(SettingsContext* context) const { SettingsContextDestroy(context, CTX_DESTROY); }
};
using ContextPtr = std::unique_ptr<SettingsContext, ContextDeleter>;

class PrinterTest : public zwin_test::MachineTest {
 protected:
  // The order matters. The machine comes first, then the library's process state is reset, and the
  // admin profile is set before the driver is installed and the local printer is added and opened.
  void SetUp() override {
    MachineTest::SetUp();
    zelm::test::ResetProcessState();
    Profile([](zwin::MachineProfile& p) { p.isAdmin = true; });
    driverFolder_ = zwin_test::MakeTempFolder("zelm-paths-driver-");
    for (const char* file : {"zelmgr.dll", "zelmui.dll", "zelmfr.hlp"})
      std::ofstream(driverFolder_ + "/" + file) << "contents of " << file;
    std::filesystem::copy_file(ZELM_SAMPLE_FILE, driverFolder_ + "/zelm.zmd");
    zwin::setup::DriverSpec driver;
    driver.name = kDriverName;
    driver.hostFolder = driverFolder_;
    driver.driverFile = u"zelmgr.dll";
    driver.dataFile = u"zelm.zmd";
    driver.configFile = u"zelmui.dll";
    driver.helpFile = u"zelmfr.hlp";
    std::string message;
    // ASSERT in a void SetUp returns early, and the message carries the installer's reason.
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(driver, &message)) << message;
    AddPrinter(kPrinterName);
    printer_ = Open(kPrinterName);
    ASSERT_NE(nullptr, printer_);
  }

  // This clears the terminal-server answer and closes every handle Open recorded. Removal errors
  // are collected in ec rather than thrown.
  void TearDown() override {
    zelm::test::ResetProcessState();
    SetEnvironmentVariableW(u"ZELMTSC_ANSWER", nullptr);
    for (HANDLE h : handles_) ClosePrinter(h);
    std::error_code ec;
    std::filesystem::remove_all(driverFolder_, ec);
    MachineTest::TearDown();
  }

  template <typename F>
  static void Profile(F change) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    change(profile);
    zwin::SetMachineProfile(profile);
  }

  // A printer of the driver: a local name, or a connection "\\server\name"
  // whose "DsSpooler" values are written only when asked.
  static void AddPrinter(const std::u16string& name, bool dsSpooler = true, const std::u16string& shortServer = u"") {
    // An empty short server name is the default.
    zwin::setup::PrinterSpec spec;
    spec.name = name;
    spec.driverName = kDriverName;
    spec.writeDsSpooler = dsSpooler;
    spec.shortServerName = shortServer;
    std::string message;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(spec, &message)) << message;
  }

  HANDLE Open(const std::u16string& name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    // OpenPrinterW takes a non-const name, so a copy is passed.
    std::u16string copy = name;
    if (!OpenPrinterW(copy.data(), &handle, &defaults)) return nullptr;
    // Every handle opened is recorded here and closed in TearDown.
    handles_.push_back(handle);
    return handle;
  }

  static void SetData(const std::u16string& value, DWORD type, const std::vector<BYTE>& data,
                      const std::u16string& printer = kPrinterName, const std::u16string& key = u"PrinterDriverData") {
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::SetPrinterData(printer, key, value, type, data));
  }

  static void SetHklm(const WCHAR* subkey, const WCHAR* value, DWORD type, const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_LOCAL_MACHINE, subkey, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, value, 0, type, data.data(), static_cast<DWORD>(data.size())));
    RegCloseKey(key);
  }

  // Windows path of a file in the driver directory.
  static std::u16string DriverFile(const char16_t* name) { return zwin::setup::DriverDirectory() + name; }

  ContextPtr Create(HANDLE printer = nullptr, DWORD kind = CTXK_UI, WORD flags = 0) {
    // A null printer means the fixture's printer. The same handle fills both handle parameters.
    HANDLE h = printer ? printer : printer_;
    return ContextPtr(SettingsContextCreate(h, h, flags, kind, 0, nullptr, nullptr));
  }

  // The machine is a terminal server: the driver's check library answers 1.
  void MakeTerminalServer() {
    // Installs the built check library into the driver directory, where the driver looks for it.
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmtsc.dll", DriverFile(u"zelmtsc.dll").c_str()));
    SetEnvironmentVariableW(u"ZELMTSC_ANSWER", u"1");
    // The caches are reset after the answer is set, so an earlier cached check is not reused.
    OsChecksResetCaches();
  }

  static bool FolderExists(const std::u16string& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  // The local printer opened in SetUp. It is closed with the other handles.
  HANDLE printer_ = nullptr;
  std::string driverFolder_;
  std::vector<HANDLE> handles_;
};

}  // namespace paths_test
