// Whole-section copies between ini files.
#include "setup/section_copy.h"

#include "services/memory.h"
#include "services/privileged_write.h"
#include "zwin/profile.h"

int IniCopySectionWhole(const WCHAR* fromIni, const WCHAR* fromSection, const WCHAR* toIni, const WCHAR* toSection,
                        DWORD startChars) {
  if (!fromIni || !fromSection || !toIni || !toSection) return 0;
  constexpr DWORD kMaxChars = 1u << 24;
  for (DWORD chars = startChars < 64 ? 64 : startChars;; chars *= 2) {
    auto* buffer = static_cast<WCHAR*>(MemAlloc(chars * sizeof(WCHAR)));
    if (!buffer) return 0;
    // A full buffer answers its size less two: the section may go on.
    DWORD got = GetPrivateProfileSectionW(fromSection, buffer, chars, fromIni);
    if (got + 2 >= chars && chars < kMaxChars) {
      MemFree(buffer);
      continue;
    }
    int written =
        got > 0 && SettingsFileWriteSection(toSection, buffer, toIni) ? 1 : 0;
    MemFree(buffer);
    return written;
  }
}
