// In-memory ini text: a settings file read once into memory (ANSI bytes and
// one NUL), its sections found and its keys looked up without another file
// access, and the lines of a section built in a buffer for one write.
#pragma once

#include <string>

#include "zwin/types.h"

// Size of the append buffer of one settings section.
constexpr DWORD kIniTextSectionBufferBytes = 32768;

// The whole file as one block of its bytes and a NUL, to be released with
// IniTextFree. Null when the path is empty or has no drive (':' as second
// character), when the file is missing or cannot be opened or read in full,
// or without memory. A read never creates a file: the paths of the settings
// ini's lists are outside input.
char* IniTextLoad(const WCHAR* path);
// Releases a text of IniTextLoad (null is accepted); returns 1.
int IniTextFree(char* text);

// The first line after the header "[<section>]" (name compared without
// case; the rest of the header line does not matter), or null when the text
// is null or has no such header.
const char* IniTextFindSection(const WCHAR* section, const char* text);

// Looks the key up in the section (lines "key=value", no blanks around '=',
// key without case) from *resume bytes after the cursor to the section's end
// and once more from its start up to where it began; a key the section
// repeats gives its first occurrence, as the profile functions read it. Found: the value (cut to
// size-1 bytes) into the destination, *resume set to the line after the
// match, the count of bytes copied returned. Not found: the default (cut to
// size-1 characters) and its length; *resume is kept, or 0 when the search
// began at the section's end or the cursor is null. A resume offset that
// lies beyond the text counts as the section's end.
int IniTextGetString(const WCHAR* key, const WCHAR* defaultValue, WCHAR* destination, UINT size,
                     const char* section, DWORD* resume);
// Characters of a number value read from a settings file (with its NUL); a
// longer value is cut, by every reader alike.
constexpr UINT kIniNumberChars = 16;
// The one reading of a number value of a settings file: blanks, an optional
// sign, then digits up to the first other character; the digits wrap modulo
// 2^32 as the profile functions' integer read does, and the sign applies to
// that 32-bit value. 0 for null or no digits.
LONG IniDecimalValue(const WCHAR* text);
// The value (at most kIniNumberChars - 1 characters) read by IniDecimalValue;
// the default for an empty or missing value.
int IniTextGetInt(const WCHAR* key, int defaultValue, const char* section, DWORD* resume);

// Writes "key=value" CR LF in ANSI at *offset of the buffer (capacity bytes)
// and moves *offset behind it. The line must fit with a NUL behind it, or
// nothing is written and 0 is returned; 0 also for a null argument. An empty
// key writes nothing and returns 1.
int IniTextAppend(DWORD* offset, const WCHAR* key, const WCHAR* value, char* buffer, DWORD capacity);

// The first byte after the next LF, or the terminating NUL.
const char* IniTextNextLine(const char* text);

// The one form of a value in every settings, preset and list file, so that a
// value never ends its line early: a value holding CR or LF, or beginning
// with the mark U+007F, is written as the mark followed by the value with
// '%', CR, LF and U+007F as "%25", "%0D", "%0A" and "%7F". Any other value is
// written as it is, so files written before read as they did.
constexpr WCHAR kIniEscapeMark = 0x7F;
// The stored form of value (the value itself when it needs none).
std::u16string IniValueEncode(const WCHAR* value);
// Decodes a stored value in place (a value without the mark is kept); the
// count of characters left.
DWORD IniValueDecode(WCHAR* text);

// Every '[' and ']' of the name becomes ','; the same pointer (null for null).
WCHAR* SanitizeSectionName(WCHAR* name);
