// Conversion, printer events and upgrade against the spooler's record of
// calls.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "install/install_entries.h"
#include "settings/context.h"
#include "settings/data_folder_security.h"
#include "settings/names.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/security.h"
#include "zwin/text.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// What a print reads of the printer through a handle: printer-data values
// the job takes, the driver's files and the stored device mode.
std::string PrinterState(HANDLE printer) {
  std::string out;
  for (const char16_t* value : {u"ZELMPrinterName", u"DriverName", u"HelpFileName", u"LogFileName",
                                u"SPLUserModePrinterDriver", u"DriverIniFileName", u"RAM", u"TTFontTable1",
                                u"DevFontTable1", u"BidiFlag"}) {
    BYTE data[256] = {};
    DWORD type = 0, needed = 0;
    out += std::string(value, value + std::char_traits<char16_t>::length(value)) + "=";
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(value), &type, data, sizeof data, &needed) != ERROR_SUCCESS) {
      out += "missing\n";
      continue;
    }
    for (DWORD i = 0; i < needed; ++i) {
      out += "0123456789abcdef"[data[i] >> 4];
      out += "0123456789abcdef"[data[i] & 15];
    }
    out += "\n";
  }
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> block(needed ? needed : 1);
  if (needed && GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed)) {
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(block.data());
    for (const WCHAR* path : {info->pDriverPath, info->pConfigFile})
      out += path ? std::string(path, path + std::char_traits<char16_t>::length(path)) + "\n" : "none\n";
  } else {
    out += "no driver\n";
  }
  needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  block.assign(needed ? needed : 1, 0);
  if (needed && GetPrinterW(printer, 2, block.data(), needed, &needed)) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    out += info->pDevMode ? "device mode " + std::to_string(info->pDevMode->dmSize + info->pDevMode->dmDriverExtra)
                          : std::string("no device mode");
  } else {
    out += "no printer";
  }
  return out;
}

class InstallEventsTest : public UiTest {
 protected:
  static std::vector<std::string> Calls() { return zwin::test::SpoolerCalls(); }
  static std::vector<std::string> Matching(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
  static size_t IndexOf(const std::vector<std::string>& calls, const std::string& call, size_t from = 0) {
    for (size_t i = from; i < calls.size(); ++i)
      if (calls[i] == call) return i;
    return calls.size();
  }
  void AddRaw(const std::u16string& name) {
    zwin::setup::PrinterSpec p;
    p.name = name;
    p.driverName = ZP_DRIVER_NAME;
    p.raw = true;
    ASSERT_EQ(zwin::setup::AddPrinter(p), ERROR_SUCCESS);
  }
};

TEST_F(InstallEventsTest, InstallSendsTheEventsInOrder) {
  // SetUp installed once: the setup API's calls of zelmui.dll.
  std::vector<std::string> events;
  for (const std::string& c : Calls())
    if (c.compare(0, 3, "Drv") == 0) events.push_back(c);
  EXPECT_EQ(events, (std::vector<std::string>{"DrvConvertDevMode 4", "DrvConvertDevMode 4", "DrvPrinterEvent 3"}));

  // Installed again: the upgrade of the printer, then the add events.
  FreeLibrary(ui_);
  ui_ = nullptr;
  zwin::test::ResetSpoolerCalls();
  std::string message;
  ASSERT_EQ(ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message), 1) << message;
  events.clear();
  for (const std::string& c : Calls())
    if (c.compare(0, 3, "Drv") == 0) events.push_back(c);
  ASSERT_GE(events.size(), 1u);
  EXPECT_EQ(events[0], "DrvUpgradePrinter 1");
  EXPECT_EQ(events.back(), "DrvPrinterEvent 3");
}

TEST_F(InstallEventsTest, UnloadableConfigurationFileIsSkipped) {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.absentModules = u"zelmui.dll";
  zwin::SetMachineProfile(profile);
  zwin::test::ResetSpoolerCalls();
  AddRaw(u"Raw One");
  zwin::setup::PrinterSpec p;
  p.name = u"Second";
  p.driverName = ZP_DRIVER_NAME;
  ASSERT_EQ(zwin::setup::AddPrinter(p), ERROR_SUCCESS);
  ASSERT_EQ(zwin::setup::DeletePrinter(u"Second"), ERROR_SUCCESS);
  EXPECT_TRUE(Matching(Calls(), "Drv").empty());
}

