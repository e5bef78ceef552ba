// The link checks of privileged settings-file writes.
#include "services/privileged_write.h"

#include "services/path_ini.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

constexpr DWORD kChars = 1024;
thread_local int t_privilegedDepth = 0;

bool IsLinkOrShared(const BY_HANDLE_FILE_INFORMATION& info) {
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  return !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks > 1;
}

// Fills *info for the entry itself (never what a link names); false when it
// is not there or cannot be opened.
bool EntryInfo(const WCHAR* path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE h = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, info) != FALSE;
  CloseHandle(h);
  return ok;
}

}  // namespace

void PrivilegedWritesBegin() { ++t_privilegedDepth; }

void PrivilegedWritesEnd() {
  if (t_privilegedDepth > 0) --t_privilegedDepth;
}

int PrivilegedWritesOn() { return t_privilegedDepth > 0 ? 1 : 0; }

int PathRunsThroughLink(const WCHAR* path) {
  if (!PathHasDrive(path)) return 0;
  size_t length = zwin_wcsnlen(path, kChars);
  if (length >= kChars) return 1;  // too long to check: taken as a link
  WCHAR part[kChars];
  for (size_t i = 3; i <= length; ++i) {
    if (i < length && path[i] != u'\\' && path[i] != u'/') continue;
    if (i > 0 && (path[i - 1] == u'\\' || path[i - 1] == u'/')) continue;  // doubled separator
    for (size_t k = 0; k < i; ++k) part[k] = path[k];
    part[i] = 0;
    DWORD attributes = GetFileAttributesW(part);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;  // the rest is not there yet
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return 1;
  }
  return 0;
}

int SettingsFileReadyForWrite(const WCHAR* path) {
  if (!PathHasDrive(path)) return 1;
  size_t length = zwin_wcsnlen(path, kChars);
  if (length >= kChars) return 0;
  // The folders on the way: a link among them carries the write elsewhere.
  const WCHAR* slash = nullptr;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') slash = p;
  if (slash && slash - path > 2) {
    WCHAR folder[kChars];
    size_t n = static_cast<size_t>(slash - path);
    for (size_t k = 0; k < n; ++k) folder[k] = path[k];
    folder[n] = 0;
    if (PathRunsThroughLink(folder)) return 0;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!EntryInfo(path, &info)) return 1;  // not there: the write makes a new file
  if (!IsLinkOrShared(info)) return 1;
  // A link or a second name of some other file: the name goes (as a link, so
  // what it names stays whole) and a new empty file takes its place.
  BOOL removed = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path) : DeleteFileW(path);
  if (!removed) return 0;
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;  // someone placed a name again meanwhile
  CloseHandle(h);
  return 1;
}

int SettingsFileWriteAllowed(const WCHAR* path) {
  return t_privilegedDepth > 0 ? SettingsFileReadyForWrite(path) : UserStepFileReadyForWrite(path);
}

HANDLE SettingsFileOpenForRead(const WCHAR* path, DWORD share) {
  if (!path) return INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info) || IsLinkOrShared(info) || PathRunsThroughLink(path)) {
    CloseHandle(h);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

namespace {

thread_local int t_userSteps = 0;

}  // namespace

int PrivilegedWritesSuspend() {
  const int depth = t_privilegedDepth;
  t_privilegedDepth = 0;
  ++t_userSteps;
  return depth;
}

void PrivilegedWritesResume(int depth) {
  t_privilegedDepth = depth > 0 ? depth : 0;
  if (t_userSteps > 0) --t_userSteps;
}

int UserStepFileReadyForWrite(const WCHAR* path) {
  if (t_userSteps == 0 || !PathHasDrive(path)) return 1;
  // The folders on the way are the user's (a moved profile is a link); the
  // settings file itself is still never written through a link or a second
  // name: the name goes and a new file of the user's takes its place.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!EntryInfo(path, &info) || !IsLinkOrShared(info)) return 1;
  BOOL removed = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path) : DeleteFileW(path);
  if (!removed) return 0;
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}
