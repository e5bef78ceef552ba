// Host calls relative to a folder reached without following a link, and the
// holds an open puts on the folders above it.
#include "files/beneath.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "files/fileobj.h"
#include "files/share.h"
#include "internal/ownfiles.h"
#include "zwin/machine.h"

namespace zwin_files {
namespace {

std::atomic<bool> g_noOpenat2{false};

bool Missing(int err) { return err == ENOENT || err == ENOTDIR || err == ELOOP || err == EXDEV || err == EAGAIN; }

// The folder `rel` below the descriptor `base`, one name at a time, none
// followed: for kernels without openat2.
int WalkNoLinks(int base, const std::string& rel) {
  int cur = ::openat(base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t at = 0; cur >= 0 && at < rel.size();) {
    size_t end = rel.find('/', at);
    if (end == std::string::npos) end = rel.size();
    const std::string name(rel, at, end - at);
    at = end + 1;
    if (name.empty() || name == "." || name == "..") {
      ::close(cur);
      errno = EXDEV;
      return -1;
    }
    int next = ::openat(cur, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    ::close(cur);
    cur = next;
    errno = err;
  }
  return cur;
}

int OpenBeneath(int base, const std::string& rel) {
  if (!g_noOpenat2.load(std::memory_order_relaxed)) {
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, base, rel.c_str(), &how, sizeof how));
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG)) return fd;
    g_noOpenat2.store(true, std::memory_order_relaxed);
  }
  return WalkNoLinks(base, rel);
}

}  // namespace

EntryAt::~EntryAt() {
  if (dir_ >= 0) ::close(dir_);
}

DWORD EntryAt::Open(const std::string& host) {
  if (dir_ >= 0) ::close(dir_);
  dir_ = -1;
  const std::string root = zwin::MachineRoot();
  const size_t slash = host.rfind('/');
  if (root.empty() || host.size() <= root.size() + 1 || host.compare(0, root.size(), root) != 0 ||
      host[root.size()] != '/' || slash == std::string::npos || slash + 1 == host.size())
    return ERROR_ACCESS_DENIED;
  // The machine root is taken as configured; below it no link is followed.
  int rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return ErrnoToWin(errno);
  struct stat st;
  if (::fstat(rootFd, &st) != 0) {
    const DWORD e = ErrnoToWin(errno);
    ::close(rootFd);
    return e;
  }
  // A root belongs to the user who owns it; any other is refused here.
  if (DWORD e = zwin_internal::CheckRootOwner(root, st)) {
    ::close(rootFd);
    return e;
  }
  rootDev_ = st.st_dev;
  rootIno_ = st.st_ino;
  if (slash == root.size()) {
    dir_ = rootFd;
  } else {
    dir_ = OpenBeneath(rootFd, host.substr(root.size() + 1, slash - root.size() - 1));
    const int err = errno;
    ::close(rootFd);
    if (dir_ < 0) return Missing(err) ? kNameMoved : ErrnoToWin(err);
  }
  name_.assign(host, slash + 1, std::string::npos);
  return 0;
}

