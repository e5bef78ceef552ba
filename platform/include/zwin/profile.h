// Profile (ini) files: ANSI text in the machine's code page with CR LF line
// ends, "[section]" headers and "key=value" lines. Every call reads the file
// as it is on disk (nothing is cached), and every write replaces the file
// in one step, so a write that dies midway leaves the old file whole.
// A file name without a folder names a file in the Windows folder.
#pragma once

#include "zwin/errors.h"
#include "zwin/types.h"

ZWINAPI DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                                       DWORD nSize, LPCWSTR lpFileName);
ZWINAPI DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                       DWORD nSize, LPCSTR lpFileName);
ZWINAPI UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
ZWINAPI UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
ZWINAPI DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
ZWINAPI DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
ZWINAPI DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);
ZWINAPI BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);
ZWINAPI BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
ZWINAPI BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);
ZWINAPI BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

#ifdef __cplusplus
#include <string>
namespace zwin {
// The stand-in's own, with no platform counterpart. Holds the turn of the
// writers of one profile file (named as the profile functions take it) for
// the calling thread, so that a read of the file and the write it decides
// are one step for every other writer: the profile writes of that file by
// other threads and processes wait for the turn as they wait for each other,
// and fail as they do when it is kept past the bound (800 ms). This thread's
// own profile calls go on. Nests. 0 with *turn set, or the error
// (ERROR_SHARING_VIOLATION when another keeps the turn past the bound).
// Hold it for such a step only.
ZWIN_CXX DWORD TakeProfileWriterTurn(LPCWSTR lpFileName, void** turn);
// Ends a turn TakeProfileWriterTurn gave; null accepted.
ZWIN_CXX void ReleaseProfileWriterTurn(void* turn);
// The file a profile name stands for, found without waiting for any guard
// of the file functions, so a lock of the caller's own keyed by it keeps its
// key while a call in the folder, even one stalled there, holds the folder's
// guard: the folder that holds the entry, as the walk reaches it (a folder
// link or a short name on the way resolved), as the volume serial and file
// index GetFileInformationByHandle answers for that folder, and the name the
// folder stores for the entry (a link there not followed; the name as given
// when there is none). 0, or the error: ERROR_PATH_NOT_FOUND (ERROR_BAD_NETPATH
// for a share) when the folder is not there, ERROR_INVALID_NAME for a drive
// root.
ZWIN_CXX DWORD GetProfileFileIdentity(LPCWSTR lpFileName, DWORD* volumeSerial, ULONGLONG* folderIndex,
                                      std::u16string* storedName);
}  // namespace zwin

namespace zwin::test {
// Called at each step of a profile write ("temp-written": the new text is
// in a temporary file, the old file still in place). Tests end the process
// there to show that a write dying midway loses nothing. Null: no hook.
ZWIN_CXX void SetProfileWriteHook(void (*hook)(const char* step));
// Counts of the W calls since the last reset: key reads (string and int
// reads naming a section and a key), key writes (the same for writes) and
// section writes.
ZWIN_CXX void ResetProfileCounters();
ZWIN_CXX unsigned long ProfileKeyReads();
ZWIN_CXX unsigned long ProfileKeyWrites();
ZWIN_CXX unsigned long ProfileSectionWrites();
// Drops every file's kept lines; the next call on a file reads it again.
// Fuzz targets call it after each input, so the lines an input left kept do
// not count as its allocations.
ZWIN_CXX void ForgetProfileFiles();
// Drops the kept lines of the files no longer there (removed, or their
// folder removed); those of every other file stay.
ZWIN_CXX void ForgetGoneProfileFiles();
}  // namespace zwin::test
#endif
