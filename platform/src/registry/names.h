// Names without case, as the registry and the spooler compare them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zwin_internal {

// The upper-case form of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic and the full-width letters; every other unit is itself.
char16_t FoldNameUnit(char16_t c);

std::u16string FoldName(std::u16string_view name);
bool NamesEqual(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 in the order of the folded names (the registry's subkey order).
int CompareNames(std::u16string_view a, std::u16string_view b);
// A hash of the folded name: names equal without case hash the same.
uint64_t FoldedNameHash(std::u16string_view name);

}  // namespace zwin_internal
