// Kernel functions of the Windows stand-in: memory blocks, handles, critical
// sections, named mutexes, clocks, process/thread ids, environment, folders,
// version, user and locale answers, MulDiv.
#pragma once

#include <cstdarg>
#include <string>

#include "zwin/errors.h"
#include "zwin/sync.h"
#include "zwin/sysinfo.h"
#include "zwin/types.h"

// ---- Memory blocks -------------------------------------------------------

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_DISCARDED 0x4000u
#define GMEM_INVALID_HANDLE 0x8000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_NOCOMPACT 0x0010u
#define LMEM_NODISCARD 0x0020u
#define LMEM_ZEROINIT 0x0040u
#define LMEM_MODIFY 0x0080u
#define LMEM_DISCARDABLE 0x0F00u
#define LMEM_LOCKCOUNT 0x00FFu
#define LMEM_DISCARDED 0x4000u
#define LMEM_INVALID_HANDLE 0x8000u
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

ZWINAPI HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
ZWINAPI HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
ZWINAPI HGLOBAL GlobalFree(HGLOBAL hMem);
ZWINAPI LPVOID GlobalLock(HGLOBAL hMem);
ZWINAPI BOOL GlobalUnlock(HGLOBAL hMem);
ZWINAPI SIZE_T GlobalSize(HGLOBAL hMem);
ZWINAPI UINT GlobalFlags(HGLOBAL hMem);
ZWINAPI HGLOBAL GlobalHandle(LPCVOID pMem);
ZWINAPI HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
ZWINAPI HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
ZWINAPI HLOCAL LocalFree(HLOCAL hMem);
ZWINAPI LPVOID LocalLock(HLOCAL hMem);
ZWINAPI BOOL LocalUnlock(HLOCAL hMem);
ZWINAPI SIZE_T LocalSize(HLOCAL hMem);
ZWINAPI UINT LocalFlags(HLOCAL hMem);
ZWINAPI HLOCAL LocalHandle(LPCVOID pMem);

// ---- System message texts --------------------------------------------------

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u

// System texts only (FORMAT_MESSAGE_FROM_SYSTEM): English texts of the codes
// the stand-in sets; any other code answers 0 with ERROR_MR_MID_NOT_FOUND.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer receives a LocalAlloc block
// the caller frees with LocalFree. Inserts are never expanded.
ZWINAPI DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                             LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);

// ---- Handles --------------------------------------------------------------

// One function closes every kind of stand-in handle (mutexes, files,
// mappings, ...).
ZWINAPI BOOL CloseHandle(HANDLE hObject);

// ---- Clocks, process and thread -------------------------------------------

ZWINAPI DWORD GetTickCount(void);
ZWINAPI ULONGLONG GetTickCount64(void);
ZWINAPI void Sleep(DWORD dwMilliseconds);
ZWINAPI void GetSystemTime(LPSYSTEMTIME lpSystemTime);
ZWINAPI void GetLocalTime(LPSYSTEMTIME lpSystemTime);
ZWINAPI void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
ZWINAPI BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
ZWINAPI BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
ZWINAPI BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
ZWINAPI BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
ZWINAPI DWORD GetCurrentProcessId(void);
ZWINAPI DWORD GetCurrentThreadId(void);
// Pseudo-handles of the current process and thread, as on Windows: (HANDLE)-1
// and (HANDLE)-2; the token functions accept them, CloseHandle ignores them.
ZWINAPI HANDLE GetCurrentProcess(void);
ZWINAPI HANDLE GetCurrentThread(void);

// ---- Environment, module names and folders --------------------------------

ZWINAPI DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
ZWINAPI DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
ZWINAPI BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);
ZWINAPI BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
ZWINAPI DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);

ZWINAPI DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
ZWINAPI UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
ZWINAPI UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
ZWINAPI UINT GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);

// ---- Arithmetic ------------------------------------------------------------

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is
// 0 or the result does not fit in 32 bits.
ZWINAPI int MulDiv(int nNumber, int nNumerator, int nDenominator);

#ifdef __cplusplus
namespace zwin::test {

// Allocation-failure hook. Every allocation of the stand-in (the Global/Local
// blocks and the stand-in's own records) asks it. FailAllocations(n): the
// next n allocations succeed and every later one fails (n = 0: all fail);
// with onlyOnce, only the (n+1)th fails and later ones succeed again.
ZWIN_CXX void FailAllocations(unsigned long succeedFirst, bool onlyOnce = false);
// Turns the hook off (the default).
ZWIN_CXX void StopFailingAllocations();
// Allocations asked for since the last FailAllocations/StopFailingAllocations.
ZWIN_CXX unsigned long AllocationCalls();

// The Windows path GetModuleFileNameW(NULL) answers for this process (empty:
// back to the default, "C:\\Program Files\\Zelm\\<host program>.exe").
ZWIN_CXX void SetHostImageName(const std::u16string& windowsPath);

// Moves the machine profile's test clocks on by ms, as Sleep does, without
// waiting (the window manager's timers run on them).
ZWIN_CXX void AdvanceTestClock(ULONGLONG ms);

// Throws away this process's environment table and seeds it again from the
// machine profile (it is seeded on first use and again whenever the process
// switches machine root).
ZWIN_CXX void ResetEnvironment();

}  // namespace zwin::test
#endif
