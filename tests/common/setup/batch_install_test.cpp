// The batch section's values and the batch install at printer initialisation.
#include "batch_fixture.h"
#include "settings/item_access.h"
#include "setup/batch_install.h"
#include "setup/batch_values.h"
#include "settings/setup_services.h"

namespace {

using batch_test::BatchTest;

// A missing item gives "<no item>", which sets it apart from an item whose text is empty. The
// buffer is zeroed, so a get that writes nothing yields "".
std::u16string Text(SettingsContext* context, WORD item) {
  WCHAR buffer[300] = {};
  ItemRecord* row = ItemFind(context, item);
  if (!row) return u"<no item>";
  ItemGetString(context, row, buffer, 300);
  return buffer;
}

// All rows run in order against one context, so each row sees what the row before it left. For
// example, "12a4" is refused and item 10003 still holds "12345678" from the previous row.
TEST_F(BatchTest, UserCodeRows) {
  struct Row {
    const char16_t* value;  // null: absent
    int acted, handled;
    const char16_t* code;   // item 10003 afterwards
    ULONGLONG use;          // item 10002
  } rows[] = {
      {nullptr, 0, 0, u"", 0},
      {u"*", 0, 0, u"", 0},
      {u"1234567890", 1, 1, u"12345678", 1},  // read as its first eight digits
      {u"12a4", 1, 0, u"12345678", 1},         // refused: nothing else changes
      {u"", 1, 1, u"", 0},                     // switched off
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? std::string(row.value, row.value + std::char_traits<char16_t>::length(row.value))
                           : std::string("<absent>"));
    if (row.value) Batch(u"SetUserCode", row.value);
    // Starting at -1 shows that the call writes acted in every row, including the rows where it
    // reports 0.
    int acted = -1;
    // The call answers 1 in every row, even on refusal. The outcome shows only through acted, the
    // handled flag and items 10002 and 10003.
    EXPECT_EQ(1, DrvApplyInstallUserCode(batchIni_.c_str(), paths_test::kPrinterName, &acted, context_.get()));
    EXPECT_EQ(row.acted, acted);
    EXPECT_EQ(static_cast<DWORD>(row.handled), *BatchUserCodeHandled(context_.get()));
    EXPECT_EQ(Text(context_.get(), 10003), row.code);
    EXPECT_EQ(row.use, ItemGet(context_.get(), 10002, nullptr));
    // The key goes after each call, whether it was taken, refused or was "*".
    EXPECT_EQ(BatchValue(u"SetUserCode"), u"<none>");
  }
}

TEST_F(BatchTest, UserValuesAreCheckedOnTheirAnsiFormAndAlwaysDeleted) {
  // Setting the machine's ANSI code page makes the length checks count ANSI bytes. The nine
  // characters at 132 make 18 bytes and are refused; the eight at 141 make 16 and are taken.
  Profile([](zwin::MachineProfile& p) { p.ansiCodePage = 932; });
  Batch(u"SetUserID", u"ab cd");          // a blank: refused
  Batch(u"SetOwnerID", u"\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f\u3051");  // 18 ANSI bytes: refused
  EXPECT_EQ(1, DrvApplyInstallUserSettings(batchIni_.c_str(), paths_test::kPrinterName, context_.get()));
  EXPECT_EQ(Text(context_.get(), 202), u"");
  EXPECT_EQ(Text(context_.get(), 204), u"");
  EXPECT_EQ(BatchValue(u"SetUserID"), u"<none>");
  EXPECT_EQ(BatchValue(u"SetOwnerID"), u"<none>");
  // Both values were refused and both keys deleted, yet DrvInstSet is not written because nothing
  // was taken.
  EXPECT_EQ(BatchValue(u"DrvInstSet"), u"<none>");  // nothing taken, nothing to push

  Batch(u"SetUserID", u"user01");
  Batch(u"SetOwnerID", u"\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f");  // 16 ANSI bytes
  EXPECT_EQ(1, DrvApplyInstallUserSettings(batchIni_.c_str(), paths_test::kPrinterName, context_.get()));
  EXPECT_EQ(Text(context_.get(), 202), u"user01");
  EXPECT_EQ(Text(context_.get(), 204), u"\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f");
  // Once a value has been taken, DrvInstSet=1 is written so that later code can pick the values
  // up.
  EXPECT_EQ(BatchValue(u"DrvInstSet"), u"1");
}

