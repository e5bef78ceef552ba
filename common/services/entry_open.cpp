// An entry opened as it is, with what its handle says about it.
#include "services/entry_open.h"

#include "zwin/kernel.h"

HANDLE EntryOpenAsIs(const WCHAR* path, DWORD access, DWORD share, BY_HANDLE_FILE_INFORMATION* info) {
  if (!path || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = CreateFileW(path, access, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  if (!GetFileInformationByHandle(h, info)) {
    const DWORD error = GetLastError();
    CloseHandle(h);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}
