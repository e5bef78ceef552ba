// The names a module gives the dynamic linker for its dependencies (the
// libraries it needs, its filters and its search paths), read from its
// dynamic section without mapping it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zwin_internal {

// One string entry of a dynamic section: DT_NEEDED, DT_AUXILIARY, DT_FILTER,
// DT_RPATH or DT_RUNPATH, and its text.
struct DependencyName {
  int64_t tag = 0;
  std::string text;
  bool operator==(const DependencyName&) const = default;
};

// The dependency names of a 64-bit little-endian ELF image, in the order of
// its dynamic section. Entries that point outside the image or its string
// table are left out; an image that is no such ELF file has none.
std::vector<DependencyName> DependencyNames(const uint8_t* file, size_t size);
// The same for the file open at fd (left open).
std::vector<DependencyName> DependencyNames(int fd);

// Whether a dependency name or search path uses the object's own folder:
// $ORIGIN or ${ORIGIN}, which the linker expands in all of them.
bool NamesOwnFolder(const std::string& name);

}  // namespace zwin_internal