TEST_F(BatchTest, NetworkKeyAloneSetsBothModesAndDeletesTheirKeys) {
  // Both mode keys say 0, yet items 10354 and 10355 both end at 1, because a network key on its
  // own turns both modes on.
  Batch(u"SetAuthenticationNetworkKey", u"Key123");
  Batch(u"SetAuthenticationSecureMode", u"0");
  Batch(u"SetAuthenticationMode", u"0");
  EXPECT_EQ(1, DrvApplyInstallUserSettings(batchIni_.c_str(), paths_test::kPrinterName, context_.get()));
  EXPECT_EQ(Text(context_.get(), 1114), u"Key123");
  EXPECT_EQ(1u, ItemGet(context_.get(), 10354, nullptr));
  EXPECT_EQ(1u, ItemGet(context_.get(), 10355, nullptr));
  // With all three keys taken, the mask reads 0x07. Each call sets the mask anew, so the second
  // call below reads 0.
  EXPECT_EQ(0x07, *BatchAuthAppliedMask(context_.get()));
  for (const char16_t* key : {u"SetAuthenticationNetworkKey", u"SetAuthenticationSecureMode", u"SetAuthenticationMode"})
    EXPECT_EQ(BatchValue(key), u"<none>");
  // A secure mode of 2 is ignored but still sets the mode.
  ItemSet(context_.get(), 10354, 0);
  Batch(u"SetAuthenticationSecureMode", u"2");
  Batch(u"SetAuthenticationMode", u"0");
  EXPECT_EQ(1, DrvApplyInstallUserSettings(batchIni_.c_str(), paths_test::kPrinterName, context_.get()));
  EXPECT_EQ(1u, ItemGet(context_.get(), 10354, nullptr));
  EXPECT_EQ(0, *BatchAuthAppliedMask(context_.get()));
  EXPECT_EQ(BatchValue(u"SetAuthenticationMode"), u"<none>");
}

TEST_F(BatchTest, SpoolDirectoryToPrinterDataOrRegistryKeysDeleted) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\spool", nullptr));
  // The environment variable is expanded before it is stored: the printer data holds C:\spool.
  Batch(u"SpoolDirectory", u"%SystemDrive%\\spool");
  EXPECT_EQ(1, BatchSpoolDirectoryApply(batchIni_.c_str(), paths_test::kPrinterName, context_.get(), 0));
  WCHAR value[260] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataW(printer_, const_cast<WCHAR*>(u"SpoolDirectory"), &type,
                                           reinterpret_cast<BYTE*>(value), sizeof value, &needed));
  EXPECT_EQ(std::u16string(value), u"C:\\spool");
  EXPECT_EQ(BatchValue(u"SpoolDirectory"), u"<none>");
  Batch(u"SpoolDirectory", u"C:\\spool");
  // With SpoolDirectoryAll ON, the value goes to the machine key in HKLM instead of the printer's
  // data.
  Batch(u"SpoolDirectoryAll", u"ON");
  EXPECT_EQ(1, BatchSpoolDirectoryApply(batchIni_.c_str(), paths_test::kPrinterName, context_.get(), 0));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUELT\\ZelmDrv", 0, KEY_READ, &key));
  DWORD size = sizeof value;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"SpoolDirectory", nullptr, &type, reinterpret_cast<BYTE*>(value), &size));
  RegCloseKey(key);
  EXPECT_EQ(std::u16string(value), u"C:\\spool");
  EXPECT_EQ(BatchValue(u"SpoolDirectoryAll"), u"<none>");
}

TEST_F(BatchTest, NothingToDoRows) {
  // An empty section counts as nothing to do and answers 1.
  EXPECT_EQ(1, BatchIniNothingToDo(batchIni_.c_str(), paths_test::kPrinterName));
  struct Row {
    const char16_t* key;
    const char16_t* value;
    int nothing;
  } rows[] = {{u"SetUserCode", u"*", 1},         {u"SetUserCode", u"", 0},        {u"DefaultQst", u"x.qsb", 0},
              {u"SetUserID", u"", 1},            {u"ZELMDirectory", u"*", 1},     {u"ZELMDirectoryClient", u"C:\\", 0},
              {u"SetAuthenticationMode", u"1", 0}, {u"SpoolDirectory", u"C:\\", 1}};
  for (const Row& row : rows) {
    // A null key deletes the whole section, so each row starts with exactly one key.
    WritePrivateProfileStringW(paths_test::kPrinterName, nullptr, nullptr, batchIni_.c_str());
    Batch(row.key, row.value);
    EXPECT_EQ(row.nothing, BatchIniNothingToDo(batchIni_.c_str(), paths_test::kPrinterName))
        << std::string(row.key, row.key + std::char_traits<char16_t>::length(row.key));
  }
}

