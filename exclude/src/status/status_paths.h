// Checks of the file names and paths the print method carries, the probe that
// an overlay file can be made, and the job-information values it forwards.
#pragma once

#include "api/api_types.h"

// No listed character (/ : ; , * ? " < > | and, unless allowed, backslash);
// a double-byte character is skipped whole. 1 valid.
int IsValidPathChars(const char* text, int backslashAllowed);
// A file name: no backslash either. 1 valid.
int IsValidFileName(const char* text);
// An optional drive, folders, a non-empty file name ending in ".qpo" (any
// case). 1 valid.
int IsValidOptionFilePath(const char* path);
// 1 when the path names a plain file that exists or can be made: devices,
// streams, "\\?\", "\\.\" and wildcards are refused first, and nothing is
// ever opened for writing over an existing file. A file (and a missing parent
// folder) this call makes is removed again. The full path goes to `out`
// (260 bytes) when given.
int PathFullNameForNewFile(const char* path, char* out);
// The job-information values of the given bits, fetched into the items or
// stored from them.
DWORD DrvFetchJobValues(SettingsContext* context, DWORD bits);
DWORD DrvStoreJobValues(SettingsContext* context, DWORD bits);
