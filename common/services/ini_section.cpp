// Keys merged into an ini section and the file written once.
#include "services/ini_section.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "services/ini_journal.h"
#include "services/ini_lock.h"
#include "services/ini_text.h"
#include "services/privileged_write.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

constexpr DWORD kFirstReadChars = 32768;
constexpr DWORD kMaxReadChars = 32u << 20;

// The key part of a "key=value" line, folded as the profile functions
// compare keys, so one lookup finds it whatever its case.
std::u16string FoldedKeyOf(const std::u16string& line) {
  std::u16string key = line.substr(0, line.find(u'='));
  for (char16_t& c : key) c = zwin_towlower(c);
  return key;
}

// The lines of the section as it stands; false when it cannot be read whole.
bool ReadSection(const WCHAR* section, const WCHAR* iniPath, std::vector<std::u16string>* lines) {
  std::vector<WCHAR> buffer;
  for (DWORD chars = kFirstReadChars;; chars *= 2) {
    if (chars > kMaxReadChars) return false;
    buffer.assign(chars, 0);
    const DWORD got = GetPrivateProfileSectionW(section, buffer.data(), chars, iniPath);
    // A full buffer answers its size less two.
    if (got + 2 >= chars) continue;
    for (DWORD i = 0; i < got;) {
      std::u16string line(&buffer[i]);
      i += static_cast<DWORD>(line.size()) + 1;
      lines->push_back(std::move(line));
    }
    return true;
  }
}

}  // namespace

BOOL IniWriteSectionKeys(const WCHAR* section, const WCHAR* list, const WCHAR* iniPath) {
  if (!section || !list || !iniPath) return FALSE;
  IniWriteTurn turn;
  if (!IniWriteTurnTake(iniPath, &turn)) return SettingsWriteAnswer(FALSE);
  SettingsFileHold hold;
  if (!SettingsFileHoldForWrite(iniPath, &hold)) return SettingsWriteAnswer(FALSE);
  std::u16string clean = section;
  SanitizeSectionName(clean.data());
  // Noted before the section is read, so the old values the journal keeps
  // are never older than the lines this merge keeps.
  if (!IniSectionWriteNotice(iniPath, clean.c_str(), list, 0)) return FALSE;
  std::vector<std::u16string> lines;
  if (!ReadSection(clean.c_str(), iniPath, &lines)) return FALSE;
  // A settings save merges over a thousand keys: index the section once
  // rather than scanning it per key. The first line of a key is the one
  // replaced, as the profile reader answers the first.
  std::unordered_map<std::u16string, size_t> index;
  index.reserve(lines.size() * 2);
  for (size_t i = 0; i < lines.size(); ++i) index.emplace(FoldedKeyOf(lines[i]), i);
  for (const WCHAR* p = list; *p; p += zwin_wcslen(p) + 1) {
    std::u16string line(p);
    std::u16string key = FoldedKeyOf(line);
    if (key.empty()) continue;
    const auto [at, added] = index.emplace(std::move(key), lines.size());
    if (added)
      lines.push_back(std::move(line));
    else
      lines[at->second] = std::move(line);
  }
  std::u16string merged;
  for (const std::u16string& line : lines) {
    merged += line;
    merged.push_back(0);
  }
  merged.push_back(0);
  return SettingsWriteAnswer(WritePrivateProfileSectionW(clean.c_str(), merged.c_str(), iniPath));
}
