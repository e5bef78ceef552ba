// The context-free ini wrappers through which every settings ini is read and
// written, and the extension of a path's file-name part.
#pragma once

#include "zwin/types.h"

// GetPrivateProfileIntW with the section cleaned of '[' and ']'; the default
// when the section buffer cannot be allocated.
int IniReadInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* iniPath);
// GetPrivateProfileStringW with the cleaned section; its result (characters
// copied). When the section buffer cannot be allocated the buffer is zeroed
// and takes at most size-1 characters of the default, whose count is returned.
DWORD IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, DWORD size,
                    const WCHAR* iniPath);
// WritePrivateProfileStringW with the cleaned section (a null key deletes the
// section, a null value the key), then a flush of the file; the write's
// result, 0 when the section buffer cannot be allocated.
BOOL IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* iniPath);

// The one check that a path names a drive ("X:..."): every settings, preset
// and list file is taken only with a drive, never relative to the working
// folder. 0 for null or empty.
int PathHasDrive(const WCHAR* path);

// The text after the last '.' of the path's file-name part (the part after
// the last '\'), with its length in *count. Without a '.' in the file-name
// part: that part and 0; for an empty file-name part: the path and 0.
const WCHAR* PathGetExtension(const WCHAR* path, int* count);
