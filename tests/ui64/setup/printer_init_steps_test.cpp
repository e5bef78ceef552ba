// Steps of printer initialisation seen from what they leave behind: the
// connection types on a real connection, a batch package that fails, the
// status library's registration, the lock bits of a connection and the
// managed print server's steps.
#include <string>

#include "../../common/setup/batch_fixture.h"
#include "model/model_db.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "setup/printer_init.h"
#include "store/item_store.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/profile.h"

namespace {

using batch_test::BatchTest;
using paths_test::ContextPtr;

std::u16string Key(const std::u16string& ini, const std::u16string& section, const char16_t* key) {
  WCHAR value[600];
  GetPrivateProfileStringW(section.c_str(), key, u"<none>", value, 600, ini.c_str());
  return value;
}

class InitSteps : public BatchTest {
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
  // A connection to a shared printer of the driver, opened.
  HANDLE Connection(const std::u16string& name) {
    AddPrinter(name);
    return Open(name);
  }
  // The driver names a status model; its registration is a section of the
  // status database.
  void StatusModel() {
    ASSERT_TRUE(WritePrivateProfileStringW(u"Models", paths_test::kDriverName, u"ZELM C700", driverIni_.c_str()));
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"ZELM C700", u"LoadDll32", u"qltmon.dll", InstallIniPath(context_.get())));
  }
  static bool StatusRegistered() {
    WCHAR system[260];
    GetSystemDirectoryW(system, 260);
    const std::u16string db = std::u16string(system) + u"\\qltdb.ini";
    const bool registered = Key(db, u"ZELM C700", u"LoadDll") != u"<none>";
    WritePrivateProfileStringW(u"ZELM C700", nullptr, nullptr, db.c_str());
    return registered;
  }
};

