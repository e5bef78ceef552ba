/*
 * Reads the dependency names an ELF dynamic section records, and tests whether such a name refers
 * to the object's own folder. The byte reader checks the ELF header and program header range, then
 * reads only the first dynamic segment that lies inside the file. From that segment it collects
 * the string table address, its size and the dependency entries, turns the address into a file
 * offset through the loaded segments, and copies out each NUL-terminated string. The fd overload
 * maps the file read-only, runs the byte reader and unmaps before returning.
 */
#include "resource/elf_search_path.h"

#include <elf.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>

namespace zwin_internal {
namespace {

// Checks the length against size - offset only after offset <= size holds, so no sum can wrap;
// offset 10, length 5, size 12 fails because 5 > 2.
bool InRange(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

template <typename T>
T At(const uint8_t* file, uint64_t offset) {
  // Copies through memcpy, so the offset need not be aligned for T; the caller must have checked
  // the range.
  T v;
  std::memcpy(&v, file + offset, sizeof v);
  return v;
}

bool IsIdentifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The d_val of these five tags is an offset into the dynamic string table.
bool IsDependencyName(int64_t tag) {
  return tag == DT_NEEDED || tag == DT_AUXILIARY || tag == DT_FILTER || tag == DT_RPATH || tag == DT_RUNPATH;
}

}  // namespace

std::vector<DependencyName> DependencyNames(const uint8_t* file, size_t size) {
  std::vector<DependencyName> names;
  if (!file || size < sizeof(Elf64_Ehdr)) return names;
  const auto eh = At<Elf64_Ehdr>(file, 0);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_phentsize != sizeof(Elf64_Phdr) ||
      !InRange(eh.e_phoff, uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr), size))
    return names;
  // Each i below e_phnum lies inside the program header range checked above.
  auto header = [&](unsigned i) { return At<Elf64_Phdr>(file, eh.e_phoff + uint64_t{i} * sizeof(Elf64_Phdr)); };
  // The string table is named by its address: the loaded segment holding it
  // gives its place in the file.
  auto fileOffset = [&](uint64_t address, uint64_t* offset) {
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
      const Elf64_Phdr p = header(i);
      // Only file-backed bytes (p_filesz) count, and the subtraction avoids overflow; with p_vaddr
      // 0x1000, p_offset 0 and address 0x1200 the offset is 0x200.
      if (p.p_type == PT_LOAD && address >= p.p_vaddr && address - p.p_vaddr < p.p_filesz) {
        *offset = p.p_offset + (address - p.p_vaddr);
        return true;
      }
    }
    return false;
  };
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    const Elf64_Phdr p = header(i);
    if (p.p_type != PT_DYNAMIC || !InRange(p.p_offset, p.p_filesz, size)) continue;
    uint64_t table = 0, tableSize = 0;
    std::vector<Elf64_Dyn> named;  // the entries whose values are string offsets
    for (uint64_t at = p.p_offset; at + sizeof(Elf64_Dyn) <= p.p_offset + p.p_filesz; at += sizeof(Elf64_Dyn)) {
      const auto d = At<Elf64_Dyn>(file, at);
      // Entries after DT_NULL are ignored.
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag == DT_STRTAB) table = d.d_un.d_ptr;
      if (d.d_tag == DT_STRSZ) tableSize = d.d_un.d_val;
      if (IsDependencyName(d.d_tag)) named.push_back(d);
    }
    uint64_t offset = 0;
    // Returns here without trying any later dynamic segment, so an image without dependency
    // entries yields an empty list.
    if (named.empty() || !fileOffset(table, &offset) || !InRange(offset, tableSize, size)) return names;
    const char* strings = reinterpret_cast<const char*>(file + offset);
    for (const Elf64_Dyn& d : named) {
      const uint64_t n = d.d_un.d_val;
      if (n >= tableSize) continue;
      // The search stops at the end of the string table, so a string with no NUL inside it is
      // dropped.
      const void* end = std::memchr(strings + n, '\0', tableSize - n);
      if (end) names.push_back({d.d_tag, std::string(strings + n, static_cast<const char*>(end))});
    }
    return names;
  }
  return names;
}

std::vector<DependencyName> DependencyNames(int fd) {
  struct stat st {};
  // Non-regular and empty files give an empty list without mapping.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return {};
  const size_t size = static_cast<size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return {};
  std::vector<DependencyName> names = DependencyNames(static_cast<const uint8_t*>(map), size);
  // The names hold their text as std::string, so unmapping after the parse leaves them intact.
  munmap(map, size);
  return names;
}

bool NamesOwnFolder(const std::string& name) {
  for (size_t at = name.find('$'); at != std::string::npos; at = name.find('$', at + 1)) {
    // compare clamps at the end of the string, so a short tail such as "${ORI" just fails to
    // match.
    if (name.compare(at, 9, "${ORIGIN}") == 0) return true;
    // A following identifier character makes it another variable: "$ORIGIN/lib" counts,
    // "$ORIGINAL" does not.
    if (name.compare(at, 7, "$ORIGIN") == 0 && (at + 7 == name.size() || !IsIdentifierChar(name[at + 7])))
      return true;
  }
  return false;
}

}  // namespace zwin_internal
