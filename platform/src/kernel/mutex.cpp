// Mutexes. A named mutex is one object per name and machine root:
//  - in this process, every handle on the name shares one Mutex record, whose
//    owner is a thread (not a handle), with a recursion count;
//  - between processes, a lock file under <root>/kernel-objects/ carries an
//    open-file-description lock on byte 0 while a thread of some process owns
//    the mutex, and shared locks on byte 1 from every process that has the
//    name open (so "already exists" and "last close" are seen machine-wide);
//  - the file's record says whether the mutex is owned. An owner that dies
//    (thread exit, or process death, when the kernel drops its locks) leaves
//    it marked, so the next owner learns the mutex was abandoned.
// Opening and closing names is serialised across processes by a guard file,
// waited for a bounded time. The files are the root owner's own, reached
// beneath the root without following a link (internal/ownfiles.h).
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "internal/alloc.h"
#include "internal/handles.h"
#include "internal/objsec.h"
#include "internal/ownfiles.h"
#include "internal/threads.h"
#include "internal/turn_lock.h"
#include "text/utf.h"
#include "zwin/machine.h"
#include "zwin/sync.h"
#include "zwin/ustring.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lock-file record (little-endian host layout; one machine, one layout).
struct FileRecord {
  uint32_t magic;  // 'ZMTX'
  uint32_t owned;  // 1 while some thread owns the mutex (left set by a dead owner)
  uint32_t ownerPid;
  uint32_t ownerTid;
  uint32_t descriptorSize;  // bytes of the creator's descriptor copy at kDescriptorOffset
  uint32_t reserved[3];
};
static_assert(sizeof(FileRecord) == 32);
constexpr uint32_t kMagic = 0x58544D5Au;
constexpr off_t kDescriptorOffset = 32;
constexpr uint32_t kMaxDescriptor = 64 * 1024;

struct Mutex {
  std::string path;    // lock file, the registry's key; empty for an unnamed mutex
  std::string folder;  // its folder below the machine root, and its name there
  std::string file;
  int fd = -1;         // -1 for a named one when a forked child could not reopen it
  std::string descriptor;  // creator's descriptor copy (opaque)

  std::mutex m;
  std::condition_variable cv;
  DWORD owner = 0;         // owning (or acquiring) thread
  bool acquiring = false;  // owner still waits for the lock file
  DWORD recursion = 0;
  bool abandoned = false;  // unnamed: the owner thread ended

  unsigned refs = 0;  // handles, plus one while owned; guarded by g_registry
};

struct MutexHandle {
  Mutex* mutex;
  ACCESS_MASK access;
};

std::mutex g_registry;
std::map<std::string, Mutex*>* g_named = new std::map<std::string, Mutex*>();
std::atomic<void (*)(const char*)> g_stepHook{nullptr};

// Why this thread's last create or open of a name was refused by one of the
// stand-in's own files, for the caller's message; empty otherwise.
thread_local std::string t_refusal;

// "<what> <host path> cannot be used: <why>"; empty without a why (a missing
// name, a busy guard).
std::string Refusal(const char* what, const std::string& rel, const std::string& why) {
  if (why.empty()) return std::string();
  return std::string(what) + " " + zwin::MachineRoot() + "/" + rel + " cannot be used: " + why;
}

// ---- lock-file helpers ---------------------------------------------------

bool RangeLock(int fd, off_t start, short type, bool wait) {
  return zwin_internal::LockRange(fd, type, start, 1, wait) == 0;
}

FileRecord ReadRecord(int fd) {
  FileRecord r{};
  if (pread(fd, &r, sizeof r, 0) != static_cast<ssize_t>(sizeof r) || r.magic != kMagic) r = FileRecord{};
  return r;
}

void WriteRecord(int fd, const FileRecord& r) {
  FileRecord w = r;
  w.magic = kMagic;
  (void)!pwrite(fd, &w, sizeof w, 0);
}

void MarkOwned(int fd, bool owned) {
  FileRecord r = ReadRecord(fd);
  r.owned = owned ? 1 : 0;
  r.ownerPid = owned ? static_cast<uint32_t>(getpid()) : 0;
  r.ownerTid = owned ? zwin_internal::CurrentThreadId() : 0;
  WriteRecord(fd, r);
}

