// zelmgr.dll for the sample printer in a fresh machine root: the driver's
// data file is the sample model description, the built graphics library is
// the driver file and the capture output library stands in as the output
// library (model profile slot 3). Also a bare device record for the unit
// tests of the device's pieces.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "pdev.h"
#include "settings/context_test_hooks.h"
#include "support/machine_fixture.h"
#include "zelmjob_decode.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/faults.h"
#include "zwin/gdi/harness.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace gr_device_test {

constexpr char16_t kDriverName[] = u"ZELM Printer Driver";
constexpr char16_t kPrinterName[] = u"ZELM Graphics";
constexpr char16_t kOutputLibrary[] = u"zelmspl.DLL";

// Looks up an export by name and casts it to the function type F, going through void (*)() so the
// conversion is only ever between function pointer types; an unknown name gives null.
template <typename F>
F ExportOf(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class DeviceTest : public zwin_test::MachineTest {
 protected:
  // The driver and printer are installed before the built modules are copied over the driver
  // directory's files. The capture library is then loaded under the output library's file name, so
  // the Cap exports read what reached that library.
  void SetUp() override {
    MachineTest::SetUp();
    zelm::test::ResetProcessState();
    // Runs before the install steps below, so they see an administrator profile.
    Profile([](zwin::MachineProfile& p) { p.isAdmin = true; });
    driverFolder_ = zwin_test::MakeTempFolder("zelm-gr-driver-");
    // Placeholder contents; the driver file is overwritten below by the built graphics library.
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
    zwin::setup::PrinterSpec printer;
    printer.name = kPrinterName;
    printer.driverName = kDriverName;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(printer, &message)) << message;
    // Replaces the installed driver file with the built graphics library and puts the capture
    // library in the driver directory under the output library's name.
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmgr.dll", DriverFile(u"zelmgr.dll").c_str()));
    ASSERT_TRUE(zwin::test::InstallBuiltModule(CAPTURE_FILE_NAME, DriverFile(kOutputLibrary).c_str()));
    capture_ = LoadLibraryW(DriverFile(kOutputLibrary).c_str());
    ASSERT_NE(capture_, nullptr);
    // Starts each test with no bytes, no calls and no write limit recorded.
    ExportOf<PFN_CapReset>(capture_, "CapReset")();
  }

  // Undoes the process-wide fault injection and host image name that tests may set, resets the
  // capture state before unloading it, and removes the temporary folder; the error_code overload
  // keeps a folder that cannot be removed from throwing.
  void TearDown() override {
    zwin::test::StopFailingAllocations();
    zwin::test::StopFailingEngCalls();
    zwin::test::SetHostImageName(u"");
    if (capture_ != nullptr) {
      ExportOf<PFN_CapReset>(capture_, "CapReset")();
      FreeLibrary(capture_);
    }
    zelm::test::ResetProcessState();
    std::error_code ec;
    std::filesystem::remove_all(driverFolder_, ec);
    MachineTest::TearDown();
  }

  // Edits a copy of the current machine profile and writes it back, so only the fields change
  // touches differ.
  template <typename F>
  static void Profile(F change) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    change(profile);
    zwin::SetMachineProfile(profile);
  }

  static std::u16string DriverFile(const char16_t* name) { return zwin::setup::DriverDirectory() + name; }

  static zwin::gdi::HarnessSetup JobSetup() {
    zwin::gdi::HarnessSetup setup;
    setup.printer = kPrinterName;
    return setup;
  }

  // What the output library received since the last reset.
  std::vector<BYTE> Captured() const {
    // CapBytes hands out the capture buffer's own storage, which the next write can move and the
    // next reset frees, so the bytes are copied here; with nothing captured the count is 0 and the
    // copy is empty.
    DWORD count = 0;
    const BYTE* bytes = ExportOf<PFN_CapBytes>(capture_, "CapBytes")(&count);
    return std::vector<BYTE>(bytes, bytes + count);
  }
  std::string CapturedCalls() const { return ExportOf<PFN_CapCalls>(capture_, "CapCalls")(); }
  void FailWritesAfter(DWORD bytes) const { ExportOf<PFN_CapFailAfter>(capture_, "CapFailAfter")(bytes); }

  std::string driverFolder_;
  HMODULE capture_ = nullptr;
};

// A device record with a pool and a stream, filled by the test.
class BareDevice : public ::testing::Test {
 protected:
  // The device record is pool memory, so destroying the pool in TearDown frees it; both signature
  // fields get the same value, and the stream points back at its device before it is reset.
  void SetUp() override {
    pool_ = GrPoolCreate();
    ASSERT_NE(pool_, nullptr);
    device_ = static_cast<GrPdev*>(GrPoolAlloc(pool_, sizeof(GrPdev)));
    ASSERT_NE(device_, nullptr);
    device_->signature = device_->signatureEnd = GR_PDEV_SIGNATURE;
    device_->pool = pool_;
    device_->stream.device = device_;
    GrStreamReset(&device_->stream);
  }
  void TearDown() override {
    zwin::test::StopFailingAllocations();
    zwin::test::StopFailingEngCalls();
    // The palette is an engine object, not pool memory, so it is deleted before the pool goes.
    if (device_->palette != nullptr) EngDeletePalette(device_->palette);
    GrPoolDestroy(pool_);
  }

  GrPool* pool_ = nullptr;
  GrPdev* device_ = nullptr;
};

}  // namespace gr_device_test
