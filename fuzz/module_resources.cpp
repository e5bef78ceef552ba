// Fuzz target: a module file as the resource functions read it without
// loading it: the ELF section headers, the module table, string blocks and
// version blocks; and the dependency names and search paths the loader
// checks before it maps a module. Input starting with "ZWRT" is taken as a
// bare table.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "resource/elf_search_path.h"
#include "resource/module_table.h"
#include "resource/version_block.h"

namespace {

void Walk(const zwin_internal::ModuleTable& t) {
  using zwin_internal::ResName;
  for (uint32_t i = 0; i < t.resourceCount; ++i) {
    const zwin_table::ResourceEntry& e = t.resources[i];
    // Resource data as a caller gets it: a block of its own size.
    std::vector<uint8_t> data(t.base + e.dataOffset, t.base + e.dataOffset + e.dataSize);
    if (e.type == 6) {
      for (unsigned k = 0; k < 16; ++k) {
        const WCHAR* text = nullptr;
        int length = 0;
        if (zwin_internal::StringEntryAt(data.data(), data.size(), k, &text, &length)) {
          std::u16string copy(text, static_cast<size_t>(length));
        }
      }
    }
    if (e.type == 16 && data.size() >= 2) {
      zwin_internal::VersionValue v;
      for (const char16_t* path : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904B0\\FileVersion",
                                   u"\\\\StringFileInfo\\\\"}) {
        if (zwin_internal::QueryVersionBlock(data.data(), data.size(), path, &v) && v.bytes) {
          volatile uint8_t last = data[v.offset + v.bytes - 1];
          (void)last;
        }
      }
    }
  }
  // A loaded module's lookups by id go through its index: they must answer
  // as the scan does.
  zwin_internal::ModuleTable indexed = t;
  zwin_internal::IndexResources(&indexed);
  ResName type, name;
  for (uint16_t typeId : {2, 6, 10, 16}) {
    type = ResName();
    type.id = typeId;
    for (uint16_t nameId : {1, 2, 7}) {
      name = ResName();
      name.id = nameId;
      for (auto [mode, language] : {std::pair{zwin_internal::LangMode::kFallback, LANGID{0x0409}},
                                    std::pair{zwin_internal::LangMode::kExact, LANGID{0x0407}}}) {
        const zwin_table::ResourceEntry *found = nullptr, *viaIndex = nullptr;
        DWORD e = zwin_internal::FindResourceEntry(t, type, name, mode, language, &found);
        if (zwin_internal::FindResourceEntry(indexed, type, name, mode, language, &viaIndex) != e || viaIndex != found)
          __builtin_trap();
      }
    }
  }
  const zwin_table::ResourceEntry* found = nullptr;
  zwin_internal::MakeResName(u"PAYLOAD", &name);
  zwin_internal::FindResourceEntry(t, type, name, zwin_internal::LangMode::kFallback, 0x0409, &found);
  std::string exportName;
  for (uint16_t ordinal = 1; ordinal < 20; ++ordinal) zwin_internal::ExportNameOf(t, ordinal, &exportName);
  zwin_internal::RecordedModuleName(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes;
  if (size >= 4 && std::memcmp(data, "ZWRT", 4) == 0) {
    bytes.assign(data, data + size);
  } else {
    for (const zwin_internal::DependencyName& name : zwin_internal::DependencyNames(data, size))
      zwin_internal::NamesOwnFolder(name.text);
    if (zwin_internal::ReadModuleTableFromImage(data, size, &bytes) != zwin_internal::TableRead::kOk) return 0;
  }
  zwin_internal::ModuleTable t;
  if (zwin_internal::ParseModuleTable(bytes.data(), bytes.size(), &t)) Walk(t);
  return 0;
}
