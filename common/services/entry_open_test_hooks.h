// Hooks for tests of what acts on an entry opened as it is.
#pragma once

#include "zwin/types.h"

namespace zelm::test {

// Called after each EntryOpenAsIs that opened and read an entry, before the
// caller acts on what it read, with the path and the open handle (null: no
// hook). The hook may change the disk there, as another process could, or
// fail the open: close *handle, set it to INVALID_HANDLE_VALUE and set the
// last error.
void SetEntryOpenHook(void (*hook)(const WCHAR* path, HANDLE* handle, void* context), void* context);

}  // namespace zelm::test
