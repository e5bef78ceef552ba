// A machine root with zelmgr.dll, the output library stand-in and a printer
// whose port is the folder "C:\jobs": every job lands in "<job id>.zelm"
// there. The model description is the sample, or the sample with its job
// text programs replaced.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entry/ddi_entries.h"
#include "model/mdl_cache.h"
#include "pdev.h"
#include "records/job_format.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "support/machine_fixture.h"
#include "zelmjob_decode.h"
#include "zwin/files.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/harness.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace gr_doc_test {

using zwin_test::ReadMachineFile;

// The printer is tied to the driver by this name, so PrinterSpec.driverName must match the name
// InstallDriver registered.
constexpr char16_t kDriverName[] = u"ZELM Printer Driver";
constexpr char16_t kPrinterName[] = u"ZELM Graphics";
// The printer's port and the folder JobFile builds paths in; Install creates it, and job 7 lands
// in "C:\jobs\7.zelm".
constexpr char16_t kJobFolder[] = u"C:\\jobs";

// One block of a job file: the type from its head and the bytes its length covers; Blocks uses
// type 0 with an empty payload to mark a cut block.
struct Block {
  BYTE type;
  std::string payload;
};

inline std::string SampleText() {
  // Read in binary so the model text reaches zelm.zmd byte for byte, line endings included.
  std::ifstream in(ZELM_SAMPLE_FILE, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sample without its CommandGroup programs, then the extra text.
inline std::string SampleWith(const std::string& extra) {
  std::string text = SampleText();
  // If the marker is absent, find gives npos and substr keeps the whole sample, so the extra text
  // is then appended to the full sample.
  size_t cut = text.find("*CommandGroup: JobStart");
  return text.substr(0, cut) + extra;
}

// The blocks of a job file; a cut block ends the list with type 0.
inline std::vector<Block> Blocks(const std::string& job) {
  std::vector<Block> blocks;
  size_t at = 0;
  // A head takes 8 bytes; once fewer than 8 remain the loop stops, so a short tail is dropped
  // without a marker.
  while (at + 8 <= job.size()) {
    BlockHead head;
    memcpy(&head, job.data() + at, sizeof(head));
    // The loop guard keeps job.size() - at - 8 from wrapping. Example: a 20-byte job whose head at
    // 0 claims 16 bytes leaves 12, so {0, ""} is added and reading stops.
    if (job.size() - at - 8 < head.length) {
      blocks.push_back({0, ""});
      break;
    }
    blocks.push_back({head.type, job.substr(at + 8, head.length)});
    // The next head starts right after this payload: at 0 with length 16, the next head is at 24.
    at += 8 + head.length;
  }
  return blocks;
}

// Block types in order, with runs of 0xF5 blocks shown once ("F3 F4 F0 F5 F1").
inline std::string Order(const std::vector<Block>& blocks) {
  std::string order;
  for (const Block& b : blocks) {
    // Two hex digits and the terminating zero fit in the 4 bytes.
    char text[4];
    snprintf(text, sizeof(text), "%02X", b.type);
    // A commands block is skipped when the text so far ends in "F5", so a run shows once; any
    // other block in between starts a new run.
    if (b.type == GR_BLOCK_COMMANDS && order.size() >= 2 && order.substr(order.size() - 2) == "F5") continue;
    if (!order.empty()) order += ' ';
    order += text;
  }
  return order;
}

class DocTest : public zwin_test::MachineTest {
 protected:
  // The base machine comes up first; process state is reset before the profile change and the
  // module swap.
  void SetUp() override {
    MachineTest::SetUp();
    zelm::test::ResetProcessState();
    Profile([](zwin::MachineProfile& p) { p.isAdmin = true; });
    // Kept so TearDown can put the global back before the caches are purged.
    savedModule_ = g_grModule;
    // The fixture's own address serves as a non-null module handle for the whole test.
    g_grModule = reinterpret_cast<HMODULE>(this);
  }

  // Installs driver, printer and modules with the model text.
  void Install(const std::string& modelText = SampleText()) {
    driverFolder_ = zwin_test::MakeTempFolder("zelm-gr-doc-");
    // Placeholder files; InstallDriver copies them into the driver directory, and zelmgr.dll is
    // then overwritten by the built module.
    for (const char* file : {"zelmgr.dll", "zelmui.dll", "zelmfr.hlp"})
      std::ofstream(driverFolder_ + "/" + file) << "contents of " << file;
    std::ofstream(driverFolder_ + "/zelm.zmd", std::ios::binary) << modelText;
    zwin::setup::DriverSpec driver;
    driver.name = kDriverName;
    driver.hostFolder = driverFolder_;
    driver.driverFile = u"zelmgr.dll";
    driver.dataFile = u"zelm.zmd";
    driver.configFile = u"zelmui.dll";
    driver.helpFile = u"zelmfr.hlp";
    std::string message;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::InstallDriver(driver, &message)) << message;
    // The result is not checked, so a folder left by an earlier test is accepted.
    CreateDirectoryW(kJobFolder, nullptr);
    zwin::setup::PrinterSpec printer;
    printer.name = kPrinterName;
    printer.driverName = kDriverName;
    printer.portName = kJobFolder;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(printer, &message)) << message;
    // Done after InstallDriver because the target is the copy in the driver directory, not
    // driverFolder_.
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmgr.dll", DriverFile(u"zelmgr.dll").c_str()));
    InstallOutputLibrary("zelmspl.DLL");
  }

  // Replaces zelmspl.DLL in the driver directory with the named build, so a test can swap the
  // output library after Install.
  void InstallOutputLibrary(const char* build) {
    ASSERT_TRUE(zwin::test::InstallBuiltModule(build, DriverFile(u"zelmspl.DLL").c_str()));
  }

  // The module global is restored first; contexts and the model cache are freed before the process
  // state is reset; the temp folder is removed with an error_code, so a failure there is ignored.
  void TearDown() override {
    g_grModule = savedModule_;
    CachePurgeContexts(1);
    MdlFreeCache();
    zelm::test::ResetProcessState();
    if (!driverFolder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(driverFolder_, ec);
    }
    MachineTest::TearDown();
  }

  template <typename F>
  static void Profile(F change) {
    // Read, change and write back the whole profile, so fields the callback leaves alone keep
    // their values.
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    change(profile);
    zwin::SetMachineProfile(profile);
  }

  // The name is appended with no separator, so DriverDirectory() is expected to end in one.
  static std::u16string DriverFile(const char16_t* name) { return zwin::setup::DriverDirectory() + name; }

  static zwin::gdi::HarnessSetup JobSetup() {
    zwin::gdi::HarnessSetup setup;
    setup.printer = kPrinterName;
    return setup;
  }

  // Opens the printer with full access and stores value as a REG_DWORD printer data entry under
  // name.
  static void SetPrinterDword(const char16_t* name, DWORD value) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer, &defaults));
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD,
                                             reinterpret_cast<BYTE*>(&value), sizeof(value)));
    ClosePrinter(printer);
  }

  static std::u16string JobFile(DWORD jobId) {
    std::string id = std::to_string(jobId);
    // Each ASCII digit widens to one char16_t.
    return std::u16string(kJobFolder) + u"\\" + std::u16string(id.begin(), id.end()) + u".zelm";
  }

  // A job played by the harness through zelmgr.dll: its id, or 0.
  DWORD PlayHarness(const std::u16string& documentName, int pages) {
    zwin::gdi::HarnessSetup setup;
    setup.printer = kPrinterName;
    zwin::gdi::JobSpec job;
    job.documentName = documentName;
    job.pages.resize(pages);
    zwin::gdi::JobOutcome outcome;
    bool ok = zwin::gdi::RunJob(setup, job, &outcome);
    for (auto& page : outcome.pages)
      if (page.picture) EngDeleteSurface(page.picture);
    if (!ok) ADD_FAILURE() << outcome.error.call << " " << outcome.error.error << " " << outcome.error.message;
    return ok ? outcome.jobId : 0;
  }

  // The graphics library in this process (its objects are linked in): a
  // device of the printer with an A4 page at 600 dpi, driven through the
  // document and page calls as GDI drives them.
  struct Device {
    HANDLE printer = nullptr;
    DHPDEV dhpdev = nullptr;
    SURFOBJ surface = {};
    GrPdev* pdev() { return reinterpret_cast<GrPdev*>(dhpdev); }
  };

  // Opens the printer only if the device has none, so a device can be enabled again on the handle
  // it kept.
  bool EnableDevice(Device* d) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = kPrinterName;
    if (!d->printer && !OpenPrinterW(name.data(), &d->printer, &defaults)) return false;
    GDIINFO info = {};
    DEVINFO devInfo = {};
    d->dhpdev = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(info), reinterpret_cast<ULONG*>(&info),
                              sizeof(devInfo), &devInfo, nullptr, nullptr, d->printer);
    if (!d->dhpdev) return false;
    GrPdev* device = d->pdev();
    // 4760 by 6776 dots at 600 dpi is about 7.9 by 11.3 inches; these fields are overwritten after
    // DrvEnablePDEV, so the driver's own values are replaced.
    device->resolution = 600;
    device->printableWidth = 4760;
    device->printableLength = 6776;
    // DrvEscape and the document calls reach the device only through the surface's dhpdev.
    d->surface.dhpdev = d->dhpdev;
    return true;
  }

  // Leaves the printer handle open; callers close it.
  void DisableDevice(Device* d) {
    if (d->dhpdev) DrvDisablePDEV(d->dhpdev);
    d->dhpdev = nullptr;
  }

  // Plays a job of blank pages; its id, or 0 with the failing call named.
  DWORD Play(const std::u16string& documentName, int pages, std::string* failedCall = nullptr,
             const std::function<void(GrPdev*)>& prepare = nullptr) {
    Device d;
    std::string failed;
    DWORD jobId = 0;
    if (!EnableDevice(&d)) {
      failed = "DrvEnablePDEV";
    } else {
      if (prepare) prepare(d.pdev());
      std::u16string name = documentName;
      DOC_INFO_1W info = {name.data(), nullptr, nullptr};
      jobId = StartDocPrinterW(d.printer, 1, reinterpret_cast<BYTE*>(&info));
      if (!DrvStartDoc(&d.surface, name.data(), jobId)) failed = "DrvStartDoc";
      // The loop stops at the first page call that fails.
      for (int i = 0; failed.empty() && i < pages; ++i) {
        if (!DrvStartPage(&d.surface)) failed = "DrvStartPage";
        else if (!DrvSendPage(&d.surface)) failed = "DrvSendPage";
      }
      if (failed.empty()) {
        DrvEndDoc(&d.surface, 0);
        EndDocPrinter(d.printer);
      } else {
        // DrvEndDoc with ED_ABORTDOC is sent only once DrvStartDoc has succeeded; the spooler job
        // is aborted in every failing case.
        if (failed != "DrvStartDoc") DrvEndDoc(&d.surface, ED_ABORTDOC);
        AbortPrinter(d.printer);
      }
    }
    DisableDevice(&d);
    if (d.printer) ClosePrinter(d.printer);
    // With failedCall given, the failure is handed back instead of being reported.
    if (failedCall) *failedCall = failed;
    else if (!failed.empty()) ADD_FAILURE() << failed;
    return failed.empty() ? jobId : 0;
  }

  // Empty until Install runs; TearDown removes the folder only when it is set.
  std::string driverFolder_;
  HMODULE savedModule_ = nullptr;
};

}  // namespace gr_doc_test
