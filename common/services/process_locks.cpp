// Context-cache locks and the global mutex.
#include "services/process_locks.h"

#include <atomic>
#include <string>

#include "services/memory.h"
#include "services/services_hooks.h"
#include "zwin/kernel.h"
#include "zwin/security.h"
#include "zwin/sync.h"

namespace {

constexpr DWORD kSpinCount = 4000;
const WCHAR* const kGlobalMutexName = u"Global\\ZelmMutexTse";
constexpr DWORD kMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// state: 0 not initialised, 1 usable, any other value: initialisation failed.
// 3 marks an initialisation in progress on another thread.
struct ProcessLock {
  CRITICAL_SECTION section;
  std::atomic<LONG> state;
};
constexpr LONG kLockInitialising = 3;
constexpr LONG kLockFailed = 2;

ProcessLock g_locks[2];
std::atomic<HANDLE> g_globalMutex{nullptr};

// Between tries for the global mutex while another process holds the named
// objects' guard: a create that failed has waited out the guard's bound.
constexpr DWORD kRetryPause = 20;
// The process that said why it waits for the global mutex: a caller that
// goes on late says why once, not at each try.
std::atomic<DWORD> g_toldWhyWaiting{0};

// ASCII of a text (the system texts are English); '?' for any other unit.
void Narrow(const WCHAR* text, DWORD length, char* out) {
  for (DWORD i = 0; i < length; ++i) out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  out[length] = 0;
}

// "error <n>, <system text>" of an error.
std::string ErrorWords(DWORD error) {
  constexpr DWORD kChars = 256;
  WCHAR text[kChars] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                kChars, nullptr);
  if (length >= kChars) length = kChars - 1;
  while (length > 0 && (text[length - 1] == u'\r' || text[length - 1] == u'\n' || text[length - 1] == u' ')) --length;
  char why[kChars];
  Narrow(text, length, why);
  return "error " + std::to_string(error) + (length ? ", " : "") + why;
}

std::string MutexName() {
  char name[64];
  DWORD length = 0;
  while (kGlobalMutexName[length] && length < sizeof name - 1) ++length;
  Narrow(kGlobalMutexName, length, name);
  return name;
}

// The libraries live in other programs: their words go to the debug output,
// which the tools show on their error stream.
void Say(const std::string& line) { OutputDebugStringA((line + "\n").c_str()); }

void TellWhyWaiting(DWORD error) {
  DWORD told = g_toldWhyWaiting.load();
  const DWORD process = GetCurrentProcessId();
  if (told == process || !g_toldWhyWaiting.compare_exchange_strong(told, process)) return;
  Say("zelm: waiting for the global mutex " + MutexName() + ", which cannot be had yet: " + ErrorWords(error));
}

// A take that failed: said, with the stand-in's file and why when it refused
// one, and the error handed back as the last error too.
DWORD TakeFailed(DWORD error, const std::string& refusal) {
  Say("zelm: cannot take the global mutex " + MutexName() + " (" + ErrorWords(error) + ")" +
      (refusal.empty() ? "" : ": " + refusal));
  SetLastError(error);
  return error;
}

ProcessLock* LockOf(int kind) {
  if (kind == kCacheLockA) return &g_locks[0];
  if (kind == kCacheLockB) return &g_locks[1];
  return nullptr;
}

void InitialiseLock(ProcessLock* lock) {
  LONG expected = 0;
  if (lock->state.compare_exchange_strong(expected, kLockInitialising)) {
    BOOL ok = InitializeCriticalSectionAndSpinCount(&lock->section, kSpinCount);
    lock->state.store(ok ? 1 : kLockFailed);
    return;
  }
  // Another thread initialises it: wait until it has.
  while (lock->state.load() == kLockInitialising) Sleep(0);
}

}  // namespace

void ProcessLocksInitialise() {
  for (ProcessLock& lock : g_locks) InitialiseLock(&lock);
}

