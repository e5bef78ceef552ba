// The stand-in's one UTF-8 / UTF-16 coding. Every place that turns UTF-16
// into UTF-8 or back (the code page API, host file names, kernel object
// names, the machine profile, the setup API, zwin/ustring.h) uses these, so a
// lone surrogate or an ill-formed byte is treated the same everywhere: it is
// not a character (the decoders give -1) and the string conversions put
// U+FFFD in its place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zwin_text {

constexpr char32_t kReplacementChar = 0xFFFD;

// The character at s (n > 0 units) and the units it takes (1 or 2); -1 with
// *used 1 for a lone surrogate.
int32_t DecodeUtf16(const char16_t* s, size_t n, size_t* used);

// The character at s (n > 0 bytes), or -1 for an ill-formed sequence; *used
// is the sequence's length or its longest valid prefix (at least 1), so each
// ill-formed part is one replacement.
int32_t DecodeUtf8(const unsigned char* s, size_t n, size_t* used);

// Writes the character (at most U+10FFFF, no surrogate) and returns its
// length: 1-4 bytes, or 1-2 units.
size_t EncodeUtf8(char32_t c, unsigned char out[4]);
size_t EncodeUtf16(char32_t c, char16_t out[2]);

}  // namespace zwin_text
