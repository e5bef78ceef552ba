// Printer initialisation in its types, the removal of the default data
// folder, and the carry-over of a renamed printer's state.
#include <fstream>
#include <string>

#include "../../common/paths/paths_fixture.h"
#include "model/mdl_cache.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/spooler_query.h"
#include "setup/printer_init.h"
#include "zwin/devmode.h"
#include "zwin/files.h"
#include "zwin/profile.h"

namespace {

using paths_test::Bytes;
using paths_test::ContextPtr;
using paths_test::PrinterTest;

// Fixture for initialisation by type. It reads printer data and ini keys back as text, and it can
// replace the installed model file with one that switches a data-folder function on.
class Init : public PrinterTest {
 protected:
  static std::u16string Data(HANDLE printer, const char16_t* name) {
    DWORD type = 0, needed = 0;
    BYTE buffer[1024] = {};
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, buffer, sizeof buffer - 2, &needed) !=
        ERROR_SUCCESS)
      return u"<none>";
    if (type == REG_SZ) return reinterpret_cast<const char16_t*>(buffer);
    return u"<" + std::u16string(1, static_cast<char16_t>(u'0' + needed)) + u" bytes>";
  }
  static std::u16string Key(const char16_t* ini, const char16_t* section, const char16_t* key) {
    WCHAR value[128];
    GetPrivateProfileStringW(section, key, u"<none>", value, 128, ini);
    return value;
  }
  // The model with item 454 (a data-folder function) on by default.
  void FolderFunctionOn() {
    // Reads the sample model whole in binary mode, appends a Boolean option with True as its
    // default and writes the result over the installed zelm.zmd under the test root. The process
    // state is reset only after the write, so nothing the process kept from the earlier model
    // remains when the next initialisation runs.
    std::ifstream in(ZELM_SAMPLE_FILE, std::ios::binary);
    std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    model += "\r\n*OpenUI *ZVX_HiddenFunc39: Boolean\r\n*ZVX_HiddenFunc39 True: \"ON\"\r\n"
             "*ZVX_HiddenFunc39 False: \"OFF\"\r\n*DefaultZVX_HiddenFunc39: True\r\n*CloseUI: *ZVX_HiddenFunc39\r\n";
    std::ofstream(Root() + "/c/Windows/System32/spool/drivers/x64/3/zelm.zmd", std::ios::binary | std::ios::trunc)
        << model;
    zelm::test::ResetProcessState();
  }
};

