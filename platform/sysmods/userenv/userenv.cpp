// UserEnv.dll: the user's profile folder, from the machine profile.
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/sysmods.h"

// Copies the user's profile folder from the machine profile into the caller's buffer for any token
// other than null or INVALID_HANDLE_VALUE, with sizes counted in characters including the
// terminator.
extern "C" __attribute__((visibility("default"))) BOOL GetUserProfileDirectoryW(HANDLE hToken,
                                                                                 LPWSTR lpProfileDir,
                                                                                 LPDWORD lpcchSize) {
  if (!hToken || hToken == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpcchSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The machine has one user: every token is that user's.
  const std::u16string dir = zwin::GetMachineProfile().userProfileDir;
  if (dir.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const DWORD needed = static_cast<DWORD>(dir.size() + 1);
  // A null buffer is a size query: for a 10-character folder, needed is 11, so a null buffer or
  // *lpcchSize of 10 gets 11 back and fails.
  if (!lpProfileDir || *lpcchSize < needed) {
    *lpcchSize = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  for (size_t i = 0; i < dir.size(); ++i) lpProfileDir[i] = dir[i];
  lpProfileDir[dir.size()] = 0;
  *lpcchSize = needed;
  // Success also clears the last error, so callers checking it afterwards see ERROR_SUCCESS.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