TEST_F(InstallEventsTest, InitializeRevertsAndImpersonatesAround) {
  zwin::test::ResetSpoolerCalls();
  auto event = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  EXPECT_EQ(event(name_.data(), PRINTER_EVENT_INITIALIZE, 0, 0), TRUE);
  std::vector<std::string> calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "OpenPrinterW ZELM Sample 0xF000C");
  size_t revert = IndexOf(calls, "RevertToPrinterSelf");
  size_t impersonate = IndexOf(calls, "ImpersonatePrinterClient");
  EXPECT_LT(revert, impersonate);
  EXPECT_LT(impersonate, calls.size());

  // Connection events revert around the whole work; a refused full access
  // falls back to PRINTER_READ.
  zwin::test::ResetSpoolerCalls();
  zwin::test::RefuseOpenPrinterAccess(PRINTER_ALL_ACCESS);
  event(name_.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0);  // a local printer: the bracket is what counts
  calls = Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "RevertToPrinterSelf");
  EXPECT_EQ(calls[1], "OpenPrinterW ZELM Sample 0xF000C refused");
  EXPECT_EQ(calls[2], "OpenPrinterW ZELM Sample 0x20008");
  EXPECT_EQ(calls.back(), "ImpersonatePrinterClient");

  // The delete events try three masks.
  zwin::test::ResetSpoolerCalls();
  EXPECT_EQ(event(name_.data(), PRINTER_EVENT_DELETE_CONNECTION, 0, 0), TRUE);
  calls = Matching(Calls(), "OpenPrinterW");
  ASSERT_GE(calls.size(), 1u);
  EXPECT_EQ(calls[0], "OpenPrinterW ZELM Sample 0xF000C refused");
  EXPECT_EQ(calls[1], "OpenPrinterW ZELM Sample 0xF0003");
  EXPECT_EQ(event(name_.data(), 99, 0, 0), TRUE);
  EXPECT_EQ(event(const_cast<LPWSTR>(u"No Such Printer"), PRINTER_EVENT_INITIALIZE, 0, 0), FALSE);
}

TEST_F(InstallEventsTest, DeleteConnectionMarksTheSectionForANewInitialisation) {
  auto event = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  EXPECT_EQ(event(name_.data(), PRINTER_EVENT_DELETE_CONNECTION, 0, 0), TRUE);
  WCHAR ini[260] = {};
  ASSERT_TRUE(UserIniPathByHandle(ini, 0, printer_));
  WCHAR value[16] = {};
  GetPrivateProfileStringW(ZP_PRINTER_NAME, u"BatchInstallDone", u"x", value, 16, ini);
  EXPECT_EQ(std::u16string(value), u"0");
  GetPrivateProfileStringW(ZP_PRINTER_NAME, u"DrvInstVersion", u"x", value, 16, ini);
  EXPECT_EQ(std::u16string(value), u"");
}

TEST_F(InstallEventsTest, UpgradeLevels) {
  auto upgrade = Export<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  DRIVER_UPGRADE_INFO_1W info = {name_.data(), nullptr};
  SetLastError(0);
  EXPECT_EQ(upgrade(2, reinterpret_cast<LPBYTE>(&info)), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(upgrade(1, nullptr), FALSE);
  EXPECT_EQ(upgrade(1, reinterpret_cast<LPBYTE>(&info)), TRUE);
}

TEST_F(InstallEventsTest, ConversionBranches) {
  auto convert = Export<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  // CDM_DRIVER_DEFAULT for a connection: the model defaults, opened for reading only.
  AddRaw(u"\\\\srv\\ZELM Shared");
  zwin::test::ResetSpoolerCalls();
  std::u16string connection = u"\\\\srv\\ZELM Shared";
  std::vector<BYTE> out(1236, 0);
  LONG size = 1236;
  EXPECT_EQ(convert(connection.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4), TRUE);
  EXPECT_EQ(DmIsOwnDevmode(reinterpret_cast<DEVMODEW*>(out.data())), 1);
  EXPECT_TRUE(Matching(Calls(), "OpenPrinterW \\\\srv\\ZELM Shared 0xF000C").empty());
  EXPECT_TRUE(Matching(Calls(), "DrvPrinterEvent").empty());

  // The size query.
  size = 0;
  EXPECT_EQ(convert(name_.data(), nullptr, nullptr, &size, 4), FALSE);
  EXPECT_EQ(size, 1236);

  // CDM_CONVERT on a printer never initialised (no settings ini): the conversion alone.
  AddRaw(u"Never Initialised");
  std::u16string never = u"Never Initialised";
  {
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(never.data(), &handle, nullptr));
    WCHAR ini[260] = {};
    ASSERT_TRUE(UserIniPathByHandle(ini, 0, handle));
    DeleteFileW(ini);
    ClosePrinter(handle);
  }
  std::vector<BYTE> in = CurrentSettings();
  std::vector<BYTE> converted = in;
  size = 1236;
  zwin::test::ResetPrinterDataWriteCount();
  EXPECT_EQ(convert(never.data(), reinterpret_cast<DEVMODEW*>(in.data()),
                    reinterpret_cast<DEVMODEW*>(converted.data()), &size, 1),
            TRUE);
  EXPECT_EQ(zwin::test::PrinterDataWriteCount(), 0u);

  // CDM_CONVERT351 opens no printer.
  zwin::test::ResetSpoolerCalls();
  std::vector<BYTE> old(2048, 0);
  size = static_cast<LONG>(old.size());
  convert(name_.data(), reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(old.data()), &size, 2);
  EXPECT_TRUE(Matching(Calls(), "OpenPrinterW").empty());
}

