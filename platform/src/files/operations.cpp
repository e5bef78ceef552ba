// Whole-file and folder operations: delete, move, copy, create and remove
// folders. Each keeps the metadata store in step with the host tree.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/beneath.h"
#include "files/change_hook.h"
#include "files/fileobj.h"
#include "files/names.h"
#include "files/paths.h"
#include "files/share.h"
#include "internal/filesec.h"
#include "internal/pathmeta.h"

using namespace zwin_files;

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL Ok() {
  SetLastError(0);
  return TRUE;
}

constexpr unsigned kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Attributes of the entry itself (a link's own).
DWORD EntryAttributes(const std::string& host, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return LinkAttributes(host);
  zwin_internal::PathMeta meta;
  zwin_internal::LoadPathMeta(host, &meta, false);
  return meta.attributes;
}

// Claims delete on the entry itself for a rename or removal (*fd its own
// descriptor; -1 for a link, a FIFO or a device, which no handle holds).
// kNameMoved when the entry changed since it was looked at.
DWORD ClaimEntryDelete(const std::string& host, const struct stat& st, int* fd) {
  *fd = -1;
  // Nothing holds a link, a FIFO or a device open: no handle is made on one.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return 0;
  int got = -1;
  struct stat now;
  if (DWORD e = OpenEntry(host, S_ISDIR(st.st_mode) ? O_RDONLY | O_DIRECTORY : O_RDONLY, kShareDelete, kShareAll, &got,
                          &now))
    return e;
  if (now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    ::close(got);
    return kNameMoved;
  }
  *fd = got;
  return 0;
}

// rename(2) that never replaces: -1 with EEXIST when something stands at `to`.
int RenameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
  if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without it: under the name guard, a second name and then
  // the first one goes.
  struct stat st;
  if (::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (S_ISDIR(st.st_mode)) {
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return -1;
    }
    return ::renameat(fromDir, from, toDir, to);
  }
  if (::linkat(fromDir, from, toDir, to, 0) != 0) return -1;
  if (::unlinkat(fromDir, from, 0) != 0) {
    int e = errno;
    ::unlinkat(toDir, to, 0);
    errno = e;
    return -1;
  }
  return 0;
}

// The last step of a delete under the name guard: claims the entry for
// deletion, checks that the name still names it and removes it with
// `remove`. kNameMoved when the name changed meanwhile (look again), else
// the error (0: gone). *links: the entry's link count just before.
DWORD ClaimAndRemove(const std::string& entry, const struct stat& st, bool folder, nlink_t* links) {
  NoteStep("checked");
  int fd = -1;
  DWORD e = ClaimEntryDelete(entry, st, &fd);
  if (e) return e;
  if (fd < 0) NoteStep("claimed");
  EntryAt at;
  struct stat now;
  if (at.Open(entry) != 0 || !at.Stat(&now) || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    if (fd >= 0) ::close(fd);
    return kNameMoved;
  }
  *links = now.st_nlink;
  const int rc = ::unlinkat(at.dir(), at.name(), folder ? AT_REMOVEDIR : 0);
  const int err = errno;
  if (fd >= 0) ::close(fd);
  if (rc != 0) return err == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrnoToWin(err);
  zwin_internal::ErasePathMeta(entry);
  return 0;
}

