// Deployment sets ("scenarios"): when the user saves settings to a file, a
// set folder in the machine data folder gets a default preset bundle with the
// user's presets, quality lists, custom sizes and watermarks, and a list file
// beside the saved file names what the set holds; deleting the saved file
// removes the set again.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// The six lowest base-36 digits of the value, most significant first ("0"-"9"
// then "A"-"Z"), and a terminator, into buffer (7 characters).
WCHAR* Base36Id6(DWORD value, WCHAR* buffer);
// Seconds since 1970 in a calendar of twelve 31-day months, 32-bit.
DWORD PseudoSecondsSince1970(const SYSTEMTIME* time);
// Six base-36 characters counted up or down by one in place; six carries
// wrap around.
void ScenarioIdIncrement(WCHAR* id);
void ScenarioIdDecrement(WCHAR* id);
// "0"-"9" for 0-9, "A"-"Z" for 10-35; 0 past 35.
WCHAR ScenarioIndexChar(int index);

// Creates the machine data folder, its "zelm" folder and the set folder (the
// local time and the saved file's base name); the base-file path into the
// buffer (260 characters). 1 when all three exist.
int ScenarioMakeFolder(const WCHAR* savedPath, WCHAR* basePath, SettingsContext* context);
// The header into the saved file, the base file, preset files, quality files
// and the list file, each only after the one before succeeded. The buffer
// holds the base-file path again afterwards. 1 when every file was written.
int ScenarioExport(const WCHAR* savedPath, WCHAR* basePath, SettingsContext* context);
int ScenarioWriteHeader(const WCHAR* path, SettingsContext* context);
int ScenarioWriteBaseFile(const WCHAR* basePath, const WCHAR* savedPath, SettingsContext* context);
int ScenarioWritePresetFiles(WCHAR* basePath, SettingsContext* context);
int ScenarioWriteQualityFiles(WCHAR* basePath, SettingsContext* context);
int ScenarioWriteListFile(const WCHAR* basePath, const WCHAR* savedPath, SettingsContext* context);
// Deletes the files directly in the folder of the path (a link as a link,
// its target untouched), then the folder when nothing is left in it. 1 when
// the folder was removed.
int ScenarioDeleteFolder(const WCHAR* path);
// Deletes the list file beside the saved file and, when it names a base file
// of a set folder directly under "<machine data folder>\zelm" (no link on the
// way) and carries this driver's header, that set folder's files. 1 (0
// without memory).
int ScenarioRemove(const WCHAR* savedPath, SettingsContext* context);
