// SetFileInformationByHandle: the deletion mark and the rename of the file a
// handle names, whatever stands at the name it was opened by.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/beneath.h"
#include "files/change_hook.h"
#include "files/fileobj.h"
#include "files/paths.h"
#include "files/share.h"
#include "internal/pathmeta.h"

using namespace zwin_files;

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The handle's file still stands at the host path it knows.
bool StillThere(const FileObject* f) {
  struct stat st;
  return StatEntry(f->host, &st) == 0 && st.st_dev == f->dev && st.st_ino == f->ino;
}

// The rename moves the entry the handle is bound to, under the name guard
// from its checks through the rename: a name that was free is taken only
// while it still is, a file there held without delete sharing stays.
BOOL Rename(FileObject* f, const FILE_RENAME_INFO* info, DWORD size) {
  if (size < offsetof(FILE_RENAME_INFO, FileName) || info->RootDirectory ||
      info->FileNameLength > size - offsetof(FILE_RENAME_INFO, FileName) || info->FileNameLength % 2 ||
      info->FileNameLength == 0)
    return Fail(ERROR_INVALID_PARAMETER);
  std::u16string name(info->FileName, info->FileNameLength / sizeof(WCHAR));
  NoteChange(name.c_str());
  for (int attempt = 0; attempt < 3; ++attempt) {
    NameGuard guard(f->host, name.c_str());
    if (!guard) return Fail(guard.error());
    if (!StillThere(f)) return Fail(ERROR_FILE_NOT_FOUND);
    WinPath w;
    HostPath h;
    if (DWORD e = ResolvePath(name.c_str(), 0, &w, &h)) return Fail(e);
    if (h.isRoot || w.trailingSeparator) return Fail(ERROR_INVALID_NAME);
    // What stands at the new name, never what a link there names.
    const std::string dest = HostEntry(h, false);
    if (dest.empty()) return Fail(ERROR_ACCESS_DENIED);
    if (dest == f->host) {
      SetLastError(0);
      return TRUE;
    }
    struct stat there;
    const bool exists = StatEntry(dest, &there) == 0;
    const bool sameFile = exists && there.st_dev == f->dev && there.st_ino == f->ino;
    const bool replace = exists && !sameFile;
    if (replace) {
      if (!(info->u.ReplaceIfExists)) return Fail(ERROR_ALREADY_EXISTS);
      if (f->isDir || S_ISDIR(there.st_mode)) return Fail(ERROR_ACCESS_DENIED);
      if (!S_ISLNK(there.st_mode)) {
        zwin_internal::PathMeta meta;
        zwin_internal::LoadPathMeta(dest, &meta, false);
        if (meta.attributes & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
      }
    }
    // A folder with an entry below it held without delete sharing stays.
    if (f->isDir && HeldFromBelow(f->fd)) return Fail(ERROR_ACCESS_DENIED);
    NoteStep("checked");
    int dstFd = -1;
    if (replace && S_ISREG(there.st_mode)) {
      // A file open without delete sharing cannot be replaced.
      DWORD e = OpenEntry(dest, O_RDONLY, kShareDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &dstFd);
      if (e == kNameMoved) continue;
      if (e) return Fail(e);
    } else {
      NoteStep("claimed");
    }
    // Both names checked, and the rename done, in the folders as reached
    // without following a link.
    EntryAt from, to;
    struct stat mine;
    mine.st_dev = f->dev;
    mine.st_ino = f->ino;
    if (from.Open(f->host) != 0 || !from.Is(mine) || to.Open(dest) != 0 || (replace && !to.Is(there))) {
      if (dstFd >= 0) ::close(dstFd);
      continue;
    }
    int rc = replace || sameFile ? ::renameat(from.dir(), from.name(), to.dir(), to.name())
                                 : ::renameat2(from.dir(), from.name(), to.dir(), to.name(), RENAME_NOREPLACE);
    int err = errno;
    if (rc != 0 && !replace && !sameFile && (err == EINVAL || err == ENOSYS)) {
      // A file system without a no-replace rename: a second name, then the
      // first goes; a folder, which has no second name, is renamed while the
      // guard keeps the name it was found free at free.
      if (f->isDir) {
        struct stat taken;
        rc = ::fstatat(to.dir(), to.name(), &taken, AT_SYMLINK_NOFOLLOW) == 0
                 ? (errno = EEXIST, -1)
                 : ::renameat(from.dir(), from.name(), to.dir(), to.name());
      } else {
        rc = ::linkat(from.dir(), from.name(), to.dir(), to.name(), 0);
        if (rc == 0) ::unlinkat(from.dir(), from.name(), 0);
      }
      err = errno;
    }
    // An open below the folder takes its holds under its own folder's guard,
    // not this one: one that held the folder while it moved (it looks at the
    // path again after holding) has it put back.
    if (rc == 0 && f->isDir && !sameFile && HeldFromBelow(f->fd)) {
      rc = ::renameat2(to.dir(), to.name(), from.dir(), from.name(), RENAME_NOREPLACE);
      if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) rc = ::renameat(to.dir(), to.name(), from.dir(), from.name());
      err = rc == 0 ? EACCES : errno;
      rc = -1;
    }
    if (dstFd >= 0) ::close(dstFd);
    if (rc != 0) {
      if (err == EEXIST && !replace && !sameFile) {
        if (info->u.ReplaceIfExists) continue;
        return Fail(ERROR_ALREADY_EXISTS);
      }
      return Fail(ErrnoToWin(err));
    }
    // Two names of one file: the rename leaves both, the old one goes.
    if (sameFile && from.Is(mine)) ::unlinkat(from.dir(), from.name(), 0);
    if (replace) zwin_internal::ErasePathMeta(dest);
    zwin_internal::MovePathMeta(f->host, dest);
    f->host = dest;
    SetLastError(0);
    return TRUE;
  }
  return Fail(ERROR_SHARING_VIOLATION);  // the names kept changing under us
}

}  // namespace

ZWINAPI BOOL SetFileInformationByHandle(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                        LPVOID lpFileInformation, DWORD dwBufferSize) {
  try {
    zwin_internal::HandleUse use(hFile, &kFileKind);
    auto* f = use.as<FileObject>();
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
    switch (FileInformationClass) {
      case FileDispositionInfo: {
        if (dwBufferSize < sizeof(FILE_DISPOSITION_INFO)) return Fail(ERROR_INVALID_PARAMETER);
        if (!f->canDelete || f->isDir) return Fail(ERROR_ACCESS_DENIED);
        const bool remove = static_cast<const FILE_DISPOSITION_INFO*>(lpFileInformation)->DeleteFile != 0;
        if (remove) NoteChangeHost(f->host);
        f->deleteOnClose = remove;
        SetLastError(0);
        return TRUE;
      }
      case FileRenameInfo:
        if (!f->canDelete) return Fail(ERROR_ACCESS_DENIED);
        return Rename(f, static_cast<const FILE_RENAME_INFO*>(lpFileInformation), dwBufferSize);
      default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
