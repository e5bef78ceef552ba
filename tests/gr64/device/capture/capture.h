// The capture output library "zelmcap.dll", installed under the output
// library's name: it keeps every byte the graphics library writes, for the
// test to read back, and can fail a write once a number of bytes went
// through.
#pragma once

#include "zwin/types.h"

#define CAPTURE_FILE_NAME "zelmcap.dll"

// Exports besides the output library's own.
typedef void (*PFN_CapReset)(void);
// The bytes written since the last reset; *count receives their number.
typedef const BYTE* (*PFN_CapBytes)(DWORD* count);
// Writes fail (FALSE) once limit bytes were taken; ~0u: never.
typedef void (*PFN_CapFailAfter)(DWORD limit);
// Calls of the output library's functions, in order, one letter each:
// S start document, P start page, W write, E end page, D end document,
// C close.
typedef const char* (*PFN_CapCalls)(void);
// Writes are counted but not kept (the benchmark's discarding output).
typedef void (*PFN_CapDiscard)(BOOL discard);
