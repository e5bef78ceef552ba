// The machine and per-user data folders and the folder kept in printer data.
#include <algorithm>
#include <string>

#include "paths_fixture.h"
#include "settings/data_folders.h"
#include "settings/driver_values.h"
#include "settings/context_test_hooks.h"

namespace {

using paths_test::Bytes;
using paths_test::ContextPtr;
using paths_test::PrinterTest;

const char16_t kConnection[] = u"\\\\srv.corp\\Shared";
const char16_t kDriverKey[] = u"SOFTWARE\\QUELT\\ZelmDrv";

class DataFolders : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    AddPrinter(kConnection);
    connection_ = Open(kConnection);
    ASSERT_NE(nullptr, connection_);
  }
  static void ClientFolder(const std::u16string& value, const std::u16string& printer = kConnection) {
    SetData(u"_ZELMDirectoryClient", REG_SZ, Bytes(value, true), printer);
  }
  static std::u16string Machine(HANDLE printer) {
    WCHAR buffer[260] = {};
    int length = MachineDataFolderGetByHandle(buffer, 260, printer);
    EXPECT_EQ(static_cast<int>(std::u16string(buffer).size()), length);
    return buffer;
  }
  static void NoProfile() {
    Profile([](zwin::MachineProfile& p) { p.userProfileDir.clear(); });
  }

  HANDLE connection_ = nullptr;
};

TEST_F(DataFolders, ResolutionOrder) {
  // The system drive's "_zelm" is the last resort.
  EXPECT_EQ(u"C:\\_zelm", Machine(printer_));
  EXPECT_EQ(u"C:\\_zelm", Machine(connection_));
  // A local printer never asks its connection value.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\client", nullptr));
  ClientFolder(u"C:\\client", paths_test::kPrinterName);
  EXPECT_EQ(u"C:\\_zelm", Machine(printer_));
  // A connection's value naming a missing folder falls through to the
  // registry, an empty registry value to the system drive.
  ClientFolder(u"C:\\missing");
  SetHklm(kDriverKey, u"_ZELMDirectory", REG_SZ, Bytes(u"", true));
  EXPECT_EQ(u"C:\\_zelm", Machine(connection_));
  SetHklm(kDriverKey, u"_ZELMDirectory", REG_SZ, Bytes(u"D:\\data", true));
  EXPECT_EQ(u"D:\\data", Machine(connection_));
  EXPECT_EQ(u"D:\\data", Machine(printer_));
  ClientFolder(u"C:\\client");
  EXPECT_EQ(u"C:\\client\\_zelm", Machine(connection_));

  // The context forms take the test from the context.
  ContextPtr local = Create();
  ContextPtr remote = Create(connection_);
  ASSERT_NE(nullptr, local);
  ASSERT_NE(nullptr, remote);
  WCHAR buffer[260];
  EXPECT_EQ(7, DataFolderGet(buffer, 260, local.get()));
  EXPECT_EQ(u"D:\\data", std::u16string(buffer));
  EXPECT_EQ(15, DataFolderGet(buffer, 260, remote.get()));
  EXPECT_EQ(u"C:\\client\\_zelm", std::u16string(buffer));
  EXPECT_EQ(0, MachineDataFolderGet(buffer, 15, remote.get()));
  EXPECT_EQ(15, MachineDataFolderGetWithInfo(buffer, 260, remote.get(), nullptr));
  EXPECT_EQ(u"C:\\client\\_zelm", std::u16string(buffer));
}

TEST_F(DataFolders, RegistryValueThatFillsTheBufferExactly) {
  // Stored without its NUL, eleven characters fill a buffer of eleven: the
  // value does not fit with its NUL and the system drive's folder is taken.
  SetHklm(kDriverKey, u"_ZELMDirectory", REG_SZ, Bytes(u"D:\\abcdefgh", false));
  WCHAR buffer[12];
  EXPECT_EQ(8, MachineDataFolderGetByHandle(buffer, 11, printer_));
  EXPECT_EQ(u"C:\\_zelm", std::u16string(buffer));
  EXPECT_EQ(11, MachineDataFolderGetByHandle(buffer, 12, printer_));
  EXPECT_EQ(u"D:\\abcdefgh", std::u16string(buffer));
}

