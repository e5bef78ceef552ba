// Lookups in the constant tables of answer_tables.cpp.
#include <cstring>

#include "answer_tables.h"

namespace devstat {

// Scans rows in order and returns the code of the first exact, case-sensitive strcmp match; a null
// word or no match returns other.
LONG WordToCode(std::span<const WordCode> table, const char* word, LONG other) {
  if (!word) return other;
  for (const WordCode& row : table) {
    if (std::strcmp(row.word, word) == 0) return row.code;
  }
  return other;
}

// Same first-match scan by name; only the number field is returned.
WORD NameToNumber(std::span<const NamedNumber> table, const char* name, WORD other) {
  if (!name) return other;
  for (const NamedNumber& row : table) {
    if (std::strcmp(row.name, name) == 0) return row.number;
  }
  return other;
}

// Tests the whole value for equality, so 0x3 matches no single-bit row and returns other.
WORD ValueToCode(std::span<const ValueCode> table, DWORD value, WORD other) {
  for (const ValueCode& row : table) {
    if (row.value == value) return row.code;
  }
  return other;
}

}  // namespace devstat
