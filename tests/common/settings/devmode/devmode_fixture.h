// The sample printer installed in a fresh machine root (its data file is the
// sample model description), contexts on it, and device modes to hand in.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/devmode_build.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "support/machine_fixture.h"
#include "zelm/library_kind.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace devmode_test {

// The driver is installed under kDriverName; kPrinterName is the name AddPrinter uses unless given
// another.
constexpr char16_t kDriverName[] = u"ZELM Printer Driver";
constexpr char16_t kPrinterName[] = u"ZELM Devmode";

// Each context is destroyed with CTX_DESTROY when contexts_ drops it.
struct ContextDeleter {
  void operator()(SettingsContext* context) const { SettingsContextDestroy(context, CTX_DESTROY); }
};
using ContextPtr = std::unique_ptr<SettingsContext, ContextDeleter>;

class DevmodeTest : public zwin_test::MachineTest {
 protected:
  // Leaves the machine with the driver installed but no printer; each test calls AddPrinter before
  // Create. The three binaries hold only placeholder text, and the sample model is copied as the
  // data file.
  void SetUp() override {
    MachineTest::SetUp();
    zelm::test::ResetProcessState();
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = true;
    zwin::SetMachineProfile(profile);
    driverFolder_ = zwin_test::MakeTempFolder("zelm-devmode-driver-");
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
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(driver, &message)) << message;
  }

  void TearDown() override {
    // Contexts are destroyed first, while the printer handles they were created on are still open;
    // folder removal ignores errors.
    contexts_.clear();
    zelm::test::ResetProcessState();
    for (HANDLE h : handles_) ClosePrinter(h);
    std::error_code ec;
    std::filesystem::remove_all(driverFolder_, ec);
    MachineTest::TearDown();
  }

  // Adds the printer (with a stored default device mode when given) and opens it.
  void AddPrinter(const std::vector<BYTE>& devmode = {}, const char16_t* printerName = kPrinterName) {
    zwin::setup::PrinterSpec spec;
    spec.name = printerName;
    spec.driverName = kDriverName;
    spec.devMode = devmode;
    std::string message;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(spec, &message)) << message;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = printerName;
    HANDLE handle = nullptr;
    // Each handle is kept in handles_ for TearDown; printer_ always points at the printer added
    // last.
    ASSERT_TRUE(OpenPrinterW(name.data(), &handle, &defaults));
    handles_.push_back(handle);
    printer_ = handle;
  }

  // A new context of the creation mode (0-3); the test owns it.
  SettingsContext* Create(WORD mode = 2) {
    // The same handle serves both printer arguments, and CTXF_NOMUTEX is ORed into the mode; a
    // null result is returned and not stored.
    SettingsContext* context =
        SettingsContextCreate(printer_, printer_, static_cast<WORD>(mode | CTXF_NOMUTEX), CTXK_UI, 0, nullptr, nullptr);
    if (context) contexts_.emplace_back(context);
    return context;
  }

  // The driver device mode starts at the context's item areas.
  static DriverDevmode* Dm(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(context->itemAreas); }
  static LONG Get(SettingsContext* context, WORD item) {
    // The value passes through ULONG, so a negative LONG stored by Set reads back unchanged.
    return static_cast<LONG>(static_cast<ULONG>(ItemGet(context, item, nullptr)));
  }
  static void Set(SettingsContext* context, WORD item, LONG value) { ItemSet(context, item, static_cast<ULONG>(value)); }

  // A copy of the context's device mode, as an application would hand it back.
  static std::vector<BYTE> Own(SettingsContext* context) {
    const BYTE* bytes = context->itemAreas->bytes;
    // Copies exactly kDriverDevmodeSize bytes: public and private parts.
    return std::vector<BYTE>(bytes, bytes + kDriverDevmodeSize);
  }
  static DriverDevmode* As(std::vector<BYTE>& bytes) { return reinterpret_cast<DriverDevmode*>(bytes.data()); }
  static const DEVMODEW* Pub(const std::vector<BYTE>& bytes) { return reinterpret_cast<const DEVMODEW*>(bytes.data()); }

  static void ExpectLiveOffsets(SettingsContext* context) {
    // Area words 0, 1236 and 6500; 1236 is the 220-byte public part plus the 1016-byte private
    // part.
    EXPECT_EQ(DmReadWord(context->itemAreas, DM_OFF_AREA1), 0);
    EXPECT_EQ(DmReadWord(context->itemAreas, DM_OFF_AREA2), 1236);
    EXPECT_EQ(DmReadWord(context->itemAreas, DM_OFF_AREA3), 6500);
  }

  static bool IsUi() { return g_zelmLibraryKind == ZELM_LIBRARY_UI; }

  HANDLE printer_ = nullptr;
  std::string driverFolder_;
  std::vector<HANDLE> handles_;
  std::vector<ContextPtr> contexts_;
};

}  // namespace devmode_test
