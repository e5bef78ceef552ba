// Keys merged into an ini section and the file written once.
#include "services/ini_section.h"

#include <string>
#include <vector>

#include "services/ini_text.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

constexpr DWORD kFirstReadChars = 32768;
constexpr DWORD kMaxReadChars = 32u << 20;

// The key part of a "key=value" line.
std::u16string KeyOf(const std::u16string& line) { return line.substr(0, line.find(u'=')); }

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
  std::u16string clean = section;
  SanitizeSectionName(clean.data());
  std::vector<std::u16string> lines;
  if (!ReadSection(clean.c_str(), iniPath, &lines)) return FALSE;
  std::vector<std::u16string> keys;
  keys.reserve(lines.size());
  for (const std::u16string& line : lines) keys.push_back(KeyOf(line));
  for (const WCHAR* p = list; *p; p += zwin_wcslen(p) + 1) {
    std::u16string line(p);
    const std::u16string key = KeyOf(line);
    if (key.empty()) continue;
    bool replaced = false;
    for (size_t i = 0; i < keys.size() && !replaced; ++i) {
      if (zwin_wcsicmp(keys[i].c_str(), key.c_str()) != 0) continue;
      lines[i] = line;
      replaced = true;
    }
    if (!replaced) {
      keys.push_back(key);
      lines.push_back(std::move(line));
    }
  }
  std::u16string merged;
  for (const std::u16string& line : lines) {
    merged += line;
    merged.push_back(0);
  }
  merged.push_back(0);
  return WritePrivateProfileSectionW(clean.c_str(), merged.c_str(), iniPath);
}