BOOL DeleteFileImpl(LPCWSTR name) {
  NoteChange(name);
  for (int attempt = 0; attempt < 3; ++attempt) {
    NameGuard guard(name);
    if (!guard) return Fail(guard.error());
    WinPath w;
    HostPath h;
    if (DWORD e = ResolvePath(name, 0, &w, &h)) return Fail(e);
    const std::string entry = HostEntry(h, false);
    if (entry.empty()) return Fail(ERROR_ACCESS_DENIED);
    struct stat st;
    if (StatEntry(entry, &st) != 0) return Fail(ERROR_FILE_NOT_FOUND);
    if (h.isDir) return Fail(ERROR_ACCESS_DENIED);
    // A link goes as itself, what it names stays.
    if (EntryAttributes(entry, st) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    nlink_t links = 0;
    const DWORD e = ClaimAndRemove(entry, st, false, &links);
    if (e == kNameMoved) continue;
    if (e) return Fail(e);
    if (S_ISREG(st.st_mode) && links == 1) zwin_internal::EraseSharedRecord(st.st_dev, st.st_ino);
    return Ok();
  }
  return Fail(ERROR_SHARING_VIOLATION);  // the name kept changing under us
}

BOOL MoveFileImpl(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_INVALID_PARAMETER);
  if (!to) return Fail(ERROR_INVALID_PARAMETER);
  NoteChange(to);
  for (int attempt = 0; attempt < 3; ++attempt) {
    NameGuard guard(from, to);
    if (!guard) return Fail(guard.error());
    WinPath ws, wd;
    HostPath hs, hd;
    if (DWORD e = ResolvePath(from, 0, &ws, &hs)) return Fail(e);
    // The source is the entry itself: a link moves as the link.
    const std::string src = HostEntry(hs, false);
    struct stat ss;
    if (src.empty() || StatEntry(src, &ss) != 0) return Fail(ERROR_FILE_NOT_FOUND);
    if (hs.isRoot) return Fail(ERROR_ACCESS_DENIED);
    if (DWORD e = ResolvePath(to, 0, &wd, &hd)) return Fail(e);
    if (hd.isRoot) return Fail(ERROR_ACCESS_DENIED);
    if (!SameVolume(ws, wd) && (hs.isDir || !(flags & MOVEFILE_COPY_ALLOWED))) return Fail(ERROR_NOT_SAME_DEVICE);
    const std::string dst = HostEntry(hd, false);
    if (dst.empty()) return Fail(ERROR_ACCESS_DENIED);
    struct stat ds;
    const bool dstThere = StatEntry(dst, &ds) == 0;
    const bool sameFile = dstThere && ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino;
    const bool replace = dstThere && !sameFile;
    if (replace) {
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
      if (hd.isDir || hs.isDir || S_ISDIR(ds.st_mode)) return Fail(ERROR_ACCESS_DENIED);
      if (EntryAttributes(dst, ds) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    }
    NoteStep("checked");
    int srcFd = -1, dstFd = -1;
    DWORD e = ClaimEntryDelete(src, ss, &srcFd);
    if (e == kNameMoved) continue;
    if (e) return Fail(e);
    // A folder with an entry below it held without delete sharing stays.
    if (srcFd >= 0 && S_ISDIR(ss.st_mode) && HeldFromBelow(srcFd)) {
      ::close(srcFd);
      return Fail(ERROR_ACCESS_DENIED);
    }
    if (replace) {
      // A file held without delete sharing is not replaced.
      e = ClaimEntryDelete(dst, ds, &dstFd);
      if (e) {
        if (srcFd >= 0) ::close(srcFd);
        if (e == kNameMoved) continue;
        return Fail(e);
      }
    }
    if (srcFd < 0 && dstFd < 0) NoteStep("claimed");
    auto release = [&] {
      if (srcFd >= 0) ::close(srcFd);
      if (dstFd >= 0) ::close(dstFd);
    };
    // A case-only rename keeps the stored spelling of the new name.
    std::string target = dst;
    if (sameFile) target = dst.substr(0, dst.rfind('/') + 1) + ToHost(wd.elements.back());
    // Both names still stand for what was looked at, in the folders the
    // rename acts in.
    EntryAt from, to;
    if (from.Open(src) != 0 || !from.Is(ss) || to.Open(target) != 0 || (replace && !to.Is(ds))) {
      release();
      continue;
    }
    // A name that was free is taken only while it still is: a file made there
    // meanwhile is never replaced.
    int rc = (replace || sameFile) ? ::renameat(from.dir(), from.name(), to.dir(), to.name())
                                   : RenameNoReplace(from.dir(), from.name(), to.dir(), to.name());
    int err = errno;
    // An open below the folder takes its holds under its own folder's guard,
    // not this one: one that held the folder while it moved (it looks at the
    // path again after holding) has it put back.
    // A put-back that fails leaves the folder at its new name: the call then
    // answers for where the folder is, its records moved with it.
    if (rc == 0) NoteStep("renamed");
    if (rc == 0 && srcFd >= 0 && S_ISDIR(ss.st_mode) && HeldFromBelow(srcFd) &&
        RenameNoReplace(to.dir(), to.name(), from.dir(), from.name()) == 0) {
      err = EACCES;
      rc = -1;
    }
    release();
    if (rc != 0) {
      if (err == EEXIST && !replace && !sameFile) {
        if (flags & MOVEFILE_REPLACE_EXISTING) continue;
        return Fail(ERROR_ALREADY_EXISTS);
      }
      return Fail(err == EINVAL ? ERROR_SHARING_VIOLATION : ErrnoToWin(err));
    }
    if (replace) zwin_internal::ErasePathMeta(dst);
    zwin_internal::MovePathMeta(src, target);
    return Ok();
  }
  return Fail(ERROR_SHARING_VIOLATION);  // the names kept changing under us
}

// Opens the copy's destination for writing, bound to its name, in the folder
// *at opens: *made when the call made it. kNameMoved when the name changed
// meanwhile; a file the call made is gone again then.
DWORD OpenCopyTarget(const std::string& dst, bool exists, bool failIfExists, EntryAt* at, int* fd, bool* made) {
  *made = false;
  if (DWORD e = at->Open(dst)) return e;
  int f = exists ? OpenFileAt(at->dir(), at->name(), O_RDWR)
                 : ::openat(at->dir(), at->name(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
  if (f < 0) {
    if (errno == EEXIST) return failIfExists ? ERROR_FILE_EXISTS : kNameMoved;
    return errno == ENOENT || errno == ELOOP ? kNameMoved : ErrnoToWin(errno);
  }
  NoteStep("opened");
  DWORD e = ClaimShare(f, kShareWrite | kShareDelete, 0);
  if (!e) {
    NoteStep("claimed");
    if (!NamesDescriptor(dst, f)) e = kNameMoved;
  }
  if (e) {
    if (!exists) at->RemoveIfIs(f);
    ::close(f);
    return e;
  }
  *made = !exists;
  *fd = f;
  return 0;
}

bool CopyBytes(int src, int dst) {
  if (::ftruncate(dst, 0) != 0) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(src, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(dst, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return false;
      }
      done += w;
    }
  }
}

BOOL CopyFileImpl(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  NoteChange(to);
  int src = -1, dst = -1;
  std::string target;
  bool made = false;
  EntryAt at;  // the destination's folder, reached without following a link
  zwin_internal::PathMeta srcMeta, dstMeta;
  // The names are bound to both files under the guard; the bytes go without
  // it, the destination held without sharing meanwhile.
  for (int attempt = 0;; ++attempt) {
    if (attempt == 3) return Fail(ERROR_SHARING_VIOLATION);  // the names kept changing under us
    NameGuard guard(from, to);
    if (!guard) return Fail(guard.error());
    WinPath ws, wd;
    HostPath hs, hd;
    if (DWORD e = ResolvePath(from, 0, &ws, &hs)) return Fail(e);
    if (!hs.exists) return Fail(ERROR_FILE_NOT_FOUND);
    if (hs.isDir) return Fail(ERROR_ACCESS_DENIED);
    if (DWORD e = ResolvePath(to, 0, &wd, &hd)) return Fail(e);
    if (wd.trailingSeparator) return Fail(ERROR_INVALID_NAME);
    // Both names are followed through their links, as Windows copies.
    target = HostEntry(hd, true);
    if (target.empty()) return Fail(ERROR_ACCESS_DENIED);
    struct stat ds;
    const bool exists = StatEntry(target, &ds) == 0;
    dstMeta = zwin_internal::PathMeta();
    if (exists) {
      if (failIfExists) return Fail(ERROR_FILE_EXISTS);
      if (!S_ISREG(ds.st_mode)) return Fail(ERROR_ACCESS_DENIED);
      zwin_internal::LoadPathMeta(target, &dstMeta, false);
      if (dstMeta.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) return Fail(ERROR_ACCESS_DENIED);
    }
    DWORD e = OpenForOperation(hs.host, kShareRead, FILE_SHARE_READ | FILE_SHARE_DELETE, &src);
    if (e) return Fail(e);
    e = OpenCopyTarget(target, exists, failIfExists, &at, &dst, &made);
    if (e) {
      ::close(src);
      src = -1;
      if (e == kNameMoved) continue;
      return Fail(e);
    }
    const std::string source = zwin_internal::FollowHostLinks(hs.host);
    if (source.empty() || !NamesDescriptor(source, src) || !zwin_internal::LoadPathMeta(source, &srcMeta, false))
      srcMeta = zwin_internal::PathMeta();
    break;
  }
  struct stat st;
  bool ok = ::fstat(src, &st) == 0 && CopyBytes(src, dst);
  int err = errno;
  if (ok) {
    struct timespec times[2];
    times[0].tv_nsec = UTIME_NOW;
    times[1] = st.st_mtim;
    ::futimens(dst, times);
  }
  ::close(src);
  // A copy that fails leaves no file of its own making: it goes again from
  // the folder it was made in while it is still that file. Held without
  // sharing, no call of the platform can have put another file at its name,
  // so this needs no guard.
  auto failed = [&](DWORD error) {
    if (made) at.RemoveIfIs(dst);
    ::close(dst);
    return Fail(error);
  };
  NoteStep("copied");
  NameGuard guard(target);
  if (!guard) return failed(guard.error());
  if (!ok) return failed(ErrnoToWin(err));
  // A target that no longer names the copy (its folder moved meanwhile) did
  // not get the bytes.
  if (!NamesDescriptor(target, dst)) return failed(ERROR_SHARING_VIOLATION);
  if (made) dstMeta = zwin_internal::PathMeta();  // a new file: no stale record survives
  dstMeta.attributes = srcMeta.attributes | FILE_ATTRIBUTE_ARCHIVE;
  zwin_internal::StorePathMeta(target, dstMeta, false);
  ::close(dst);
  return Ok();
}

BOOL CreateDirectoryImpl(LPCWSTR name, const SECURITY_ATTRIBUTES* attributes) {
  NoteChange(name);
  NameGuard guard(name);
  if (!guard) return Fail(guard.error());
  WinPath w;
  HostPath h;
  if (DWORD e = ResolvePath(name, 0, &w, &h)) return Fail(e);
  if (h.isRoot) return Fail(ERROR_ACCESS_DENIED);
  const std::string entry = HostEntry(h, false);
  if (entry.empty()) return Fail(ERROR_ACCESS_DENIED);
  EntryAt at;
  if (DWORD e = at.Open(entry)) return Fail(e == kNameMoved ? ERROR_PATH_NOT_FOUND : e);
  struct stat st;
  if (h.exists || at.Stat(&st)) return Fail(ERROR_ALREADY_EXISTS);
  std::string security;
  DWORD securityError = 0;
  if (!zwin_internal::NewEntrySecurity(entry.substr(0, entry.rfind('/')), true, attributes, &security, &securityError))
    return Fail(securityError);
  NoteStep("checked");
  if (::mkdirat(at.dir(), at.name(), 0777) != 0)
    return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToWin(errno));
  NoteStep("opened");
  // The records go with the name only while it is still the folder made;
  // else the folder goes again, still empty, from where it was made.
  if (!at.Stat(&st) || !S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  EntryAt again;
  if (again.Open(entry) != 0 || !again.Is(st)) {
    ::unlinkat(at.dir(), at.name(), AT_REMOVEDIR);
    return Fail(ERROR_ACCESS_DENIED);
  }
  zwin_internal::ErasePathMeta(entry);  // nothing left over from an earlier folder of that name
  if (!security.empty()) zwin_internal::SetPathRecord(entry, zwin_internal::kSecurityRecordTag, &security, false);
  return Ok();
}

BOOL RemoveDirectoryImpl(LPCWSTR name) {
  NoteChange(name);
  for (int attempt = 0; attempt < 3; ++attempt) {
    NameGuard guard(name);
    if (!guard) return Fail(guard.error());
    WinPath w;
    HostPath h;
    if (DWORD e = ResolvePath(name, 0, &w, &h)) return Fail(e);
    if (!h.exists) return Fail(ERROR_FILE_NOT_FOUND);
    if (!h.isDir) return Fail(ERROR_DIRECTORY);
    if (h.isRoot) return Fail(ERROR_ACCESS_DENIED);
    const std::string entry = HostEntry(h, false);
    struct stat st;
    if (entry.empty() || StatEntry(entry, &st) != 0) return Fail(ERROR_FILE_NOT_FOUND);
    // A folder link is removed as a link; the folder it names keeps its entries.
    if (EntryAttributes(entry, st) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    // The process keeps its current folder open, so Windows refuses to remove it.
    HostPath cur;
    if (!S_ISLNK(st.st_mode) && ResolveWinPath(CurrentDirectory(), &cur) == 0 && cur.exists &&
        SameFile(cur.host, entry))
      return Fail(ERROR_SHARING_VIOLATION);
    nlink_t links = 0;
    const DWORD e = ClaimAndRemove(entry, st, !S_ISLNK(st.st_mode), &links);
    if (e == kNameMoved) continue;
    if (e) return Fail(e);
    return Ok();
  }
  return Fail(ERROR_SHARING_VIOLATION);  // the name kept changing under us
}

template <typename F>
BOOL Guarded(F f) {
  try {
    return f();
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace

ZWINAPI BOOL DeleteFileW(LPCWSTR lpFileName) {
  return Guarded([&] { return DeleteFileImpl(lpFileName); });
}

ZWINAPI BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  return Guarded([&] { return MoveFileImpl(lpExistingFileName, lpNewFileName, dwFlags); });
}

ZWINAPI BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return Guarded([&] { return MoveFileImpl(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED); });
}

ZWINAPI BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  return Guarded([&] { return CopyFileImpl(lpExistingFileName, lpNewFileName, bFailIfExists); });
}

ZWINAPI BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  return Guarded([&] { return CreateDirectoryImpl(lpPathName, lpSecurityAttributes); });
}

ZWINAPI BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  return Guarded([&] { return RemoveDirectoryImpl(lpPathName); });
}
