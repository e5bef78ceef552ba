// Text conversion between the system ANSI code page and UTF-16, and the
// fixed-point number formatter with the display language's decimal comma.
#pragma once

#include "zwin/types.h"

struct SettingsContext;

// Converts the text with its terminator into at most size characters and
// forces a terminator into the last of them; a size below 1 means the text's
// length plus 1. A null text converts as an empty one. Returns the buffer.
WCHAR* AnsiToWide(WCHAR* buffer, const char* text, int size);

// The most bytes one UTF-16 unit takes in an ANSI page: three in UTF-8
// (a surrogate pair takes four, two a unit), two in a double-byte page.
constexpr int kAnsiUnitBytes = 3;

// The bytes of the ANSI character at the text: a double-byte pair, or a
// UTF-8 sequence when the page is UTF-8, counted whole only when all of it is
// there; 1 for any other byte, 0 at the NUL.
size_t AnsiCharBytes(const char* text);

// Zeroes size bytes of the buffer and converts the text into them; a size of
// 0 or less means the text's length plus 1. The result always ends within
// the size and never ends inside a character (double-byte or UTF-8).
// Returns the buffer.
char* WideToAnsi(char* buffer, const WCHAR* text, int size);

// Writes the value with as many decimals as the divisor has tens (10 -> 1 ...
// 10000 -> 4; any other count: the value as an integer), with a decimal comma
// when the context's language uses one. The buffer holds at least 32
// characters. A negative value is written with its sign in front.
WCHAR* FormatFixedPoint(WCHAR* buffer, LONG divisor, LONG value, const SettingsContext* context);

// Replaces '.' by ',' in the part of the text after its last '(' (the whole
// text when it has none).
WCHAR* DecimalPointToComma(WCHAR* text);
