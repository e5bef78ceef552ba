// MultiByteToWideChar / WideCharToMultiByte and the code page queries.
#include <cstring>

#include "text/codepage_table.h"
#include "zwin/errors.h"

using zwin_text::CodePageTable;
using zwin_text::kNoChar;

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr BYTE kDefaultByte = '?';

bool IsHigh(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Bytes of a table page to UTF-16. Returns the units written (or needed when
// cap is 0); 0 with *error set on failure.
int TableToWide(const CodePageTable* t, bool strict, const BYTE* src, int n, WCHAR* dst, int cap, DWORD* error) {
  int out = 0;
  int i = 0;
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
      if (out >= cap) return (*error = ERROR_INSUFFICIENT_BUFFER), 0;
      dst[out] = u;
    }
    ++out;
    i += used;
  }
  return out;
}

bool Cont(BYTE b) { return (b & 0xC0) == 0x80; }

// One UTF-8 character at src (n > 0 bytes left): its code point, or -1 for an
// ill-formed sequence; *used is the sequence's length or its longest valid
// prefix (at least 1), so each ill-formed part gives one replacement.
int32_t DecodeUtf8(const BYTE* s, int n, int* used) {
  BYTE b0 = s[0];
  *used = 1;
  if (b0 < 0x80) return b0;
  int len;
  BYTE lo = 0x80, hi = 0xBF;
  int32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < len; ++k) {
    if (k >= n) return -1;
    BYTE c = s[k];
    if (k == 1 ? (c < lo || c > hi) : !Cont(c)) return -1;
    cp = (cp << 6) | (c & 0x3F);
    *used = k + 1;
  }
  return cp;
}