void ProcessLocksDelete() {
  for (ProcessLock& lock : g_locks) {
    if (lock.state.load() == 1) {
      DeleteCriticalSection(&lock.section);
      lock.state.store(0);
    }
  }
  HANDLE mutex = g_globalMutex.exchange(nullptr);
  if (mutex) CloseHandle(mutex);
}

void EnterProcessLock(int kind) {
  ProcessLock* lock = LockOf(kind);
  if (!lock) return;
  if (lock->state.load() == 0) InitialiseLock(lock);
  if (lock->state.load() == 1) EnterCriticalSection(&lock->section);
}

void LeaveProcessLock(int kind) {
  ProcessLock* lock = LockOf(kind);
  if (lock && lock->state.load() == 1) LeaveCriticalSection(&lock->section);
}

HANDLE CreateGlobalMutex() { return CreateSharedMutex(kGlobalMutexName); }

HANDLE CreateSharedMutex(const WCHAR* name) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID everyone = nullptr, system = nullptr, admins = nullptr;
  PACL acl = nullptr;
  HANDLE mutex = nullptr;
  SECURITY_DESCRIPTOR descriptor = {};
  if (AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone) &&
      AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system) &&
      AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                               &admins)) {
    DWORD aceBase = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
    DWORD aclSize = sizeof(ACL) + 3 * aceBase + GetLengthSid(everyone) + GetLengthSid(system) + GetLengthSid(admins);
    acl = static_cast<PACL>(MemAlloc(aclSize));
    if (acl && InitializeAcl(acl, aclSize, ACL_REVISION) &&
        AddAccessAllowedAce(acl, ACL_REVISION, kMutexAccess, everyone) &&
        AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, system) &&
        AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, admins) &&
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)) {
      SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
      // Asking only for the rights everyone has lets a process that is not an
      // administrator open the mutex another process created.
      mutex = CreateMutexExW(&attributes, name, 0, kMutexAccess);
    }
  }
  const DWORD error = GetLastError();
  MemFree(acl);
  if (admins) FreeSid(admins);
  if (system) FreeSid(system);
  if (everyone) FreeSid(everyone);
  SetLastError(error);
  return mutex;
}

DWORD LockGlobalMutex(const SettingsContext* context) {
  if (context && g_servicesHooks.globalLockSwitchedOff && g_servicesHooks.globalLockSwitchedOff(context))
    return ERROR_SUCCESS;
  // The wait has no time-out, and the section never runs without the mutex.
  // Only another process holding the named objects' guard is waited out; a
  // mutex that cannot be made for any other reason fails the section.
  bool madeAgain = false;
  for (;;) {
    HANDLE mutex = g_globalMutex.load();
    if (!mutex) {
      HANDLE created = CreateGlobalMutex();
      if (!created) {
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION)
          return TakeFailed(error ? error : ERROR_NOT_ENOUGH_MEMORY, zwin::MutexRefusal());
        TellWhyWaiting(error);
        Sleep(kRetryPause);
        continue;
      }
      HANDLE expected = nullptr;
      if (g_globalMutex.compare_exchange_strong(expected, created)) {
        mutex = created;
      } else {
        CloseHandle(created);
        mutex = expected;
      }
    }
    // An abandoned mutex counts as taken.
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    // A handle that can no longer be waited on (a forked child could not
    // reopen its object) is closed and made again, once.
    if (error != ERROR_INVALID_HANDLE || madeAgain) return TakeFailed(error, std::string());
    madeAgain = true;
    if (g_globalMutex.compare_exchange_strong(mutex, nullptr)) CloseHandle(mutex);
  }
}

void UnlockGlobalMutex(const SettingsContext* context) {
  if (context && g_servicesHooks.globalLockSwitchedOff && g_servicesHooks.globalLockSwitchedOff(context)) return;
  HANDLE mutex = g_globalMutex.load();
  if (mutex) ReleaseMutex(mutex);
}

HANDLE GlobalMutexHandle() { return g_globalMutex.load(); }

CRITICAL_SECTION* ProcessLockSection(int kind) {
  ProcessLock* lock = LockOf(kind);
  return lock && lock->state.load() == 1 ? &lock->section : nullptr;
}
