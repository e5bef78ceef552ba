// What the module loader tells other areas of the stand-in about a module
// handle. Internal: GetModuleFileNameW (kernel) asks here for any handle
// other than NULL.
#pragma once

#include <string>

#include "zwin/types.h"

namespace zwin_internal {

enum class ModuleKind {
  kNone,         // not a module handle of this process (ERROR_MOD_NOT_FOUND)
  kMainProgram,  // the process's own program: answer as for NULL
  kDataFile,     // loaded as a data file or image resource: has no file name
                 // to give (ERROR_MOD_NOT_FOUND, as Windows)
  kImage,        // a loaded module; *windowsPath is its full Windows path
};

// The kind of module behind h and, for kImage, its Windows path.
ModuleKind DescribeModule(HMODULE h, std::u16string* windowsPath);

}  // namespace zwin_internal
