// The per-user check: states from the install stamps, a user's first use
// and the later calls that find everything current, the terminal-server and
// LocalLow corrections, and the repair of the user's lists.
#include <filesystem>
#include <fstream>
#include <string>

#include "../../common/paths/paths_fixture.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/spooler_query.h"
#include "setup/printer_init.h"
#include "setup/printer_stamps.h"
#include "setup/user_setup.h"
#include "store/user_ini_merge.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/profile.h"

namespace {

using paths_test::Bytes;
using paths_test::ContextPtr;
using paths_test::PrinterTest;

constexpr char16_t kMachineIni[] = u"C:\\_zelm\\zelmcfg.ini";
constexpr char16_t kUserIni[] = u"C:\\Users\\user\\_zelm\\zelmcfg.ini";
constexpr char16_t kSection[] = u"ZELM Paths";

// Fixture over PrinterTest that gives the driver's ini a French copy of its US sections. It also
// offers small helpers to read and write ini keys, to build folders, to set the machine's clock
// and to replay the spooler's initialise event.
class UserSetup : public PrinterTest {
 protected:
  // Appends copies of the sample's US sections to the installed driver ini, so a user set-up in
  // the test driver's language finds sections to copy.
  void SetUp() override {
    PrinterTest::SetUp();
    // The sample's "us" sections also as "fr", the language of the test
    // driver's help file.
    std::ifstream in(ZELM_SOURCE_DIR "/samples/zelmdrv.ini", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Slices from the US section header up to the JP one. The sample must hold both headers;
    // without the first, substr throws out_of_range.
    std::string french = text.substr(text.find("[us]"));
    french = french.substr(0, french.find("[jp]"));
    // The FreeSize and Stamp list sections are cut out the same way, from the first US free size
    // up to the first JP one.
    std::string stamps = text.substr(text.find("[FreeSize0us]"));
    stamps = stamps.substr(0, stamps.find("[FreeSize0jp]"));
    // Every "us]" becomes "fr]" by replacing only its first two characters. For example,
    // "[FreeSize0us]" becomes "[FreeSize0fr]". The search resumes three characters on, past the
    // replaced text.
    for (std::string* part : {&french, &stamps})
      for (size_t at = part->find("us]"); at != std::string::npos; at = part->find("us]", at + 3)) part->replace(at, 2, "fr");
    // The original text stays whole and the French copies follow after a CRLF, so the US and JP
    // lookups still work.
    std::ofstream(Root() + "/c/Windows/System32/spool/drivers/x64/3/zelmdrv.ini", std::ios::binary)
        << text << "\r\n" << french << stamps;
  }
  static std::u16string Key(const char16_t* ini, const char16_t* section, const char16_t* key) {
    WCHAR value[260];
    GetPrivateProfileStringW(section, key, u"<none>", value, 260, ini);
    return value;
  }
  static void Put(const char16_t* ini, const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, ini));
  }
  // Creates each level of a drive-rooted path in turn. The search starts at index 3 to step over
  // the "C:\" root. The last pass, with npos, creates the full path. Levels that already exist
  // make CreateDirectoryW fail, and that failure is ignored.
  static void MakeFolder(const std::u16string& path) {
    for (size_t at = path.find(u'\\', 3);; at = path.find(u'\\', at + 1)) {
      CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
      if (at == std::u16string::npos) break;
    }
  }
  static void At(int second) {
    Profile([second](zwin::MachineProfile& p) {
      SYSTEMTIME t{2026, 3, 3, 4, 5, 6, static_cast<WORD>(second), 0};
      FILETIME ft;
      SystemTimeToFileTime(&t, &ft);
      // FILETIME's two halves are packed into one 64-bit count, as the profile stores it.
      p.wallClock = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    });
  }
  // The spooler's initialise event on a terminal server.
  void InstallAsSpooler(int kind) {
    // The initialise flag is raised only for the length of DrvInitializePrinter and lowered
    // straight after, so later calls in the test do not run as the spooler.
    g_initialising = 1;
    ASSERT_EQ(1, DrvInitializePrinter(printer_, nullptr, kInitPrinter, nullptr, nullptr));
    g_initialising = 0;
    // The level-2 printer info is allocated by the call and must go back through MemFree.
    PRINTER_INFO_2W* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer_, 2));
    EXPECT_EQ(1, DrvStampInstall(printer_, 1, kind, info, nullptr));
    MemFree(info);
  }
};

