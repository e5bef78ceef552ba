// lstr* functions and the C-runtime style helpers on WCHAR.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/casemap.h"
#include "zwin/codepage.h"
#include "zwin/text.h"

using zwin_text::LowerUnit;
using zwin_text::UpperUnit;

namespace {

// Collapses a difference to -1, 0 or 1, so callers return only those three values.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Windows-like order: without case first, then lower case before upper case.
int CompareW(const WCHAR* a, const WCHAR* b, bool ignoreCase) {
  // A null string sorts before any non-null one and two nulls are equal, so lstrcmpW(nullptr, L"")
  // is -1.
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  // The folded units decide first; tie only records the first place where the units differ by case
  // alone, and it counts only after the whole strings fold equal. For "ab" against "aB", at index
  // 1 x is 'b', already its own folded form, so tie is -1 and "ab" sorts first unless ignoreCase.
  int tie = 0;
  for (size_t i = 0;; ++i) {
    WCHAR x = a[i], y = b[i];
    WCHAR fx = LowerUnit(x), fy = LowerUnit(y);
    if (fx != fy) return fx < fy ? -1 : 1;
    if (x == 0) break;
    // When neither unit equals its own folded form, the raw unit values break the tie.
    if (!tie && x != y) tie = (x == fx) ? -1 : (y == fy ? 1 : Sign(static_cast<int>(x) - static_cast<int>(y)));
  }
  return ignoreCase ? 0 : tie;
}

// Passing -1 as the length makes the count include the terminator, so the result carries its own
// trailing zero. On failure the string is empty, and CompareW then sees an empty string.
std::u16string AnsiToWide(const char* s) {
  std::u16string out;
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
  return out;
}

int CompareA(const char* a, const char* b, bool ignoreCase) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  // Both sides go through UTF-16 in the ANSI code page, so byte strings order exactly as their
  // wide forms do under CompareW.
  std::u16string wa = AnsiToWide(a), wb = AnsiToWide(b);
  return CompareW(wa.c_str(), wb.c_str(), ignoreCase);
}

// Space plus tab, line feed, vertical tab, form feed and carriage return (units 9 to 13).
bool IsBlank(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Gives a unit's value for bases up to 36; 99 means no digit, so the test DigitValue(c) < base
// fails for every allowed base.
int DigitValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  if (c >= 0xFF10 && c <= 0xFF19) return c - 0xFF10;  // full-width digits, as the C runtime reads them
  return 99;
}

// Reads sign and digits; *magnitude saturates at ULLONG_MAX. Returns false
// when there are no digits (then *end is s).
bool ParseNumber(const WCHAR* s, WCHAR** end, int base, bool* negative, unsigned long long* magnitude,
                 bool* overflow) {
  const WCHAR* p = s;
  *negative = false;
  *magnitude = 0;
  *overflow = false;
  // A null string or a base outside 0 and 2..36 parses nothing and leaves *end at s.
  if (!s || (base != 0 && (base < 2 || base > 36))) {
    if (end) *end = const_cast<WCHAR*>(s);
    return false;
  }
  while (IsBlank(*p)) ++p;
  // At most one sign is taken: "+-5" stops at the '-', finds no digits and returns false.
  if (*p == u'-' || *p == u'+') *negative = *p++ == u'-';
  // The 0x prefix is taken only if a hex digit follows it. With base 0 and "0xg", base becomes 8,
  // the lone "0" is read and *end points at the 'x'.
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // Otherwise base 0 picks octal for a leading zero and decimal for anything else.
    base = p[0] == u'0' ? 8 : 10;
  }
  const WCHAR* digits = p;
  unsigned long long v = 0;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    // Multiplying first would wrap, so the bound is checked by division. In base 10 with v =
    // 1844674407370955161 and d = 6, (ULLONG_MAX - 6) / 10 is 1844674407370955160; v is larger, so
    // the value pins to ULLONG_MAX. With d = 5 it just fits.
    if (v > (ULLONG_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) {
      *overflow = true;
      v = ULLONG_MAX;
    } else if (!*overflow) {
      v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
  }
  // Blanks or a sign with no digits after them count as no number, and *end goes back to the very
  // start.
  if (p == digits) {
    if (end) *end = const_cast<WCHAR*>(s);
    return false;
  }
  if (end) *end = const_cast<WCHAR*>(p);
  *magnitude = v;
  return true;
}

