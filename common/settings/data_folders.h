// The driver's data folders: the machine folder (for a printer connection
// the server's "_ZELMDirectoryClient", else the registry's "_ZELMDirectory",
// else "_zelm" in the root of the system drive), the per-user folder "_zelm"
// in the user's profile, the profile itself and LocalAppDataLow.
//
// Every getter writes into a buffer of size characters and returns the
// folder's length, 0 when it cannot be had (the buffer is then not to be
// used). The forms differ in where the connection test comes from: the
// context (cached), a given PRINTER_INFO_2 (else the context's copy, else
// the cache), the printer handle, or a record with the handle as fallback.
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// The machine data folder on Windows 2000 and later, else the system
// directory.
int DataFolderGet(WCHAR* buffer, DWORD size, SettingsContext* context);
int DataFolderGetWithInfo(WCHAR* buffer, DWORD size, SettingsContext* context, const PRINTER_INFO_2W* printerInfo);
int DataFolderGetByHandle(WCHAR* buffer, DWORD size, HANDLE printer);
int DataFolderGetByInfo(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo);

// The machine data folder, whatever the system.
int MachineDataFolderGet(WCHAR* buffer, DWORD size, SettingsContext* context);
int MachineDataFolderGetWithInfo(WCHAR* buffer, DWORD size, SettingsContext* context,
                                 const PRINTER_INFO_2W* printerInfo);
int MachineDataFolderGetByHandle(WCHAR* buffer, DWORD size, HANDLE printer);
int MachineDataFolderGetByInfo(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo);

// The per-user data folder: profile + "\_zelm". The context forms answer the
// folder of an absolute settings-ini path already kept in the context.
// Without a profile the profile is the machine data folder, so the result is
// that folder + "\_zelm".
int UserDataFolderGet(WCHAR* buffer, DWORD size, SettingsContext* context);
int UserDataFolderGetWithInfo(WCHAR* buffer, DWORD size, SettingsContext* context,
                              const PRINTER_INFO_2W* printerInfo);
int UserDataFolderGetByHandle(WCHAR* buffer, DWORD size, HANDLE printer);
int UserDataFolderGetByInfo(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo);

// The user folder of a printer-data folder value "%USERPROFILE%" (by handle,
// or with the record): meanwhile the machine folder that stands in for a
// missing profile does not ask the connection's folder value again.
int UserDataFolderForValue(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo,
                           int byHandle);

// The profile directory of the calling thread's token (the process token
// when the thread has none) through "UserEnv.dll"; without a profile, unless
// noFallback is set, the printer's machine data folder. 1 or 0.
int UserProfileDirGet(WCHAR* buffer, DWORD size, HANDLE printer, int noFallback);
int UserProfileDirGetByHandle(WCHAR* buffer, DWORD size, HANDLE printer);
int UserProfileDirGetWithFallback(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo);
// Without fallback: 0 when the user has no profile.
int UserProfileDirGetByInfo(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo);
int UserProfileDirQuery(WCHAR* buffer, DWORD size, HANDLE printer, int noFallback,
                        const PRINTER_INFO_2W* printerInfo);

// The user's LocalAppDataLow folder through "shell32.dll" and "ole32.dll";
// 1, or 0 when it cannot be had or has size characters or more.
int LocalAppDataLowGet(WCHAR* buffer, DWORD size);
// GetSystemDirectoryW.
UINT SystemDirGet(WCHAR* buffer, UINT size);
// Hands the creation of the machine data folder to printer setup; 1 when the
// folder exists afterwards.
int DataFolderCreateForContext(SettingsContext* context);
