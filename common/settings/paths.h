// Paths and files: builders that put a file name behind a folder of the
// context, the file operations the stores use and the two system folder
// macros (the builders and path names that need no context are in
// services/paths.h). Paths are UTF-16, sizes are counted in characters.
#pragma once

#include "model/model_db.h"
#include "services/paths.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Path builders: folder + "\" + name into the buffer, which they return. A
// null buffer, a null name or a size of 0 leaves the buffer untouched. A
// folder that cannot be had, or a path that would not fit with its
// terminator, gives an empty string: a path is never cut.

WCHAR* DataFolderPath(WCHAR* buffer, UINT size, const WCHAR* name, SettingsContext* context);
WCHAR* DataFolderPathForPrinter(WCHAR* buffer, UINT size, const WCHAR* name, SettingsContext* context,
                                const PRINTER_INFO_2W* printerInfo);
WCHAR* UserProfileDataPath(WCHAR* buffer, UINT size, const WCHAR* name, HANDLE printer);

// ---------------------------------------------------------------------------
// File operations. 1 success, 0 failure; the thread's last error is the
// system's.

// The file opens for reading with read sharing.
int CheckFileExists(const WCHAR* path);
// Attributes set to normal, then deleted; 1 when the attributes could be set.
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
// Copies a file of the driver directory (source name, or the target's file
// name) to an absolute target; a bare file name as target goes to the system
// directory (DriverFileInstallToSystem). Mode 1 copies only a missing target;
// other modes copy unless FileTimesCompare(source, target, compare mode) is 1.
// A target that is already current gives 0.
int DriverFileInstall(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsContext* context,
                      int compareMode);
int DriverFileInstallByMode(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsContext* context,
                            int compareMode);
int DriverFileInstallIfChanged(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsContext* context);
// Driver directory + (source name or name) to system directory + name; other
// modes than 1 copy when the target is missing or older than the source.
int DriverFileInstallToSystem(const WCHAR* name, const WCHAR* sourceName, int mode, SettingsContext* context);

// ---------------------------------------------------------------------------
// Paths of the context's folders.

// The folder for a user's copy of a preset (the per-user data folder on a
// terminal server unless the context uses the machine folder, else the data
// folder), "\" and the preset's file name with the extension "qsr". 1, or 0
// when the folder cannot be had or the path would not fit.
int UserPresetCopyPath(WCHAR* target, const WCHAR* presetPath, UINT size, SettingsContext* context);
// Expands a leading "%SYSTEMDRIVE%" or "%SYSTEMROOT%" (any case) of a path
// shorter than 260 characters in place. 1 for an absolute path (unchanged)
// and for a non-empty expansion; 0 for any other path, left as it was.
int ExpandSystemPathMacro(WCHAR* path, UINT size, SettingsContext* context);
