// File handles and what several file functions share: the host descriptor
// behind a handle, time conversions, and the Windows view of a host file.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <string>

#include "files/paths.h"
#include "internal/handles.h"
#include "internal/pathmeta.h"
#include "zwin/files.h"

namespace zwin_files {

struct FolderHolds;

struct FileObject {
  int fd = -1;
  std::string host;  // host path of the opened entry itself (no link on it but, on a link, the link)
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
  FolderHolds* holds = nullptr;  // the folders above, held while open without delete sharing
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

// The answer of a step that found its name changed since it looked: the
// call looks again. Never a Windows error code.
constexpr DWORD kNameMoved = 0xFFFFFFFFu;

// The host entry a by-path call acts on: the path with every link on it
// resolved inside the machine root, but with `followEnd` false a link at its
// end is the entry itself. Empty when a link leads out of the machine root.
std::string HostEntry(const HostPath& h, bool followEnd);

// Whether the entry at the host path (a link there not followed) is the file
// open at fd; *opened (when given) gets the descriptor's status.
bool NamesDescriptor(const std::string& host, int fd, struct stat* opened = nullptr);

// Opens the entry `name` in the folder open at dir for `flags` (O_RDONLY or
// O_RDWR, maybe O_DIRECTORY), a link at its end not followed. Only a regular
// file or a folder is opened: a FIFO or a device, which would keep the open
// or its reads waiting, is refused without waiting (EACCES). The descriptor,
// or -1 with errno set.
int OpenFileAt(int dir, const char* name, int flags);

// Opens the entry at a host path with no link in it (one at the end is not
// followed) and claims the share classes on it, then checks that the path
// still names what was opened. Callers hold the name guard (share.h) from
// their lookup through their act on the name. 0 with *fd (and *opened, when
// given, its status); kNameMoved when the path names something else or
// nothing; Windows errors otherwise.
DWORD OpenEntry(const std::string& host, int flags, unsigned classes, unsigned share, int* fd,
                struct stat* opened = nullptr);

// Opens an existing host file for a whole-file operation with share checks
// (classes from share.h), through the links on its path as a by-path call
// follows them: *fd set on success. Windows errors otherwise.
DWORD OpenForOperation(const std::string& host, unsigned classes, unsigned share, int* fd);
// The same for a reader of what the file holds (a profile read), with no
// name guard: it waits for no call in the file's folder, and reads the file
// the path named when it was opened, as it would had it come first.
DWORD OpenForReading(const std::string& host, unsigned classes, unsigned share, int* fd);

// What the metadata store keeps for the file open at fd, read by the host
// path only while that path still names it (defaults otherwise, false).
bool LoadObjectMeta(const std::string& host, int fd, bool isDir, zwin_internal::PathMeta* meta);
// The creation time of a handle's file: the one kept in the store (as
// LoadObjectMeta reads it), else the host's birth time of the descriptor.
ULONGLONG CreationTicks(const FileObject* f);

}  // namespace zwin_files
