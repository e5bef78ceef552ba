// Whole-file and folder operations: delete, move, copy, create and remove
// folders. Each keeps the metadata store in step with the host tree.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Claims delete on a folder (its own descriptor in *fd): refused while someone
// holds it open without delete sharing.
DWORD ClaimFolderDelete(const std::string& host, int* fd) {
  int f = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f < 0) return ErrnoToWin(errno);
  if (DWORD e = ClaimShare(f, kShareDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) {
    ::close(f);
    return e;
  }
  *fd = f;
  return 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

DWORD StoredAttributes(const std::string& host) {
  zwin_internal::PathMeta meta;
  zwin_internal::LoadPathMeta(host, &meta);
  return meta.attributes;
}

BOOL DeleteFileImpl(LPCWSTR name) {
  NoteChange(name);
  WinPath w;
  HostPath h;
  if (DWORD e = ResolvePath(name, 0, &w, &h)) return Fail(e);
  const bool link = IsHostLink(h.host);
  if (!h.exists && !link) return Fail(ERROR_FILE_NOT_FOUND);
  if (h.isDir) return Fail(ERROR_ACCESS_DENIED);
  if (link) {
    // The link goes, what it names stays.
    if (LinkAttributes(h.host) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(h.host.c_str()) != 0) return Fail(ErrnoToWin(errno));
    zwin_internal::ErasePathMeta(h.host);
    return Ok();
  }
  if (StoredAttributes(h.host) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  int fd = -1;
  if (DWORD e = OpenForOperation(h.host, kShareDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &fd))
    return Fail(e);
  struct stat before {};
  bool known = ::lstat(h.host.c_str(), &before) == 0;
  int rc = ::unlink(h.host.c_str());
  int err = errno;
  ::close(fd);
  if (rc != 0) return Fail(ErrnoToWin(err));
  zwin_internal::ErasePathMeta(h.host);
  if (known && before.st_nlink == 1) zwin_internal::EraseSharedRecord(before.st_dev, before.st_ino);
  return Ok();
}

BOOL MoveFileImpl(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_INVALID_PARAMETER);
  if (!to) return Fail(ERROR_INVALID_PARAMETER);
  NoteChange(to);
  WinPath ws, wd;
  HostPath hs, hd;
  if (DWORD e = ResolvePath(from, 0, &ws, &hs)) return Fail(e);
  if (!hs.exists) return Fail(ERROR_FILE_NOT_FOUND);
  if (hs.isRoot) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD e = ResolvePath(to, 0, &wd, &hd)) return Fail(e);
  if (hd.isRoot) return Fail(ERROR_ACCESS_DENIED);
  if (!SameVolume(ws, wd) && (hs.isDir || !(flags & MOVEFILE_COPY_ALLOWED))) return Fail(ERROR_NOT_SAME_DEVICE);

  const unsigned shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  int srcFd = -1, dstFd = -1;
  const bool sameFile = hd.exists && SameFile(hs.host, hd.host);
  if (hd.exists && !sameFile) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    if (hd.isDir || hs.isDir) return Fail(ERROR_ACCESS_DENIED);
    if (StoredAttributes(hd.host) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  }
  if (!hs.isDir) {
    if (DWORD e = OpenForOperation(hs.host, kShareDelete, shareAll, &srcFd)) return Fail(e);
  } else if (!IsHostLink(hs.host)) {
    if (DWORD e = ClaimFolderDelete(hs.host, &srcFd)) return Fail(e);
  }
  if (hd.exists && !sameFile) {
    if (DWORD e = OpenForOperation(hd.host, kShareDelete, shareAll, &dstFd)) {
      if (srcFd >= 0) ::close(srcFd);
      return Fail(e);
    }
  }
  // A case-only rename keeps the stored spelling of the new name.
  std::string target = hd.host;
  if (sameFile) target = hd.parent + "/" + ToHost(wd.elements.back());
  int rc = ::rename(hs.host.c_str(), target.c_str());
  int err = errno;
  if (srcFd >= 0) ::close(srcFd);
  if (dstFd >= 0) ::close(dstFd);
  if (rc != 0) return Fail(err == EINVAL ? ERROR_SHARING_VIOLATION : ErrnoToWin(err));
  if (hd.exists && !sameFile) zwin_internal::ErasePathMeta(hd.host);
  zwin_internal::MovePathMeta(hs.host, target);
  return Ok();
}

