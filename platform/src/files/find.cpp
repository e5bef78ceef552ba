// FindFirstFileW / FindNextFileW / FindClose with Windows wildcard rules.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files/beneath.h"
#include "files/fileobj.h"
#include "files/names.h"
#include "files/paths.h"
#include "files/short_names.h"

using namespace zwin_files;

namespace {

// Pattern units after the classic translation of a search name: '?' becomes
// a DOS question mark (also matches nothing before a '.' or the end), a '.'
// before a wildcard or at the end a DOS dot (also matches the end), a '*'
// before a '.' a DOS star (stops at the name's last '.').
enum : char32_t { kAny = 0x110000, kDosStar, kDosQm, kDosDot };

// The whole pattern "*.*" becomes a single kAny, so it also matches names with no dot. Every other
// character is case-folded here so that Matches can compare folded forms. Example: "*." gives
// kDosStar followed by kDosDot. That matches "abc": the star runs to the end, and the DOS dot
// matches the end. It fails on "a.b": the star stops at the '.', and the DOS dot can only take
// that '.', which leaves "b" over.
std::u32string Translate(const std::u16string& p) {
  if (p == u"*.*") return std::u32string(1, kAny);
  std::u32string out;
  for (size_t i = 0; i < p.size(); ++i) {
    WCHAR c = p[i];
    WCHAR next = i + 1 < p.size() ? p[i + 1] : 0;
    if (c == u'*') {
      out += next == u'.' ? kDosStar : kAny;
    } else if (c == u'?') {
      out += kDosQm;
    } else if (c == u'.' && (next == 0 || next == u'?' || next == u'*')) {
      out += kDosDot;
    } else {
      out += static_cast<char32_t>(FoldCase(c));
    }
  }
  return out;
}

// Dynamic programming over (pattern position, name position): no blow-up.
bool Matches(const std::u32string& pat, const std::u16string& name) {
  // cur[i] set means the pattern units seen so far can consume exactly the first i characters of
  // the name. Each unit turns cur into next, so the work is pattern length times name length.
  const size_t n = name.size(), m = pat.size();
  // lastDot is npos for a name without a dot; kDosStar then runs to the end.
  size_t lastDot = name.rfind(u'.');
  std::vector<char> cur(n + 1, 0), next(n + 1, 0);
  cur[0] = 1;
  for (size_t pi = 0; pi < m; ++pi) {
    std::fill(next.begin(), next.end(), 0);
    char32_t p = pat[pi];
    for (size_t i = 0; i <= n; ++i) {
      if (!cur[i]) continue;
      switch (p) {
        case kAny:
          for (size_t j = i; j <= n; ++j) next[j] = 1;
          break;
        case kDosStar: {
          // Zero or more characters, never past the last '.'.
          size_t limit = (lastDot != std::u16string::npos && lastDot >= i) ? lastDot : n;
          for (size_t j = i; j <= limit; ++j) next[j] = 1;
          break;
        }
        // At the end of the name or at a '.', the DOS question mark consumes nothing. Anywhere
        // else it consumes exactly one character.
        case kDosQm:
          if (i == n || name[i] == u'.') {
            next[i] = 1;
          } else {
            next[i + 1] = 1;
          }
          break;
        // It matches the end of the name without consuming anything, or it consumes a literal '.'.
        case kDosDot:
          if (i == n) next[i] = 1;
          if (i < n && name[i] == u'.') next[i + 1] = 1;
          break;
        default:
          // Both sides are folded, so the match ignores case.
          if (i < n && static_cast<char32_t>(FoldCase(name[i])) == p) next[i + 1] = 1;
          break;
      }
    }
    std::swap(cur, next);
  }
  // A match needs the whole name consumed, not just a prefix.
  return cur[n] != 0;
}

// host is kept so that Fill can read the attributes when the entry is reported rather than when it
// was listed.
struct FindEntry {
  std::u16string name;
  std::string host;
  std::u16string alias;  // empty when the name fits 8.3
};

struct FindObject {
  std::vector<FindEntry> entries;
  // The index of the next entry to report. NextEntry advances it past entries that vanished as
  // well.
  size_t next = 0;
};

// The release routine named in kFindKind, through which a find handle frees its FindObject.
void CloseFind(void* object) { delete static_cast<FindObject*>(object); }

const zwin_internal::HandleKind kFindKind = {"find", &CloseFind, nullptr};

// Fills data for the entry; false when it vanished since the listing.
bool Fill(const FindEntry& e, WIN32_FIND_DATAW* data) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  // Attributes are read fresh here. An entry removed after the listing fails this and is skipped.
  if (QueryInfo(e.host, &info) != 0) return false;
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = info.dwFileAttributes;
  // dwReserved0 carries the symlink reparse tag only when the entry shows REPARSE_POINT.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) data->dwReserved0 = IO_REPARSE_TAG_SYMLINK;
  data->ftCreationTime = info.ftCreationTime;
  data->ftLastAccessTime = info.ftLastAccessTime;
  data->ftLastWriteTime = info.ftLastWriteTime;
  data->nFileSizeHigh = info.nFileSizeHigh;
  data->nFileSizeLow = info.nFileSizeLow;
  // The name is cut to MAX_PATH - 1 and the alias to 13 characters, so a zero from the memset
  // always remains as the terminator.
  size_t len = std::min<size_t>(e.name.size(), MAX_PATH - 1);
  std::copy(e.name.begin(), e.name.begin() + static_cast<std::ptrdiff_t>(len), data->cFileName);
  size_t aliasLen = std::min<size_t>(e.alias.size(), 13);
  std::copy(e.alias.begin(), e.alias.begin() + static_cast<std::ptrdiff_t>(aliasLen), data->cAlternateFileName);
  return true;
}

