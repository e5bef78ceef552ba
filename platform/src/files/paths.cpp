#include "files/paths.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "files/beneath.h"
#include "files/names.h"
#include "files/short_names.h"
#include "internal/child_start.h"
#include "internal/ownfiles.h"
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

// Makes the folder `host` below the root, in a folder reached through no link.
void MakeFolder(const std::string& host) {
  EntryAt at;
  if (at.Open(host) == 0) ::mkdirat(at.dir(), at.name(), 0777);
}

// Drive C: always exists and carries C:\Windows\System32.
void EnsureSystemFolders(const std::string& root) {
  std::lock_guard<std::mutex> lock(g_systemLock);
  if (g_systemRoot == root) return;
  std::string c = root + "/c";
  MakeFolder(c);
  std::string windows = FindStoredName(c, u"Windows");
  if (windows.empty()) windows = "Windows";
  std::string w = c + "/" + windows;
  MakeFolder(w);
  // Nothing is made through a link put in the folder's place.
  struct stat st;
  if (StatEntry(w, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::string sys = FindStoredName(w, u"System32");
    if (sys.empty()) MakeFolder(w + "/System32");
  }
  g_systemRoot = root;
}

// A volume's folder, reached through no link: a drive or share folder put
// in a link's place is no volume.
bool StatPath(const std::string& p, struct stat* st) { return StatFolder(p, st) == 0; }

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
    case EFBIG:  // past the host's file-size limit: no room for this file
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

// Windows follows at most this many links in one name.
constexpr int kMaxLinks = 63;

// The stored name of `exact` (a host spelling) in `folder`, with the entry's
// own lstat: a link answers as the link. When that spelling is not stored and
// `noCase` is given, the Windows name is matched without case, and as an 8.3
// alias. Empty when there is none.
std::string LookupEntry(const std::string& folder, const std::string& exact, const std::u16string* noCase,
                        struct stat* st) {
  // "." and ".." are never stored names: answering them would let a share or
  // server name such as "\\..\.." climb out of the machine root.
  if (exact.empty() || exact == "." || exact == ".." || exact.find('/') != std::string::npos) return std::string();
  std::string path;
  path.reserve(folder.size() + 1 + exact.size());
  path += folder;
  path += '/';
  path += exact;
  // Reached through no link: one put on the way since the walk looked finds
  // nothing.
  const int fd = OpenEntryItself(path);
  if (fd >= 0) {
    const bool there = ::fstat(fd, st) == 0;
    ::close(fd);
    if (there) return exact;
  }
  if (!noCase) return std::string();
  DIR* dir = OpenListing(folder);
  if (!dir) return std::string();
  std::string found;
  while (struct dirent* ent = ::readdir(dir)) {
    std::string n = ent->d_name;
    if (n == "." || n == "..") continue;
    if (EqualNoCase(FromHost(n), *noCase)) {
      found = n;
      break;
    }
  }
  ::closedir(dir);
  if (found.empty()) found = FindAliasedName(folder, *noCase);
  if (found.empty() || StatEntry(folder + "/" + found, st) != 0) return std::string();
  return found;
}

// The machine root as the host spells it without links: the root is the
// stand-in's own, and a link in its spelling is no link of the drives.
const std::string& UnlinkedRoot(const std::string& root) {
  thread_local std::string t_root, t_real;
  if (t_root != root) {
    t_root = root;
    char* r = ::realpath(root.c_str(), nullptr);
    t_real = r ? r : root;
    ::free(r);
  }
  return t_real;
}

enum class Probe { kFound, kMissing, kLinked };

std::atomic<bool> g_noOpenat2{false};

// One look at a host path under the root that crosses no link: kFound (with
// the entry's lstat when `st` is given), kMissing when a name on the way is
// not there, kLinked when a name on the way is a link or the host cannot
// look this way (the element-by-element walk decides then). `flags`:
// O_NOFOLLOW lets the last name be a link, O_DIRECTORY asks for a folder.
Probe ProbeNoLinks(const std::string& root, const std::string& host, int flags, struct stat* st) {
  if (g_noOpenat2.load(std::memory_order_relaxed)) return Probe::kLinked;
  const std::string& real = UnlinkedRoot(root);
  std::string respelled;
  const std::string* look = &host;
  if (real != root) {
    respelled = real + host.substr(root.size());
    look = &respelled;
  }
  struct open_how how {};
  how.flags = static_cast<unsigned long long>(O_PATH | O_CLOEXEC | flags);
  how.resolve = RESOLVE_NO_SYMLINKS;
  const int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, look->c_str(), &how, sizeof how));
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Probe::kMissing;
    if (errno == ENOSYS) g_noOpenat2.store(true, std::memory_order_relaxed);
    return Probe::kLinked;
  }
  const bool ok = !st || ::fstat(fd, st) == 0;
  ::close(fd);
  return ok ? Probe::kFound : Probe::kLinked;
}

