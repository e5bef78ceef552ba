// The open-time device check of the exclusion library and the user code an
// opened handle carries.
#include <string>

#include "interface_fixture.h"
#include "services/printer_data.h"
#include "settings/private_fields.h"
#include "setup/device_flags.h"
#include "store/device_cache.h"
#include "zwin/codepage.h"
#include "zwin/files.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/profile.h"

namespace {

using exc_interface_test::ExcTest;

// The helpers set the cached and printer copies of BidiFlag, and a non-empty log file is taken as
// the sign that the device was asked.
class OpenCheck : public ExcTest {
 protected:
  static std::u16string LogPath() { return zwin::setup::DriverDirectory() + u"zelmbidi64.log"; }
  static std::string Log() { return zwin_test::ReadMachineFile(LogPath()); }
  // Deleting the log first means any content found later came from the call under test.
  static void ClearLog() { DeleteFileW(LogPath().c_str()); }
  // The cache path comes from the handle's context; a null value deletes the key, which gives the
  // no-cached-flag case.
  void Cache(const char16_t* value) {
    WCHAR path[260] = {};
    ASSERT_TRUE(DeviceCachePath(path, handle_->context));
    WritePrivateProfileStringW(u"ZELM Sample", u"BidiFlag", value, path);
  }
  // Printer data written by an administrator's handle.
  void PrinterFlag(DWORD value) {
    // The profile is marked administrator only for the open with PRINTER_ALL_ACCESS and the write,
    // then set back to what it was.
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    const bool wasAdmin = profile.isAdmin;
    profile.isAdmin = true;
    zwin::SetMachineProfile(profile);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = u"ZELM Sample";
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &defaults));
    EXPECT_TRUE(PrinterDataSetBinary(admin, &value, sizeof(value), u"BidiFlag"));
    ClosePrinter(admin);
    profile.isAdmin = wasAdmin;
    zwin::SetMachineProfile(profile);
  }
};

TEST_F(OpenCheck, Decision) {
  // In these rows, with connection 0 a cached flag decides when it is present and the printer flag
  // decides otherwise; with connection 1 the printer flag decides whatever is cached.
  struct Case {
    int connection;
    const char16_t* cached;  // null: no cached flag
    DWORD printerFlag;
    int query;
    bool current;  // the stored flag says the device data are current
  } cases[] = {
      {0, nullptr, 1, 1, true},  {0, nullptr, 0, 1, false}, {0, nullptr, 0, 0, false}, {0, u"1", 0, 1, true},
      {0, u"0", 1, 1, false},    {0, u"0", 1, 0, false},    {1, u"0", 1, 0, true},     {1, u"1", 0, 1, false},
      {1, u"1", 0, 0, false},    {1, nullptr, 1, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "connection " << k.connection << " cached " << (k.cached ? "yes" : "no")
                                    << " printer " << k.printerFlag << " query " << k.query);
    // Seeding 0 for current rows and 1 for the rest lets a not-current row without a query show
    // that the check cleared the flag.
    DmSetBidiActiveFlag(handle_->context, k.current ? 0 : 1);
    DmSetConnectionFlag(handle_->context, static_cast<DWORD>(k.connection));
    Cache(k.cached);
    PrinterFlag(k.printerFlag);
    ClearLog();
    const int result = DrvBidiCheckOnOpenExclusion(handle_->context, k.query);
    const bool asked = !Log().empty();
    // The device is asked only when the data are not current and the caller allows a query; when
    // it is asked, the result is not checked.
    EXPECT_EQ(asked, !k.current && k.query);
    if (k.current) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(DmGetBidiActiveFlag(handle_->context), IsBidiAllowed(handle_->context) ? 1u : 0u);
    } else if (!k.query) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(DmGetBidiActiveFlag(handle_->context), 0u);
    }
  }
}

// With the printer flag at 0 and no cached flag, the open finds no current data and asks the
// device; the later base does not ask.
TEST_F(OpenCheck, OnlyOpeningAsksTheDevice) {
  PrinterFlag(0);
  Cache(nullptr);
  ClearLog();
  ExclusionHandle* other = ExcGetExclusive(exc_interface_test::kPrinter);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(Log().empty());
  ClearLog();
  // A base re-creates the context without asking.
  EXPECT_GE(ExcSetCommandBase(other, exc_interface_test::kSmallBase, nullptr), 0);
  EXPECT_TRUE(Log().empty());
  ExcFreeExclusive(other);
}

class UserCode : public ExcTest {
 protected:
  static void Preset(const std::u16string& value) {
    // CREATE_NEW leaves an existing file alone; a new file gets a UTF-16 byte-order mark, so
    // WritePrivateProfileStringW then writes it in UTF-16.
    const char16_t* store = u"C:\\Windows\\qltjc64.ini";
    HANDLE file = CreateFileW(store, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const BYTE bom[2] = {0xFF, 0xFE};  // the library keeps UTF-16
      DWORD written = 0;
      WriteFile(file, bom, 2, &written, nullptr);
      CloseHandle(file);
    }
    ASSERT_TRUE(WritePrivateProfileStringW(u"ZELM Sample", u"Value1", value.c_str(), store));
  }
  std::string Code(ExclusionHandle* handle) {
    WCHAR wide[64] = {};
    // Item 203 of the context is read as wide text and converted to the ANSI code page, which the
    // test sets to 932.
    ItemGetString(handle->context, ItemFind(handle->context, 203), wide, 64);
    char ansi[64] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, nullptr);
    return ansi;
  }
};

// Each stored value is read back through a newly opened handle; nine single-byte digits keep only
// their first 8.
TEST_F(UserCode, CutWhereACharacterEnds) {
  ASSERT_TRUE(zwin::test::InstallBuiltModule("QLTJC64.DLL",
                                             (zwin::setup::DriverDirectory() + u"QLTJC64.DLL").c_str()));
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.ansiCodePage = 932;
  zwin::SetMachineProfile(profile);
  struct Case {
    std::u16string stored;
    const char* expected;  // in code page 932
  } cases[] = {
      {u"1234", "1234"},
      {u"123456789", "12345678"},
      // Four double-byte characters fill 8 bytes; a single byte then a
      // double-byte one that would end at byte 9 is left out.
      {u"\u3042\u3044\u3046\u3048\u304A", "\x82\xA0\x82\xA2\x82\xA4\x82\xA6"},
      {u"1\u3042\u3044\u3046\u3048", "1\x82\xA0\x82\xA2\x82\xA4"},
  };
  for (const Case& k : cases) {
    // The store is deleted first so that Preset makes a new file with the byte-order mark for each
    // case.
    DeleteFileW(u"C:\\Windows\\qltjc64.ini");
    Preset(k.stored);
    ExclusionHandle* handle = ExcGetExclusive(exc_interface_test::kPrinter);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Code(handle), k.expected);
    ExcFreeExclusive(handle);
  }
}

}  // namespace
