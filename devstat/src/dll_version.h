// The file version word of VokGetDllVersion.
#pragma once

#include "zwin/types.h"

namespace devstat {

// major << 24 | minor << 16 | third << 8 | fourth, each number ORed in after
// its shift (a number above 255 spills into its neighbour: the monitor reads
// the word that way).
inline DWORD FileVersionWord(DWORD versionMS, DWORD versionLS) {
  return (HIWORD(versionMS) << 24) | (static_cast<DWORD>(LOWORD(versionMS)) << 16) |
         (static_cast<DWORD>(HIWORD(versionLS)) << 8) | LOWORD(versionLS);
}

constexpr DWORD kInterfaceWord1 = 0x02000100;
constexpr DWORD kInterfaceWord2 = 0x03060000;

}  // namespace devstat
