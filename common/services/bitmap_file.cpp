// Opening an image file that must be a bitmap with the 40-byte info header.
#include "services/bitmap_file.h"

#include <cstring>

#include "zwin/files.h"
#include "zwin/kernel.h"

namespace {

constexpr DWORD kBitmapInfoHeaderOffset = 14;
constexpr DWORD kBitmapInfoHeaderSize = 40;

}  // namespace

int OpenBitmapFile(const WCHAR* path, HANDLE* handle) {
  if (handle) *handle = nullptr;
  if (!path || !path[0] || !handle) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // A file under 18 bytes has no info-header size to read: no bitmap.
  BYTE head[18] = {};
  DWORD read = 0;
  if (!ReadFile(file, head, sizeof(head), &read, nullptr) || read < sizeof(head)) {
    CloseHandle(file);
    return 0;
  }
  DWORD size = 0;
  std::memcpy(&size, head + kBitmapInfoHeaderOffset, sizeof(size));
  if (size != kBitmapInfoHeaderSize) {
    CloseHandle(file);
    return 0;
  }
  *handle = file;
  return 1;
}