// A walk down one volume: `dir` is the volume's folder and stored names
// below it, none of them a link.
struct Walk {
  std::string vol;
  std::string dir;
  std::vector<size_t> cuts;  // dir's length before each name
  int links = 0;
};

Walk WalkAt(const std::string& vol, const std::string& dir) {
  Walk w;
  w.vol = vol;
  w.dir = dir;
  for (size_t at = dir.find('/', vol.size()); at != std::string::npos; at = dir.find('/', at + 1)) w.cuts.push_back(at);
  return w;
}

void Enter(Walk* w, const std::string& stored) {
  w->cuts.push_back(w->dir.size());
  w->dir += '/';
  w->dir += stored;
}

// ".." stops at the volume's root, as on Windows.
void Climb(Walk* w) {
  if (w->cuts.empty()) return;
  w->dir.resize(w->cuts.back());
  w->cuts.pop_back();
}

// A name still to walk: its host spelling and, matched without case when
// that spelling is not stored, its Windows name.
struct Step {
  std::string host;
  std::u16string win;
  bool noCase = true;
};

Step StepOf(const std::u16string& name) { return Step{ToHost(name), name, true}; }

// Puts the stored target of the link `stored` (in w->dir) in its place. The
// target counts from the link's folder; its ".." are taken by name and never
// climb above the volume's root; its names are walked before what followed
// the link.
bool TakeTarget(Walk* w, const std::string& stored, std::vector<Step>* pending) {
  EntryAt at;
  if (at.Open(w->dir + "/" + stored) != 0) return false;
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(at.dir(), at.name(), target.data(), target.size());
    if (n <= 0) return false;
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      break;
    }
    if (target.size() >= 65536) return false;
    target.resize(target.size() * 2);
  }
  size_t from = 0;
  if (target[0] == '/') {
    // The stand-in writes relative targets; an absolute one counts only
    // inside the link's own volume.
    const std::string& vol = w->vol;
    if (target.compare(0, vol.size(), vol) != 0 || (target.size() > vol.size() && target[vol.size()] != '/'))
      return false;
    while (!w->cuts.empty()) Climb(w);
    from = vol.size();
  }
  std::vector<std::string> names;
  size_t ups = 0;
  for (size_t at = from; at <= target.size();) {
    size_t end = target.find('/', at);
    if (end == std::string::npos) end = target.size();
    std::string name(target, at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (names.empty()) {
        ++ups;
      } else {
        names.pop_back();
      }
      continue;
    }
    names.push_back(std::move(name));
  }
  for (; ups && !w->cuts.empty(); --ups) Climb(w);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    std::u16string win = FromHost(*it);
    pending->push_back(Step{std::move(*it), std::move(win), true});
  }
  return true;
}

enum class WalkEnd { kFound, kMissing, kNoFolder, kUnresolved };

