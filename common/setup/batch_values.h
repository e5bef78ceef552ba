// The single values of a printer's batch section (user code, user and owner
// identifiers, authentication, spool folder), each checked, applied once and
// its key deleted.
#pragma once

#include "model/model_db.h"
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
// "SpoolDirectory" into printer data (or the registry with
// "SpoolDirectoryAll" = "ON"); both keys deleted with the file time kept in
// the given mode. Under the global mutex. 1 (0 without memory).
int BatchSpoolDirectoryApply(const WCHAR* iniPath, const WCHAR* section, SettingsContext* context, int keepTimeMode);
