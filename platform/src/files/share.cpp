#include "files/share.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "files/names.h"
#include "files/paths.h"
#include "internal/ownfiles.h"
#include "zwin/files.h"
#include "zwin/machine.h"

namespace zwin_files {
namespace {

constexpr off_t kBase = static_cast<off_t>(0x7FFFFFFF00000000LL);
// Byte kBase + 1 + i: "holds class i"; kBase + 4 + i: "denies class i".
constexpr off_t kHolds = kBase + 1;
constexpr off_t kDenies = kBase + 4;

// The guard file's bytes: one per stripe, each kind of guard in a range of
// its own. A name, a file or a writer's name hashes to one stripe of its
// range; names that share a stripe only take turns they need not take.
constexpr unsigned kStripes = 4093;
constexpr unsigned kNameBytes = 1;
constexpr unsigned kFileBytes = 8192;
constexpr unsigned kTurnBytes = 16384;

// How long a call waits for a guard that another thread or process holds.
// Guards are held for a check and its act only; one held longer belongs to
// a stalled holder, and the call fails rather than stall with it.
constexpr std::chrono::milliseconds kGuardWait{800};

using Clock = std::chrono::steady_clock;

// The stripes this process holds, each by one thread at a time, and the
// descriptor of the guard file each was locked through. Locks of one open
// file description do not exclude each other, so threads take turns here
// first; processes then through an OFD lock on the stripe's byte.
struct State {
  std::mutex m;
  std::condition_variable* freed = new std::condition_variable();
  std::string root;
  int fd = -1;
  std::unordered_map<unsigned, int> owners;  // stripe -> descriptor it is locked through
  std::unordered_map<int, int> users;        // descriptor -> stripes locked through it
};

thread_local int t_depth = 0;

// The writer turns this thread holds and how often each is taken.
constexpr int kHeldTurns = 8;
struct HeldTurn {
  unsigned stripe;
  int count;
};
thread_local HeldTurn t_turns[kHeldTurns];
thread_local int t_turnCount = 0;

State& TheState();

// Around a fork the lock is taken, so the child never copies it owned by a
// thread it does not have. The child holds none of its parent's stripes and
// shares its parent's open file descriptions of the guard file (and with
// them the parent's locks): it forgets both and opens its own at its first
// take.
void BeforeFork() { TheState().m.lock(); }
void AfterForkParent() { TheState().m.unlock(); }
void AfterForkChild() {
  State& s = TheState();
  s.freed = new std::condition_variable();  // the parent's waiters are not here
  for (const auto& u : s.users)
    if (u.first != s.fd) ::close(u.first);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.root.clear();
  s.owners.clear();
  s.users.clear();
  t_turnCount = 0;  // the forking thread's turns stay with the parent
  s.m.unlock();
}

State& TheState() {
  static State* s = [] {
    auto* made = new State();
    ::pthread_atfork(&BeforeFork, &AfterForkParent, &AfterForkChild);
    return made;
  }();
  return *s;
}

bool LockByte(int fd, short type, off_t at, int cmd) { return LockBytes(fd, type, at, 1, cmd); }

// Someone else (another open file description) holds a lock on the byte.
bool Held(int fd, off_t at) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

void Pause(int tries) {
  // 20 us, doubling to 500 us: a guard held for a check and its act comes
  // free within a few looks.
  long ns = 20000L << (tries < 5 ? tries : 5);
  if (ns > 500000L) ns = 500000L;
  struct timespec t {0, ns};
  ::nanosleep(&t, nullptr);
}

// The descriptor of the root's guard file, opened anew when the root changed
// or the file at the guard's name is no longer the one open (removed or
// replaced: every process locks the file the name stands for). The file is
// the root owner's own, reached beneath the root without following a link.
// Under s.m; 0 or the reason there is none.
DWORD GuardFile(State& s) {
  const std::string root = zwin::MachineRoot();
  const std::string path = root + "/meta/share.lock";
  struct stat open, named;
  // Only a look: a name that stands for another file reopens it the safe way.
  if (s.fd >= 0 && s.root == root && ::fstat(s.fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      open.st_dev == named.st_dev && open.st_ino == named.st_ino)
    return 0;
  DWORD e = 0;
  const int dir = zwin_internal::OpenOwnFolder("meta", true, &e);
  if (dir < 0) return e;
  const int fd = zwin_internal::OpenOwnFileAt(dir, "share.lock", O_RDWR, true, 0600, &e);
  ::close(dir);
  if (fd < 0) return e == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : e;
  // The old descriptor stays open while stripes are locked through it.
  if (s.fd >= 0 && s.users[s.fd] == 0) {
    s.users.erase(s.fd);
    ::close(s.fd);
  }
  s.fd = fd;
  s.root = root;
  return 0;
}

void Release(unsigned stripe) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.m);
  auto it = s.owners.find(stripe);
  if (it == s.owners.end()) return;  // forgotten at a fork
  const int fd = it->second;
  LockByte(fd, F_UNLCK, stripe, F_OFD_SETLK);
  s.owners.erase(it);
  if (--s.users[fd] == 0 && fd != s.fd) {
    s.users.erase(fd);
    ::close(fd);
  }
  s.freed->notify_all();
}

// Takes one stripe for this thread: first among this process's threads,
// then among processes. Every wait is bounded by `until`; nothing is left
// taken on failure.
DWORD Acquire(unsigned stripe, Clock::time_point until) {
  State& s = TheState();
  int fd = -1;
  {
    std::unique_lock<std::mutex> lock(s.m);
    while (s.owners.count(stripe)) {
      if (s.freed->wait_until(lock, until) == std::cv_status::timeout && s.owners.count(stripe))
        return ERROR_SHARING_VIOLATION;
    }
    if (DWORD e = GuardFile(s)) return e;
    fd = s.fd;
    s.owners[stripe] = fd;
    ++s.users[fd];
  }
  for (int tries = 0;; ++tries) {
    if (LockByte(fd, F_WRLCK, stripe, F_OFD_SETLK)) return 0;
    const int err = errno;
    if (err == EINTR) continue;
    const bool busy = err == EAGAIN || err == EACCES;
    if (!busy || Clock::now() >= until) {
      Release(stripe);
      return busy ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED;
    }
    Pause(tries);
  }
}

unsigned Stripe(unsigned base, const std::u16string& key) {
  unsigned long long h = 1469598103934665603ULL;
  for (WCHAR c : key) {
    h ^= FoldCase(c);
    h *= 1099511628211ULL;
  }
  return base + static_cast<unsigned>(h % kStripes);
}

// The folder a Windows name's entry is in, as "c/Windows" or
// "unc/server/share/a" (the host's layout below the root); with `whole` the
// entry itself.
std::u16string WinKey(const WCHAR* name, bool whole) {
  WinPath w;
  if (!name || ParseWinPath(name, kParseLexical, &w) != 0) return name ? std::u16string(name) : std::u16string();
  std::u16string key;
  if (w.unc) {
    key = u"unc/" + w.server + u"/" + w.share;
  } else {
    key.push_back(w.drive);
  }
  const size_t n = w.elements.size() - (whole || w.elements.empty() ? 0 : 1);
  for (size_t i = 0; i < n; ++i) key += u"/" + w.elements[i];
  return key;
}

// The same for a host path below the machine root.
std::u16string HostKey(const std::string& host) {
  const std::string root = zwin::MachineRoot();
  std::string rel = host.compare(0, root.size() + 1, root + "/") == 0 ? host.substr(root.size() + 1) : host;
  const size_t slash = rel.rfind('/');
  if (slash != std::string::npos) rel.resize(slash);
  return FromHost(rel);
}

}  // namespace