// Walks `pending` (the next name at the back) down from w->dir, resolving
// every link among the folders itself, and the last name's link too when
// `followLast`. Ends with w->dir the folder of the last name and *last its
// stored name, `st` its lstat; *last is empty when the walk ends on w->dir
// itself (a link to a folder up the way). kMissing: the last name is not
// there (*last as given). kNoFolder: a name on the way is missing or no
// folder (*last that name, `pending` what follows it). kUnresolved: a link
// loops, or its target cannot be read or lies outside the volume.
WalkEnd WalkSteps(Walk* w, std::vector<Step>* pending, bool followLast, std::string* last, struct stat* st) {
  last->clear();
  while (!pending->empty()) {
    Step s = std::move(pending->back());
    pending->pop_back();
    const bool isLast = pending->empty();
    std::string stored = LookupEntry(w->dir, s.host, s.noCase ? &s.win : nullptr, st);
    if (stored.empty()) {
      *last = std::move(s.host);
      return isLast ? WalkEnd::kMissing : WalkEnd::kNoFolder;
    }
    if (S_ISLNK(st->st_mode) && (followLast || !isLast)) {
      if (++w->links > kMaxLinks || !TakeTarget(w, stored, pending)) return WalkEnd::kUnresolved;
      if (isLast && pending->empty()) break;  // the link names a folder up the way
      continue;
    }
    if (isLast) {
      *last = std::move(stored);
      return WalkEnd::kFound;
    }
    if (!S_ISDIR(st->st_mode)) {
      *last = std::move(stored);
      return WalkEnd::kNoFolder;
    }
    Enter(w, stored);
  }
  return StatEntry(w->dir, st) == 0 ? WalkEnd::kFound : WalkEnd::kNoFolder;
}

// A link found as the last name: what it leads to answers whether the path
// exists and is a folder, as the host's stat would have but inside the volume.
void SetLinkTarget(Walk w, const std::string& link, HostPath* result) {
  std::vector<Step> pending;
  pending.push_back(Step{link, std::u16string(), false});
  std::string reached;
  struct stat st;
  result->exists = WalkSteps(&w, &pending, true, &reached, &st) == WalkEnd::kFound;
  result->isDir = result->exists && S_ISDIR(st.st_mode);
}

}  // namespace

std::string FindStoredName(const std::string& folder, const std::u16string& name) {
  struct stat st;
  return LookupEntry(folder, ToHost(name), &name, &st);
}

DWORD ResolveWinPath(const WinPath& path, HostPath* out) {
  std::string root = zwin::MachineRoot();
  std::string dir;
  struct stat st;
  // A root belongs to the user who owns it: another is refused at every name.
  if (::stat(root.c_str(), &st) == 0)
    if (DWORD e = zwin_internal::CheckRootOwner(root, st)) return e;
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
  const size_t volEnd = dir.size();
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
  // Most paths name every element as it is stored and cross no link: when
  // the whole path, or the folder of its last element, is found so by one
  // look, the element-by-element walk would take each name as given and
  // find what this look found.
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
    const Probe found = ProbeNoLinks(root, spelled, O_NOFOLLOW, &st);
    if (found == Probe::kFound) {
      result.parent.assign(spelled, 0, parentEnd);
      result.exists = true;
      if (S_ISLNK(st.st_mode)) {
        SetLinkTarget(WalkAt(std::string(dir, 0, volEnd), result.parent), spelled.substr(parentEnd + 1), &result);
      } else {
        result.asWritten = true;
        result.isDir = S_ISDIR(st.st_mode);
      }
      result.host = std::move(spelled);
      *out = std::move(result);
      return 0;
    }
    if (driveMissing()) return ERROR_PATH_NOT_FOUND;
    if (found == Probe::kMissing && path.elements.size() > 1) {
      std::string folder(spelled, 0, parentEnd);
      if (ProbeNoLinks(root, folder, O_DIRECTORY, nullptr) == Probe::kFound) {
        dir = std::move(folder);
        folderFound = true;
      }
    }
  } else if (driveMissing()) {
    return ERROR_PATH_NOT_FOUND;
  }
  // The folders one by one: a link among them is resolved here, inside the
  // volume, so that the folder handed back holds no link.
  Walk w = WalkAt(std::string(dir, 0, volEnd), dir);
  if (!folderFound && path.elements.size() > 1) {
    std::vector<Step> pending;
    pending.reserve(path.elements.size() - 1);
    for (size_t i = path.elements.size() - 1; i-- > 0;) pending.push_back(StepOf(path.elements[i]));
    std::string reached;
    if (WalkSteps(&w, &pending, true, &reached, &st) != WalkEnd::kFound) return ERROR_PATH_NOT_FOUND;
    if (!reached.empty()) {
      if (!S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
      Enter(&w, reached);
    }
  }
  const std::u16string& last = path.elements.back();
  std::string lastHost = ToHost(last);
  std::string stored = LookupEntry(w.dir, lastHost, &last, &st);
  result.parent = w.dir;
  if (stored.empty()) {
    result.host = w.dir + "/" + lastHost;
  } else {
    result.host = w.dir + "/" + stored;
    result.exists = true;
    if (S_ISLNK(st.st_mode)) {
      SetLinkTarget(std::move(w), stored, &result);
    } else {
      result.isDir = S_ISDIR(st.st_mode);
    }
  }
  *out = std::move(result);
  return 0;
}

