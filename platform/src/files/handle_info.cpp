// SetFileInformationByHandle: the deletion mark and the rename of the file a
// handle names, whatever stands at the name it was opened by.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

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
  return ::lstat(f->host.c_str(), &st) == 0 && st.st_dev == f->dev && st.st_ino == f->ino;
}

BOOL Rename(FileObject* f, const FILE_RENAME_INFO* info, DWORD size) {
  if (size < offsetof(FILE_RENAME_INFO, FileName) || info->RootDirectory ||
      info->FileNameLength > size - offsetof(FILE_RENAME_INFO, FileName) || info->FileNameLength % 2 ||
      info->FileNameLength == 0)
    return Fail(ERROR_INVALID_PARAMETER);
  if (f->isDir) return Fail(ERROR_ACCESS_DENIED);
  std::u16string name(info->FileName, info->FileNameLength / sizeof(WCHAR));
  NoteChange(name.c_str());
  if (!StillThere(f)) return Fail(ERROR_FILE_NOT_FOUND);
  WinPath w;
  HostPath h;
  if (DWORD e = ResolvePath(name.c_str(), 0, &w, &h)) return Fail(e);
  if (h.isRoot || w.trailingSeparator) return Fail(ERROR_INVALID_NAME);
  if (h.host == f->host) {
    SetLastError(0);
    return TRUE;
  }
  // What stands at the new name, never what a link there names.
  struct stat there;
  const bool exists = ::lstat(h.host.c_str(), &there) == 0;
  const bool sameFile = exists && there.st_dev == f->dev && there.st_ino == f->ino;
  int dstFd = -1;
  if (exists && !sameFile) {
    if (!(info->u.ReplaceIfExists)) return Fail(ERROR_ALREADY_EXISTS);
    if (S_ISDIR(there.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(there.st_mode)) {
      zwin_internal::PathMeta meta;
      zwin_internal::LoadPathMeta(h.host, &meta, false);
      if (meta.attributes & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
      // A file open without delete sharing cannot be replaced.
      if (DWORD e = OpenForOperation(h.host, kShareDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     &dstFd))
        return Fail(e);
    }
  }
  int rc = ::rename(f->host.c_str(), h.host.c_str());
  int err = errno;
  if (dstFd >= 0) ::close(dstFd);
  if (rc != 0) return Fail(ErrnoToWin(err));
  // Two names of one file: the rename leaves both, the old one goes.
  if (sameFile && StillThere(f)) ::unlink(f->host.c_str());
  if (exists) zwin_internal::ErasePathMeta(h.host);
  zwin_internal::MovePathMeta(f->host, h.host);
  f->host = h.host;
  SetLastError(0);
  return TRUE;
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
