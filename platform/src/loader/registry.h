// The loader's record of modules, for the resource and version functions.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "resource/module_table.h"
#include "zwin/types.h"

namespace zwin_internal {

// Held while a caller reads a module's table: FreeLibrary waits for it.
std::recursive_mutex& LoaderLock();

// The resource table of a module (NULL or the program's handle: the
// program's own), under LoaderLock. Null with *error set when h is no
// module (ERROR_RESOURCE_DATA_NOT_FOUND) or carries no resources
// (ERROR_RESOURCE_DATA_NOT_FOUND).
const ModuleTable* ResourceTableOf(HMODULE h, DWORD* error);

// The table that holds the entry r: that of h, or with h null that of any
// module. Null when r is no entry of such a table. Under LoaderLock.
const ModuleTable* TableHoldingEntry(HMODULE h, const void* r);

// The user's language for resource lookups (the machine profile's locale).
LANGID UserLanguage();

// Resolves a module file name as LoadLibraryW does (bare names searched,
// paths mapped) without loading it: *fd, the file as reached beneath the
// machine root, for the caller to close. false with *error
// (ERROR_MOD_NOT_FOUND, ERROR_INVALID_PARAMETER, ERROR_ACCESS_DENIED for a
// link out of the root ...) when there is no such file.
bool ResolveModuleFile(const WCHAR* name, int* fd, DWORD* error);

// ANSI (the machine's code page) to UTF-16 for the A functions; false when
// the text does not convert.
bool AnsiToUtf16(const char* text, std::u16string* out);

}  // namespace zwin_internal
