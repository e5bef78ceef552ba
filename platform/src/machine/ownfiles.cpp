/*
 * Opens folders and files beneath the machine root without following any link, and only when the
 * effective user owns them, noting in a thread-local string why an open was refused. Folder and
 * file opens try openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS first; once the kernel
 * refuses that call, g_noOpenat2 switches every later open in the process to a name-by-name walk.
 * Each opened file passes Checked (regular, one name, this user's), and one left with no name is
 * opened again, up to kReplacedTries times. Writers replace a file by renaming a fresh temporary
 * file over it, so an open file is never written through.
 */
#include "internal/ownfiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "zwin/errors.h"
#include "zwin/machine.h"

namespace zwin_internal {
namespace {

// Set by the first CheckRootOwner that refuses the root, so the message about another user's root
// is printed at most once per process.
std::atomic<bool> g_toldOwner{false};
// Never cleared: once openat2 is found unusable, every later folder and file open goes through
// Walk.
std::atomic<bool> g_noOpenat2{false};

// Why this thread's last open was refused, for the caller's message.
thread_local std::string t_refusal;

std::string Uid(uid_t uid) { return "uid " + std::to_string(uid); }

// `what` ("it", "the folder meta") belongs to another user.
void RefuseOwner(const std::string &what, uid_t owner) {
  t_refusal = what + " belongs to " + Uid(owner) + ", not to this user (" +
              Uid(::geteuid()) + ")";
}

// An open or walk that failed with `err` for another reason than a
// missing name.
void RefuseOpen(const std::string &what, int err) {
  // A missing name is reported through the returned error alone, so t_refusal keeps whatever it
  // held.
  if (err == ENOENT || err == ENOTDIR)
    return;
  // ELOOP is how the kernel reports a link refused by O_NOFOLLOW or RESOLVE_NO_SYMLINKS;
  // RefuseNotFolder also passes ELOOP for a link it finds itself.
  t_refusal = err == ELOOP ? what + " is a symbolic link or lies behind one, "
                                    "and the stand-in follows no link to its "
                                    "own files"
                           : what + " cannot be opened: " + std::strerror(err);
}

// Something other than a folder at `name` in dir, where the folder `what`
// should be: noted as a refusal (a store there cannot be read, which is not
// a missing one). False when nothing, or a folder by now, is there.
bool RefuseNotFolder(int dir, const char *name, const std::string &what) {
  struct stat st;
  // The entry itself is looked at, not what a link points to; when it vanished or became a folder
  // in the meantime, false lets the caller report the plain errno.
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      S_ISDIR(st.st_mode))
    return false;
  // Walk's openat with O_PATH, O_DIRECTORY and O_NOFOLLOW reports a link as ENOTDIR, so this check
  // is what names it as a link.
  if (S_ISLNK(st.st_mode)) {
    RefuseOpen(what, ELOOP);
    return true;
  }
  t_refusal = what + " is " +
              (S_ISREG(st.st_mode)    ? "a file"
               : S_ISFIFO(st.st_mode) ? "a FIFO"
                                      : "something else") +
              ", not a folder";
  return true;
}

// A missing or non-folder component reads as a missing path, any other failure (besides ENOMEM) as
// access denied.
DWORD FolderError(int err) {
  return err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND
         : err == ENOMEM                 ? ERROR_NOT_ENOUGH_MEMORY
                                         : ERROR_ACCESS_DENIED;
}

// With `what` ("the folder meta"), a refusal is noted.
bool Mine(int fd, const std::string &what = std::string()) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    if (!what.empty())
      RefuseOpen(what, errno);
    return false;
  }
  // The owner is compared with the effective user id; with an empty what, a refusal leaves no
  // message.
  if (st.st_uid == ::geteuid())
    return true;
  if (!what.empty())
    RefuseOwner(what, st.st_uid);
  return false;
}

