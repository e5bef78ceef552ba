// String helpers on 16-bit characters, the formatter with Windows widths and
// the character case and stepping functions. The C library's wide functions
// work on 4-byte characters here, so none of them may touch WCHAR text.
#pragma once

#include <cstdarg>

#include "zwin/types.h"

// ---- Windows string functions (null pointers tolerated as on Windows) ----
ZWINAPI int lstrlenW(LPCWSTR lpString);
ZWINAPI int lstrlenA(LPCSTR lpString);
ZWINAPI LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
ZWINAPI LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
// Copies at most iMaxLength - 1 characters and always ends the copy with a
// terminator (for iMaxLength > 0).
ZWINAPI LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
ZWINAPI LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
ZWINAPI LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
ZWINAPI LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2);
// -1, 0 or 1. Letters order without case first ("a" < "B"); text equal but
// for case puts the lower-case form first ("a" < "A").
ZWINAPI int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
ZWINAPI int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
ZWINAPI int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
ZWINAPI int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// ---- C-runtime style helpers on WCHAR (names kept apart from the C library) ----
ZWINAPI size_t zwin_wcslen(const WCHAR* s);
ZWINAPI size_t zwin_wcsnlen(const WCHAR* s, size_t max);
ZWINAPI WCHAR* zwin_wcscpy(WCHAR* dst, const WCHAR* src);
// As wcsncpy: pads with zeros, no terminator when src has count or more.
ZWINAPI WCHAR* zwin_wcsncpy(WCHAR* dst, const WCHAR* src, size_t count);
ZWINAPI WCHAR* zwin_wcscat(WCHAR* dst, const WCHAR* src);
ZWINAPI WCHAR* zwin_wcsncat(WCHAR* dst, const WCHAR* src, size_t count);
ZWINAPI int zwin_wcscmp(const WCHAR* a, const WCHAR* b);
ZWINAPI int zwin_wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
// Compare as lower case, unit by unit (as the Microsoft C runtime does).
ZWINAPI int zwin_wcsicmp(const WCHAR* a, const WCHAR* b);
ZWINAPI int zwin_wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count);
ZWINAPI WCHAR* zwin_wcschr(const WCHAR* s, WCHAR c);
ZWINAPI WCHAR* zwin_wcsrchr(const WCHAR* s, WCHAR c);
ZWINAPI WCHAR* zwin_wcsstr(const WCHAR* s, const WCHAR* find);
ZWINAPI WCHAR* zwin_wcspbrk(const WCHAR* s, const WCHAR* set);
ZWINAPI size_t zwin_wcsspn(const WCHAR* s, const WCHAR* set);
ZWINAPI size_t zwin_wcscspn(const WCHAR* s, const WCHAR* set);
ZWINAPI WCHAR* zwin_wcsupr(WCHAR* s);
ZWINAPI WCHAR* zwin_wcslwr(WCHAR* s);
ZWINAPI WCHAR zwin_towupper(WCHAR c);
ZWINAPI WCHAR zwin_towlower(WCHAR c);
// malloc'd copy (free with free()); null when out of memory or s is null.
ZWINAPI WCHAR* zwin_wcsdup(const WCHAR* s);

// Numbers: leading blanks, an optional sign, digits; stop at the first
// non-digit. LONG/ULONG are 32-bit: out-of-range values are clamped.
ZWINAPI int zwin_wtoi(const WCHAR* s);
ZWINAPI LONG zwin_wtol(const WCHAR* s);
ZWINAPI LONGLONG zwin_wtoi64(const WCHAR* s);
ZWINAPI LONG zwin_wcstol(const WCHAR* s, WCHAR** end, int base);
ZWINAPI ULONG zwin_wcstoul(const WCHAR* s, WCHAR** end, int base);
ZWINAPI LONGLONG zwin_wcstoi64(const WCHAR* s, WCHAR** end, int base);
ZWINAPI ULONGLONG zwin_wcstoui64(const WCHAR* s, WCHAR** end, int base);
// _itow family: radix 2-36, lower-case digits, '-' only in radix 10.
ZWINAPI WCHAR* zwin_itow(int value, WCHAR* buffer, int radix);
ZWINAPI WCHAR* zwin_ltow(LONG value, WCHAR* buffer, int radix);
ZWINAPI WCHAR* zwin_ultow(ULONG value, WCHAR* buffer, int radix);

// ---- Formatter with Windows widths ----
// %d %i %u %x %X %o %c %C %s %S %p %%, flags - 0 + space #, width, precision,
// size prefixes h hh l ll w I I32 I64 z. %ld/%lu/%lx are 32-bit; %I64d and
// %lld 64-bit; %Id/%Iu/%zu pointer-sized. In the W forms %s is UTF-16 and %S
// ANSI; in the A forms the other way round; %hs is always ANSI, %ls and %ws
// always UTF-16. ANSI text goes through the ANSI code page.
//
// wsprintf: at most 1023 characters and a terminator (1024 in all); returns
// the characters stored. No floating point, as on Windows.
ZWINAPI int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
ZWINAPI int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
ZWINAPI int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
ZWINAPI int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

// Bounded forms (count = buffer size in characters). They also take %e %f %g
// %a. The output always ends with a terminator when count > 0; the result is
// the length, or -1 when the text had to be cut. buffer null and count 0:
// the length the whole text needs.
ZWINAPI int zwin_snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
ZWINAPI int zwin_vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args);
ZWINAPI int zwin_snprintf(char* buffer, size_t count, const char* format, ...);
ZWINAPI int zwin_vsnprintf(char* buffer, size_t count, const char* format, va_list args);
// Length the formatted text needs, without the terminator.
ZWINAPI int zwin_scwprintf(const WCHAR* format, ...);
ZWINAPI int zwin_vscwprintf(const WCHAR* format, va_list args);

// ---- Character case and stepping ----
// A pointer whose high bits are 0 carries one character in its low word and
// the answer is that character converted, in the low word.
ZWINAPI LPWSTR CharUpperW(LPWSTR lpsz);
ZWINAPI LPWSTR CharLowerW(LPWSTR lpsz);
ZWINAPI LPSTR CharUpperA(LPSTR lpsz);
ZWINAPI LPSTR CharLowerA(LPSTR lpsz);
ZWINAPI DWORD CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
ZWINAPI DWORD CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
ZWINAPI DWORD CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
ZWINAPI DWORD CharLowerBuffA(LPSTR lpsz, DWORD cchLength);
// Step over whole characters of the ANSI code page (a lead byte and its
// trail byte are one character).
ZWINAPI LPSTR CharNextA(LPCSTR lpsz);
ZWINAPI LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
ZWINAPI LPWSTR CharNextW(LPCWSTR lpsz);
ZWINAPI LPWSTR CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);
