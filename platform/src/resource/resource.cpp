// FindResource, LoadResource and string tables on the module table of a
// loaded module (or of the program itself).
#include <cstring>
#include <mutex>
#include <string>

#include "loader/registry.h"
#include "resource/module_table.h"
#include "zwin/codepage.h"
#include "zwin/resource.h"

namespace zwin_internal {
namespace {

// Resource type id of string tables; each such resource is a block of 16 strings, as FindString's
// id arithmetic shows.
constexpr uint16_t kRtString = 6;

// An integer resource id passes through as the same pointer value; any other name is converted
// into storage and out points into it, so storage must outlive every use of out. Returns false
// only when the conversion fails.
bool NameFromA(LPCSTR name, std::u16string* storage, LPCWSTR* out) {
  if (IS_INTRESOURCE(name)) {
    *out = reinterpret_cast<LPCWSTR>(name);
    return true;
  }
  if (!AnsiToUtf16(name, storage)) return false;
  *out = storage->c_str();
  return true;
}

// Languages that stand for the user's language in FindResourceEx.
bool IsDefaultLanguage(WORD lang) {
  // For example MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), 0x0400, counts, while 0 itself does
  // not, because Find already sends language 0 to the fallback search.
  return PRIMARYLANGID(lang) == 0 && SUBLANGID(lang) != 0;
}

// Under the loader lock, resolves the module's table, turns type and name into ResName keys, then
// searches. With exact false or language 0 it searches with kFallback starting from
// UserLanguage(). Otherwise it asks for the exact language. The HRSRC returned is the entry's own
// address inside the table, which LoadResource and SizeofResource later check with
// TableHoldingEntry. Every failure sets the last error and returns null.
HRSRC Find(HMODULE h, LPCWSTR type, LPCWSTR name, bool exact, WORD language) {
  // The loader lock is a recursive mutex, so FindString can call Find while already holding it.
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  DWORD e = 0;
  const ModuleTable* t = ResourceTableOf(h, &e);
  if (!t) {
    SetLastError(e);
    return nullptr;
  }
  ResName tn, nn;
  // A null type, or one MakeResName refuses, reports type-not-found; the type is checked before
  // the name, so when both are bad the type error wins.
  if (!type || !MakeResName(type, &tn)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!name || !MakeResName(name, &nn)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const zwin_table::ResourceEntry* entry = nullptr;
  if (!exact || language == 0) {
    e = FindResourceEntry(*t, tn, nn, LangMode::kFallback, UserLanguage(), &entry);
  } else {
    e = FindResourceEntry(*t, tn, nn, LangMode::kExact, language, &entry);
    // Only a missing language triggers the retry with the user's language; a missing type or name
    // is reported as found.
    if (e == ERROR_RESOURCE_LANG_NOT_FOUND && IsDefaultLanguage(language))
      e = FindResourceEntry(*t, tn, nn, LangMode::kExact, UserLanguage(), &entry);
  }
  if (e != ERROR_SUCCESS) {
    SetLastError(e);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<zwin_table::ResourceEntry*>(entry));
}

// The text of string id in module h: a pointer into the module's table and
// its length. false with the last error set when the block is missing.
bool FindString(HMODULE h, UINT id, const WCHAR** text, int* length) {
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  // A string id must fit 16 bits. For example 0x12345 is refused here before any lookup.
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // Strings are grouped 16 to a block named id / 16 + 1. For example id 37 lies in block 3 (37 >>
  // 4 is 2, plus 1) at slot 37 & 15 = 5. The block is searched with the user-language fallback.
  HRSRC r = Find(h, MAKEINTRESOURCEW(kRtString), MAKEINTRESOURCEW((id >> 4) + 1), false, 0);
  if (!r) return false;
  const auto* entry = reinterpret_cast<const zwin_table::ResourceEntry*>(r);
  // The entry only carries an offset; the table holding it supplies the base that turns dataOffset
  // into an address.
  const ModuleTable* t = TableHoldingEntry(h, entry);
  if (!t) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  // On success text points into the table's block, not into a copy.
  if (StringEntryAt(t->base + entry->dataOffset, entry->dataSize, id & 15, text, length)) return true;
  // A block cut short: the entry is not there.
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return false;
}

}  // namespace
}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  return Find(hModule, lpType, lpName, true, wLanguage);
}