// Without a terminal server, the check succeeds and never creates the user's _zelm folder.
TEST_F(UserSetup, NotATerminalServerALocalPrinterIsReadyAtOnce) {
  EXPECT_EQ(1, DrvCheckUserSetup(printer_, kUserSetupCheckClient, nullptr, nullptr));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\user\\_zelm"), INVALID_FILE_ATTRIBUTES);
}

// Each row sets the user stamp, the machine's first and latest stamps and the AdminChange flag,
// then expects a state. No user ini, an empty stamp, or a stamp older than the first install all
// mean first use. Extra characters after the digits still match. An empty machine stamp counts as
// current. A machine stamp newer than the user's means reinstalled, or admin-changed when the flag
// is set.
TEST_F(UserSetup, StatesFromTheStamps) {
  MakeTerminalServer();
  MakeFolder(u"C:\\_zelm");
  MakeFolder(u"C:\\Users\\user\\_zelm");
  struct Case {
    const char16_t* user;     // null: no user ini
    const char16_t* first;    // machine DrvFirstInstTime
    const char16_t* machine;  // machine DrvInstTime
    bool adminChange;
    int state;
  } cases[] = {
      {nullptr, u"20260101000000", u"20260101000000", false, kUserFirstUse},
      {u"", u"20260101000000", u"20260101000000", false, kUserFirstUse},
      {u"20251231235959", u"20260101000000", u"20260101000000", false, kUserFirstUse},
      {u"20260101000000", u"20260101000000", u"20260101000000", false, kUserCurrent},
      {u"20260101000000xx", u"20260101000000", u"20260101000000yy", false, kUserCurrent},
      {u"20260102000000", u"20260101000000", u"", false, kUserCurrent},
      {u"20260102000000", u"20260101000000", u"20260103000000", false, kUserReinstalled},
      {u"20260102000000", u"20260101000000", u"20260103000000", true, kUserAdminChanged},
  };
  // The user ini is deleted on each pass and AdminChange is rewritten, so no row inherits the
  // previous row's values.
  for (const Case& c : cases) {
    // The trace names the expected state. Several rows share a state, so a failure's row is found
    // by its state and its order.
    SCOPED_TRACE(c.state);
    DeleteFileW(kUserIni);
    if (c.user) Put(kUserIni, kSection, u"DrvInstTime", c.user);
    Put(kMachineIni, kSection, u"DrvFirstInstTime", c.first);
    Put(kMachineIni, kSection, u"DrvInstTime", c.machine);
    DWORD admin = c.adminChange ? 1 : 0;
    // AdminChange is stored as the four bytes of a DWORD.
    SetData(u"AdminChange", REG_BINARY, std::vector<BYTE>(reinterpret_cast<BYTE*>(&admin),
                                                          reinterpret_cast<BYTE*>(&admin) + 4));
    int state = -1;
    ASSERT_EQ(1, DrvCompareInstallTimes(printer_, &state, nullptr));
    EXPECT_EQ(state, c.state);
  }
}

