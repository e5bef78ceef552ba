// The machine and per-user data folders, the user profile and
// LocalAppDataLow.
#include "settings/data_folders.h"

#include <cstring>
#include <string>

#include "settings/driver_values.h"
#include "settings/os_checks.h"
#include "settings/paths.h"
#include "settings/setup_services.h"
#include "settings/spooler_query.h"
#include "settings/context.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/security.h"
#include "zwin/sysmods.h"
#include "zwin/text.h"
#include "services/path_ini.h"
#include "services/privileged_write.h"

namespace {

// Works out, as paths in caller buffers, the printer's machine data folder, the per-user data
// folder, the user profile and LocalAppDataLow. MachineFolder tries three sources in turn: for a
// printer connection the printer data value named here, then the driver registry value, then
// "_zelm" in the root of the system drive. The profile comes from the thread's or process's token
// through UserEnv.dll, loaded at each call, and falls back to the machine folder. UserFolder then
// appends "_zelm" to the profile. The public forms differ only in how they answer the connection
// test and which PRINTER_INFO_2W record they pass down, and the DataFolder forms use the system
// directory before Windows 2000.
const WCHAR* const kClientFolderValue = u"_ZELMDirectoryClient";
const WCHAR* const kFolderName = u"_zelm";

// Looks up an export and casts it to the wanted function type by way of void(*)(). With a null
// module or a missing name, *out is set to null and the answer is null, which callers test.
template <typename F>
FARPROC Bind(HMODULE module, const char* name, F** out) {
  FARPROC proc = module ? GetProcAddress(module, name) : nullptr;
  *out = reinterpret_cast<F*>(reinterpret_cast<void (*)()>(proc));
  return proc;
}

int Length(const WCHAR* buffer, DWORD size) { return static_cast<int>(zwin_wcsnlen(buffer, size)); }

// Copies text with its terminator only when it is non-empty and fits; otherwise it empties the
// buffer and returns 0. Example: a size of 9 takes "C:\_zelm" (8 characters), a size of 8 does
// not.
int Store(WCHAR* buffer, DWORD size, const std::u16string& text) {
  if (text.empty() || text.size() >= size) {
    buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return static_cast<int>(text.size());
}

// The machine folder with the connection test answered: the connection's
// folder value, then the registry, then "_zelm" on the system drive.
int MachineFolder(WCHAR* buffer, DWORD size, bool connection, HANDLE printer, const PRINTER_INFO_2W* printerInfo,
                  bool byHandle) {
  if (!buffer || size == 0) return 0;
  // The buffer is emptied first, so a failed lookup leaves an empty string.
  buffer[0] = 0;
  if (connection) {
    // The by-handle form asks through the handle alone; the other form also passes the record,
    // which may be null.
    int resolved = byHandle ? ResolvePrinterDataFolderByHandle(printer, kClientFolderValue, buffer, size)
                            : ResolvePrinterDataFolder(printer, kClientFolderValue, buffer, size, printerInfo);
    // A resolved folder too long for the buffer leaves it empty: no folder.
    if (resolved == 1) return Length(buffer, size);
    buffer[0] = 0;
  }
  // The size bound keeps size * sizeof(WCHAR), the byte count passed to the registry read, within
  // 0x7FFFFFFF. A value that reads but is empty falls through to the default.
  if (size <= 0x7FFFFFFF / sizeof(WCHAR) && DriverKeyRead(u"_ZELMDirectory", buffer, size * sizeof(WCHAR)) &&
      buffer[0])
    return Length(buffer, size);
  WCHAR system[kPathChars];
  UINT length = SystemDirGet(system, kPathChars);
  if (length < 3 || length >= kPathChars) {
    buffer[0] = 0;
    return 0;
  }
  // Only the drive root of the system directory is kept: "C:\Windows\system32" gives "C:\_zelm".
  return Store(buffer, size, std::u16string(system, 3) + kFolderName);
}

// Connection test in order of preference: the given record, the context's kept copy, then
// IsPrinterConnection on the context.
bool ConnectionOfContext(SettingsContext* context, const PRINTER_INFO_2W* printerInfo) {
  if (printerInfo) return IsConnectionInfo(printerInfo) != 0;
  if (context && context->workArea && context->workArea->printerInfo)
    return IsConnectionInfo(context->workArea->printerInfo) != 0;
  return IsPrinterConnection(context) != 0;
}

const PRINTER_INFO_2W* CopyOf(SettingsContext* context) {
  return context && context->workArea ? context->workArea->printerInfo : nullptr;
}

// The system directory where Windows 2000 and later have the machine folder.
int SystemFolder(WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  UINT length = SystemDirGet(buffer, size);
  // GetSystemDirectoryW answers the size it needs, terminator included, when the buffer is too
  // small, so any length of size or more counts as failure.
  if (length == 0 || length >= size) {
    buffer[0] = 0;
    return 0;
  }
  return static_cast<int>(length);
}

// The profile through UserEnv.dll; without one, the machine folder unless
// noFallback. skipClient: the machine folder does not ask the connection's
// folder value (it stands in for the profile of that very value).
int ProfileDir(WCHAR* buffer, DWORD size, HANDLE printer, int noFallback, const PRINTER_INFO_2W* printerInfo,
               bool byHandle, bool skipClient = false) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  HMODULE userEnv = LoadLibraryW(u"UserEnv.dll");
  HANDLE token = nullptr;
  // OpenAsSelf TRUE opens the thread token with the process's own rights. The process token is
  // taken only when the thread has no token (ERROR_NO_TOKEN); any other failure leaves no token,
  // and the profile falls back below.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    token = nullptr;
    if (GetLastError() == ERROR_NO_TOKEN && !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      token = nullptr;
  }
  BOOL found = FALSE;
  PFN_GetUserProfileDirectoryW getProfile = nullptr;
  if (token && Bind(userEnv, "GetUserProfileDirectoryW", &getProfile)) {
    DWORD chars = size;
    found = getProfile(token, buffer, &chars);
  }
  if (token) CloseHandle(token);
  if (userEnv) FreeLibrary(userEnv);
  // The answer is 1, not the length; a result with no terminator inside size is discarded.
  if (found && Length(buffer, size) < static_cast<int>(size)) return 1;
  buffer[0] = 0;
  if (noFallback) return 0;
  // The handle decides the connection for the by-handle form or when no record is given; otherwise
  // the record decides.
  bool connection = byHandle || !printerInfo ? IsConnectionHandle(printer) != 0 : IsConnectionInfo(printerInfo) != 0;
  // skipClient turns the connection off for MachineFolder only, so the folder value that asked for
  // the profile is not resolved again.
  int length = MachineFolder(buffer, size, connection && !skipClient, printer, printerInfo, byHandle);
  return length > 0 ? 1 : 0;
}

// Profile + "\_zelm"; before Windows 2000 a folder of the profile's name in
// "<system>\quelt\_zelm".
template <typename ProfileGetter>
int UserFolder(WCHAR* buffer, DWORD size, ProfileGetter getProfile) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (IsWindows2000OrLater()) {
    if (!getProfile(buffer, size)) return 0;
    return Store(buffer, size, std::u16string(buffer) + u"\\" + kFolderName);
  }
  WCHAR profile[kPathChars] = {};
  if (!getProfile(profile, kPathChars)) return 0;
  WCHAR system[kPathChars];
  UINT length = SystemDirGet(system, kPathChars);
  if (length == 0 || length >= kPathChars) return 0;
  const WCHAR* last = zwin_wcsrchr(profile, u'\\');
  std::u16string folder = std::u16string(system) + u"\\quelt\\" + kFolderName + u"\\" + (last ? last + 1 : profile);
  return Store(buffer, size, folder);
}