TEST_F(InstallEventsTest, ForeignServerBlockIsNotHandedOut) {
  SettingsContext* context = SettingsContextCreateBasic(printer_, printer_, CTXK_UI);
  ASSERT_NE(context, nullptr);
  std::vector<BYTE> own = CurrentSettings();
  // A block of another driver at the right size (another private tag).
  std::vector<BYTE> foreign = own;
  foreign[349] ^= 0xFF;
  std::vector<BYTE> out(1236, 0x5A);
  EXPECT_EQ(DrvApplyServerDevmode(context, reinterpret_cast<DEVMODEW*>(foreign.data()),
                                  reinterpret_cast<DEVMODEW*>(out.data())),
            0);
  EXPECT_EQ(out, std::vector<BYTE>(1236, 0x5A));
  // A short one.
  std::vector<BYTE> shortBlock = own;
  reinterpret_cast<DEVMODEW*>(shortBlock.data())->dmDriverExtra = 500;
  EXPECT_EQ(DrvApplyServerDevmode(context, reinterpret_cast<DEVMODEW*>(shortBlock.data()),
                                  reinterpret_cast<DEVMODEW*>(out.data())),
            0);
  // The driver's own block is handed out.
  EXPECT_EQ(DrvApplyServerDevmode(context, reinterpret_cast<DEVMODEW*>(own.data()),
                                  reinterpret_cast<DEVMODEW*>(out.data())),
            1);
  EXPECT_EQ(DmIsOwnDevmode(reinterpret_cast<DEVMODEW*>(out.data())), 1);
  SettingsContextRelease(context);
}

// Files outside the data folders that planted links name, and what they hold.
class PlantedLinksTest : public InstallEventsTest {
 protected:
  struct Outside {
    const char16_t* path;
    std::string bytes;
  };
  void MakeOutside() {
    for (const Outside& o : outside_) Put(o.path, o.bytes);
  }
  void ExpectOutsideUntouched() {
    for (const Outside& o : outside_) {
      SCOPED_TRACE(std::string(o.path, o.path + std::char_traits<char16_t>::length(o.path)));
      EXPECT_EQ(zwin_test::ReadMachineFile(o.path), o.bytes);
    }
  }
  static void Put(const std::u16string& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    CloseHandle(h);
  }
  static bool IsPlainFile(const std::u16string& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
  }
  // The entry replaced by a link to what is outside.
  static void Plant(const std::u16string& entry, const std::u16string& target, bool hard) {
    DeleteFileW(entry.c_str());
    if (hard)
      ASSERT_TRUE(CreateHardLinkW(entry.c_str(), target.c_str(), nullptr));
    else
      ASSERT_TRUE(CreateSymbolicLinkW(entry.c_str(), target.c_str(), 0));
  }
  // The names of a folder's entries, one per line; libraries the stand-in
  // maps there when they are first loaded are left out.
  static std::string Listing(const std::u16string& folder) {
    std::string out;
    WIN32_FIND_DATAW found = {};
    HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
      std::u16string name = found.cFileName;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, u".dll") == 0) continue;
      out += std::string(name.begin(), name.end()) + "\n";
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return out;
  }
  // What installing again does (zelmui.dll unloaded first, as the spooler would).
  int InstallAgain(std::string* message) {
    if (ui_) FreeLibrary(ui_);
    ui_ = nullptr;
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    return ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, message);
  }

  std::vector<Outside> outside_ = {{u"C:\\Windows\\System32\\ucode.dat", "ucode bytes"},
                                   {u"C:\\Windows\\System32\\config.dat", "[ZELM Sample]\r\nkept=1\r\n"},
                                   {u"C:\\Windows\\System32\\preset.dat", "preset bytes"}};
};

// The spooler initialises the printer with its own rights in a folder every
// user may write: the settings files there that are links or second names of
// outside files are replaced by files of their own, and what the links name
// stays as it was.
TEST_F(PlantedLinksTest, InstallingAgainWritesNoFileALinkNames) {
  MakeOutside();
  ASSERT_TRUE(IsPlainFile(u"C:\\_zelm\\zelmdef1.qsr"));
  Plant(u"C:\\_zelm\\zelmucode.ini", outside_[0].path, true);
  Plant(u"C:\\_zelm\\zelmcfg.ini", outside_[1].path, false);
  Plant(u"C:\\_zelm\\zelmdef1.qsr", outside_[2].path, false);
  std::string message;
  ASSERT_EQ(InstallAgain(&message), 1) << message;
  ExpectOutsideUntouched();
  for (const char16_t* file : {u"C:\\_zelm\\zelmucode.ini", u"C:\\_zelm\\zelmcfg.ini", u"C:\\_zelm\\zelmdef1.qsr"}) {
    SCOPED_TRACE(std::string(file, file + std::char_traits<char16_t>::length(file)));
    EXPECT_TRUE(IsPlainFile(file));
  }
  EXPECT_NE(zwin_test::ReadMachineFile(u"C:\\_zelm\\zelmcfg.ini").find("[ZELM Sample]"), std::string::npos);
  EXPECT_EQ(zwin_test::ReadMachineFile(u"C:\\_zelm\\zelmcfg.ini").find("kept=1"), std::string::npos);
}

// While the spooler initialises the printer again, a link to an outside
// file is planted at a settings file's name at the moment a call is about to
// change it (made under a side name, then renamed over): a symbolic link at
// zelmcfg.ini, a second name at zelmucode.ini. The outside files stay as they
// were and the install writes the printer's own files.
struct LinkPlanter {
  const char16_t* entry;
  const char16_t* outside;
  bool hard;
  int tries = 0;
  int planted = 0;
};

