// Removal of "\\CSR|" leftovers from ini files and the registry, and of a
// printer's job-code values.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../common/paths/paths_fixture.h"
#include "services/memory.h"
#include "settings/spooler_query.h"
#include "setup/printer_leftovers.h"
#include "zwin/files.h"
#include "zwin/profile.h"
#include "zwin/registry.h"

namespace {

using paths_test::PrinterTest;

// Copies the text into a heap buffer of exactly its length. The buffer gets at least one byte so
// an empty input still has a valid pointer. The function edits the buffer in place, and only the
// first `kept` bytes are turned back into a string.
std::string Clean(std::string text, bool* removed) {
  // Exactly the text's bytes, no terminator behind them: ASan sees any read past.
  auto bytes = std::make_unique<BYTE[]>(text.size() ? text.size() : 1);
  std::memcpy(bytes.get(), text.data(), text.size());
  size_t kept = CsrSectionsRemove(bytes.get(), text.size(), removed);
  return std::string(reinterpret_cast<const char*>(bytes.get()), kept);
}

// A section whose header starts with the bytes "[\\CSR" runs to the next '[' that begins a header,
// or to the end, and is cut. A byte such as 0x81 or 0xE0 is a lead byte, so the byte after it is
// part of the same character: a '[' there neither ends nor starts a section. Only five bytes after
// '[' are compared, so "[\\CSRx]" goes while the shorter "[\\CS" stays. Scanning stops at a zero
// byte, which keeps all 13 bytes of that case.
TEST(CsrSections, CutOutByteForByte) {
  struct Case {
    std::string in, out;
    bool removed;
  } cases[] = {
      {"[A]\r\nk=1\r\n[\\\\CSR|p]\r\nk=2\r\n[B]\r\nk=3\r\n", "[A]\r\nk=1\r\n[B]\r\nk=3\r\n", true},
      {"[A]\r\n[\\\\CSR|p]\r\nk=2\r\n", "[A]\r\n", true},                        // the last one runs to the end
      {"[\\\\csr|p]\r\nk=2\r\n", "[\\\\csr|p]\r\nk=2\r\n", false},               // compared exactly
      {"[\\\\CSR|p]\r\nk=\x81[x\r\n[B]\r\n", "[B]\r\n", true},                   // a trail '[' does not end it
      {"k=\x81[\\\\CSR|p]\r\n", "k=\x81[\\\\CSR|p]\r\n", false},                 // nor start one
      {"[\\\\CSR|p]\r\nk=\xE0", "", true},                                        // a final lead byte
      {"k=\x81", "k=\x81", false},
      {"[\\\\CS", "[\\\\CS", false},                                              // a cut header
      {"[\\\\CSRx]\r\n", "", true},                                             // five bytes are compared
      {std::string("[A]\0[\\\\CSR|p]", 13), std::string("[A]\0[\\\\CSR|p]", 13), false},  // kept behind a zero
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Starting from the opposite of the expected flag shows the function actually wrote it,
    // whichever way the case goes.
    bool removed = !c.removed;
    EXPECT_EQ(Clean(c.in, &removed), c.out);
    EXPECT_EQ(removed, c.removed);
  }
}

// Writes the raw bytes with no conversion and replaces any existing file. Returns false if the
// file cannot be opened.
bool Put(const std::u16string& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(h);
  return ok;
}

// Reads the whole file in 256-byte pieces until a read returns zero bytes; "<missing>" means it
// could not be opened.
std::string Get(const std::u16string& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[256];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
  CloseHandle(h);
  return out;
}

ULONGLONG WriteTime(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info);
  return (static_cast<ULONGLONG>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
}

// The file is given an old write time, so any rewrite shows up as a changed time even within the
// clock's resolution.
void SetOldTime(const std::u16string& path) {
  const FILETIME old = {0x5A5A0000u, 0x01C50000u};
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, nullptr, nullptr, &old);
  CloseHandle(h);
}

// Removing the "\\CSR|" section from kCsrIni leaves exactly kCleanIni, which the tests compare
// byte for byte.
const char kCsrIni[] = "[COMMON]\r\nx=1\r\n[\\\\CSR|srv\\p]\r\nk=2\r\n";
const char kCleanIni[] = "[COMMON]\r\nx=1\r\n";