TEST_F(BatchTest, DefaultPresetsInstallPaths) {
  // Without any batch ini, the call answers 0.
  EXPECT_EQ(0, DefaultPresetsInstall(context_.get()));  // no batch ini
  // A user code alone: applied, markers written, 0.
  Batch(u"SetUserCode", u"12345678");
  // A user code alone answers 0, yet the BatchInstallDone markers are still written to the batch
  // ini, the user ini and the printer.
  EXPECT_EQ(0, DefaultPresetsInstall(context_.get()));
  EXPECT_EQ(BatchValue(u"BatchInstallDone"), u"1");
  EXPECT_EQ(UserValue(u"BatchInstallDone"), u"1");
  EXPECT_EQ(1, IsBatchInstallDone(printer_));
  EXPECT_EQ(BatchValue(u"SetUserCode"), u"<none>");
  EXPECT_EQ(1u, context_->workArea->batchUserCodeMarker);
  // A bundle: its presets listed, 1.
  const std::u16string bundle = MakeBundle(u"batch.qsb", 2, 1);
  Batch(u"DefaultQst", bundle);
  EXPECT_EQ(1, DefaultPresetsInstall(context_.get()));
  EXPECT_EQ(UserValue(u"Count"), u"0");  // copy and batch mode: nothing listed
  // The first preset is copied into the data folder as p1.qsr.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"C:\\_zelm\\p1.qsr"));
  // The bundle itself is marked DrvInstPresetDone=1, so it is not installed twice.
  EXPECT_EQ(batch_test::Read(bundle, language_, u"DrvInstPresetDone"), u"1");
}

TEST_F(BatchTest, DriverDefaultBundleOnlyQsbAndMarkersAlwaysGo) {
  // Stale markers from an earlier batch run, which DriverDefaultQstApply must remove.
  Batch(u"BatchInstallDone", u"1");
  Batch(u"DefaultQstName", u"C:\\old.qsb");
  const std::u16string qst = MakeBundle(u"driver.qst", 1, 0);
  batch_test::Write(driverIni_, language_, u"DefaultQst", qst);
  // A .qst bundle named in the driver ini answers 1 but lists nothing. It still deletes both batch
  // markers.
  EXPECT_EQ(1, DriverDefaultQstApply(0x0001, 0, context_.get()));
  EXPECT_EQ(UserValue(u"Count"), u"0");
  EXPECT_EQ(BatchValue(u"BatchInstallDone"), u"<none>");
  EXPECT_EQ(BatchValue(u"DefaultQstName"), u"<none>");
  // The upper-case .QSB extension is accepted, so the extension check does not depend on case.
  const std::u16string qsb = MakeBundle(u"driver.QSB", 2, 0);
  batch_test::Write(driverIni_, language_, u"DefaultQst", qsb);
  EXPECT_EQ(1, DriverDefaultQstApply(0x0001, 0, context_.get()));
  EXPECT_EQ(UserValue(u"Count"), u"2");
  EXPECT_EQ(UserValue(u"DefaultQst"), qsb);
  // Installing the .qsb bundle writes the done marker into the user ini, and the printer reports
  // it as done.
  EXPECT_EQ(UserValue(u"BatchInstallDone"), u"1");
  EXPECT_EQ(1, IsBatchInstallDone(printer_));
}

}  // namespace

