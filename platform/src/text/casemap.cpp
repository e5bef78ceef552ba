/*
 * Builds, once, a pair of 65536-entry UTF-16 upper and lower tables for UpperUnitSlow and
 * LowerUnitSlow. Every entry starts as itself, then ASCII a–z is set. Above 0x7F the entries come
 * from the C library's towupper_l and towlower_l in the first UTF-8 locale that newlocale accepts.
 * If none is accepted, a Latin-1 rule is used instead. The tables are heap-allocated on first use
 * and kept for the life of the process.
 */
#include "text/casemap.h"

#include <locale.h>
#include <wctype.h>

namespace zwin_text {
namespace {

struct CaseTables {
  char16_t upper[65536];
  char16_t lower[65536];
};

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c < 0xE000; }

// Latin-1 only; used when the C library offers no UTF-8 locale.
void FillLatin1(CaseTables* t) {
  for (uint32_t c = 0xC0; c <= 0xDE; ++c) {
    // The multiplication sign has no case. Skipping it also leaves 0xF7, its row-mate 0x20 higher,
    // unmapped.
    if (c == 0xD7) continue;
    t->upper[c + 0x20] = static_cast<char16_t>(c);
    t->lower[c] = static_cast<char16_t>(c + 0x20);
  }
  // The uppercase of 0xFF lies outside Latin-1, at 0x0178, so it is mapped by hand in both
  // directions.
  t->upper[0xFF] = 0x0178;
  t->lower[0x0178] = 0xFF;
}

const CaseTables* Build() {
  auto* t = new CaseTables;
  for (uint32_t c = 0; c < 65536; ++c) {
    t->upper[c] = static_cast<char16_t>(c);
    t->lower[c] = static_cast<char16_t>(c);
  }
  for (uint32_t c = 'a'; c <= 'z'; ++c) {
    t->upper[c] = static_cast<char16_t>(c - 0x20);
    t->lower[c - 0x20] = static_cast<char16_t>(c);
  }
  locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!loc) loc = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
  if (!loc) loc = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
  if (!loc) {
    FillLatin1(t);
    return t;
  }
  for (uint32_t c = 0x80; c < 65536; ++c) {
    if (IsSurrogate(c)) continue;
    wint_t u = towupper_l(static_cast<wint_t>(c), loc);
    wint_t l = towlower_l(static_cast<wint_t>(c), loc);
    // Only mappings that stay one BMP unit; others keep the character.
    if (u < 0x10000 && !IsSurrogate(u)) t->upper[c] = static_cast<char16_t>(u);
    if (l < 0x10000 && !IsSurrogate(l)) t->lower[c] = static_cast<char16_t>(l);
  }
  freelocale(loc);
  return t;
}

const CaseTables& Tables() {
  // The function-local static is initialised once, even if several threads call this at the same
  // time.
  static const CaseTables* tables = Build();
  return *tables;
}

}  // namespace

char16_t UpperUnitSlow(char16_t c) { return Tables().upper[c]; }
char16_t LowerUnitSlow(char16_t c) { return Tables().lower[c]; }

}  // namespace zwin_text
