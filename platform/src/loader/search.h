// Where a module name leads: the Windows search order for bare names, paths
// mapped into the machine root, and the loader's fault switches.
#pragma once

#include <string>

#include "zwin/types.h"

namespace zwin_internal {

struct FoundModule {
  HMODULE loaded = nullptr;    // an image module already loaded under this bare name
  std::string hostPath;        // else the file found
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
// where it says. ERROR_SUCCESS or ERROR_MOD_NOT_FOUND / ERROR_INVALID_NAME.
// A module switched off in the machine profile is not found.
DWORD FindModuleFile(const WCHAR* name, bool lookLoaded, FoundModule* f);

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
