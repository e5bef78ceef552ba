// Job settings at document start (the refresh) and across a reset inside a
// job, on devices of the graphics library linked into the test.
#include <cstring>

#include "doc/doc.h"
#include "doc_fixture.h"
#include "jobsettings/job_settings.h"
#include "pdev/pdev_ops.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "zwin/devmode.h"

namespace gr_doc_test {
namespace {

// DMORIENT_LANDSCAPE, the public orientation value; item 7 is set to it as well.
constexpr SHORT kLandscape = 2;

class JobSettingsTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    Install();
  }

  // The driver's own device mode as a fresh device of the printer has it.
  std::vector<BYTE> OwnDevmode() {
    Device d;
    EXPECT_TRUE(EnableDevice(&d));
    // The context's item areas begin with the device mode: the public DEVMODEW, then the driver's
    // private bytes, dmSize + dmDriverExtra in all.
    const BYTE* areas = reinterpret_cast<const BYTE*>(d.pdev()->settings->itemAreas);
    auto* pub = reinterpret_cast<const DEVMODEW*>(areas);
    std::vector<BYTE> devmode(areas, areas + pub->dmSize + pub->dmDriverExtra);
    // The device is closed before returning, so the copy outlives it and no printer handle stays
    // open.
    DisableDevice(&d);
    ClosePrinter(d.printer);
    return devmode;
  }
  // Item values in a device mode (a text item takes the text's address).
  static void SetIn(std::vector<BYTE>* devmode, SettingsContext* context, WORD item, ULONGLONG value) {
    size_t size = devmode->size();
    // An item can lie past the device mode's end. The buffer grows to the full item areas for the
    // write and is then cut back, so a write past the device mode is dropped.
    devmode->resize(kItemAreasBytes);
    ItemValueWriteIn(devmode->data(), ItemFind(context, item), value);
    devmode->resize(size);
  }
  static ULONGLONG GetIn(const BYTE* devmode, SettingsContext* context, WORD item) {
    auto* pub = reinterpret_cast<const DEVMODEW*>(devmode);
    // Works on a copy padded with zeros to the item areas' size, so an item beyond the device mode
    // reads as 0 and the caller's bytes are left alone.
    std::vector<BYTE> copy(devmode, devmode + pub->dmSize + pub->dmDriverExtra);
    copy.resize(kItemAreasBytes);
    return ItemValueReadIn(copy.data(), ItemFind(context, item));
  }
  static std::string Field(SettingsContext* settings, WORD item) {
    ItemRecord* record = ItemFind(settings, item);
    const BYTE* field = ItemValuePtr(settings, record);
    if (!field) return "<none>";
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), StorageSize(record->storage)));
  }
  bool Enable(Device* d, const std::vector<BYTE>& devmode) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = kPrinterName;
    // A printer handle that is already set is reused; Reset relies on this to enable the new
    // device on the old device's printer.
    if (!d->printer && !OpenPrinterW(name.data(), &d->printer, &defaults)) return false;
    GDIINFO info = {};
    DEVINFO devInfo = {};
    // DrvEnablePDEV takes a writable pointer; passing a copy keeps the caller's device mode as it
    // was for later compares.
    std::vector<BYTE> copy = devmode;
    d->dhpdev = DrvEnablePDEV(reinterpret_cast<DEVMODEW*>(copy.data()), nullptr, 0, nullptr, sizeof(info),
                              reinterpret_cast<ULONG*>(&info), sizeof(devInfo), &devInfo, nullptr, nullptr,
                              d->printer);
    // The surface carries the PDEV handle that DrvEscape, DrvStartDoc and the page calls use.
    d->surface.dhpdev = d->dhpdev;
    return d->dhpdev != nullptr;
  }
  // The length counts the terminator.
  static ULONG Esc(Device* d, ULONG escape, const std::string& text) {
    return DrvEscape(&d->surface, escape, static_cast<ULONG>(text.size() + 1), const_cast<char*>(text.c_str()), 0,
                     nullptr);
  }
  DWORD StartDoc(Device* d) {
    std::u16string name = u"Doc";
    DOC_INFO_1W info = {name.data(), nullptr, nullptr};
    DWORD job = StartDocPrinterW(d->printer, 1, reinterpret_cast<BYTE*>(&info));
    // Returns 0 when DrvStartDoc fails, although the spooler job was created.
    return DrvStartDoc(&d->surface, name.data(), job) ? job : 0;
  }
  void FinishDoc(Device* d, bool page = true) {
    // One page gives the job file text for JobText; tests that check only settings pass false.
    if (page) {
      EXPECT_TRUE(DrvStartPage(&d->surface));
      EXPECT_TRUE(DrvSendPage(&d->surface));
    }
    DrvEndDoc(&d->surface, 0);
    EndDocPrinter(d->printer);
  }
  void Close(Device* d) {
    DisableDevice(d);
    if (d->printer) ClosePrinter(d->printer);
    // Cleared so that a later Close or Enable does not use a closed handle.
    d->printer = nullptr;
  }
  std::string JobText(DWORD job) {
    std::vector<Block> blocks = Blocks(ReadMachineFile(JobFile(job)));
    // Returns the first block's payload, or an empty string when the job file has no blocks.
    return blocks.empty() ? std::string() : blocks[0].payload;
  }
};

