// One row of the localised texts that the printer-interface library sends
// the graphics library with escape 122 at document start. Both libraries
// share this layout; a table ends with a row whose key is 0.
#pragma once

#include <cstddef>

#include "zwin/types.h"

constexpr int kEscapeStringChars = 261;
constexpr int kEscapeTextsEscape = 122;

#pragma pack(push, 1)
struct EscapeStringRow {
  WORD key;       // the text's identifier (a shown value of zdmHFPageForm)
  WORD stringId;  // string resource of the text
  WCHAR text[kEscapeStringChars];
};
#pragma pack(pop)
static_assert(sizeof(EscapeStringRow) == 526);
static_assert(offsetof(EscapeStringRow, stringId) == 2 && offsetof(EscapeStringRow, text) == 4);