// The folder of an absolute settings-ini path already kept in the context.
int FolderOfSettingsIni(WCHAR* buffer, DWORD size, SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  const WCHAR* ini = context->workArea->settingsIniPath;
  // Only an ini path with a drive counts. The folder is everything before the last backslash, so
  // "C:\data\settings.ini" gives "C:\data" and answers 7; 0 sends the caller on to the profile.
  if (!PathHasDrive(ini)) return 0;
  const WCHAR* slash = zwin_wcsrchr(ini, u'\\');
  if (!slash) return 0;
  return Store(buffer, size, std::u16string(ini, static_cast<size_t>(slash - ini)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Machine data folder.

int MachineDataFolderGet(WCHAR* buffer, DWORD size, SettingsContext* context) {
  if (!context) return 0;
  // The connection test comes from the context, and the record is the context's kept copy, which
  // may be null.
  return MachineFolder(buffer, size, IsPrinterConnection(context) != 0, context->printerHandle, CopyOf(context), false);
}

int MachineDataFolderGetWithInfo(WCHAR* buffer, DWORD size, SettingsContext* context,
                                 const PRINTER_INFO_2W* printerInfo) {
  if (!context) return 0;
  // A given record is used both for the folder lookup and for the connection test; without one,
  // the context's copy is passed.
  const PRINTER_INFO_2W* record = printerInfo ? printerInfo : CopyOf(context);
  return MachineFolder(buffer, size, ConnectionOfContext(context, printerInfo), context->printerHandle, record, false);
}

int MachineDataFolderGetByHandle(WCHAR* buffer, DWORD size, HANDLE printer) {
  // With no record, MachineFolder resolves the connection's folder value through the handle.
  return MachineFolder(buffer, size, IsConnectionHandle(printer) != 0, printer, nullptr, true);
}

int MachineDataFolderGetByInfo(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  // A given record decides the connection, else the handle does; byHandle stays false so the
  // record is passed on to the lookup.
  bool connection = printerInfo ? IsConnectionInfo(printerInfo) != 0 : IsConnectionHandle(printer) != 0;
  return MachineFolder(buffer, size, connection, printer, printerInfo, false);
}

// ---------------------------------------------------------------------------
// Data folder.

int DataFolderGet(WCHAR* buffer, DWORD size, SettingsContext* context) {
  // Before Windows 2000 the data folder is the system directory itself, with no "_zelm" part.
  return IsWindows2000OrLater() ? MachineDataFolderGet(buffer, size, context) : SystemFolder(buffer, size);
}

int DataFolderGetWithInfo(WCHAR* buffer, DWORD size, SettingsContext* context, const PRINTER_INFO_2W* printerInfo) {
  return IsWindows2000OrLater() ? MachineDataFolderGetWithInfo(buffer, size, context, printerInfo)
                                : SystemFolder(buffer, size);
}

int DataFolderGetByHandle(WCHAR* buffer, DWORD size, HANDLE printer) {
  return IsWindows2000OrLater() ? MachineDataFolderGetByHandle(buffer, size, printer) : SystemFolder(buffer, size);
}

int DataFolderGetByInfo(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  return IsWindows2000OrLater() ? MachineDataFolderGetByInfo(buffer, size, printer, printerInfo)
                                : SystemFolder(buffer, size);
}

// ---------------------------------------------------------------------------
// Per-user data folder.

int UserDataFolderGet(WCHAR* buffer, DWORD size, SettingsContext* context) {
  if (!buffer || size == 0 || !context) return 0;
  // A kept absolute ini path takes precedence; only without one is the profile asked.
  if (int length = FolderOfSettingsIni(buffer, size, context)) return length;
  HANDLE printer = context->printerHandle;
  return UserFolder(buffer, size, [printer](WCHAR* b, DWORD s) { return UserProfileDirGetByHandle(b, s, printer); });
}

int UserDataFolderGetWithInfo(WCHAR* buffer, DWORD size, SettingsContext* context,
                              const PRINTER_INFO_2W* printerInfo) {
  if (!buffer || size == 0 || !context) return 0;
  if (int length = FolderOfSettingsIni(buffer, size, context)) return length;
  HANDLE printer = context->printerHandle;
  // The record is captured by value in the lambda and serves the profile's fallback to the machine
  // folder.
  const PRINTER_INFO_2W* record = printerInfo ? printerInfo : CopyOf(context);
  return UserFolder(buffer, size, [printer, record](WCHAR* b, DWORD s) {
    return UserProfileDirGetWithFallback(b, s, printer, record);
  });
}

int UserDataFolderGetByHandle(WCHAR* buffer, DWORD size, HANDLE printer) {
  return UserFolder(buffer, size, [printer](WCHAR* b, DWORD s) { return UserProfileDirGetByHandle(b, s, printer); });
}

int UserDataFolderGetByInfo(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  return UserFolder(buffer, size, [printer, printerInfo](WCHAR* b, DWORD s) {
    return UserProfileDirGetWithFallback(b, s, printer, printerInfo);
  });
}

int UserDataFolderForValue(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo,
                           int byHandle) {
  // byHandle picks how the fallback answers the connection test, and skipClient is passed as true.
  return UserFolder(buffer, size, [printer, printerInfo, byHandle](WCHAR* b, DWORD s) {
    return ProfileDir(b, s, printer, 0, printerInfo, byHandle != 0, true);
  });
}

// ---------------------------------------------------------------------------
// Profile and known folders.

int UserProfileDirGet(WCHAR* buffer, DWORD size, HANDLE printer, int noFallback) {
  // byHandle true and no record, so the fallback's connection test is the handle's.
  return ProfileDir(buffer, size, printer, noFallback, nullptr, true);
}

int UserProfileDirGetByHandle(WCHAR* buffer, DWORD size, HANDLE printer) {
  return UserProfileDirGet(buffer, size, printer, 0);
}

int UserProfileDirQuery(WCHAR* buffer, DWORD size, HANDLE printer, int noFallback,
                        const PRINTER_INFO_2W* printerInfo) {
  // byHandle false, so the fallback tests the record when one is given and the handle otherwise.
  return ProfileDir(buffer, size, printer, noFallback, printerInfo, false);
}

int UserProfileDirGetWithFallback(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  return UserProfileDirQuery(buffer, size, printer, 0, printerInfo);
}

int UserProfileDirGetByInfo(WCHAR* buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* printerInfo) {
  // noFallback 1: a user without a profile gives 0 and an empty buffer.
  return UserProfileDirQuery(buffer, size, printer, 1, printerInfo);
}

int LocalAppDataLowGet(WCHAR* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // Both libraries are loaded at each call and freed before returning, so nothing is kept between
  // calls.
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  HMODULE ole = LoadLibraryW(u"ole32.dll");
  PFN_SHGetKnownFolderPath getFolder = nullptr;
  PFN_CoTaskMemFree freeTask = nullptr;
  int result = 0;
  if (Bind(shell, "SHGetKnownFolderPath", &getFolder) && Bind(ole, "CoTaskMemFree", &freeTask)) {
    PWSTR path = nullptr;
    // A null token asks for the calling user's folder.
    HRESULT hr = getFolder(FOLDERID_LocalAppDataLow, KF_FLAG_DEFAULT, nullptr, &path);
    // The length must stay below size so the terminator fits. A longer path is dropped rather than
    // truncated, and the answer is 1, not the length.
    if (SUCCEEDED(hr) && path && zwin_wcslen(path) < size) {
      std::memcpy(buffer, path, (zwin_wcslen(path) + 1) * sizeof(WCHAR));
      result = 1;
    }
    // The string the call allocated is released with CoTaskMemFree whenever it was set, also when
    // it was too long to copy.
    if (path) freeTask(path);
  }
  if (shell) FreeLibrary(shell);
  if (ole) FreeLibrary(ole);
  return result;
}

UINT SystemDirGet(WCHAR* buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }

int DataFolderCreateForContext(SettingsContext* context) {
  if (!context) return 0;
  // DataFolderCreate's answer is not used; success is judged from the folder on disk afterwards.
  DataFolderCreate(context->printerHandle);
  WCHAR folder[kPathChars];
  if (!MachineDataFolderGet(folder, kPathChars, context)) return 0;
  // The folder is looked up again through the context and counts only when it exists, is a folder,
  // and no part of its path runs through a link.
  DWORD attributes = GetFileAttributesW(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 !PathRunsThroughLink(folder)
             ? 1
             : 0;
}
