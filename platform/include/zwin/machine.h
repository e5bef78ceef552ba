// The machine root: the host folder that holds all state of the simulated
// Windows machine (drive C:, registry, spooler, machine profile).
#pragma once

#include <string>

#include "zwin/api.h"
#include "zwin/types.h"

namespace zwin {

// Absolute host path of the machine root, without a trailing '/'. Taken from
// $ZELM_MACHINE_ROOT, else $XDG_STATE_HOME/zelm/machine, else
// ~/.local/state/zelm/machine, unless SetMachineRoot chose another.
ZWIN_CXX std::string MachineRoot();

// Switches this process to another machine root (tests). The folder is
// created. ERROR_INVALID_PARAMETER for an empty path, ERROR_BAD_PATHNAME when
// it has no absolute form, ERROR_PATH_NOT_FOUND when it cannot be created and
// ERROR_DIRECTORY when it is not a folder; the root is then unchanged.
ZWIN_CXX DWORD SetMachineRoot(const std::string& hostPath);

}  // namespace zwin

#include <optional>

#include "zwin/types.h"

namespace zwin {

// What the simulated machine is: kept in <root>/machine-profile.txt so that
// every process on one machine root sees the same machine.
struct MachineProfile {
  DWORD osMajor = 10;
  DWORD osMinor = 0;
  DWORD osBuild = 19045;
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
  BYTE productType = 1;          // VER_NT_WORKSTATION 1, DOMAIN_CONTROLLER 2, SERVER 3
  bool terminalSuiteBit = true;  // VER_SUITE_TERMINAL on 5.1 and later unless cleared
  bool singleUserTs = true;      // VER_SUITE_SINGLEUSERTS, as on a workstation
  std::u16string userName = u"user";
  bool isAdmin = false;
  std::u16string userProfileDir = u"C:\\Users\\user";  // empty: the user has no profile
  std::u16string localAppDataLow = u"C:\\Users\\user\\AppData\\LocalLow";  // empty: absent
  // Fault switches of the loader, ';'-separated and compared without case:
  // modules that fail to load as if missing ("UserEnv.dll;ole32.dll") and
  // exports that GetProcAddress does not find ("shell32.dll!SHGetKnownFolderPath").
  std::u16string absentModules;
  std::u16string absentExports;
  LCID locale = 0x0409;
  UINT ansiCodePage = 1252;
  UINT oemCodePage = 437;
  // Test clocks. Set, they stand still at their value, except that Sleep in
  // this process moves them on by the time slept.
  std::optional<ULONGLONG> tickCount;  // GetTickCount64 (GetTickCount: its low 32 bits)
  std::optional<ULONGLONG> wallClock;  // local time as FILETIME ticks; the zone is UTC
  // The screen of the window manager, and the edge its taskbar sits on
  // (ABE_LEFT 0, ABE_TOP 1, ABE_RIGHT 2, ABE_BOTTOM 3).
  DWORD screenWidth = 1024;
  DWORD screenHeight = 768;
  UINT taskbarEdge = 3;
  // Bits per pixel of the screen: 32, or 8 for a 256-colour palette display
  // (GetNearestColor answers the selected palette's colours).
  DWORD screenBits = 32;
  // comctl32.dll's version (DllGetVersion).
  DWORD comctlMajor = 6;
  DWORD comctlMinor = 10;
  // The screen's font faces (EnumFontFamiliesW), ';'-separated, each
  // "name" (TrueType) or "name!" (not TrueType).
  std::u16string fontFaces = u"Arial;Courier New;Segoe UI;Times New Roman;Tahoma;MS Sans Serif!;@MS Mincho";
};

// The profile of the current machine root (defaults when none was set).
ZWIN_CXX MachineProfile GetMachineProfile();
// Replaces the profile of the current machine root.
ZWIN_CXX void SetMachineProfile(const MachineProfile& profile);

// Changes whenever this process switches its machine root or sets a profile,
// so hot paths (code pages) can keep what they read until then. As on Windows,
// a running process does not follow another process's change of code page.
ZWIN_CXX uint64_t MachineProfileGeneration();

}  // namespace zwin
