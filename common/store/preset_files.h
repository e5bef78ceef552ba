// Preset and quality files the driver ships: path macros, the [condition]
// and [disable] sections and the tint-block gate that decide whether a
// preset belongs on a printer, the installed copies in the data folder, and
// the quality list of the settings ini.
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

constexpr int kExpandOtherFiles = 0;
constexpr int kExpandPresetFiles = 1;
constexpr DWORD kPresetWalkChecked = 0x40;   // drop presets that fail a test
constexpr UINT kConditionNameBytes = 260;
constexpr DWORD kConditionSectionBytes = 61440;  // the first read of [condition] and [disable]

// Path macros, in place; 1, or 0 when the expansion fails or comes out empty.
int ExpandPresetPath(WCHAR* path, UINT size, int mode, SettingsContext* context);
// Mode 1, and 1 only with a non-empty base name and an extension of 1-3
// characters.
int ExpandPresetFilePath(WCHAR* path, UINT size, SettingsContext* context);
int ExpandSystemPath(WCHAR* path, UINT size, SettingsContext* context);
// A relative name made absolute in the driver directory, in place.
WCHAR* DriverDirAbsolutePath(WCHAR* path, UINT size, SettingsContext* context);
WCHAR* DriverDirAbsolutePathFromInfo(WCHAR* path, UINT size, SettingsContext* context,
                                     const DRIVER_INFO_3W* driverInfo);

// One term of a condition: blanks, an optional '!', the name (into 260
// bytes), blanks and an operator. *negate is 1 after '!', and -1 for a name
// longer than 259 bytes (the term is false). *andFlag is 1 for '&', else 0.
// Returns the bytes consumed.
int ConditionTokenNext(const char* text, char* name, int* negate, int* andFlag);
// A term's value: 1 true, 0 false (unknown names are false).
typedef int (*ConditionTermProc)(const char* name, void* data);
// One expression, left to right without precedence: after a true value a
// term behind '|' is skipped; a false term followed by '&' ends it false; an
// empty name ends it with the running value.
int ConditionExpressionEvaluate(const char* text, int running, ConditionTermProc term, void* data);
// [condition] of the file: alternatives of a group or-ed (read up to the
// first missing one), groups and-ed; no section or no memory: met (1).
int PresetConditionsEvaluate(const WCHAR* path, ConditionTermProc term, void* data);
int PresetConditionMatches(const WCHAR* path, SettingsContext* context);
int PresetAllowedForDriver(const WCHAR* path, SettingsContext* context);
int PresetPassesTintBlockCheck(const WCHAR* path, SettingsContext* context);
int IsPresetFileAccepted(const WCHAR* path, SettingsContext* context);
int PresetListAddChecked(const WCHAR* iniPath, const WCHAR* installedPath, const WCHAR* name, const WCHAR* comment,
                         DWORD walkFlags, SettingsContext* context);
// Rebuilds the installed copy from the driver file: [condition], [disable],
// the settings (flags 4 or 16) under the printer section and "Readonly".
void PresetFileRefreshSections(const WCHAR* installedPath, const WCHAR* driverPath, DWORD flags,
                               SettingsContext* context);
int PresetFileHasVersion(const WCHAR* path, SettingsContext* context);
int IsIniIntKeySet(const WCHAR* path, const WCHAR* section, const WCHAR* key);

int QualityListAddEntry(const WCHAR* iniPath, const WCHAR* installedPath, const WCHAR* name, int index,
                        SettingsContext* context);
int QualityListAppend(SettingsContext* context, const WCHAR* path, const WCHAR* name);
int QualityFileReadName(const WCHAR* path, const WCHAR* section, WCHAR* buffer);
WCHAR* QualityKeyFormatEx(WCHAR* buffer, int index, int kind);
int QualityListClear(SettingsContext* context);

int MakeUserPresetPath(WCHAR* destination, const WCHAR* path, UINT size, SettingsContext* context);
int MakeQualityDataPath(WCHAR* destination, const WCHAR* path, UINT size, SettingsContext* context);
// kind 4: "qsd", 16: "qsq", other kinds keep the extension.
int MakeSettingsDataPath(WCHAR* destination, const WCHAR* path, UINT size, DWORD kind, SettingsContext* context);
int ChangeExtToSettingsData(WCHAR* destination, const WCHAR* path, UINT size);
