// Opening an image file that must be a bitmap with the 40-byte info header.
#pragma once

#include "zwin/types.h"

// 1 with the file open for reading in *handle (the caller closes it); 0 with
// *handle null for no path, a missing file or another header.
int OpenBitmapFile(const WCHAR* path, HANDLE* handle);