BOOL CopyFileImpl(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  NoteChange(to);
  WinPath ws, wd;
  HostPath hs, hd;
  if (DWORD e = ResolvePath(from, 0, &ws, &hs)) return Fail(e);
  if (!hs.exists) return Fail(ERROR_FILE_NOT_FOUND);
  if (hs.isDir) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD e = ResolvePath(to, 0, &wd, &hd)) return Fail(e);
  if (wd.trailingSeparator) return Fail(ERROR_INVALID_NAME);
  zwin_internal::PathMeta dstMeta;
  bool dstHadRecord = false;
  if (hd.exists) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (hd.isDir) return Fail(ERROR_ACCESS_DENIED);
    dstHadRecord = zwin_internal::LoadPathMeta(hd.host, &dstMeta);
    if (dstMeta.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) return Fail(ERROR_ACCESS_DENIED);
  }
  (void)dstHadRecord;
  int src = -1;
  if (DWORD e = OpenForOperation(hs.host, kShareRead, FILE_SHARE_READ | FILE_SHARE_DELETE, &src)) return Fail(e);
  struct stat st;
  if (::fstat(src, &st) != 0) {
    ::close(src);
    return Fail(ErrnoToWin(errno));
  }
  int dst = ::open(hd.host.c_str(), O_RDWR | O_CREAT | (hd.exists ? 0 : O_EXCL) | O_CLOEXEC, 0666);
  if (dst < 0) {
    DWORD e = errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoToWin(errno);
    ::close(src);
    return Fail(e);
  }
  if (DWORD e = ClaimShare(dst, kShareWrite | kShareDelete, 0)) {
    ::close(dst);
    ::close(src);
    return Fail(e);
  }
  bool ok = ::ftruncate(dst, 0) == 0;
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(src, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; done < n && ok;) {
      ssize_t w = ::write(dst, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        ok = false;
      } else {
        done += w;
      }
    }
  }
  int err = errno;
  if (ok) {
    struct timespec times[2];
    times[0].tv_nsec = UTIME_NOW;
    times[1] = st.st_mtim;
    ::futimens(dst, times);
  }
  ::close(dst);
  ::close(src);
  if (!ok) {
    if (!hd.exists) ::unlink(hd.host.c_str());
    return Fail(ErrnoToWin(err));
  }
  zwin_internal::PathMeta srcMeta;
  zwin_internal::LoadPathMeta(hs.host, &srcMeta);
  if (!hd.exists) dstMeta = zwin_internal::PathMeta();  // a new file: no stale record survives
  dstMeta.attributes = srcMeta.attributes | FILE_ATTRIBUTE_ARCHIVE;
  zwin_internal::StorePathMeta(hd.host, dstMeta);
  return Ok();
}

BOOL CreateDirectoryImpl(LPCWSTR name, const SECURITY_ATTRIBUTES* attributes) {
  NoteChange(name);
  WinPath w;
  HostPath h;
  if (DWORD e = ResolvePath(name, 0, &w, &h)) return Fail(e);
  if (h.isRoot) return Fail(ERROR_ACCESS_DENIED);
  if (h.exists || IsHostLink(h.host)) return Fail(ERROR_ALREADY_EXISTS);
  std::string security;
  DWORD securityError = 0;
  if (!zwin_internal::NewEntrySecurity(h.parent, true, attributes, &security, &securityError))
    return Fail(securityError);
  if (::mkdir(h.host.c_str(), 0777) != 0) return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToWin(errno));
  zwin_internal::ErasePathMeta(h.host);  // nothing left over from an earlier folder of that name
  if (!security.empty()) zwin_internal::SetPathRecord(h.host, zwin_internal::kSecurityRecordTag, &security);
  return Ok();
}

BOOL RemoveDirectoryImpl(LPCWSTR name) {
  NoteChange(name);
  WinPath w;
  HostPath h;
  if (DWORD e = ResolvePath(name, 0, &w, &h)) return Fail(e);
  if (!h.exists) return Fail(ERROR_FILE_NOT_FOUND);
  if (!h.isDir) return Fail(ERROR_DIRECTORY);
  if (h.isRoot) return Fail(ERROR_ACCESS_DENIED);
  if (IsHostLink(h.host)) {
    // A folder link is removed as a link; the folder it names keeps its entries.
    if (LinkAttributes(h.host) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(h.host.c_str()) != 0) return Fail(ErrnoToWin(errno));
    zwin_internal::ErasePathMeta(h.host);
    return Ok();
  }
  if (StoredAttributes(h.host) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  // The process keeps its current folder open, so Windows refuses to remove it.
  HostPath cur;
  if (ResolveWinPath(CurrentDirectory(), &cur) == 0 && cur.exists && SameFile(cur.host, h.host))
    return Fail(ERROR_SHARING_VIOLATION);
  int fd = -1;
  if (DWORD e = ClaimFolderDelete(h.host, &fd)) return Fail(e);
  int rc = ::rmdir(h.host.c_str());
  int err = errno;
  ::close(fd);
  if (rc != 0) return Fail(err == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrnoToWin(err));
  zwin_internal::ErasePathMeta(h.host);
  return Ok();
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
