/*
 * Checks module tables stored in an ELF section and answers lookups in them. ReadModuleTable maps
 * a file and hands it to ReadModuleTableFromImage. That function finds the section with
 * FindElfSection and copies it into an aligned vector. It hands the bytes back only after
 * ParseModuleTable accepts them, so the caller parses them again to get a ModuleTable whose
 * pointers lead into that vector, which must outlive it. IndexResources can add sorted id keys
 * that FindResourceEntry uses instead of a full scan. Pool strings are read through PoolString,
 * which checks bounds again on every access, and names are compared after upper-casing ASCII and
 * Latin-1 letters.
 */
#include "resource/module_table.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "zwin/errors.h"

namespace zwin_internal {
namespace {

using zwin_table::ExportEntry;
using zwin_table::Header;
using zwin_table::ResourceEntry;

// Written so that offset + length is never formed and cannot wrap.
bool InRange(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// Reads section header i (bounds already checked by the caller).
Elf64_Shdr SectionAt(const uint8_t* file, uint64_t shoff, uint64_t i) {
  Elf64_Shdr s;
  std::memcpy(&s, file + shoff + i * sizeof(Elf64_Shdr), sizeof s);
  return s;
}

// memcpy allows an odd address; the value is read in host byte order.
uint16_t Read16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// A pool string: 16-bit count then count units of unitSize bytes.
bool PoolString(const ModuleTable& t, uint32_t offset, size_t unitSize, const uint8_t** units, uint16_t* count) {
  // The header was checked by ParseModuleTable, which validates the pool range before its first
  // call here.
  const Header* h = reinterpret_cast<const Header*>(t.base);
  // The pool offset is even, so an even string offset keeps the 16-bit units aligned.
  if (offset % 2 != 0 || !InRange(offset, 2, h->poolSize)) return false;
  const uint8_t* p = t.base + h->poolOffset + offset;
  uint16_t n = Read16(p);
  // Empty strings are rejected and the product is formed in 64 bits; offset 4, count 3, unitSize 2
  // needs pool bytes 6 to 11 inside poolSize.
  if (n == 0 || !InRange(static_cast<uint64_t>(offset) + 2, static_cast<uint64_t>(n) * unitSize, h->poolSize))
    return false;
  *units = p + 2;
  *count = n;
  return true;
}

bool ValidIdOrName(const ModuleTable& t, uint32_t field) {
  // With kNamedBit set the rest of the field is a pool offset; otherwise the field is a numeric
  // id.
  if (field & zwin_table::kNamedBit) {
    const uint8_t* u;
    uint16_t n;
    return PoolString(t, field & ~zwin_table::kNamedBit, 2, &u, &n);
  }
  // An id must be nonzero and fit 16 bits, the same range MakeResName accepts.
  return field >= 1 && field <= 0xFFFF;
}

bool Matches(const ModuleTable& t, uint32_t field, const ResName& want) {
  // An id never matches a name, nor a name an id.
  if (!(field & zwin_table::kNamedBit)) return want.isId && field == want.id;
  if (want.isId) return false;
  const uint8_t* u;
  uint16_t n;
  if (!PoolString(t, field & ~zwin_table::kNamedBit, 2, &u, &n)) return false;
  // Units are compared exactly against want.text, which MakeResName upper-cased.
  if (n != want.text.size()) return false;
  for (uint16_t i = 0; i < n; ++i)
    if (Read16(u + 2 * i) != want.text[i]) return false;
  return true;
}

// Lowers the code by 32 for a-z and for 0xE0 to 0xFE except 0xF7; every other unit is returned
// unchanged.
char16_t UpperUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

}  // namespace

std::u16string UpperName(const std::u16string& s) {
  std::u16string out = s;
  for (auto& c : out) c = UpperUnit(c);
  return out;
}

bool UpperNamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && UpperUnit(a[i]) != UpperUnit(b[i])) return false;
  return true;
}