TEST_F(JobSettingsTest, JobFieldsSetByEscapeSurviveTheReload) {
  std::vector<BYTE> devmode = OwnDevmode();
  Device d;
  ASSERT_TRUE(EnableDevice(&d));
  SettingsContext* s = d.pdev()->settings;
  // A text item holds an address: the user code "STORED" goes into the device mode that the device
  // is enabled with again.
  SetIn(&devmode, s, 203, reinterpret_cast<ULONG_PTR>("STORED\0\0"));
  Close(&d);
  ASSERT_TRUE(Enable(&d, devmode));
  s = d.pdev()->settings;

  // The escape's user code beats the device mode's.
  ASSERT_EQ(1u, Esc(&d, 111, "1234"));
  // Escapes 123, 124 and 125 set items 1112, 1114 and 1113, and escape 112 sets the owner, item
  // 204, as checked below.
  ASSERT_EQ(1u, Esc(&d, 123, "auth-user"));
  ASSERT_EQ(1u, Esc(&d, 124, "net-key"));
  ASSERT_EQ(1u, Esc(&d, 125, "auth-password"));
  ASSERT_EQ(1u, Esc(&d, 112, "Ann"));
  DWORD job = StartDoc(&d);
  ASSERT_NE(0u, job);
  EXPECT_EQ("1234", Field(s, 203));
  EXPECT_EQ("Ann", Field(s, 204));
  EXPECT_EQ("auth-user", Field(s, 1112));
  EXPECT_EQ("net-key", Field(s, 1114));
  EXPECT_EQ("auth-password", Field(s, 1113));
  EXPECT_EQ(1u, ItemGet(s, 561, nullptr));
  FinishDoc(&d);
  std::string text = JobText(job);
  // The escape's code and owner reach the PJL header of the job text.
  EXPECT_NE(std::string::npos, text.find("@PJL SET JOBUSERCODE = \"1234\" \r\n")) << text;
  EXPECT_NE(std::string::npos, text.find("@PJL SET OWNER = \"Ann\" \r\n")) << text;

  // An empty one does not clear the stored code.
  ASSERT_EQ(1u, Esc(&d, 111, ""));
  // With the escape's code empty, the start falls back to "STORED" from the device mode.
  job = StartDoc(&d);
  ASSERT_NE(0u, job);
  EXPECT_EQ("STORED", Field(s, 203));
  FinishDoc(&d);
  Close(&d);
}

// Item 12 is no job field: a count set by escape 17 before the document
// starts gives way to the job's device mode at the refresh.
TEST_F(JobSettingsTest, CopyCountBeforeStartDocGivesWayToTheDeviceMode) {
  std::vector<BYTE> devmode = OwnDevmode();
  Device d;
  ASSERT_TRUE(Enable(&d, devmode));
  LONG five = 5;
  // Escape 17 takes a 4-byte LONG count and sets item 12 at once.
  ASSERT_EQ(1u, DrvEscape(&d.surface, 17, 4, &five, 0, nullptr));
  EXPECT_EQ(5u, ItemGet(d.pdev()->settings, 12, nullptr));
  ASSERT_NE(0u, StartDoc(&d));
  // At the refresh, the device mode's dmCopies replaces the escape's 5.
  EXPECT_EQ(static_cast<ULONGLONG>(reinterpret_cast<DEVMODEW*>(devmode.data())->dmCopies),
            ItemGet(d.pdev()->settings, 12, nullptr));
  FinishDoc(&d, false);
  Close(&d);
}

