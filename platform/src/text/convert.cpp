// MultiByteToWideChar / WideCharToMultiByte and the code page queries.
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/codepage_table.h"
#include "text/utf.h"
#include "zwin/errors.h"

using zwin_text::CodePageTable;
using zwin_text::kNoChar;

namespace {

// U+FFFD is written in place of an invalid sequence in the UTF-8 and UTF-16 paths when
// MB_ERR_INVALID_CHARS or WC_ERR_INVALID_CHARS is not given.
constexpr char16_t kReplacement = 0xFFFD;
// Table pages write this byte for an unmappable unit unless the caller passes lpDefaultChar;
// GetCPInfo also reports it as DefaultChar, UTF-8 included.
constexpr BYTE kDefaultByte = '?';

// High surrogates are D800-DBFF and low surrogates are DC00-DFFF.
bool IsHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

// Returning 0 serves both the int counts and the BOOL results, since 0 is FALSE.
int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Plain-ASCII runs are the common case (key names, numbers): they are found
// a word at a time, so a text costs one test per word instead of several per
// character.
static_assert(std::endian::native == std::endian::little);

// Count of leading units (bytes or UTF-16 units) below 0x80.
template <typename Unit>
int AsciiRun(const Unit* src, int n) {
  // One 64-bit word holds 8 bytes or 4 UTF-16 units. For units, 0xFF80 in each 16-bit lane catches
  // any unit of 0x80 or above; for example, U+00E9 sets 0x0080 in its lane.
  constexpr int kPerWord = static_cast<int>(8 / sizeof(Unit));
  constexpr uint64_t kHighBits = sizeof(Unit) == 1 ? 0x8080808080808080ull : 0xFF80FF80FF80FF80ull;
  int i = 0;
  for (; n - i >= kPerWord; i += kPerWord) {
    uint64_t word;
    std::memcpy(&word, src + i, 8);
    // A word with a high unit ends the fast loop without advancing i. The unit-by-unit loop after
    // it then finds the exact position inside that word, and also counts the tail that is shorter
    // than a word.
    if (word & kHighBits) break;
  }
  while (i < n && src[i] < 0x80) ++i;
  return i;
}

// The leading ASCII run of a conversion copied as it is: the count of
// characters done (each one unit and one byte). With a buffer, no more than
// it holds; the general loop then goes on from there and reports the rest
// exactly as it would have from the start.
template <typename From, typename To>
int CopyAscii(const From* src, int n, To* dst, int cap) {
  int run = AsciiRun(src, n);
  // With cap 0 (measuring), the whole run is counted and nothing is written. With a short buffer,
  // the run is clipped to cap, so the general loop starts with out == cap and fails on the next
  // character with ERROR_INSUFFICIENT_BUFFER.
  if (cap) {
    if (run > cap) run = cap;
    for (int i = 0; i < run; ++i) dst[i] = static_cast<To>(src[i]);
  }
  return run;
}

// Bytes of a table page to UTF-16. Returns the units written (or needed when
// cap is 0); 0 with *error set on failure.
int TableToWide(const CodePageTable* t, bool strict, const BYTE* src, int n, WCHAR* dst, int cap, DWORD* error) {
  // The copy is taken only when the table says bytes below 0x80 map to themselves; otherwise every
  // byte goes through the tables. The count returned is both units written and bytes read, so it
  // is also the input index.
  int out = t->asciiIdentity ? CopyAscii(src, n, dst, cap) : 0;
  int i = out;
  while (i < n) {
    BYTE b = src[i];
    char16_t u;
    int used = 1;
    if (!t->lead[b]) {
      u = t->single[b];
      if (u == kNoChar) {
        if (strict) return (*error = ERROR_NO_UNICODE_TRANSLATION), 0;
        u = t->unicodeDefault;
      }
    } else if (i + 1 < n && t->pair[b][src[i + 1]] != kNoChar) {
      u = t->pair[b][src[i + 1]];
      used = 2;
    } else {
      if (strict) return (*error = ERROR_NO_UNICODE_TRANSLATION), 0;
      u = t->unicodeDefault;
      // An undefined pair is one character; a lead byte before a control,
      // digit or ASCII punctuation byte stands alone so that byte survives.
      if (i + 1 < n && src[i + 1] >= 0x40) used = 2;
    }
    if (cap) {
      // With a buffer, the call fails on the first unit that does not fit, and the partial output
      // is not reported.
      if (out >= cap) return (*error = ERROR_INSUFFICIENT_BUFFER), 0;
      dst[out] = u;
    }
    ++out;
    i += used;
  }
  return out;
}

int Utf8ToWide(bool strict, const BYTE* src, int n, WCHAR* dst, int cap, DWORD* error) {
  int out = CopyAscii(src, n, dst, cap);
  int i = out;
  while (i < n) {
    size_t used;
    // The loop advances by the decoder's `used` count, also after an invalid sequence.
    int32_t cp = zwin_text::DecodeUtf8(src + i, static_cast<size_t>(n - i), &used);
    if (cp < 0) {
      if (strict) return (*error = ERROR_NO_UNICODE_TRANSLATION), 0;
      cp = kReplacement;
    }
    char16_t units[2];
    int count = static_cast<int>(zwin_text::EncodeUtf16(static_cast<char32_t>(cp), units));
    if (cap) {
      // The whole pair of units must fit, so a surrogate pair is never split at the buffer end.
      if (out + count > cap) return (*error = ERROR_INSUFFICIENT_BUFFER), 0;
      std::memcpy(dst + out, units, count * sizeof(char16_t));
    }
    out += count;
    i += static_cast<int>(used);
  }
  return out;
}

int WideToTable(const CodePageTable* t, const WCHAR* src, int n, BYTE* dst, int cap, const BYTE* def, int defLen,
                BOOL* usedDefault, DWORD* error) {
  // No strict mode here: every unmappable unit takes the default bytes and sets *usedDefault. The
  // reverse table is indexed directly by the unit.
  const uint16_t* rev = t->fromUnicode;
  int out = t->asciiIdentity ? CopyAscii(src, n, dst, cap) : 0;
  int i = out;
  while (i < n) {
    char16_t u = src[i];
    int used = 1;
    uint16_t code;
    bool mapped;
    if (IsHigh(u) || IsLow(u)) {
      // No page of the stand-in has characters outside the BMP; a pair is one
      // unmappable character.
      if (IsHigh(u) && i + 1 < n && IsLow(src[i + 1])) used = 2;
      mapped = false;
      code = 0;
    } else {
      code = rev[u];
      // A 0 entry means unmapped, except for U+0000, which maps to byte 0.
      mapped = code != 0 || u == 0;
    }
    int len;
    BYTE bytes[2];
    if (mapped) {
      // Codes above 0xFF are double-byte, with the lead byte in the high half; for example, 0x8140
      // is written as 0x81 then 0x40.
      if (code > 0xFF) {
        bytes[0] = static_cast<BYTE>(code >> 8);
        bytes[1] = static_cast<BYTE>(code);
        len = 2;
      } else {
        bytes[0] = static_cast<BYTE>(code);
        len = 1;
      }
    } else {
      if (usedDefault) *usedDefault = TRUE;
      std::memcpy(bytes, def, defLen);
      len = defLen;
    }
    if (cap) {
      if (out + len > cap) return (*error = ERROR_INSUFFICIENT_BUFFER), 0;
      std::memcpy(dst + out, bytes, len);
    }
    out += len;
    i += used;
  }
  return out;
}

// A lone surrogate either fails with the strict flag or becomes U+FFFD, which is three bytes in
// UTF-8.
int WideToUtf8(bool strict, const WCHAR* src, int n, BYTE* dst, int cap, DWORD* error) {
  int out = CopyAscii(src, n, dst, cap);
  int i = out;
  while (i < n) {
    size_t used;
    int32_t cp = zwin_text::DecodeUtf16(src + i, static_cast<size_t>(n - i), &used);
    if (cp < 0) {
      if (strict) return (*error = ERROR_NO_UNICODE_TRANSLATION), 0;
      cp = kReplacement;
    }
    BYTE bytes[4];
    int len = static_cast<int>(zwin_text::EncodeUtf8(static_cast<char32_t>(cp), bytes));
    if (cap) {
      if (out + len > cap) return (*error = ERROR_INSUFFICIENT_BUFFER), 0;
      std::memcpy(dst + out, bytes, len);
    }
    out += len;
    i += static_cast<int>(used);
  }
  return out;
}

}  // namespace

