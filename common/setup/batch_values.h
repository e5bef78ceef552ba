// The single values of a printer's batch section (user code, user and owner
// identifiers, authentication, spool folder), each checked, applied once and
// its key deleted.
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// BatchAuthAppliedMask bits.
constexpr BYTE kAuthModeSet = 0x01;
constexpr BYTE kAuthSecureModeSet = 0x02;
constexpr BYTE kAuthNetworkKeySet = 0x04;
constexpr BYTE kAuthNetworkKeyEmpty = 0x08;
constexpr BYTE kAuthUserNameSet = 0x10;
constexpr BYTE kAuthUserNameEmpty = 0x20;

// The work-area values the batch install shares with its appliers:
// BatchUserCodeHandled and BatchAuthAppliedMask.
DWORD* BatchUserCodeHandled(SettingsContext* context);
BYTE* BatchAuthAppliedMask(SettingsContext* context);

// "SetUserCode": always 1; *acted is 1 when the key held another value than
// "*". The key is deleted.
int DrvApplyInstallUserCode(const WCHAR* iniPath, const WCHAR* section, int* acted, SettingsContext* context);
// User identifier, owner and the authentication keys; 1 when any key held a
// value. Every key is deleted.
int DrvApplyInstallUserSettings(const WCHAR* iniPath, const WCHAR* section, SettingsContext* context);
// A leading "%SYSTEMDRIVE%" (drive letter and colon of the Windows
// directory) or, withRoot set, "%SYSTEMROOT%" (the Windows directory), any
// case, expanded in place in a buffer of 260 characters; 0 when the result
// would not fit.
int BatchExpandSystemFolder(WCHAR* path, int withRoot);
// "SpoolDirectory" into printer data (or the registry with
// "SpoolDirectoryAll" = "ON"); both keys deleted with the file time kept in
// the given mode. Under the global mutex. 1 (0 without memory or the mutex).
int BatchSpoolDirectoryApply(const WCHAR* iniPath, const WCHAR* section, SettingsContext* context, int keepTimeMode);

// "ZELMDirectory" into the registry's "_ZELMDirectory" (the folder + "_zelm")
// and, for a local printer, "ZELMDirectoryClient" into printer data; both
// keys deleted with the file time kept in the given mode. Under the global
// mutex. 1 (also when no buffer can be had; nothing is done then), or 0
// when the mutex cannot be had.
int BatchDataFolderApply(HANDLE printer, const WCHAR* section, const WCHAR* iniPath,
                         const PRINTER_INFO_2W* printerInfo, int keepTimeMode);
int DriverIniDataFolderApply(HANDLE printer, const WCHAR* section, SettingsContext* context,
                             const PRINTER_INFO_2W* printerInfo);
int BatchIniDataFolderApply(HANDLE printer, const WCHAR* section, const PRINTER_INFO_2W* printerInfo);
// A bundle's settings, custom sizes and watermarks into the context and the
// user's lists. 1.
int BundleLoadSettings(const WCHAR* bundlePath, const WCHAR* languageSection, SettingsContext* context);
int BundleLoadFreeSizes(const WCHAR* bundlePath, const WCHAR* languageSection, SettingsContext* context);
int BundleLoadStamps(const WCHAR* bundlePath, const WCHAR* languageSection, SettingsContext* context);
// The driver bundle's sections distributed, the driver ini's listed files and
// the driver's default presets copied into place (flags | 0x0002). 1 (0
// without memory).
int DrvApplyBatchInstall(SettingsContext* context, DWORD presetFlags);
// "Installfiles%u" of the section installed from the driver directory. 1.
int InstallListedFiles(const WCHAR* driverIniPath, const WCHAR* section, SettingsContext* context);
