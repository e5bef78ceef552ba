/*
 * VokGetDllVersion checks the caller's record, zeroes everything after its first four bytes, and
 * then reads this module's file-version resource into fileVersion. The interface words are written
 * only after that read succeeds.
 */
#include "dll_version.h"

#include <cstring>

#include "frame.h"
#include "zwin/kernel.h"
#include "zwin/version.h"

using namespace devstat;

namespace {

// Each step starts with a clear last error, so the value read after it is
// the step's own and never a stale one.
DWORD ReadFileVersion(DllVersionRecord* record) {
  WCHAR path[MAX_PATH] = {};
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetModuleFileNameW(ModuleHandle(), path, MAX_PATH);
  DWORD error = GetLastError();
  // A length of MAX_PATH means the path was cut.
  if (length == 0 || length >= MAX_PATH) return error != ERROR_SUCCESS ? error : ERROR_INSUFFICIENT_BUFFER;

  DWORD handle = 0;
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  error = GetLastError();
  if (size == 0) return error;  // 0: the system knows of no error, nothing to read

  HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  SetLastError(ERROR_SUCCESS);
  bool read = GetFileVersionInfoW(path, handle, size, block) != FALSE;
  error = GetLastError();
  bool root = false;
  if (read) {
    LPVOID fixed = nullptr;
    UINT fixedSize = 0;
    SetLastError(ERROR_SUCCESS);
    // The query "\\" returns the root VS_FIXEDFILEINFO. The size check rejects a block too short
    // to hold it.
    root = VerQueryValueW(block, u"\\", &fixed, &fixedSize) && fixed && fixedSize >= sizeof(VS_FIXEDFILEINFO);
    error = GetLastError();
    if (root) {
      const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
      record->fileVersion = FileVersionWord(info->dwFileVersionMS, info->dwFileVersionLS);
    }
  }
  GlobalFree(block);
  return root ? ERROR_SUCCESS : error;
}

}  // namespace

extern "C" DEVSTAT_API int32_t VokGetDllVersion(DllVersionRecord* record) {
  if (!record || record->size < sizeof(DllVersionRecord)) return Fail(ERROR_INVALID_PARAMETER);
  // Zeroing first leaves every field at 0 when any step fails.
  std::memset(reinterpret_cast<BYTE*>(record) + 4, 0, sizeof(DllVersionRecord) - 4);
  DWORD error = ReadFileVersion(record);
  if (error != ERROR_SUCCESS) return Fail(error);
  record->interface1 = kInterfaceWord1;
  record->interface2 = kInterfaceWord2;
  return Succeed();
}
