// The two context-cache locks of the process and the named global mutex
// that serialises printer setup, settings-file and printer-data updates and
// the building of the model image across processes and sessions.
#pragma once

#include "zwin/types.h"

struct SettingsContext;

constexpr int kCacheLockA = 1;  // context cache A (device capabilities)
constexpr int kCacheLockB = 2;  // context cache B (every other kind)

// Process attach: clears the context caches, initialises both locks (spin
// count 4000) and forgets the global mutex handle. Process detach: deletes
// the locks and closes the global mutex.
void InitProcessLocks();
void TermProcessLocks();
// Kinds 1 and 2; any other kind does nothing. A lock not yet initialised is
// initialised on first entry; one whose initialisation failed is not used.
void EnterProcessLock(int kind);
void LeaveProcessLock(int kind);

// Creates or opens "Global\ZelmMutexTse" with synchronise and modify-state
// access. A new mutex gets a DACL that gives everyone those two rights and
// SYSTEM and the Administrators full control. The handle, or null.
HANDLE CreateGlobalMutex();
// The same for any other machine-wide mutex name; the last error tells why
// there is none (or ERROR_ALREADY_EXISTS for one opened).
HANDLE CreateSharedMutex(const WCHAR* name);
// Takes (waiting without a time-out) the global mutex, unless the context
// was created with the no-global-lock flag. Recursive for its owner. 0 when
// the caller may run its section; otherwise the error (also the last
// error), and the caller fails its section without running it and without
// unlocking. Only a mutex that cannot be made while another process holds
// the named objects' guard past its bound is waited for (tried again after
// a short pause; the process says once why it waits). Any other failure, a
// refused guard among them, ends the take at once and is said, naming the
// stand-in's file and why when it refused one. Words go to the debug
// output (OutputDebugStringA), never to a descriptor.
[[nodiscard]] DWORD LockGlobalMutex(const SettingsContext* context);
// Releases what a take that returned 0 took.
void UnlockGlobalMutex(const SettingsContext* context);

// Internal: the lock states (used at attach and detach and by tests).
void ProcessLocksInitialise();
void ProcessLocksDelete();
// The process's global mutex handle, or null (tests).
HANDLE GlobalMutexHandle();
// The lock's section when the lock is usable, else null (tests).
struct CRITICAL_SECTION;
CRITICAL_SECTION* ProcessLockSection(int kind);
