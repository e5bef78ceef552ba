#include "files/paths.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <mutex>
#include <unordered_map>

#include "files/names.h"
#include "files/short_names.h"
#include "internal/child_start.h"
#include "zwin/files.h"
#include "zwin/machine.h"

namespace zwin_files {
namespace {

bool IsSep(WCHAR c) { return c == u'\\' || c == u'/'; }

bool IsBlankDotEnd(WCHAR c) { return c == u'.' || c == u' '; }

bool AllDots(const std::u16string& s) {
  for (WCHAR c : s)
    if (c != u'.') return false;
  return !s.empty();
}

std::vector<std::u16string> Split(const std::u16string& s, size_t from) {
  // Each part built once, in place: every path lookup splits a path.
  std::vector<std::u16string> parts;
  size_t start = from;
  for (size_t i = from; i <= s.size(); ++i) {
    if (i < s.size() && !IsSep(s[i])) continue;
    if (i > start) parts.emplace_back(s, start, i - start);
    start = i + 1;
  }
  return parts;
}

DWORD CheckElement(const std::u16string& e, bool wildcards) {
  if (e.size() > 255) return ERROR_FILENAME_EXCED_RANGE;
  for (WCHAR c : e)
    if (IsInvalidNameChar(c, wildcards)) return ERROR_INVALID_NAME;
  return 0;
}

// Applies "." and "..", and the Windows trimming of dots and blanks: an
// element ending in one '.' loses it; the last element (when the path does not
// end in a separator) loses all trailing dots and blanks.
void AddElements(std::vector<std::u16string>&& parts, bool trailingSep, bool keepLast,
                 std::vector<std::u16string>* elements) {
  elements->reserve(elements->size() + parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    std::u16string e = std::move(parts[i]);
    bool last = i + 1 == parts.size();
    if (e == u".") continue;
    if (e == u"..") {
      if (!elements->empty()) elements->pop_back();
      continue;
    }
    if (!(last && keepLast)) {
      if (last && !trailingSep) {
        while (!e.empty() && IsBlankDotEnd(e.back())) e.pop_back();
      } else if (!AllDots(e) && e.back() == u'.') {
        e.pop_back();
      }
    }
    if (e.empty()) continue;
    elements->push_back(std::move(e));
  }
}

struct CurrentDir {
  std::mutex lock;
  std::string root;
  WinPath path;
};

CurrentDir& Current() {
  static CurrentDir* c = new CurrentDir();  // outlives static destructors
  return *c;
}

std::mutex g_systemLock;
std::string g_systemRoot;

// Drive C: always exists and carries C:\Windows\System32.
void EnsureSystemFolders(const std::string& root) {
  std::lock_guard<std::mutex> lock(g_systemLock);
  if (g_systemRoot == root) return;
  std::string c = root + "/c";
  ::mkdir(c.c_str(), 0777);
  std::string windows = FindStoredName(c, u"Windows");
  if (windows.empty()) windows = "Windows";
  std::string w = c + "/" + windows;
  ::mkdir(w.c_str(), 0777);
  std::string sys = FindStoredName(w, u"System32");
  if (sys.empty()) ::mkdir((w + "/System32").c_str(), 0777);
  g_systemRoot = root;
}

bool StatPath(const std::string& p, struct stat* st) { return ::stat(p.c_str(), st) == 0; }

// A name of ASCII units only: its host spelling is the same bytes.
bool PlainName(const std::u16string& name) {
  unsigned bits = 0;
  for (char16_t c : name) bits |= c;
  return bits < 0x80;
}

}  // namespace

DWORD ErrnoToWin(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EINVAL:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EAGAIN:
      return ERROR_LOCK_VIOLATION;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

DWORD ParseWinPath(const WCHAR* path, unsigned flags, WinPath* out) {
  if (!path) return ERROR_INVALID_PARAMETER;
  std::u16string s(path);
  if (s.empty()) return ERROR_PATH_NOT_FOUND;
  if (s.size() > 32767) return ERROR_FILENAME_EXCED_RANGE;
  const bool lexical = (flags & kParseLexical) != 0;
  const bool wildcards = (flags & kParseWildcards) != 0;

  WinPath result;
  size_t restFrom = 0;
  bool relative = false;         // against the current folder
  bool rootedOnCurrent = false;  // "\x": the current volume's root

  // "\\?\" and "\\.\" prefixes: what follows is a drive path or UNC\server\share.
  if (s.size() >= 4 && IsSep(s[0]) && IsSep(s[1]) && (s[2] == u'?' || s[2] == u'.') && IsSep(s[3])) {
    std::u16string rest = s.substr(4);
    if (rest.size() >= 4 && EqualNoCase(rest.substr(0, 3), u"UNC") && IsSep(rest[3])) {
      s = u"\\\\" + rest.substr(4);
    } else if (rest.size() >= 2 && rest[1] == u':' &&
               ((rest[0] >= u'A' && rest[0] <= u'Z') || (rest[0] >= u'a' && rest[0] <= u'z'))) {
      s = rest;
      if (s.size() == 2) s += u'\\';
    } else {
      return ERROR_PATH_NOT_FOUND;  // devices and volume names do not exist here
    }
  }

  if (s.size() >= 2 && IsSep(s[0]) && IsSep(s[1])) {
    size_t i = 2;
    while (i < s.size() && IsSep(s[i])) ++i;  // doubled separators
    size_t j = i;
    while (j < s.size() && !IsSep(s[j])) ++j;
    result.server = s.substr(i, j - i);
    while (j < s.size() && IsSep(s[j])) ++j;
    size_t k = j;
    while (k < s.size() && !IsSep(s[k])) ++k;
    result.share = s.substr(j, k - j);
    if (result.server.empty() || result.share.empty()) return ERROR_BAD_PATHNAME;
    if (!lexical) {
      if (DWORD e = CheckElement(result.server, false)) return e;
      if (DWORD e = CheckElement(result.share, false)) return e;
    }
    result.unc = true;
    restFrom = k;
  } else if (s.size() >= 2 && s[1] == u':' && ((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z'))) {
    WCHAR drive = (s[0] >= u'a') ? static_cast<WCHAR>(s[0] - 32) : s[0];
    result.drive = drive;
    restFrom = 2;
    if (s.size() == 2 || !IsSep(s[2])) {
      // "X:name": relative to the current folder when it is on X:.
      WinPath cur = CurrentDirectory();
      if (!cur.unc && cur.drive == drive) result = cur;
      result.trailingSeparator = false;
    }
  } else if (IsSep(s[0])) {
    rootedOnCurrent = true;
  } else {
    relative = true;
  }

  if (relative || rootedOnCurrent) {
    WinPath cur = CurrentDirectory();
    result = cur;
    result.trailingSeparator = false;
    if (rootedOnCurrent) result.elements.clear();
  }

  std::vector<std::u16string> parts = Split(s, restFrom);
  bool trailingSep = s.size() > restFrom && IsSep(s.back());
  if (!lexical) {
    for (size_t i = 0; i < parts.size(); ++i) {
      bool last = i + 1 == parts.size();
      if (parts[i] == u"." || parts[i] == u"..") continue;
      if (DWORD e = CheckElement(parts[i], wildcards && last)) return e;
    }
  }
  // A search pattern keeps its dots ("*." means names without one).
  bool keepLast = wildcards && !parts.empty() && parts.back().find_first_of(u"*?") != std::u16string::npos;
  AddElements(std::move(parts), trailingSep, keepLast, &result.elements);
  result.trailingSeparator = trailingSep && !result.elements.empty();
  *out = std::move(result);
  return 0;
}

std::u16string FormatWinPath(const WinPath& path) {
  std::u16string s;
  if (path.unc) {
    s = u"\\\\" + path.server + u"\\" + path.share;
    for (const auto& e : path.elements) s += u"\\" + e;
    if (path.trailingSeparator) s += u'\\';
    return s;
  }
  s += path.drive;
  s += u":\\";
  for (size_t i = 0; i < path.elements.size(); ++i) {
    if (i) s += u'\\';
    s += path.elements[i];
  }
  if (path.trailingSeparator && !path.elements.empty()) s += u'\\';
  return s;
}

bool SameVolume(const WinPath& a, const WinPath& b) {
  if (a.unc != b.unc) return false;
  if (!a.unc) return a.drive == b.drive;
  return EqualNoCase(a.server, b.server) && EqualNoCase(a.share, b.share);
}

namespace {

// The stored name, and when the name is stored as given, the stat of it
// (statted false otherwise): the resolver needs that stat next.
std::string FindStoredNameStat(const std::string& folder, const std::u16string& name, struct stat* st,
                               bool* statted) {
  *statted = false;
  // "." and ".." are never stored names: answering them would let a share or
  // server name such as "\\..\.." climb out of the machine root.
  if (name.empty() || name == u"." || name == u"..") return std::string();
  std::string exact = ToHost(name);
  if (StatPath(folder + "/" + exact, st)) {
    *statted = true;
    return exact;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::string();
  std::string found;
  while (struct dirent* ent = ::readdir(dir)) {
    std::string n = ent->d_name;
    if (n == "." || n == "..") continue;
    if (EqualNoCase(FromHost(n), name)) {
      found = n;
      break;
    }
  }
  ::closedir(dir);
  if (found.empty()) found = FindAliasedName(folder, name);
  return found;
}

}  // namespace

std::string FindStoredName(const std::string& folder, const std::u16string& name) {
  struct stat st;
  bool statted = false;
  return FindStoredNameStat(folder, name, &st, &statted);
}

DWORD ResolveWinPath(const WinPath& path, HostPath* out) {
  std::string root = zwin::MachineRoot();
  std::string dir;
  struct stat st;
  if (path.unc) {
    std::string unc = root + "/unc";
    std::string server = FindStoredName(unc, path.server);
    if (server.empty()) return ERROR_BAD_NETPATH;
    std::string share = FindStoredName(unc + "/" + server, path.share);
    if (share.empty()) return ERROR_BAD_NETPATH;
    dir = unc + "/" + server + "/" + share;
    if (!StatPath(dir, &st) || !S_ISDIR(st.st_mode)) return ERROR_BAD_NETPATH;
  } else {
    char letter = static_cast<char>(path.drive - u'A' + 'a');
    if (path.drive == u'C') EnsureSystemFolders(root);
    dir = root + "/" + letter;
  }
  // The drive folder is statted only when the path as written is not found
  // (a path found below it shows it is a folder).
  auto driveMissing = [&] { return !path.unc && (!StatPath(dir, &st) || !S_ISDIR(st.st_mode)); };
  HostPath result;
  if (path.elements.empty()) {
    if (driveMissing()) return ERROR_PATH_NOT_FOUND;
    result.host = dir;
    result.parent = dir;
    result.isRoot = true;
    result.exists = true;
    result.isDir = true;
    *out = std::move(result);
    return 0;
  }
  // Most paths name every element as it is stored: when the whole path, or
  // the folder of its last element, stats as written, the element-by-element
  // walk would take each name as given and find what this one stat found.
  std::string spelled = dir;
  size_t parentEnd = dir.size();
  bool folderFound = false;
  for (const auto& e : path.elements) {
    if (e.empty() || e == u"." || e == u"..") {
      spelled.clear();
      break;
    }
    parentEnd = spelled.size();
    spelled += '/';
    if (PlainName(e)) {
      for (char16_t c : e) spelled += static_cast<char>(c);
    } else {
      spelled += ToHost(e);
    }
  }
  if (!spelled.empty()) {
    if (StatPath(spelled, &st)) {
      result.parent.assign(spelled, 0, parentEnd);
      result.host = std::move(spelled);
      result.asWritten = true;
      result.exists = true;
      result.isDir = S_ISDIR(st.st_mode);
      *out = std::move(result);
      return 0;
    }
    if (driveMissing()) return ERROR_PATH_NOT_FOUND;
    if (path.elements.size() > 1) {
      std::string folder(spelled, 0, parentEnd);
      if (StatPath(folder, &st) && S_ISDIR(st.st_mode)) {
        dir = std::move(folder);
        folderFound = true;
      }
    }
  } else if (driveMissing()) {
    return ERROR_PATH_NOT_FOUND;
  }
  // A name stored as given was statted by the lookup; only a name found
  // another way is statted again.
  bool statted = false;
  for (size_t i = folderFound ? path.elements.size() - 1 : 0; i + 1 < path.elements.size(); ++i) {
    std::string stored = FindStoredNameStat(dir, path.elements[i], &st, &statted);
    if (stored.empty()) return ERROR_PATH_NOT_FOUND;
    dir += '/';
    dir += stored;
    if (!(statted || StatPath(dir, &st)) || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  }
  const std::u16string& last = path.elements.back();
  std::string stored = FindStoredNameStat(dir, last, &st, &statted);
  result.parent = dir;
  if (stored.empty()) {
    result.host = dir + "/" + ToHost(last);
  } else {
    result.host = dir + "/" + stored;
    if (statted || StatPath(result.host, &st)) {
      result.exists = true;
      result.isDir = S_ISDIR(st.st_mode);
    }
  }
  *out = std::move(result);
  return 0;
}

namespace {

// Absolute drive paths found as written, by their text: parsing such a path
// gives the same elements whatever the current folder, and while the host
// path still stats, a fresh lookup would take that same one stat and find it.
// Most lookups name the same few files again and again.
struct KnownPath {
  std::string root;
  unsigned flags = 0;
  WinPath win;
  HostPath host;
};

constexpr size_t kKnownPaths = 128;

std::mutex g_knownLock;
std::unordered_map<std::u16string, KnownPath>* g_known;  // never freed: used from static destructors

bool DriveAbsolute(const WCHAR* path) {
  const WCHAR c = path[0];
  return ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) && path[1] == u':' && IsSep(path[2]);
}

bool FromKnown(const WCHAR* path, unsigned flags, WinPath* win, HostPath* host) {
  if (!path || !DriveAbsolute(path)) return false;
  const std::string root = zwin::MachineRoot();
  WinPath w;
  HostPath h;
  {
    std::lock_guard<std::mutex> lock(g_knownLock);
    if (!g_known) return false;
    auto it = g_known->find(std::u16string(path));
    if (it == g_known->end() || it->second.root != root || it->second.flags != flags) return false;
    if (win) w = it->second.win;
    h = it->second.host;
  }
  if (path[0] == u'C' || path[0] == u'c') EnsureSystemFolders(root);
  struct stat st;
  if (!StatPath(h.host, &st)) return false;
  h.isDir = S_ISDIR(st.st_mode);
  if (win) *win = std::move(w);
  if (host) *host = std::move(h);
  return true;
}

// `root` is the machine root taken before the lookup: a lookup that ran
// while the root changed is not remembered under either.
void Remember(const WCHAR* path, unsigned flags, const std::string& root, const WinPath& win, const HostPath& host) {
  if (!host.asWritten || !DriveAbsolute(path)) return;
  if (host.host.size() <= root.size() || host.host.compare(0, root.size(), root) != 0 || host.host[root.size()] != '/')
    return;
  if (zwin::MachineRoot() != root) return;
  KnownPath known{root, flags, win, host};
  std::lock_guard<std::mutex> lock(g_knownLock);
  if (!g_known) g_known = new std::unordered_map<std::u16string, KnownPath>();
  if (g_known->size() >= kKnownPaths) g_known->erase(g_known->begin());
  (*g_known)[std::u16string(path)] = std::move(known);
}

}  // namespace

DWORD ResolvePath(const WCHAR* path, unsigned flags, WinPath* win, HostPath* host) {
  if (FromKnown(path, flags, win, host)) return 0;
  const std::string root = zwin::MachineRoot();
  WinPath w;
  if (DWORD e = ParseWinPath(path, flags, &w)) return e;
  HostPath h;
  if (DWORD e = ResolveWinPath(w, &h)) return e;
  Remember(path, flags, root, w, h);
  if (win) *win = std::move(w);
  if (host) *host = std::move(h);
  return 0;
}

WinPath CurrentDirectory() {
  CurrentDir& c = Current();
  std::string root = zwin::MachineRoot();
  std::lock_guard<std::mutex> lock(c.lock);
  if (c.root != root) {
    // A started program begins in the folder its parent gave it.
    const bool first = c.root.empty();
    c.root = root;
    c.path = WinPath();
    const zwin_internal::ChildStart& start = zwin_internal::ChildStartRecord();
    if (first && start.present && !start.currentDir.empty()) {
      WinPath w;
      if (ParseWinPath(start.currentDir.c_str(), 0, &w) == 0) c.path = w;
    }
  }
  return c.path;
}

void SetCurrentDirectoryPath(const WinPath& path) {
  CurrentDir& c = Current();
  std::string root = zwin::MachineRoot();
  std::lock_guard<std::mutex> lock(c.lock);
  c.root = root;
  c.path = path;
  c.path.trailingSeparator = false;
}

}  // namespace zwin_files
