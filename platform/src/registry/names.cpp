/*
 * Folds UTF-16 names to an upper-case form one unit at a time and builds ordering, equality and
 * hashing on that one fold, so the three agree: names NamesEqual accepts compare as 0 and hash
 * alike. Each unit maps to exactly one unit, so folding never changes a name's length.
 */
#include "registry/names.h"

namespace zwin_internal {

char16_t FoldNameUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // Latin-1 lower case sits 0x20 above upper case, e.g. 0xE9 becomes 0xC9; 0xF7 lies inside the
  // span but is left as it is.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // Latin Extended-A: upper case at even units, lower case at the odd one after.
  if (c >= 0x100 && c <= 0x137 && (c & 1)) return static_cast<char16_t>(c - 1);
  if (c >= 0x139 && c <= 0x148 && !(c & 1)) return static_cast<char16_t>(c - 1);
  if (c >= 0x14A && c <= 0x177 && (c & 1)) return static_cast<char16_t>(c - 1);
  if (c == 0x17A || c == 0x17C || c == 0x17E) return static_cast<char16_t>(c - 1);
  // Greek lower case sits 0x20 above upper case except 0x3C2, which stays; the Cyrillic
  // 0x450..0x45F block maps 0x50 down onto 0x400..0x40F.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
  return c;
}

std::u16string FoldName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = FoldNameUnit(c);
  return out;
}

// A name that is a prefix of the other sorts first; e.g. "_x" against "ax" gives 1, because '_'
// (0x5F) is above the folded 'A' (0x41).
int CompareNames(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const char16_t* x = a.data();
  const char16_t* y = b.data();
  for (size_t i = 0; i < n; ++i) {
    if (x[i] == y[i]) continue;  // equal units fold alike
    char16_t fx = FoldNameUnit(x[i]), fy = FoldNameUnit(y[i]);
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  const char16_t* x = a.data();
  const char16_t* y = b.data();
  for (size_t i = 0, n = a.size(); i < n; ++i)
    if (x[i] != y[i] && FoldNameUnit(x[i]) != FoldNameUnit(y[i])) return false;
  return true;
}

// Each folded unit is xored in and the hash then multiplied, so the result equals hashing
// FoldName(name) unit by unit.
uint64_t FoldedNameHash(std::u16string_view name) {
  uint64_t h = 14695981039346656037ull;
  for (char16_t c : name) {
    if (c < 0x80)
      h ^= (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;  // as FoldNameUnit, without the call
    else
      h ^= FoldNameUnit(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace zwin_internal