namespace {

using batch_test::BatchTest;
using batch_test::Write;

TEST_F(BatchTest, BundleApplyKeepsTheSectionsValuesAndWritesTheMarkers) {
  // A missing bundle: BatchInstQst goes, the markers are written all the same.
  Write(userIni_, paths_test::kPrinterName, u"BatchInstQst", u"C:\\old.qsb");
  Batch(u"DefaultQst", u"C:\\bundle\\missing.qsb");
  // A bundle that does not exist answers 0. DefaultQst is deleted, and DefaultQstName keeps the
  // requested path.
  EXPECT_EQ(0, BatchInstallApply(0, context_.get(), 0));
  EXPECT_EQ(UserValue(u"BatchInstQst"), u"<none>");
  EXPECT_EQ(BatchValue(u"DefaultQst"), u"<none>");
  EXPECT_EQ(BatchValue(u"BatchInstallDone"), u"1");
  EXPECT_EQ(BatchValue(u"DefaultQstName"), u"C:\\bundle\\missing.qsb");

  // A bundle carrying another user identifier and a user code of digits.
  const std::u16string bundle = MakeBundle(u"batch.qsb", 2, 1);
  // ItemKeyName gives an item's ini key. The bundle sets item 202 to "fromBundle", but the batch
  // SetUserID is applied after it and wins at 270.
  Write(bundle, language_, ItemKeyName(context_.get(), 202), u"fromBundle");
  Write(bundle, language_, ItemKeyName(context_.get(), 203), u"4711");
  Batch(u"DefaultQst", bundle);
  Batch(u"SetUserID", u"batchUsr");
  // DefaultPresetsInstall runs first and lists the presets. BatchInstallApply then takes the
  // section's values.
  ASSERT_EQ(1, DefaultPresetsInstall(context_.get()));
  EXPECT_EQ(1, BatchInstallApply(0, context_.get(), 0));
  EXPECT_EQ(Text(context_.get(), 202), u"batchUsr");
  EXPECT_EQ(UserValue(u"Count"), u"2");
  EXPECT_EQ(UserValue(u"QualityCount"), u"1");
  EXPECT_EQ(UserValue(u"BatchInstQst"), bundle);
  EXPECT_EQ(BatchValue(u"DrvInstSet"), u"1");
  EXPECT_EQ(BatchValue(u"DefaultQstName"), bundle);
  EXPECT_EQ(BatchValue(u"DefaultQst"), u"<none>");
  EXPECT_EQ(batch_test::Read(bundle, language_, u"DrvInstPresetDone"), u"1");
  // Applied once: the section has nothing left to do.
  EXPECT_EQ(0, BatchInstallApply(0, context_.get(), 0));
}

TEST_F(BatchTest, DataFolderKeysOfBothInisBatchWins) {
  // The batch value %SystemRoot%\Data must name an existing folder, which is made here.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Windows\\Data", nullptr));
  batch_test::Write(driverIni_, paths_test::kPrinterName, u"ZELMDirectory", u"C:\\Nowhere");
  batch_test::Write(driverIni_, paths_test::kPrinterName, u"ZELMDirectoryClient", u"%USERPROFILE%");
  Batch(u"ZELMDirectory", u"%SystemRoot%\\Data");
  // The driver ini is applied first and the batch ini second, so the batch's ZELMDirectory
  // replaces the driver's C:\Nowhere.
  EXPECT_EQ(1, DriverIniDataFolderApply(printer_, paths_test::kPrinterName, context_.get(), nullptr));
  EXPECT_EQ(1, BatchIniDataFolderApply(printer_, paths_test::kPrinterName, nullptr));
  HKEY key = nullptr;
  WCHAR value[260] = {};
  DWORD type = 0, size = sizeof value;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUELT\\ZelmDrv", 0, KEY_READ, &key));
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"_ZELMDirectory", nullptr, &type, reinterpret_cast<BYTE*>(value), &size));
  RegCloseKey(key);
  // The stored machine folder is the expanded batch folder with \_zelm appended.
  EXPECT_EQ(std::u16string(value), u"C:\\Windows\\Data\\_zelm");
  DWORD needed = 0;
  ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataW(printer_, const_cast<WCHAR*>(u"_ZELMDirectoryClient"), &type,
                                           reinterpret_cast<BYTE*>(value), sizeof value, &needed));
  // The client folder is stored unexpanded in the printer data.
  EXPECT_EQ(std::u16string(value), u"%USERPROFILE%");
  // The driver ini's key is deleted as well as the batch ini's.
  EXPECT_EQ(batch_test::Read(driverIni_, paths_test::kPrinterName, u"ZELMDirectory"), u"<none>");
  EXPECT_EQ(BatchValue(u"ZELMDirectory"), u"<none>");
}

}  // namespace

namespace {

using batch_test::BatchTest;

TEST_F(BatchTest, DrvInstSetIsHandedOverByTheNextContext) {
  const std::u16string bundle = MakeBundle(u"next.qsb", 1, 0);
  Batch(u"DefaultQst", bundle);
  ASSERT_EQ(1, DefaultPresetsInstall(context_.get()));
  ASSERT_EQ(1, BatchInstallApply(0, context_.get(), 0));
  EXPECT_EQ(BatchValue(u"DrvInstSet"), u"1");
  // The next normal context takes the values over once and clears the mark.
  context_.reset();
  batch_test::ContextPtr next = Create();
  ASSERT_NE(next, nullptr);
  // Creating a normal context takes the values over and writes DrvInstSet=0, which GetDrvInstSet
  // then reads as 0.
  EXPECT_EQ(BatchValue(u"DrvInstSet"), u"0");
  EXPECT_EQ(0, GetDrvInstSet(batchIni_.c_str(), paths_test::kPrinterName));
}

}  // namespace
