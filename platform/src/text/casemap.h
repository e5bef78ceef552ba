// Simple (one unit to one unit) Unicode case mapping of UTF-16 code units,
// from tables built once from the C library's UTF-8 locale.
#pragma once

#include "zwin/types.h"

namespace zwin_text {

char16_t UpperUnitSlow(char16_t c);
char16_t LowerUnitSlow(char16_t c);

inline char16_t UpperUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  return UpperUnitSlow(c);
}

inline char16_t LowerUnit(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  return LowerUnitSlow(c);
}

}  // namespace zwin_text
