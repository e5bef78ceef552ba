// Fuzz target: arbitrary bytes as a settings file that a call writes into
// and then puts back (the write-back of a refused status set). The first
// byte picks the writes; the rest is the file. With no other writer the
// put-back file reads as the old one did: every key written answers its old
// value again.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "services/ini_journal.h"
#include "services/path_ini.h"
#include "zelm/library_kind.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/profile.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr const WCHAR* kPath = u"C:\\fuzz\\journal.ini";
constexpr const WCHAR* kSections[] = {u"ZELM Sample", u"s", u"Stamp0us"};
constexpr const WCHAR* kKeys[] = {u"k", u"UserCode", u"Count"};

std::u16string Read(const WCHAR* section, const WCHAR* key) {
  WCHAR value[256] = {};
  GetPrivateProfileStringW(section, key, u"\x1", value, 256, kPath);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "zelm-fuzz-journal-XXXXXX").string();
    std::vector<char> buf(dir.begin(), dir.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return false;
    zwin::SetMachineRoot(buf.data());
    CreateDirectoryW(u"C:\\fuzz", nullptr);
    return true;
  }();
  if (!ready || size < 1) return 0;
  const uint8_t pick = data[0];
  const size_t n = size - 1 > 16384 ? 16384 : size - 1;

  HANDLE file = CreateFileW(kPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  Check(file != INVALID_HANDLE_VALUE);
  DWORD put = 0;
  Check(WriteFile(file, data + 1, static_cast<DWORD>(n), &put, nullptr) && put == n);
  CloseHandle(file);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, kPath);

  std::u16string before[3][3];
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 3; ++k) before[s][k] = Read(kSections[s], kKeys[k]);

  IniJournal* journal = IniJournalCreate(kPath);
  Check(journal != nullptr);
  Check(IniJournalTakeBefore(journal) == 1);
  IniJournalWatch(journal, 1);
  const WCHAR* section = kSections[pick % 3];
  IniWriteString(section, kKeys[(pick >> 2) % 3], (pick & 0x10) ? nullptr : u"written", kPath);
  if (pick & 0x20) IniWriteString(kSections[(pick >> 6) % 3], kKeys[0], u"second", kPath);
  if (pick & 0x80) IniWriteString(kSections[(pick >> 3) % 3], nullptr, nullptr, kPath);
  IniJournalWatch(journal, 0);
  Check(IniJournalPutBack(journal) == 1);
  IniJournalFree(journal);

  WritePrivateProfileStringW(nullptr, nullptr, nullptr, kPath);
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 3; ++k) Check(Read(kSections[s], kKeys[k]) == before[s][k]);
  return 0;
}
