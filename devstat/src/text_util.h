// Small text helpers of the answer and conversion code: bounded copies that
// never split a double-byte character, and decimal numbers that never
// overflow.
#pragma once

#include <cstddef>

#include "zwin/kernel.h"

namespace devstat {

// Bytes of the character at `p` in the system code page: 0 at the
// terminator, 2 for a lead byte followed by a non-zero byte, a UTF-8
// sequence's length when the page is UTF-8 and all of it is there, else 1.
size_t CharBytes(const char* p);
// The same in `codePage`.
size_t CharBytesIn(const char* p, UINT codePage);

// Copies whole characters of the text at `source` into `destination` of
// `size` bytes (size >= 1): at most size - 1 bytes, never half a double-byte
// character, always terminated. Reads the source no further than its
// terminator or the character after the last one copied. Returns the bytes
// copied.
size_t CopyTextCut(char* destination, size_t size, const char* source);
// The same, cutting between characters of `codePage` instead of the
// system's (status texts are in the status language's code page).
size_t CopyTextCut(char* destination, size_t size, const char* source, UINT codePage);

// A signed decimal number as the answers write them: leading blanks and one
// sign allowed, reading stops at the first non-digit, no digits give 0.
// Parsed in 64 bits; a number beyond them stays at the 64-bit limit.
LONGLONG ParseDecimal(const char* text);

}  // namespace devstat