ZWINAPI int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                LPWSTR lpWideCharStr, int cchWideChar) {
  // Only an exact match of the buffer and source addresses is caught here, not partial overlap.
  // cchWideChar 0 means measuring with no buffer.
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr) ||
      (cchWideChar > 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr)))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = zwin_text::ResolveCodePage(CodePage);
  // t is null both for UTF-8 and for an unknown page; the next test tells them apart.
  const CodePageTable* t = cp == CP_UTF8 ? nullptr : zwin_text::TableOf(cp);
  if (cp != CP_UTF8 && !t) return Fail(ERROR_INVALID_PARAMETER);
  if (cp == CP_UTF8) {
    // UTF-8 accepts only MB_ERR_INVALID_CHARS. Table pages also accept MB_PRECOMPOSED and
    // MB_USEGLYPHCHARS, which the conversion does not read.
    if (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
  } else {
    const DWORD known = MB_PRECOMPOSED | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    if (dwFlags & ~known) return Fail(ERROR_INVALID_FLAGS);  // MB_COMPOSITE is not offered
  }
  // With -1 the terminator is converted too, so the result counts it; for example, "ab" gives n =
  // 3 and a result of 3.
  int n = cbMultiByte == -1 ? static_cast<int>(std::strlen(lpMultiByteStr)) + 1 : cbMultiByte;
  bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
  const BYTE* src = reinterpret_cast<const BYTE*>(lpMultiByteStr);
  DWORD error = 0;
  int r = t ? TableToWide(t, strict, src, n, lpWideCharStr, cchWideChar, &error)
            : Utf8ToWide(strict, src, n, lpWideCharStr, cchWideChar, &error);
  // When error is set, r is 0; Fail stores the code as the last error.
  if (error) return Fail(error);
  return r;
}