void PlantOnEachChange(const WCHAR* path, void* context) {
  auto* p = static_cast<LinkPlanter*>(context);
  if (lstrcmpiW(path, p->entry) != 0) return;
  // Only over a file of the driver's own, as a second process would keep doing.
  const DWORD attributes = GetFileAttributesW(p->entry);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return;
  ++p->tries;
  const WCHAR* side = u"C:\\_zelm\\planted.tmp";
  const bool made = p->hard ? CreateHardLinkW(side, p->outside, nullptr) != 0
                            : CreateSymbolicLinkW(side, p->outside, 0) != 0;
  if (made && MoveFileExW(side, p->entry, MOVEFILE_REPLACE_EXISTING))
    ++p->planted;
  else if (made)
    DeleteFileW(side);
}

TEST_F(PlantedLinksTest, ALinkPlantedWhileInitialisingIsNotWrittenThrough) {
  MakeOutside();
  LinkPlanter planters[] = {{u"C:\\_zelm\\zelmcfg.ini", outside_[1].path, false, 0, 0},
                            {u"C:\\_zelm\\zelmucode.ini", outside_[0].path, true, 0, 0}};
  for (LinkPlanter& planter : planters) {
    SCOPED_TRACE(std::string(planter.entry, planter.entry + std::char_traits<char16_t>::length(planter.entry)));
    zwin::test::SetFileChangeHook(&PlantOnEachChange, &planter);
    std::string message;
    const int installed = InstallAgain(&message);
    zwin::test::SetFileChangeHook(nullptr, nullptr);
    EXPECT_EQ(installed, 1) << message;
    EXPECT_GT(planter.tries, 0);
    ExpectOutsideUntouched();
  }
  EXPECT_EQ(zwin_test::ReadMachineFile(u"C:\\Windows\\System32\\config.dat").find("[Stamp"), std::string::npos);
}

// A data folder that is a link into the system folder, or a file in its
// place, fails the install: nothing is written where the link points, and
// the printer is not left half set up: it stays as it was.
TEST_F(PlantedLinksTest, ADataFolderThatIsALinkOrAFileFailsTheInstall) {
  struct Case {
    const char* what;
    bool link;
    const char* says;
  } const cases[] = {
      {"a folder link", true, "the data folder C:\\_zelm is a link or lies behind one"},
      {"a file", false, "the data folder C:\\_zelm cannot be made: a file is in its place"},
  };
  const std::string system = Listing(u"C:\\Windows\\System32");
  SetData(u"RAM", REG_BINARY, {0x80, 0x01, 0, 0});  // 384 MB installed
  const std::string printer = PrinterState(printer_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Root() + "/c/_zelm");
    if (c.link)
      ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm", u"C:\\Windows\\System32", SYMBOLIC_LINK_FLAG_DIRECTORY));
    else
      Put(u"C:\\_zelm", "a file");
    std::string message;
    EXPECT_EQ(InstallAgain(&message), 0);
    EXPECT_NE(message.find("initialisation"), std::string::npos) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_EQ(Listing(u"C:\\Windows\\System32"), system);
    EXPECT_EQ(zwin_test::ReadMachineFile(u"C:\\_zelm"), c.link ? "" : "a file");
    // The printer stays as it was before the install, its values kept.
    HANDLE kept = nullptr;
    ASSERT_TRUE(OpenPrinterW(name_.data(), &kept, nullptr));
    EXPECT_EQ(PrinterState(kept), printer);
    ClosePrinter(kept);
    std::filesystem::remove(Root() + "/c/_zelm");
  }
}

// A connection added: the spooler's part of the work never writes through a
// link in the user's folder, and the steps on the user's profile run as the
// user whose connection it is.
TEST_F(PlantedLinksTest, AddConnectionRunsTheUsersStepsAsTheUser) {
  MakeOutside();
  std::u16string connection = u"\\\\srv\\ZELM Shared";
  AddRaw(connection);
  std::filesystem::create_directories(Root() + "/c/Users/user/_zelm");
  Plant(u"C:\\Users\\user\\_zelm\\zelmcfg.ini", outside_[1].path, false);
  // The user's folder passes its entries on, so a new file in it records
  // who made it.
  PSECURITY_DESCRIPTOR open = EveryoneFullControlSdCreate();
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(SetFileSecurityW(u"C:\\Users\\user\\_zelm", DACL_SECURITY_INFORMATION, open));
  EveryoneFullControlSdFree(open);

  // The spooler calls the event impersonating the user who added the
  // connection; the spooler itself is another account.
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.userName = u"alice";
  zwin::SetMachineProfile(profile);
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  Put(u"C:\\Users\\user\\_zelm\\alice.ref", "x");  // a file alice made: its owner is her SID
  profile.userName = u"spooler";
  zwin::SetMachineProfile(profile);
  auto event = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  zwin::test::ResetSpoolerCalls();
  EXPECT_EQ(event(connection.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0), TRUE);
  RevertToSelf();

  ExpectOutsideUntouched();
  const std::u16string userIni = u"C:\\Users\\user\\_zelm\\zelmcfg.ini";
  ASSERT_TRUE(IsPlainFile(userIni));
  EXPECT_NE(zwin_test::ReadMachineFile(userIni).find("DrvDefJobMergePath="), std::string::npos);
  auto owner = [](const std::u16string& path) {
    DWORD need = 0;
    GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &need);
    std::vector<BYTE> buffer(need ? need : 1);
    PSID sid = nullptr;
    BOOL defaulted = FALSE;
    if (!GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION, buffer.data(), need, &need) ||
        !GetSecurityDescriptorOwner(buffer.data(), &sid, &defaulted) || !sid)
      return std::vector<BYTE>();
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
  };
  Put(u"C:\\Users\\user\\_zelm\\spooler.ref", "x");  // and one the spooler made
  EXPECT_FALSE(owner(u"C:\\Users\\user\\_zelm\\alice.ref").empty());
  EXPECT_NE(owner(u"C:\\Users\\user\\_zelm\\alice.ref"), owner(u"C:\\Users\\user\\_zelm\\spooler.ref"));
  EXPECT_EQ(owner(userIni), owner(u"C:\\Users\\user\\_zelm\\alice.ref"));
  // The spooler took its own identity back for the rest of the work.
  std::vector<std::string> calls = Matching(Calls(), "RevertToPrinterSelf");
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(Matching(Calls(), "ImpersonatePrinterClient").size(), 2u);
}