// Fixture that fetches the printer's level-2 information in SetUp and frees it with MemFree in
// TearDown, before the base class tears down.
class Leftovers : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    info_ = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer_, 2));
    ASSERT_NE(info_, nullptr);
  }
  void TearDown() override {
    MemFree(info_);
    PrinterTest::TearDown();
  }
  static std::u16string Marker(const std::u16string& ini) {
    WCHAR value[8];
    GetPrivateProfileStringW(u"COMMON", u"CSRIniCorrectDone", u"<none>", value, 8, ini.c_str());
    return value;
  }
  PRINTER_INFO_2W* info_ = nullptr;
};

// A clean file returns 1 with its time unchanged. A hidden file with a leftover section is
// rewritten and stays exactly HIDDEN. A read-only file returns 0 with its bytes intact. A missing
// file returns 0.
TEST_F(Leftovers, FilesAreRewrittenOnlyWhenSomethingWentAndNeverLeftCut) {
  const std::u16string ini = u"C:\\_zelm\\zelmcfg.ini";
  ASSERT_TRUE(Put(ini, kCleanIni));
  SetOldTime(ini);
  const ULONGLONG before = WriteTime(ini);
  EXPECT_EQ(1, IniRemoveCsrSections(ini.c_str()));
  EXPECT_EQ(WriteTime(ini), before);  // nothing to remove: not rewritten
  ASSERT_TRUE(Put(ini, kCsrIni));
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(1, IniRemoveCsrSections(ini.c_str()));
  EXPECT_EQ(Get(ini), kCleanIni);
  EXPECT_EQ(GetFileAttributesW(ini.c_str()), FILE_ATTRIBUTE_HIDDEN);
  // A rewrite that is refused leaves the file whole and says so.
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(Put(ini, kCsrIni));
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(0, IniRemoveCsrSections(ini.c_str()));
  EXPECT_EQ(Get(ini), kCsrIni);
  WIN32_FIND_DATAW data;
  // The pattern "*~" matches names ending in a tilde; that is how this check looks for a temporary
  // copy left in the folder.
  HANDLE find = FindFirstFileW(u"C:\\_zelm\\*~", &data);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);  // no temporary file left behind
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  EXPECT_EQ(0, IniRemoveCsrSections(u"C:\\_zelm\\missing.ini"));
}

// The spooler runs the clean-up in a folder every user may write: a link or
// a second name of an outside file is not read, so nothing of what it names
// is copied into the data folder's files (nor is it rewritten).
TEST_F(Leftovers, LinksAreNeitherReadNorRewritten) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\outside", nullptr));
  const std::string secret = std::string(kCsrIni) + "secret=1\r\n";
  ASSERT_TRUE(Put(u"C:\\outside\\secret.ini", secret));
  ASSERT_TRUE(Put(u"C:\\outside\\hard.ini", secret));
  // Three ways to reach the outside folder: a symbolic link to a file, a hard link (a second name
  // for an outside file), and a directory link. Each path must return 0.
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm\\zelmcfg.ini", u"C:\\outside\\secret.ini", 0));
  ASSERT_TRUE(CreateHardLinkW(u"C:\\_zelm\\zelm1.qsr", u"C:\\outside\\hard.ini", nullptr));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm\\dir", u"C:\\outside", SYMBOLIC_LINK_FLAG_DIRECTORY));
  for (const char16_t* path : {u"C:\\_zelm\\zelmcfg.ini", u"C:\\_zelm\\zelm1.qsr", u"C:\\_zelm\\dir\\secret.ini"}) {
    SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
    EXPECT_EQ(0, IniRemoveCsrSections(path));
  }
  // The settings ini is the symbolic link, so the correction returns 0 and no marker is written
  // anywhere.
  EXPECT_EQ(0, DrvCorrectCsrIni(printer_, info_, 0, 1));  // the ini is not read: no marker
  EXPECT_EQ(Get(u"C:\\outside\\secret.ini"), secret);
  EXPECT_EQ(Get(u"C:\\outside\\hard.ini"), secret);
  // The settings ini is still a reparse point, so it was not replaced by a regular file.
  EXPECT_TRUE(GetFileAttributesW(u"C:\\_zelm\\zelmcfg.ini") & FILE_ATTRIBUTE_REPARSE_POINT);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(u"C:\\_zelm\\*~", &data);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);  // no copy of what a link names
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