bool ParseModuleTable(const uint8_t* data, size_t size, ModuleTable* out) {
  *out = ModuleTable();
  // The header and entry arrays are read through pointer casts, so the data must be 4-byte
  // aligned.
  if (!data || size < sizeof(Header) || reinterpret_cast<uintptr_t>(data) % 4 != 0) return false;
  const Header* h = reinterpret_cast<const Header*>(data);
  // Bytes past totalSize are ignored; totalSize is capped by both the buffer size and
  // kMaxTableSize.
  if (std::memcmp(h->magic, zwin_table::kMagic, 4) != 0 || h->version != zwin_table::kVersion ||
      h->headerSize != sizeof(Header) || h->totalSize < sizeof(Header) || h->totalSize > size ||
      h->totalSize > zwin_table::kMaxTableSize)
    return false;
  const uint64_t total = h->totalSize;
  if (h->resourceOffset % 4 != 0 || h->exportOffset % 4 != 0 || h->poolOffset % 2 != 0) return false;
  // Counts are widened to 64 bits before multiplying, so a huge count cannot wrap into a small
  // range.
  if (!InRange(h->resourceOffset, static_cast<uint64_t>(h->resourceCount) * sizeof(ResourceEntry), total) ||
      !InRange(h->exportOffset, static_cast<uint64_t>(h->exportCount) * sizeof(ExportEntry), total) ||
      !InRange(h->poolOffset, h->poolSize, total))
    return false;
  ModuleTable t;
  t.base = data;
  t.size = total;
  t.resources = reinterpret_cast<const ResourceEntry*>(data + h->resourceOffset);
  t.resourceCount = h->resourceCount;
  t.exports = reinterpret_cast<const ExportEntry*>(data + h->exportOffset);
  t.exportCount = h->exportCount;
  if (h->moduleName != zwin_table::kNoString) {
    const uint8_t* u;
    uint16_t n;
    if (!PoolString(t, h->moduleName, 2, &u, &n)) return false;
  }
  for (uint32_t i = 0; i < t.resourceCount; ++i) {
    const ResourceEntry& e = t.resources[i];
    if (!ValidIdOrName(t, e.type) || !ValidIdOrName(t, e.name)) return false;
    // Resource data must be 4-aligned and lie wholly inside the table.
    if (e.dataOffset % 4 != 0 || !InRange(e.dataOffset, e.dataSize, total)) return false;
  }
  // Ordinals must rise strictly: 1, 2, 5 passes, while 1, 1 or a first ordinal of 0 fails.
  uint32_t previous = 0;
  for (uint32_t i = 0; i < t.exportCount; ++i) {
    const ExportEntry& e = t.exports[i];
    const uint8_t* u;
    uint16_t n;
    // Export names are byte strings, so the unit size is 1.
    if (e.ordinal <= previous || !PoolString(t, e.name, 1, &u, &n)) return false;
    previous = e.ordinal;
  }
  *out = t;
  return true;
}

bool FindElfSection(const uint8_t* file, size_t size, const char* name, size_t* offset, size_t* length,
                    bool* isElf) {
  *isElf = false;
  Elf64_Ehdr eh;
  if (!file || size < sizeof eh) return false;
  std::memcpy(&eh, file, sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB)
    return false;
  *isElf = true;
  // Without section headers the file still counts as ELF, so the result is kNoTable rather than
  // kNotElf.
  if (eh.e_shoff == 0) return false;
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || !InRange(eh.e_shoff, sizeof(Elf64_Shdr), size)) return false;
  uint64_t count = eh.e_shnum;
  uint64_t strIndex = eh.e_shstrndx;
  // Section 0 is read before the count is known, because it holds the extended count and string
  // index.
  Elf64_Shdr first = SectionAt(file, eh.e_shoff, 0);
  if (count == 0) count = first.sh_size;  // extended numbering
  if (strIndex == SHN_XINDEX) strIndex = first.sh_link;
  // The cap count <= size / sizeof(Elf64_Shdr) keeps the multiplication below from overflowing.
  if (count == 0 || count > (size / sizeof(Elf64_Shdr)) ||
      !InRange(eh.e_shoff, count * sizeof(Elf64_Shdr), size) || strIndex >= count)
    return false;
  Elf64_Shdr strs = SectionAt(file, eh.e_shoff, strIndex);
  if (strs.sh_type == SHT_NOBITS || !InRange(strs.sh_offset, strs.sh_size, size)) return false;
  const char* names = reinterpret_cast<const char*>(file + strs.sh_offset);
  const size_t nameLen = std::strlen(name);
  // Index 0 is the null section and is skipped.
  for (uint64_t i = 1; i < count; ++i) {
    Elf64_Shdr s = SectionAt(file, eh.e_shoff, i);
    if (s.sh_name >= strs.sh_size) continue;
    size_t room = strs.sh_size - s.sh_name;
    // The terminating NUL is compared too, so a section named ".tablex" does not match ".table".
    if (room < nameLen + 1 || std::memcmp(names + s.sh_name, name, nameLen + 1) != 0) continue;
    // The first section with the name decides; if its range is bad the search ends.
    if (s.sh_type == SHT_NOBITS || !InRange(s.sh_offset, s.sh_size, size)) return false;
    *offset = s.sh_offset;
    *length = s.sh_size;
    return true;
  }
  return false;
}

