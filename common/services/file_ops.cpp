// File operations: exists, delete, copy, time compare, directory, block
// read.
#include <climits>
#include <cstring>
#include <string>

#include "services/path_ini.h"
#include "services/paths.h"
#include "services/privileged_write.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

bool IsAbsolute(const WCHAR* path) { return PathHasDrive(path) != 0; }

// The short reads share everything: a handle that keeps delete out makes a
// profile writer rewrite the file in place instead of replacing it whole.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool LastWriteTime(const WCHAR* path, FILETIME* time) {
  HANDLE file = CreateFileW(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BOOL ok = GetFileTime(file, nullptr, nullptr, time);
  CloseHandle(file);
  return ok != FALSE;
}

// The name of attempt `attempt` for a new file beside path; false when it
// would not fit.
bool TempNameBeside(const WCHAR* path, DWORD attempt, WCHAR* temp) {
  if (zwin_wcsnlen(path, kPathChars) + 16 >= kPathChars) return false;
  zwin_snwprintf(temp, kPathChars, u"%s.%X~", path, (GetCurrentProcessId() * 16 + attempt) & 0xFFFFFu);
  return true;
}

// Mode 1 copies a missing target only; other modes replace the target unless
// it is current by the compare mode. A target that is there is replaced by a
// whole copy made beside it, so a copy that fails midway (a full disk)
// leaves the old file as it was.
int CopyIntoPlace(const WCHAR* source, const WCHAR* target, int mode, int compareMode) {
  if (!CheckFileExists(source)) return 0;
  if (mode == 1) {
    if (CheckFileExists(target)) return 1;
    return FileCopy(source, target, FALSE);
  }
  if (FileTimesCompare(source, target, compareMode) == 1) return 0;
  if (PrivilegedWritesOn() && PathHasDrive(target)) return SettingsFileReplaceWithCopy(source, target);
  if (GetFileAttributesW(target) == INVALID_FILE_ATTRIBUTES) return FileCopy(source, target, FALSE);
  WCHAR temp[kPathChars];
  for (DWORD attempt = 0; attempt < 16; ++attempt) {
    if (!TempNameBeside(target, attempt, temp)) return 0;
    // A new name, never one someone placed there.
    if (CopyFileW(source, temp, TRUE)) break;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      // A copy cut short may have left a piece behind.
      if (GetFileAttributesW(temp) != INVALID_FILE_ATTRIBUTES) FileDelete(temp);
      return 0;
    }
    if (attempt == 15) return 0;
  }
  int ok = SetFileAttributesW(temp, FILE_ATTRIBUTE_NORMAL) && SetFileAttributesW(temp, FILE_ATTRIBUTE_ARCHIVE);
  if (ok) {
    SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL);
    ok = MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
  }
  if (!ok) FileDelete(temp);
  return ok;
}

}  // namespace

int CheckFileExists(const WCHAR* path) {
  if (!path) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

int FileDelete(const WCHAR* path) {
  if (!path) return 0;
  // A link goes as a link: its target's attributes are not the caller's to
  // clear.
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      RemoveDirectoryW(path);
    else
      DeleteFileW(path);
    return 1;
  }
  if (!SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL)) return 0;
  DeleteFileW(path);
  return 1;
}

int FileDeleteMatching(const WCHAR* pattern) {
  if (!pattern) return 0;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  const WCHAR* slash = zwin_wcsrchr(pattern, u'\\');
  std::u16string folder(pattern, slash ? static_cast<size_t>(slash - pattern) + 1 : 0);
  int deleted = 0;
  do {
    if (zwin_wcscmp(data.cFileName, u".") == 0 || zwin_wcscmp(data.cFileName, u"..") == 0) continue;
    std::u16string path = folder + data.cFileName;
    if (path.size() >= kPathChars) continue;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path.c_str())) deleted = 1;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return deleted;
}

int FileCopy(const WCHAR* source, const WCHAR* target, BOOL failIfExists) {
  if (!source || !target) return 0;
  if (!SettingsFileCopy(source, target, failIfExists)) return 0;
  if (!SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL)) return 0;
  return SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE) ? 1 : 0;
}

int FileClearReadOnly(const WCHAR* path) {
  DWORD attributes = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  return 1;
}

int FileTimesCompare(const WCHAR* first, const WCHAR* second, int mode) {
  if (!first || !second || (mode != 0 && mode != 1)) return 0;
  FILETIME a{}, b{};
  if (!LastWriteTime(first, &a) || !LastWriteTime(second, &b)) return 0;
  LONG order = CompareFileTime(&b, &a);
  return mode == 0 ? (order == 0 ? 1 : 0) : (order >= 0 ? 1 : 0);
}

int DirectoryCreate(const WCHAR* path) {
  if (!path) return 0;
  if (CreateDirectoryW(path, nullptr)) return 1;
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int FileReadBlock(HANDLE file, void* buffer, DWORD bytes) {
  if (!buffer || bytes > static_cast<DWORD>(INT_MAX)) return -1;
  DWORD read = 0;
  if (!ReadFile(file, buffer, bytes, &read, nullptr)) return -1;
  // The count actually read: a short read is not the whole block.
  return static_cast<int>(read);
}

int FileCopyIfChanged(const WCHAR* target, const WCHAR* source, int mode) {
  if (!IsAbsolute(target) || !IsAbsolute(source)) return 0;
  if (lstrcmpiW(target, source) == 0) return 1;
  return CopyIntoPlace(source, target, mode, 0);
}

int FileHoldsBytes(const WCHAR* path, const BYTE* bytes, DWORD size) {
  if (!path) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  int same = GetFileSize(file, nullptr) == size ? 1 : 0;
  BYTE chunk[4096];
  for (DWORD at = 0; same && at < size;) {
    const DWORD want = size - at < sizeof chunk ? size - at : static_cast<DWORD>(sizeof chunk);
    DWORD read = 0;
    if (!ReadFile(file, chunk, want, &read, nullptr) || read != want || memcmp(chunk, bytes + at, want) != 0) same = 0;
    at += want;
  }
  CloseHandle(file);
  return same;
}

int FileReplaceBytes(const WCHAR* path, const BYTE* bytes, DWORD size) {
  if (!path || (size && !bytes)) return 0;
  WCHAR temp[kPathChars];
  HANDLE file = INVALID_HANDLE_VALUE;
  for (DWORD attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    if (!TempNameBeside(path, attempt, temp)) return 0;
    // A new name, never one someone placed there.
    file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  int ok = !size || (WriteFile(file, bytes, size, &written, nullptr) && written == size);
  if (ok) ok = FlushFileBuffers(file) ? 1 : 0;
  CloseHandle(file);
  const DWORD attributes = GetFileAttributesW(path);
  if (ok) ok = MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
  if (!ok) {
    const DWORD error = GetLastError();
    DeleteFileW(temp);
    SetLastError(error);
    return 0;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    SetFileAttributesW(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  return 1;
}
