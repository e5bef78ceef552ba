// An entry opened as it is: a link is opened as the link, never followed.
// It lives in a file of its own: every caller is in another file, so a test
// link can act at the moment after an entry was checked and before the
// caller acts on it (services/entry_open_test_hooks.cpp).
#pragma once

#include "zwin/files.h"
#include "zwin/types.h"

// Opens the file, folder or link at path itself (FILE_FLAG_OPEN_REPARSE_POINT
// | FILE_FLAG_BACKUP_SEMANTICS, OPEN_EXISTING) with the access and sharing
// asked, and fills *info through the handle. INVALID_HANDLE_VALUE with the
// last error when it cannot be opened or read.
HANDLE EntryOpenAsIs(const WCHAR* path, DWORD access, DWORD share, BY_HANDLE_FILE_INFORMATION* info);

// What an entry's information says it is.
inline bool EntryIsLink(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
inline bool EntryIsPlainFolder(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !EntryIsLink(info);
}
