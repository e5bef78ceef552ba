// Path names and folders: current folder, full, short and long names, the
// temporary folder and temporary file names.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "files/beneath.h"
#include "files/fileobj.h"
#include "files/names.h"
#include "files/paths.h"
#include "files/short_names.h"
#include "zwin/kernel.h"

using namespace zwin_files;

namespace {

// Copies s with its terminator when it fits: its length; otherwise the size
// needed (terminator included) and the buffer is left alone.
DWORD CopyOut(const std::u16string& s, LPWSTR buffer, DWORD size) {
  // A null buffer, or one without room for the terminator, gets back the needed size with the
  // terminator counted. Example: for "C:\a" (4 characters), size 4 returns 5 and writes nothing;
  // size 5 copies and returns 4.
  if (!buffer || size < s.size() + 1) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(buffer, s.data(), s.size() * sizeof(WCHAR));
  buffer[s.size()] = 0;
  return static_cast<DWORD>(s.size());
}

// n >= 1024 means the value did not fit, so an overlong value counts as unset, the same as an
// empty or missing one.
std::u16string EnvValue(const char16_t* name) {
  WCHAR buf[1024];
  DWORD n = GetEnvironmentVariableW(name, buf, 1024);
  if (n == 0 || n >= 1024) return std::u16string();
  return std::u16string(buf, n);
}

// Creates every missing folder of an absolute Windows path.
void MakeFolders(const WinPath& path) {
  // The path is built up one element at a time, and each prefix is resolved in turn. The loop
  // stops at the first failure or at an element that exists but is not a folder.
  WinPath step = path;
  step.elements.clear();
  step.trailingSeparator = false;
  for (const auto& e : path.elements) {
    step.elements.push_back(e);
    HostPath h;
    if (ResolveWinPath(step, &h) != 0) return;
    if (!h.exists) {
      // Made in its folder as reached without following a host link.
      const std::string entry = HostEntry(h, false);
      EntryAt at;
      if (entry.empty() || at.Open(entry) != 0 || ::mkdirat(at.dir(), at.name(), 0777) != 0) return;
    } else if (!h.isDir) {
      return;
    }
  }
}

// Zero is the failure value for every DWORD, BOOL and UINT entry point below.
DWORD Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

ZWINAPI DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  try {
    return CopyOut(FormatWinPath(CurrentDirectory()), lpBuffer, nBufferLength);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

ZWINAPI BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
  try {
    WinPath w;
    HostPath h;
    if (DWORD e = ResolvePath(lpPathName, 0, &w, &h)) return Fail(e);
    if (!h.exists) return Fail(ERROR_FILE_NOT_FOUND);
    if (!h.isDir) return Fail(ERROR_DIRECTORY);
    // The parsed Windows path is what gets stored, not the host path it resolved to.
    SetCurrentDirectoryPath(w);
    SetLastError(0);
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

ZWINAPI DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  try {
    WinPath w;
    if (DWORD e = ParseWinPath(lpFileName, kParseLexical | kParseWildcards, &w))
      return Fail(e == ERROR_PATH_NOT_FOUND ? ERROR_INVALID_NAME : e);
    std::u16string full = FormatWinPath(w);
    DWORD n = CopyOut(full, lpBuffer, nBufferLength);
    // lpFilePart is set only when the copy was made. It is null when the path ends in a separator,
    // such as "C:\"; otherwise it points into the caller's buffer just past the last backslash.
    if (n == full.size() && lpFilePart) {
      size_t slash = full.rfind(u'\\');
      *lpFilePart = (slash == std::u16string::npos || slash + 1 == full.size()) ? nullptr : lpBuffer + slash + 1;
    }
    SetLastError(0);
    return n;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

// Each element of an existing path in its 8.3 spelling (toShort) or its
// stored long one (an alias given). The answer is the full path.
static DWORD ConvertPathName(LPCWSTR in, LPWSTR out, DWORD size, bool toShort) {
  try {
    if (!in) return Fail(ERROR_INVALID_PARAMETER);
    WinPath w;
    HostPath h;
    if (DWORD e = ResolvePath(in, 0, &w, &h)) return Fail(e);
    if (!h.exists) return Fail(ERROR_FILE_NOT_FOUND);
    WinPath converted = w;
    // step keeps every part of w except its elements, which are added back one per iteration so
    // each prefix is resolved on its own.
    WinPath step = w;
    step.elements.clear();
    for (size_t i = 0; i < w.elements.size(); ++i) {
      step.elements.push_back(w.elements[i]);
      HostPath e;
      if (ResolveWinPath(step, &e) != 0 || !e.exists) return Fail(ERROR_PATH_NOT_FOUND);
      // The stored spelling is the last component of the resolved host path.
      std::string stored = e.host.substr(e.host.rfind('/') + 1);
      // Elements already in the wanted form keep the caller's spelling.
      std::u16string name = FromHost(stored);
      if (toShort && NeedsShortName(name)) converted.elements[i] = ShortNameOf(e.parent, stored);
      if (!toShort && !EqualNoCase(name, w.elements[i])) converted.elements[i] = name;
    }
    // A buffer that is too small gets back the needed size, as with the other names.
    DWORD n = CopyOut(FormatWinPath(converted), out, size);
    SetLastError(0);
    return n;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

ZWINAPI DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  return ConvertPathName(lpszLongPath, lpszShortPath, cchBuffer, true);
}

ZWINAPI DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
  return ConvertPathName(lpszShortPath, lpszLongPath, cchBuffer, false);
}

ZWINAPI DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  try {
    // The order tried is TMP, then TEMP, then USERPROFILE, then C:\Windows.
    std::u16string dir = EnvValue(u"TMP");
    if (dir.empty()) dir = EnvValue(u"TEMP");
    if (dir.empty()) dir = EnvValue(u"USERPROFILE");
    if (dir.empty()) dir = u"C:\\Windows";
    WinPath w;
    // A value that does not parse is returned as it is, with only the trailing backslash added.
    if (ParseWinPath(dir.c_str(), 0, &w) == 0) {
      MakeFolders(w);  // a fresh machine root has no temporary folder yet
      dir = FormatWinPath(w);
    }
    if (dir.empty() || dir.back() != u'\\') dir += u'\\';
    SetLastError(0);
    return CopyOut(dir, lpBuffer, nBufferLength);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

ZWINAPI UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  try {
    if (!lpPathName || !lpTempFileName) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string path(lpPathName);
    // A folder path longer than MAX_PATH - 14 is refused before it is resolved.
    if (path.size() > MAX_PATH - 14) return Fail(ERROR_BUFFER_OVERFLOW);
    WinPath w;
    HostPath h;
    // Any resolve failure, a missing folder or a file is reported as ERROR_DIRECTORY.
    if (ResolvePath(lpPathName, 0, &w, &h) != 0 || !h.exists || !h.isDir) return Fail(ERROR_DIRECTORY);
    // Only the first three characters of the prefix are used.
    std::u16string prefix = FromWide(lpPrefixString).substr(0, 3);
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
    auto nameFor = [&](UINT unique) {
      char hex[16];
      // Only the low 16 bits are written, in uppercase hex without leading zeros. Example: path
      // "C:\T", prefix "abc", unique 0x1012A gives "C:\T\abc12A.TMP".
      std::snprintf(hex, sizeof hex, "%X", unique & 0xFFFFu);
      std::u16string s = path + prefix;
      for (const char* p = hex; *p; ++p) s += static_cast<WCHAR>(*p);
      return s + u".TMP";
    };
    // A nonzero uUnique only builds the name. No file is created and no check is made that the
    // name is free.
    if (uUnique) {
      std::u16string name = nameFor(uUnique);
      std::memcpy(lpTempFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
      SetLastError(0);
      return uUnique & 0xFFFFu;
    }
    // The search starts at the tick count and wraps through all 65536 values. It skips 0, because
    // returning 0 would read as failure.
    UINT start = (GetTickCount() & 0xFFFFu);
    for (UINT i = 0; i < 0x10000u; ++i) {
      UINT unique = (start + i) & 0xFFFFu;
      if (!unique) continue;
      std::u16string name = nameFor(unique);
      // CREATE_NEW claims the name in one step. An existing file fails with ERROR_FILE_EXISTS and
      // the next value is tried.
      HANDLE f = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (f != INVALID_HANDLE_VALUE) {
        CloseHandle(f);
        std::memcpy(lpTempFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        SetLastError(0);
        return unique;
      }
      DWORD e = GetLastError();
      // Any error other than "exists" or "access denied" ends the search at once.
      if (e != ERROR_FILE_EXISTS && e != ERROR_ACCESS_DENIED) return Fail(e);
    }
    return Fail(ERROR_FILE_EXISTS);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
