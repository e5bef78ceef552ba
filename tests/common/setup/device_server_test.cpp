// The managed print server against the remote-management stand-in on a
// terminal server: the fetch and its marks, failures that mark nothing, the
// server types, an incomplete library, hostile names and planted links.
#include <string>

#include "device_fixture.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "setup/managed_server.h"
#include "store/device_cache.h"
#include "zwin/files.h"
#include "zwin/spooler.h"

namespace {

using device_test::DeviceTest;

// The local download folder; every test that checks a downloaded copy or plants a link reads or
// writes beneath it.
constexpr char16_t kDownload[] = u"C:\\_zelm\\ZELM Bidi";

// Writes text to path as raw bytes and replaces any existing file; returns false when the file
// cannot be opened, otherwise the result of the single WriteFile call.
bool Put(const std::u16string& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(h);
  return ok;
}

// The local path the library was given for a remote file ("" when none).
std::string DownloadedTo(const std::string& log, const std::string& remote) {
  // A logged call reads "QMGetDataFile 17 <remote> <local> <size>", so the local path starts right
  // after this head and runs to the end of the line, less its last word.
  const std::string head = "QMGetDataFile 17 " + remote + " ";
  const size_t at = log.find(head);
  if (at == std::string::npos) return "";
  const size_t from = at + head.size();
  const size_t end = log.find('\n', from);
  const std::string rest = log.substr(from, end == std::string::npos ? std::string::npos : end - from);
  // With no space left, rfind gives npos and the whole rest is returned.
  return rest.substr(0, rest.rfind(' '));  // the size follows
}

class ManagedServer : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeTerminalServer();
    // The four bytes are the little-endian DWORD 1; IncompleteLibraryOrNotAvailable writes 0 here
    // to turn the flag off.
    SetHklm(u"Software\\QUELT\\Merovant", u"QMBIDI_FLG", REG_DWORD, {1, 0, 0, 0});
    WCHAR system[260] = {};
    GetSystemDirectoryW(system, 260);
    system_ = system;
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmsvcb.dll", (system_ + u"\\zelmsvcb.dll").c_str()));
    Server(u"Local:ZELM Bidi", u"Type", u"17");
    Server(u"Local:ZELM Bidi", u"ServerPrinter", u"SRV Printer");
    Server(u"Server", u"Root", u"C:\\server");
    // The server root serves the remote path %SystemDrive%\_zelm; the fetch test compares its
    // download with the zelmdcfg.ini written here.
    CreateDirectoryW(u"C:\\server", nullptr);
    CreateDirectoryW(u"C:\\server\\_zelm", nullptr);
    ASSERT_TRUE(Put(u"C:\\server\\_zelm\\zelmdcfg.ini", "[SRV Printer]\r\nBidiFlag=1\r\nBidiFunc=3\r\n"));
    ASSERT_TRUE(Put(u"C:\\server\\_zelm\\zelmcfg.ini", "[SRV Printer]\r\nCount=0\r\n"));
    // Every test works through this context, so SetUp stops here if it cannot be made.
    context_ = Bidi();
    ASSERT_NE(context_, nullptr);
  }
  void Server(const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, (system_ + u"\\zelmsvcb.ini").c_str()));
  }
  std::string ServerLog() { return zwin_test::ReadMachineFile(system_ + u"\\zelmsvcb.log"); }
  // Reads a four-byte printer-data value; 0xFFFFFFFF means the value was not found, so an absent
  // mark can be told apart from one stored as 0.
  DWORD Mark(const char16_t* name) {
    DWORD value = 0;
    return PrinterDataGet(bidi_, &value, 4, name) ? value : 0xFFFFFFFFu;
  }
  std::u16string system_;
  paths_test::ContextPtr context_;
};