// Takes name before type, the reverse of FindResourceExW; Find always takes the type first.
ZWINAPI HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return Find(hModule, lpType, lpName, false, 0);
}

// ts and ns own any converted text and live until Find returns, so t and n stay valid for the
// search.
ZWINAPI HRSRC FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage) {
  std::u16string ts, ns;
  LPCWSTR t = nullptr, n = nullptr;
  if (!lpType || !NameFromA(lpType, &ts, &t)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!lpName || !NameFromA(lpName, &ns, &n)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return Find(hModule, t, n, true, wLanguage);
}

ZWINAPI HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  // Language 0 makes Find use the fallback search from the user's language.
  return FindResourceExA(hModule, lpType, lpName, 0);
}

// The returned handle is the address of the data inside the table, so LockResource can hand it
// back unchanged. A handle for which TableHoldingEntry finds no table of hModule is refused before
// the entry is read.
ZWINAPI HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  const ModuleTable* t = TableHoldingEntry(hModule, hResInfo);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const auto* entry = reinterpret_cast<const zwin_table::ResourceEntry*>(hResInfo);
  return const_cast<uint8_t*>(t->base + entry->dataOffset);
}

ZWINAPI LPVOID LockResource(HGLOBAL hResData) { return hResData; }

// Same check as LoadResource before dataSize is read through the handle.
ZWINAPI DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  std::lock_guard<std::recursive_mutex> g(LoaderLock());
  if (!TableHoldingEntry(hModule, hResInfo)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<const zwin_table::ResourceEntry*>(hResInfo)->dataSize;
}

ZWINAPI BOOL FreeResource(HGLOBAL) { return FALSE; }

// A negative size is refused. Size 0 stores a pointer to the text into lpBuffer and returns the
// full length. Any other size copies at most cchBufferMax - 1 characters and always adds a
// terminator; the return value counts the characters copied, without the terminator.
ZWINAPI int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = nullptr;
  int length = 0;
  if (!FindString(hInstance, uID, &text, &length)) return 0;
  if (cchBufferMax == 0) {
    std::memcpy(lpBuffer, &text, sizeof text);  // the caller passed an LPCWSTR*
    return length;
  }
  // For example length 10 with cchBufferMax 4 copies 3 characters, writes lpBuffer[3] = 0 and
  // returns 3.
  int n = length < cchBufferMax - 1 ? length : cchBufferMax - 1;
  std::memcpy(lpBuffer, text, static_cast<size_t>(n) * sizeof(WCHAR));
  lpBuffer[n] = 0;
  return n;
}

ZWINAPI int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  // Unlike the wide form, a size of 0 is an error here, since there is no pointer form to hand
  // back.
  if (!lpBuffer || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WCHAR* text = nullptr;
  int length = 0;
  if (!FindString(hInstance, uID, &text, &length)) return 0;
  std::u16string w(text, static_cast<size_t>(length));  // the table's text need not be aligned for others
  std::string a;
  if (length > 0) {
    // The first call only measures and the second converts; if measuring yields 0, a stays empty
    // and the caller gets an empty string with 0 returned.
    int bytes = WideCharToMultiByte(CP_ACP, 0, w.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
      a.resize(static_cast<size_t>(bytes));
      WideCharToMultiByte(CP_ACP, 0, w.data(), length, a.data(), bytes, nullptr, nullptr);
    }
  }
  // Whole characters only: a double-byte character is never split.
  size_t n = 0;
  while (n < a.size()) {
    // A lead byte that is the last byte of the text counts as a single byte.
    size_t step = IsDBCSLeadByte(static_cast<BYTE>(a[n])) && n + 1 < a.size() ? 2 : 1;
    // For example cchBufferMax 4 leaves 3 bytes: with "a", one two-byte character and "b", n goes
    // 1, then 3, then stops because 3 + 1 exceeds 3.
    if (n + step > static_cast<size_t>(cchBufferMax - 1)) break;
    n += step;
  }
  std::memcpy(lpBuffer, a.data(), n);
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}
