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

// Page regions. lpAddress non-null: exactly there (page-aligned) or
// ERROR_INVALID_ADDRESS when any of it is taken. Reserve and commit come
// together; MEM_RELEASE with size 0 frees a whole region.
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
ZWINAPI LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
ZWINAPI BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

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

// ---- Processes ---------------------------------------------------------------

// A program is an executable of this machine (an ELF file) kept in the
// machine root under its Windows name, as zelm_program builds it; a copy made
// by the file functions runs too. The child runs on the caller's machine root.

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESIZE 0x00000002u
#define STARTF_USEPOSITION 0x00000004u
#define STARTF_USECOUNTCHARS 0x00000008u
#define STARTF_USEFILLATTRIBUTE 0x00000010u
#define STARTF_USESTDHANDLES 0x00000100u

#define CREATE_NEW_CONSOLE 0x00000010u
#define CREATE_NO_WINDOW 0x08000000u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u

#define STILL_ACTIVE 259u

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOW* LPSTARTUPINFOW;
static_assert(sizeof(STARTUPINFOW) == 104);
static_assert(offsetof(STARTUPINFOW, lpDesktop) == 16);
static_assert(offsetof(STARTUPINFOW, dwFlags) == 60);
static_assert(offsetof(STARTUPINFOW, wShowWindow) == 64);
static_assert(offsetof(STARTUPINFOW, lpReserved2) == 72);
static_assert(offsetof(STARTUPINFOW, hStdError) == 96);

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;
static_assert(sizeof(PROCESS_INFORMATION) == 24);
static_assert(offsetof(PROCESS_INFORMATION, dwProcessId) == 16);

// Starts a program. The program is lpApplicationName, else the command
// line's first word (quoted or up to a blank; ".exe" added when the name has
// no extension; a bare name is looked for in the current folder, the system
// folder and the Windows folder). lpEnvironment null: the caller's
// environment; else a block of "name=value" strings ending in an empty one
// (UTF-16 with CREATE_UNICODE_ENVIRONMENT, else ANSI). lpCurrentDirectory
// null: the caller's current folder. Handles are never inherited; other
// creation flags are accepted and ignored. Failures: ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_BAD_EXE_FORMAT (not a program, or a folder),
// ERROR_DIRECTORY (a current folder that is missing or no folder),
// ERROR_INVALID_PARAMETER (no program named, no start-up record or answer).
ZWINAPI BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                            LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                            BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                            LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                            LPPROCESS_INFORMATION lpProcessInformation);
// STILL_ACTIVE while the process runs, then its exit code (0-255: the host
// keeps the low byte; a process ended by signal n gives 128 + n). Process
// handles only.
ZWINAPI BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// The start-up record this process was started with (all zero but cb for a
// process not started by CreateProcessW; lpDesktop and lpTitle never null).
ZWINAPI void GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo);
// The command line this process was started with (a host-started process:
// its image path in quotes).
ZWINAPI LPWSTR GetCommandLineW(void);

// ---- Debug output ----------------------------------------------------------

// The text goes to the sink the host program set (zwin::SetDebugOutputSink),
// else nowhere: a library never writes to a descriptor it did not open.
ZWINAPI void OutputDebugStringA(LPCSTR lpOutputString);

// ---- Arithmetic ------------------------------------------------------------

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is
// 0 or the result does not fit in 32 bits.
ZWINAPI int MulDiv(int nNumber, int nNumerator, int nDenominator);

#ifdef __cplusplus
namespace zwin {
// Where this process's debug output goes (the text as given, UTF-8); null,
// the default: it is dropped. A program sets it, e.g. to its error stream.
ZWIN_CXX void SetDebugOutputSink(void (*sink)(const char* text));
}  // namespace zwin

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
