// Character case conversion and stepping through ANSI text.
#include "text/casemap.h"
#include "text/codepage_table.h"
#include "zwin/text.h"

using zwin_text::CodePageTable;

namespace {

// A pointer whose value fits in 16 bits is taken as a character passed by value, not as a string
// address.
bool IsCharacterArgument(const void* p) { return (reinterpret_cast<UINT_PTR>(p) >> 16) == 0; }

template <bool Upper>
LPWSTR CaseW(LPWSTR s) {
  if (IsCharacterArgument(s)) {
    // The character is returned in the pointer value itself, and no memory is read or written.
    auto c = static_cast<WCHAR>(reinterpret_cast<UINT_PTR>(s) & 0xFFFF);
    c = Upper ? zwin_text::UpperUnit(c) : zwin_text::LowerUnit(c);
    return reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c));
  }
  // The string is converted in place up to its terminator. Surrogate pairs are mapped one unit at
  // a time, so they keep their case.
  for (WCHAR* p = s; *p; ++p) *p = Upper ? zwin_text::UpperUnit(*p) : zwin_text::LowerUnit(*p);
  return s;
}

template <bool Upper>
DWORD CaseBuffW(LPWSTR s, DWORD n) {
  // A null buffer returns 0. Otherwise exactly n units are converted, embedded zeros included, and
  // n is returned.
  if (!s) return 0;
  for (DWORD i = 0; i < n; ++i) s[i] = Upper ? zwin_text::UpperUnit(s[i]) : zwin_text::LowerUnit(s[i]);
  return n;
}

// Single bytes only: the second byte of a double-byte character is skipped,
// never changed.
template <bool Upper>
void CaseBytes(const CodePageTable* t, BYTE* p, size_t n, bool toTerminator) {
  // With toTerminator the loop ends at the NUL and n is ignored. Otherwise it ends after n bytes.
  for (size_t i = 0; toTerminator ? p[i] != 0 : i < n; ++i) {
    BYTE b = p[i];
    // Without an ANSI table, only ASCII bytes change case. Bytes 0x80 and above are left as they
    // are.
    if (!t) {
      if (b < 0x80) p[i] = static_cast<BYTE>(Upper ? zwin_text::UpperUnit(b) : zwin_text::LowerUnit(b));
      continue;
    }
    if (t->lead[b]) {
      // A lead byte at the very end, before the NUL or the n limit, stops the loop and stays
      // unchanged.
      if (toTerminator ? p[i + 1] == 0 : i + 1 >= n) break;
      ++i;
      continue;
    }
    p[i] = Upper ? t->upper[b] : t->lower[b];
  }
}

template <bool Upper>
LPSTR CaseA(LPSTR s) {
  const CodePageTable* t = zwin_text::AnsiTable();
  if (IsCharacterArgument(s)) {
    // A single byte passed by value goes straight through the table, with no check for a lead
    // byte.
    auto b = static_cast<BYTE>(reinterpret_cast<UINT_PTR>(s) & 0xFF);
    if (t)
      b = Upper ? t->upper[b] : t->lower[b];
    else if (b < 0x80)
      b = static_cast<BYTE>(Upper ? zwin_text::UpperUnit(b) : zwin_text::LowerUnit(b));
    return reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(b));
  }
  CaseBytes<Upper>(t, reinterpret_cast<BYTE*>(s), 0, true);
  return s;
}

template <bool Upper>
DWORD CaseBuffA(LPSTR s, DWORD n) {
  if (!s) return 0;
  CaseBytes<Upper>(zwin_text::AnsiTable(), reinterpret_cast<BYTE*>(s), n, false);
  return n;
}

bool IsLead(const CodePageTable* t, char c) { return t && t->lead[static_cast<BYTE>(c)]; }

}  // namespace

ZWINAPI LPWSTR CharUpperW(LPWSTR lpsz) { return CaseW<true>(lpsz); }
ZWINAPI LPWSTR CharLowerW(LPWSTR lpsz) { return CaseW<false>(lpsz); }
ZWINAPI LPSTR CharUpperA(LPSTR lpsz) { return CaseA<true>(lpsz); }
ZWINAPI LPSTR CharLowerA(LPSTR lpsz) { return CaseA<false>(lpsz); }
ZWINAPI DWORD CharUpperBuffW(LPWSTR lpsz, DWORD n) { return CaseBuffW<true>(lpsz, n); }
ZWINAPI DWORD CharLowerBuffW(LPWSTR lpsz, DWORD n) { return CaseBuffW<false>(lpsz, n); }
ZWINAPI DWORD CharUpperBuffA(LPSTR lpsz, DWORD n) { return CaseBuffA<true>(lpsz, n); }
ZWINAPI DWORD CharLowerBuffA(LPSTR lpsz, DWORD n) { return CaseBuffA<false>(lpsz, n); }

ZWINAPI LPSTR CharNextA(LPCSTR lpsz) {
  if (!lpsz || !*lpsz) return const_cast<LPSTR>(lpsz);
  // A lead byte followed by the terminator steps only one byte, so the result never passes the
  // NUL.
  if (IsLead(zwin_text::AnsiTable(), *lpsz) && lpsz[1]) return const_cast<LPSTR>(lpsz + 2);
  return const_cast<LPSTR>(lpsz + 1);
}

ZWINAPI LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
  if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart) return const_cast<LPSTR>(lpszStart);
  const CodePageTable* t = zwin_text::AnsiTable();
  // Walk from the start: only that tells a trail byte from a lead byte.
  LPCSTR p = lpszStart;
  for (;;) {
    // A lead byte just before lpszCurrent counts as one byte. Example: bytes lead, trail, 'x' with
    // lpszCurrent at 'x' returns the lead byte's address, since the step from it is 2 and reaches
    // 'x'.
    LPCSTR next = p + ((IsLead(t, *p) && p + 1 < lpszCurrent) ? 2 : 1);
    if (next >= lpszCurrent) return const_cast<LPSTR>(p);
    p = next;
  }
}

ZWINAPI LPWSTR CharNextW(LPCWSTR lpsz) {
  if (!lpsz || !*lpsz) return const_cast<LPWSTR>(lpsz);
  return const_cast<LPWSTR>(lpsz + 1);
}

// Each step is one UTF-16 unit, so a surrogate pair takes two steps.
ZWINAPI LPWSTR CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
  if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart) return const_cast<LPWSTR>(lpszStart);
  return const_cast<LPWSTR>(lpszCurrent - 1);
}
