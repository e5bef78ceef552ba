// Locating and mapping the model description (the driver's data file).
#include <cstring>

#include "model/mdl_lexer.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/spooler.h"

WCHAR* GetDriverDataFilePath(HANDLE printer) {
  DWORD needed = 0;
  // The first call passes no buffer and must fail with ERROR_INSUFFICIENT_BUFFER and a size that
  // at least holds DRIVER_INFO_2W; a success or any other error gives null.
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed)) return nullptr;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DRIVER_INFO_2W)) return nullptr;
  auto* info = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!info) return nullptr;
  WCHAR* copy = nullptr;
  if (GetPrinterDriverW(printer, nullptr, 2, info, needed, &needed)) {
    const WCHAR* dataFile = reinterpret_cast<DRIVER_INFO_2W*>(info)->pDataFile;
    if (dataFile) {
      size_t n = 0;
      while (dataFile[n]) ++n;
      // The data-file path is copied into its own GlobalAlloc block so that the info block can be
      // freed; the caller owns the copy.
      copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
      if (copy) std::memcpy(copy, dataFile, (n + 1) * sizeof(WCHAR));
    }
  }
  GlobalFree(info);
  return copy;
}

int MapFileReadOnly(const WCHAR* path, const void** view, const BYTE** cursor, DWORD* size) {
  if (!path) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  if (size) {
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // The reader counts in 32 bits: a larger file is refused, not cut.
    if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) {
      CloseHandle(file);
      return 0;
    }
    *size = low;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  void* mapped = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  // The mapping and file handles are closed once the view exists; the view stays valid until it is
  // unmapped.
  if (mapping) CloseHandle(mapping);
  CloseHandle(file);
  if (!mapped) return 0;
  if (view) *view = mapped;
  // On success the view and the cursor both point at the first byte of the file.
  if (cursor) *cursor = static_cast<const BYTE*>(mapped);
  return 1;
}
