// Callers' device modes and output buffers at their edges: every block sits
// against a page that faults when touched, so a read or write past what the
// caller handed over ends the test at once.
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "services/memory.h"
#include "services/spooler_query.h"
#include "settings/names.h"
#include "store/item_store.h"
#include "support/guard_buffer.h"
#include "zwin/dialogs.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/profile.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using zelm_test::GuardBuffer;

constexpr LONG kOwnSize = 1236;
constexpr WORD kItemLocking = 10386;      // zdmLockInfoLockInfo
constexpr WORD kItemDefaultLock = 10418;  // zdmLock000InfoBitDefault

// The branches of a stored device mode's conversion that hand out the
// driver's whole block.
enum class Branch { kOlderMinor, kOlderMajor, kBatch };

class DevmodeBoundsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    own_ = CurrentSettings();
    ASSERT_EQ(own_.size(), static_cast<size_t>(kOwnSize));
  }

  BOOL Convert(DEVMODEW* in, DEVMODEW* out, LONG* size) {
    return Export<PFN_DrvConvertDevMode>("DrvConvertDevMode")(name_.data(), in, out, size, 1);
  }

  // The public part alone, as an application or another driver stores it.
  std::vector<BYTE> PublicOnly() const {
    std::vector<BYTE> dm(own_.begin(), own_.begin() + kPublicDevmodeSize);
    reinterpret_cast<DEVMODEW*>(dm.data())->dmDriverExtra = 0;
    return dm;
  }
  // The driver's own block as an older minor version wrote it.
  std::vector<BYTE> OlderMinor() const {
    std::vector<BYTE> dm = own_;
    const DWORD version = DmReadDword(dm.data(), DM_OFF_VERSION);
    EXPECT_GT(version % 100, 0u);
    DmWriteDword(dm.data(), DM_OFF_VERSION, version - 1);
    return dm;
  }
  // Input and output for a branch: the input as the spooler stores it.
  std::vector<BYTE> InputFor(Branch branch) const {
    switch (branch) {
      case Branch::kOlderMinor: return OlderMinor();
      case Branch::kOlderMajor: return PublicOnly();
      case Branch::kBatch: return own_;
    }
    return {};
  }

  // Batch-install settings for the printer in the system directory's ini.
  void WriteBatchSettings() {
    WCHAR system[260] = {};
    GetSystemDirectoryW(system, 260);
    const std::u16string ini = std::u16string(system) + u"\\zelm.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), u"SetUserID", u"batch", ini.c_str()));
  }

  // The locking items as the printer stores them (written with full access).
  void StoreLocking(ULONGLONG on) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(name_.data(), &admin, &defaults));
    SettingsContext* context = SettingsContextCreateBasic(admin, admin, CTXK_UI);
    ASSERT_NE(context, nullptr);
    ItemSet(context, kItemLocking, on);
    ItemSet(context, kItemDefaultLock, on);
    EXPECT_EQ(DrvSavePrinterItems(admin, context, 2, 0), 1);
    SettingsContextReleaseAs(context, CTX_DESTROY);
    DeletePrinterDataW(admin, const_cast<LPWSTR>(u"LockDefaultData"));
    ClosePrinter(admin);
  }

  bool HasLockDefaults() {
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"), &type, nullptr, 0, &needed) !=
           static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
  }

  std::vector<BYTE> own_;
};

// CDM_CONVERT: an output the caller sized below the driver's block is
// refused the way the platform answers a short buffer, with nothing written
// past it; the output of the size asked for then takes the whole block.
TEST_F(DevmodeBoundsTest, ConversionNeverWritesPastTheCallersOutput) {
  struct Case {
    const char* what;
    Branch branch;
    WORD outputExtra;  // the output's own private size (its public part is 220)
  } const cases[] = {
      {"older major version: public part only", Branch::kOlderMajor, 0},
      {"older minor version: a short private part", Branch::kOlderMinor, 500},
      {"batch settings: public part only", Branch::kBatch, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.branch == Branch::kBatch) WriteBatchSettings();
    const std::vector<BYTE> stored = InputFor(c.branch);
    GuardBuffer in(stored.data(), stored.size());
    const LONG shortSize = static_cast<LONG>(kPublicDevmodeSize) + c.outputExtra;
    GuardBuffer out(stored.data(), static_cast<size_t>(shortSize));
    out.as<DEVMODEW>()->dmDriverExtra = c.outputExtra;
    LONG size = shortSize;
    SetLastError(0);
    EXPECT_EQ(Convert(in.as<DEVMODEW>(), out.as<DEVMODEW>(), &size), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, kOwnSize);

    GuardBuffer full(static_cast<size_t>(kOwnSize));
    std::memcpy(full.data(), stored.data(), static_cast<size_t>(shortSize));
    full.as<DEVMODEW>()->dmDriverExtra = c.outputExtra;
    size = kOwnSize;
    EXPECT_EQ(Convert(in.as<DEVMODEW>(), full.as<DEVMODEW>(), &size), TRUE);
    EXPECT_EQ(size, kOwnSize);
    EXPECT_EQ(DmIsOwnDevmode(full.as<DEVMODEW>()), 1);
  }
}

