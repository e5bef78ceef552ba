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
  bool exists = false;  // for a link as the last element: what it leads to exists
  bool isDir = false;   // ... and is a folder
  bool asWritten = false;  // every element stored as given, no link, found by one look at `host`
};

// Walks the path element by element without case. A missing element before
// the last, or one that is not a folder, gives ERROR_PATH_NOT_FOUND; a missing
// drive folder ERROR_PATH_NOT_FOUND; a missing share ERROR_BAD_NETPATH.
// Symbolic links among the folders are resolved here, as Windows reads them:
// the stored target counts from the link's folder and its ".." never climb
// above the drive's (or share's) root; a loop gives ERROR_PATH_NOT_FOUND.
// So `parent` and the folders of `host` hold no link; only the last element
// may be one, and a by-path host call on `host` follows it unchecked: resolve
// it with zwin_internal::FollowHostLinks.
DWORD ResolveWinPath(const WinPath& path, HostPath* out);

// Parse and resolve in one step.
DWORD ResolvePath(const WCHAR* path, unsigned flags, WinPath* win, HostPath* host);

// The host path with no link that a resolved path leads to, for a host call
// that may follow nothing: `host` itself when the lookup found it crossing
// no link and not ending on one (no second look), else
// zwin_internal::FollowHostLinks(host). Empty when links loop or lead
// nowhere they may.
std::string LinkFreeHost(const HostPath& path);

// The name a folder stores for `name` (matched without case), or empty.
std::string FindStoredName(const std::string& folder, const std::u16string& name);

// The host path with no link that `hostPath` (the machine root `root` or a
// path below it) leads to: every symbolic link along it, the last element's
// too, resolved as ResolveWinPath resolves the folders' links, inside the
// volume it lies on. A missing last element stays as named. Empty when a
// link loops or leads nowhere it may.
std::string FollowLinksInRoot(const std::string& root, const std::string& hostPath);

// The current folder (C:\ until set; back to C:\ when the machine root changes).
WinPath CurrentDirectory();
void SetCurrentDirectoryPath(const WinPath& path);

// errno -> Windows error.
DWORD ErrnoToWin(int err);

}  // namespace zwin_files
