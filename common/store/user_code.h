// User code and personal defaults: the printer's section of "zelmucode.ini"
// in the data folder (user code, display language, default paper, unit and
// the one-shot import marker), the defaults taken from the user's locale, the
// code read for a job, and the route through a user-code provider library,
// which the build switch UserCodeSwitch keeps off.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// "zelmucode.ini" in the data folder of the context's printer into a buffer
// of 260 characters; 1, or 0 (empty buffer) when no folder can be had.
int UserCodeIniPath(WCHAR* buffer, SettingsContext* context);

// ---------------------------------------------------------------------------
// Personal defaults. The printer name is not used: the section is always the
// context's printer.

// Takes a section written by an installer or by PrefIniStore ("ZelmInstDone"
// 0 and "DispLang" present) into the work area's record and sets the marker
// to 1. 1 when imported now, else 0.
int PrefIniImport(const WCHAR* printerName, SettingsContext* context);
// The imported values, or the locale's defaults (written back to the file),
// corrected by the help file's language and the sub-model rule, into items
// 169, 170, 171, 172 and 8.
void PrefIniSync(const WCHAR* printerName, SettingsContext* context);
// Writes items 169, 171 and 172 and the user code as a section waiting to be
// imported, then imports it. 1; 0 without memory.
int PrefIniStore(const WCHAR* printerName, SettingsContext* context);
// The record's language, paper, unit and country group from the locale. 1.
int PrefLocaleDefaults(const WCHAR* printerName, SettingsContext* context);
// The user locale's country group: 1, 2, 5 or 0.
int LocaleCountryGroup(SettingsContext* context);
// The group of a LOCALE_ICOUNTRY text: the whole codes "1" (North America)
// and "2" (Canada), every code beginning with "5" (Central and South
// America), else 0.
int CountryGroupFromCode(const WCHAR* code);
// The record's country group, unit and paper from the locale; item 172.
void PrefApplyLocaleDefaults(SettingsContext* context);

// ---------------------------------------------------------------------------
// The user code.

// The code for a job: from printer data when the server fixes it, else from
// the ini. 1 loaded; 0 on a printer connection (nothing changed) or without
// memory.
int UserCodeLoadForJob(SettingsContext* context);
// Items 10002, 10003, 10273 and the fixed-code flag from the ini (the file is
// made with an empty code when missing). 1; 0 without memory.
int UserCodeLoadFromIni(SettingsContext* context);

// The switched-off route: while UserCodeSwitch answers 0 these do nothing and
// answer 1 (the loads) or 0 (the others).
int UserCodeLoadIfEnabled(SettingsContext* context);
int UserCodeLoadFromIniIfEnabled(SettingsContext* context);
int UserCodeSyncProviderFlags(SettingsContext* context);
int UserCodeSaveForPrinter(SettingsContext* context);
// Nothing (1) on a connection whose server fixes the code, else
// UserCodeLoadFromIni.
int UserCodeLoadFromIniUnlessServer(SettingsContext* context);
// Items 10002 and 10003 into the ini, the fixed-code flag and "MRUUserCode".
// 1; 0 without memory.
int UserCodeSave(SettingsContext* context);
// Printer initialisation: the section settled against a connection, the
// batch-install code and the code used last. 1; 0 without memory.
int UserCodeLoad(SettingsContext* context);

// ---------------------------------------------------------------------------
// The user-code provider library, named by the REG_SZ value "ProviderDLL" of
// HKEY_LOCAL_MACHINE "Software\QUELT\qucode\Providers".

typedef LONG (*QucOpenUcDataFn)(const char* server, DWORD flags, void* reserved, HANDLE* data);
typedef LONG (*QucGetClientUserCodeFn)(HANDLE data, const char* user, const char* client, DWORD flags, char* code,
                                       DWORD* length);
typedef LONG (*QucCloseUcDataFn)(HANDLE data, DWORD flags);

// ERROR_NO_DATA from the provider: no code for this client.
constexpr LONG kQucNoCode = 232;

// 0 loaded and bound; 2 (ERROR_FILE_NOT_FOUND) when the key, the value, the
// library or an entry point is missing (the library is released again).
DWORD UserCodeProviderLoad(SettingsContext* context);
// Loads and opens the provider's data when no library is loaded: 0, or the
// failing step's result with everything closed. A loaded library gives 0.
DWORD UserCodeProviderOpen(SettingsContext* context);
// Closes the data, frees the library and clears the slots.
void UserCodeProviderClose(SettingsContext* context);
// The provider's code into items 10002, 10003 and 10273 (and "DllUserCode");
// 1 taken (also "no code"), 0 open failure or another provider error.
int UserCodeFromProvider(SettingsContext* context);
// UserCodeFromProvider, recorded in printer data "DllUserCodeUse".
int UserCodeQueryProvider(SettingsContext* context);
// The 1-byte printer-data value "DllUserCodeUse"; the write's result.
int DrvWriteDllUserCodeUse(SettingsContext* context, BYTE value);