long long ToSigned(const WCHAR* s, WCHAR** end, int base, long long lo, long long hi) {
  bool neg, over;
  unsigned long long m;
  if (!ParseNumber(s, end, base, &neg, &m, &over)) return 0;
  // Out-of-range values clamp to lo or hi, and text with no number gives 0. The negative side
  // reaches one past hi: with hi = INT32_MAX, "-2147483648" gives m = hi + 1 and returns lo
  // exactly, and "-2147483649" also clamps to lo.
  if (neg) {
    if (over || m > static_cast<unsigned long long>(hi) + 1) return lo;
    return m == static_cast<unsigned long long>(hi) + 1 ? lo : -static_cast<long long>(m);
  }
  if (over || m > static_cast<unsigned long long>(hi)) return hi;
  return static_cast<long long>(m);
}

unsigned long long ToUnsigned(const WCHAR* s, WCHAR** end, int base, unsigned long long hi) {
  bool neg, over;
  unsigned long long m;
  if (!ParseNumber(s, end, base, &neg, &m, &over)) return 0;
  if (over || m > hi) return hi;
  // Magnitudes above hi clamp to hi. A minus sign negates in two's complement within hi's width,
  // so "-1" with hi = UINT32_MAX gives 0xFFFFFFFF.
  return neg ? (0 - m) & hi : m;
}

// Digits (letters a-z above 9) are gathered least significant first in tmp and copied back
// reversed, after a '-' when negative is set. The do loop makes 0 print as "0". buffer needs room
// for up to 64 digits, a sign and the terminator. A bad radix leaves an empty string.
WCHAR* ToText(unsigned long long v, bool negative, WCHAR* buffer, int radix) {
  if (!buffer) return buffer;
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  WCHAR tmp[72];
  int n = 0;
  do {
    unsigned d = static_cast<unsigned>(v % static_cast<unsigned>(radix));
    tmp[n++] = static_cast<WCHAR>(d < 10 ? u'0' + d : u'a' + d - 10);
    v /= static_cast<unsigned>(radix);
  } while (v);
  WCHAR* p = buffer;
  if (negative) *p++ = u'-';
  while (n) *p++ = tmp[--n];
  *p = 0;
  return buffer;
}

}  // namespace

// Null counts as length 0 instead of being read.
ZWINAPI int lstrlenW(LPCWSTR s) { return s ? static_cast<int>(zwin_wcslen(s)) : 0; }
ZWINAPI int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

// A null on either side copies nothing and returns null.
ZWINAPI LPWSTR lstrcpyW(LPWSTR d, LPCWSTR s) { return d && s ? zwin_wcscpy(d, s) : nullptr; }
ZWINAPI LPSTR lstrcpyA(LPSTR d, LPCSTR s) { return d && s ? std::strcpy(d, s) : nullptr; }

// Copies at most n - 1 units and always terminates when n > 0, so n = 4 with "hello" gives "hel".
// An n of 0 or less writes nothing.
ZWINAPI LPWSTR lstrcpynW(LPWSTR d, LPCWSTR s, int n) {
  if (!d || !s) return nullptr;
  int i = 0;
  for (; i + 1 < n && s[i]; ++i) d[i] = s[i];
  if (n > 0) d[i] = 0;
  return d;
}

ZWINAPI LPSTR lstrcpynA(LPSTR d, LPCSTR s, int n) {
  if (!d || !s) return nullptr;
  int i = 0;
  for (; i + 1 < n && s[i]; ++i) d[i] = s[i];
  if (n > 0) d[i] = 0;
  return d;
}