TEST_F(DataFolders, FolderValueOfPrinterData) {
  WCHAR buffer[260];
  struct Case {
    const char16_t* value;
    bool makeFolder;
    int result;
    const char16_t* expected;
  } cases[] = {
      // A folder in the Windows folder is not one the driver would make.
      {u"%SYSTEMROOT%\\Fold", true, 0, u""},
      {u"%systemroot%\\Fold", true, 0, u""},
      {u"%SystemRoot%\\Gone", false, 0, u""},
      {u"%USERPROFILE%\\whatever", false, 1, u"C:\\Users\\user\\_zelm"},
      {u"C:\\lit", true, 1, u"C:\\lit\\_zelm"},
      {u"C:\\nothere", false, 0, u""},
      {u"", false, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.value).size());
    ClientFolder(c.value);
    if (c.makeFolder) {
      std::u16string folder = c.value;
      if (folder.rfind(u"%", 0) == 0) folder = u"C:\\Windows" + folder.substr(12);
      CreateDirectoryW(folder.c_str(), nullptr);
    }
    buffer[0] = 0;
    EXPECT_EQ(c.result, ResolvePrinterDataFolderByHandle(connection_, u"_ZELMDirectoryClient", buffer, 260));
    EXPECT_EQ(std::u16string(c.expected), std::u16string(buffer));
  }
  EXPECT_EQ(0, ResolvePrinterDataFolderByHandle(connection_, u"NoSuchValue", buffer, 260));
  // A result longer than the buffer is resolved but not copied.
  ClientFolder(u"C:\\lit");
  lstrcpynW(buffer, u"kept", 260);
  EXPECT_EQ(1, ResolvePrinterDataFolder(connection_, u"_ZELMDirectoryClient", buffer, 12, nullptr));
  EXPECT_EQ(u"kept", std::u16string(buffer));
  EXPECT_EQ(1, ResolvePrinterDataFolder(connection_, u"_ZELMDirectoryClient", nullptr, 0, nullptr));
}

TEST_F(DataFolders, LiteralFolderValueOf212AndOf213Characters) {
  for (size_t length : {212u, 213u}) {
    // One folder at the drive's root whose path has the length.
    const std::u16string folder = u"C:\\" + std::u16string(length - 3, length == 212 ? u'd' : u'e');
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ClientFolder(folder);
    WCHAR buffer[260] = {};
    EXPECT_EQ(length == 212 ? 1 : 0,
              ResolvePrinterDataFolderByHandle(connection_, u"_ZELMDirectoryClient", buffer, 260));
    EXPECT_EQ(length == 212 ? folder + u"\\_zelm" : u"", std::u16string(buffer));
  }
}

// The server names the folder in which the spooler makes a connection's data
// folder with its own rights: only a place the driver would choose itself is
// taken (one folder directly in the system drive's root, not the system's
// own, not a link); anything else leaves the machine's folder.
TEST_F(DataFolders, AServerChosenFolderIsTakenOnlyWhereTheDriverWouldMakeOne) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Program Files", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Client", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Client\\deeper", nullptr));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\Linked", u"C:\\Windows\\System32", SYMBOLIC_LINK_FLAG_DIRECTORY));
  struct Case {
    const char16_t* value;
    const char16_t* folder;  // the connection's machine folder
  } const cases[] = {
      {u"C:\\Client", u"C:\\Client\\_zelm"},
      {u"c:\\CLIENT", u"c:\\CLIENT\\_zelm"},
      {u"C:\\Windows\\System32", u"C:\\_zelm"},
      {u"C:\\Windows", u"C:\\_zelm"},
      {u"C:\\WINDOWS\\..\\Windows\\System32", u"C:\\_zelm"},
      {u"C:\\Program Files", u"C:\\_zelm"},
      {u"C:\\PROGRA~1", u"C:\\_zelm"},  // its short name
      {u"C:\\Users", u"C:\\_zelm"},
      {u"C:\\Client\\deeper", u"C:\\_zelm"},
      {u"C:\\Linked", u"C:\\_zelm"},
      {u"%SYSTEMROOT%", u"C:\\_zelm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)));
    ClientFolder(c.value);
    EXPECT_EQ(std::u16string(c.folder), Machine(connection_));
  }
  EXPECT_FALSE(GetFileAttributesW(u"C:\\Windows\\System32\\_zelm") != INVALID_FILE_ATTRIBUTES);
}

