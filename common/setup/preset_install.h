// The default preset and quality file installer: a bundle ("DefaultQst", an
// ini whose language section lists preset files and quality lists) is copied
// into place, its installed copies made in the data folder, and its entries
// put into the user's lists of the settings ini.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

// PresetInstallFlags.
constexpr DWORD kPresetInstallList = 0x0001;
constexpr DWORD kPresetInstallCopy = 0x0002;
constexpr DWORD kPresetInstallRefresh = 0x0010;
constexpr DWORD kPresetInstallDelete = 0x0020;
constexpr DWORD kPresetInstallTests = 0x0040;
constexpr DWORD kPresetInstallAppend = 0x0080;
constexpr DWORD kPresetInstallBatch = 0x0100;
constexpr DWORD kPresetInstallKeepCopy = 0x1000;

// The installer never lists more presets than this.
constexpr int kPresetListLimit = 16;

// One entry of the user's preset list, as the refresh hands it to the
// installer in append mode.
struct PresetListRecord {
  WCHAR presetPath[260];   // the listed path with the extension "qsd"
  WCHAR listedPath[260];
  WCHAR name[513];
  WCHAR comment[513];
  WORD drop;               // 1: the entry goes
};
static_assert(sizeof(PresetListRecord) == 3094);
static_assert(offsetof(PresetListRecord, listedPath) == 520);
static_assert(offsetof(PresetListRecord, name) == 1040);
static_assert(offsetof(PresetListRecord, comment) == 2066);
static_assert(offsetof(PresetListRecord, drop) == 3092);

// 1 when the list is emptied before a list-mode install: list set, append
// clear, and not batch and tests together.
int PresetInstallEmptiesList(DWORD flags);
// 1 when the bundle lists no preset or all went well; 0 on a missing buffer
// or a settings ini that is not absolute; with the copy bit the last copy
// step's result.
int PresetFilesInstall(const WCHAR* bundle, const WCHAR* section, DWORD flags, SettingsContext* context, int count,
                       const PresetListRecord* records);
int DrvInstallQualityFiles(const WCHAR* bundle, const WCHAR* section, DWORD flags, SettingsContext* context);
// "setname" and "setcomment" of the section into 261-character buffers; 1
// when the comment was read.
int PresetFileReadNameComment(const WCHAR* path, const WCHAR* section, WCHAR* name, WCHAR* comment);
// 1 and the index when the first 8 characters of the path's file name match
// a record's (case ignored).
int PresetListContainsFile(const WCHAR* path, int count, const PresetListRecord* records, int* index);
// Copies the per-preset sections of the driver bundle's container (index 0)
// into its preset and quality files. 1, 0 without memory.
int DefaultBundleDistributeSections(SettingsContext* context);
// The whole section, the buffer grown until it fits (a MemAlloc block of
// double-null-terminated lines the caller frees), or null when the section is
// empty or memory is short.
WCHAR* IniReadWholeSection(const WCHAR* path, const WCHAR* section);