// The state is 0 without an ini or without printer information, 2 while the ini holds a leftover
// section and has no marker, and 0 again once the marker is set.
TEST_F(Leftovers, TheCorrectionCleansThePresetFilesAndSetsTheMarker) {
  const std::u16string ini = u"C:\\_zelm\\zelmcfg.ini";
  EXPECT_EQ(0, CsrIniCorrectionState(printer_, info_, 0));  // no ini: nothing to correct
  EXPECT_EQ(0, CsrIniCorrectionState(printer_, nullptr, 0));
  ASSERT_TRUE(Put(ini, kCsrIni));
  EXPECT_EQ(2, CsrIniCorrectionState(printer_, info_, 0));
  // Without preset files the marker is never written.
  EXPECT_EQ(0, DrvCorrectCsrIni(printer_, info_, 0, 1));
  EXPECT_EQ(Get(ini), kCleanIni);
  EXPECT_EQ(Marker(ini), u"<none>");
  EXPECT_EQ(2, CsrIniCorrectionState(printer_, info_, 0));
  // zelm1.qsr and zelm2.qsr match the settings ini's name pattern and are cleaned; other.qsr does
  // not match and is left as it is.
  ASSERT_TRUE(Put(u"C:\\_zelm\\zelm1.qsr", kCsrIni));
  ASSERT_TRUE(Put(u"C:\\_zelm\\zelm2.qsr", kCleanIni));
  ASSERT_TRUE(Put(u"C:\\_zelm\\other.qsr", kCsrIni));
  EXPECT_EQ(0, DrvCorrectCsrIni(printer_, info_, 0, 1));
  EXPECT_EQ(Get(u"C:\\_zelm\\zelm1.qsr"), kCleanIni);
  EXPECT_EQ(Get(u"C:\\_zelm\\other.qsr"), kCsrIni);  // not named after the settings ini
  EXPECT_EQ(Marker(ini), u"1");
  EXPECT_EQ(0, CsrIniCorrectionState(printer_, info_, 0));
  // The event clean-ups pass marker 0: the marker goes, so the next check corrects again.
  EXPECT_EQ(0, DrvCleanupPrinterLeftovers(printer_, nullptr, 0, kCleanupInitialise));
  EXPECT_EQ(Marker(ini), u"<none>");
  EXPECT_EQ(2, CsrIniCorrectionState(printer_, info_, 0));
}

TEST_F(Leftovers, InstallFilesAreCleaned) {
  ASSERT_TRUE(Put(u"C:\\_zelm\\zelmucode.ini", kCsrIni));
  ASSERT_TRUE(Put(u"C:\\Windows\\System32\\zelm.ini", kCsrIni));
  // Without a printer the call returns 0 and the data-folder file keeps its leftover section.
  EXPECT_EQ(0, IniRemoveCsrSectionsOfInstallFiles(nullptr, nullptr, 0));
  EXPECT_EQ(Get(u"C:\\_zelm\\zelmucode.ini"), kCsrIni);
  EXPECT_EQ(0, IniRemoveCsrSectionsOfInstallFiles(printer_, info_, 0));
  EXPECT_EQ(0, IniRemoveCsrSectionsOfInstallFiles(printer_, info_, 1));
  EXPECT_EQ(Get(u"C:\\_zelm\\zelmucode.ini"), kCleanIni);
  EXPECT_EQ(Get(u"C:\\Windows\\System32\\zelm.ini"), kCleanIni);
}

// Creates JOBCODE\<key> under the given root and writes one REG_SZ value. Only the value's
// presence matters to the checks.
void SetJcValue(HKEY root, const std::u16string& key, const std::u16string& name) {
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(root, (u"SOFTWARE\\QUELT\\JOBCODE\\" + key).c_str(), &k));
  const BYTE data[2] = {'1', 0};
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, name.c_str(), 0, REG_SZ, data, 2));
  RegCloseKey(k);
}

