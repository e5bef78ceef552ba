/*
 * Looks a backslash path up in a VS_VERSIONINFO tree held in a byte block. ReadNode decodes one
 * node at an offset, keeps every field inside the enclosing bound, and records where its value and
 * its first child start. QueryVersionBlock reads the root, splits the path at backslashes, and for
 * each part scans the current node's children in order until a key matches without case, then
 * descends into it. Every read goes through memcpy, so the block needs no alignment.
 */
#include "resource/version_block.h"

#include <cstring>
#include <vector>

#include "resource/module_table.h"

namespace zwin_internal {
namespace {

// All offsets count from the block start. end is exclusive, and children is where the first child
// would start.
struct Node {
  size_t start = 0;
  size_t end = 0;
  std::u16string key;
  size_t valueOffset = 0;
  size_t valueBytes = 0;
  uint32_t valueLength = 0;
  bool isText = false;
  size_t children = 0;
};

uint16_t Read16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

size_t Align4(size_t v) { return (v + 3) & ~static_cast<size_t>(3); }

// Fails when fewer than 6 bytes remain, when wLength is under 6 or runs past limit, or when the
// key has no terminator before end. A type-1 node counts wValueLength in UTF-16 units, any other
// node in bytes, and the value is cut at the node's end. For example wValueLength 4 on text wants
// 8 bytes; with only 6 left, valueBytes is 6 and valueLength is 3.
bool ReadNode(const uint8_t* block, size_t at, size_t limit, Node* n) {
  if (at > limit || limit - at < 6) return false;
  size_t length = Read16(block + at);
  if (length < 6 || length > limit - at) return false;
  n->start = at;
  n->end = at + length;
  uint16_t valueLength = Read16(block + at + 2);
  uint16_t type = Read16(block + at + 4);
  size_t p = at + 6;
  n->key.clear();
  for (;;) {
    if (n->end - p < 2) return false;
    char16_t c = Read16(block + p);
    p += 2;
    if (c == 0) break;
    n->key += c;
  }
  n->valueOffset = Align4(p);
  // Padding may not reach past the node's end, so offsets are pinned to end instead.
  if (n->valueOffset > n->end) n->valueOffset = n->end;
  n->isText = type == 1;
  size_t wanted = n->isText ? static_cast<size_t>(valueLength) * 2 : valueLength;
  n->valueBytes = wanted < n->end - n->valueOffset ? wanted : n->end - n->valueOffset;
  n->valueLength = n->isText ? static_cast<uint32_t>(n->valueBytes / 2) : static_cast<uint32_t>(n->valueBytes);
  n->children = Align4(n->valueOffset + n->valueBytes);
  if (n->children > n->end) n->children = n->end;
  return true;
}

}  // namespace

bool QueryVersionBlock(const uint8_t* block, size_t limit, const std::u16string& path, VersionValue* out) {
  *out = VersionValue();
  if (!block) return false;
  Node node;
  if (!ReadNode(block, 0, limit, &node)) return false;
  size_t pos = 0;
  while (pos < path.size()) {
    while (pos < path.size() && path[pos] == u'\\') ++pos;
    if (pos >= path.size()) break;
    size_t stop = path.find(u'\\', pos);
    if (stop == std::u16string::npos) stop = path.size();
    std::u16string want = UpperName(path.substr(pos, stop - pos));
    pos = stop;
    bool found = false;
    size_t at = node.children;
    Node child;
    // Siblings start at the next 4-byte boundary after each child's end; the first child that
    // cannot be read ends the scan, as if the key were absent.
    while (at < node.end && ReadNode(block, at, node.end, &child)) {
      if (UpperName(child.key) == want) {
        found = true;
        break;
      }
      at = Align4(child.end);
    }
    if (!found) return false;
    node = child;
  }
  out->offset = node.valueOffset;
  out->bytes = node.valueBytes;
  out->length = node.valueLength;
  out->isText = node.isText;
  return true;
}

}  // namespace zwin_internal
