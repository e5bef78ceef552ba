// The logged-on user's name, from the machine profile.
#include <string>

#include "zwin/codepage.h"
#include "zwin/machine.h"
#include "zwin/sysinfo.h"

ZWINAPI BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  // pcbBuffer is both input and output: it brings the capacity in and always carries the needed
  // count, terminator included, back out.
  if (!pcbBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = zwin::GetMachineProfile().userName;
  // The count is in UTF-16 units plus the terminator, so a five-unit name needs 6.
  DWORD needed = static_cast<DWORD>(name.size()) + 1;
  // A null buffer acts as a size query. The caller gets the needed count and
  // ERROR_INSUFFICIENT_BUFFER, and can then call again with a buffer that large.
  if (!lpBuffer || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  name.copy(lpBuffer, name.size());
  lpBuffer[name.size()] = 0;
  *pcbBuffer = needed;
  return TRUE;
}

ZWINAPI BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = zwin::GetMachineProfile().userName;
  std::string narrow;
  if (!name.empty()) {
    int n = WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
    // If the name cannot be converted, narrow stays empty and the call succeeds with just the
    // terminator.
    if (n > 0) {
      narrow.assign(static_cast<size_t>(n), '\0');
      WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(name.size()), narrow.data(), n, nullptr, nullptr);
    }
  }
  DWORD needed = static_cast<DWORD>(narrow.size()) + 1;
  if (!lpBuffer || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  narrow.copy(lpBuffer, narrow.size());
  lpBuffer[narrow.size()] = 0;
  *pcbBuffer = needed;
  return TRUE;
}