// One name at a time, none followed, each folder this user's; missing ones
// made when asked.
int Walk(int base, const std::string &rel, bool create, DWORD *error) {
  // A fresh descriptor for base, so each step may close cur without ever closing the caller's
  // base.
  int cur = ::openat(base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t at = 0; cur >= 0 && at < rel.size();) {
    size_t end = rel.find('/', at);
    if (end == std::string::npos)
      end = rel.size();
    const std::string name(rel, at, end - at);
    at = end + 1;
    // Refusing "." and ".." keeps the walk beneath base, and an empty name refuses "/a" and
    // "a//b"; a trailing slash ends the loop instead ("a/" opens a).
    if (name.empty() || name == "." || name == "..") {
      ::close(cur);
      *error = ERROR_PATH_NOT_FOUND;
      return -1;
    }
    int next = ::openat(cur, name.c_str(),
                        O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // EEXIST means another process made the folder between the failed open and mkdirat, so it is
    // opened all the same.
    if (next < 0 && errno == ENOENT && create) {
      if (::mkdirat(cur, name.c_str(), 0700) == 0 || errno == EEXIST)
        next = ::openat(cur, name.c_str(),
                        O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    // Saved before RefuseNotFolder's fstatat and the close can change errno.
    const int err = errno;
    // Names the path up to this component: for rel "a/b/c" failing at b, "the folder a/b".
    const std::string folder = "the folder " + rel.substr(0, end);
    const bool notFolder = next < 0 && err == ENOTDIR &&
                           RefuseNotFolder(cur, name.c_str(), folder);
    ::close(cur);
    if (next < 0) {
      if (!notFolder)
        RefuseOpen(folder, err);
      *error = notFolder ? ERROR_ACCESS_DENIED : FolderError(err);
      return -1;
    }
    // The owner of each folder on the way is checked, not only the last.
    if (!Mine(next, folder)) {
      ::close(next);
      *error = ERROR_ACCESS_DENIED;
      return -1;
    }
    cur = next;
  }
  // Only the first openat of "." can leave cur negative here.
  if (cur < 0)
    *error = FolderError(errno);
  return cur;
}

} // namespace

DWORD CheckRootOwner(const std::string &root, const struct stat &st) {
  if (st.st_uid == ::geteuid())
    return 0;
  // exchange returns the earlier value, so among racing threads just one prints.
  if (!g_toldOwner.exchange(true))
    ::fprintf(stderr,
              "zwin: the machine root %s belongs to another user (uid %u); uid "
              "%u may not use it\n",
              root.c_str(), static_cast<unsigned>(st.st_uid),
              static_cast<unsigned>(::geteuid()));
  return ERROR_ACCESS_DENIED;
}

namespace {

// The machine root, opened and checked to be this user's.
int OpenRoot(DWORD *error) {
  const std::string root = zwin::MachineRoot();
  // The root path itself is resolved following links; only names beneath it are held to no links.
  const int rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) {
    *error = FolderError(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(rootFd, &st) != 0) {
    *error = ERROR_ACCESS_DENIED;
    ::close(rootFd);
    return -1;
  }
  // The assignment also stores 0 in *error when the owner matches.
  if ((*error = CheckRootOwner(root, st)) != 0) {
    RefuseOwner("the machine root", st.st_uid);
    ::close(rootFd);
    return -1;
  }
  return rootFd;
}

// How often an open looks again for a file that was replaced under it.
constexpr int kReplacedTries = 16;

// The open file is a regular file with one name of this user's: it is made
// blocking again; otherwise closed. A file with no name left was replaced
// (a store rewritten by a rename) after it was opened: -1 with *error 0, and
// the caller opens the name again.
int Checked(int fd, DWORD *error) {
  struct stat st;
  *error = 0;
  const bool looked = ::fstat(fd, &st) == 0;
  // The second name a hard link adds is refused with advice, as the message tells the user how to
  // copy the root.
  if (!looked || !S_ISREG(st.st_mode) || st.st_nlink > 1 ||
      st.st_uid != ::geteuid()) {
    if (!looked)
      RefuseOpen("it", errno);
    else if (!S_ISREG(st.st_mode))
      t_refusal = S_ISDIR(st.st_mode)    ? "it is a folder, not a file"
                  : S_ISFIFO(st.st_mode) ? "it is a FIFO, not a regular file"
                                         : "it is not a regular file";
    else if (st.st_nlink > 1)
      t_refusal =
          "it has " + std::to_string(st.st_nlink) +
          " names (hard links, as cp -al makes); "
          "the stand-in uses its own files only when they have one name: "
          "copy the machine root with cp -a rather than cp -al, or remove "
          "its other names";
    else
      RefuseOwner("it", st.st_uid);
    ::close(fd);
    *error = ERROR_ACCESS_DENIED;
    return -1;
  }
  // Reached only after the checks pass; zero links means the name was renamed over or removed
  // after the open (as ReplaceOwnFileAt's rename does), so -1 with *error 0 asks the caller to
  // open the name again.
  if (st.st_nlink == 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL,
          0); // none of the changeable flags, O_NONBLOCK among them
  return fd;
}

DWORD FileError(int err) {
  return err == ENOENT    ? ERROR_FILE_NOT_FOUND
         : err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                          : ERROR_ACCESS_DENIED;
}

} // namespace

// rel is relative to the machine root; empty returns the root's own descriptor. The caller closes
// the result.
int OpenOwnFolder(const std::string &rel, bool create, DWORD *error) {
  t_refusal.clear();
  const int rootFd = OpenRoot(error);
  if (rootFd < 0)
    return -1;
  if (rel.empty())
    return rootFd;
  int fd = -1;
  if (!g_noOpenat2.load(std::memory_order_relaxed)) {
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    // RESOLVE_BENEATH refuses ".." escapes and absolute paths under rootFd; RESOLVE_NO_SYMLINKS
    // refuses a link anywhere on the way with ELOOP.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    fd = static_cast<int>(
        ::syscall(SYS_openat2, rootFd, rel.c_str(), &how, sizeof how));
    // These errors are taken to mean openat2 itself cannot be used; this call then falls through
    // to Walk.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG))
      g_noOpenat2.store(true);
    if (fd >= 0 && !Mine(fd, "the folder " + rel)) {
      ::close(fd);
      ::close(rootFd);
      *error = ERROR_ACCESS_DENIED;
      return -1;
    }
    // Something other than a folder on the way: the walk tells which.
    if (fd < 0 && !g_noOpenat2.load() && !(create && errno == ENOENT) &&
        errno != ENOTDIR) {
      const int err = errno;
      RefuseOpen("the folder " + rel, err);
      *error = FolderError(err);
      ::close(rootFd);
      return -1;
    }
  }
  if (fd < 0)
    fd = Walk(rootFd, rel, create, error);
  ::close(rootFd);
  return fd;
}

// Splits rel at its last slash: "a/b/c.txt" gives folder "a/b" and name "c.txt", "c.txt" the root
// and "c.txt". Empty rel or a trailing slash gives ERROR_PATH_NOT_FOUND, since npos + 1 is 0.
int OpenOwnFolderOf(const std::string &rel, bool create, std::string *name,
                    DWORD *error) {
  const size_t slash = rel.rfind('/');
  if (slash + 1 == rel.size()) {
    *error = ERROR_PATH_NOT_FOUND;
    return -1;
  }
  if (slash == std::string::npos) {
    *name = rel;
    return OpenOwnFolder(std::string(), create, error);
  }
  name->assign(rel, slash + 1, std::string::npos);
  return OpenOwnFolder(rel.substr(0, slash), create, error);
}

namespace {

int OpenOwnFileAtOnce(int dir, const char *name, int access, bool create,
                      mode_t mode, DWORD *error) {
  // Not blocking: a FIFO or a device at the name is opened only to be refused.
  const int flags = access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = -1;
  bool made = false;
  // With create, an O_EXCL create that meets an existing name falls back to a plain open; if that
  // name was removed in between, the loop creates again, at most 8 times.
  for (int tries = 0; tries < 8; ++tries) {
    if (create) {
      fd = ::openat(dir, name, flags | O_CREAT | O_EXCL, mode);
      if (fd >= 0) {
        made = true;
        break;
      }
      if (errno != EEXIST)
        break;
    }
    fd = ::openat(dir, name, flags);
    if (fd >= 0 || errno != ENOENT || !create)
      break; // removed meanwhile: make it again
  }
  if (fd < 0) {
    const int err = errno;
    RefuseOpen("it", err);
    *error = FileError(err);
    return -1;
  }
  // The mode is set only on a file made here, whatever the umask; an existing file keeps its mode.
  if ((fd = Checked(fd, error)) >= 0 && made)
    ::fchmod(fd, mode); // whatever the umask: only a file made here
  return fd;
}

} // namespace

// Checked's "replaced" answer (-1 with *error 0) is retried; after kReplacedTries such answers the
// file counts as busy.
int OpenOwnFileAt(int dir, const char *name, int access, bool create,
                  mode_t mode, DWORD *error) {
  t_refusal.clear();
  for (int tries = 0; tries < kReplacedTries; ++tries) {
    const int fd = OpenOwnFileAtOnce(dir, name, access, create, mode, error);
    if (fd >= 0 || *error)
      return fd;
  }
  *error = ERROR_SHARING_VIOLATION;
  return -1;
}

int OpenOwnFile(const std::string &rel, int access, DWORD *error) {
  t_refusal.clear();
  // Without openat2, the folder comes from Walk and the file is opened within it.
  if (g_noOpenat2.load(std::memory_order_relaxed)) {
    std::string name;
    const int dir = OpenOwnFolderOf(rel, false, &name, error);
    if (dir < 0)
      return -1;
    const int fd = OpenOwnFileAt(dir, name.c_str(), access, false, 0, error);
    ::close(dir);
    return fd;
  }
  const int rootFd = OpenRoot(error);
  if (rootFd < 0)
    return -1;
  struct open_how how {};
  // O_NONBLOCK lets a FIFO open without waiting for a writer, only to be refused by Checked, which
  // clears the flag on a file it accepts.
  how.flags = access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (int tries = 0; tries < kReplacedTries; ++tries) {
    int fd = static_cast<int>(
        ::syscall(SYS_openat2, rootFd, rel.c_str(), &how, sizeof how));
    const int err = errno;
    // The flag is stored before recursing, so the recursive call takes the branch above and
    // recurses no further.
    if (fd < 0 && (err == ENOSYS || err == EPERM || err == E2BIG)) {
      ::close(rootFd);
      g_noOpenat2.store(true);
      return OpenOwnFile(rel, access, error);
    }
    if (fd < 0) {
      ::close(rootFd);
      RefuseOpen("it", err);
      *error = FileError(err);
      return -1;
    }
    if ((fd = Checked(fd, error)) >= 0 || *error) {
      ::close(rootFd);
      return fd;
    }
  }
  ::close(rootFd);
  *error = ERROR_SHARING_VIOLATION;
  return -1;
}

// Holds the reason for the last refused open on this thread; empty after a success or a merely
// missing name.
std::string OwnFileRefusal() { return t_refusal; }

// The name is stem plus 16 hex digits from 8 random bytes; O_EXCL with O_NOFOLLOW never reuses an
// existing entry, a link included. After 16 taken names, -1 with errno EEXIST.
int MakeOwnTempAt(int dir, const std::string &stem, mode_t mode,
                  std::string *name) {
  static const char hex[] = "0123456789abcdef";
  for (int tries = 0; tries < 16; ++tries) {
    unsigned char bits[8];
    // GRND_NONBLOCK fails rather than waits while the entropy pool is not ready.
    if (::getrandom(bits, sizeof bits, GRND_NONBLOCK) !=
        static_cast<ssize_t>(sizeof bits)) {
      // No entropy yet: the name is still made with O_EXCL.
      const unsigned long long v =
          static_cast<unsigned long long>(::getpid()) * 2654435761ULL ^
          reinterpret_cast<unsigned long long>(&bits) ^
          static_cast<unsigned>(tries);
      for (int i = 0; i < 8; ++i)
        bits[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    *name = stem;
    for (unsigned char b : bits) {
      // High nibble first: byte 0xa3 becomes "a3".
      name->push_back(hex[b >> 4]);
      name->push_back(hex[b & 15]);
    }
    const int fd =
        ::openat(dir, name->c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      ::fchmod(fd, mode);
      return fd;
    }
    if (errno != EEXIST)
      return -1;
  }
  errno = EEXIST;
  return -1;
}

int ReplaceOwnFileAt(int dir, const char *name, const void *data, size_t size,
                     mode_t mode) {
  std::string tmp;
  // The temporary file sits in the same folder as the target, so renameat replaces the name in one
  // step. Returns 0 or an errno value.
  const int fd = MakeOwnTempAt(dir, std::string(name) + ".tmp-", mode, &tmp);
  if (fd < 0)
    return errno;
  int err = 0;
  // Short writes continue from where they stopped, EINTR is retried and a write of 0 bytes counts
  // as EIO.
  for (size_t done = 0; done < size;) {
    const ssize_t n =
        ::write(fd, static_cast<const char *>(data) + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A failing close counts as a failed write.
  if (::close(fd) != 0 && !err)
    err = errno;
  // A rename replaces whatever stands at the name, a link included, and
  // never writes through it.
  if (!err && ::renameat(dir, tmp.c_str(), dir, name) != 0)
    err = errno;
  // On any failure the temporary file is removed and the target is left as it was.
  if (err)
    ::unlinkat(dir, tmp.c_str(), 0);
  return err;
}

namespace {

// Takes ownership of fd and closes it at end of file or on error; 0 only at a clean end.
DWORD ReadWhole(int fd, std::string *out) {
  out->clear();
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      return n == 0          ? 0
             : err == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY
                             : ERROR_READ_FAULT;
    }
    out->append(buf, static_cast<size_t>(n));
  }
}

} // namespace

// False for a missing, refused or unreadable file; a refusal's reason is in OwnFileRefusal.
bool ReadOwnFileAt(int dir, const char *name, std::string *out) {
  DWORD error = 0;
  const int fd = OpenOwnFileAt(dir, name, O_RDONLY, false, 0, &error);
  return fd >= 0 && ReadWhole(fd, out) == 0;
}

// The open's error, or ReadWhole's.
DWORD ReadOwnFile(const std::string &rel, std::string *out) {
  DWORD error = 0;
  const int fd = OpenOwnFile(rel, O_RDONLY, &error);
  return fd < 0 ? error : ReadWhole(fd, out);
}

void RemoveOwnTreeAt(int dir, const char *name) {
  // unlinkat without AT_REMOVEDIR removes a file or a link itself; EISDIR or EPERM from a folder
  // leads to emptying it first. Failures are otherwise ignored.
  if (::unlinkat(dir, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
    return;
  const int sub =
      ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (sub < 0)
    return;
  if (DIR *d = ::fdopendir(sub)) {
    while (struct dirent *e = ::readdir(d)) {
      // Skips the "." and ".." entries.
      if (e->d_name[0] == '.' &&
          (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
        continue;
      // Names are resolved against the opened folder, not a path, so the recursion stays inside
      // the folder it opened.
      RemoveOwnTreeAt(::dirfd(d), e->d_name);
    }
    ::closedir(d);
  } else {
    ::close(sub);
  }
  ::unlinkat(dir, name, AT_REMOVEDIR);
}

} // namespace zwin_internal