// How long a call waits for the guard or a name's lock that another process
// holds: as long as the file guard waits. Both are held for a check and its
// act only; one held longer belongs to a stalled holder.
constexpr std::chrono::milliseconds kGuardWait{800};

// Serialises opening and closing of names between processes. Holds the
// namespace folder open, so the call acts on the folder it guards.
class Guard {
 public:
  Guard(const std::string& folder, Clock::time_point until) {
    const char* what = "the named objects' guard";
    dir_ = zwin_internal::OpenOwnFolder(folder, true, &error_);
    if (dir_ < 0) {
      why_ = Refusal(what, folder + "/.guard", zwin_internal::OwnFileRefusal());
      return;
    }
    fd_ = zwin_internal::OpenOwnFileAt(dir_, ".guard", O_RDWR, true, 0600, &error_);
    if (fd_ < 0) why_ = Refusal(what, folder + "/.guard", zwin_internal::OwnFileRefusal());
    if (fd_ >= 0) {
      // Byte 0 is the guard, byte 1 its gate: taken in turn between processes.
      const int err = zwin_internal::TakeInTurn(fd_, F_WRLCK, 0, 1, fd_, 1, zwin_internal::TurnWait{until});
      if (err == 0) return;
      error_ = err == EAGAIN ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED;
      if (err != EAGAIN)
        why_ = Refusal(what, folder + "/.guard", std::string("it cannot be locked: ") + std::strerror(err));
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  ~Guard() {
    if (fd_ >= 0) close(fd_);  // drops the lock
    if (dir_ >= 0) close(dir_);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  bool ok() const { return fd_ >= 0; }
  DWORD error() const { return error_ ? error_ : (DWORD)ERROR_ACCESS_DENIED; }
  int dir() const { return dir_; }
  // Why the guard was refused, naming it; empty when it was had or busy.
  const std::string& why() const { return why_; }

 private:
  std::string why_;
  int dir_ = -1;
  int fd_ = -1;
  DWORD error_ = 0;
};

// ---- names ---------------------------------------------------------------

bool HasPrefix(const WCHAR* s, size_t n, const char* prefix) {
  size_t p = std::strlen(prefix);
  if (n < p) return false;
  for (size_t i = 0; i < p; ++i) {
    WCHAR c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c + 32);
    if (c != static_cast<WCHAR>(prefix[i])) return false;
  }
  return true;
}

// Maps an object name to its namespace folder and lock-file name. Names are
// case-sensitive, as on Windows; only the "Global\" / "Local\" prefixes are
// not. The file name keeps letters, digits, '-' and '_' and escapes every
// other byte as %XX, so no name can reach outside the folder; long names end
// in a hash to stay within the host's name length.
bool MapName(const WCHAR* name, std::string* folder, std::string* file, DWORD* error) {
  size_t n = 0;
  while (name[n]) ++n;
  if (n > MAX_PATH) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  const char* ns = "session";
  if (HasPrefix(name, n, "global\\")) {
    ns = "global";
    name += 7;
    n -= 7;
  } else if (HasPrefix(name, n, "local\\")) {
    name += 6;
    n -= 6;
  }
  if (n == 0) {
    *error = ERROR_INVALID_NAME;
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    if (name[i] == '\\') {
      *error = ERROR_PATH_NOT_FOUND;  // no object folders below a namespace
      return false;
    }
  }
  std::string utf8 = zwin::Utf16ToUtf8(std::u16string_view(name, n));
  // A lone surrogate is U+FFFD in UTF-8; the hash of the units keeps names
  // that differ only there apart.
  bool lone = false;
  for (size_t i = 0, used = 0; i < n; i += used)
    if (zwin_text::DecodeUtf16(name + i, n - i, &used) < 0) lone = true;
  std::string enc;
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      enc += static_cast<char>(c);
    } else {
      enc += '%';
      enc += hex[c >> 4];
      enc += hex[c & 15];
    }
  }
  if (enc.size() > 160 || lone) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ name[i]) * 1099511628211ull;
    if (enc.size() > 140) enc.resize(140);
    enc += '~';
    for (int i = 15; i >= 0; --i) enc += hex[(h >> (i * 4)) & 15];
  }
  *folder = std::string("kernel-objects/") + ns;
  *file = enc + ".mutex";
  return true;
}

// ---- access --------------------------------------------------------------

