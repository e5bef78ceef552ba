// The module table: what a module built by zelm_module carries in its ELF
// section ".zwinrsrc": its Windows file name, its resources (type, name,
// language, data) and its ordinal table. Written by tools/zrc, read by the
// loader and the resource functions straight from the file, so resources of
// a module can be read without running it.
//
// All numbers little-endian. Offsets count from the start of the table.
// Strings live in a pool, each a 16-bit length (in units) followed by the
// units: UTF-16 for the module and resource names, bytes for export names.
// Resource data starts on 4-byte boundaries, as version blocks expect.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zwin_table {

inline constexpr char kSectionName[] = ".zwinrsrc";
inline constexpr char kMagic[4] = {'Z', 'W', 'R', 'T'};
inline constexpr uint16_t kVersion = 1;
// A type or name field with this bit holds a pool offset instead of an id.
inline constexpr uint32_t kNamedBit = 0x80000000u;
inline constexpr uint32_t kNoString = 0xFFFFFFFFu;
// Limits that keep a table small enough to check cheaply.
inline constexpr uint32_t kMaxTableSize = 256u * 1024u * 1024u;

struct Header {
  char magic[4];
  uint16_t version;
  uint16_t headerSize;      // sizeof(Header)
  uint32_t totalSize;       // bytes of the whole table
  uint32_t moduleName;      // pool offset of the Windows file name, or kNoString
  uint32_t resourceCount;
  uint32_t resourceOffset;  // ResourceEntry[resourceCount]
  uint32_t exportCount;
  uint32_t exportOffset;    // ExportEntry[exportCount]
  uint32_t poolOffset;
  uint32_t poolSize;
};
static_assert(sizeof(Header) == 40);
static_assert(offsetof(Header, totalSize) == 8 && offsetof(Header, moduleName) == 12);
static_assert(offsetof(Header, resourceCount) == 16 && offsetof(Header, poolSize) == 36);

// Sorted by type, then name (ids before names), then language.
struct ResourceEntry {
  uint32_t type;        // id (1..0xFFFF) or kNamedBit | pool offset
  uint32_t name;        // id (1..0xFFFF) or kNamedBit | pool offset (upper case)
  uint16_t language;    // LANGID
  uint16_t reserved;
  uint32_t dataOffset;  // 4-aligned
  uint32_t dataSize;
  uint32_t reserved2;
};
static_assert(sizeof(ResourceEntry) == 24);
static_assert(offsetof(ResourceEntry, language) == 8 && offsetof(ResourceEntry, dataOffset) == 12);
static_assert(offsetof(ResourceEntry, dataSize) == 16);

// Sorted by ordinal; ordinals are unique.
struct ExportEntry {
  uint16_t ordinal;
  uint16_t reserved;
  uint32_t name;  // pool offset of the export's name (bytes)
};
static_assert(sizeof(ExportEntry) == 8);

}  // namespace zwin_table