ZWINAPI LPWSTR lstrcatW(LPWSTR d, LPCWSTR s) { return d && s ? zwin_wcscat(d, s) : nullptr; }
ZWINAPI LPSTR lstrcatA(LPSTR d, LPCSTR s) { return d && s ? std::strcat(d, s) : nullptr; }

// The A forms compare converted copies in the same order as the W forms.
ZWINAPI int lstrcmpW(LPCWSTR a, LPCWSTR b) { return CompareW(a, b, false); }
ZWINAPI int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return CompareW(a, b, true); }
ZWINAPI int lstrcmpA(LPCSTR a, LPCSTR b) { return CompareA(a, b, false); }
ZWINAPI int lstrcmpiA(LPCSTR a, LPCSTR b) { return CompareA(a, b, true); }

ZWINAPI size_t zwin_wcslen(const WCHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

ZWINAPI size_t zwin_wcsnlen(const WCHAR* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

ZWINAPI WCHAR* zwin_wcscpy(WCHAR* dst, const WCHAR* src) {
  size_t i = 0;
  while ((dst[i] = src[i]) != 0) ++i;
  return dst;
}

// Fills the rest of count with zeros. When src has count or more units, no terminator is written.
ZWINAPI WCHAR* zwin_wcsncpy(WCHAR* dst, const WCHAR* src, size_t count) {
  size_t i = 0;
  for (; i < count && src[i]; ++i) dst[i] = src[i];
  for (; i < count; ++i) dst[i] = 0;
  return dst;
}

ZWINAPI WCHAR* zwin_wcscat(WCHAR* dst, const WCHAR* src) {
  zwin_wcscpy(dst + zwin_wcslen(dst), src);
  return dst;
}

// Appends at most count units and always adds a terminator, so dst needs room for its length plus
// count + 1.
ZWINAPI WCHAR* zwin_wcsncat(WCHAR* dst, const WCHAR* src, size_t count) {
  WCHAR* p = dst + zwin_wcslen(dst);
  size_t i = 0;
  for (; i < count && src[i]; ++i) p[i] = src[i];
  p[i] = 0;
  return dst;
}

// SIZE_MAX works as no limit, because the loop ends at the first shared terminator.
ZWINAPI int zwin_wcscmp(const WCHAR* a, const WCHAR* b) { return zwin_wcsncmp(a, b, SIZE_MAX); }

// Compares raw unit values with no case folding.
ZWINAPI int zwin_wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) break;
  }
  return 0;
}

ZWINAPI int zwin_wcsicmp(const WCHAR* a, const WCHAR* b) { return zwin_wcsnicmp(a, b, SIZE_MAX); }

// Units are compared in their LowerUnit forms only, with no tie-break by case as in CompareW.
ZWINAPI int zwin_wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    WCHAR x = LowerUnit(a[i]), y = LowerUnit(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

ZWINAPI WCHAR* zwin_wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    // Equality is tested before the end, so searching for 0 returns the terminator's address.
    if (*s == c) return const_cast<WCHAR*>(s);
    if (!*s) return nullptr;
  }
}

ZWINAPI WCHAR* zwin_wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    // Keeps the last match; as in zwin_wcschr, 0 finds the terminator.
    if (*s == c) found = s;
    if (!*s) return const_cast<WCHAR*>(found);
  }
}

ZWINAPI WCHAR* zwin_wcsstr(const WCHAR* s, const WCHAR* find) {
  // An empty pattern matches at the start of s.
  if (!*find) return const_cast<WCHAR*>(s);
  // Tries each start in turn; a failed partial match starts again one unit later.
  for (; *s; ++s) {
    size_t i = 0;
    while (find[i] && s[i] == find[i]) ++i;
    if (!find[i]) return const_cast<WCHAR*>(s);
  }
  return nullptr;
}

// An empty set finds nothing.
ZWINAPI WCHAR* zwin_wcspbrk(const WCHAR* s, const WCHAR* set) {
  for (; *s; ++s)
    for (const WCHAR* k = set; *k; ++k)
      if (*s == *k) return const_cast<WCHAR*>(s);
  return nullptr;
}