ACCESS_MASK MapGeneric(ACCESS_MASK a) {
  ACCESS_MASK out = a & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (a & GENERIC_READ) out |= STANDARD_RIGHTS_READ | MUTEX_MODIFY_STATE;
  if (a & GENERIC_WRITE) out |= STANDARD_RIGHTS_WRITE;
  if (a & GENERIC_EXECUTE) out |= STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE;
  if (a & GENERIC_ALL) out |= MUTEX_ALL_ACCESS;
  return out;
}

bool CheckOpen(const std::string& descriptor, ACCESS_MASK desired, DWORD* error) {
  const zwin_internal::KernelObjectSecurity* sec = zwin_internal::GetKernelObjectSecurity();
  if (!sec || !sec->checkOpen) return true;  // no security area: every open is granted
  return sec->checkOpen(descriptor, desired, error);
}

bool CaptureDescriptor(const SECURITY_ATTRIBUTES* sa, std::string* copy, DWORD* error) {
  copy->clear();
  if (!sa || !sa->lpSecurityDescriptor) return true;
  const zwin_internal::KernelObjectSecurity* sec = zwin_internal::GetKernelObjectSecurity();
  if (!sec || !sec->capture) return true;  // no security area: nothing to keep
  if (!sec->capture(sa->lpSecurityDescriptor, copy, error)) return false;
  if (copy->size() > kMaxDescriptor) {
    *error = ERROR_INVALID_SECURITY_DESCR;
    return false;
  }
  return true;
}

// ---- object lifetime -----------------------------------------------------

