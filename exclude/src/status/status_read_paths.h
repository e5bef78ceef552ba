// Paths an application hands to the statuses: files they only read.
#pragma once

#include "api/api_types.h"

// 1 for a path that names no plain file: "\\?\" and "\\.\" forms, a stream
// (a ':' past the drive), or a device name (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, with or without an extension) as any part of the path.
int StatusIsDevicePath(const WCHAR* path);
// 1 when the path is absolute, no device form, and the file opens for reading.
int StatusReadablePath(const WCHAR* path);
