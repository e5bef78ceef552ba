// ANSI forms of the file functions, and the conversions they share with the
// profile functions.
#include "files/ansi.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zwin/codepage.h"
#include "zwin/files.h"

namespace zwin_files {

// Null gives false and leaves *out untouched; an empty string gives true with an empty result.
bool AnsiToWide(LPCSTR s, std::u16string* out) {
  if (!s) return false;
  *out = AnsiToWide(std::string(s));
  return true;
}

std::u16string AnsiToWide(const std::string& s) {
  if (s.empty()) return std::u16string();
  // The first call, with no buffer, returns the length in UTF-16 units; the explicit size means no
  // terminator is counted.
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  // A failed conversion gives an empty string, the same as an empty input.
  if (n <= 0) return std::u16string();
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string WideToAnsi(const std::u16string& s) {
  if (s.empty()) return std::string();
  // Same two-pass sizing; the null default-character arguments let the code page's default stand
  // in for characters it lacks.
  int n = WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string WideToAnsiCut(const std::u16string& s, size_t maxBytes) {
  std::string all = WideToAnsi(s);
  // The whole string is converted once; only when it is too long does the slower per-character
  // pass run.
  if (all.size() <= maxBytes) return all;
  // Convert character by character (a surrogate pair counts as one) so the
  // cut falls between whole characters.
  std::string out;
  for (size_t i = 0; i < s.size();) {
    // A high surrogate (0xD800 to 0xDBFF) with a unit after it is converted together with that
    // unit; a high surrogate at the very end goes alone.
    size_t len = (s[i] >= 0xD800 && s[i] < 0xDC00 && i + 1 < s.size()) ? 2 : 1;
    std::string piece = WideToAnsi(s.substr(i, len));
    // Stops at the first character that does not fit, even if a later one would: with maxBytes 3
    // and pieces of 2 then 2 bytes, out keeps 2.
    if (out.size() + piece.size() > maxBytes) break;
    out += piece;
    i += len;
  }
  return out;
}

}  // namespace zwin_files

using namespace zwin_files;

namespace {

// Converts the ANSI name, then runs f on the wide form; a null name sets ERROR_INVALID_PARAMETER,
// and an exception from the conversion or from f sets ERROR_NOT_ENOUGH_MEMORY. Either way
// failValue is returned.
template <typename R, typename F>
R WithWide(LPCSTR s, R failValue, F f) {
  try {
    std::u16string w;
    if (!AnsiToWide(s, &w)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return failValue;
    }
    // w outlives the call to f, so the pointer stays valid for the whole of it.
    return f(w.c_str());
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failValue;
  }
}

// WIN32_FIND_DATAW -> WIN32_FIND_DATAA (the name in ANSI, cut between whole
// characters when it would not fit).
void ToAnsi(const WIN32_FIND_DATAW& w, WIN32_FIND_DATAA* a) {
  // The zeroing supplies the terminators: names are cut to MAX_PATH - 1 and 13 bytes, so the last
  // byte of each field stays zero after the memcpy.
  std::memset(a, 0, sizeof *a);
  a->dwFileAttributes = w.dwFileAttributes;
  a->ftCreationTime = w.ftCreationTime;
  a->ftLastAccessTime = w.ftLastAccessTime;
  a->ftLastWriteTime = w.ftLastWriteTime;
  a->nFileSizeHigh = w.nFileSizeHigh;
  a->nFileSizeLow = w.nFileSizeLow;
  std::string name = WideToAnsiCut(std::u16string(w.cFileName), MAX_PATH - 1);
  std::memcpy(a->cFileName, name.data(), name.size());
  std::string alias = WideToAnsiCut(std::u16string(w.cAlternateFileName), 13);
  std::memcpy(a->cAlternateFileName, alias.data(), alias.size());
}

}  // namespace

ZWINAPI HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                           LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                           DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  return WithWide(lpFileName, INVALID_HANDLE_VALUE, [&](LPCWSTR w) {
    return CreateFileW(w, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                       dwFlagsAndAttributes, hTemplateFile);
  });
}

ZWINAPI DWORD GetFileAttributesA(LPCSTR lpFileName) {
  return WithWide(lpFileName, INVALID_FILE_ATTRIBUTES, [&](LPCWSTR w) { return GetFileAttributesW(w); });
}

ZWINAPI BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  return WithWide(lpFileName, FALSE, [&](LPCWSTR w) { return SetFileAttributesW(w, dwFileAttributes); });
}

ZWINAPI BOOL DeleteFileA(LPCSTR lpFileName) {
  return WithWide(lpFileName, FALSE, [&](LPCWSTR w) { return DeleteFileW(w); });
}

ZWINAPI BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  // Both names must convert; the source name is converted first.
  return WithWide(lpExistingFileName, FALSE, [&](LPCWSTR from) {
    return WithWide(lpNewFileName, FALSE, [&](LPCWSTR to) { return CopyFileW(from, to, bFailIfExists); });
  });
}

ZWINAPI BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  return WithWide(lpPathName, FALSE, [&](LPCWSTR w) { return CreateDirectoryW(w, lpSecurityAttributes); });
}

ZWINAPI HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  // Checked before the name is converted, so a null buffer fails even when the name is valid.
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return WithWide(lpFileName, INVALID_HANDLE_VALUE, [&](LPCWSTR w) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(w, &data);
    // The ANSI data is written only on success; on failure the caller's buffer is left unchanged.
    if (h != INVALID_HANDLE_VALUE) ToAnsi(data, lpFindFileData);
    return h;
  });
}

ZWINAPI BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WIN32_FIND_DATAW data;
  // On failure the last error set by FindNextFileW stands.
  if (!FindNextFileW(hFindFile, &data)) return FALSE;
  try {
    ToAnsi(data, lpFindFileData);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}
