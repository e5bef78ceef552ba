// Paths over the system folders and the driver directory, path names and the
// file operations the stores use. Paths are UTF-16, sizes are counted in
// characters.
#pragma once

#include <cstring>
#include <string>

#include "zwin/spooler.h"
#include "zwin/text.h"
#include "zwin/types.h"

constexpr UINT kPathChars = 260;

// ---------------------------------------------------------------------------
// Path builders: folder + "\" + name into the buffer, which they return. A
// null buffer, a null name or a size of 0 leaves the buffer untouched. A
// folder that cannot be had, or a path that would not fit with its
// terminator, gives an empty string: a path is never cut.

WCHAR* SystemDirPath(WCHAR* buffer, UINT size, const WCHAR* name);
WCHAR* WindowsDirPath(WCHAR* buffer, UINT size, const WCHAR* name);
// The driver directory (the folder of pDriverPath) + name. Without a driver
// record, or one without a driver path, the buffer stays as passed.
WCHAR* DriverDirPath(WCHAR* buffer, UINT size, const WCHAR* name, HANDLE printer);
WCHAR* DriverDirPathFromInfo(WCHAR* buffer, UINT size, const WCHAR* name, HANDLE printer,
                             const DRIVER_INFO_3W* driverInfo);
// The system directory climbed up once per leading "..\" of the name (any
// case), then the rest: for C:\Windows\System32, "..\x.dat" is
// C:\Windows\x.dat. No "..\", or more than the directory has: empty.
WCHAR* SystemDirRelativePath(WCHAR* buffer, UINT size, const WCHAR* name);
// The system drive's root ("C:\") followed by the rest; empty when it does
// not fit. Returns the buffer.
WCHAR* SystemDrivePath(WCHAR* buffer, UINT size, const WCHAR* rest);

// ---------------------------------------------------------------------------
// Path names.

// The part after the last '\' (the whole path when there is none).
const WCHAR* PathGetFileName(const WCHAR* path);
// The file-name part and, in *count, the number of its characters before its
// first '.'; an empty file-name part gives the path and 0.
const WCHAR* PathGetBaseName(const WCHAR* path, int* count);
// 1 when the base name is not empty and the extension has 1 to 3 characters.
int PathHasShortExtension(const WCHAR* path);
// The source copied into the target (size characters) with everything after
// the last '.' of its file name replaced by the extension; a file name
// without '.' gets "." and the extension. 1, or 0 for a null argument, an
// empty source or a result that would not fit.
int PathChangeExtension(WCHAR* target, UINT size, const WCHAR* source, const WCHAR* extension);
// PathChangeExtension with "qsq".
int ChangeExtToQualityData(WCHAR* target, UINT size, const WCHAR* source);

// ---------------------------------------------------------------------------
// File operations. 1 success, 0 failure; the thread's last error is the
// system's.

// The file opens for reading (sharing reading, writing and deleting).
int CheckFileExists(const WCHAR* path);
// Attributes set to normal, then deleted; 1 when the attributes could be set.
// A link is deleted as a link (1), what it names keeps its attributes.
int FileDelete(const WCHAR* path);
// Every match of "<folder>\<pattern>" (not "." and "..") deleted as above;
// 1 when at least one was deleted. A match whose path would not fit 260
// characters is skipped.
int FileDeleteMatching(const WCHAR* pattern);
// CopyFileW, then the target's attributes normal and then archive; 1 only
// when all three succeed.
int FileCopy(const WCHAR* source, const WCHAR* target, BOOL failIfExists);
// Clears the read-only attribute when it is set; always 1.
int FileClearReadOnly(const WCHAR* path);
// Mode 0: 1 when both last-write times are equal. Mode 1: 1 when the second
// file's last-write time is at least the first's. Other modes, or a file that
// cannot be opened: 0.
int FileTimesCompare(const WCHAR* first, const WCHAR* second, int mode);
// 1 when the directory was created or already exists.
int DirectoryCreate(const WCHAR* path);
// Reads up to bytes into the buffer: the count actually read, -1 on failure.
int FileReadBlock(HANDLE file, void* buffer, DWORD bytes);
// Both paths absolute (':' second), else 0. The same path: 1. Mode 1: copy
// only when the target is missing (0 without a source, 1 when the target
// exists). Other modes: 0 without a source or when both times are equal;
// else the target is replaced.
int FileCopyIfChanged(const WCHAR* target, const WCHAR* source, int mode);
// 1 when the file holds exactly these bytes (an empty file for size 0).
int FileHoldsBytes(const WCHAR* path, const BYTE* bytes, DWORD size);
// Writes the bytes to a new file beside path and moves it over path, so a
// failed write (a full disk) leaves the old file whole. 1 when the new file
// is in place; 0 and the old file untouched otherwise.
int FileReplaceBytes(const WCHAR* path, const BYTE* bytes, DWORD size);

// ---------------------------------------------------------------------------
// Small text helpers every path and name builder uses.

// 1 when text begins with prefix, letters compared without case.
bool TextStartsWithNoCase(const WCHAR* text, const WCHAR* prefix);
// Copies the text into the buffer when it fits with its terminator, else
// empties the buffer. Returns the buffer.
WCHAR* CopyTextIfFits(WCHAR* buffer, size_t size, const std::u16string& text);

// Folder + "\" + name. The getter puts the folder into the buffer and answers
// its length; a folder that is missing or does not leave room gives an empty
// string: a path is never cut.
template <typename Getter>
WCHAR* BuildFolderPath(WCHAR* buffer, UINT size, const WCHAR* name, Getter getFolder) {
  if (!buffer || !name || size == 0) return buffer;
  buffer[0] = 0;
  UINT reported = getFolder(buffer, size);
  size_t length = reported ? zwin_wcsnlen(buffer, size) : 0;
  if (length == 0 || length >= size) {
    buffer[0] = 0;
    return buffer;
  }
  size_t nameLength = zwin_wcslen(name);
  if (size < length + 1 + nameLength + 1) {
    buffer[0] = 0;
    return buffer;
  }
  buffer[length] = u'\\';
  std::memcpy(buffer + length + 1, name, (nameLength + 1) * sizeof(WCHAR));
  return buffer;
}