TEST_F(JobSettingsTest, CollateChoice) {
  std::vector<BYTE> base = OwnDevmode();
  Device probe;
  ASSERT_TRUE(EnableDevice(&probe));
  SettingsContext* ps = probe.pdev()->settings;
  // Collate 1 with DM_COLLATE turns sorting (item 61) on; collate 0 keeps what the device mode
  // held.
  struct Case {
    bool collateField;
    SHORT collate;
    ULONGLONG sortBefore;
    ULONGLONG sortAfter;
  } cases[] = {
      {true, 1, 0, 1},  // DM_COLLATE and DMCOLLATE_TRUE: on
      {true, 0, 1, 1},  // DM_COLLATE and 0: as it was
      {true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> devmode = base;
    // Item 61 is set in the device mode itself, so sortBefore is what the device starts with.
    SetIn(&devmode, ps, 61, c.sortBefore);
    auto* pub = reinterpret_cast<DEVMODEW*>(devmode.data());
    pub->dmFields = c.collateField ? pub->dmFields | DM_COLLATE : pub->dmFields & ~DM_COLLATE;
    pub->dmCollate = c.collate;
    Device d;
    ASSERT_TRUE(Enable(&d, devmode));
    ASSERT_NE(0u, StartDoc(&d));
    EXPECT_EQ(c.sortAfter, ItemGet(d.pdev()->settings, 61, nullptr)) << c.collateField << " " << c.collate;
    FinishDoc(&d, false);
    Close(&d);
  }
  // The merge gives the context's device mode the model's fields, DM_COLLATE
  // among them; a device mode without it switches sorting off.
  auto* context = reinterpret_cast<DEVMODEW*>(ps->itemAreas);
  // This runs on the probe's own context: with DM_COLLATE gone, the fit switches off the sorting
  // that was set just before.
  context->dmFields &= ~DM_COLLATE;
  ItemSet(ps, 61, 1);
  GrApplyJobPaperFit(ps);
  EXPECT_EQ(0u, ItemGet(ps, 61, nullptr));
  Close(&probe);
}

TEST_F(JobSettingsTest, PaperGroupMarks) {
  std::vector<BYTE> devmode = OwnDevmode();
  Device d;
  ASSERT_TRUE(EnableDevice(&d));
  // The document starts from a device mode with output paper 1024.
  SetIn(&devmode, d.pdev()->settings, 46, 1024);  // the sample's 348 has bits 0x8 and 0x20
  Close(&d);
  ASSERT_TRUE(Enable(&d, devmode));
  SettingsContext* s = d.pdev()->settings;
  // A mark left by an earlier document does not outlive the next refresh.
  GrSetPaperGroupASaved(s, 1);
  ASSERT_NE(0u, StartDoc(&d));
  EXPECT_EQ(0u, GrPaperGroupASaved(s));
  // Group B keeps the user's choice while no fit is needed.
  EXPECT_EQ(1u, GrPaperGroupBSaved(s));
  EXPECT_EQ(1024u, ItemGet(s, 46, nullptr));
  // The device-mode block puts it back and fits again: the marks are clear.
  d.pdev()->devmodeBlock = 1;
  FinishDoc(&d);
  EXPECT_EQ(0u, GrPaperGroupBSaved(s));
  EXPECT_EQ(1024u, ItemGet(s, 46, nullptr));
  Close(&d);
}

TEST_F(JobSettingsTest, PaperGroupSaveAndRestore) {
  Device d;
  ASSERT_TRUE(EnableDevice(&d));
  SettingsContext* s = d.pdev()->settings;
  ItemSet(s, 46, 1025);
  ItemSet(s, 55, 1);
  ItemSet(s, 87, 2);
  // Saves items 46, 55 and 87 as group A with mark 1; the items are then changed so that a restore
  // can be seen.
  GrSavePaperGroupA(s, 1);
  ItemSet(s, 46, 9);
  ItemSet(s, 55, 0);
  ItemSet(s, 87, 1);
  // Nothing was saved for group B, so its restore returns 0 and changes nothing.
  EXPECT_EQ(0, GrRestorePaperGroupB(s));
  // The PDEV-level restore of kPaperGroupA puts back 1025, 1 and 2.
  EXPECT_EQ(1, GrRestorePaperGroup(d.pdev(), kPaperGroupA));
  EXPECT_EQ(1025u, ItemGet(s, 46, nullptr));
  EXPECT_EQ(1u, ItemGet(s, 55, nullptr));
  EXPECT_EQ(2u, ItemGet(s, 87, nullptr));
  // Saving with 0 clears the mark, after which restoring group A returns 0.
  GrSavePaperGroupA(s, 0);
  EXPECT_EQ(0u, GrPaperGroupASaved(s));
  EXPECT_EQ(0, GrRestorePaperGroupA(s));
  Close(&d);
}

TEST_F(JobSettingsTest, BidiFlagDecidesTheBidiActiveFlag) {
  struct Case {
    bool present;
    DWORD value;
    DWORD active;
  } cases[] = {{true, 1, 1}, {true, 0, 0}, {true, 3, 1}, {false, 0, 0}};
  for (const Case& c : cases) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer, &defaults));
    if (c.present) {
      DWORD value = c.value;
      // Written as a 4-byte REG_BINARY value.
      SetPrinterDataW(printer, const_cast<LPWSTR>(u"BidiFlag"), REG_BINARY, reinterpret_cast<BYTE*>(&value), 4);
    } else {
      DeletePrinterDataW(printer, const_cast<LPWSTR>(u"BidiFlag"));
    }
    ClosePrinter(printer);
    Device d;
    ASSERT_TRUE(EnableDevice(&d));
    // The flag is preset to the opposite of the expected value, so a pass shows that the start set
    // it.
    DmSetBidiActiveFlag(d.pdev()->settings, c.active ? 0 : 1);
    ASSERT_NE(0u, StartDoc(&d));
    EXPECT_EQ(c.active, DmGetBidiActiveFlag(d.pdev()->settings)) << c.present << " " << c.value;
    FinishDoc(&d, false);
    Close(&d);
  }
}

