// GetFileVersionInfo and VerQueryValue. The version resource is read from
// the module file without loading it.
//
// The block handed out is the resource followed by as many bytes again, where
// VerQueryValueA puts the ANSI form of each text at the same distance from
// the start of that area as the text has from the start of the block. The
// root's wType (unused for a UTF-16 block) says whether that area exists.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "loader/registry.h"
#include "resource/module_table.h"
#include "resource/version_block.h"
#include "zwin/codepage.h"
#include "zwin/resource.h"
#include "zwin/version.h"

namespace zwin_internal {
namespace {

// Resource type id of version resources, searched with name id 1.
constexpr uint16_t kRtVersion = 16;
// Written into the root's wType by GetFileVersionInfoW only when the ANSI area fits;
// VerQueryValueA refuses text without it.
constexpr uint16_t kAnsiAreaMark = 0x5A41;

// Rounds up to a multiple of 4, for example 13 to 16 and 16 to 16.
size_t Align4(size_t v) { return (v + 3) & ~static_cast<size_t>(3); }

// The version resource of a file, as bytes. ERROR_SUCCESS or the failure.
DWORD ReadVersionResource(LPCWSTR fileName, std::vector<uint8_t>* out) {
  // The file's module table is read from the descriptor and parsed, so the module is never run.
  // Resolution failures other than invalid parameter and access denied all count as file not
  // found, and an unreadable or unparsable table counts as missing resource data. out receives a
  // copy of the data, so it outlives bytes.
  out->clear();
  if (!fileName || !*fileName) return ERROR_INVALID_PARAMETER;
  int fd = -1;
  DWORD e = 0;
  if (!ResolveModuleFile(fileName, &fd, &e))
    return e == ERROR_INVALID_PARAMETER || e == ERROR_ACCESS_DENIED ? e : ERROR_FILE_NOT_FOUND;
  std::vector<uint8_t> bytes;
  const TableRead read = ReadModuleTable(fd, &bytes);
  // Closed before the result is examined, so no return path leaves the descriptor open.
  close(fd);
  switch (read) {
    case TableRead::kOk:
      break;
    case TableRead::kNoFile:
      return ERROR_FILE_NOT_FOUND;
    default:
      return ERROR_RESOURCE_DATA_NOT_FOUND;
  }
  ModuleTable t;
  if (!ParseModuleTable(bytes.data(), bytes.size(), &t)) return ERROR_RESOURCE_DATA_NOT_FOUND;
  ResName type, name;
  type.id = kRtVersion;
  name.id = 1;  // VS_VERSION_INFO
  const zwin_table::ResourceEntry* entry = nullptr;
  e = FindResourceEntry(t, type, name, LangMode::kFallback, UserLanguage(), &entry);
  if (e != ERROR_SUCCESS) return e;
  // Six bytes hold wLength, wValueLength and wType, the least a root node needs.
  if (entry->dataSize < 6) return ERROR_RESOURCE_DATA_NOT_FOUND;
  out->assign(t.base + entry->dataOffset, t.base + entry->dataOffset + entry->dataSize);
  return ERROR_SUCCESS;
}

// memcpy lets the block sit at any alignment.
uint16_t Read16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

void Write16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }

BOOL Fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

// The search is bounded by the root's own wLength, which GetFileVersionInfoW has clamped to the
// bytes it copied. A path made only of backslashes, or an empty one, names the root, whose value
// must hold a whole VS_FIXEDFILEINFO or the query fails.
bool Query(LPCVOID block, const std::u16string& path, VersionValue* v) {
  const auto* b = static_cast<const uint8_t*>(block);
  size_t limit = Read16(b);
  if (!QueryVersionBlock(b, limit, path, v)) return false;
  bool root = path.find_first_not_of(u'\\') == std::u16string::npos;
  return !root || v->bytes >= sizeof(VS_FIXEDFILEINFO);
}

}  // namespace
}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  // The handle is always 0.
  if (lpdwHandle) *lpdwHandle = 0;
  std::vector<uint8_t> res;
  DWORD e = ReadVersionResource(lptstrFilename, &res);
  if (e != ERROR_SUCCESS) {
    SetLastError(e);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  // Room for the block padded to 4 plus the ANSI area of the same size. For example a 730-byte
  // resource asks for 732 * 2 = 1464 bytes.
  return static_cast<DWORD>(Align4(res.size()) * 2);
}