int Utf8ToWide(bool strict, const BYTE* src, int n, WCHAR* dst, int cap, DWORD* error) {
  int out = 0;
  int i = 0;
  while (i < n) {
    int used;
    int32_t cp = DecodeUtf8(src + i, n - i, &used);
    if (cp < 0) {
      if (strict) return (*error = ERROR_NO_UNICODE_TRANSLATION), 0;
      cp = kReplacement;
    }
    int units = cp >= 0x10000 ? 2 : 1;
    if (cap) {
      if (out + units > cap) return (*error = ERROR_INSUFFICIENT_BUFFER), 0;
      if (units == 2) {
        dst[out] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        dst[out + 1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        dst[out] = static_cast<char16_t>(cp);
      }
    }
    out += units;
    i += used;
  }
  return out;
}

int WideToTable(const CodePageTable* t, const WCHAR* src, int n, BYTE* dst, int cap, const BYTE* def, int defLen,
                BOOL* usedDefault, DWORD* error) {
  const uint16_t* rev = t->fromUnicode;
  int out = 0;
  int i = 0;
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
      mapped = code != 0 || u == 0;
    }
    int len;
    BYTE bytes[2];
    if (mapped) {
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

int WideToUtf8(bool strict, const WCHAR* src, int n, BYTE* dst, int cap, DWORD* error) {
  int out = 0;
  int i = 0;
  while (i < n) {
    uint32_t cp = src[i];
    int used = 1;
    if (IsHigh(src[i]) && i + 1 < n && IsLow(src[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      used = 2;
    } else if (IsHigh(src[i]) || IsLow(src[i])) {
      if (strict) return (*error = ERROR_NO_UNICODE_TRANSLATION), 0;
      cp = kReplacement;
    }
    BYTE bytes[4];
    int len;
    if (cp < 0x80) {
      bytes[0] = static_cast<BYTE>(cp);
      len = 1;
    } else if (cp < 0x800) {
      bytes[0] = static_cast<BYTE>(0xC0 | (cp >> 6));
      bytes[1] = static_cast<BYTE>(0x80 | (cp & 0x3F));
      len = 2;
    } else if (cp < 0x10000) {
      bytes[0] = static_cast<BYTE>(0xE0 | (cp >> 12));
      bytes[1] = static_cast<BYTE>(0x80 | ((cp >> 6) & 0x3F));
      bytes[2] = static_cast<BYTE>(0x80 | (cp & 0x3F));
      len = 3;
    } else {
      bytes[0] = static_cast<BYTE>(0xF0 | (cp >> 18));
      bytes[1] = static_cast<BYTE>(0x80 | ((cp >> 12) & 0x3F));
      bytes[2] = static_cast<BYTE>(0x80 | ((cp >> 6) & 0x3F));
      bytes[3] = static_cast<BYTE>(0x80 | (cp & 0x3F));
      len = 4;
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

}  // namespace

ZWINAPI int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                LPWSTR lpWideCharStr, int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr) ||
      (cchWideChar > 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr)))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = zwin_text::ResolveCodePage(CodePage);
  const CodePageTable* t = cp == CP_UTF8 ? nullptr : zwin_text::TableOf(cp);
  if (cp != CP_UTF8 && !t) return Fail(ERROR_INVALID_PARAMETER);
  if (cp == CP_UTF8) {
    if (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
  } else {
    const DWORD known = MB_PRECOMPOSED | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    if (dwFlags & ~known) return Fail(ERROR_INVALID_FLAGS);  // MB_COMPOSITE is not offered
  }
  int n = cbMultiByte == -1 ? static_cast<int>(std::strlen(lpMultiByteStr)) + 1 : cbMultiByte;
  bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
  const BYTE* src = reinterpret_cast<const BYTE*>(lpMultiByteStr);
  DWORD error = 0;
  int r = t ? TableToWide(t, strict, src, n, lpWideCharStr, cchWideChar, &error)
            : Utf8ToWide(strict, src, n, lpWideCharStr, cchWideChar, &error);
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
    if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
    r = WideToUtf8((dwFlags & WC_ERR_INVALID_CHARS) != 0, lpWideCharStr, n, dst, cbMultiByte, &error);
  } else {
    const DWORD known = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
    if (dwFlags & ~known) return Fail(ERROR_INVALID_FLAGS);
    BYTE def[2] = {kDefaultByte, 0};
    int defLen = 1;
    if (lpDefaultChar) {
      def[0] = static_cast<BYTE>(lpDefaultChar[0]);
      if (t->lead[def[0]] && lpDefaultChar[1] != 0) {
        def[1] = static_cast<BYTE>(lpDefaultChar[1]);
        defLen = 2;
      }
    }
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    r = WideToTable(t, lpWideCharStr, n, dst, cbMultiByte, def, defLen, lpUsedDefaultChar, &error);
  }
  if (error) return Fail(error);
  return r;
}

ZWINAPI BOOL IsValidCodePage(UINT CodePage) {
  if (CodePage == CP_ACP || CodePage == CP_OEMCP || CodePage == CP_MACCP || CodePage == CP_THREAD_ACP) return FALSE;
  return zwin_text::IsKnownCodePage(CodePage) ? TRUE : FALSE;
}

ZWINAPI BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
  if (!lpCPInfo) return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = zwin_text::ResolveCodePage(CodePage);
  const CodePageTable* t = cp == CP_UTF8 ? nullptr : zwin_text::TableOf(cp);
  if (cp != CP_UTF8 && !t) return Fail(ERROR_INVALID_PARAMETER);
  std::memset(lpCPInfo, 0, sizeof(*lpCPInfo));
  lpCPInfo->DefaultChar[0] = kDefaultByte;
  if (!t) {
    lpCPInfo->MaxCharSize = 4;
    return TRUE;
  }
  lpCPInfo->MaxCharSize = t->maxCharSize;
  int k = 0;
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
  const CodePageTable* t = zwin_text::AnsiTable();
  return t && t->lead[TestChar] ? TRUE : FALSE;
}

ZWINAPI BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  UINT cp = zwin_text::ResolveCodePage(CodePage);
  if (cp == CP_UTF8) return FALSE;
  const CodePageTable* t = zwin_text::TableOf(cp);
  if (!t) return Fail(ERROR_INVALID_PARAMETER);
  return t->lead[TestChar] ? TRUE : FALSE;
}
