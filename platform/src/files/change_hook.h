// The test hook that runs before each file call that changes the disk.
#pragma once

#include <string>

#include "zwin/types.h"

namespace zwin_files {

// Runs the test's hook, if one is set, with the Windows path the call names.
// The hook's own file calls do not run it again.
void NoteChange(const WCHAR* path);
// The same for a call on a handle: the path is the host file's Windows path.
void NoteChangeHost(const std::string& host);

}  // namespace zwin_files
