// Symbolic and hard links. A symbolic link is a host link whose target is
// written relative to the link's folder, so it resolves through the machine
// root's own tree and never leads out of it; by-path calls follow it as the
// host does.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/change_hook.h"
#include "files/fileobj.h"
#include "files/names.h"
#include "files/paths.h"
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
  WinPath wl;
  HostPath hl;
  if (DWORD e = ResolvePath(linkName, 0, &wl, &hl)) return Fail(e);
  if (hl.isRoot || wl.trailingSeparator) return Fail(ERROR_INVALID_NAME);
  if (hl.exists || IsHostLink(hl.host)) return Fail(ERROR_ALREADY_EXISTS);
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
  std::filesystem::path relative = std::filesystem::path(ht.host).lexically_relative(hl.parent);
  if (relative.empty()) return Fail(ERROR_INVALID_PARAMETER);
  if (::symlink(relative.c_str(), hl.host.c_str()) != 0) return Fail(ErrnoToWin(errno));
  zwin_internal::ErasePathMeta(hl.host);  // nothing left over from an earlier entry of that name
  SetLastError(0);
  return TRUE;
}

BOOL HardLinkImpl(LPCWSTR newName, LPCWSTR existingName) {
  NoteChange(newName);
  WinPath wn, we;
  HostPath hn, he;
  if (DWORD e = ResolvePath(existingName, 0, &we, &he)) return Fail(e);
  if (!he.exists) return Fail(ERROR_FILE_NOT_FOUND);
  if (he.isDir) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD e = ResolvePath(newName, 0, &wn, &hn)) return Fail(e);
  if (hn.exists || IsHostLink(hn.host)) return Fail(ERROR_ALREADY_EXISTS);
  if (wn.trailingSeparator || hn.isRoot) return Fail(ERROR_INVALID_NAME);
  if (!SameVolume(wn, we)) return Fail(ERROR_NOT_SAME_DEVICE);
  std::string existing = zwin_internal::FollowHostLinks(he.host);
  if (existing.empty()) return Fail(ERROR_ACCESS_DENIED);
  zwin_internal::ShareRecordForLinks(existing);
  if (::link(existing.c_str(), hn.host.c_str()) != 0) return Fail(ErrnoToWin(errno));
  zwin_internal::ErasePathMeta(hn.host);  // the new name's stale own record; the shared one stays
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
    struct stat st;
    if (::fstatat(f->fd, "", &st, AT_EMPTY_PATH) != 0) return Fail(ErrnoToWin(errno));
    BY_HANDLE_FILE_INFORMATION info{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (QueryInfo(f->host, &data) == 0) {
      info.dwFileAttributes = f->onLink ? data.dwFileAttributes : (data.dwFileAttributes & ~FILE_ATTRIBUTE_REPARSE_POINT);
      info.ftCreationTime = data.ftCreationTime;
    } else {
      info.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
      info.ftCreationTime = FileTimeFromTicks(TicksFromTimespec(st.st_mtim));
    }
    if (!f->onLink && IsHostLink(f->host)) {
      // Opened through the link: the handle answers for what it names.
      zwin_internal::PathMeta meta;
      zwin_internal::LoadPathMeta(f->host, &meta);
      info.dwFileAttributes = VisibleAttributes(meta.attributes, S_ISDIR(st.st_mode));
    }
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
