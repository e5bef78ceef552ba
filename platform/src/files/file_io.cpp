// CreateFileW and the functions on an open file handle.
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "files/beneath.h"
#include "files/change_hook.h"
#include "files/fileobj.h"
#include "files/paths.h"
#include "files/share.h"
#include "internal/filesec.h"
#include "internal/pathmeta.h"

namespace zwin_files {
namespace {

constexpr ULONGLONG kEpochTicks = 116444736000000000ULL;  // 1601 -> 1970

void CloseFileObject(void* object) {
  auto* f = static_cast<FileObject*>(object);
  if (f->deleteOnClose) {
    // The entry itself, while it is still this file: a link or another file
    // that took the name since is not the file.
    // Without the guard the file stays: removing it unguarded could take
    // another file that has the name by now.
    NameGuard guard(f->host);
    NoteStep("claimed");
    EntryAt at;
    struct stat mine;
    if (guard && at.Open(f->host) == 0 && ::fstat(f->fd, &mine) == 0 && at.Is(mine) &&
        ::unlinkat(at.dir(), at.name(), 0) == 0) {
      zwin_internal::ErasePathMeta(f->host);
      struct stat st;
      if (::fstat(f->fd, &st) == 0 && st.st_nlink == 0) zwin_internal::EraseSharedRecord(st.st_dev, st.st_ino);
    }
  }
  ReleaseFolderHolds(f->holds);
  if (f->fd >= 0) ::close(f->fd);
  delete f;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

BOOL FailB(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The first write through a handle sets the archive bit, as a file system does.
void NoteWritten(FileObject* f) {
  if (f->archived.exchange(true)) return;
  NameGuard guard(f->host);
  if (!guard || !NamesDescriptor(f->host, f->fd)) return;  // no longer at its name: that name's record is another file's
  zwin_internal::PathMeta meta;
  if (zwin_internal::LoadPathMeta(f->host, &meta, false) && !(meta.attributes & FILE_ATTRIBUTE_ARCHIVE)) {
    meta.attributes |= FILE_ATTRIBUTE_ARCHIVE;
    zwin_internal::StorePathMeta(f->host, meta, false);
  }
}

// The folder part of a host path.
std::string FolderOf(const std::string& host) { return host.substr(0, host.rfind('/')); }

// A handle on a symbolic link itself: it answers for the link (attributes,
// security, information) and neither reads nor writes. *moved when the
// entry is no longer that link.
HANDLE OpenLinkItself(const std::string& entry, const EntryAt& at, DWORD access, DWORD disposition, bool* moved) {
  if (disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
  if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS) return Fail(ERROR_ACCESS_DENIED);
  auto obj = std::unique_ptr<FileObject>(new (std::nothrow) FileObject());
  if (!obj) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  int fd = ::openat(at.dir(), at.name(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return Fail(ErrnoToWin(errno));
    *moved = true;
    return INVALID_HANDLE_VALUE;
  }
  NoteStep("opened");
  struct stat st;
  if (::fstatat(fd, "", &st, AT_EMPTY_PATH) != 0 || !S_ISLNK(st.st_mode) || !NamesDescriptor(entry, fd)) {
    ::close(fd);
    *moved = true;
    return INVALID_HANDLE_VALUE;
  }
  obj->dev = st.st_dev;
  obj->ino = st.st_ino;
  obj->fd = fd;
  obj->host = entry;
  obj->onLink = true;
  obj->canWriteAttributes = (MapFileAccess(access) & (FILE_WRITE_ATTRIBUTES | FILE_WRITE_DATA)) != 0;
  obj->canDelete = (MapFileAccess(access) & DELETE) != 0;
  HANDLE handle = zwin_internal::NewHandle(&kFileKind, obj.get());
  if (!handle) {
    ::close(fd);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  obj.release();
  SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : 0);
  return handle;
}

// Each attempt binds the name to the file in one step: under the machine's
// name guard it looks the name up, opens the entry without following a link
// at its end, claims the share modes and checks that the name still names
// the descriptor; a name that changed in between is looked up again.
HANDLE CreateFileImpl(LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                      const SECURITY_ATTRIBUTES* attributes) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING || (share & ~7u))
    return Fail(ERROR_INVALID_PARAMETER);
  // Attributes and times change at their own calls, which run the hook.
  const DWORD changing = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | DELETE | WRITE_DAC | WRITE_OWNER;
  if ((MapFileAccess(access) & changing) || disposition != OPEN_EXISTING || (flags & FILE_FLAG_DELETE_ON_CLOSE))
    NoteChange(name);
  const bool itself = (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
  const DWORD rights = MapFileAccess(access);
  unsigned classes = AccessClasses(access);
  if (flags & FILE_FLAG_DELETE_ON_CLOSE) classes |= kShareDelete;
  const bool wantWrite = (classes & kShareWrite) != 0;
  const DWORD requested = SettableAttributes(flags & 0xFFFFu);

  WinPath w;
  for (int attempt = 0; attempt < 3; ++attempt) {
    NameGuard guard(name);
    if (!guard) return Fail(guard.error());
    HostPath h;
    if (DWORD e = attempt == 0 ? ResolvePath(name, 0, &w, &h) : ResolveWinPath(w, &h)) return Fail(e);
    const std::string entry = HostEntry(h, !itself);
    if (entry.empty()) return Fail(ERROR_ACCESS_DENIED);
    // Every host call below acts in the entry's folder as reached here.
    EntryAt at;
    if (DWORD e = at.Open(entry)) {
      if (e == kNameMoved) continue;
      return Fail(e);
    }
    struct stat st;
    const bool exists = at.Stat(&st);
    if (exists && S_ISLNK(st.st_mode)) {
      if (itself) {
        NoteStep("checked");
        bool moved = false;
        HANDLE handle = OpenLinkItself(entry, at, access, disposition, &moved);
        if (moved) continue;
        return handle;
      }
      // Followed to its end, a link that names nothing.
      if (disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
      return Fail(disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING ? ERROR_FILE_NOT_FOUND
                                                                                   : ERROR_ACCESS_DENIED);
    }
    int fd = -1;
    DWORD lastError = 0;
    bool created = false;
    auto obj = std::unique_ptr<FileObject>(new (std::nothrow) FileObject());
    if (!obj) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // Closes the descriptor of an attempt whose name moved.
    auto moved = [&fd] {
      ::close(fd);
      fd = -1;
    };

    if (exists && S_ISDIR(st.st_mode)) {
      if (!(flags & FILE_FLAG_BACKUP_SEMANTICS)) return Fail(ERROR_ACCESS_DENIED);
      if (disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
      if (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) return Fail(ERROR_ACCESS_DENIED);
      zwin_internal::PathMeta meta;
      zwin_internal::LoadPathMeta(entry, &meta, false);
      if ((meta.attributes & FILE_ATTRIBUTE_READONLY) && (classes & kShareDelete)) return Fail(ERROR_ACCESS_DENIED);
      NoteStep("checked");
      fd = OpenFileAt(at.dir(), at.name(), O_RDONLY | O_DIRECTORY);
      if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) continue;
        return Fail(ErrnoToWin(errno));
      }
      NoteStep("opened");
      // A folder held without delete sharing cannot be renamed or removed.
      if (DWORD e = ClaimShare(fd, classes, share)) {
        ::close(fd);
        return Fail(e);
      }
      NoteStep("claimed");
      if (!NamesDescriptor(entry, fd, &st)) {
        moved();
        continue;
      }
      obj->isDir = true;
      if (disposition == OPEN_ALWAYS) lastError = ERROR_ALREADY_EXISTS;
    } else if (exists) {
      if (w.trailingSeparator) return Fail(ERROR_INVALID_NAME);
      if (disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
      // A FIFO or a device would make the open, or every read, wait without end.
      if (!S_ISREG(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
      if (disposition == TRUNCATE_EXISTING && !(rights & FILE_WRITE_DATA)) return Fail(ERROR_INVALID_PARAMETER);
      const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
      zwin_internal::PathMeta meta;
      zwin_internal::LoadPathMeta(entry, &meta, false);
      if ((meta.attributes & FILE_ATTRIBUTE_READONLY) && (wantWrite || truncate || (classes & kShareDelete)))
        return Fail(ERROR_ACCESS_DENIED);
      if (disposition == CREATE_ALWAYS &&
          (meta.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) & ~requested))
        return Fail(ERROR_ACCESS_DENIED);
      NoteStep("checked");
      fd = OpenFileAt(at.dir(), at.name(), (wantWrite || truncate) ? O_RDWR : O_RDONLY);
      if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP) continue;
        return Fail(ErrnoToWin(errno));
      }
      NoteStep("opened");
      if (DWORD e = ClaimShare(fd, classes, share)) {
        ::close(fd);
        return Fail(e);
      }
      NoteStep("claimed");
      if (!NamesDescriptor(entry, fd, &st)) {
        moved();
        continue;
      }
      if (truncate && ::ftruncate(fd, 0) != 0) {
        DWORD e = ErrnoToWin(errno);
        ::close(fd);
        return Fail(e);
      }
      if (disposition == CREATE_ALWAYS) {
        meta.attributes = requested | FILE_ATTRIBUTE_ARCHIVE;
        zwin_internal::StorePathMeta(entry, meta, false);
      }
      if (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS) lastError = ERROR_ALREADY_EXISTS;
    } else {
      if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return Fail(ERROR_FILE_NOT_FOUND);
      if (w.trailingSeparator) return Fail(ERROR_INVALID_NAME);
      std::string security;
      DWORD securityError = 0;
      if (!zwin_internal::NewEntrySecurity(FolderOf(entry), false, attributes, &security, &securityError))
        return Fail(securityError);
      NoteStep("checked");
      fd = ::openat(at.dir(), at.name(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST && disposition != CREATE_NEW) continue;
        return Fail(errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoToWin(errno));
      }
      created = true;
      NoteStep("opened");
      // A call that fails, or looks again, leaves no file of its own making.
      if (DWORD e = ClaimShare(fd, classes, share)) {
        at.RemoveIfIs(fd);
        ::close(fd);
        return Fail(e);
      }
      NoteStep("claimed");
      if (!NamesDescriptor(entry, fd, &st)) {
        at.RemoveIfIs(fd);
        moved();
        continue;
      }
      zwin_internal::PathMeta meta;
      meta.attributes = requested | FILE_ATTRIBUTE_ARCHIVE;
      if (!security.empty()) meta.records.emplace_back(zwin_internal::kSecurityRecordTag, security);
      zwin_internal::StorePathMeta(entry, meta, false);  // also clears a stale record
    }

    obj->dev = st.st_dev;  // the descriptor's, from the check
    obj->ino = st.st_ino;
    obj->fd = fd;
    obj->host = entry;
    obj->canRead = !obj->isDir && (classes & kShareRead);
    obj->canWrite = !obj->isDir && wantWrite;
    obj->appendOnly = obj->canWrite && !(rights & FILE_WRITE_DATA);
    obj->canWriteAttributes = (rights & (FILE_WRITE_ATTRIBUTES | FILE_WRITE_DATA)) != 0;
    obj->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    obj->canDelete = (classes & kShareDelete) != 0;
    obj->archived = created;
    // Held without delete sharing, the entry keeps its folders from being
    // renamed or removed.
    if (!(share & FILE_SHARE_DELETE)) obj->holds = HoldFoldersAbove(at);
    // A rename of a folder above is guarded by that folder's own guard, not
    // this one: with the holds in place, the path must still lead here, or
    // the open looks again (a rename that saw no hold looks again after it
    // renamed, and puts the folder back).
    if (obj->holds && !NamesDescriptor(entry, fd)) {
      ReleaseFolderHolds(obj->holds);
      obj->holds = nullptr;
      if (created && at.RemoveIfIs(fd)) zwin_internal::ErasePathMeta(entry);
      moved();
      continue;
    }
    HANDLE handle = zwin_internal::NewHandle(&kFileKind, obj.get());
    if (!handle) {
      ReleaseFolderHolds(obj->holds);
      obj->holds = nullptr;
      if (created && at.RemoveIfIs(fd)) zwin_internal::ErasePathMeta(entry);
      ::close(fd);
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    obj.release();
    SetLastError(lastError);
    return handle;
  }
  return Fail(ERROR_SHARING_VIOLATION);  // the file kept changing under us
}

// Reads or writes the whole count unless the end of the file comes first.
bool ReadFully(int fd, char* buf, size_t n, size_t* done) {
  *done = 0;
  while (*done < n) {
    ssize_t r = ::read(fd, buf + *done, n - *done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    *done += static_cast<size_t>(r);
  }
  return true;
}

bool WriteFully(int fd, const char* buf, size_t n, size_t* done) {
  *done = 0;
  while (*done < n) {
    ssize_t r = ::write(fd, buf + *done, n - *done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) {
      errno = ENOSPC;
      return false;
    }
    *done += static_cast<size_t>(r);
  }
  return true;
}

BOOL ReadFileImpl(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED ov) {
  if (read) *read = 0;
  zwin_internal::HandleUse use(file, &kFileKind);
  auto* f = use.as<FileObject>();
  if (!f) return FailB(ERROR_INVALID_HANDLE);
  if (f->isDir) return FailB(ERROR_INVALID_FUNCTION);
  if (!f->canRead) return FailB(ERROR_ACCESS_DENIED);
  if (!buffer && count) return FailB(ERROR_NOACCESS);
  if (ov) {
    off_t at = static_cast<off_t>((static_cast<ULONGLONG>(ov->u.s.OffsetHigh) << 32) | ov->u.s.Offset);
    if (::lseek(f->fd, at, SEEK_SET) < 0) return FailB(ERROR_INVALID_PARAMETER);
  }
  size_t done = 0;
  if (!ReadFully(f->fd, static_cast<char*>(buffer), count, &done)) return FailB(ErrnoToWin(errno));
  if (read) *read = static_cast<DWORD>(done);
  if (ov) {
    ov->Internal = 0;
    ov->InternalHigh = done;
    if (done == 0 && count > 0) return FailB(ERROR_HANDLE_EOF);
  }
  SetLastError(0);
  return TRUE;
}

BOOL WriteFileImpl(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED ov) {
  if (written) *written = 0;
  zwin_internal::HandleUse use(file, &kFileKind);
  auto* f = use.as<FileObject>();
  if (!f) return FailB(ERROR_INVALID_HANDLE);
  if (f->isDir) return FailB(ERROR_INVALID_FUNCTION);
  if (!f->canWrite) return FailB(ERROR_ACCESS_DENIED);
  if (!buffer && count) return FailB(ERROR_NOACCESS);
  if (count == 0) {
    SetLastError(0);
    return TRUE;
  }
  if (f->appendOnly || (ov && ov->u.s.Offset == 0xFFFFFFFFu && ov->u.s.OffsetHigh == 0xFFFFFFFFu)) {
    ::lseek(f->fd, 0, SEEK_END);
  } else if (ov) {
    off_t at = static_cast<off_t>((static_cast<ULONGLONG>(ov->u.s.OffsetHigh) << 32) | ov->u.s.Offset);
    if (::lseek(f->fd, at, SEEK_SET) < 0) return FailB(ERROR_INVALID_PARAMETER);
  }
  size_t done = 0;
  bool ok = WriteFully(f->fd, static_cast<const char*>(buffer), count, &done);
  const int err = ok ? 0 : errno;  // before the bookkeeping's own calls
  if (written) *written = static_cast<DWORD>(done);
  if (ov) {
    ov->Internal = 0;
    ov->InternalHigh = done;
  }
  if (done) NoteWritten(f);
  if (!ok) return FailB(ErrnoToWin(err));
  SetLastError(0);
  return TRUE;
}

// New position, or -1 with the error set.
LONGLONG Seek(FileObject* f, LONGLONG distance, DWORD method) {
  off_t base;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    base = ::lseek(f->fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    base = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (base < 0) {
    SetLastError(ErrnoToWin(errno));
    return -1;
  }
  LONGLONG target = static_cast<LONGLONG>(base) + distance;
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return -1;
  }
  if (::lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    SetLastError(ErrnoToWin(errno));
    return -1;
  }
  return target;
}

}  // namespace

const zwin_internal::HandleKind kFileKind = {"file", &CloseFileObject, nullptr};

DWORD MapFileAccess(DWORD access) {
  DWORD r = access & 0x01FFFFFFu;
  if (access & GENERIC_READ) r |= FILE_GENERIC_READ;
  if (access & GENERIC_WRITE) r |= FILE_GENERIC_WRITE;
  if (access & GENERIC_EXECUTE) r |= FILE_GENERIC_EXECUTE;
  if (access & (GENERIC_ALL | MAXIMUM_ALLOWED)) r |= FILE_ALL_ACCESS;
  return r;
}

ULONGLONG TicksFromTimespec(const struct timespec& ts) {
  LONGLONG t = static_cast<LONGLONG>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100;
  return static_cast<ULONGLONG>(t + static_cast<LONGLONG>(kEpochTicks));
}

struct timespec TimespecFromTicks(ULONGLONG ticks) {
  LONGLONG t = static_cast<LONGLONG>(ticks - kEpochTicks);
  struct timespec ts;
  LONGLONG sec = t / 10000000LL, rem = t % 10000000LL;
  if (rem < 0) {
    rem += 10000000LL;
    --sec;
  }
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(rem * 100);
  return ts;
}

FILETIME FileTimeFromTicks(ULONGLONG ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

ULONGLONG TicksFromFileTime(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

DWORD VisibleAttributes(DWORD stored, bool isDir) {
  DWORD a = stored & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
  if (isDir) return a | FILE_ATTRIBUTE_DIRECTORY;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

DWORD SettableAttributes(DWORD requested) {
  const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  return requested & settable;
}

bool IsHostLink(const std::string& host) {
  struct stat st;
  return StatEntry(host, &st) == 0 && S_ISLNK(st.st_mode);
}

DWORD LinkAttributes(const std::string& host) {
  // What the link leads to, read as the stand-in reads links.
  const std::string target = zwin_internal::FollowHostLinks(host);
  struct stat st;
  bool toDir = !target.empty() && StatEntry(target, &st) == 0 && S_ISDIR(st.st_mode);
  zwin_internal::PathMeta meta;
  zwin_internal::LoadPathMeta(host, &meta, false);
  DWORD stored = meta.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE);
  if (!toDir) stored |= meta.attributes & FILE_ATTRIBUTE_ARCHIVE;
  return stored | FILE_ATTRIBUTE_REPARSE_POINT | (toDir ? FILE_ATTRIBUTE_DIRECTORY : 0);
}

DWORD QueryInfo(const std::string& host, WIN32_FILE_ATTRIBUTE_DATA* out) {
  // The entry reached through no link; by path the attributes name the
  // link, not what it leads to.
  const int fd = OpenEntryItself(host);
  if (fd < 0) return ErrnoToWin(errno);
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  const int err = errno;
  if (!known) {
    ::close(fd);
    return ErrnoToWin(err);
  }
  bool link = S_ISLNK(st.st_mode);
  zwin_internal::PathMeta meta;
  zwin_internal::LoadPathMeta(host, &meta, !link);
  bool isDir = S_ISDIR(st.st_mode);
  out->dwFileAttributes = link ? LinkAttributes(host) : VisibleAttributes(meta.attributes, isDir);
  ULONGLONG creation = meta.creationTime;
  if (!creation) {
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
      struct timespec ts {
        sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec
      };
      creation = TicksFromTimespec(ts);
    } else {
      creation = TicksFromTimespec(st.st_mtim);
    }
  }
  out->ftCreationTime = FileTimeFromTicks(creation);
  out->ftLastAccessTime = FileTimeFromTicks(TicksFromTimespec(st.st_atim));
  out->ftLastWriteTime = FileTimeFromTicks(TicksFromTimespec(st.st_mtim));
  ULONGLONG size = (isDir || link) ? 0 : static_cast<ULONGLONG>(st.st_size);
  out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out->nFileSizeLow = static_cast<DWORD>(size);
  ::close(fd);
  return 0;
}

namespace {

std::atomic<bool> g_noOpenat2{false};

// An open that never waits for a FIFO's other end, nor makes a terminal the
// process's own.
constexpr int kOpenNoWait = O_NONBLOCK | O_NOCTTY;

// A descriptor opened with kOpenNoWait, kept only when it is a regular file
// or a folder, which then reads and writes as usual; anything else (a FIFO,
// a device, a socket) is closed: -1 with EACCES. -1 stays -1.
int KeepFileOrFolder(int fd) {
  if (fd < 0) return fd;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    err = EACCES;
  } else {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Whether the kernel finds the path without meeting a symbolic link (one
// lookup that follows none; with `itself` a link at the end is no link met).
// -1: it cannot say (no such lookup here), 0: a link or nothing found there.
int WithoutLinks(const std::string& path, bool itself, bool folder) {
  if (g_noOpenat2.load(std::memory_order_relaxed)) return -1;
  struct open_how how {};
  how.flags = O_PATH | O_CLOEXEC | (itself ? O_NOFOLLOW : 0) | (folder ? O_DIRECTORY : 0);
  how.resolve = RESOLVE_NO_SYMLINKS;
  int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
  if (fd >= 0) {
    ::close(fd);
    return 1;
  }
  if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
    g_noOpenat2.store(true, std::memory_order_relaxed);
    return -1;
  }
  return 0;
}

// The host path itself when nothing on it is a link (the common case, told
// by the kernel at once), else the path with its links resolved.
std::string Resolved(const std::string& host, const std::string& parent, bool followEnd) {
  if (WithoutLinks(host, !followEnd, false) == 1 || (errno == ENOENT && WithoutLinks(parent, false, true) == 1))
    return host;
  if (followEnd || host == parent) return zwin_internal::FollowHostLinks(host);
  std::string folder = zwin_internal::FollowHostLinks(parent);
  if (folder.empty()) return folder;
  return folder + host.substr(parent.size());
}

}  // namespace

std::string HostEntry(const HostPath& h, bool followEnd) { return Resolved(h.host, h.parent, followEnd); }

bool NamesDescriptor(const std::string& host, int fd, struct stat* opened) {
  struct stat open;
  if (!opened) opened = &open;
  if (::fstat(fd, opened) != 0) return false;
  // Looked up afresh from the root, following no folder link.
  EntryAt at;
  return at.Open(host) == 0 && at.Is(*opened);
}

namespace {

// Claims the share classes on a descriptor just opened at the host path and,
// with `bind`, checks that the path still names it.
DWORD BindOpened(const std::string& host, int f, unsigned classes, unsigned share, bool bind, int* fd,
                 struct stat* opened) {
  NoteStep("opened");
  if (DWORD e = ClaimShare(f, classes, share)) {
    ::close(f);
    return e;
  }
  NoteStep("claimed");
  if (bind && !NamesDescriptor(host, f, opened)) {
    ::close(f);
    return kNameMoved;
  }
  *fd = f;
  return 0;
}

DWORD OpenFailure(int err) { return err == ENOENT || err == ELOOP || err == ENOTDIR ? kNameMoved : ErrnoToWin(err); }

// OpenEntry without its guard.
DWORD OpenEntryAt(const std::string& host, int flags, unsigned classes, unsigned share, bool bind, int* fd,
                  struct stat* opened) {
  EntryAt at;
  if (DWORD e = at.Open(host)) return e;
  int f = OpenFileAt(at.dir(), at.name(), flags);
  if (f < 0) return OpenFailure(errno);
  return BindOpened(host, f, classes, share, bind, fd, opened);
}

// OpenForOperation without its guard. Without `bind` the file is the one the
// path named when it was opened, whatever it names by then.
DWORD OpenThrough(const std::string& host, unsigned classes, unsigned share, bool bind, int* fd) {
  const int flags = ((classes & kShareWrite) ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  const std::string parent = host.substr(0, host.rfind('/'));
  for (int attempt = 0; attempt < 3; ++attempt) {
    NoteStep("checked");
    // Most paths hold no link: one open that follows none finds the file.
    DWORD e = kNameMoved;
    if (!g_noOpenat2.load(std::memory_order_relaxed)) {
      struct open_how how {};
      how.flags = static_cast<unsigned>(flags | kOpenNoWait);
      how.resolve = RESOLVE_NO_SYMLINKS;
      int f = KeepFileOrFolder(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how)));
      if (f >= 0) {
        e = BindOpened(host, f, classes, share, bind, fd, nullptr);
      } else if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
        g_noOpenat2.store(true, std::memory_order_relaxed);
      } else if (errno != ELOOP) {
        e = OpenFailure(errno);
      }
    }
    if (e == kNameMoved) {
      const std::string entry = Resolved(host, parent, true);
      if (entry.empty()) return ERROR_ACCESS_DENIED;
      e = bind ? OpenEntry(entry, flags, classes, share, fd)
               : OpenEntryAt(entry, flags, classes, share, false, fd, nullptr);
    }
    if (e != kNameMoved) return e;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return ErrnoToWin(errno);
  }
  return ERROR_SHARING_VIOLATION;  // the file kept changing under us
}

}  // namespace

int OpenFileAt(int dir, const char* name, int flags) {
  return KeepFileOrFolder(::openat(dir, name, flags | kOpenNoWait | O_NOFOLLOW | O_CLOEXEC));
}

DWORD OpenEntry(const std::string& host, int flags, unsigned classes, unsigned share, int* fd, struct stat* opened) {
  NameGuard guard(host);
  if (!guard) return guard.error();
  return OpenEntryAt(host, flags, classes, share, true, fd, opened);
}

DWORD OpenForOperation(const std::string& host, unsigned classes, unsigned share, int* fd) {
  NameGuard guard(host);
  if (!guard) return guard.error();
  return OpenThrough(host, classes, share, true, fd);
}

DWORD OpenForReading(const std::string& host, unsigned classes, unsigned share, int* fd) {
  return OpenThrough(host, classes, share, false, fd);
}

bool LoadObjectMeta(const std::string& host, int fd, bool isDir, zwin_internal::PathMeta* meta) {
  NameGuard guard(host);
  if (guard && NamesDescriptor(host, fd)) return zwin_internal::LoadPathMeta(host, meta, false);
  *meta = zwin_internal::PathMeta();
  meta->attributes = isDir ? 0 : FILE_ATTRIBUTE_ARCHIVE;
  return false;
}

ULONGLONG CreationTicks(const FileObject* f) {
  zwin_internal::PathMeta meta;
  LoadObjectMeta(f->host, f->fd, f->isDir, &meta);
  if (meta.creationTime) return meta.creationTime;
  struct statx sx;
  if (::statx(f->fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    struct timespec ts {
      t.tv_sec, t.tv_nsec
    };
    return TicksFromTimespec(ts);
  }
  return 0;
}

}  // namespace zwin_files

using namespace zwin_files;

ZWINAPI HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                           LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                           DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  (void)hTemplateFile;
  try {
    return CreateFileImpl(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes,
                          lpSecurityAttributes);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
}

ZWINAPI BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                      LPOVERLAPPED lpOverlapped) {
  return ReadFileImpl(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

ZWINAPI BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                       LPOVERLAPPED lpOverlapped) {
  return WriteFileImpl(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}

ZWINAPI DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  zwin_internal::HandleUse use(hFile, &kFileKind);
  auto* f = use.as<FileObject>();
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  LONGLONG distance =
      lpDistanceToMoveHigh
          ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                  static_cast<DWORD>(lDistanceToMove))
          : static_cast<LONGLONG>(lDistanceToMove);
  if (!lpDistanceToMoveHigh) {
    // The answer must fit 32 bits: check before moving.
    off_t cur = ::lseek(f->fd, 0, SEEK_CUR);
    LONGLONG pos = Seek(f, distance, dwMoveMethod);
    if (pos < 0) return INVALID_SET_FILE_POINTER;
    if (pos > 0xFFFFFFFELL) {
      ::lseek(f->fd, cur, SEEK_SET);
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
    SetLastError(0);
    return static_cast<DWORD>(pos);
  }
  LONGLONG pos = Seek(f, distance, dwMoveMethod);
  if (pos < 0) return INVALID_SET_FILE_POINTER;
  *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(pos) >> 32);
  SetLastError(0);
  return static_cast<DWORD>(pos);
}

ZWINAPI BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, LARGE_INTEGER* lpNewFilePointer,
                              DWORD dwMoveMethod) {
  zwin_internal::HandleUse use(hFile, &kFileKind);
  auto* f = use.as<FileObject>();
  if (!f) return FailB(ERROR_INVALID_HANDLE);
  LONGLONG pos = Seek(f, liDistanceToMove.QuadPart, dwMoveMethod);
  if (pos < 0) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = pos;
  SetLastError(0);
  return TRUE;
}

// Where the file system cannot reserve room, zeros written out take it; a
// write that finds none leaves the file as it was. 0 or errno.
static int TakeRoomByWriting(int fd, off_t from, off_t to) {
  static const char zeros[65536] = {};
  for (off_t at = from; at < to;) {
    const size_t n = static_cast<size_t>(std::min<off_t>(to - at, static_cast<off_t>(sizeof zeros)));
    const ssize_t put = ::pwrite(fd, zeros, n, at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int err = put == 0 ? ENOSPC : errno;
      if (::ftruncate(fd, from) != 0) return errno;
      return err;
    }
    at += put;
  }
  return 0;
}

ZWINAPI BOOL SetEndOfFile(HANDLE hFile) {
  zwin_internal::HandleUse use(hFile, &kFileKind);
  auto* f = use.as<FileObject>();
  if (!f) return FailB(ERROR_INVALID_HANDLE);
  if (!f->canWrite) return FailB(ERROR_ACCESS_DENIED);
  off_t cur = ::lseek(f->fd, 0, SEEK_CUR);
  struct stat st;
  if (cur < 0 || ::fstat(f->fd, &st) != 0) return FailB(ErrnoToWin(errno));
  // An end moved out takes its room on the disk, as on the platform: a disk
  // that has none refuses it here, not a later write into the new part.
  int err = 0;
  if (cur > st.st_size && ::fallocate(f->fd, 0, st.st_size, cur - st.st_size) != 0) err = errno;
  if (err == EOPNOTSUPP || err == ENOSYS || err == EINVAL) err = TakeRoomByWriting(f->fd, st.st_size, cur);
  if (err == 0 && cur <= st.st_size) err = ::ftruncate(f->fd, cur) != 0 ? errno : 0;
  if (err) return FailB(ErrnoToWin(err));
  NoteWritten(f);
  SetLastError(0);
  return TRUE;
}

ZWINAPI DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  zwin_internal::HandleUse use(hFile, &kFileKind);
  auto* f = use.as<FileObject>();
  struct stat st;
  if (!f || ::fstat(f->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  ULONGLONG size = f->isDir ? 0 : static_cast<ULONGLONG>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(0);
  return static_cast<DWORD>(size);
}

ZWINAPI BOOL GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize) {
  zwin_internal::HandleUse use(hFile, &kFileKind);
  auto* f = use.as<FileObject>();
  if (!f) return FailB(ERROR_INVALID_HANDLE);
  if (!lpFileSize) return FailB(ERROR_NOACCESS);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return FailB(ErrnoToWin(errno));
  lpFileSize->QuadPart = f->isDir ? 0 : static_cast<LONGLONG>(st.st_size);
  SetLastError(0);
  return TRUE;
}

ZWINAPI BOOL FlushFileBuffers(HANDLE hFile) {
  zwin_internal::HandleUse use(hFile, &kFileKind);
  auto* f = use.as<FileObject>();
  if (!f) return FailB(ERROR_INVALID_HANDLE);
  if (!f->canWrite) return FailB(ERROR_ACCESS_DENIED);
  if (::fsync(f->fd) != 0) return FailB(ErrnoToWin(errno));
  SetLastError(0);
  return TRUE;
}

ZWINAPI BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                         LPFILETIME lpLastWriteTime) {
  zwin_internal::HandleUse use(hFile, &kFileKind);
  auto* f = use.as<FileObject>();
  if (!f) return FailB(ERROR_INVALID_HANDLE);
  try {
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return FailB(ErrnoToWin(errno));
    if (lpCreationTime) *lpCreationTime = FileTimeFromTicks(CreationTicks(f));
    if (lpLastAccessTime) *lpLastAccessTime = FileTimeFromTicks(TicksFromTimespec(st.st_atim));
    if (lpLastWriteTime) *lpLastWriteTime = FileTimeFromTicks(TicksFromTimespec(st.st_mtim));
  } catch (...) {
    return FailB(ERROR_NOT_ENOUGH_MEMORY);
  }
  SetLastError(0);
  return TRUE;
}

ZWINAPI BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                         const FILETIME* lpLastWriteTime) {
  zwin_internal::HandleUse use(hFile, &kFileKind);
  auto* f = use.as<FileObject>();
  if (!f) return FailB(ERROR_INVALID_HANDLE);
  if (!f->canWriteAttributes) return FailB(ERROR_ACCESS_DENIED);
  NoteChangeHost(f->host);
  // Null, zero and all-ones times leave that time as it is.
  auto given = [](const FILETIME* t) {
    if (!t) return false;
    ULONGLONG v = TicksFromFileTime(*t);
    return v != 0 && v != ~0ULL;
  };
  try {
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (given(lpLastAccessTime)) times[0] = TimespecFromTicks(TicksFromFileTime(*lpLastAccessTime));
    if (given(lpLastWriteTime)) times[1] = TimespecFromTicks(TicksFromFileTime(*lpLastWriteTime));
    if ((times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) && ::futimens(f->fd, times) != 0)
      return FailB(ErrnoToWin(errno));
    if (given(lpCreationTime)) {
      // Kept by the path, so only while the path still names this file.
      NameGuard guard(f->host);
      if (!guard) return FailB(guard.error());
      if (!NamesDescriptor(f->host, f->fd)) return FailB(ERROR_ACCESS_DENIED);
      zwin_internal::PathMeta meta;
      zwin_internal::LoadPathMeta(f->host, &meta, false);
      meta.creationTime = TicksFromFileTime(*lpCreationTime);
      if (!zwin_internal::StorePathMeta(f->host, meta, false)) return FailB(ERROR_ACCESS_DENIED);
    }
  } catch (...) {
    return FailB(ERROR_NOT_ENOUGH_MEMORY);
  }
  SetLastError(0);
  return TRUE;
}

ZWINAPI LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
  if (!lpFileTime1 || !lpFileTime2) return 0;
  ULONGLONG a = TicksFromFileTime(*lpFileTime1), b = TicksFromFileTime(*lpFileTime2);
  return a < b ? -1 : (a > b ? 1 : 0);
}