TEST_F(UserSetup, AFirstUseCopiesTheListsAndACurrentUserWritesNothing) {
  // The clock first: a profile change after the check library's set-up hides it.
  At(7);
  MakeTerminalServer();
  // The first machine install is stamped at second 7. The user check at second 9 then stamps the
  // user ini with its own time.
  InstallAsSpooler(kStampMachineFirst);
  EXPECT_EQ(Key(kMachineIni, kSection, u"DrvFirstInstTime"), u"20260304050607");
  At(9);
  EXPECT_EQ(1, DrvCheckUserSetup(printer_, 0, nullptr, nullptr));
  EXPECT_EQ(Key(kUserIni, kSection, u"DrvInstTime"), u"20260304050609");
  EXPECT_EQ(Key(kUserIni, kSection, u"DrvDefJobMergePath"), u"C:\\Users\\user\\_zelm\\QMP");
  // The French list sections reach the user's ini from the copies SetUp appended to the driver
  // ini.
  EXPECT_EQ(Key(kUserIni, u"FreeSize9fr", u"wdmFreeSizeName"), u"User size 10");
  EXPECT_EQ(Key(kUserIni, u"Stamp2fr", u"wdmWmChar"), u"DRAFT");
  // The LocalLow correction marks itself done in both the paths section and the language section.
  EXPECT_EQ(Key(kUserIni, kSection, u"LocalLowCorrectDone"), u"1");
  EXPECT_EQ(Key(kUserIni, u"fr", u"LocalLowCorrectDone"), u"1");
  int state = -1;
  ASSERT_EQ(1, DrvCompareInstallTimes(printer_, &state, nullptr));
  EXPECT_EQ(state, kUserCurrent);

  // Without a preset list (the driver's default bundle writes one) the
  // user's ini counts as unusable; with one, the correction runs once.
  Put(kUserIni, kSection, u"Count", u"0");
  At(11);
  EXPECT_EQ(1, DrvCheckUserSetup(printer_, 0, nullptr, nullptr));
  // Once a Count exists, the terminal-server correction runs. The user stamp still ends in 09, so
  // this call did not restamp the user.
  EXPECT_EQ(Key(kUserIni, kSection, u"TSIniCorrectDone"), u"1");
  EXPECT_EQ(Key(kUserIni, kSection, u"DrvInstTime"), u"20260304050609");
  // Both files are snapshotted so that a later call at second 13 can be shown to leave each one
  // unchanged, byte for byte.
  const std::string user = zwin_test::ReadMachineFile(kUserIni);
  const std::string machine = zwin_test::ReadMachineFile(kMachineIni);
  At(13);
  EXPECT_EQ(1, DrvCheckUserSetup(printer_, 0, nullptr, nullptr));
  EXPECT_EQ(zwin_test::ReadMachineFile(kUserIni), user);
  EXPECT_EQ(zwin_test::ReadMachineFile(kMachineIni), machine);

  // A new stamp with "AdminChange" set: state 3, refreshed and stamped.
  At(15);
  // A later, non-first stamp at second 15, together with AdminChange, makes the user's state
  // admin-changed.
  InstallAsSpooler(kStampMachine);
  DWORD admin = 1;
  SetData(u"AdminChange", REG_BINARY,
          std::vector<BYTE>(reinterpret_cast<BYTE*>(&admin), reinterpret_cast<BYTE*>(&admin) + 4));
  ASSERT_EQ(1, DrvCompareInstallTimes(printer_, &state, nullptr));
  EXPECT_EQ(state, kUserAdminChanged);
  At(17);
  EXPECT_EQ(1, DrvCheckUserSetup(printer_, 0, nullptr, nullptr));
  // The check at second 17 restamps the user, and the state returns to current.
  EXPECT_EQ(Key(kUserIni, kSection, u"DrvInstTime"), u"20260304050617");
  ASSERT_EQ(1, DrvCompareInstallTimes(printer_, &state, nullptr));
  EXPECT_EQ(state, kUserCurrent);
}

// Not a terminal server: a connection with a client folder is refreshed
// once; while its versions are current nothing is written.
TEST_F(UserSetup, ACurrentClientWritesNothing) {
  AddPrinter(u"\\\\server\\shared");
  HANDLE connection = Open(u"\\\\server\\shared");
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Client", nullptr));
  // The client folder is stored as data of the connection's own name, the last argument.
  SetData(u"_ZELMDirectoryClient", REG_SZ, Bytes(u"C:\\Client", true), u"\\\\server\\shared");
  EXPECT_EQ(1, DrvCheckUserSetup(connection, 0, nullptr, nullptr));
  const char16_t* ini = u"C:\\Client\\_zelm\\zelmcfg.ini";
  // The versions are kept in a section named after the share.
  EXPECT_EQ(Key(ini, u"\\\\server\\shared", u"QstVersion"), u"322");
  EXPECT_EQ(Key(ini, u"\\\\server\\shared", u"DrvInstVersion"), u"9.00");
  const std::string before = zwin_test::ReadMachineFile(ini);
  EXPECT_EQ(1, DrvCheckUserSetup(connection, 0, nullptr, nullptr));
  EXPECT_EQ(zwin_test::ReadMachineFile(ini), before);
}

