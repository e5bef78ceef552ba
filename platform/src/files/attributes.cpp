// File attributes, kept in the per-path metadata store.
#include "files/change_hook.h"
#include "files/fileobj.h"
#include "files/paths.h"
#include "files/share.h"
#include "internal/pathmeta.h"

using namespace zwin_files;

namespace {

// Resolves a path that must name an existing file or folder.
DWORD ResolveExisting(LPCWSTR name, WinPath* w, HostPath* h) {
  // An error from ResolvePath is passed back unchanged.
  if (DWORD e = ResolvePath(name, 0, w, h)) return e;
  if (!h->exists) return ERROR_FILE_NOT_FOUND;
  // A trailing separator is accepted only on a folder; on a file it gives ERROR_INVALID_NAME.
  if (w->trailingSeparator && !h->isDir) return ERROR_INVALID_NAME;
  return 0;
}

}  // namespace

ZWINAPI DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  try {
    WinPath w;
    HostPath h;
    if (DWORD e = ResolveExisting(lpFileName, &w, &h)) {
      SetLastError(e);
      return INVALID_FILE_ATTRIBUTES;
    }
    SetLastError(0);
    if (IsHostLink(h.host)) return LinkAttributes(h.host);  // a link answers for itself, as on Windows
    zwin_internal::PathMeta meta;
    // The result of LoadPathMeta is not checked, so meta's initial values stand when nothing is
    // loaded.
    zwin_internal::LoadPathMeta(h.host, &meta);
    return VisibleAttributes(meta.attributes, h.isDir);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_FILE_ATTRIBUTES;
  }
}

ZWINAPI BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  try {
    // Runs before the name is checked, so it happens even for calls that fail afterwards.
    NoteChange(lpFileName);
    // The record is read and stored for what the name stands for at once.
    NameGuard guard(lpFileName);
    if (!guard) {
      SetLastError(guard.error());
      return FALSE;
    }
    WinPath w;
    HostPath h;
    if (DWORD e = ResolveExisting(lpFileName, &w, &h)) {
      SetLastError(e);
      return FALSE;
    }
    // The root folder's attributes cannot be set.
    if (h.isRoot) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    zwin_internal::PathMeta meta;
    zwin_internal::LoadPathMeta(h.host, &meta);
    // Only the attributes field is replaced, filtered by SettableAttributes; the other loaded
    // fields are stored back as they were.
    meta.attributes = SettableAttributes(dwFileAttributes);
    if (!zwin_internal::StorePathMeta(h.host, meta)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    SetLastError(0);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

ZWINAPI BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  // Only the standard level is served, and it is checked before the path is resolved.
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    WinPath w;
    HostPath h;
    if (DWORD e = ResolveExisting(lpFileName, &w, &h)) {
      SetLastError(e);
      return FALSE;
    }
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (DWORD e = QueryInfo(h.host, &info)) {
      SetLastError(e);
      return FALSE;
    }
    *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation) = info;
    SetLastError(0);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