// Each row creates its own printer, so values written by one type cannot be mistaken for
// another's. Connection, refresh and first-use write no local names and no device data; only
// refresh writes no log.
TEST_F(Init, EachTypeWritesWhatItsRowSays) {
  struct Case {
    int type;
    bool local;       // printer name, driver name and help file name
    bool deviceData;  // the bidi values reset, the driver's file names
    bool log;
  } cases[] = {
      {kInitConvertDefault, true, true, true}, {kInitPrinter, true, true, true},
      {kInitConnection, false, false, true},   {kInitBatchConvert, true, true, true},
      {kInitUserRefresh, false, false, false}, {kInitFirstUse, false, false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Names run from "Init 0" to "Init 5". One digit per name only works while the table has fewer
    // than ten rows.
    const std::u16string name = u"Init " + std::u16string(1, static_cast<char16_t>(u'0' + n++));
    AddPrinter(name);
    HANDLE printer = Open(name);
    ASSERT_NE(printer, nullptr);
    // The buffer is passed as the output device mode. The dmSize check below separates the
    // conversion types, which fill it, from all the others.
    auto* output = static_cast<DEVMODEW*>(MemAlloc(4096));
    ASSERT_EQ(1, DrvInitializePrinter(printer, output, c.type, nullptr, nullptr));
    EXPECT_EQ(Data(printer, u"ZELMPrinterName"), c.local ? name : u"<none>");
    EXPECT_EQ(Data(printer, u"HelpFileName"), c.local ? u"zelmfr.hlp" : u"<none>");
    EXPECT_EQ(Data(printer, u"BidiFlag"), c.deviceData ? u"<4 bytes>" : u"<none>");
    EXPECT_EQ(Data(printer, u"BidiFunc"), c.deviceData ? u"<1 bytes>" : u"<none>");
    EXPECT_EQ(Data(printer, u"DriverIniFileName"), c.deviceData ? u"zelmcfg.ini" : u"<none>");
    // A log file name needs both a log and a local printer. First use has log set but is not
    // local, so it gets none.
    EXPECT_EQ(Data(printer, u"LogFileName") != u"<none>", c.log && c.local);
    // The output device mode is filled for the conversion types only.
    EXPECT_EQ(output->dmSize == sizeof(DEVMODEW), c.type == kInitConvertDefault || c.type == kInitBatchConvert);
    MemFree(output);
    // The settings ini in the data folder holds the printer's merged keys.
    EXPECT_EQ(Key(u"C:\\_zelm\\zelmcfg.ini", name.c_str(), u"PresetRefresh"), u"0");
  }
}

// The connection has its own client folder, so C:\_zelm is not its folder. The default folder is
// removed only when the machine's _ZELMDirectory value names another folder. A missing value, the
// same path, or a path that resolves to it despite case, ".." and a trailing backslash all keep
// it.
TEST_F(Init, TheDefaultFolderGoesOnlyWhenTheMachineFolderIsAnother) {
  FolderFunctionOn();
  AddPrinter(u"\\\\server\\shared");
  HANDLE connection = Open(u"\\\\server\\shared");
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Client", nullptr));
  SetData(u"_ZELMDirectoryClient", REG_SZ, Bytes(u"C:\\Client", true), u"\\\\server\\shared");
  struct Case {
    const char16_t* machineFolder;  // null: no registry value
    bool removed;
  } cases[] = {{nullptr, false}, {u"C:\\_zelm", false}, {u"c:\\Other\\..\\_ZELM\\", false}, {u"C:\\Other", true}};
  for (const Case& c : cases) {
    const std::u16string folder = c.machineFolder ? c.machineFolder : u"none";
    SCOPED_TRACE(std::string(folder.begin(), folder.end()));
    HKEY key = nullptr;
    // RegCreateKeyW also opens an existing key, so each case sets or deletes the value on the same
    // key.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUELT\\ZelmDrv", &key));
    if (c.machineFolder) {
      std::u16string value = c.machineFolder;
      RegSetValueExW(key, u"_ZELMDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * 2));
    } else {
      RegDeleteValueW(key, u"_ZELMDirectory");
    }
    RegCloseKey(key);
    // Local printers without a folder of their own keep their files here.
    CreateDirectoryW(u"C:\\_zelm", nullptr);
    // The folder and file are recreated for every case, because an earlier case may have removed
    // them.
    std::ofstream(Root() + "/c/_zelm/kept.qst") << "[x]\r\n";
    // Both a local conversion and a connection's initialisation are checked against the same
    // expectation. The file and folder are restored after each one, so the next call starts with
    // them present.
    for (int type : {kInitConvertDefault, kInitConnection}) {
      ASSERT_EQ(1, DrvInitializePrinter(type == kInitConnection ? connection : printer_, nullptr, type, nullptr,
                                        nullptr));
      EXPECT_EQ(GetFileAttributesW(u"C:\\_zelm\\kept.qst") == INVALID_FILE_ATTRIBUTES, c.removed) << type;
      std::ofstream(Root() + "/c/_zelm/kept.qst") << "[x]\r\n";
      CreateDirectoryW(u"C:\\_zelm", nullptr);
    }
  }
}

// Fixture for moving a printer's section when the name stored in its printer data differs from its
// real name, "ZELM Paths".
class CarryOver : public Init {
 protected:
  void Initialise() {
    // The flag is set only around the call and cleared again, so later calls in the same test run
    // with it at 0.
    g_initialising = 1;
    ASSERT_EQ(1, DrvInitializePrinter(printer_, nullptr, kInitPrinter, nullptr, nullptr));
    g_initialising = 0;
  }
  // Only the stored ZELMPrinterName changes; the printer keeps its real name, and the carry-over
  // compares the two.
  void SetName(const char16_t* name) { SetData(u"ZELMPrinterName", REG_SZ, Bytes(name, true)); }
};

TEST_F(CarryOver, ARenamedPrinterKeepsItsWholeCacheSection) {
  MakeTerminalServer();
  Initialise();
  Profile([](zwin::MachineProfile& p) {
    // The third SYSTEMTIME field is the day of the week. DrvFirstInstTime below shows year, month,
    // day, hour, minute and second as digits and leaves it out.
    SYSTEMTIME t{2026, 3, 3, 4, 5, 6, 7, 0};
    FILETIME ft;
    SystemTimeToFileTime(&t, &ft);
    p.wallClock = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  });
  ASSERT_EQ(1, IsTerminalServerCached(printer_));
  SetName(u"Old Name");
  // A section longer than the first read.
  std::string cache = "[Old Name]\r\n";
  // Checking Key0 and Key1499 after the carry-over shows that both ends of the section reached the
  // new name.
  for (int i = 0; i < 1500; ++i) cache += "Key" + std::to_string(i) + "=value number " + std::to_string(i) + "\r\n";
  std::ofstream(Root() + "/c/_zelm/zelmdcfg.ini", std::ios::binary) << cache;
  ContextPtr context = Create();
  ASSERT_NE(context, nullptr);
  // Returns 1 after copying the old section under the real name, rewriting ZELMPrinterName, and
  // stamping the install time and type into the settings ini.
  EXPECT_EQ(1, DrvCarryOverClientSection(context.get()));
  EXPECT_EQ(Key(u"C:\\_zelm\\zelmdcfg.ini", u"ZELM Paths", u"Key1499"), u"value number 1499");
  EXPECT_EQ(Key(u"C:\\_zelm\\zelmdcfg.ini", u"ZELM Paths", u"Key0"), u"value number 0");
  EXPECT_EQ(Data(printer_, u"ZELMPrinterName"), u"ZELM Paths");
  EXPECT_EQ(Key(u"C:\\_zelm\\zelmcfg.ini", u"ZELM Paths", u"DrvFirstInstTime"), u"20260304050607");
  EXPECT_EQ(Key(u"C:\\_zelm\\zelmcfg.ini", u"ZELM Paths", u"DrvInstType"), u"1");
  // The names agree now: nothing more.
  EXPECT_EQ(0, DrvCarryOverClientSection(context.get()));
  // The context's own settings ini is the user's again.
  EXPECT_EQ(paths_test::Text(UserIniPath(context.get())), u"C:\\Users\\user\\_zelm\\zelmcfg.ini");
}

// The carry-over is refused with 0 in three cases: the names are equal; a ClientName value is
// present (the stored name then stays "Old Name"); or the context belongs to a connection whose
// stored name differs.
TEST_F(CarryOver, RefusedForAConnectionAClientNameOrEqualNames) {
  Initialise();
  SetName(u"ZELM Paths");
  ContextPtr context = Create();
  EXPECT_EQ(0, DrvCarryOverClientSection(context.get()));

  SetName(u"Old Name");
  // The names differ here, so the ClientName value alone is what makes the call refuse.
  SetData(u"ClientName", REG_SZ, Bytes(u"CLIENT1", true));
  EXPECT_EQ(0, DrvCarryOverClientSection(context.get()));
  EXPECT_EQ(Data(printer_, u"ZELMPrinterName"), u"Old Name");

  AddPrinter(u"\\\\server\\shared");
  HANDLE connection = Open(u"\\\\server\\shared");
  SetData(u"ZELMPrinterName", REG_SZ, Bytes(u"Old Name", true), u"\\\\server\\shared");
  ContextPtr remote = Create(connection);
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(0, DrvCarryOverClientSection(remote.get()));
  EXPECT_EQ(Data(connection, u"ZELMPrinterName"), u"Old Name");
}

}  // namespace
