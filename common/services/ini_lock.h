// One caller at a time per settings ini, across threads and processes: a
// named mutex keyed by the file (its folder's identity and its stored name,
// without case), whatever spelling of its path the caller uses. A status set
// holds it from its first write of the settings ini through its write-back,
// and the settings wrappers take it for each write, so no driver write lands
// between another call's writes and the write-back that undoes them. A wait
// for it is bounded: a caller that cannot have it in time fails instead.
#pragma once

#include "zwin/types.h"

struct IniLock;
// Lets go of the lock (a nested take only ends its turn); the last error
// stays. Null or a lock never taken accepted.
void IniLockRelease(IniLock* lock);
struct IniLock {
  HANDLE mutex = nullptr;  // null for a take nested in this thread's own
  unsigned long long key = 0;      // the file's
  unsigned long long spelled = 0;  // the path's as spelled
  int taken = 0;
  IniLock* outer = nullptr;  // the thread's lock taken before this one
  IniLock() = default;
  ~IniLock() { IniLockRelease(this); }
  IniLock(const IniLock&) = delete;
  IniLock& operator=(const IniLock&) = delete;
};

// Takes the lock of the ini at path; a path this thread holds already is
// taken again at no cost (a child forked meanwhile holds none of its
// parent's). 1 taken; 1 and nothing held for a null or empty path; 0 with
// the last error when the file's folder is there but cannot be known, the
// lock cannot be made (CreateMutexExW's error) or another caller keeps it
// beyond the bound (ERROR_LOCK_VIOLATION). In a privileged step the bound is
// for all the step's waits together: once one ran out the step's later
// takes only try. Each step has a whole bound of its own.
int IniLockTake(const WCHAR* path, IniLock* lock);

// One driver write of the ini: the ini's lock, then the profile writers'
// turn of the file for this thread, across a read of the file and the write
// it decides (a write's old values and the write; a write-back's compare and
// its write). No driver call's writes and no profile write of another thread
// or process, one outside the driver included, land in between. The turn is
// held for such a step only; a caller holding the lock already (a status
// set) takes it again at no cost.
struct IniWriteTurn;
void IniWriteTurnRelease(IniWriteTurn* turn);
struct IniWriteTurn {
  IniLock lock;
  void* turn = nullptr;
  IniWriteTurn() = default;
  ~IniWriteTurn() { IniWriteTurnRelease(this); }
  IniWriteTurn(const IniWriteTurn&) = delete;
  IniWriteTurn& operator=(const IniWriteTurn&) = delete;
};
// 1 taken (and for a null or empty path, with nothing held); 0 with the last
// error when the lock cannot be had (IniLockTake), or another writer keeps
// the turn beyond the platform's bound; nothing is then held.
int IniWriteTurnTake(const WCHAR* path, IniWriteTurn* turn);

// The mutex name of a path's lock ("Global\ZelmIniLock-" and 16 hex digits),
// in out (at least 40 characters); 0 when the path has no full form, or its
// folder is there but cannot be known (the last error tells why).
int IniLockName(const WCHAR* path, WCHAR* out, DWORD chars);

// Internal: the longest wait for the lock in milliseconds, and a new bound
// (tests); answers the bound before.
DWORD IniLockSetWaitBound(DWORD milliseconds);
