/*
 * Converts names between UTF-16 and host UTF-8 through the zwin string routines, and gives
 * Windows-style case-insensitive equality and ordering by folding each UTF-16 unit to upper case
 * on its own. FoldCase maps ASCII directly, leaves surrogate halves alone, and sends other units
 * to towupper_l in a C.UTF-8 locale built once, or to FallbackUpper when the host has no such
 * locale.
 */
#include "files/names.h"

#include <locale.h>
#include <wctype.h>

#include "zwin/ustring.h"

namespace zwin_files {
namespace {

locale_t Utf8Locale() {
  static locale_t loc = [] {
    // Built on the first call only; when both locale spellings are missing it stays null, so
    // FoldCase uses FallbackUpper from then on.
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

// Used only when the host has no UTF-8 locale: Latin-1, Greek and Cyrillic.
WCHAR FallbackUpper(WCHAR c) {
  if (c >= u'a' && c <= u'z') return static_cast<WCHAR>(c - 32);
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<WCHAR>(c - 32);
  if (c == 0xFF) return 0x178;
  // Here the capital is the even unit of each pair, so an odd unit steps down by one: 0x101
  // becomes 0x100.
  if (c >= 0x100 && c <= 0x17F && (c & 1) && c != 0x131 && c != 0x138 && c != 0x149) return static_cast<WCHAR>(c - 1);
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<WCHAR>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 80);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<WCHAR>(c - 32);
  return c;
}

}  // namespace

std::string ToHost(const std::u16string& name) { return zwin::Utf16ToUtf8(name); }

std::u16string FromHost(const std::string& name) { return zwin::Utf8ToUtf16(name); }

WCHAR FoldCase(WCHAR c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c;
  // Surrogate halves are not characters on their own and stay as they are.
  if (c >= 0xD800 && c < 0xE000) return c;
  if (locale_t loc = Utf8Locale()) {
    wint_t up = towupper_l(static_cast<wint_t>(c), loc);
    // A capital above 0xFFFF would need two units, so the unit keeps its own value.
    return up <= 0xFFFF ? static_cast<WCHAR>(up) : c;
  }
  return FallbackUpper(c);
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    WCHAR x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal folded prefixes the shorter string sorts first, so "ab" against "ABC" gives -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsInvalidNameChar(WCHAR c, bool wildcards) {
  if (c < 32) return true;
  switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|':
      return true;
    case u'*':
    case u'?':
      return !wildcards;
    default:
      return false;
  }
}

bool IsWindowsName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (WCHAR c : name)
    if (IsInvalidNameChar(c, false) || c == u'\\' || c == u'/') return false;
  return true;
}

std::u16string FromWide(const WCHAR* s) {
  if (!s) return std::u16string();
  return std::u16string(s);
}

}  // namespace zwin_files