TEST_F(ManagedServer, FetchMarksAndRegisters) {
  // The state is 2 before any fetch and 1 after a successful one.
  EXPECT_EQ(DrvServerConnectionState(context_.get()), 2);
  ASSERT_EQ(DrvFetchServerConfigExIfNew(context_.get()), 1) << ServerLog();
  EXPECT_EQ(Mark(u"AdmcfgConnection"), 1u);
  EXPECT_EQ(Mark(u"AdmcfgIni"), 1u);
  EXPECT_EQ(Mark(u"PresetRefresh"), 1u);
  EXPECT_EQ(DrvServerConnectionState(context_.get()), 1);
  const std::string log = ServerLog();
  EXPECT_NE(log.find("QMGetServerType ZELM Bidi 520 512"), std::string::npos) << log;
  EXPECT_NE(log.find("QMPrintConfigConnectEx 17 info"), std::string::npos);
  EXPECT_NE(log.find("QMRegFileGetSize 17 %SystemDrive%\\_zelm\\zelmdcfg.ini 1 (null)"), std::string::npos);
  // The library writes into a folder of the step's own in the temporary
  // folder, which is gone again; the copy then lies in the download folder.
  const std::string download = DownloadedTo(log, "%SystemDrive%\\_zelm\\zelmdcfg.ini");
  // "\\zelmdcfg.ini" is 13 characters, so this checks the local name ends with it; an empty result
  // makes rfind give npos, which cannot equal size - 13.
  EXPECT_EQ(download.rfind("\\zelmdcfg.ini"), download.size() - 13) << log;
  EXPECT_EQ(download.find("%SystemDrive%\\_zelm"), std::string::npos) << log;
  // Cutting those 13 characters leaves the folder the library wrote into, which must no longer
  // exist.
  EXPECT_EQ(GetFileAttributesA(download.substr(0, download.size() - 13).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(log.find("QMPrintConfigDisConnect 1 1 17"), std::string::npos);
  const std::string library = std::string("zelmui.DLL DrvConvertDevMode 0 0");
  EXPECT_NE(log.find("QMSetDevmode 17 ZELM Bidi C:\\"), std::string::npos);
  EXPECT_NE(log.find(library), std::string::npos);
  WCHAR flagIni[260];
  ASSERT_TRUE(ServerFlagIniPath(flagIni, context_.get()));
  EXPECT_EQ(GetPrivateProfileIntW(u"admcfg", u"AdmcfgFlg", 0, flagIni), 1u);
  EXPECT_EQ(zwin_test::ReadMachineFile(std::u16string(kDownload) + u"\\zelmdcfg.ini"),
            "[SRV Printer]\r\nBidiFlag=1\r\nBidiFunc=3\r\n");
  // Never again while the printer counts as configured.
  const size_t calls = ServerLog().size();
  EXPECT_EQ(DrvFetchServerConfigExIfNew(context_.get()), 1);
  EXPECT_EQ(ServerLog().size(), calls);
}

// With server Major 4 the remote path becomes %SystemRoot%\zelmdcfg.ini, served from
// C:\server\Windows; an empty remote file must still leave an empty local copy, not a missing one.
TEST_F(ManagedServer, OlderServerPathsAndEmptyCache) {
  Server(u"Server", u"Major", u"4");
  CreateDirectoryW(u"C:\\server\\Windows", nullptr);
  ASSERT_TRUE(Put(u"C:\\server\\Windows\\zelmdcfg.ini", ""));
  ASSERT_TRUE(Put(u"C:\\server\\Windows\\zelmcfg.ini", "[SRV Printer]\r\n"));
  ASSERT_EQ(DrvFetchServerConfig(context_.get()), 1) << ServerLog();
  EXPECT_NE(ServerLog().find("QMRegFileGetSize 17 %SystemRoot%\\zelmdcfg.ini"), std::string::npos);
  EXPECT_EQ(zwin_test::ReadMachineFile(std::u16string(kDownload) + u"\\zelmdcfg.ini"), "");
  // Comparing with false asserts that the file exists.
  EXPECT_EQ(GetFileAttributesW((std::u16string(kDownload) + u"\\zelmdcfg.ini").c_str()) == INVALID_FILE_ATTRIBUTES,
            false);
}

// Each case either forces one named library call to fail or sets type 18, 19 or 20; in every case
// the fetch returns 0 and no AdmcfgConnection mark is written.
TEST_F(ManagedServer, FailuresMarkNothing) {
  struct Case {
    const char16_t* fail;
    const char16_t* type;
  } cases[] = {{u"QMPrintConfigDisConnect", u"17"}, {u"QMClientOSType", u"17"}, {u"QMSetDevmode", u"18"},
               {nullptr, u"19"}, {nullptr, u"20"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.fail ? "fail" : "type"));
    if (k.fail) Server(u"Fail", k.fail, u"1");
    Server(u"Local:ZELM Bidi", u"Type", k.type);
    EXPECT_EQ(DrvFetchServerConfigExIfNew(context_.get()), 0);
    EXPECT_EQ(Mark(u"AdmcfgConnection"), 0xFFFFFFFFu);
    // Removed again so the next case starts with no forced failure.
    if (k.fail) Server(u"Fail", k.fail, nullptr);
  }
  // At least one failing case made the library log QMSaveInformationClear for the printer at type
  // 17.
  EXPECT_NE(ServerLog().find("QMSaveInformationClear ZELM Bidi 17"), std::string::npos);
  // Retried at the next initialisation and then done.
  Server(u"Local:ZELM Bidi", u"Type", u"17");
  EXPECT_EQ(DrvFetchServerConfigExIfNew(context_.get()), 1);
}

TEST_F(ManagedServer, IncompleteLibraryOrNotAvailable) {
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmsvcb_noos.dll", (system_ + u"\\zelmsvcb.dll").c_str()));
  EXPECT_EQ(DrvFetchServerConfigExIfNew(context_.get()), 0);
  EXPECT_EQ(ServerLog(), "");
  // With the flag at 0 the connection state is 0 and the printer is no managed-server client,
  // although its type is still 17.
  SetHklm(u"Software\\QUELT\\Merovant", u"QMBIDI_FLG", REG_DWORD, {0, 0, 0, 0});
  EXPECT_EQ(DrvServerConnectionState(context_.get()), 0);
  EXPECT_EQ(IsManagedServerClient(bidi_, device_test::kBidiPrinter), 0);
}

TEST_F(ManagedServer, ServerTypeQuery) {
  // Type 17 makes the printer a managed-server client and type 18 does not, yet DrvQueryServerType
  // still returns 1 and reports 18.
  EXPECT_EQ(IsManagedServerClient(bidi_, device_test::kBidiPrinter), 1);
  Server(u"Local:ZELM Bidi", u"Type", u"18");
  EXPECT_EQ(IsManagedServerClient(bidi_, device_test::kBidiPrinter), 0);
  BYTE type = 0;
  EXPECT_EQ(DrvQueryServerType(bidi_, device_test::kBidiPrinter, &type), 1);
  EXPECT_EQ(type, 18);
}

TEST_F(ManagedServer, PrinterDataOnlyAtTheCallersSize) {
  Server(u"Data:SRV Printer", u"Value4", u"01020304");
  ManagedServerState* state = DrvBindServerConfigApi(bidi_);
  ASSERT_NE(state, nullptr);
  // The type step must run on the bound state before printer data is fetched; it returns the
  // configured type 17.
  ASSERT_EQ(DrvServerTypeStep(state, device_test::kBidiPrinter, 0), 17);
  BYTE buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  DWORD type = 0, size = 0;
  // An 8-byte REG_BINARY request returns 0, leaves the buffer at all 9s and logs no
  // QMGetPrinterData call.
  EXPECT_EQ(DrvGetServerPrinterData(bidi_, u"Value4", &type, buffer, 8, &size, REG_BINARY, state), 0);
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(ServerLog().find("QMGetPrinterData 17"), std::string::npos);
  EXPECT_EQ(DrvGetServerPrinterData(bidi_, u"Value4", &type, buffer, 4, &size, REG_DWORD, state), 1);
  EXPECT_EQ(buffer[3], 4);
  EXPECT_EQ(size, 4u);
  DWORD stored = 0;
  EXPECT_TRUE(PrinterDataGet(bidi_, &stored, 4, u"Value4"));
  // The value is also stored locally: the bytes 01 02 03 04 read as a little-endian DWORD give
  // 0x04030201.
  EXPECT_EQ(stored, 0x04030201u);
  DrvUnbindServerConfigApi(state);
}

// A file link sits at the download name before the fetch; the outside file must keep "keep" and
// the name must end as a plain file, not a reparse point.
TEST_F(ManagedServer, PlantedLinksAreNotFollowed) {
  ASSERT_TRUE(Put(u"C:\\victim.txt", "keep"));
  CreateDirectoryW(kDownload, nullptr);
  ASSERT_TRUE(CreateSymbolicLinkW((std::u16string(kDownload) + u"\\zelmdcfg.ini").c_str(), u"C:\\victim.txt", 0));
  ASSERT_EQ(DrvFetchServerConfig(context_.get()), 1) << ServerLog();
  EXPECT_EQ(zwin_test::ReadMachineFile(u"C:\\victim.txt"), "keep");
  EXPECT_EQ(GetFileAttributesW((std::u16string(kDownload) + u"\\zelmdcfg.ini").c_str()) &
                FILE_ATTRIBUTE_REPARSE_POINT,
            0u);
}

// Plants a link at the local name before the n-th change the download makes
// to the disk: a symbolic link or a second name of an outside file, made
// under a side name and renamed over.
struct Planter {
  // Plants a hard link when true, a symbolic link when false.
  bool hard = false;
  // Zero-based index of the change before which the link is planted; -1 never matches, so nothing
  // is planted.
  int at = 0;
  int seen = 0;
  // True only when the link was both made and renamed onto local.
  bool planted = false;
  std::u16string local;
};

// Hook called on each file change: it counts the change and, at the chosen one, makes the link as
// side.tmp in the download folder and renames it onto the local name.
void PlantAtChange(const WCHAR*, void* context) {
  auto* p = static_cast<Planter*>(context);
  if (p->seen++ != p->at) return;
  const std::u16string side = std::u16string(kDownload) + u"\\side.tmp";
  const bool made = p->hard ? CreateHardLinkW(side.c_str(), u"C:\\Windows\\System32\\victim.ini", nullptr) != 0
                            : CreateSymbolicLinkW(side.c_str(), u"C:\\Windows\\System32\\victim.ini", 0) != 0;
  p->planted = made && MoveFileExW(side.c_str(), p->local.c_str(), MOVEFILE_REPLACE_EXISTING);
  // A link made but not renamed is deleted so side.tmp does not remain for the next run.
  if (made && !p->planted) DeleteFileW(side.c_str());
}

TEST_F(ManagedServer, ALinkPlantedDuringTheDownloadIsNotWrittenThrough) {
  const std::string outside = "[victim]\r\nkeep=1\r\n";
  const std::string downloaded = "[SRV Printer]\r\nBidiFlag=1\r\nBidiFunc=3\r\n";
  CreateDirectoryW(u"C:\\Windows\\System32", nullptr);
  ASSERT_TRUE(Put(u"C:\\Windows\\System32\\victim.ini", outside));
  CreateDirectoryW(kDownload, nullptr);
  ManagedServerState* state = DrvBindServerConfigApi(bidi_);
  ASSERT_NE(state, nullptr);
  DrvServerTypeStep(state, device_test::kBidiPrinter, 0);
  Planter planter;
  planter.local = std::u16string(kDownload) + u"\\zelmdcfg.ini";
  // Every moment of the download, both kinds of link; the moments are
  // counted on a run without a plant.
  zwin::test::SetFileChangeHook(PlantAtChange, &planter);
  // Counting run: with at at -1 nothing is planted, so seen afterwards is the number of file
  // changes one download makes.
  planter.at = -1;
  ASSERT_EQ(DrvDownloadServerFile(state, context_.get(), u"%SystemDrive%\\_zelm\\zelmdcfg.ini",
                                  u"%SystemDrive%\\_zelm\\ZELM Bidi\\zelmdcfg.ini", u"zelmdcfg.ini"),
            1);
  const int moments = planter.seen;
  // More than two changes are needed for the loop to plant at several distinct moments.
  ASSERT_GT(moments, 2);
  int plants = 0;
  // Each kind of link is planted once before every counted change, so 2 × moments downloads run.
  for (bool hard : {false, true}) {
    for (int at = 0; at < moments; ++at) {
      SCOPED_TRACE(testing::Message() << (hard ? "hard link" : "symbolic link") << " at change " << at);
      // at is -1 while the previous copy is deleted, so that delete plants nothing should the hook
      // see it; the fresh Planter then counts from zero.
      planter.at = -1;
      DeleteFileW(planter.local.c_str());
      planter = Planter{hard, at, 0, false, planter.local};
      const int result = DrvDownloadServerFile(state, context_.get(), u"%SystemDrive%\\_zelm\\zelmdcfg.ini",
                                               u"%SystemDrive%\\_zelm\\ZELM Bidi\\zelmdcfg.ini",
                                               u"zelmdcfg.ini");
      plants += planter.planted;
      // At any moment, nothing may be written through a link into the outside file.
      EXPECT_EQ(zwin_test::ReadMachineFile(u"C:\\Windows\\System32\\victim.ini"), outside);
      // The copy replaced a link planted before it; one planted after it stands.
      const std::string now = zwin_test::ReadMachineFile(planter.local);
      if (result) {
        EXPECT_TRUE(now == downloaded || (planter.planted && now == outside)) << now;
      }
    }
  }
  zwin::test::SetFileChangeHook(nullptr, nullptr);
  // More than half of the runs must really have planted a link, so the checks did not pass only
  // because planting failed.
  EXPECT_GT(plants, moments);
  DrvUnbindServerConfigApi(state);
}

// Names someone made at the spots an earlier build foresaw for this process
// (the step's own folder "zelm<process id>.<counter>" in the temporary
// folder, the new file beside the local one at process id x 16 + 8 +
// attempt) do not stop the download: the names used now are of random bits.
TEST_F(ManagedServer, NamesTakenAtForeseeableSpotsStopNoDownload) {
  CreateDirectoryW(kDownload, nullptr);
  const std::u16string local = std::u16string(kDownload) + u"\\zelmdcfg.ini";
  WCHAR name[300];
  for (DWORD attempt = 0; attempt < 16; ++attempt) {
    // For process id 100 and attempt 0 the number is 100 × 16 + 0 + 8 = 1608 = 0x648, giving the
    // name "zelmdcfg.ini.648~"; the mask keeps the low 20 bits.
    zwin_snwprintf(name, 300, u"%s.%X~", local.c_str(), (GetCurrentProcessId() * 16 + attempt + 8) & 0xFFFFFu);
    ASSERT_TRUE(CreateDirectoryW(name, nullptr));
  }
  WCHAR temp[260] = {};
  ASSERT_GT(GetTempPathW(260, temp), 0u);
  // Counters 1 to 256 in the temporary folder; a directory left there earlier is accepted.
  for (DWORD counter = 1; counter <= 256; ++counter) {
    zwin_snwprintf(name, 300, u"%szelm%X.%X", temp, GetCurrentProcessId(), counter);
    ASSERT_TRUE(CreateDirectoryW(name, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  ManagedServerState* state = DrvBindServerConfigApi(bidi_);
  ASSERT_NE(state, nullptr);
  DrvServerTypeStep(state, device_test::kBidiPrinter, 0);
  EXPECT_EQ(DrvDownloadServerFile(state, context_.get(), u"%SystemDrive%\\_zelm\\zelmdcfg.ini",
                                  u"%SystemDrive%\\_zelm\\ZELM Bidi\\zelmdcfg.ini", u"zelmdcfg.ini"),
            1)
      << ServerLog();
  EXPECT_EQ(zwin_test::ReadMachineFile(local), "[SRV Printer]\r\nBidiFlag=1\r\nBidiFunc=3\r\n");
  DrvUnbindServerConfigApi(state);
}

// The download folder is a directory link to C:\elsewhere; the fetch must return 0, write no mark
// and put nothing into the link's target.
TEST_F(ManagedServer, DownloadFolderThatIsALinkFails) {
  CreateDirectoryW(u"C:\\elsewhere", nullptr);
  ASSERT_TRUE(CreateSymbolicLinkW(kDownload, u"C:\\elsewhere", SYMBOLIC_LINK_FLAG_DIRECTORY));
  EXPECT_EQ(DrvFetchServerConfigExIfNew(context_.get()), 0);
  EXPECT_EQ(Mark(u"AdmcfgConnection"), 0xFFFFFFFFu);
  EXPECT_EQ(GetFileAttributesW(u"C:\\elsewhere\\zelmdcfg.ini"), INVALID_FILE_ATTRIBUTES);
}

// Only "C:\srv\p1.qst" gives 1; the empty part after a trailing backslash, "." and "..", a colon,
// a name with no backslash and a ".." behind a forward slash each give 0.
TEST_F(ManagedServer, ClimbingListNamesAreSkipped) {
  struct Case {
    const char16_t* path;
    int safe;
  } cases[] = {{u"C:\\srv\\p1.qst", 1}, {u"C:\\srv\\..", 0}, {u"C:\\srv\\.", 0}, {u"C:\\srv\\", 0},
               {u"C:\\srv\\a:b", 0},     {u"nobackslash", 0}, {u"C:\\srv\\a/..", 0}};
  for (const Case& k : cases) EXPECT_EQ(IsSafeLastComponent(k.path), k.safe);
  // A list in the server printer's section with one climbing entry.
  ASSERT_TRUE(Put(u"C:\\server\\_zelm\\zelmcfg.ini",
                  "[SRV Printer]\r\nCount=2\r\nPresetList0=C:\\srv\\..\r\nPresetList1=C:\\srv\\p1.qst\r\n"));
  CreateDirectoryW(u"C:\\server\\srv", nullptr);
  ASSERT_TRUE(Put(u"C:\\server\\srv\\p1.qst", "[SRV Printer]\r\n"));
  ASSERT_EQ(DrvFetchServerConfig(context_.get()), 1) << ServerLog();
  // The ".." entry never reaches the library, while p1.qst is downloaded and copied into the
  // download folder.
  EXPECT_EQ(ServerLog().find("C:\\srv\\.. "), std::string::npos);
  EXPECT_NE(DownloadedTo(ServerLog(), "C:\\srv\\p1.qst").rfind("\\p1.qst"), std::string::npos) << ServerLog();
  EXPECT_EQ(zwin_test::ReadMachineFile(std::u16string(kDownload) + u"\\p1.qst"), "[SRV Printer]\r\n");
}

TEST_F(ManagedServer, DownloadedCacheKeepsTheContextsName) {
  const std::u16string file = std::u16string(kDownload) + u"\\zelmdcfg.ini";
  CreateDirectoryW(kDownload, nullptr);
  // The server's cache as the cache writer writes it, under the server's name.
  ItemSet(context_.get(), 10112, 1);
  DmSetBidiFunc(context_.get(), 3);
  ASSERT_EQ(DrvSaveCachedDeviceItems(context_.get()), 1);
  WCHAR cache[260];
  ASSERT_TRUE(DeviceCachePath(cache, context_.get()));
  std::string text = zwin_test::ReadMachineFile(cache);
  const size_t at = text.find("[ZELM Bidi]");
  ASSERT_NE(at, std::string::npos);
  // "[ZELM Bidi]" is 11 characters; renaming it makes the file read like the server printer's
  // cache.
  text.replace(at, 11, "[SRV Printer]");
  ASSERT_TRUE(Put(file, text));
  // The local section and both values are cleared, so only the apply can bring them back.
  DrvRemoveCachedDeviceSection(context_.get());
  ItemSet(context_.get(), 10112, 0);
  DmSetBidiFunc(context_.get(), 0);
  ManagedServerState* state = DrvBindServerConfigApi(bidi_);
  ASSERT_NE(state, nullptr);
  DrvServerTypeStep(state, device_test::kBidiPrinter, 0);
  // The apply maps the server's section onto the context: the printer name stays "ZELM Bidi" while
  // the flag, BidiFunc 3 and item 10112 return.
  EXPECT_EQ(DrvApplyServerDeviceCache(state, context_.get(), file.c_str()), 1);
  EXPECT_EQ(std::u16string(PrinterNameGet(context_.get())), device_test::kBidiPrinter);
  EXPECT_TRUE(IsCachedBidiFlagSet(context_.get()));
  EXPECT_EQ(DmGetBidiFunc(context_.get()), 3u);
  EXPECT_EQ(ItemGet(context_.get(), 10112, nullptr), 1u);
  // Without BidiFlag in the server printer's section the user's section goes.
  ASSERT_TRUE(Put(file, "[SRV Printer]\r\nBidiFunc=3\r\n"));
  EXPECT_EQ(DrvApplyServerDeviceCache(state, context_.get(), file.c_str()), 1);
  EXPECT_FALSE(HasCachedBidiFlag(context_.get()));
  DrvUnbindServerConfigApi(state);
}

TEST_F(ManagedServer, ModeAUsesTheOlderLibrary) {
  // With these feature bits the connection goes through zelmsvca.dll and its own settings file
  // zelmsvca.ini.
  zelm::test::SetFeatureBit(7, 0);
  zelm::test::SetFeatureBit(0, 1);
  EXPECT_EQ(DrvServerConnectionState(context_.get()), 0);  // no ADMCFG_FLG, no zelmsvca
  SetHklm(u"Software\\QUELT\\Merovant", u"ADMCFG_FLG", REG_DWORD, {1, 0, 0, 0});
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmsvca.dll", (system_ + u"\\zelmsvca.dll").c_str()));
  WritePrivateProfileStringW(u"Local:ZELM Bidi", u"Type", u"17", (system_ + u"\\zelmsvca.ini").c_str());
  WritePrivateProfileStringW(u"Local:ZELM Bidi", u"ServerPrinter", u"SRV Printer", (system_ + u"\\zelmsvca.ini").c_str());
  WritePrivateProfileStringW(u"Server", u"Root", u"C:\\server", (system_ + u"\\zelmsvca.ini").c_str());
  // In this mode the fetch writes AdmcfgConnection but no AdmcfgIni mark.
  ASSERT_EQ(DrvFetchServerConfigIfNew(context_.get()), 1);
  EXPECT_EQ(Mark(u"AdmcfgConnection"), 1u);
  EXPECT_EQ(Mark(u"AdmcfgIni"), 0xFFFFFFFFu);
  EXPECT_NE(zwin_test::ReadMachineFile(system_ + u"\\zelmsvca.log").find("QMSetDevmode"), std::string::npos);
}

}  // namespace