// The connection types on a connection leave the local printer's values
// alone, stamp the driver version except in the refresh variant, and ask the
// modules (none of which answers) before registering the status library;
// a local printer's initialisation registers it.
TEST_F(InitSteps, ConnectionTypesOnAConnection) {
  StatusModel();
  struct Case {
    const char16_t* printer;
    int type;
    bool local;
    bool versionStamp;
  } cases[] = {
      {u"\\\\server\\c2", kInitConnection, false, true},
      {u"\\\\server\\c6", kInitUserRefresh, false, false},
      {u"\\\\server\\c7", kInitFirstUse, false, true},
      {paths_test::kPrinterName, kInitPrinter, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    HANDLE printer = c.local ? printer_ : Connection(c.printer);
    ASSERT_NE(printer, nullptr);
    ASSERT_EQ(1, DrvInitializePrinter(printer, nullptr, c.type, nullptr, nullptr));
    EXPECT_EQ(Data(printer, u"ZELMPrinterName"), c.local ? c.printer : u"<none>");
    EXPECT_EQ(Data(printer, u"DriverName"), c.local ? paths_test::kDriverName : u"<none>");
    EXPECT_EQ(Data(printer, u"HelpFileName"), c.local ? u"zelmfr.hlp" : u"<none>");
    EXPECT_EQ(Data(printer, u"BidiFlag"), c.local ? u"<4 bytes>" : u"<none>");
    EXPECT_EQ(Data(printer, u"DriverIniFileName"), c.local ? u"zelmcfg.ini" : u"<none>");
    EXPECT_EQ(Key(userIni_, c.printer, u"DrvInstVersion"), c.versionStamp ? u"9.00" : u"<none>");
    EXPECT_EQ(StatusRegistered(), c.local);
  }
}

// A batch package whose bundle cannot be loaded falls back to the driver's
// default bundle (which forgets the package's name) and is not marked
// installed.
TEST_F(InitSteps, AFailedBatchPackageIsNotMarkedInstalled) {
  batch_test::Write(driverIni_, language_, u"DefaultQst", MakeBundle(u"driver.QSB", 3, 0));
  const std::u16string bundle = MakeBundle(u"batch.qsb", 2, 0);
  struct Case {
    bool bundleThere;
    const char16_t* done;
    std::u16string packageName;
  } cases[] = {{true, u"1", bundle}, {false, u"<none>", u"<none>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundleThere);
    WritePrivateProfileStringW(paths_test::kPrinterName, nullptr, nullptr, batchIni_.c_str());
    WritePrivateProfileStringW(paths_test::kPrinterName, u"PackInstallDone", nullptr, userIni_.c_str());
    Batch(u"DefaultQst", c.bundleThere ? bundle : u"C:\\bundle\\missing.qsb");
    ASSERT_EQ(1, DrvInitializePrinter(printer_, nullptr, kInitPrinter, nullptr, nullptr));
    EXPECT_EQ(UserValue(u"PackInstallDone"), c.done);
    EXPECT_EQ(BatchValue(u"DefaultQstName"), c.packageName);
  }
}

// A connection takes the lock bits its printer data holds, and the locks
// reach the preset files; the refresh variant and a local printer's
// initialisation leave the files alone.
TEST_F(InitSteps, AConnectionLoadsItsLockBits) {
  struct Case {
    const char16_t* printer;
    int type;
    bool locked;
  } cases[] = {
      {u"\\\\server\\l2", kInitConnection, true},
      {u"\\\\server\\l6", kInitUserRefresh, false},
      {u"\\\\server\\l7", kInitFirstUse, true},
      {paths_test::kPrinterName, kInitPrinter, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const bool local = c.printer == paths_test::kPrinterName;
    HANDLE printer = local ? printer_ : Connection(c.printer);
    ASSERT_NE(printer, nullptr);
    std::u16string key;
    {
      ContextPtr context = Create(printer);
      ASSERT_NE(context, nullptr);
      key = ItemKeyName(context.get(), 13);
      for (WORD bit = 10418; bit <= 10425; ++bit) ItemSet(context.get(), bit, bit == 10419 ? 1 : 0);
      ASSERT_EQ(1, DrvSaveLockBits(printer, context.get(), ItemFind(context.get(), 10418), 0, ITEM_TYPE_UINT8,
                                   u"zdmLock000InfoBit"));
      ASSERT_NE(Data(printer, u"zdmLock000InfoBit"), u"<none>");
    }
    const std::u16string file = u"C:\\_zelm\\locked" + std::u16string(1, static_cast<char16_t>(u'0' + c.type)) + u".qst";
    ASSERT_TRUE(WritePrivateProfileStringW(c.printer, key.c_str(), u"7", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(c.printer, u"PresetList0", file.c_str(), userIni_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(c.printer, u"Count", u"1", userIni_.c_str()));
    ASSERT_EQ(1, DrvInitializePrinter(printer, nullptr, c.type, nullptr, nullptr));
    EXPECT_EQ(Key(file, c.printer, (key + u"Lock").c_str()), c.locked ? u"7" : u"<none>");
  }
}

// The managed print server of a terminal server, through the
// remote-management stand-in: every printer of the test is served as type 17.
class InitServer : public InitSteps {
 protected:
  void SetUp() override {
    InitSteps::SetUp();
    MakeTerminalServer();
    SetHklm(u"Software\\QUELT\\Merovant", u"QMBIDI_FLG", REG_DWORD, {1, 0, 0, 0});
    WCHAR system[260] = {};
    GetSystemDirectoryW(system, 260);
    system_ = system;
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmsvcb.dll", (system_ + u"\\zelmsvcb.dll").c_str()));
    Server(u"Server", u"Root", u"C:\\server");
    CreateDirectoryW(u"C:\\server", nullptr);
    CreateDirectoryW(u"C:\\server\\_zelm", nullptr);
    WritePrivateProfileStringW(u"SRV Printer", u"BidiFlag", u"1", u"C:\\server\\_zelm\\zelmdcfg.ini");
    WritePrivateProfileStringW(u"SRV Printer", u"Count", u"0", u"C:\\server\\_zelm\\zelmcfg.ini");
  }
  void Server(const std::u16string& section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value, (system_ + u"\\zelmsvcb.ini").c_str()));
  }
  void Served(const std::u16string& printer) {
    Server(u"Local:" + printer, u"Type", u"17");
    Server(u"Local:" + printer, u"ServerPrinter", u"SRV Printer");
  }
  std::string ServerLog() { return zwin_test::ReadMachineFile(system_ + u"\\zelmsvcb.log"); }
  static DWORD Mark(HANDLE printer, const char16_t* name) {
    DWORD value = 0, type = 0, needed = 0;
    return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), 4, &needed) ==
                   ERROR_SUCCESS
               ? value
               : 0xFFFFFFFFu;
  }
  std::u16string system_;
};

// The initialise event fetches the printer's configuration from the server;
// a conversion does not.
TEST_F(InitServer, TheInitialiseEventFetchesTheServersConfiguration) {
  Served(paths_test::kPrinterName);
  ASSERT_EQ(1, DrvInitializePrinter(printer_, nullptr, kInitConvertDefault, nullptr, nullptr));
  EXPECT_EQ(Mark(printer_, u"AdmcfgConnection"), 0xFFFFFFFFu);
  EXPECT_EQ(ServerLog().find("QMPrintConfigConnectEx"), std::string::npos) << ServerLog();
  ASSERT_EQ(1, DrvInitializePrinter(printer_, nullptr, kInitPrinter, nullptr, nullptr));
  EXPECT_EQ(Mark(printer_, u"AdmcfgConnection"), 1u) << ServerLog();
  EXPECT_NE(ServerLog().find("QMPrintConfigConnectEx 17"), std::string::npos) << ServerLog();
}

// A connection already configured from the server clears the server's
// information at its initialisation; its first use, its refresh and a
// connection not yet configured leave the server alone.
TEST_F(InitServer, AConfiguredConnectionClearsTheServersInformation) {
  struct Case {
    const char16_t* printer;
    int type;
    bool configured;
    bool cleared;
  } cases[] = {
      {u"\\\\server\\s2", kInitConnection, true, true},
      {u"\\\\server\\n2", kInitConnection, false, false},
      {u"\\\\server\\s6", kInitUserRefresh, true, false},
      {u"\\\\server\\s7", kInitFirstUse, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << (c.configured ? " configured" : ""));
    HANDLE printer = Connection(c.printer);
    ASSERT_NE(printer, nullptr);
    Served(c.printer);
    if (c.configured) SetData(u"AdmcfgConnection", REG_BINARY, {1, 0, 0, 0}, c.printer);
    const size_t before = ServerLog().size();
    ASSERT_EQ(1, DrvInitializePrinter(printer, nullptr, c.type, nullptr, nullptr));
    const std::string log = ServerLog().substr(before);
    std::string name;
    for (const char16_t* p = c.printer; *p; ++p) name += static_cast<char>(*p);
    EXPECT_EQ(log.find("QMSaveInformationClear " + name + " 17") != std::string::npos, c.cleared) << log;
    EXPECT_EQ(log.find("QMPrintConfigConnectEx"), std::string::npos) << log;
  }
}

}  // namespace