std::string FollowLinksInRoot(const std::string& root, const std::string& hostPath) {
  // The names below the root, ".." taken by name.
  std::vector<std::string> names;
  bool normal = true;
  for (size_t at = root.size() + 1; at <= hostPath.size();) {
    size_t end = hostPath.find('/', at);
    if (end == std::string::npos) end = hostPath.size();
    std::string name(hostPath, at, end - at);
    at = end + 1;
    if (name.empty() || name == "." || name == "..") {
      normal = false;
      if (name == ".." && !names.empty()) names.pop_back();
      continue;
    }
    names.push_back(std::move(name));
  }
  std::string path = root;
  if (normal) {
    path = hostPath;
  } else {
    for (const std::string& n : names) path += '/' + n;
  }
  // The volume the path lies on: its links stop at that volume's root.
  size_t volNames = 0;
  if (!names.empty() && names[0].size() == 1 && names[0][0] >= 'a' && names[0][0] <= 'z') {
    volNames = 1;
  } else if (names.size() >= 3 && names[0] == "unc") {
    volNames = 3;
  }
  if (names.size() > volNames) {
    const Probe found = ProbeNoLinks(root, path, 0, nullptr);
    if (found == Probe::kFound) return path;
    // Not there (yet): what it leads to is itself when its folder takes no link.
    if (found == Probe::kMissing &&
        ProbeNoLinks(root, path.substr(0, path.rfind('/')), O_DIRECTORY, nullptr) == Probe::kFound)
      return path;
  }
  std::string vol = root;
  for (size_t i = 0; i < volNames; ++i) vol += '/' + names[i];
  Walk w = WalkAt(vol, vol);
  std::vector<Step> pending;
  for (size_t i = names.size(); i-- > volNames;) pending.push_back(Step{std::move(names[i]), std::u16string(), false});
  std::string last;
  struct stat st;
  switch (WalkSteps(&w, &pending, true, &last, &st)) {
    case WalkEnd::kFound:
      return last.empty() ? w.dir : w.dir + "/" + last;
    case WalkEnd::kMissing:
      return w.dir + "/" + last;
    case WalkEnd::kNoFolder: {
      // No link lies past a name that is missing: the rest stands as given.
      std::string out = last.empty() ? w.dir : w.dir + "/" + last;
      for (auto it = pending.rbegin(); it != pending.rend(); ++it) out += '/' + it->host;
      return out;
    }
    case WalkEnd::kUnresolved:
      break;
  }
  return std::string();
}

namespace {

// Absolute drive paths found as written, by their text: parsing such a path
// gives the same elements whatever the current folder, and while the host
// path is still found by one look that crosses no link (and does not end on
// one), a fresh lookup would take that same look and find it. A link made or
// moved onto the way since sends the lookup to the walk again.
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
  if (ProbeNoLinks(root, h.host, O_NOFOLLOW, &st) != Probe::kFound || S_ISLNK(st.st_mode)) return false;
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

std::string LinkFreeHost(const HostPath& path) {
  if (path.asWritten) return path.host;
  const std::string root = zwin::MachineRoot();
  if (path.host.compare(0, root.size(), root) != 0 || (path.host.size() > root.size() && path.host[root.size()] != '/'))
    return std::string();  // the root changed since the lookup
  return FollowLinksInRoot(root, path.host);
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
