// Context-free ini wrappers and the extension of a path.
#include "services/path_ini.h"

#include <cstring>
#include <string>

#include "services/ini_journal.h"
#include "services/ini_lock.h"
#include "services/ini_text.h"
#include "services/memory.h"
#include "services/privileged_write.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

constexpr int kSectionChars = 261;  // a 522-byte buffer

// The section copied and cleaned ('[' and ']' become ','), in a new block;
// null when it cannot be allocated. Names longer than 260 characters are cut.
WCHAR* CleanSection(const WCHAR* section) {
  auto* clean = static_cast<WCHAR*>(MemAlloc(kSectionChars * sizeof(WCHAR)));
  if (!clean) return nullptr;
  lstrcpynW(clean, section, kSectionChars);
  for (WCHAR* p = clean; *p; ++p)
    if (*p == u'[' || *p == u']') *p = u',';
  return clean;
}

}  // namespace

int IniReadInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* iniPath) {
  if (!section) return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, iniPath));
  WCHAR* clean = CleanSection(section);
  if (!clean) return defaultValue;
  int value = static_cast<int>(GetPrivateProfileIntW(clean, key, defaultValue, iniPath));
  MemFree(clean);
  return value;
}

DWORD IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, DWORD size,
                    const WCHAR* iniPath) {
  if (!section) return GetPrivateProfileStringW(section, key, defaultValue, buffer, size, iniPath);
  WCHAR* clean = CleanSection(section);
  if (!clean) {
    if (!buffer || size == 0) return 0;
    std::memset(buffer, 0, size * sizeof(WCHAR));
    if (defaultValue) lstrcpynW(buffer, defaultValue, static_cast<int>(size));
    return static_cast<DWORD>(zwin_wcslen(buffer));
  }
  // Room for the stored form of a value that fills the buffer once decoded.
  DWORD storedSize = buffer && key && size > 0 && size < 0x10000 ? size * 3 + 2 : size;
  WCHAR* stored = storedSize != size ? static_cast<WCHAR*>(MemAlloc(storedSize * sizeof(WCHAR))) : nullptr;
  DWORD copied = 0;
  if (stored) {
    copied = GetPrivateProfileStringW(clean, key, defaultValue, stored, storedSize, iniPath);
    if (stored[0] == kIniEscapeMark) copied = IniValueDecode(stored);
    std::memset(buffer, 0, size * sizeof(WCHAR));
    lstrcpynW(buffer, stored, static_cast<int>(size));
    if (copied > size - 1) copied = size - 1;
    MemFree(stored);
  } else {
    copied = GetPrivateProfileStringW(clean, key, defaultValue, buffer, size, iniPath);
    if (buffer && key && size > 0 && buffer[0] == kIniEscapeMark) copied = IniValueDecode(buffer);
  }
  MemFree(clean);
  return copied;
}

BOOL IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* iniPath) {
  // Never inside another caller's set and write-back of the file.
  IniWriteTurn turn;
  if (!IniWriteTurnTake(iniPath, &turn)) return SettingsWriteAnswer(FALSE);
  SettingsFileHold hold;
  if (!SettingsFileHoldForWrite(iniPath, &hold)) return SettingsWriteAnswer(FALSE);
  // The one stored form of a value (ini_text.h): a value never ends its line.
  std::u16string stored = value ? IniValueEncode(value) : std::u16string();
  WCHAR* clean = nullptr;
  if (section) {
    clean = CleanSection(section);
    if (!clean) return FALSE;
    if (!IniWriteNotice(iniPath, clean, key, value ? stored.c_str() : nullptr)) {
      MemFree(clean);
      return FALSE;
    }
  }
  BOOL written = SettingsWriteAnswer(WritePrivateProfileStringW(clean, key, value ? stored.c_str() : nullptr, iniPath));
  const DWORD error = GetLastError();
  // Flush the profile cache of the file.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, iniPath);
  MemFree(clean);
  SetLastError(error);  // why the write failed, not how the flush went
  return written;
}

int PathHasDrive(const WCHAR* path) { return path && path[0] && path[1] == u':' ? 1 : 0; }

const WCHAR* PathGetExtension(const WCHAR* path, int* count) {
  if (count) *count = 0;
  if (!path) return path;
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\') name = p + 1;
  if (!*name) return path;
  const WCHAR* dot = zwin_wcsrchr(name, u'.');
  if (!dot) return name;
  if (count) *count = static_cast<int>(zwin_wcslen(dot + 1));
  return dot + 1;
}