bool EntryAt::Stat(struct stat* st) const {
  return dir_ >= 0 && ::fstatat(dir_, name_.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool EntryAt::Is(const struct stat& st) const {
  struct stat now;
  return Stat(&now) && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

bool EntryAt::RemoveIfIs(int fd) const {
  struct stat st;
  return ::fstat(fd, &st) == 0 && Is(st) && ::unlinkat(dir_, name_.c_str(), 0) == 0;
}

namespace {

// The entry at `host` opened with `flags` (a link at its end not followed),
// reached through no link.
int OpenNoLinks(const std::string& host, int flags) {
  const std::string root = zwin::MachineRoot();
  if (!g_noOpenat2.load(std::memory_order_relaxed) && host.size() > root.size() + 1 &&
      host.compare(0, root.size(), root) == 0 && host[root.size()] == '/') {
    // Most entries lie on no link: one look that crosses none finds them.
    struct open_how how {};
    how.flags = static_cast<unsigned long long>(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how));
    if (fd >= 0 || errno == ENOENT || errno == ENOTDIR) return fd;
    if (errno == ENOSYS || errno == EPERM || errno == E2BIG) g_noOpenat2.store(true, std::memory_order_relaxed);
  }
  EntryAt at;
  if (DWORD e = at.Open(host)) {
    errno = e == kNameMoved ? ENOENT : EACCES;
    return -1;
  }
  return ::openat(at.dir(), at.name(), flags | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

int OpenEntryItself(const std::string& host) { return OpenNoLinks(host, O_PATH); }

int StatEntry(const std::string& host, struct stat* st) {
  const int fd = OpenEntryItself(host);
  if (fd < 0) return errno;
  const int result = ::fstat(fd, st) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

int StatFolder(const std::string& folder, struct stat* st) {
  const std::string root = zwin::MachineRoot();
  if (root.empty() || folder.compare(0, root.size(), root) != 0 ||
      (folder.size() > root.size() && folder[root.size()] != '/'))
    return EACCES;
  const int rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return errno;
  int fd = rootFd;
  if (folder.size() > root.size() + 1) {
    fd = OpenBeneath(rootFd, folder.substr(root.size() + 1));
    const int err = errno;
    ::close(rootFd);
    if (fd < 0) return err;
  }
  const int result = ::fstat(fd, st) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

DIR* OpenListing(const std::string& folder) {
  const int fd = OpenNoLinks(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return nullptr;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return d;
}

namespace {

// A new file beside `name` in the folder open at `dir`, under a name no
// other file had: an unpredictable suffix, made with O_EXCL, so a file or
// link planted there is never written through. The descriptor, or -1 with
// errno.
int MakeTemporary(int dir, const std::string& name, std::string* fresh) {
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 16; ++tries) {
    unsigned long long r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r))
      r = (static_cast<unsigned long long>(::getpid()) << 32) ^
          static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
          (static_cast<unsigned long long>(counter.fetch_add(1)) << 48);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".zwin-%016llx", r);
    *fresh = name + suffix;
    int fd = ::openat(dir, fresh->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int ReplaceFile(const std::string& from, const std::string& to) {
  EntryAt at;
  if (at.Open(to) != 0) return ENOENT;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  std::string fresh;
  int out = MakeTemporary(at.dir(), at.name(), &fresh);
  int err = out < 0 ? errno : 0;
  char buf[65536];
  while (!err) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) err = errno;
      break;
    }
    for (ssize_t done = 0; !err && done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) err = w < 0 ? errno : ENOSPC;
      else done += w;
    }
  }
  ::close(in);
  if (!err && ::fsync(out) != 0) err = errno;
  if (out >= 0 && ::close(out) != 0 && !err) err = errno;
  if (!err && ::renameat(at.dir(), fresh.c_str(), at.dir(), at.name()) != 0) err = errno;
  if (err && out >= 0) ::unlinkat(at.dir(), fresh.c_str(), 0);
  return err;
}

namespace {

// The byte of a folder's own descriptor that holds from below take shared,
// apart from the bytes the share modes use.
constexpr off_t kBelowByte = static_cast<off_t>(0x7FFFFFFE00000000LL);

bool LockBelow(int fd, short type) { return LockBytes(fd, type, kBelowByte, 1); }

struct Held {
  int fd = -1;
  unsigned long refs = 0;
};

std::mutex g_holdLock;
// Taken around a fork, so a child never copies it owned by a thread it does
// not have.
const int g_holdForkHandlers = ::pthread_atfork([] { g_holdLock.lock(); }, [] { g_holdLock.unlock(); },
                                                [] { g_holdLock.unlock(); });
// One descriptor per held folder in the process; never freed: used from
// static destructors.
std::map<std::pair<dev_t, ino_t>, Held>* g_holds;

constexpr int kMostDepth = 256;

}  // namespace

struct FolderHolds {
  std::vector<std::pair<dev_t, ino_t>> folders;
};

FolderHolds* HoldFoldersAbove(const EntryAt& at) {
  if (at.dir_ < 0) return nullptr;
  auto* holds = new (std::nothrow) FolderHolds();
  if (!holds) return nullptr;
  int cur = ::openat(at.dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int depth = 0; cur >= 0 && depth < kMostDepth; ++depth) {
    struct stat st, up;
    int parent = ::openat(cur, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The drive folder (whose parent is the root) and anything not below the
    // root are not held.
    if (parent < 0 || ::fstat(cur, &st) != 0 || ::fstat(parent, &up) != 0 ||
        (st.st_dev == up.st_dev && st.st_ino == up.st_ino) || (st.st_dev == at.rootDev_ && st.st_ino == at.rootIno_) ||
        (up.st_dev == at.rootDev_ && up.st_ino == at.rootIno_)) {
      if (parent >= 0) ::close(parent);
      break;
    }
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    bool kept = false;
    {
      std::lock_guard<std::mutex> lock(g_holdLock);
      if (!g_holds) g_holds = new (std::nothrow) std::map<std::pair<dev_t, ino_t>, Held>();
      if (g_holds) {
        // Listed before it is counted: once counted, nothing is left to fail,
        // so no count outlives the list that releases it.
        bool listed = false, counted = false;
        try {
          holds->folders.push_back(key);
          listed = true;
          Held& h = (*g_holds)[key];
          if (h.refs == 0 && LockBelow(cur, F_RDLCK)) {
            h.fd = cur;
            kept = true;
          }
          if (h.refs || kept) {
            ++h.refs;
            counted = true;
          } else {
            g_holds->erase(key);
          }
        } catch (...) {
        }
        if (listed && !counted) holds->folders.pop_back();
      }
    }
    if (!kept) ::close(cur);
    cur = parent;
  }
  if (cur >= 0) ::close(cur);
  if (holds->folders.empty()) {
    delete holds;
    return nullptr;
  }
  return holds;
}

void ReleaseFolderHolds(FolderHolds* holds) {
  if (!holds) return;
  {
    std::lock_guard<std::mutex> lock(g_holdLock);
    for (const auto& key : holds->folders) {
      auto it = g_holds->find(key);
      if (it == g_holds->end()) continue;
      if (--it->second.refs == 0) {
        ::close(it->second.fd);
        g_holds->erase(it);
      }
    }
  }
  delete holds;
}

bool HeldFromBelow(int fd) {
  // A folder opens for reading only, so the test asks rather than locks.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kBelowByte;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

}  // namespace zwin_files