TEST_F(UserSetup, AnEntryWithoutAFolderStopsTheTerminalServerCorrection) {
  MakeTerminalServer();
  MakeFolder(u"C:\\Users\\user\\_zelm");
  PRINTER_INFO_2W* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer_, 2));
  EXPECT_EQ(3, TsIniCorrectionState(printer_, info));  // no user ini
  Put(kUserIni, kSection, u"Other", u"1");
  EXPECT_EQ(3, TsIniCorrectionState(printer_, info));  // no "Count"
  Put(kUserIni, kSection, u"Count", u"1");
  Put(kUserIni, kSection, u"PresetList0", u"plain.qst");
  Put(kUserIni, kSection, u"PresetList0Name", u"Plain");
  // With a preset list and no done marker, the state is 2. The correction then returns 3, because
  // the bare "plain.qst" entry names no folder, and it leaves the marker unset.
  EXPECT_EQ(2, TsIniCorrectionState(printer_, info));
  EXPECT_EQ(3, DrvCorrectTsIni(printer_, info));
  EXPECT_EQ(Key(kUserIni, kSection, u"TSIniCorrectDone"), u"<none>");

  // An entry in the machine folder moves to the user's with its sections.
  MakeFolder(u"C:\\_zelm");
  Put(u"C:\\_zelm\\user0001.qst", kSection, u"Item", u"kept");
  Put(u"C:\\_zelm\\user0001.qst", u"condition", u"Rule", u"1");
  Put(kUserIni, kSection, u"PresetList0", u"C:\\_zelm\\user0001.qst");
  // An entry inside the machine folder is moved. The correction returns 0, rewrites the entry to
  // the user's folder, carries every section of the file, and leaves state 0.
  EXPECT_EQ(0, DrvCorrectTsIni(printer_, info));
  EXPECT_EQ(Key(kUserIni, kSection, u"PresetList0"), u"C:\\Users\\user\\_zelm\\user0001.qst");
  EXPECT_EQ(Key(u"C:\\Users\\user\\_zelm\\user0001.qst", kSection, u"Item"), u"kept");
  EXPECT_EQ(Key(u"C:\\Users\\user\\_zelm\\user0001.qst", u"condition", u"Rule"), u"1");
  EXPECT_EQ(Key(kUserIni, kSection, u"TSIniCorrectDone"), u"1");
  EXPECT_EQ(0, TsIniCorrectionState(printer_, info));
  MemFree(info);
}