// Returns false only when every remaining entry has been tried.
bool NextEntry(FindObject* f, WIN32_FIND_DATAW* data) {
  while (f->next < f->entries.size()) {
    if (Fill(f->entries[f->next++], data)) return true;
  }
  return false;
}

HANDLE FindFirstImpl(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  auto fail = [](DWORD e) {
    SetLastError(e);
    return INVALID_HANDLE_VALUE;
  };
  if (!data) return fail(ERROR_INVALID_PARAMETER);
  WinPath w;
  if (DWORD e = ParseWinPath(pattern, kParseWildcards, &w)) return fail(e);
  // A search for "C:\dir\" or a bare root names no entry.
  if (w.trailingSeparator || w.elements.empty()) return fail(ERROR_FILE_NOT_FOUND);
  std::u16string last = w.elements.back();
  WinPath folder = w;
  folder.elements.pop_back();
  HostPath dir;
  // The folder is resolved from the path without its last element; that element is what is
  // searched for.
  if (DWORD e = ResolveWinPath(folder, &dir)) return fail(e);
  if (!dir.exists || !dir.isDir) return fail(ERROR_PATH_NOT_FOUND);

  auto obj = std::unique_ptr<FindObject>(new (std::nothrow) FindObject());
  if (!obj) return fail(ERROR_NOT_ENOUGH_MEMORY);
  bool wild = last.find_first_of(u"*?") != std::u16string::npos;
  // Without '*' or '?', the search reports only the one entry that FindStoredName gives for the
  // name. An alias is added when the name does not fit 8.3.
  if (!wild) {
    std::string stored = FindStoredName(dir.host, last);
    if (stored.empty()) return fail(ERROR_FILE_NOT_FOUND);
    std::u16string name = FromHost(stored);
    obj->entries.push_back({name, dir.host + "/" + stored, NeedsShortName(name) ? ShortNameOf(dir.host, stored) : u""});
  } else {
    std::u32string pat = Translate(last);
    std::vector<FindEntry> names;
    // Aliases are looked up by host name for each matching entry.
    const std::map<std::string, std::u16string> aliases = FolderAliases(dir.host);
    if (DIR* d = OpenListing(dir.host)) {
      while (struct dirent* ent = ::readdir(d)) {
        std::string n = ent->d_name;
        if (n == "." || n == "..") continue;
        std::u16string wn = FromHost(n);
        if (!IsWindowsName(wn)) continue;  // the stand-in's own temporary files
        if (!Matches(pat, wn)) continue;
        auto alias = aliases.find(n);
        names.push_back({wn, dir.host + "/" + n, alias == aliases.end() ? u"" : alias->second});
      }
      ::closedir(d);
    }
    // Sorting ignores case. "." and ".." are pushed before the sorted names, so they always come
    // first when they match.
    std::sort(names.begin(), names.end(),
              [](const FindEntry& a, const FindEntry& b) { return CompareNoCase(a.name, b.name) < 0; });
    if (!dir.isRoot) {
      // A folder's listing starts with itself and its parent.
      if (Matches(pat, u".")) obj->entries.push_back({u".", dir.host, u""});
      // ".." names the folder itself when no parent is known.
      if (Matches(pat, u"..")) obj->entries.push_back({u"..", dir.parent.empty() ? dir.host : dir.parent, u""});
    }
    for (auto& e : names) obj->entries.push_back(std::move(e));
  }
  // The first entry is filled before any handle exists. If no entry can be filled, the call fails
  // and the unique_ptr frees the object.
  if (!NextEntry(obj.get(), data)) return fail(ERROR_FILE_NOT_FOUND);
  HANDLE h = zwin_internal::NewHandle(&kFindKind, obj.get());
  if (!h) return fail(ERROR_NOT_ENOUGH_MEMORY);
  // Ownership passes to the handle only after NewHandle succeeded.
  obj.release();
  SetLastError(0);
  return h;
}

}  // namespace

ZWINAPI HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  // Any exception, from allocation or elsewhere, is reported as ERROR_NOT_ENOUGH_MEMORY.
  try {
    return FindFirstImpl(lpFileName, lpFindFileData);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
}

ZWINAPI BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  // as<FindObject>() is null when the handle is not of kFindKind.
  zwin_internal::HandleUse use(hFindFile, &kFindKind);
  auto* f = use.as<FindObject>();
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    if (!NextEntry(f, lpFindFileData)) {
      SetLastError(ERROR_NO_MORE_FILES);
      return FALSE;
    }
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  SetLastError(0);
  return TRUE;
}

ZWINAPI BOOL FindClose(HANDLE hFindFile) {
  // The kind is checked first, so FindClose cannot close a handle of another kind.
  if (zwin_internal::KindOf(hFindFile) != &kFindKind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return zwin_internal::CloseStandInHandle(hFindFile) ? TRUE : FALSE;
}
