// Critical sections, named mutexes and waiting.
#pragma once

#include "zwin/access.h"
#include "zwin/errors.h"
#include "zwin/types.h"

// Mutex-specific rights.
#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | MUTEX_MODIFY_STATE)
#define CREATE_MUTEX_INITIAL_OWNER 0x00000001u

// The record keeps the Windows size and field order; the stand-in keeps its
// lock state in these fields, so a critical section needs no allocation.
struct CRITICAL_SECTION {
  PVOID DebugInfo;
  LONG LockCount;       // 0 free, 1 held, 2 held with waiters
  LONG RecursionCount;  // takes by the owner
  HANDLE OwningThread;  // thread id of the owner, 0 when free
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
};
typedef CRITICAL_SECTION* PCRITICAL_SECTION;
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
static_assert(sizeof(CRITICAL_SECTION) == 40);
static_assert(offsetof(CRITICAL_SECTION, LockCount) == 8);
static_assert(offsetof(CRITICAL_SECTION, OwningThread) == 16);
static_assert(offsetof(CRITICAL_SECTION, SpinCount) == 32);

ZWINAPI void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
ZWINAPI BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
ZWINAPI DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
ZWINAPI void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
ZWINAPI BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
ZWINAPI void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
ZWINAPI void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Named mutexes: one object per name on the machine root, shared by every
// handle, library, thread and process that opens the name.
ZWINAPI HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
ZWINAPI HANDLE CreateMutexExW(LPSECURITY_ATTRIBUTES lpMutexAttributes, LPCWSTR lpName, DWORD dwFlags,
                              DWORD dwDesiredAccess);
ZWINAPI HANDLE OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
ZWINAPI BOOL ReleaseMutex(HANDLE hMutex);

ZWINAPI DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

#ifdef __cplusplus
#include <string>

namespace zwin {
// Why this thread's last create or open of a named mutex failed on one of
// the stand-in's own files, naming the file and why ("the named objects'
// guard <host path> cannot be used: it has 2 names ..."); empty when the
// call did not fail so (it worked, the name was missing, the guard busy).
ZWIN_CXX std::string MutexRefusal();
}  // namespace zwin

namespace zwin::test {
// Runs inside a wait on a named mutex at "locked": the waiting thread has
// the mutex's lock between processes, the process's own record does not yet
// show it as the owner. Tests fork there. Null: no hook.
ZWIN_CXX void SetMutexStepHook(void (*hook)(const char* step));
}  // namespace zwin::test
#endif
