// Reading the module table (table_format.h) out of an ELF file and looking
// resources up in it. Everything here checks bounds: the bytes come from
// files that anyone can place in the machine root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resource/table_format.h"
#include "zwin/types.h"

namespace zwin_internal {

// A checked view of a module table. After ParseModuleTable succeeded every
// offset inside it is known to lie in bounds and be aligned.
struct ModuleTable {
  const uint8_t* base = nullptr;
  size_t size = 0;
  const zwin_table::ResourceEntry* resources = nullptr;
  uint32_t resourceCount = 0;
  const zwin_table::ExportEntry* exports = nullptr;
  uint32_t exportCount = 0;
  // Filled by IndexResources for tables that stay loaded: the entries named
  // by id in both type and name, as (type << 48 | name << 32 | entry index)
  // in ascending order, and the id types present. Lookups by id then skip
  // the scan of the whole table.
  bool indexed = false;
  std::vector<uint64_t> idEntries;
  std::vector<uint16_t> idTypes;
};

// Checks a table (data must be 4-byte aligned). false when anything is out
// of bounds, misaligned or inconsistent.
bool ParseModuleTable(const uint8_t* data, size_t size, ModuleTable* out);

// Builds t's id index (see ModuleTable). Lookups answer the same with or
// without it.
void IndexResources(ModuleTable* t);

// Finds a section by name in an ELF image held in memory. false when the
// image is not a 64-bit little-endian ELF file with intact section headers,
// or has no such section; *isElf tells the two apart.
bool FindElfSection(const uint8_t* file, size_t size, const char* name, size_t* offset, size_t* length,
                    bool* isElf);

enum class TableRead {
  kOk,        // *bytes holds the table, checked
  kNoFile,    // cannot be opened (errno-like: missing)
  kNotElf,    // not an ELF file of this machine
  kNoTable,   // an ELF file without a module table
  kBadTable,  // a table that fails its checks
};

// Reads and checks the module table of the ELF file open at fd (left open):
// the file the loader reached, whatever its path names by now.
TableRead ReadModuleTable(int fd, std::vector<uint8_t>* bytes);
// The same on an ELF image in memory (fuzzing, tests).
TableRead ReadModuleTableFromImage(const uint8_t* file, size_t size, std::vector<uint8_t>* bytes);

// Strings of the pool. false when the offset does not name a string.
bool PoolName(const ModuleTable& t, uint32_t offset, std::u16string* out);
bool PoolBytes(const ModuleTable& t, uint32_t offset, std::string* out);

// A resource type or name as the caller gave it: an id, or a text compared
// without case ("#123" is the id 123, as on Windows).
struct ResName {
  bool isId = true;
  uint16_t id = 0;
  std::u16string text;  // upper case
};
// false for an empty text or an id of 0.
bool MakeResName(const WCHAR* name, ResName* out);
std::u16string UpperName(const std::u16string& s);
// UpperName(a) == UpperName(b), without making either.
bool UpperNamesEqual(std::u16string_view a, std::u16string_view b);

// Language choices of a lookup.
enum class LangMode { kExact, kFallback };

// Finds an entry. Answers ERROR_SUCCESS, ERROR_RESOURCE_DATA_NOT_FOUND (no
// resources), ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND or
// ERROR_RESOURCE_LANG_NOT_FOUND. With kFallback, language is the user's
// language and the usual order is tried (neutral, the language, its primary
// language, English, then any).
DWORD FindResourceEntry(const ModuleTable& t, const ResName& type, const ResName& name, LangMode mode,
                        LANGID language, const zwin_table::ResourceEntry** out);

// Whether r points at one of t's entries.
bool IsEntryOf(const ModuleTable& t, const void* r);

// Entry index (0-15) of a string-table block: a pointer to its text and its
// length in characters. false when the block is cut short before it.
bool StringEntryAt(const uint8_t* block, size_t size, unsigned index, const WCHAR** text, int* length);

// Ordinal table: the export's name for an ordinal; false when none.
bool ExportNameOf(const ModuleTable& t, uint16_t ordinal, std::string* name);
// The module's recorded Windows file name, empty when none.
std::u16string RecordedModuleName(const ModuleTable& t);

}  // namespace zwin_internal