// A connection added for a user whose profile folder is a link to another
// folder (a moved profile): the user's steps, run as the user, write the
// user's files where the link leads and the event answers TRUE; the
// spooler's own clean-up afterwards still takes no settings file through
// the link (its leftover stays), while with a plain profile folder it does.
TEST_F(PlantedLinksTest, AddConnectionWritesAMovedProfileAsTheUser) {
  const std::string leftover = "[\\\\CSR|old]\r\nA=1\r\n";
  for (bool moved : {true, false}) {
    SCOPED_TRACE(moved ? "profile folder is a link" : "plain profile folder");
    std::filesystem::remove_all(Root() + "/c/Users/user");
    std::filesystem::remove_all(Root() + "/c/Profiles");
    std::u16string folder = u"C:\\Users\\user";
    if (moved) {
      std::filesystem::create_directories(Root() + "/c/Profiles/user/_zelm");
      std::filesystem::create_directories(Root() + "/c/Users");
      ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\Users\\user", u"C:\\Profiles\\user", SYMBOLIC_LINK_FLAG_DIRECTORY));
      folder = u"C:\\Profiles\\user";
    } else {
      std::filesystem::create_directories(Root() + "/c/Users/user/_zelm");
    }
    const std::u16string userIni = folder + u"\\_zelm\\zelmcfg.ini";
    Put(userIni, leftover);
    std::u16string connection = moved ? u"\\\\srv\\ZELM Moved" : u"\\\\srv\\ZELM Plain";
    AddRaw(connection);

    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.userName = u"alice";
    zwin::SetMachineProfile(profile);
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    profile.userName = u"spooler";
    zwin::SetMachineProfile(profile);
    auto event = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
    EXPECT_EQ(event(connection.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0), TRUE);
    RevertToSelf();

    const std::string bytes = zwin_test::ReadMachineFile(userIni);
    EXPECT_NE(bytes.find("DrvDefJobMergePath="), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find(leftover) != std::string::npos, moved) << bytes;
    if (moved) {
      const DWORD attributes = GetFileAttributesW(u"C:\\Users\\user");
      EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
      EXPECT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);  // still the link it was
    }
  }
}

// A connection removed: the spooler, with its own rights, marks the
// connection's section of the settings ini for a new initialisation. A
// symbolic link planted at the ini's name beforehand is replaced by a file of
// its own, which takes the two keys; the file the link named keeps its bytes.
// The event answers TRUE either way: the connection goes whatever the
// driver's clean-up meets, and the spooler takes nothing else from the answer.
TEST_F(PlantedLinksTest, DeleteConnectionWritesNoFileALinkNames) {
  const std::u16string connection = u"\\\\srv\\ZELM Shared";
  AddRaw(connection);
  const std::u16string ini = u"C:\\_zelm\\zelmcfg.ini";
  const std::u16string victim = u"C:\\Windows\\System32\\victim.ini";
  const std::string bytes = "[victim]\r\nkeep=1\r\n";
  Put(victim, bytes);
  Plant(ini, victim, false);
  auto event = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  EXPECT_EQ(event(const_cast<LPWSTR>(connection.c_str()), PRINTER_EVENT_DELETE_CONNECTION, 0, 0), TRUE);
  EXPECT_EQ(zwin_test::ReadMachineFile(victim), bytes);
  ASSERT_TRUE(IsPlainFile(ini));
  WCHAR value[16] = {};
  GetPrivateProfileStringW(connection.c_str(), u"BatchInstallDone", u"x", value, 16, ini.c_str());
  EXPECT_EQ(std::u16string(value), u"0");
  GetPrivateProfileStringW(connection.c_str(), u"DrvInstVersion", u"x", value, 16, ini.c_str());
  EXPECT_EQ(std::u16string(value), u"");
}