TEST_F(JobSettingsTest, FailedMergeFailsTheDocument) {
  Device d;
  ASSERT_TRUE(EnableDevice(&d));
  std::u16string name = u"Doc";
  DOC_INFO_1W info = {name.data(), nullptr, nullptr};
  DWORD job = StartDocPrinterW(d.printer, 1, reinterpret_cast<BYTE*>(&info));
  // Allocations fail while DrvStartDoc runs; it must fail and leave the document-open flag clear.
  zwin::test::FailAllocations(0);
  BOOL started = DrvStartDoc(&d.surface, name.data(), job);
  zwin::test::StopFailingAllocations();
  EXPECT_FALSE(started);
  EXPECT_EQ(0u, d.pdev()->flags & GR_PDEV_DOC_OPEN);
  // No document was started on the device, so the spooler job made above is aborted.
  AbortPrinter(d.printer);
  Close(&d);
}

// ResetDC inside a job.
class ResetTest : public JobSettingsTest {
 protected:
  // Old device with a document open and take-over on, the new one enabled
  // with its own device mode, then the reset.
  void Reset(const std::vector<BYTE>& oldMode, const std::vector<BYTE>& newMode, WORD newRaster = 1) {
    ASSERT_TRUE(Enable(&old_, oldMode));
    ASSERT_NE(0u, job_ = StartDoc(&old_));
    // takeOver, firstPageSuppressed and printMethod are set on the old PDEV after the start, so
    // the tests can see which of them the reset carries.
    old_.pdev()->takeOver = 1;
    old_.pdev()->firstPageSuppressed = 1;
    old_.pdev()->printMethod = 7;
    Esc(&old_, 111, "OLDCODE");
    // The new device shares the old one's printer handle, so Enable opens no second one.
    new_.printer = old_.printer;
    ASSERT_TRUE(Enable(&new_, newMode));
    new_.pdev()->rasterMode = newRaster;
    // The reset runs with both PDEVs live and the old document still open.
    ASSERT_TRUE(DrvResetPDEV(old_.dhpdev, new_.dhpdev));
  }
  void TearDown() override {
    // After the reset the document continues on the new device, so it is aborted there.
    if (new_.dhpdev) {
      DrvEndDoc(&new_.surface, ED_ABORTDOC);
      AbortPrinter(new_.printer);
    }
    DisableDevice(&old_);
    DisableDevice(&new_);
    // The shared handle is closed only once: through new_ when it was set, otherwise through old_.
    if (new_.printer) {
      ClosePrinter(new_.printer);
    } else if (old_.printer) {
      ClosePrinter(old_.printer);
    }
    JobSettingsTest::TearDown();
  }
  // A probe device, enabled on first use, whose context serves the item lookups of SetIn before
  // Reset.
  SettingsContext* Settings() {
    if (!probe_.dhpdev) {
      EXPECT_TRUE(EnableDevice(&probe_));
    }
    return probe_.pdev()->settings;
  }
  // Tests call this once their SetIn lookups are done and before Reset.
  void ProbeDone() {
    if (probe_.dhpdev) Close(&probe_);
  }