// Length of the leading run made only of units in set.
ZWINAPI size_t zwin_wcsspn(const WCHAR* s, const WCHAR* set) {
  size_t n = 0;
  for (; s[n]; ++n) {
    const WCHAR* k = set;
    while (*k && *k != s[n]) ++k;
    if (!*k) break;
  }
  return n;
}

// Length of the leading run holding no unit of set, or the whole length if none occurs.
ZWINAPI size_t zwin_wcscspn(const WCHAR* s, const WCHAR* set) {
  size_t n = 0;
  for (; s[n]; ++n) {
    const WCHAR* k = set;
    while (*k && *k != s[n]) ++k;
    if (*k) break;
  }
  return n;
}

ZWINAPI WCHAR* zwin_wcsupr(WCHAR* s) {
  for (WCHAR* p = s; *p; ++p) *p = UpperUnit(*p);
  return s;
}

ZWINAPI WCHAR* zwin_wcslwr(WCHAR* s) {
  for (WCHAR* p = s; *p; ++p) *p = LowerUnit(*p);
  return s;
}

ZWINAPI WCHAR zwin_towupper(WCHAR c) { return UpperUnit(c); }
ZWINAPI WCHAR zwin_towlower(WCHAR c) { return LowerUnit(c); }

// The copy comes from malloc, so it is released with free. Null comes back for a null source or a
// failed allocation.
ZWINAPI WCHAR* zwin_wcsdup(const WCHAR* s) {
  if (!s) return nullptr;
  size_t bytes = (zwin_wcslen(s) + 1) * sizeof(WCHAR);
  auto* d = static_cast<WCHAR*>(std::malloc(bytes));
  if (d) std::memcpy(d, s, bytes);
  return d;
}

// Decimal only and clamped to the int range; text with no number gives 0.
ZWINAPI int zwin_wtoi(const WCHAR* s) { return static_cast<int>(ToSigned(s, nullptr, 10, INT_MIN, INT_MAX)); }
ZWINAPI LONG zwin_wtol(const WCHAR* s) { return static_cast<LONG>(ToSigned(s, nullptr, 10, INT32_MIN, INT32_MAX)); }
ZWINAPI LONGLONG zwin_wtoi64(const WCHAR* s) { return ToSigned(s, nullptr, 10, LLONG_MIN, LLONG_MAX); }

ZWINAPI LONG zwin_wcstol(const WCHAR* s, WCHAR** end, int base) {
  return static_cast<LONG>(ToSigned(s, end, base, INT32_MIN, INT32_MAX));
}

// Clamped to 32 bits; a leading minus wraps within them as in ToUnsigned.
ZWINAPI ULONG zwin_wcstoul(const WCHAR* s, WCHAR** end, int base) {
  return static_cast<ULONG>(ToUnsigned(s, end, base, UINT32_MAX));
}

ZWINAPI LONGLONG zwin_wcstoi64(const WCHAR* s, WCHAR** end, int base) { return ToSigned(s, end, base, LLONG_MIN, LLONG_MAX); }

ZWINAPI ULONGLONG zwin_wcstoui64(const WCHAR* s, WCHAR** end, int base) { return ToUnsigned(s, end, base, ULLONG_MAX); }

// Only radix 10 writes a minus sign; other radices print the 32-bit pattern, so -1 in radix 16 is
// "ffffffff". Negating through unsigned long long keeps INT_MIN whole, with magnitude 2147483648.
ZWINAPI WCHAR* zwin_itow(int value, WCHAR* buffer, int radix) {
  if (radix == 10 && value < 0) return ToText(0ULL - static_cast<unsigned long long>(static_cast<long long>(value)), true, buffer, radix);
  return ToText(static_cast<unsigned>(value), false, buffer, radix);
}

ZWINAPI WCHAR* zwin_ltow(LONG value, WCHAR* buffer, int radix) { return zwin_itow(value, buffer, radix); }

// Never signed: the value prints as it is in any radix.
ZWINAPI WCHAR* zwin_ultow(ULONG value, WCHAR* buffer, int radix) { return ToText(value, false, buffer, radix); }