TEST_F(UserSetup, LocalLowFilesMoveByPlainNamesOnly) {
  MakeTerminalServer();
  const std::u16string low = u"C:\\Users\\user\\AppData\\LocalLow";
  MakeFolder(low + u"\\_zelm");
  const std::u16string oldIni = low + u"\\_zelm\\zelmcfg.ini";
  const std::u16string preset = low + u"\\_zelm\\default.qsb";
  // The old LocalLow ini points its default preset at a file in the same folder. That preset lists
  // two files through %sysdir%.
  Put(oldIni.c_str(), kSection, u"DefaultQst", preset.c_str());
  Put(oldIni.c_str(), u"us", u"StampCount", u"1");
  Put(oldIni.c_str(), u"Stamp0us", u"wdmWmChar", u"OLD");
  Put(preset.c_str(), u"us", u"NumDeficonfiles", u"2");
  Put(preset.c_str(), u"us", u"Deficonfiles1", u"%sysdir%good.qsd");
  // The second listed name climbs out of _zelm with "..".
  Put(preset.c_str(), u"us", u"Deficonfiles2", u"%sysdir%..\\evil.qsd");
  Put((low + u"\\_zelm\\good.qsd").c_str(), u"x", u"y", u"1");
  Put((low + u"\\evil.qsd").c_str(), u"x", u"y", u"1");
  Put((low + u"\\_zelm\\..\\evil.qsd").c_str(), u"x", u"y", u"1");

  PRINTER_INFO_2W* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer_, 2));
  EXPECT_EQ(1, DrvCorrectLocalLowIni(printer_, info));
  // The old ini's stamp section is merged into the user's ini.
  EXPECT_EQ(Key(kUserIni, u"Stamp0us", u"wdmWmChar"), u"OLD");
  EXPECT_NE(GetFileAttributesW(u"C:\\Users\\user\\_zelm\\good.qsd"), INVALID_FILE_ATTRIBUTES);
  // Only the file named plainly inside the folder is copied. The one reached through ".." is not
  // copied.
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\user\\evil.qsd"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Key(kUserIni, kSection, u"LocalLowCorrectDone"), u"1");
  EXPECT_EQ(Key(kUserIni, u"us", u"LocalLowCorrectDone"), u"1");
  MemFree(info);
}

// The counts come from a file every user may write: a preset walk stops at
// 16 entries, a watermark rebuild below the scratch entry (not run here: 256
// entries take minutes).
TEST_F(UserSetup, AHugePresetCountIsWalkedSixteenEntriesFar) {
  MakeTerminalServer();
  MakeFolder(u"C:\\_zelm");
  // The count claims 100000 entries, but only entries 15 and 16 exist.
  Put(kMachineIni, kSection, u"Count", u"100000");
  for (int i : {15, 16}) {
    // Builds a two-digit file name, for example i = 15 gives "user0015".
    const std::u16string file = u"C:\\_zelm\\user00" + std::u16string(1, u'0' + i / 10) +
                                std::u16string(1, u'0' + i % 10);
    Put((file + u".qsd").c_str(), u"x", u"y", u"1");
    // Each entry names a .qst file, while the test checks the .qsd beside it.
    Put(kMachineIni, kSection, (u"PresetList" + std::u16string(1, u'0' + i / 10) + std::u16string(1, u'0' + i % 10)).c_str(),
        (file + u".qst").c_str());
  }
  // The walk covers entries 0 to 15. Entry 15's file is copied and entry 16's is not.
  EXPECT_EQ(1, DrvCopyUserListFiles(printer_));
  EXPECT_NE(GetFileAttributesW(u"C:\\Users\\user\\_zelm\\user0015.qsd"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\user\\_zelm\\user0016.qsd"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(UserSetup, IncompleteListsAreRepairedFromTheDriver) {
  MakeFolder(u"C:\\_zelm");
  // The machine ini claims five stamps but defines only entry 4, and only with its watermark text.
  Put(kMachineIni, u"us", u"StampCount", u"5");
  Put(kMachineIni, u"Stamp4us", u"wdmWmChar", u"MINE");
  ContextPtr context = Create();
  ASSERT_NE(context, nullptr);
  // Repair runs on a fresh context with no terminal server set up.
  EXPECT_EQ(1, UserListsRepair(context.get()));
  // Entries past the driver's three are built over its entry 0; a key the
  // user had wins.
  EXPECT_EQ(Key(kMachineIni, u"Stamp1us", u"wdmWmChar"), u"COPY");
  // Stamp3 gets the text it would copy from the driver's entry 0. Stamp4 keeps the user's own
  // text, and the count stays 5.
  EXPECT_EQ(Key(kMachineIni, u"Stamp3us", u"wdmWmChar"), u"URGENT");
  EXPECT_EQ(Key(kMachineIni, u"Stamp4us", u"wdmWmChar"), u"MINE");
  EXPECT_EQ(Key(kMachineIni, u"us", u"StampCount"), u"5");
  // The missing free-size entries are filled in from the driver's list.
  EXPECT_EQ(Key(kMachineIni, u"FreeSize9us", u"wdmFreeSizeWidth"), u"4521");
}

}  // namespace
