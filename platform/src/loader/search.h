// Where a module name leads: the Windows search order for bare names, paths
// mapped into the machine root, and the loader's fault switches.
#pragma once

#include <string>

#include "zwin/types.h"

namespace zwin_internal {

struct FoundModule {
  HMODULE loaded = nullptr;    // an image module already loaded under this bare name
  int fd = -1;                 // else the file found, open (the caller's to close)
  std::string hostPath;        // its path
  std::u16string windowsPath;  // its full Windows path
  std::u16string fileName;     // its file name ("x.dll")
};

// A name without any folder ("x.dll", "x").
bool IsBareName(const std::u16string& name);
// The file name a bare name stands for: ".dll" added when it has no
// extension, a trailing '.' removed.
std::u16string BareFileName(const std::u16string& name);

// Finds a module file: a bare name in the modules already loaded (when
// lookLoaded), then the application folder, the system folder, the Windows
// folder, the current folder and the folders of the stand-in's PATH; a path
// where it says. Each candidate is opened as CreateFileW reaches a file (see
// OpenModuleFile); the first one there ends the search. ERROR_SUCCESS,
// ERROR_MOD_NOT_FOUND / ERROR_INVALID_NAME, or the error of the open (a link
// out of the machine root: ERROR_ACCESS_DENIED). A module switched off in
// the machine profile is not found.
DWORD FindModuleFile(const WCHAR* name, bool lookLoaded, FoundModule* f);

// Opens the file at a mapped host path as CreateFileW reaches it: links
// inside the machine root read by the stand-in, none followed by the host,
// so a folder on the way swapped for a link leads nowhere else. 0 with *fd
// for a regular file; ERROR_MOD_NOT_FOUND when none is there; the file
// calls' error otherwise.
DWORD OpenModuleFile(const std::string& host, int* fd);

// Whether a ';'-separated list holds item, compared without case.
bool ListHasName(const std::u16string& list, const std::u16string& item);

// In loader.cpp: the first image module loaded under this file name.
HMODULE LoadedModuleByFileName(const std::u16string& fileName);
// In loader.cpp: the image module a name (bare or path) names, or null.
HMODULE FindLoadedModule(const WCHAR* name);

// The system folder's stand-in modules: puts the one named fileName into
// the folder when it is missing there and not switched off. In testapi.cpp.
void ProvideSystemModule(const std::u16string& systemDir, const std::u16string& fileName);

}  // namespace zwin_internal