// A printer added again, and a connection added, where the settings ini
// cannot be written past a file-size limit (the host's full disk for that
// file): the driver's calls fail as a disk-full and so does the add. The
// ini keeps every byte. Without the limit the same add goes through.
TEST_F(InstallEventsTest, AddingWithoutRoomFailsAndChangesNoSetting) {
  const std::u16string ini = u"C:\\_zelm\\zelmcfg.ini";
  // Longer than the spooler's own files, so only the ini meets the limit.
  for (int i = 0; zwin_test::ReadMachineFile(ini).size() < 40000; ++i) {
    const std::string key = "p" + std::to_string(i);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Padding", std::u16string(key.begin(), key.end()).c_str(),
                                           std::u16string(100, u'x').c_str(), ini.c_str()));
  }
  zwin::setup::PrinterSpec again;
  again.name = ZP_PRINTER_NAME;
  again.driverName = ZP_DRIVER_NAME;
  again.portName = ZP_JOB_FOLDER;
  again.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  zwin::setup::PrinterSpec connection;
  connection.name = u"\\\\srv\\ZELM Shared";
  connection.driverName = ZP_DRIVER_NAME;
  const struct {
    const char* what;
    const zwin::setup::PrinterSpec* spec;
    const char* call;  // a driver call the add reached
  } cases[] = {{"printer added again", &again, "DrvConvertDevMode"},
               {"connection", &connection, "DrvPrinterEvent"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = zwin_test::ReadMachineFile(ini);
    const int failed = zwin_test::ExitCodeUnderFileSizeLimit(static_cast<long>(before.size()) - 4000, [&] {
      zwin::test::ResetSpoolerCalls();
      const DWORD answer = zwin::setup::AddPrinter(*c.spec);
      // The driver was reached: the failure is its, not the spooler's own file's.
      const bool reached = !Matching(Calls(), c.call).empty();
      return answer == ERROR_DISK_FULL && reached ? 0 : answer == ERROR_SUCCESS ? 1 : reached ? 2 : 3;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(zwin_test::ReadMachineFile(ini) == before);
    EXPECT_EQ(zwin::setup::AddPrinter(*c.spec), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(zwin_test::ReadMachineFile(ini).find("[ZELM Sample]"), std::string::npos);
  }
}

// The printer's settings ini read-only (the platform refuses its writes):
// the driver's own steps and installing again through the setup API fail
// with the refusal, the ini keeps every byte and the printer its values.
TEST_F(InstallEventsTest, ARefusedSettingsWriteFailsEachStepAndTheInstall) {
  const std::u16string ini = u"C:\\_zelm\\zelmcfg.ini";
  SetData(u"RAM", REG_BINARY, {0x80, 0x01, 0, 0});  // 384 MB installed
  const std::string printer = PrinterState(printer_);
  const std::string before = zwin_test::ReadMachineFile(ini);
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
  auto event = Export<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  auto upgrade = Export<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  ASSERT_TRUE(event && upgrade);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(event(name_.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DRIVER_UPGRADE_INFO_1W info = {name_.data(), nullptr};
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  FreeLibrary(ui_);
  ui_ = nullptr;
  std::string message;
  EXPECT_EQ(ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message), 0);
  EXPECT_NE(message.find("(error 5)"), std::string::npos) << message;
  EXPECT_TRUE(zwin_test::ReadMachineFile(ini) == before);
  // The printer keeps its values, the installed memory among them.
  EXPECT_EQ(PrinterState(printer_), printer);
  // Writable again, the same install goes through.
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message), 1) << message;
}

// A print beside an install that adds the printer again: whenever the
// install has just stored a printer-data value, a reader's handle opened
// before sees the printer whole as it was, never the fresh printer the
// driver's events are still filling in.
struct BetweenSteps {
  HANDLE reader = nullptr;
  std::string before;
  int reads = 0;
  int differing = 0;
  std::string first;
};

void ReadBetweenSteps(void* context) {
  auto* seen = static_cast<BetweenSteps*>(context);
  const DWORD error = GetLastError();
  const std::string now = PrinterState(seen->reader);
  ++seen->reads;
  if (now != seen->before && seen->differing++ == 0) seen->first = now;
  SetLastError(error);
}

TEST_F(InstallEventsTest, AReaderSeesThePrinterWholeWhileItIsInstalledAgain) {
  BetweenSteps seen;
  seen.reader = printer_;
  seen.before = PrinterState(printer_);
  ASSERT_NE(seen.before.find("LogFileName=7a"), std::string::npos) << seen.before;
  ASSERT_NE(seen.before.find("RAM=00010000"), std::string::npos) << seen.before;
  FreeLibrary(ui_);
  ui_ = nullptr;
  zwin::test::SetPrinterDataWriteHook(&ReadBetweenSteps, &seen);
  std::string message;
  const int installed = ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message);
  zwin::test::SetPrinterDataWriteHook(nullptr, nullptr);
  ASSERT_EQ(installed, 1) << message;
  EXPECT_GT(seen.reads, 10);
  EXPECT_EQ(seen.differing, 0) << "before:\n" << seen.before << "\nbetween:\n" << seen.first;
  // Installed again, it reads as before.
  EXPECT_EQ(PrinterState(printer_), seen.before);
}

// An install again whose process ends midway (as a killed one would: when
// the driver stores its first value while the printer is added again)
// leaves the printer as it was, its values kept; the next install goes
// through and leaves one printer.
void EndTheProcessOnceAdding(void*) {
  for (const std::string& call : zwin::test::SpoolerCalls())
    if (call == "DrvConvertDevMode 4") _exit(0);
}

TEST_F(InstallEventsTest, AnInstallEndedMidwayLeavesThePrinterAsItWas) {
  SetData(u"RAM", REG_BINARY, {0x80, 0x01, 0, 0});  // 384 MB installed
  const std::string before = PrinterState(printer_);
  FreeLibrary(ui_);
  ui_ = nullptr;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    zwin::test::ResetSpoolerCalls();
    zwin::test::SetPrinterDataWriteHook(&EndTheProcessOnceAdding, nullptr);
    ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, nullptr);
    _exit(1);  // never ended midway
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(PrinterState(printer_), before);
  std::string message;
  EXPECT_EQ(ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message), 1) << message;
  EXPECT_EQ(zwin::setup::PrinterNames(), std::vector<std::u16string>{ZP_PRINTER_NAME});
}