// The handle argument is ignored. Copies as much of the resource as dwLen allows and shrinks the
// root's wLength if the copy was cut. The root's wType gets the ANSI mark only when the whole
// resource was copied and dwLen reaches the doubled size. For example with 730 bytes and dwLen
// 1000 the copy is whole, but 1000 < 1464, so VerQueryValueA on text fails later with insufficient
// buffer.
ZWINAPI BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  if (!lpData) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<uint8_t> res;
  DWORD e = ReadVersionResource(lptstrFilename, &res);
  if (e != ERROR_SUCCESS) return Fail(e);
  // Checked after the read, so a missing file reports its own error first.
  if (dwLen < 6) return Fail(ERROR_INSUFFICIENT_BUFFER);
  size_t n = res.size() < dwLen ? res.size() : dwLen;
  auto* out = static_cast<uint8_t*>(lpData);
  std::memcpy(out, res.data(), n);
  // The root's length never claims more than was copied.
  size_t rootLength = Read16(out);
  if (rootLength > n) Write16(out, static_cast<uint16_t>(n));
  const bool ansiArea = dwLen >= Align4(res.size()) * 2 && n == res.size();
  // Offset 4 is the root's wType; any value other than the mark leaves VerQueryValueA unable to
  // use the area.
  Write16(out + 4, ansiArea ? kAnsiAreaMark : 0);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

ZWINAPI DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  std::u16string w;
  if (lpdwHandle) *lpdwHandle = 0;
  if (!lptstrFilename || !AnsiToUtf16(lptstrFilename, &w)) {
    // A null name is an invalid parameter, while a name that cannot be converted counts as a file
    // not found.
    SetLastError(lptstrFilename ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return 0;
  }
  return GetFileVersionInfoSizeW(w.c_str(), lpdwHandle);
}

ZWINAPI BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
  std::u16string w;
  if (!lptstrFilename) return Fail(ERROR_INVALID_PARAMETER);
  if (!AnsiToUtf16(lptstrFilename, &w)) return Fail(ERROR_FILE_NOT_FOUND);
  return GetFileVersionInfoW(w.c_str(), dwHandle, dwLen, lpData);
}

// The pointer returned lies inside the caller's block. The length is in characters for text and in
// bytes otherwise.
ZWINAPI BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) return Fail(ERROR_INVALID_PARAMETER);
  VersionValue v;
  if (!Query(pBlock, lpSubBlock, &v)) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  *lplpBuffer = const_cast<uint8_t*>(static_cast<const uint8_t*>(pBlock) + v.offset);
  if (puLen) *puLen = v.length;
  return TRUE;
}

// Binary values are answered as in VerQueryValueW. Text is converted to ANSI and written into the
// caller's block, in the ANSI area, at the text's own offset past Align4 of the root's wLength,
// and the pointer returned points there.
ZWINAPI BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string path;
  if (!AnsiToUtf16(lpSubBlock, &path)) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  VersionValue v;
  if (!Query(pBlock, path, &v)) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  auto* block = static_cast<uint8_t*>(const_cast<void*>(pBlock));
  if (!v.isText) {
    *lplpBuffer = block + v.offset;
    if (puLen) *puLen = v.length;
    return TRUE;
  }
  if (Read16(block + 4) != kAnsiAreaMark) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // The text's own room in the ANSI area: as many bytes as its UTF-16 form.
  uint8_t* area = block + Align4(Read16(block)) + v.offset;
  // The loop below keeps n at room - 1 or less, so the terminator always fits and the text never
  // spills into the next text's room.
  size_t room = v.bytes;
  std::u16string text(v.length, u'\0');
  std::memcpy(text.data(), block + v.offset, v.length * 2);
  while (!text.empty() && text.back() == 0) text.pop_back();
  std::string ansi;
  if (!text.empty()) {
    int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
    if (bytes > 0) {
      ansi.resize(static_cast<size_t>(bytes));
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), bytes, nullptr,
                          nullptr);
    }
  }
  // With no room there is not even space for the terminator.
  if (room == 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
  size_t n = 0;
  while (n < ansi.size()) {
    // Same whole-character rule as LoadStringA: a double-byte character is never split.
    size_t step = IsDBCSLeadByte(static_cast<BYTE>(ansi[n])) && n + 1 < ansi.size() ? 2 : 1;
    if (n + step > room - 1) break;
    n += step;
  }
  std::memcpy(area, ansi.data(), n);
  area[n] = 0;
  *lplpBuffer = area;
  // Unlike the wide form, this count includes the terminator; for example "1.0" answers 4.
  if (puLen) *puLen = static_cast<UINT>(n + 1);
  return TRUE;
}