TableRead ReadModuleTableFromImage(const uint8_t* file, size_t size, std::vector<uint8_t>* bytes) {
  bytes->clear();
  size_t off = 0, len = 0;
  bool isElf = false;
  if (!FindElfSection(file, size, zwin_table::kSectionName, &off, &len, &isElf))
    return isElf ? TableRead::kNoTable : TableRead::kNotElf;
  // Checked before copying, so an oversized section is never allocated.
  if (len > zwin_table::kMaxTableSize) return TableRead::kBadTable;
  // A vector's storage comes from operator new: aligned for the entries.
  std::vector<uint8_t> copy(file + off, file + off + len);
  // This parse only validates; its view points into copy and is thrown away.
  ModuleTable t;
  if (!ParseModuleTable(copy.data(), copy.size(), &t)) return TableRead::kBadTable;
  // bytes changes only on success.
  bytes->swap(copy);
  return TableRead::kOk;
}

TableRead ReadModuleTable(int fd, std::vector<uint8_t>* bytes) {
  bytes->clear();
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return TableRead::kNoFile;
  if (st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) return TableRead::kNotElf;
  size_t size = static_cast<size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return TableRead::kNoFile;
  TableRead r = ReadModuleTableFromImage(static_cast<const uint8_t*>(map), size, bytes);
  // bytes holds a copy, so unmapping here leaves it valid.
  munmap(map, size);
  return r;
}

bool PoolName(const ModuleTable& t, uint32_t offset, std::u16string* out) {
  const uint8_t* u;
  uint16_t n;
  if (!PoolString(t, offset, 2, &u, &n)) return false;
  // *out is changed only after PoolString succeeds.
  out->resize(n);
  for (uint16_t i = 0; i < n; ++i) (*out)[i] = Read16(u + 2 * i);
  return true;
}

bool PoolBytes(const ModuleTable& t, uint32_t offset, std::string* out) {
  const uint8_t* u;
  uint16_t n;
  if (!PoolString(t, offset, 1, &u, &n)) return false;
  out->assign(reinterpret_cast<const char*>(u), n);
  return true;
}

bool MakeResName(const WCHAR* name, ResName* out) {
  *out = ResName();
  // IS_INTRESOURCE marks a pointer value that carries a 16-bit id instead of text.
  if (IS_INTRESOURCE(name)) {
    out->id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    return out->id != 0;
  }
  std::u16string s(name);
  if (s.size() >= 2 && s[0] == u'#') {
    uint32_t v = 0;
    size_t i = 1;
    // The loop stops once v passes 0xFFFF; "#123" gives id 123, "#12a" stops at 'a' and becomes
    // the text "#12A", and "#70000" also falls through to text.
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9' && v <= 0xFFFF; ++i) v = v * 10 + (s[i] - u'0');
    if (i == s.size() && v >= 1 && v <= 0xFFFF) {
      out->id = static_cast<uint16_t>(v);
      return true;
    }
  }
  // A lone "#" skips the number branch and is kept as text.
  if (s.empty()) return false;
  out->isId = false;
  out->text = UpperName(s);
  return true;
}

void IndexResources(ModuleTable* t) {
  t->idEntries.clear();
  t->idTypes.clear();
  for (uint32_t i = 0; i < t->resourceCount; ++i) {
    const ResourceEntry& e = t->resources[i];
    // Entries of a named type are left out of both lists; an id type with a named name still adds
    // its type.
    if (e.type & zwin_table::kNamedBit) continue;
    t->idTypes.push_back(static_cast<uint16_t>(e.type));
    if (e.name & zwin_table::kNamedBit) continue;
    // Type 6, name 3, index 10 packs to 0x0006000300000000 | 10, so sorting orders by type, then
    // name, then table position.
    t->idEntries.push_back(static_cast<uint64_t>(e.type) << 48 | static_cast<uint64_t>(e.name) << 32 | i);
  }
  std::sort(t->idEntries.begin(), t->idEntries.end());
  std::sort(t->idTypes.begin(), t->idTypes.end());
  // Duplicates are removed so binary_search can test for the type.
  t->idTypes.erase(std::unique(t->idTypes.begin(), t->idTypes.end()), t->idTypes.end());
  t->indexed = true;
}