// Whether the spooler's store names this text (a staged key's "~<pid>").
bool StoreNames(const std::string& root, const std::u16string& text) {
  std::ifstream in(root + "/spooler/spooler.hive", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.find(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)) != std::string::npos;
}

std::u16string StagedMark(pid_t pid) {
  const std::string digits = "~" + std::to_string(pid);
  return std::u16string(digits.begin(), digits.end());
}

// Goes on as another program under the same process number, the install
// lock let go, once the printer is being added.
void BecomeAnotherProgramOnceAdding(void*) {
  for (const std::string& call : zwin::test::SpoolerCalls())
    if (call == "DrvConvertDevMode 4") {
      execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
      _exit(3);
    }
}

// Adds ended midway, of the printer again and of a new one, the second by a
// process whose number stays alive: no listing shows what they left, every
// printer listed opens, and the next install removes all of it.
TEST_F(InstallEventsTest, WhatAddsEndedMidwayLeftIsNeverListedAndTheNextInstallRemovesIt) {
  FreeLibrary(ui_);
  ui_ = nullptr;
  const std::u16string ghost = u"ZELM Ghost";
  auto stage = [&](const std::u16string& name, void (*hook)(void*)) {
    const pid_t pid = fork();
    if (pid == 0) {
      zwin::test::ResetSpoolerCalls();
      zwin::test::SetPrinterDataWriteHook(hook, nullptr);
      zwin::setup::PrinterSpec p;
      p.name = name;
      p.driverName = ZP_DRIVER_NAME;
      zwin::setup::AddPrinter(p);
      _exit(1);  // never ended midway
    }
    return pid;
  };
  auto listedOnceAndOpens = [&] {
    EXPECT_EQ(zwin::setup::PrinterNames(), std::vector<std::u16string>{ZP_PRINTER_NAME});
    HANDLE h = nullptr;
    std::u16string name = ZP_PRINTER_NAME;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    if (h) ClosePrinter(h);
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(ghost.c_str()), &h, nullptr));
  };

  const pid_t ended = stage(ZP_PRINTER_NAME, &EndTheProcessOnceAdding);
  ASSERT_GE(ended, 0);
  int status = 0;
  ASSERT_EQ(waitpid(ended, &status, 0), ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(StoreNames(Root(), StagedMark(ended)));
  listedOnceAndOpens();

  // A new printer's add, whose process goes on as sleep once it has staged.
  const pid_t alive = stage(ghost, &BecomeAnotherProgramOnceAdding);
  ASSERT_GE(alive, 0);
  for (int tries = 0; tries < 1000 && !StoreNames(Root(), StagedMark(alive)); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(waitpid(alive, &status, WNOHANG), 0) << "the second add ended";
  EXPECT_TRUE(StoreNames(Root(), StagedMark(alive)));
  EXPECT_FALSE(StoreNames(Root(), StagedMark(ended))) << "left by the first add";
  listedOnceAndOpens();

  std::string message;
  EXPECT_EQ(ZpInstall(Root(), ZELMPRINT_PACKAGE_DIR, &message), 1) << message;
  EXPECT_FALSE(StoreNames(Root(), StagedMark(alive))) << "its number lives on";
  listedOnceAndOpens();
  kill(alive, SIGKILL);
  waitpid(alive, &status, 0);
}

// The driver installed over itself, as an installer does it: its printers
// get the upgrade calls.
DWORD InstallTheDriverAgain(HANDLE printer, std::string* message) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> block(needed ? needed : 1);
  if (!needed || !GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed)) return GetLastError();
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(block.data());
  auto leaf = [](const WCHAR* path) {
    const std::u16string full(path);
    return full.substr(full.rfind(u'\\') + 1);
  };
  zwin::setup::DriverSpec driver;
  driver.name = info->pName;
  driver.hostFolder = ZELMPRINT_PACKAGE_DIR;
  driver.driverFile = leaf(info->pDriverPath);
  driver.dataFile = leaf(info->pDataFile);
  driver.configFile = leaf(info->pConfigFile);
  driver.helpFile = leaf(info->pHelpFile);
  for (const WCHAR* f = info->pDependentFiles; f && *f; f += std::char_traits<char16_t>::length(f) + 1)
    driver.dependentFiles.push_back(leaf(f));
  return zwin::setup::InstallDriver(driver, message);
}

// Another process acts once while the upgrade's calls run (at their first
// stored value), and is waited for.
struct Meanwhile {
  int (*act)() = nullptr;
  bool done = false;
  int status = -1;
};

void ActMeanwhileOnce(void* context) {
  auto* m = static_cast<Meanwhile*>(context);
  if (m->done) return;
  m->done = true;
  const DWORD error = GetLastError();
  const pid_t child = fork();
  if (child == 0) _exit(m->act());
  if (child > 0) waitpid(child, &m->status, 0);
  SetLastError(error);
}