bool LockBytes(int fd, short type, off_t at, off_t count, int cmd) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = count;
  return ::fcntl(fd, cmd, &fl) == 0;
}

unsigned AccessClasses(DWORD access) {
  unsigned c = 0;
  if (access & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED | FILE_READ_DATA | FILE_EXECUTE))
    c |= kShareRead;
  if (access & (GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED | FILE_WRITE_DATA | FILE_APPEND_DATA)) c |= kShareWrite;
  if (access & (GENERIC_ALL | MAXIMUM_ALLOWED | DELETE)) c |= kShareDelete;
  return c;
}

DWORD ClaimShare(int fd, unsigned access, unsigned share) {
  if (access == 0) return 0;  // attribute-only opens never clash
  // The check and the record are one step for the file, whatever name it
  // was opened by: a stripe of the file's identity, taken last and held for
  // no wait of its own.
  struct stat st;
  if (::fstat(fd, &st) != 0) return ErrnoToWin(errno);
  std::u16string id;
  for (unsigned long long v : {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)})
    for (int i = 0; i < 4; ++i) id.push_back(static_cast<WCHAR>(v >> (16 * i)));
  const unsigned stripe = Stripe(kFileBytes, id);
  if (DWORD e = Acquire(stripe, Clock::now() + kGuardWait)) return e;
  DWORD result = 0;
  for (int i = 0; i < 3 && !result; ++i) {
    unsigned cls = 1u << i;
    if ((access & cls) && Held(fd, kDenies + i)) result = ERROR_SHARING_VIOLATION;
    if (!(share & cls) && Held(fd, kHolds + i)) result = ERROR_SHARING_VIOLATION;
  }
  if (!result) {
    for (int i = 0; i < 3; ++i) {
      unsigned cls = 1u << i;
      if (access & cls) LockByte(fd, F_RDLCK, kHolds + i, F_OFD_SETLK);
      if (!(share & cls)) LockByte(fd, F_RDLCK, kDenies + i, F_OFD_SETLK);
    }
  }
  Release(stripe);
  return result;
}