void DestroyLocked(Mutex* mx) {
  if (!mx->path.empty()) {
    // A forked child's dead object is no longer the name's record.
    auto it = g_named->find(mx->path);
    if (it != g_named->end() && it->second == mx) g_named->erase(it);
    if (mx->fd >= 0) {
      Guard guard(mx->folder, Clock::now() + kGuardWait);
      // The last process to let go removes the file; a later create starts a
      // fresh object, as on Windows when the last handle closes. One left
      // behind (the guard not had) is taken as new by the next create.
      struct stat open, named;
      if (guard.ok() && RangeLock(mx->fd, 1, F_WRLCK, false) && fstat(mx->fd, &open) == 0 &&
          fstatat(guard.dir(), mx->file.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && open.st_dev == named.st_dev &&
          open.st_ino == named.st_ino)
        unlinkat(guard.dir(), mx->file.c_str(), 0);
      close(mx->fd);
    }
  }
  delete mx;
}

void AddRef(Mutex* mx) {
  std::lock_guard<std::mutex> lock(g_registry);
  ++mx->refs;
}

void DropRef(Mutex* mx) {
  std::lock_guard<std::mutex> lock(g_registry);
  if (--mx->refs == 0) DestroyLocked(mx);
}

// Mutexes the calling thread owns; at thread exit they are abandoned.
struct OwnedByThread {
  std::vector<Mutex*> list;
  ~OwnedByThread();
};
thread_local OwnedByThread t_owned;

void Abandon(Mutex* mx, DWORD me) {
  {
    std::lock_guard<std::mutex> lock(mx->m);
    if (mx->owner != me || mx->acquiring) return;
    mx->owner = 0;
    mx->recursion = 0;
    // The record stays "owned": whoever takes the mutex next sees it abandoned.
    if (mx->fd >= 0)
      RangeLock(mx->fd, 0, F_UNLCK, false);
    else
      mx->abandoned = true;
  }
  mx->cv.notify_all();
  DropRef(mx);
}

OwnedByThread::~OwnedByThread() {
  DWORD me = zwin_internal::CurrentThreadId();
  std::vector<Mutex*> owned;
  owned.swap(list);
  for (Mutex* mx : owned) Abandon(mx, me);
}

// ---- fork ----------------------------------------------------------------

// A forked child shares its parent's open file descriptions of the lock
// files, and with them the parent's locks: it reopens each file, so the
// parent's locks go with the parent, and owns none of its parent's mutexes.
// The locks are taken around the fork so the child never copies one held by
// a thread it does not have.
void BeforeFork() {
  g_registry.lock();
  for (auto& named : *g_named) named.second->m.lock();
}

void AfterForkParent() {
  for (auto& named : *g_named) named.second->m.unlock();
  g_registry.unlock();
}

void AfterForkChild() {
  auto& owned = t_owned.list;
  for (size_t i = 0; i < owned.size();) {
    if (owned[i]->path.empty()) {
      ++i;
    } else {
      owned.erase(owned.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  for (auto it = g_named->begin(); it != g_named->end();) {
    Mutex* mx = it->second;
    if (mx->owner != 0 && !mx->acquiring) --mx->refs;  // the owner's reference
    mx->owner = 0;
    mx->acquiring = false;
    mx->recursion = 0;
    new (&mx->cv) std::condition_variable();  // the parent's waiters are not here
    int fresh = -1;
    if (mx->fd >= 0) {
      char self[64];
      snprintf(self, sizeof self, "/proc/self/fd/%d", mx->fd);
      fresh = open(self, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      struct stat was, now;
      if (fresh >= 0 && (fstat(mx->fd, &was) != 0 || fstat(fresh, &now) != 0 || was.st_dev != now.st_dev ||
                         was.st_ino != now.st_ino || !RangeLock(fresh, 1, F_RDLCK, false))) {
        close(fresh);
        fresh = -1;
      }
      close(mx->fd);
    }
    mx->fd = fresh;
    mx->m.unlock();
    if (mx->refs == 0) {
      if (mx->fd >= 0) close(mx->fd);
      it = g_named->erase(it);
      delete mx;
    } else if (mx->fd < 0) {
      // The file could not be opened again (no descriptor left, no /proc):
      // the child's handles on it fail, and the name is forgotten, so a
      // create opens the object afresh.
      it = g_named->erase(it);
    } else {
      ++it;
    }
  }
  g_registry.unlock();
}

const int g_forkHandlers = pthread_atfork(&BeforeFork, &AfterForkParent, &AfterForkChild);

// ---- wait and release ----------------------------------------------------

DWORD Acquire(Mutex* mx, DWORD milliseconds) {
  if (!mx->path.empty() && mx->fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  DWORD me = zwin_internal::CurrentThreadId();
  bool forever = milliseconds == INFINITE;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
  {
    std::unique_lock<std::mutex> lock(mx->m);
    if (mx->owner == me && !mx->acquiring) {
      ++mx->recursion;
      return WAIT_OBJECT_0;
    }
    while (mx->owner != 0) {
      if (forever) {
        mx->cv.wait(lock);
      } else if (mx->cv.wait_until(lock, deadline) == std::cv_status::timeout && mx->owner != 0) {
        return WAIT_TIMEOUT;
      }
    }
    mx->owner = me;
    mx->acquiring = mx->fd >= 0;
    if (mx->fd < 0) {
      mx->recursion = 1;
      bool abandoned = mx->abandoned;
      mx->abandoned = false;
      lock.unlock();
      AddRef(mx);
      t_owned.list.push_back(mx);
      return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }
  }
  // This thread now stands for the process; wait for other processes, in
  // turn: byte 2 is byte 0's gate.
  const bool got =
      zwin_internal::TakeInTurn(mx->fd, F_WRLCK, 0, 1, mx->fd, 2, zwin_internal::TurnWait{deadline, forever}) == 0;
  if (!got) {
    {
      std::lock_guard<std::mutex> lock(mx->m);
      mx->owner = 0;
      mx->acquiring = false;
    }
    mx->cv.notify_all();
    if (forever) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    return WAIT_TIMEOUT;
  }
  bool abandoned = ReadRecord(mx->fd).owned != 0;
  MarkOwned(mx->fd, true);
  if (auto hook = g_stepHook.load()) hook("locked");
  {
    // The owner's reference comes with the ownership, under the lock the
    // fork handlers take: a child forked in between finds neither, or both
    // (and drops the reference with the ownership).
    std::lock_guard<std::mutex> registry(g_registry);
    std::lock_guard<std::mutex> lock(mx->m);
    mx->acquiring = false;
    mx->recursion = 1;
    ++mx->refs;
  }
  t_owned.list.push_back(mx);
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

bool Release(Mutex* mx) {
  DWORD me = zwin_internal::CurrentThreadId();
  {
    std::lock_guard<std::mutex> lock(mx->m);
    if (mx->owner != me || mx->acquiring) {
      SetLastError(ERROR_NOT_OWNER);
      return false;
    }
    if (--mx->recursion > 0) return true;
    if (mx->fd >= 0) {
      MarkOwned(mx->fd, false);
      RangeLock(mx->fd, 0, F_UNLCK, false);
    }
    mx->owner = 0;
  }
  mx->cv.notify_all();
  for (size_t i = 0; i < t_owned.list.size(); ++i) {
    if (t_owned.list[i] == mx) {
      t_owned.list.erase(t_owned.list.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  DropRef(mx);
  return true;
}

// ---- handle kind ---------------------------------------------------------

void CloseMutexHandle(void* object) {
  MutexHandle* h = static_cast<MutexHandle*>(object);
  Mutex* mx = h->mutex;
  delete h;
  DropRef(mx);
}

DWORD WaitMutexHandle(void* object, DWORD milliseconds) {
  MutexHandle* h = static_cast<MutexHandle*>(object);
  if (!(h->access & SYNCHRONIZE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return WAIT_FAILED;
  }
  return Acquire(h->mutex, milliseconds);
}

const zwin_internal::HandleKind kMutexKind = {"mutex", CloseMutexHandle, WaitMutexHandle};

// A handle for an unnamed mx with one reference already counted for it.
HANDLE NewMutexHandle(Mutex* mx, ACCESS_MASK access) {
  MutexHandle* h = new (std::nothrow) MutexHandle{mx, access};
  HANDLE handle = h ? zwin_internal::NewHandle(&kMutexKind, h) : nullptr;
  if (!handle) {
    delete h;
    DropRef(mx);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return handle;
}

enum class Mode { kCreate, kOpen };

// Creates or opens the mutex `name`. *existed tells which happened.
HANDLE CreateOrOpen(Mode mode, const SECURITY_ATTRIBUTES* sa, const WCHAR* name, bool initialOwner,
                    ACCESS_MASK access, bool* existed) {
  *existed = false;
  access = MapGeneric(access);
  t_refusal.clear();
  if (!zwin_internal::AllocationAllowed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD error = 0;
  if (!name || !*name) {
    std::string descriptor;
    if (!CaptureDescriptor(sa, &descriptor, &error)) {
      SetLastError(error);
      return nullptr;
    }
    Mutex* mx = new (std::nothrow) Mutex();
    if (!mx) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    mx->descriptor = std::move(descriptor);
    mx->refs = 1;
    HANDLE h = NewMutexHandle(mx, access);
    if (h && initialOwner) Acquire(mx, INFINITE);
    if (h) SetLastError(ERROR_SUCCESS);
    return h;
  }

  std::string folder, file;
  if (!MapName(name, &folder, &file, &error)) {
    SetLastError(error);
    return nullptr;
  }
  std::string path = zwin::MachineRoot() + "/" + folder + "/" + file;
  std::lock_guard<std::mutex> lock(g_registry);
  auto it = g_named->find(path);
  if (it != g_named->end()) {
    if (!CheckOpen(it->second->descriptor, access, &error)) {
      SetLastError(error ? error : (DWORD)ERROR_ACCESS_DENIED);
      return nullptr;
    }
    *existed = true;
    MutexHandle* mh = new (std::nothrow) MutexHandle{it->second, access};
    HANDLE handle = mh ? zwin_internal::NewHandle(&kMutexKind, mh) : nullptr;
    if (!handle) {
      delete mh;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    ++it->second->refs;
    return handle;
  }

  std::string descriptor;
  if (mode == Mode::kCreate && !CaptureDescriptor(sa, &descriptor, &error)) {
    SetLastError(error);
    return nullptr;
  }
  const Clock::time_point until = Clock::now() + kGuardWait;
  std::optional<Guard> guard(std::in_place, folder, until);
  if (!guard->ok()) {
    t_refusal = guard->why();
    SetLastError(guard->error());
    return nullptr;
  }
  int fd = zwin_internal::OpenOwnFileAt(guard->dir(), file.c_str(), O_RDWR, mode == Mode::kCreate, 0600, &error);
  if (fd < 0) {
    t_refusal = Refusal("the named object's file", folder + "/" + file, zwin_internal::OwnFileRefusal());
    SetLastError(error);
    return nullptr;
  }
  bool elsewhere = !RangeLock(fd, 1, F_WRLCK, false);
  if (!elsewhere) {
    // No other process has the name open: the object does not exist yet.
    if (mode == Mode::kOpen) {
      unlinkat(guard->dir(), file.c_str(), 0);  // left by a process that ended
      close(fd);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    if (ftruncate(fd, 0) != 0) {
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    FileRecord r{};
    r.descriptorSize = static_cast<uint32_t>(descriptor.size());
    WriteRecord(fd, r);
    if (!descriptor.empty()) (void)!pwrite(fd, descriptor.data(), descriptor.size(), kDescriptorOffset);
  } else {
    FileRecord r = ReadRecord(fd);
    descriptor.assign(std::min(r.descriptorSize, kMaxDescriptor), '\0');
    // A stored descriptor that cannot be read whole refuses the open: an
    // empty one would mean "created without one" and grant everything.
    bool damaged = r.descriptorSize > kMaxDescriptor ||
                   (!descriptor.empty() && pread(fd, descriptor.data(), descriptor.size(), kDescriptorOffset) !=
                                               static_cast<ssize_t>(descriptor.size()));
    if (damaged || !CheckOpen(descriptor, access, &error)) {
      close(fd);
      SetLastError(error ? error : (DWORD)ERROR_ACCESS_DENIED);
      return nullptr;
    }
    *existed = true;
  }
  // This process now has the name open. Only a process inside its own
  // create or close holds the byte otherwise, and that under the guard.
  if (zwin_internal::TakeInTurn(fd, F_RDLCK, 1, 1, -1, 0, zwin_internal::TurnWait{until}) != 0) {
    close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return nullptr;
  }
  guard.reset();  // DestroyLocked takes it again
  Mutex* mx = new (std::nothrow) Mutex();
  if (!mx) {
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  mx->path = path;
  mx->folder = folder;
  mx->file = file;
  mx->fd = fd;
  mx->descriptor = std::move(descriptor);
  mx->refs = 1;
  (*g_named)[path] = mx;
  MutexHandle* mh = new (std::nothrow) MutexHandle{mx, access};
  HANDLE handle = mh ? zwin_internal::NewHandle(&kMutexKind, mh) : nullptr;
  if (!handle) {
    delete mh;
    mx->refs = 0;
    DestroyLocked(mx);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!*existed && initialOwner) {
    // The object is new, so nobody can hold it; take it without waiting.
    std::lock_guard<std::mutex> ml(mx->m);
    if (RangeLock(fd, 0, F_WRLCK, false)) {
      MarkOwned(fd, true);
      mx->owner = zwin_internal::CurrentThreadId();
      mx->recursion = 1;
      ++mx->refs;
      t_owned.list.push_back(mx);
    }
  }
  return handle;
}

}  // namespace

ZWINAPI HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
  bool existed = false;
  HANDLE h = CreateOrOpen(Mode::kCreate, lpMutexAttributes, lpName, bInitialOwner != FALSE, MUTEX_ALL_ACCESS,
                          &existed);
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

ZWINAPI HANDLE CreateMutexExW(LPSECURITY_ATTRIBUTES lpMutexAttributes, LPCWSTR lpName, DWORD dwFlags,
                              DWORD dwDesiredAccess) {
  if (dwFlags & ~CREATE_MUTEX_INITIAL_OWNER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  HANDLE h = CreateOrOpen(Mode::kCreate, lpMutexAttributes, lpName, (dwFlags & CREATE_MUTEX_INITIAL_OWNER) != 0,
                          dwDesiredAccess, &existed);
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

ZWINAPI HANDLE OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  (void)bInheritHandle;  // no child processes inherit stand-in handles
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  return CreateOrOpen(Mode::kOpen, nullptr, lpName, false, dwDesiredAccess, &existed);
}

ZWINAPI BOOL ReleaseMutex(HANDLE hMutex) {
  zwin_internal::HandleUse use(hMutex, &kMutexKind);
  MutexHandle* h = use.as<MutexHandle>();
  if (!h) return FALSE;
  if (!(h->access & MUTEX_MODIFY_STATE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return Release(h->mutex) ? TRUE : FALSE;
}

namespace zwin {
ZWIN_CXX std::string MutexRefusal() { return t_refusal; }
}  // namespace zwin

namespace zwin::test {
ZWIN_CXX void SetMutexStepHook(void (*hook)(const char* step)) { g_stepHook.store(hook); }
}  // namespace zwin::test