// A refused conversion is refused before anything is written: the caller's
// output keeps every byte and the printer's files stay as they were (the
// leftover clean-up a conversion runs does not run), while the same call
// with an output of the size asked for converts and cleans up.
TEST_F(DevmodeBoundsTest, RefusedConversionChangesNeitherTheOutputNorTheFiles) {
  // Without the directory's printer name the conversion cleans up what
  // "\\CSR|" connections left in the settings ini.
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW(name_.data(), &admin, &defaults));
  ASSERT_EQ(DeletePrinterDataExW(admin, u"DsSpooler", u"printerName"), static_cast<DWORD>(ERROR_SUCCESS));
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(admin, 2));
  WCHAR ini[260] = {};
  const bool named = UserIniPathByInfo(ini, 0, admin, info) != 0;
  MemFree(info);
  ClosePrinter(admin);
  ASSERT_TRUE(named);
  const std::string leftover = "[\\\\CSR|old]\r\nA=1\r\n";
  const std::u16string iniPath(ini);
  auto plantLeftover = [&] {
    const std::string bytes = zwin_test::ReadMachineFile(iniPath) + leftover;
    HANDLE file = CreateFileW(ini, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr));
    CloseHandle(file);
  };

  const struct Case {
    const char* what;
    Branch branch;
    WORD outputExtra;  // the output's own private size (its public part is 220)
  } cases[] = {
      {"older major version: public part only", Branch::kOlderMajor, 0},
      {"older minor version: a short private part", Branch::kOlderMinor, 500},
      {"batch settings: public part only", Branch::kBatch, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.branch == Branch::kBatch) WriteBatchSettings();
    std::vector<BYTE> stored = InputFor(c.branch);
    auto* dm = reinterpret_cast<DEVMODEW*>(stored.data());
    dm->dmOrientation = 2;
    dm->dmCopies = 7;
    GuardBuffer in(stored.data(), stored.size());
    const LONG shortSize = static_cast<LONG>(kPublicDevmodeSize) + c.outputExtra;
    // An output whose every byte differs from what a conversion would put there.
    GuardBuffer out(static_cast<size_t>(shortSize), 0x5A);
    out.as<DEVMODEW>()->dmSpecVersion = dm->dmSpecVersion;
    out.as<DEVMODEW>()->dmDriverVersion = dm->dmDriverVersion;
    out.as<DEVMODEW>()->dmSize = static_cast<WORD>(kPublicDevmodeSize);
    out.as<DEVMODEW>()->dmDriverExtra = c.outputExtra;
    const std::vector<BYTE> before(out.data(), out.data() + shortSize);
    plantLeftover();
    const std::string filesBefore = zwin_test::ReadMachineFile(iniPath);
    ASSERT_NE(filesBefore.find(leftover), std::string::npos);

    LONG size = shortSize;
    SetLastError(0);
    EXPECT_EQ(Convert(in.as<DEVMODEW>(), out.as<DEVMODEW>(), &size), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, kOwnSize);
    EXPECT_EQ(std::vector<BYTE>(out.data(), out.data() + shortSize), before);
    EXPECT_EQ(zwin_test::ReadMachineFile(iniPath), filesBefore);

    GuardBuffer full(static_cast<size_t>(kOwnSize));
    std::memcpy(full.data(), before.data(), before.size());
    size = kOwnSize;
    EXPECT_EQ(Convert(in.as<DEVMODEW>(), full.as<DEVMODEW>(), &size), TRUE);
    EXPECT_EQ(size, kOwnSize);
    EXPECT_EQ(zwin_test::ReadMachineFile(iniPath).find(leftover), std::string::npos);
  }
}

// The spooler converts every stored device mode when the driver is
// installed again; a printer whose stored device mode is a public part alone
// keeps it, and the install goes through.
TEST_F(DevmodeBoundsTest, InstallAgainConvertsAPublicOnlyStoredDevmodeSafely) {
  zwin::setup::PrinterSpec spec;
  spec.name = u"Public Only";
  spec.driverName = ZP_DRIVER_NAME;
  spec.devMode = PublicOnly();
  ASSERT_EQ(zwin::setup::AddPrinter(spec), ERROR_SUCCESS);
  FreeLibrary(ui_);
  ui_ = nullptr;
  zwin::test::ResetSpoolerCalls();
  std::string message;
  ASSERT_EQ(ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message), 1) << message;
  bool converted = false;
  for (const std::string& call : zwin::test::SpoolerCalls()) converted = converted || call == "DrvConvertDevMode 1";
  EXPECT_TRUE(converted);

  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterW(spec.name.data(), &handle, nullptr));
  DWORD needed = 0;
  GetPrinterW(handle, 2, nullptr, 0, &needed);
  std::vector<BYTE> block(needed);
  ASSERT_TRUE(GetPrinterW(handle, 2, block.data(), needed, &needed));
  ClosePrinter(handle);
  const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pDevMode;
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(static_cast<DWORD>(stored->dmSize) + stored->dmDriverExtra, kPublicDevmodeSize);
}