TEST_F(DataFolders, UserFolderWithAndWithoutProfile) {
  WCHAR buffer[260];
  EXPECT_EQ(19, UserDataFolderGetByHandle(buffer, 260, printer_));
  EXPECT_EQ(u"C:\\Users\\user\\_zelm", std::u16string(buffer));
  EXPECT_EQ(0, UserDataFolderGetByHandle(buffer, 19, printer_));
  EXPECT_EQ(1, UserProfileDirGetByInfo(buffer, 260, printer_, nullptr));
  EXPECT_EQ(u"C:\\Users\\user", std::u16string(buffer));

  // Without a profile the machine folder stands in for it.
  NoProfile();
  EXPECT_EQ(14, UserDataFolderGetByHandle(buffer, 260, printer_));
  EXPECT_EQ(u"C:\\_zelm\\_zelm", std::u16string(buffer));
  EXPECT_EQ(0, UserProfileDirGetByInfo(buffer, 260, printer_, nullptr));
  EXPECT_EQ(1, UserProfileDirGet(buffer, 260, printer_, 0));
  EXPECT_EQ(u"C:\\_zelm", std::u16string(buffer));
  EXPECT_EQ(0, UserProfileDirGet(buffer, 260, printer_, 1));

  // UserEnv.dll missing counts as no profile.
  Profile([](zwin::MachineProfile& p) {
    p.userProfileDir = u"C:\\Users\\user";
    p.absentModules = u"UserEnv.dll";
  });
  EXPECT_EQ(0, UserProfileDirGetByInfo(buffer, 260, printer_, nullptr));
  EXPECT_EQ(u"C:\\_zelm\\_zelm", std::u16string(buffer, UserDataFolderGetByHandle(buffer, 260, printer_)));
}

TEST_F(DataFolders, UserProfileValueOfAUserWithoutProfile) {
  // The user folder falls back to the machine folder, which must not ask the
  // connection's value again.
  NoProfile();
  ClientFolder(u"%USERPROFILE%");
  WCHAR buffer[260];
  EXPECT_EQ(1, ResolvePrinterDataFolderByHandle(connection_, u"_ZELMDirectoryClient", buffer, 260));
  EXPECT_EQ(u"C:\\_zelm\\_zelm", std::u16string(buffer));
  EXPECT_EQ(u"C:\\_zelm\\_zelm", Machine(connection_));
}

TEST_F(DataFolders, ContextUserFolderFollowsAnAbsoluteSettingsIni) {
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  // The stored-item load has asked for the settings ini; no path known yet.
  context->workArea->settingsIniPath[0] = 0;
  WCHAR buffer[260];
  EXPECT_EQ(19, UserDataFolderGet(buffer, 260, context.get()));
  EXPECT_EQ(u"C:\\Users\\user\\_zelm", std::u16string(buffer));
  lstrcpynW(context->workArea->settingsIniPath, u"D:\\ini\\folder\\zelmcfg.ini", kWorkPathChars);
  EXPECT_EQ(13, UserDataFolderGet(buffer, 260, context.get()));
  EXPECT_EQ(u"D:\\ini\\folder", std::u16string(buffer));
  EXPECT_EQ(13, UserDataFolderGetWithInfo(buffer, 260, context.get(), nullptr));
}

TEST_F(DataFolders, BeforeWindows2000) {
  Profile([](zwin::MachineProfile& p) { p.osMajor = 4; });
  zelm::test::ResetProcessState();
  WCHAR buffer[260];
  EXPECT_EQ(19, DataFolderGetByHandle(buffer, 260, printer_));
  EXPECT_EQ(u"C:\\Windows\\System32", std::u16string(buffer));
  EXPECT_EQ(0, DataFolderGetByHandle(buffer, 19, printer_));
  UserDataFolderGetByHandle(buffer, 260, printer_);
  EXPECT_EQ(u"C:\\Windows\\System32\\quelt\\_zelm\\user", std::u16string(buffer));
  EXPECT_EQ(u"C:\\_zelm", Machine(printer_));
}

TEST_F(DataFolders, LocalAppDataLow) {
  const std::u16string path = u"C:\\Users\\user\\AppData\\LocalLow";
  WCHAR buffer[260];
  EXPECT_EQ(1, LocalAppDataLowGet(buffer, static_cast<DWORD>(path.size() + 1)));
  EXPECT_EQ(path, std::u16string(buffer));
  EXPECT_EQ(0, LocalAppDataLowGet(buffer, static_cast<DWORD>(path.size())));
  Profile([](zwin::MachineProfile& p) { p.absentExports = u"ole32.dll!CoTaskMemFree"; });
  EXPECT_EQ(0, LocalAppDataLowGet(buffer, 260));
  Profile([](zwin::MachineProfile& p) {
    p.absentExports.clear();
    p.localAppDataLow.clear();
  });
  EXPECT_EQ(0, LocalAppDataLowGet(buffer, 260));
}

TEST_F(DataFolders, CreationIsHandedToSetup) {
  ContextPtr context = Create();
  ASSERT_NE(nullptr, context);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
  EXPECT_EQ(1, DataFolderCreateForContext(context.get()));
}

}  // namespace
