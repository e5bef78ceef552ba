// UTF-16 to the printer's byte encoding, for names and paths sent out.
#pragma once

#include "zwin/types.h"

// Converts textBytes bytes of UTF-16 (character set 128: units up to 0x80
// stay single bytes, others go through the engine's ANSI code page) into at
// most destinationSize bytes. A character that does not fit whole is left
// out with everything after it, so a double-byte character is never split.
// No NUL is written. The number of bytes written.
DWORD GrWideToCharset(BYTE* destination, DWORD destinationSize, const WCHAR* text, DWORD textBytes, BYTE charSet);
// Destination size callers pass for units characters: 2 bytes each plus 1.
inline DWORD GrCharsetBytesFor(DWORD units) { return units * 2 + 1; }