// The conversion of an older minor version refreshes the lock defaults only
// while locking and the default lock are on; the other branches leave them
// to printer initialisation, which reads the same switches.
TEST_F(DevmodeBoundsTest, ConversionWritesLockDefaultsOnlyWhileLocked) {
  ASSERT_TRUE(IsCapabilityOn(nullptr, 2));
  struct Case {
    const char* what;
    Branch branch;
    bool locked;
    bool written;
  } const cases[] = {
      {"older minor, unlocked", Branch::kOlderMinor, false, false},
      {"older minor, locked", Branch::kOlderMinor, true, true},
      // Initialisation from the model defaults: no stored lock switches.
      {"older major, unlocked", Branch::kOlderMajor, false, false},
      {"older major, locked", Branch::kOlderMajor, true, false},
      {"batch settings, unlocked", Branch::kBatch, false, false},
      {"batch settings, locked", Branch::kBatch, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.branch == Branch::kBatch) WriteBatchSettings();
    StoreLocking(c.locked ? 1 : 0);
    ASSERT_FALSE(HasLockDefaults());
    std::vector<BYTE> in = InputFor(c.branch);
    std::vector<BYTE> out(kOwnSize, 0);
    std::memcpy(out.data(), in.data(), in.size());
    LONG size = kOwnSize;
    EXPECT_EQ(Convert(reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(out.data()), &size),
              TRUE);
    EXPECT_EQ(HasLockDefaults(), c.written);
  }
}

// The spooler converts without a user: a private part that does not match
// the printer's files is taken silently.
TEST_F(DevmodeBoundsTest, ConversionOfACorruptedPrivatePartShowsNothing) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older minor version" : "current version");
    std::vector<BYTE> in = older ? OlderMinor() : own_;
    // Every item byte but the model's identity.
    for (DWORD i = DM_OFF_MACHINE_ID + 1; i < DM_OFF_STATE_FLAGS; ++i)
      if (i != DM_OFF_DRIVER_TYPE) in[i] = static_cast<BYTE>(0xA5 ^ i);
    std::vector<BYTE> out = in;
    LONG size = kOwnSize;
    zwin::test::ClearMessageBoxes();
    EXPECT_EQ(Convert(reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(out.data()), &size),
              TRUE);
    EXPECT_TRUE(zwin::test::MessageBoxes().empty());
    EXPECT_EQ(DmIsOwnDevmode(reinterpret_cast<DEVMODEW*>(out.data())), 1);
  }
}

// A caller's device mode too short to hold its header gives the output no
// shape: the output gets the whole device mode, never sizes alone, and no
// field past the caller's dmSize is read.
TEST_F(DevmodeBoundsTest, ShortCallerDevmodeGetsTheWholeDevmode) {
  auto props = Export<PFN_DrvDocumentProperties>("DrvDocumentProperties");
  auto sheets = Export<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  for (WORD dmSize : {0, 1, 71, 72, 75}) {
    for (DWORD fMode : {DWORD{DM_COPY}, DWORD{DM_COPY | DM_IN_BUFFER}}) {
      for (bool viaSheets : {false, true}) {
        SCOPED_TRACE(testing::Message() << "dmSize " << dmSize << " fMode " << fMode << (viaSheets ? " sheets" : ""));
        // The block holds at least its own size fields.
        GuardBuffer in(dmSize < 72 ? 72 : (dmSize + 3u) / 4u * 4u);
        in.as<DEVMODEW>()->dmSize = dmSize;
        GuardBuffer out(static_cast<size_t>(kOwnSize), 0xCD);
        LONG r = 0;
        if (viaSheets) {
          DOCUMENTPROPERTYHEADER header = {};
          header.cbSize = sizeof(header);
          header.hPrinter = printer_;
          header.pszPrinterName = name_.data();
          header.pdmIn = in.as<DEVMODEW>();
          header.pdmOut = out.as<DEVMODEW>();
          header.fMode = fMode;
          r = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
          EXPECT_EQ(r, 1);
        } else {
          r = props(nullptr, printer_, name_.data(), out.as<DEVMODEW>(), in.as<DEVMODEW>(), fMode);
          EXPECT_EQ(r, IDOK);
        }
        const DEVMODEW* dm = out.as<DEVMODEW>();
        EXPECT_EQ(dm->dmSize, kPublicDevmodeSize);
        EXPECT_EQ(dm->dmDriverExtra, kPrivateDevmodeSize);
        EXPECT_EQ(DmIsOwnDevmode(dm), 1);
      }
    }
  }
}

}  // namespace
}  // namespace ui_test