  Device old_, new_, probe_;
  DWORD job_ = 0;
};

TEST_F(ResetTest, OrientationChangeKeepsTheJobSettings) {
  std::vector<BYTE> oldMode = OwnDevmode();
  SetIn(&oldMode, Settings(), 63, 1);  // staple: a job setting
  std::vector<BYTE> newMode = OwnDevmode();
  reinterpret_cast<DEVMODEW*>(newMode.data())->dmOrientation = kLandscape;
  // The public orientation and item 7 are both set, so the two agree in the new device mode.
  SetIn(&newMode, Settings(), 7, kLandscape);
  ProbeDone();
  Reset(oldMode, newMode);
  SettingsContext* s = new_.pdev()->settings;
  // An orientation change alone keeps the old staple setting in the new device mode copy, along
  // with the new orientation.
  EXPECT_EQ(1u, GetIn(new_.pdev()->devmodeCopy, s, 63));
  EXPECT_EQ(static_cast<ULONGLONG>(kLandscape), GetIn(new_.pdev()->devmodeCopy, s, 7));
  EXPECT_EQ(1, new_.pdev()->firstPageSuppressed);
  EXPECT_EQ(7u, new_.pdev()->printMethod);
  EXPECT_EQ("OLDCODE", Field(s, 203));
}

TEST_F(ResetTest, ResolutionChangeCarriesNothing) {
  std::vector<BYTE> oldMode = OwnDevmode();
  SetIn(&oldMode, Settings(), 63, 1);
  std::vector<BYTE> newMode = OwnDevmode();
  auto* pub = reinterpret_cast<DEVMODEW*>(newMode.data());
  // The quality flips between 300 and 600, so the new value differs from the old whatever the
  // default is.
  pub->dmPrintQuality = static_cast<SHORT>(pub->dmPrintQuality == 300 ? 600 : 300);
  ProbeDone();
  Reset(oldMode, newMode);
  // Neither the old staple setting nor firstPageSuppressed reaches the new device.
  EXPECT_EQ(0u, GetIn(new_.pdev()->devmodeCopy, new_.pdev()->settings, 63));
  EXPECT_EQ(0, new_.pdev()->firstPageSuppressed);
  // The job fields go over all the same.
  EXPECT_EQ("OLDCODE", Field(new_.pdev()->settings, 203));
}

TEST_F(ResetTest, DevmodesOfOtherSizesAreNotCarried) {
  std::vector<BYTE> own = OwnDevmode();
  ProbeDone();
  // An old device mode larger than the new one.
  std::vector<BYTE> larger = own;
  // 64 extra bytes of 0xAB, counted in dmDriverExtra, make the old device mode larger than the new
  // one.
  larger.resize(own.size() + 64, 0xAB);
  reinterpret_cast<DEVMODEW*>(larger.data())->dmDriverExtra += 64;
  Reset(larger, own);
  EXPECT_EQ(0, new_.pdev()->firstPageSuppressed);
  // The new device keeps its own device mode byte for byte.
  EXPECT_EQ(0, std::memcmp(new_.pdev()->devmodeCopy, own.data(), own.size()));
}

TEST_F(ResetTest, PublicOnlyNewDevmodeIsNotCarried) {
  std::vector<BYTE> own = OwnDevmode();
  // Only the public part, with no private bytes.
  std::vector<BYTE> publicOnly(own.begin(), own.begin() + sizeof(DEVMODEW));
  reinterpret_cast<DEVMODEW*>(publicOnly.data())->dmDriverExtra = 0;
  Reset(own, publicOnly);
  EXPECT_EQ(0, new_.pdev()->firstPageSuppressed);
}

TEST_F(ResetTest, JobFieldsInVectorMode) {
  std::vector<BYTE> own = OwnDevmode();
  // Raster mode 0 for the new device.
  Reset(own, own, 0);
  EXPECT_EQ("OLDCODE", Field(new_.pdev()->settings, 203));
  // The next document start keeps it, and the job text after the reset says so.
  ASSERT_TRUE(DrvStartDoc(&new_.surface, nullptr, job_));
  EXPECT_EQ("OLDCODE", Field(new_.pdev()->settings, 203));
}

}  // namespace
}  // namespace gr_doc_test
