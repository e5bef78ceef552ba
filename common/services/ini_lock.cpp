// The settings-ini lock: a machine-wide named mutex per file, the name made
// from a hash of what the file's path reaches (its folder and its stored
// name), so every spelling of the file shares one lock.
// A thread keeps the locks it holds in a list and takes a held one again
// without opening the mutex, so a status set's own writes cost nothing more.
#include "services/ini_lock.h"

#include <atomic>
#include <string>

#include "services/privileged_write.h"
#include "services/process_locks.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/sync.h"
#include "zwin/text.h"

namespace {

// A status set takes a fraction of a second; a caller that waits this long
// is kept out by one that does not let go, and fails rather than hang.
std::atomic<DWORD> g_waitBound{30000};

thread_local IniLock* t_locks = nullptr;
// The process the list is of: a child forked from this thread owns none of
// its locks (the mutexes stay its parent's), and joins none of them.
thread_local DWORD t_locksOf = 0;

IniLock** Locks() {
  const DWORD process = GetCurrentProcessId();
  if (t_locksOf != process) {
    t_locks = nullptr;
    t_locksOf = process;
  }
  return &t_locks;
}

unsigned long long Mix(unsigned long long h, unsigned v) { return (h ^ v) * 1099511628211ull; }

// The full form of a path; false when it has none.
bool FullPath(const WCHAR* path, std::u16string* full) {
  full->assign(260, u'\0');
  DWORD got = GetFullPathNameW(path, static_cast<DWORD>(full->size()), full->data(), nullptr);
  if (got >= full->size()) {
    full->assign(got + 1, u'\0');
    got = GetFullPathNameW(path, static_cast<DWORD>(full->size()), full->data(), nullptr);
  }
  if (!got || got >= full->size()) return false;
  full->resize(got);
  return true;
}

// The full path as spelled, without case: a thread's own nested takes of
// the path it holds join its lock by this alone.
unsigned long long SpelledKey(const std::u16string& full) {
  unsigned long long h = 1469598103934665603ull;
  for (char16_t c : full) h = Mix(h, static_cast<char16_t>(zwin_towlower(c)));
  return h;
}

// The file a path names, whatever spelling reaches it (a folder link, a
// short name, another case): its folder's identity (volume serial and file
// index) and the name the folder stores for it, without case. Found without
// the file calls' guards: a call stalled in the folder above must not give
// the lock another name. A path whose folder is not there keeps the
// spelling; false with the last error when the folder may be there but
// cannot be known.
bool FileKey(const std::u16string& full, unsigned long long* key) {
  const DWORD error = GetLastError();
  *key = SpelledKey(full);
  const size_t slash = full.find_last_of(u'\\');
  if (slash == std::u16string::npos || slash + 1 >= full.size()) return true;  // no file named
  DWORD serial = 0;
  ULONGLONG index = 0;
  std::u16string leaf;
  const DWORD found = zwin::GetProfileFileIdentity(full.c_str(), &serial, &index, &leaf);
  if (found == ERROR_PATH_NOT_FOUND || found == ERROR_BAD_NETPATH) {
    SetLastError(error);
    return true;
  }
  if (found) {
    SetLastError(found);
    return false;
  }
  unsigned long long h = 1469598103934665603ull;
  for (DWORD v : {serial, static_cast<DWORD>(index >> 32), static_cast<DWORD>(index)}) {
    h = Mix(h, v & 0xFFFF);
    h = Mix(h, v >> 16);
  }
  h = Mix(h, u'\\');
  for (char16_t c : leaf) h = Mix(h, static_cast<char16_t>(zwin_towlower(c)));
  *key = h;
  SetLastError(error);
  return true;
}

void NameOf(unsigned long long key, WCHAR* out) {
  static const char16_t kPrefix[] = u"Global\\ZelmIniLock-";
  static const char kHex[] = "0123456789abcdef";
  size_t at = 0;
  for (; kPrefix[at]; ++at) out[at] = kPrefix[at];
  for (int i = 15; i >= 0; --i) out[at++] = static_cast<WCHAR>(kHex[(key >> (i * 4)) & 15]);
  out[at] = 0;
}

constexpr DWORD kNameChars = 40;

}  // namespace

