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
// Files of the driver directory.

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
