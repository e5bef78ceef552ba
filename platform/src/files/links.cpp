// Symbolic and hard links. A symbolic link is a host link whose target is
// written relative to the link's folder, so it resolves through the machine
// root's own tree and never leads out of it; by-path calls follow it as the
// host does.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

bool IsAbsoluteWin(const std::u16string& s) {
  return (s.size() >= 2 && s[1] == u':') || (!s.empty() && (s[0] == u'\\' || s[0] == u'/'));
}

BOOL SymbolicLinkImpl(LPCWSTR linkName, LPCWSTR targetName, DWORD flags) {
  if (!linkName || !targetName || !*targetName ||
      (flags & ~(SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)))
    return Fail(ERROR_INVALID_PARAMETER);
  NoteChange(linkName);
  NameGuard guard(linkName);
  if (!guard) return Fail(guard.error());
  WinPath wl;
  HostPath hl;
  if (DWORD e = ResolvePath(linkName, 0, &wl, &hl)) return Fail(e);
  if (hl.isRoot || wl.trailingSeparator) return Fail(ERROR_INVALID_NAME);
  // The link goes into the folder its name's links lead to.
  const std::string place = HostEntry(hl, false);
  if (place.empty()) return Fail(ERROR_ACCESS_DENIED);
  // Made in its folder as reached without following a host link.
  EntryAt at;
  if (DWORD e = at.Open(place)) return Fail(e == kNameMoved ? ERROR_PATH_NOT_FOUND : e);
  struct stat st;
  if (hl.exists || at.Stat(&st)) return Fail(ERROR_ALREADY_EXISTS);
  // A relative target counts from the link's folder.
  std::u16string target(targetName);
  if (!IsAbsoluteWin(target)) {
    WinPath folder = wl;
    folder.elements.pop_back();
    folder.trailingSeparator = false;
    target = FormatWinPath(folder) + (folder.elements.empty() ? u"" : u"\\") + target;
  }
  WinPath wt;
  HostPath ht;
  if (DWORD e = ResolvePath(target.c_str(), 0, &wt, &ht)) return Fail(e);
  std::filesystem::path relative =
      std::filesystem::path(ht.host).lexically_relative(std::filesystem::path(place).parent_path());
  if (relative.empty()) return Fail(ERROR_INVALID_PARAMETER);
  NoteStep("checked");
  if (::symlinkat(relative.c_str(), at.dir(), at.name()) != 0) return Fail(ErrnoToWin(errno));
  zwin_internal::ErasePathMeta(place);  // nothing left over from an earlier entry of that name
  SetLastError(0);
  return TRUE;
}

BOOL HardLinkImpl(LPCWSTR newName, LPCWSTR existingName) {
  NoteChange(newName);
  NameGuard guard(newName, existingName);
  if (!guard) return Fail(guard.error());
  WinPath wn, we;
  HostPath hn, he;
  if (DWORD e = ResolvePath(existingName, 0, &we, &he)) return Fail(e);
  if (!he.exists) return Fail(ERROR_FILE_NOT_FOUND);
  if (he.isDir) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD e = ResolvePath(newName, 0, &wn, &hn)) return Fail(e);
  if (wn.trailingSeparator || hn.isRoot) return Fail(ERROR_INVALID_NAME);
  const std::string place = HostEntry(hn, false);
  if (place.empty()) return Fail(ERROR_ACCESS_DENIED);
  // Both names in their folders as reached without following a host link.
  EntryAt at, from;
  if (DWORD e = at.Open(place)) return Fail(e == kNameMoved ? ERROR_PATH_NOT_FOUND : e);
  struct stat st;
  if (hn.exists || at.Stat(&st)) return Fail(ERROR_ALREADY_EXISTS);
  if (!SameVolume(wn, we)) return Fail(ERROR_NOT_SAME_DEVICE);
  std::string existing = zwin_internal::FollowHostLinks(he.host);
  if (existing.empty()) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD e = from.Open(existing)) return Fail(e == kNameMoved ? ERROR_FILE_NOT_FOUND : e);
  NoteStep("checked");
  zwin_internal::ShareRecordForLinks(existing);
  // link() takes a link at the end of `existing` itself; none is left there.
  if (::linkat(from.dir(), from.name(), at.dir(), at.name(), 0) != 0) return Fail(ErrnoToWin(errno));
  zwin_internal::ErasePathMeta(place);  // the new name's stale own record; the shared one stays
  SetLastError(0);
  return TRUE;
}

}  // namespace

ZWINAPI BOOLEAN CreateSymbolicLinkW(LPCWSTR lpSymlinkFileName, LPCWSTR lpTargetFileName, DWORD dwFlags) {
  try {
    return SymbolicLinkImpl(lpSymlinkFileName, lpTargetFileName, dwFlags) ? 1 : 0;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

ZWINAPI BOOL CreateHardLinkW(LPCWSTR lpFileName, LPCWSTR lpExistingFileName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  (void)lpSecurityAttributes;  // a second name shares the file's descriptor
  try {
    return HardLinkImpl(lpFileName, lpExistingFileName);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

ZWINAPI BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  try {
    if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
    zwin_internal::HandleUse use(hFile, &kFileKind);
    auto* f = use.as<FileObject>();
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    // Everything from the descriptor and the object's own record: the path
    // it was opened by may name something else by now.
    struct stat st;
    if (::fstatat(f->fd, "", &st, AT_EMPTY_PATH) != 0) return Fail(ErrnoToWin(errno));
    BY_HANDLE_FILE_INFORMATION info{};
    if (f->onLink) {
      NameGuard guard(f->host);
      if (!guard) return Fail(guard.error());
      info.dwFileAttributes =
          NamesDescriptor(f->host, f->fd) ? LinkAttributes(f->host) : static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT);
    } else {
      zwin_internal::PathMeta meta;
      LoadObjectMeta(f->host, f->fd, S_ISDIR(st.st_mode), &meta);
      info.dwFileAttributes = VisibleAttributes(meta.attributes, S_ISDIR(st.st_mode));
    }
    info.ftCreationTime = FileTimeFromTicks(CreationTicks(f));
    info.ftLastAccessTime = FileTimeFromTicks(TicksFromTimespec(st.st_atim));
    info.ftLastWriteTime = FileTimeFromTicks(TicksFromTimespec(st.st_mtim));
    info.dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
    ULONGLONG size = S_ISREG(st.st_mode) ? static_cast<ULONGLONG>(st.st_size) : 0;
    info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(size);
    info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    info.nFileIndexHigh = static_cast<DWORD>(static_cast<ULONGLONG>(st.st_ino) >> 32);
    info.nFileIndexLow = static_cast<DWORD>(st.st_ino);
    *lpFileInformation = info;
    SetLastError(0);
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
