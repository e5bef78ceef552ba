// Lays out the module table (platform/src/resource/table_format.h).
#include <algorithm>
#include <cstring>

#include "resource/table_format.h"
#include "zrc.h"

namespace zrc {
namespace {

using zwin_table::ExportEntry;
using zwin_table::Header;
using zwin_table::ResourceEntry;

// Ids before names; names in code-unit order.
bool NameLess(const Name& a, const Name& b) {
  // Orders names so every id comes before every text name, ids by number and texts by UTF-16 code
  // unit. For example, id 5 sorts before "A", and "A" sorts before "B".
  if (a.isId != b.isId) return a.isId;
  if (a.isId) return a.id < b.id;
  return a.text < b.text;
}

bool NameEqual(const Name& a, const Name& b) {
  return a.isId == b.isId && (a.isId ? a.id == b.id : a.text == b.text);
}

// Formats a name for error messages. Each non-ASCII code unit is shown as '?'.
std::string Describe(const Name& n) {
  if (n.isId) return std::to_string(n.id);
  std::string s;
  for (char16_t c : n.text) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

// Collects the table's strings into one byte pool. Each Add call appends a length-prefixed entry
// and returns its byte offset within the pool. Equal strings are stored again, not shared.
class Pool {
 public:
  // Writes a 16-bit little-endian count of code units, then the units themselves, each
  // little-endian.
  uint32_t AddUnits(const std::u16string& s) {
    uint32_t at = static_cast<uint32_t>(bytes_.size());
    Put16(static_cast<uint16_t>(s.size()));
    for (char16_t c : s) Put16(c);
    return at;
  }
  // Writes a 16-bit count of bytes, then the bytes, then one zero byte when needed to reach an
  // even length, so the next entry stays 2-byte aligned. For example, "Foo" takes 2 + 3 + 1 = 6
  // bytes.
  uint32_t AddBytes(const std::string& s) {
    uint32_t at = static_cast<uint32_t>(bytes_.size());
    Put16(static_cast<uint16_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    if (bytes_.size() % 2) bytes_.push_back(0);
    return at;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Put16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  std::vector<uint8_t> bytes_;
};

// An id is stored as its number. A text name is stored as kNamedBit ORed with its pool offset,
// which lets the reader tell the two apart.
uint32_t Field(const Name& n, Pool* pool) {
  return n.isId ? n.id : (zwin_table::kNamedBit | pool->AddUnits(n.text));
}

// Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16.
size_t Align4(size_t v) { return (v + 3) & ~static_cast<size_t>(3); }

}  // namespace

bool BuildTable(const std::u16string& moduleName, const Module& m, const std::vector<Export>& exports,
                std::vector<uint8_t>* table, std::string* error) {
  std::vector<Resource> all = m.resources;
  // String tables: id n is entry n % 16 of block n / 16 + 1.
  for (const auto& [lang, strings] : m.strings) {
    // The blocks are built per language. Each block holds 16 slots, and ids missing from the
    // script stay null. For example, id 1000 goes to block 1000 / 16 + 1 = 63, slot 1000 % 16 = 8.
    std::map<uint16_t, std::vector<const std::u16string*>> blocks;
    for (const auto& [id, text] : strings) {
      auto& b = blocks[static_cast<uint16_t>(id / 16 + 1)];
      b.resize(16, nullptr);
      b[id % 16] = &text;
    }
    for (const auto& [block, entries] : blocks) {
      Resource r;
      r.type.id = 6;
      r.name.id = block;
      r.language = lang;
      // Each of the 16 slots is written as a count followed by that many UTF-16 units. An empty
      // slot writes only a count of 0, so every block holds exactly 16 counts.
      for (const std::u16string* s : entries) {
        uint16_t n = s ? static_cast<uint16_t>(s->size()) : 0;
        r.data.push_back(static_cast<uint8_t>(n));
        r.data.push_back(static_cast<uint8_t>(n >> 8));
        if (s)
          for (char16_t c : *s) {
            r.data.push_back(static_cast<uint8_t>(c));
            r.data.push_back(static_cast<uint8_t>(c >> 8));
          }
      }
      all.push_back(std::move(r));
    }
  }
  // Sorts by type, then name, then language, which puts any duplicate right next to its twin for
  // the check below.
  std::stable_sort(all.begin(), all.end(), [](const Resource& a, const Resource& b) {
    if (!NameEqual(a.type, b.type)) return NameLess(a.type, b.type);
    if (!NameEqual(a.name, b.name)) return NameLess(a.name, b.name);
    return a.language < b.language;
  });
  // Only neighbours are compared, which works because of the sort. A generated string block
  // collides in the same way with a resource the script declared with the same type, id and
  // language.
  for (size_t i = 1; i < all.size(); ++i) {
    if (NameEqual(all[i].type, all[i - 1].type) && NameEqual(all[i].name, all[i - 1].name) &&
        all[i].language == all[i - 1].language) {
      *error = "resource " + Describe(all[i].type) + "/" + Describe(all[i].name) + " language " +
               std::to_string(all[i].language) + " given twice";
      return false;
    }
  }
  // Only exports with an ordinal go into the table, sorted by ordinal. Exports by name only appear
  // just in the version script.
  std::vector<Export> ordinals;
  for (const Export& e : exports)
    if (e.ordinal) ordinals.push_back(e);
  std::sort(ordinals.begin(), ordinals.end(), [](const Export& a, const Export& b) { return a.ordinal < b.ordinal; });

  Pool pool;
  Header h{};
  std::memcpy(h.magic, zwin_table::kMagic, 4);
  h.version = zwin_table::kVersion;
  h.headerSize = sizeof(Header);
  // An empty module name is stored as kNoString instead of as an empty pool entry.
  h.moduleName = moduleName.empty() ? zwin_table::kNoString : pool.AddUnits(moduleName);
  std::vector<ResourceEntry> entries(all.size());
  // Pool entries are added in sorted resource order (type, then name), and the export names after
  // them.
  for (size_t i = 0; i < all.size(); ++i) {
    entries[i].type = Field(all[i].type, &pool);
    entries[i].name = Field(all[i].name, &pool);
    entries[i].language = all[i].language;
  }
  std::vector<ExportEntry> exportEntries(ordinals.size());
  for (size_t i = 0; i < ordinals.size(); ++i) {
    exportEntries[i].ordinal = ordinals[i].ordinal;
    exportEntries[i].name = pool.AddBytes(ordinals[i].name);
  }
  // The layout is the header, the resource entries, the export entries and the pool, each directly
  // after the one before. The data of each resource then follows at its own 4-aligned offset.
  size_t at = sizeof(Header);
  h.resourceCount = static_cast<uint32_t>(entries.size());
  h.resourceOffset = static_cast<uint32_t>(at);
  at += entries.size() * sizeof(ResourceEntry);
  h.exportCount = static_cast<uint32_t>(exportEntries.size());
  h.exportOffset = static_cast<uint32_t>(at);
  at += exportEntries.size() * sizeof(ExportEntry);
  h.poolOffset = static_cast<uint32_t>(at);
  h.poolSize = static_cast<uint32_t>(pool.bytes().size());
  at = Align4(at + pool.bytes().size());
  for (size_t i = 0; i < all.size(); ++i) {
    entries[i].dataOffset = static_cast<uint32_t>(at);
    entries[i].dataSize = static_cast<uint32_t>(all[i].data.size());
    at = Align4(at + all[i].data.size());
    // The size limit is checked after each resource's data is placed, so the build stops at the
    // first resource that goes past kMaxTableSize.
    if (at > zwin_table::kMaxTableSize) {
      *error = "resources too large";
      return false;
    }
  }
  h.totalSize = static_cast<uint32_t>(at);

  // The buffer starts zero-filled, so every alignment gap in the table holds zeros.
  table->assign(at, 0);
  std::memcpy(table->data(), &h, sizeof h);
  if (!entries.empty())
    std::memcpy(table->data() + h.resourceOffset, entries.data(), entries.size() * sizeof(ResourceEntry));
  if (!exportEntries.empty())
    std::memcpy(table->data() + h.exportOffset, exportEntries.data(), exportEntries.size() * sizeof(ExportEntry));
  if (!pool.bytes().empty()) std::memcpy(table->data() + h.poolOffset, pool.bytes().data(), pool.bytes().size());
  for (size_t i = 0; i < all.size(); ++i)
    if (!all[i].data.empty()) std::memcpy(table->data() + entries[i].dataOffset, all[i].data.data(), all[i].data.size());
  return true;
}

// Lists DllMain and every export as global, including exports that have only a name, and makes
// every other symbol local.
std::string VersionScript(const std::vector<Export>& exports) {
  std::string s = "{\n  global:\n    DllMain;\n";
  for (const Export& e : exports) s += "    " + e.name + ";\n";
  s += "  local:\n    *;\n};\n";
  return s;
}

}  // namespace zrc
