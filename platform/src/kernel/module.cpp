// Module file names and the Windows folders.
#include <errno.h>

#include <mutex>
#include <string>

#include "internal/child_start.h"
#include "internal/modules.h"
#include "zwin/kernel.h"

namespace {

std::mutex g_lock;
std::u16string g_hostImage;  // empty: the default

std::u16string DefaultHostImage() {
  std::u16string name;
  for (const char* p = program_invocation_short_name; p && *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Host names are ASCII in practice; anything else would not be a
    // Windows file name we can promise.
    name += (c >= 0x20 && c < 0x7F && c != '\\' && c != '/' && c != ':') ? static_cast<char16_t>(c) : u'_';
  }
  if (name.empty()) name = u"host";
  return u"C:\\Program Files\\Zelm\\" + name + u".exe";
}

std::u16string HostImage() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_hostImage.empty()) return g_hostImage;
  const zwin_internal::ChildStart& start = zwin_internal::ChildStartRecord();
  return start.present && !start.image.empty() ? start.image : DefaultHostImage();
}

// Answers a fixed string with the folder-function size rules: the length
// without the NUL when it fits, else the size needed with the NUL.
UINT FolderAnswer(const char16_t* value, LPWSTR buffer, UINT size) {
  UINT len = 0;
  while (value[len]) ++len;
  if (!buffer || size <= len) return len + 1;
  for (UINT i = 0; i <= len; ++i) buffer[i] = value[i];
  return len;
}

}  // namespace

ZWINAPI DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::u16string path;
  if (!hModule) {
    path = HostImage();
  } else {
    switch (zwin_internal::DescribeModule(hModule, &path)) {
      case zwin_internal::ModuleKind::kMainProgram:
        path = HostImage();
        break;
      case zwin_internal::ModuleKind::kImage:
        break;
      default:
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD len = static_cast<DWORD>(path.size());
  if (nSize > len) {
    path.copy(lpFilename, len);
    lpFilename[len] = 0;
    SetLastError(ERROR_SUCCESS);
    return len;
  }
  // Cut to the buffer, still terminated; the answer is the buffer size.
  path.copy(lpFilename, nSize - 1);
  lpFilename[nSize - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

ZWINAPI UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return FolderAnswer(u"C:\\Windows\\System32", lpBuffer, uSize);
}

ZWINAPI UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return FolderAnswer(u"C:\\Windows", lpBuffer, uSize);
}

ZWINAPI UINT GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return FolderAnswer(u"C:\\Windows", lpBuffer, uSize);
}

namespace zwin::test {

void SetHostImageName(const std::u16string& windowsPath) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_hostImage = windowsPath;
}

}  // namespace zwin::test
