// The sample printer installed by the print host in a fresh machine root
// (the setup API sends zelmui.dll its events), and zelmui.dll loaded by name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "print_host.h"
#include "settings/devmode_layout.h"
#include "support/machine_fixture.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/printui.h"
#include "zwin/spooler.h"

namespace ui_test {

// Signatures of the exports a test looks up in zelmui.dll by name through Export.
typedef LONG (*PFN_DrvDocumentProperties)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
typedef LONG (*PFN_DrvAdvancedDocumentProperties)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*);
typedef BOOL (*PFN_DevQueryPrintEx)(DEVQUERYPRINT_INFO*);

class UiTest : public zwin_test::MachineTest {
 protected:
  // The steps run in order: the profile is marked administrator and the spooler call log is
  // cleared before the install, then zelmui.dll is loaded and the printer named name_ is opened.
  // Any failed assertion ends the test before the later steps run.
  void SetUp() override {
    MachineTest::SetUp();
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.isAdmin = true;
    zwin::SetMachineProfile(profile);
    zwin::test::ResetSpoolerCalls();
    std::string message;
    ASSERT_EQ(ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message), 1) << message;
    // Taken after the install and before zelmui.dll is loaded, so a test can compare later module
    // counts against it.
    modulesBefore_ = zwin::test::LoadedModuleCount();
    ui_ = LoadLibraryW((zwin::setup::DriverDirectory() + u"zelmui.dll").c_str());
    ASSERT_NE(ui_, nullptr);
    ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, nullptr));
  }
  void TearDown() override {
    // Called with 0 first, before the printer handle is closed and the module is freed.
    zwin::test::RefuseOpenPrinterAccess(0);
    if (printer_) ClosePrinter(printer_);
    if (ui_) FreeLibrary(ui_);
    MachineTest::TearDown();
  }

  template <typename F>
  F Export(const char* name) {
    // Casting through a plain function pointer keeps the GetProcAddress result from being
    // converted straight to another function type; a missing export gives null.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(ui_, name)));
  }

  void SetData(const char16_t* value, DWORD type, const std::vector<BYTE>& data) {
    ASSERT_EQ(zwin::setup::SetPrinterData(name_, u"PrinterDriverData", value, type, data), ERROR_SUCCESS);
  }
  void SetText(const char16_t* value, const std::u16string& text) {
    // Two bytes per UTF-16 unit plus a zero terminator: u"A4" gives 6 bytes, and the last two stay
    // 0 from the vector's fill.
    std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    SetData(value, REG_SZ, bytes);
  }

  // The printer's current settings as an application gets them (DM_COPY).
  std::vector<BYTE> CurrentSettings() {
    // The zero-filled buffer receives the copy that DM_COPY writes; the result must be IDOK.
    std::vector<BYTE> out(1236, 0);
    auto props = Export<PFN_DrvDocumentProperties>("DrvDocumentProperties");
    EXPECT_EQ(props(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY), IDOK);
    return out;
  }

  // The document sheet as an application opens it (DM_COPY | DM_PROMPT); the
  // sheet's answer.
  LONG DocumentSheet() {
    std::vector<BYTE> out(1236, 0);
    return DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                               DM_COPY | DM_PROMPT);
  }

  // The printer's stored default device mode.
  std::vector<BYTE> StoredDevmode() {
    DWORD needed = 0;
    // The first call only reports the size needed; the second fills a block of that size.
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    if (!GetPrinterW(printer_, 2, block.data(), needed, &needed)) return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    if (!info->pDevMode) return {};
    const BYTE* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
    // The copy covers the public part (dmSize) and the driver's private bytes (dmDriverExtra) that
    // follow it.
    return std::vector<BYTE>(dm, dm + info->pDevMode->dmSize + info->pDevMode->dmDriverExtra);
  }

  std::u16string name_ = ZP_PRINTER_NAME;
  HANDLE printer_ = nullptr;
  HMODULE ui_ = nullptr;
  // Set in SetUp to the loaded module count before zelmui.dll is loaded.
  int modulesBefore_ = 0;
};

}  // namespace ui_test
