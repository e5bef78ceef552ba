// Fuzz target: arbitrary bytes as a settings file that a call writes into
// and then puts back (the write-back of a refused status set). The journal
// takes the old keys apart from the section lists the profile functions
// read out of such a file (a line holding a NUL splits them). The first
// byte picks the writes; the rest is the file. With no other writer the
// put-back file reads as the old one did: every key written answers its old
// value again.
#include <cstdint>
#include <string>

#include "fuzz_printer.h"
#include "services/ini_journal.h"
#include "services/path_ini.h"
#include "zelm/library_kind.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

using zelm_fuzz::Check;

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
    const std::string dir = zelm_fuzz::TempFolder("zelm-fuzz-journal-");
    if (dir.empty()) return false;
    zwin::SetMachineRoot(dir.c_str());
    CreateDirectoryW(u"C:\\fuzz", nullptr);
    return true;
  }();
  if (!ready || size < 1) return 0;
  const uint8_t pick = data[0];
  const size_t n = size - 1 > 16384 ? 16384 : size - 1;

  zelm_fuzz::WriteBytes(kPath, data + 1, n);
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
