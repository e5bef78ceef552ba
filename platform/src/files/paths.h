// Windows paths of the virtual file system: parsing (drive letters, UNC
// shares, "\\?\" prefixes, relative paths against the current folder, "." and
// ".."), formatting, and the case-insensitive walk to a host path.
#pragma once

#include <string>
#include <vector>

#include "zwin/types.h"

namespace zwin_files {

struct WinPath {
  bool unc = false;
  WCHAR drive = u'C';            // upper case; drives only
  std::u16string server, share;  // UNC only
  std::vector<std::u16string> elements;
  bool trailingSeparator = false;  // "C:\dir\" (never for a bare volume root)
};

enum ParseFlags : unsigned {
  kParseWildcards = 1,  // the last element may hold '*' and '?', kept as written
  kParseLexical = 2,    // no check of the characters (GetFullPathNameW)
};

// 0 or a Windows error (ERROR_INVALID_PARAMETER for null, ERROR_PATH_NOT_FOUND
// for an empty path, ERROR_INVALID_NAME, ERROR_BAD_PATHNAME,
// ERROR_FILENAME_EXCED_RANGE).
DWORD ParseWinPath(const WCHAR* path, unsigned flags, WinPath* out);

// "C:\a\b", "C:\" for a root, "\\server\share\a"; a trailing separator is
// kept when the path had one.
std::u16string FormatWinPath(const WinPath& path);

bool SameVolume(const WinPath& a, const WinPath& b);

struct HostPath {
  std::string host;    // full host path (stored spelling of every existing element)
  std::string parent;  // host folder that holds the last element (== host for a root)
  bool isRoot = false;
  bool exists = false;
  bool isDir = false;
  bool asWritten = false;  // every element stored as given, found by one stat of `host`
};

// Walks the path element by element without case. A missing element before
// the last, or one that is not a folder, gives ERROR_PATH_NOT_FOUND; a missing
// drive folder ERROR_PATH_NOT_FOUND; a missing share ERROR_BAD_NETPATH.
DWORD ResolveWinPath(const WinPath& path, HostPath* out);

// Parse and resolve in one step.
DWORD ResolvePath(const WCHAR* path, unsigned flags, WinPath* win, HostPath* host);

// The name a folder stores for `name` (matched without case), or empty.
std::string FindStoredName(const std::string& folder, const std::u16string& name);

// The current folder (C:\ until set; back to C:\ when the machine root changes).
WinPath CurrentDirectory();
void SetCurrentDirectoryPath(const WinPath& path);

// errno -> Windows error.
DWORD ErrnoToWin(int err);

}  // namespace zwin_files
