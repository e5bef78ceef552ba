// The folders a module names for its dependencies (DT_RPATH, DT_RUNPATH),
// read from its dynamic section without mapping it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zwin_internal {

// The DT_RPATH and DT_RUNPATH texts of a 64-bit little-endian ELF image, in
// the order of its dynamic section. Entries that point outside the image or
// its string table are left out; an image that is no such ELF file has none.
std::vector<std::string> DependencySearchPaths(const uint8_t* file, size_t size);
// The same for the file open at fd (left open).
std::vector<std::string> DependencySearchPaths(int fd);

// Whether a search path uses the object's own folder: $ORIGIN or ${ORIGIN}.
bool NamesOwnFolder(const std::string& searchPath);

}  // namespace zwin_internal
