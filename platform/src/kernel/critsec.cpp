// Critical sections: a futex lock kept inside the caller's record, recursive
// for its owner. Nothing is allocated, so initialising cannot fail.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "internal/threads.h"
#include "zwin/sync.h"

namespace {

// Spinning makes no sense on one processor; Windows ignores it there too.
const long g_processors = sysconf(_SC_NPROCESSORS_ONLN);

LONG Load(const LONG* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
// expected is a copy, so a failed exchange changes nothing the caller sees; the ordering is
// acquire on success only.
bool Cas(LONG* p, LONG expected, LONG desired) {
  return __atomic_compare_exchange_n(p, &expected, desired, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}
// OwningThread holds the thread id cast through uintptr_t, not a real handle.
DWORD Owner(const CRITICAL_SECTION* cs) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(__atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED)));
}
void SetOwner(CRITICAL_SECTION* cs, DWORD tid) {
  __atomic_store_n(&cs->OwningThread, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(tid)), __ATOMIC_RELAXED);
}

void FutexWait(LONG* addr, LONG expected) {
  syscall(SYS_futex, addr, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void FutexWake(LONG* addr) { syscall(SYS_futex, addr, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

// LockCount is 0 when free, 1 when held with no sleeper, and 2 when held while a thread may sleep
// on it.
void Lock(CRITICAL_SECTION* cs) {
  if (Cas(&cs->LockCount, 0, 1)) return;
  if (g_processors > 1) {
    for (ULONG_PTR i = 0; i < cs->SpinCount; ++i) {
      // Reading before the compare-and-swap keeps spinning threads from writing the shared word
      // while it is held.
      if (Load(&cs->LockCount) == 0 && Cas(&cs->LockCount, 0, 1)) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
  // Mark the lock contended and sleep until the holder wakes us.
  while (__atomic_exchange_n(&cs->LockCount, 2, __ATOMIC_ACQUIRE) != 0) FutexWait(&cs->LockCount, 2);
}

void Unlock(CRITICAL_SECTION* cs) {
  // Only a release from 2 wakes a sleeper. A thread that took the lock through the exchange leaves
  // it at 2, so its release may wake with nobody waiting.
  if (__atomic_exchange_n(&cs->LockCount, 0, __ATOMIC_RELEASE) == 2) FutexWake(&cs->LockCount);
}

}  // namespace

ZWINAPI void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // Only a null record fails, so the result can be ignored.
  InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

ZWINAPI BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  if (!lpCriticalSection) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memset(lpCriticalSection, 0, sizeof(*lpCriticalSection));
  // Only the low 24 bits are kept as the spin count.
  lpCriticalSection->SpinCount = dwSpinCount & 0x00FFFFFFu;
  return TRUE;
}

ZWINAPI DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  // A null record answers 0, the same as an old count of 0.
  if (!lpCriticalSection) return 0;
  DWORD old = static_cast<DWORD>(lpCriticalSection->SpinCount);
  lpCriticalSection->SpinCount = dwSpinCount & 0x00FFFFFFu;
  return old;
}

ZWINAPI void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  DWORD me = zwin_internal::CurrentThreadId();
  // Only the owner can see its own id here, so a recursive entry needs no lock.
  if (Owner(lpCriticalSection) == me) {
    ++lpCriticalSection->RecursionCount;
    return;
  }
  Lock(lpCriticalSection);
  SetOwner(lpCriticalSection, me);
  lpCriticalSection->RecursionCount = 1;
}

ZWINAPI BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return FALSE;
  DWORD me = zwin_internal::CurrentThreadId();
  if (Owner(lpCriticalSection) == me) {
    ++lpCriticalSection->RecursionCount;
    return TRUE;
  }
  // This never waits: a held lock answers FALSE at once.
  if (!Cas(&lpCriticalSection->LockCount, 0, 1)) return FALSE;
  SetOwner(lpCriticalSection, me);
  lpCriticalSection->RecursionCount = 1;
  return TRUE;
}

ZWINAPI void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  // Leaving a section the thread does not own would free another thread's
  // lock; Windows leaves that undefined, here it is ignored.
  if (!lpCriticalSection || Owner(lpCriticalSection) != zwin_internal::CurrentThreadId()) return;
  if (--lpCriticalSection->RecursionCount > 0) return;
  lpCriticalSection->RecursionCount = 0;
  // The owner is cleared before the release, so the id of the thread taking the lock next is not
  // overwritten.
  SetOwner(lpCriticalSection, 0);
  Unlock(lpCriticalSection);
}

ZWINAPI void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  // Zeroing leaves the same state as initialising with a spin count of 0.
  std::memset(lpCriticalSection, 0, sizeof(*lpCriticalSection));
}