// False both when the key cannot be opened and when the value is not in it.
bool HasJcValue(HKEY root, const std::u16string& key, const std::u16string& name) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, (u"SOFTWARE\\QUELT\\JOBCODE\\" + key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return false;
  bool found = RegQueryValueExW(k, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(k);
  return found;
}

// The user root has eight keys and the machine root three; the test checks the first and last key
// names of each list.
TEST_F(Leftovers, JobCodeValues) {
  int users = 0, machines = 0;
  const WCHAR* const* userKeys = JcKeys(HKEY_CURRENT_USER, &users);
  const WCHAR* const* machineKeys = JcKeys(HKEY_LOCAL_MACHINE, &machines);
  ASSERT_EQ(users, 8);
  ASSERT_EQ(machines, 3);
  EXPECT_EQ(std::u16string(userKeys[0]), u"JCBillingCode");
  EXPECT_EQ(std::u16string(userKeys[7]), u"JCUserName");
  EXPECT_EQ(std::u16string(machineKeys[0]), u"JCDriverLanguage");
  EXPECT_EQ(std::u16string(machineKeys[2]), u"JCDriverVersion");

  // Without the first user key, none of the others is scanned.
  for (int i = 1; i < users; ++i) SetJcValue(HKEY_CURRENT_USER, userKeys[i], u"\\\\CSR|a");
  // Returns 0 even though nothing was removed, and "\\CSR|a" stays under the second key.
  EXPECT_EQ(0, RemoveCsrJobCodeValues(HKEY_CURRENT_USER));
  EXPECT_TRUE(HasJcValue(HKEY_CURRENT_USER, userKeys[1], u"\\\\CSR|a"));
  // Every key gets "\\CSR|b", a lower-case "\\csr|lower" and the printer's name. Now that the
  // first key exists, the second pass removes both upper-case values, including "\\CSR|a" left
  // from before. The lower-case value and the printer's name stay, because the prefix is compared
  // case by case.
  for (int i = 0; i < users; ++i) {
    SetJcValue(HKEY_CURRENT_USER, userKeys[i], u"\\\\CSR|b");
    SetJcValue(HKEY_CURRENT_USER, userKeys[i], u"\\\\csr|lower");
    SetJcValue(HKEY_CURRENT_USER, userKeys[i], paths_test::kPrinterName);
  }
  EXPECT_EQ(0, RemoveCsrJobCodeValues(HKEY_CURRENT_USER));
  for (int i = 0; i < users; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(HasJcValue(HKEY_CURRENT_USER, userKeys[i], u"\\\\CSR|a"));
    EXPECT_FALSE(HasJcValue(HKEY_CURRENT_USER, userKeys[i], u"\\\\CSR|b"));
    EXPECT_TRUE(HasJcValue(HKEY_CURRENT_USER, userKeys[i], u"\\\\csr|lower"));
    EXPECT_TRUE(HasJcValue(HKEY_CURRENT_USER, userKeys[i], paths_test::kPrinterName));
  }
  // Type 5 deletes the printer's values from every key there is.
  SetJcValue(HKEY_LOCAL_MACHINE, machineKeys[2], paths_test::kPrinterName);
  // The printer's value goes from all eight user keys and from the machine key that held it.
  EXPECT_EQ(0, DrvCleanupJobCodeValues(printer_, info_));
  for (int i = 0; i < users; ++i) EXPECT_FALSE(HasJcValue(HKEY_CURRENT_USER, userKeys[i], paths_test::kPrinterName));
  EXPECT_FALSE(HasJcValue(HKEY_LOCAL_MACHINE, machineKeys[2], paths_test::kPrinterName));
  EXPECT_EQ(0, DeleteJobCodeValues(HKEY_CURRENT_USER, nullptr));
  // With no root given, the removal returns 1, unlike the 0 of every call above.
  EXPECT_EQ(1, RemoveCsrJobCodeValues(nullptr));
}

}  // namespace
