// Keys written into one ini section in a single write of the file, so a
// save of many keys never leaves the file half updated and costs one
// rewrite instead of one per key.
#pragma once

#include "zwin/types.h"

// Writes the "key=value" strings of the list (each NUL-terminated, the list
// ending with a second NUL; values already in their stored form) into the
// section of the file (its name cleaned of '[' and ']') in one write: a key
// the section holds takes the new value where it stands (its first
// occurrence, as a key write would), a new key goes at the section's end,
// every other line stays. The file is replaced whole or left as it was.
// FALSE on a null argument, without memory or when the write fails.
BOOL IniWriteSectionKeys(const WCHAR* section, const WCHAR* list, const WCHAR* iniPath);
