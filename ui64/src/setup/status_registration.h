// The status monitor's database "qltdb.ini" (system directory): the model's
// libraries registered at printer initialisation and checked again at the
// device-mode conversion; the driver ini's auxiliary programs.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// Writes the model's "LoadDll", "ResDll" and "Version" into "qltdb.ini":
// every "Models%d" list entry of the driver, else the single model. 1 when
// registered or nothing to do; 0 without a model for the driver or memory.
int StatusDbRegister(SettingsContext* context);
// 1 when the driver ini lists the driver in "Models1" (and the list was
// registered).
int StatusDbRegisterList(SettingsContext* context);
// Registers again when a registered value differs (case ignored). 1; 0 when
// the single-model form has no model or memory is short.
int StatusDbVerify(SettingsContext* context);
int StatusDbVerifyList(SettingsContext* context);
// "LoadDll32" and "Version32" of the model section of the install ini.
int StatusDbExpectedValues(WCHAR* library, DWORD librarySize, WCHAR* version, DWORD versionSize,
                           SettingsContext* context);
// "LoadDll", "ResDll" and "Version" of the model section of qltdb.ini.
int StatusDbCurrentValues(WCHAR* library, DWORD librarySize, WCHAR* resource, DWORD resourceSize, WCHAR* version,
                          DWORD versionSize, const WCHAR* dbPath, SettingsContext* context);

// The driver ini's auxiliary programs ("Expand File": "SystemDir%d" run in the
// system directory, "DriverDir%d" in the driver directory), each started
// hidden from the driver directory and waited for. Only plain file names run.
void RunExpandFiles(SettingsContext* context);
