// File handles and what several file functions share: the host descriptor
// behind a handle, time conversions, and the Windows view of a host file.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <string>

#include "internal/handles.h"
#include "zwin/files.h"

namespace zwin_files {

struct FileObject {
  int fd = -1;
  std::string host;  // host path when opened
  dev_t dev = 0;
  ino_t ino = 0;
  bool isDir = false;
  bool onLink = false;  // opened on a symbolic link itself (FILE_FLAG_OPEN_REPARSE_POINT)
  bool canRead = false;
  bool canWrite = false;
  bool appendOnly = false;  // FILE_APPEND_DATA without FILE_WRITE_DATA
  bool canWriteAttributes = false;
  bool deleteOnClose = false;
  bool canDelete = false;  // opened with DELETE: may be renamed or marked for deletion
  std::atomic<bool> archived{false};  // archive bit already set by a write
};

extern const zwin_internal::HandleKind kFileKind;

// Generic rights mapped to file rights.
DWORD MapFileAccess(DWORD access);

// FILETIME ticks (100 ns since 1601) and host times.
ULONGLONG TicksFromTimespec(const struct timespec& ts);
struct timespec TimespecFromTicks(ULONGLONG ticks);
FILETIME FileTimeFromTicks(ULONGLONG ticks);
ULONGLONG TicksFromFileTime(const FILETIME& ft);

// Attributes as Windows answers them (DIRECTORY for folders, NORMAL when
// nothing else is set on a file).
DWORD VisibleAttributes(DWORD stored, bool isDir);
// Attribute data of an existing host path; false with the Windows error.
DWORD QueryInfo(const std::string& host, WIN32_FILE_ATTRIBUTE_DATA* out);

// Symbolic links: whether the host path is one (not followed), and the
// attributes a link shows by path (its own, REPARSE_POINT, DIRECTORY for a
// folder link).
bool IsHostLink(const std::string& host);
DWORD LinkAttributes(const std::string& host);

// The settable part of a requested attribute word (NORMAL alone means none).
DWORD SettableAttributes(DWORD requested);

// Opens an existing host file for a whole-file operation with share checks
// (classes from share.h): *fd set on success. Windows errors otherwise.
DWORD OpenForOperation(const std::string& host, unsigned classes, unsigned share, int* fd);

}  // namespace zwin_files