DWORD FindResourceEntry(const ModuleTable& t, const ResName& type, const ResName& name, LangMode mode,
                        LANGID language, const zwin_table::ResourceEntry** out) {
  *out = nullptr;
  if (t.resourceCount == 0) return ERROR_RESOURCE_DATA_NOT_FOUND;
  bool typeSeen = false;
  const ResourceEntry* first = nullptr;
  // Fallback order: neutral, the language, its primary language, English.
  LANGID order[6] = {0,
                     language,
                     static_cast<LANGID>(MAKELANGID(PRIMARYLANGID(language), 0)),
                     static_cast<LANGID>(MAKELANGID(PRIMARYLANGID(language), 1)),
                     0x0409,
                     0x0009};
  const ResourceEntry* best = nullptr;
  // 100 is above any rank, so the first listed language always replaces it.
  int bestRank = 100;
  // One entry of the right type and name, in table order; true when it is
  // the answer of an exact lookup.
  auto consider = [&](const ResourceEntry& e) {
    // The first matching entry in table order is the answer when no listed language occurs.
    if (!first) first = &e;
    if (mode == LangMode::kExact) return e.language == language;
    // Only a strictly better rank replaces best: after entries at ranks 3 and 1, best is the
    // rank-1 entry, and a later neutral entry (rank 0) would take over.
    for (int r = 0; r < 6 && r < bestRank; ++r) {
      if (e.language == order[r]) {
        best = &e;
        bestRank = r;
        break;
      }
    }
    return false;
  };
  // The index keeps table order within a type and name, so this path returns the same entry as the
  // scan.
  if (t.indexed && type.isId && name.isId) {
    typeSeen = std::binary_search(t.idTypes.begin(), t.idTypes.end(), type.id);
    const uint64_t prefix = static_cast<uint64_t>(type.id) << 48 | static_cast<uint64_t>(name.id) << 32;
    for (auto it = std::lower_bound(t.idEntries.begin(), t.idEntries.end(), prefix);
         it != t.idEntries.end() && (*it & ~0xFFFFFFFFull) == prefix; ++it) {
      const ResourceEntry& e = t.resources[static_cast<uint32_t>(*it)];
      if (consider(e)) {
        *out = &e;
        return ERROR_SUCCESS;
      }
    }
  } else {
    for (uint32_t i = 0; i < t.resourceCount; ++i) {
      const ResourceEntry& e = t.resources[i];
      if (!Matches(t, e.type, type)) continue;
      typeSeen = true;
      if (!Matches(t, e.name, name)) continue;
      if (consider(e)) {
        *out = &e;
        return ERROR_SUCCESS;
      }
    }
  }
  // typeSeen is set for any entry of the type, even one whose name is named, in both paths.
  if (!typeSeen) return ERROR_RESOURCE_TYPE_NOT_FOUND;
  if (!first) return ERROR_RESOURCE_NAME_NOT_FOUND;
  if (mode == LangMode::kExact) return ERROR_RESOURCE_LANG_NOT_FOUND;
  *out = best ? best : first;
  return ERROR_SUCCESS;
}

bool IsEntryOf(const ModuleTable& t, const void* r) {
  if (!t.resources || !r) return false;
  uintptr_t p = reinterpret_cast<uintptr_t>(r), b = reinterpret_cast<uintptr_t>(t.resources);
  if (p < b) return false;
  uintptr_t d = p - b;
  // r must lie on an entry boundary inside the array.
  return d % sizeof(ResourceEntry) == 0 && d / sizeof(ResourceEntry) < t.resourceCount;
}

bool StringEntryAt(const uint8_t* block, size_t size, unsigned index, const WCHAR** text, int* length) {
  const uint8_t* p = block;
  size_t left = size;
  // A block holds 16 length-prefixed strings; the loop walks past the earlier ones, so an index of
  // 16 or more gives false.
  for (unsigned i = 0; i < 16; ++i) {
    if (left < 2) return false;
    uint16_t n = Read16(p);
    // left is at least 2 here, so left - 2 cannot wrap.
    if (left - 2 < static_cast<size_t>(n) * 2) return false;
    if (i == index) {
      *text = reinterpret_cast<const WCHAR*>(p + 2);
      *length = n;
      return true;
    }
    p += 2 + static_cast<size_t>(n) * 2;
    left -= 2 + static_cast<size_t>(n) * 2;
  }
  return false;
}

bool ExportNameOf(const ModuleTable& t, uint16_t ordinal, std::string* name) {
  for (uint32_t i = 0; i < t.exportCount; ++i)
    if (t.exports[i].ordinal == ordinal) return PoolBytes(t, t.exports[i].name, name);
  return false;
}

std::u16string RecordedModuleName(const ModuleTable& t) {
  std::u16string s;
  if (!t.base) return s;
  const Header* h = reinterpret_cast<const Header*>(t.base);
  // A pool offset that names no string leaves s empty.
  if (h->moduleName != zwin_table::kNoString) PoolName(t, h->moduleName, &s);
  return s;
}

}  // namespace zwin_internal
