// Types and entry points of the system stand-in modules that callers load
// by name: "UserEnv.dll", "shell32.dll" and "ole32.dll". They are not
// functions of libzwin: bind them with LoadLibraryW and GetProcAddress.
#pragma once

#include "zwin/errors.h"
#include "zwin/types.h"

typedef GUID KNOWNFOLDERID;
typedef const KNOWNFOLDERID& REFKNOWNFOLDERID;

// {A520A1A4-1780-4FF6-BD18-167343C5AF16}
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppDataLow = {
    0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};

#define KF_FLAG_DEFAULT 0x00000000u

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

// UserEnv.dll: the profile folder of the token's user (the machine profile's
// user). *lpcchSize is the buffer size in characters; on return the length
// with terminator. Fails with ERROR_INSUFFICIENT_BUFFER (and the size
// needed) when short, ERROR_FILE_NOT_FOUND when the user has no profile.
typedef BOOL (*PFN_GetUserProfileDirectoryW)(HANDLE hToken, LPWSTR lpProfileDir, LPDWORD lpcchSize);

// shell32.dll: a known folder's path in memory of CoTaskMemAlloc (*ppszPath is
// null on failure). FOLDERID_LocalAppDataLow is known; a machine profile
// without that folder answers E_FAIL, an unknown id E_INVALIDARG.
typedef HRESULT (*PFN_SHGetKnownFolderPath)(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken,
                                            PWSTR* ppszPath);

// ole32.dll: task memory. CoTaskMemAlloc(0) gives a valid block; freeing
// null is allowed.
typedef LPVOID (*PFN_CoTaskMemAlloc)(SIZE_T cb);
typedef void (*PFN_CoTaskMemFree)(LPVOID pv);
