// The VS_VERSIONINFO tree: nodes of wLength, wValueLength, wType, a UTF-16
// key, padding to 4 bytes, the value, padding, then the child nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zwin_internal {

struct VersionValue {
  size_t offset = 0;      // of the value inside the block
  size_t bytes = 0;       // bytes of the value that lie inside the block
  uint32_t length = 0;    // as VerQueryValue answers it: characters for text, else bytes
  bool isText = false;
};

// Looks a path ("\\", "\\StringFileInfo\\040904B0\\FileVersion") up in a
// block of limit bytes (the root's wLength counts only up to limit). Keys
// compare without case. false when the path is not there or the block is
// malformed.
bool QueryVersionBlock(const uint8_t* block, size_t limit, const std::u16string& path, VersionValue* out);

}  // namespace zwin_internal
