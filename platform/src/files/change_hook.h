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

// Runs the test's step hook, if one is set, at a window of a call that binds
// a name to a file: "checked" (the name was looked up, nothing opened yet),
// "opened" (a host open, before its share claim), "claimed" (the claims are
// made, before the name is checked again and acted on).
void NoteStep(const char* step);

}  // namespace zwin_files