int IniLockName(const WCHAR* path, WCHAR* out, DWORD chars) {
  std::u16string full;
  unsigned long long key = 0;
  if (!path || !path[0] || !out || chars < kNameChars || !FullPath(path, &full) || !FileKey(full, &key)) return 0;
  NameOf(key, out);
  return 1;
}

int IniLockTake(const WCHAR* path, IniLock* lock) {
  if (!lock) return 0;
  if (!path || !path[0]) return 1;
  std::u16string full;
  if (!FullPath(path, &full)) return 0;
  lock->spelled = SpelledKey(full);
  IniLock** locks = Locks();
  auto join = [&](bool bySpelling) {
    for (const IniLock* held = *locks; held; held = held->outer) {
      if (bySpelling ? held->spelled != lock->spelled : held->key != lock->key) continue;
      lock->key = held->key;
      lock->mutex = nullptr;
      lock->taken = 1;
      lock->outer = *locks;
      *locks = lock;
      return true;
    }
    return false;
  };
  if (join(true)) return 1;
  unsigned long long key = 0;
  if (!FileKey(full, &key)) return 0;
  lock->key = key;
  if (join(false)) return 1;
  WCHAR name[kNameChars] = {};
  NameOf(key, name);
  HANDLE mutex = CreateSharedMutex(name);
  if (!mutex) return 0;
  // An owner that died mid-write left the file as the profile functions
  // left it, whole: the lock is ours. A privileged step's takes share one
  // bound between them; each step has its own.
  const ULONGLONG start = GetTickCount64();
  const DWORD waited = WaitForSingleObject(mutex, PrivilegedLockWaitBound(g_waitBound.load()));
  PrivilegedLockWaited(GetTickCount64() - start, waited == WAIT_TIMEOUT);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    const DWORD error = waited == WAIT_FAILED ? GetLastError() : ERROR_LOCK_VIOLATION;
    CloseHandle(mutex);
    SetLastError(error ? error : ERROR_LOCK_VIOLATION);
    return 0;
  }
  lock->mutex = mutex;
  lock->taken = 1;
  lock->outer = *locks;
  *locks = lock;
  return 1;
}

void IniLockRelease(IniLock* lock) {
  if (!lock || !lock->taken) return;
  const DWORD error = GetLastError();
  // Locks end in the reverse order of their takes on a thread.
  for (IniLock** link = Locks(); *link; link = &(*link)->outer) {
    if (*link != lock) continue;
    *link = lock->outer;
    break;
  }
  if (lock->mutex) {
    ReleaseMutex(lock->mutex);
    CloseHandle(lock->mutex);
  }
  lock->mutex = nullptr;
  lock->taken = 0;
  lock->outer = nullptr;
  SetLastError(error);
}

DWORD IniLockSetWaitBound(DWORD milliseconds) { return g_waitBound.exchange(milliseconds); }

int IniWriteTurnTake(const WCHAR* path, IniWriteTurn* turn) {
  if (!turn) return 0;
  if (!path || !path[0]) return 1;
  if (!IniLockTake(path, &turn->lock)) return 0;
  if (const DWORD error = zwin::TakeProfileWriterTurn(path, &turn->turn)) {
    IniLockRelease(&turn->lock);
    SetLastError(error);
    return 0;
  }
  return 1;
}

void IniWriteTurnRelease(IniWriteTurn* turn) {
  if (!turn) return;
  // The turn ends before the lock it was taken inside.
  if (turn->turn) zwin::ReleaseProfileWriterTurn(turn->turn);
  turn->turn = nullptr;
  IniLockRelease(&turn->lock);
}