DWORD Dword(HANDLE printer, const char16_t* value) {
  DWORD type = 0, data = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(value), &type, reinterpret_cast<BYTE*>(&data), 4, &needed) ==
                 ERROR_SUCCESS
             ? data
             : 0xFFFFFFFFu;
}

// Sets two values as other processes do, by the setup API and through a
// printer handle (a property sheet): 0 when both answered success and read
// back at once.
int WriteTwoValues() {
  const std::u16string name = ZP_PRINTER_NAME;
  const DWORD value = 222;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
  if (zwin::setup::SetPrinterData(name, u"PrinterDriverData", u"ByTheSetup", REG_DWORD, {bytes, bytes + 4}) != 0)
    return 1;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &defaults)) return 2;
  const bool set = SetPrinterDataW(h, const_cast<LPWSTR>(u"ByAHandle"), REG_DWORD, const_cast<BYTE*>(bytes), 4) == 0;
  const bool read = Dword(h, u"ByTheSetup") == 222 && Dword(h, u"ByAHandle") == 222;
  ClosePrinter(h);
  return set && read ? 0 : 3;
}

int DeleteThePrinter() { return static_cast<int>(zwin::setup::DeletePrinter(ZP_PRINTER_NAME)); }

// The driver installed again while another process acts once at the
// upgrade's first stored value: the upgrade answers success and the other
// process's act answered 0.
void UpgradeWhileAnotherProcessActs(HANDLE printer, int (*act)()) {
  Meanwhile others;
  others.act = act;
  zwin::test::SetPrinterDataWriteHook(&ActMeanwhileOnce, &others);
  std::string message;
  const DWORD upgraded = InstallTheDriverAgain(printer, &message);
  zwin::test::SetPrinterDataWriteHook(nullptr, nullptr);
  EXPECT_EQ(upgraded, static_cast<DWORD>(ERROR_SUCCESS)) << message;
  ASSERT_TRUE(others.done);
  EXPECT_TRUE(WIFEXITED(others.status) && WEXITSTATUS(others.status) == 0) << others.status;
}

// What other processes change on a printer while its driver is installed
// again stands after it, and what the upgrade's calls changed lands too.
TEST_F(InstallEventsTest, AnUpgradeKeepsWhatOthersChangedMeanwhile) {
  SetData(u"ByTheSetup", REG_DWORD, {111, 0, 0, 0});
  SetData(u"ByAHandle", REG_DWORD, {111, 0, 0, 0});
  const std::string state = PrinterState(printer_);
  SetText(u"SPLUserModePrinterDriver", u"stale.dll");  // the upgrade writes the driver's file names again
  FreeLibrary(ui_);
  ui_ = nullptr;
  UpgradeWhileAnotherProcessActs(printer_, &WriteTwoValues);
  EXPECT_EQ(Dword(printer_, u"ByTheSetup"), 222u);
  EXPECT_EQ(Dword(printer_, u"ByAHandle"), 222u);
  EXPECT_EQ(PrinterState(printer_), state);
}

TEST_F(InstallEventsTest, APrinterDeletedDuringAnUpgradeStaysDeleted) {
  FreeLibrary(ui_);
  ui_ = nullptr;
  UpgradeWhileAnotherProcessActs(printer_, &DeleteThePrinter);
  HANDLE h = nullptr;
  std::u16string name = ZP_PRINTER_NAME;
  EXPECT_FALSE(OpenPrinterW(name.data(), &h, nullptr));
  EXPECT_TRUE(zwin::setup::PrinterNames().empty());
}

// A device mode the spooler cannot store fails the step: an add adds
// nothing, and an upgrade leaves the printer as it was.
TEST_F(InstallEventsTest, ADeviceModeThatCannotBeStoredFailsTheStep) {
  const std::string state = PrinterState(printer_);
  FreeLibrary(ui_);
  ui_ = nullptr;
  zwin::test::RefuseDeviceModeStores(ERROR_CANTWRITE);
  zwin::setup::PrinterSpec p;
  p.name = u"ZELM Second";
  p.driverName = ZP_DRIVER_NAME;
  std::string message;
  EXPECT_EQ(zwin::setup::AddPrinter(p, &message), static_cast<DWORD>(ERROR_CANTWRITE));
  EXPECT_NE(message.find("device mode"), std::string::npos) << message;
  SetText(u"SPLUserModePrinterDriver", u"stale.dll");
  const std::string stale = PrinterState(printer_);
  EXPECT_EQ(InstallTheDriverAgain(printer_, &message), static_cast<DWORD>(ERROR_CANTWRITE));
  zwin::test::RefuseDeviceModeStores(0);
  EXPECT_EQ(zwin::setup::PrinterNames(), std::vector<std::u16string>{ZP_PRINTER_NAME});
  EXPECT_EQ(PrinterState(printer_), stale);
  EXPECT_EQ(InstallTheDriverAgain(printer_, &message), static_cast<DWORD>(ERROR_SUCCESS)) << message;
  EXPECT_EQ(PrinterState(printer_), state);
}

TEST(InitialisingFlag, IsPerThread) {
  g_initialising = 1;
  DWORD seen = 99;
  std::thread other([&] { seen = g_initialising; });
  other.join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(g_initialising, 1u);
  g_initialising = 0;
}

}  // namespace
}  // namespace ui_test
