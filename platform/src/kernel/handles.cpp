#include "internal/handles.h"
#include "zwin/kernel.h"

ZWINAPI BOOL CloseHandle(HANDLE hObject) {
  // Closing a pseudo-handle of the current process or thread has no effect.
  if (hObject == GetCurrentProcess() || hObject == GetCurrentThread()) return TRUE;
  return zwin_internal::CloseStandInHandle(hObject) ? TRUE : FALSE;
}

ZWINAPI DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  zwin_internal::HandleUse use(hHandle, nullptr);
  if (!use.get()) return WAIT_FAILED;
  if (!use.kind()->wait) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return use.kind()->wait(use.get(), dwMilliseconds);
}