void NameGuard::Take(unsigned first, unsigned second) {
  if (t_depth > 0) {
    joined_ = true;
    ++t_depth;
    return;
  }
  // A fixed order, so two callers of the same two names never wait for each
  // other's second.
  if (second < first) std::swap(first, second);
  const Clock::time_point until = Clock::now() + kGuardWait;
  if ((error_ = Acquire(first, until)) != 0) return;
  taken_[count_++] = first;
  if (second != first) {
    if ((error_ = Acquire(second, until)) != 0) {
      Release(first);
      count_ = 0;
      return;
    }
    taken_[count_++] = second;
  }
  ++t_depth;
}

NameGuard::NameGuard(const WCHAR* name) {
  try {
    const unsigned s = Stripe(kNameBytes, WinKey(name, false));
    Take(s, s);
  } catch (const std::bad_alloc&) {
    error_ = ERROR_NOT_ENOUGH_MEMORY;
  }
}

NameGuard::NameGuard(const WCHAR* first, const WCHAR* second) {
  try {
    Take(Stripe(kNameBytes, WinKey(first, false)), Stripe(kNameBytes, WinKey(second, false)));
  } catch (const std::bad_alloc&) {
    error_ = ERROR_NOT_ENOUGH_MEMORY;
  }
}

NameGuard::NameGuard(const std::string& host) {
  try {
    const unsigned s = Stripe(kNameBytes, HostKey(host));
    Take(s, s);
  } catch (const std::bad_alloc&) {
    error_ = ERROR_NOT_ENOUGH_MEMORY;
  }
}

NameGuard::NameGuard(const std::string& host, const WCHAR* name) {
  try {
    Take(Stripe(kNameBytes, HostKey(host)), Stripe(kNameBytes, WinKey(name, false)));
  } catch (const std::bad_alloc&) {
    error_ = ERROR_NOT_ENOUGH_MEMORY;
  }
}

NameGuard::~NameGuard() {
  if (error_) return;
  --t_depth;
  if (joined_) return;
  while (count_ > 0) Release(taken_[--count_]);
}

WriterTurn::WriterTurn(const WCHAR* name) {
  try {
    taken_ = Stripe(kTurnBytes, WinKey(name, true));
  } catch (const std::bad_alloc&) {
    error_ = ERROR_NOT_ENOUGH_MEMORY;
    return;
  }
  for (int i = 0; i < t_turnCount; ++i) {
    if (t_turns[i].stripe != taken_) continue;
    ++t_turns[i].count;
    return;
  }
  if (t_turnCount == kHeldTurns) {
    error_ = ERROR_NOT_ENOUGH_MEMORY;
    return;
  }
  error_ = Acquire(taken_, Clock::now() + kGuardWait);
  if (!error_) t_turns[t_turnCount++] = HeldTurn{taken_, 1};
}

WriterTurn::~WriterTurn() {
  if (error_) return;
  // The last of the thread's takes lets go, whichever it is; a turn the
  // thread forgot at a fork is not its own.
  for (int i = 0; i < t_turnCount; ++i) {
    if (t_turns[i].stripe != taken_) continue;
    if (--t_turns[i].count > 0) return;
    t_turns[i] = t_turns[--t_turnCount];
    Release(taken_);
    return;
  }
}

bool LockContent(int fd, bool exclusive, bool wait) {
  const Clock::time_point until = Clock::now() + kGuardWait;
  for (int tries = 0;; ++tries) {
    if (LockBytes(fd, exclusive ? F_WRLCK : F_RDLCK, 0, kBase, F_OFD_SETLK)) return true;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EACCES) || !wait || Clock::now() >= until) return false;
    Pause(tries);
  }
}

void UnlockContent(int fd) { LockBytes(fd, F_UNLCK, 0, kBase, F_OFD_SETLK); }

}  // namespace zwin_files