ZWINAPI int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr) ||
      (cbMultiByte > 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr)))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = zwin_text::ResolveCodePage(CodePage);
  const CodePageTable* t = cp == CP_UTF8 ? nullptr : zwin_text::TableOf(cp);
  if (cp != CP_UTF8 && !t) return Fail(ERROR_INVALID_PARAMETER);
  int n = cchWideChar;
  // The -1 case counts through the null unit, inclusive, the same way as the multibyte side.
  if (n == -1) {
    n = 0;
    while (lpWideCharStr[n]) ++n;
    ++n;
  }
  BYTE* dst = reinterpret_cast<BYTE*>(lpMultiByteStr);
  DWORD error = 0;
  int r;
  if (cp == CP_UTF8) {
    if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
    // UTF-8 has no default character, so both default arguments must be null.
    if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
    r = WideToUtf8((dwFlags & WC_ERR_INVALID_CHARS) != 0, lpWideCharStr, n, dst, cbMultiByte, &error);
  } else {
    // These flags pass validation, but the conversion below reads none of them; only lpDefaultChar
    // changes the output.
    const DWORD known = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
    if (dwFlags & ~known) return Fail(ERROR_INVALID_FLAGS);
    BYTE def[2] = {kDefaultByte, 0};
    int defLen = 1;
    if (lpDefaultChar) {
      def[0] = static_cast<BYTE>(lpDefaultChar[0]);
      // A second default byte is taken only after a lead byte of the page and only if it is
      // nonzero; for example, 0x81 0x40 gives a two-byte default, while 0x81 0x00 gives just 0x81.
      if (t->lead[def[0]] && lpDefaultChar[1] != 0) {
        def[1] = static_cast<BYTE>(lpDefaultChar[1]);
        defLen = 2;
      }
    }
    // The flag is cleared first, so TRUE afterwards means at least one unit was replaced.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    r = WideToTable(t, lpWideCharStr, n, dst, cbMultiByte, def, defLen, lpUsedDefaultChar, &error);
  }
  if (error) return Fail(error);
  return r;
}

ZWINAPI BOOL IsValidCodePage(UINT CodePage) {
  // The pseudo-page numbers are rejected here, even though the conversion functions resolve them.
  if (CodePage == CP_ACP || CodePage == CP_OEMCP || CodePage == CP_MACCP || CodePage == CP_THREAD_ACP) return FALSE;
  return zwin_text::IsKnownCodePage(CodePage) ? TRUE : FALSE;
}

ZWINAPI BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
  if (!lpCPInfo) return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = zwin_text::ResolveCodePage(CodePage);
  const CodePageTable* t = cp == CP_UTF8 ? nullptr : zwin_text::TableOf(cp);
  if (cp != CP_UTF8 && !t) return Fail(ERROR_INVALID_PARAMETER);
  // Zeroing leaves the unused LeadByte entries 0, which ends the list of ranges.
  std::memset(lpCPInfo, 0, sizeof(*lpCPInfo));
  lpCPInfo->DefaultChar[0] = kDefaultByte;
  if (!t) {
    // UTF-8 reports four-byte characters and no lead-byte ranges.
    lpCPInfo->MaxCharSize = 4;
    return TRUE;
  }
  lpCPInfo->MaxCharSize = t->maxCharSize;
  int k = 0;
  // Lead bytes are stored as inclusive first/last pairs; for example, leads 0x81-0x9F and
  // 0xE0-0xFC give {0x81,0x9F,0xE0,0xFC,0,...}. The loop stops before a pair would reach the final
  // entry, so that entry stays zero.
  for (int b = 1; b < 256 && k + 1 < MAX_LEADBYTES - 1;) {
    if (!t->lead[b]) {
      ++b;
      continue;
    }
    int first = b;
    while (b < 256 && t->lead[b]) ++b;
    lpCPInfo->LeadByte[k++] = static_cast<BYTE>(first);
    lpCPInfo->LeadByte[k++] = static_cast<BYTE>(b - 1);
  }
  return TRUE;
}

ZWINAPI BOOL IsDBCSLeadByte(BYTE TestChar) {
  // This follows the ANSI page; when that page is UTF-8 or unknown, the result is FALSE and no
  // error is set.
  const CodePageTable* t = zwin_text::AnsiTable();
  return t && t->lead[TestChar] ? TRUE : FALSE;
}

ZWINAPI BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  UINT cp = zwin_text::ResolveCodePage(CodePage);
  // UTF-8 gives FALSE with no error, while an unknown page fails with ERROR_INVALID_PARAMETER.
  if (cp == CP_UTF8) return FALSE;
  const CodePageTable* t = zwin_text::TableOf(cp);
  if (!t) return Fail(ERROR_INVALID_PARAMETER);
  return t->lead[TestChar] ? TRUE : FALSE;
}
