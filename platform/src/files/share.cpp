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

#include "files/beneath.h"
#include "files/names.h"
#include "files/paths.h"
#include "internal/ownfiles.h"
#include "internal/turn_lock.h"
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
// The gate of a file's content lock, a stripe of the file's identity.
constexpr unsigned kContentGates = 24576;
// Each stripe above is passed to through its gate, kGates further on, so
// processes have it in turn (internal/turn_lock.h).
constexpr unsigned kGates = 32768;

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

// The stripes this thread holds and how often each is taken: the name
// guards' and the writer turns' apart.
struct HeldStripe {
  unsigned stripe;
  int count;
};
constexpr int kHeldNames = 16;
thread_local HeldStripe t_names[kHeldNames];
thread_local int t_nameCount = 0;
constexpr int kHeldTurns = 8;
thread_local HeldStripe t_turns[kHeldTurns];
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
  // The forking thread's guards and turns stay with the parent.
  t_nameCount = 0;
  t_turnCount = 0;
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

bool LockByte(int fd, short type, off_t at) { return LockBytes(fd, type, at, 1); }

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

// Ends a use of a guard file descriptor; a replaced one closes with its last.
// Under s.m.
void DropUser(State& s, int fd) {
  if (--s.users[fd] == 0 && fd != s.fd) {
    s.users.erase(fd);
    ::close(fd);
  }
}

void Release(unsigned stripe) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.m);
  auto it = s.owners.find(stripe);
  if (it == s.owners.end()) return;  // forgotten at a fork
  const int fd = it->second;
  LockByte(fd, F_UNLCK, stripe);
  s.owners.erase(it);
  DropUser(s, fd);
  s.freed->notify_all();
}

// Takes one stripe for this thread: first among this process's threads,
// then among processes. Every wait is bounded by `until`; nothing is left
// taken on failure. *waited: whether another holder kept it a while.
DWORD Acquire(unsigned stripe, Clock::time_point until, bool* waited = nullptr) {
  State& s = TheState();
  int fd = -1;
  {
    std::unique_lock<std::mutex> lock(s.m);
    while (s.owners.count(stripe)) {
      if (waited) *waited = true;
      if (s.freed->wait_until(lock, until) == std::cv_status::timeout && s.owners.count(stripe))
        return ERROR_SHARING_VIOLATION;
    }
    if (DWORD e = GuardFile(s)) return e;
    fd = s.fd;
    s.owners[stripe] = fd;
    ++s.users[fd];
  }
  const int err = zwin_internal::TakeInTurn(fd, F_WRLCK, stripe, 1, fd, stripe + kGates,
                                            zwin_internal::TurnWait{until}, waited);
  if (err == 0) return 0;
  Release(stripe);
  return err == EAGAIN ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED;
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

// A file's identity as a key.
std::u16string FileId(const struct stat& st) {
  std::u16string id;
  for (unsigned long long v : {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)})
    for (int i = 0; i < 4; ++i) id.push_back(static_cast<WCHAR>(v >> (16 * i)));
  return id;
}

// A folder's identity as a key: the same folder whatever name reached it.
bool FolderKey(const std::string& folder, std::u16string* key) {
  struct stat st;
  if (StatFolder(folder, &st) != 0) return false;
  *key = u"#" + FileId(st);
  return true;
}

// The name guard's stripe of a Windows name: the folder its entry is in, as
// the walk reaches it (through a folder link or a short name too). A name
// whose folder cannot be reached keeps its spelling.
unsigned NameStripe(const WCHAR* name) {
  WinPath w;
  HostPath h;
  std::u16string key;
  if (!name || ResolvePath(name, kParseLexical, &w, &h) != 0 || !FolderKey(h.parent, &key)) key = WinKey(name, false);
  return Stripe(kNameBytes, key);
}

// The same for a host path below the machine root; the drive folder and a
// share are their own folder, as a Windows name of them is.
unsigned HostStripe(const std::string& host) {
  const std::string root = zwin::MachineRoot();
  const size_t slash = host.rfind('/');
  const bool top = slash == std::string::npos || slash <= root.size();
  std::u16string key;
  if (!FolderKey(top ? host : host.substr(0, slash), &key)) key = HostKey(host);
  return Stripe(kNameBytes, key);
}

// The writer turn's stripe of a Windows name: the file a profile write of
// it changes (a link at the end followed), as its folder's identity and its
// stored name.
unsigned TurnStripe(const WCHAR* name) {
  WinPath w;
  HostPath h;
  std::u16string key;
  if (name && ResolvePath(name, kParseLexical, &w, &h) == 0 && !h.isRoot) {
    const std::string real = LinkFreeHost(h);
    const size_t slash = real.rfind('/');
    if (slash != std::string::npos && FolderKey(real.substr(0, slash), &key)) {
      key += u"/" + FromHost(real.substr(slash + 1));
      return Stripe(kTurnBytes, key);
    }
  }
  return Stripe(kTurnBytes, WinKey(name, true));
}

// Takes a stripe for this thread, or counts one more take of a stripe it
// holds. A thread holding stripes already waits for another only within
// the bound, so two threads that each hold what the other waits for fail
// rather than wait for ever.
DWORD TakeHeld(HeldStripe* held, int* count, int cap, unsigned stripe, Clock::time_point until, bool* waited) {
  for (int i = 0; i < *count; ++i) {
    if (held[i].stripe != stripe) continue;
    ++held[i].count;
    return 0;
  }
  if (*count == cap) return ERROR_NOT_ENOUGH_MEMORY;
  if (DWORD e = Acquire(stripe, until, waited)) return e;
  held[(*count)++] = HeldStripe{stripe, 1};
  return 0;
}

// Ends one take; the last lets go. A stripe the thread forgot at a fork is
// not its own.
void DropHeld(HeldStripe* held, int* count, unsigned stripe) {
  for (int i = 0; i < *count; ++i) {
    if (held[i].stripe != stripe) continue;
    if (--held[i].count > 0) return;
    held[i] = held[--*count];
    Release(stripe);
    return;
  }
}

}  // namespace

bool LockBytes(int fd, short type, off_t at, off_t count) {
  return zwin_internal::LockRange(fd, type, at, count, false) == 0;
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
  const unsigned stripe = Stripe(kFileBytes, FileId(st));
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
      if (access & cls) LockByte(fd, F_RDLCK, kHolds + i);
      if (!(share & cls)) LockByte(fd, F_RDLCK, kDenies + i);
    }
  }
  Release(stripe);
  return result;
}

void NameGuard::Take(const std::string* host, const WCHAR* first, const WCHAR* second) {
  const Clock::time_point until = Clock::now() + kGuardWait;
  try {
    auto stripes = [&](unsigned* out) {
      out[0] = host ? HostStripe(*host) : NameStripe(first);
      out[1] = second ? NameStripe(second) : out[0];
      // A fixed order, so two callers of the same two folders never wait
      // for each other's second.
      if (out[1] < out[0]) std::swap(out[0], out[1]);
    };
    for (;;) {
      unsigned want[2];
      stripes(want);
      bool waited = false;
      for (int i = 0; i < (want[1] != want[0] ? 2 : 1); ++i) {
        if ((error_ = TakeHeld(t_names, &t_nameCount, kHeldNames, want[i], until, &waited)) != 0) {
          Drop();
          return;
        }
        taken_[count_++] = want[i];
      }
      // The folders the names reach may have changed while this thread
      // waited for another holder: the guard holds only when they are still
      // the ones taken.
      if (!waited) return;
      unsigned now[2];
      stripes(now);
      if (now[0] == want[0] && now[1] == want[1]) return;
      Drop();
      if (Clock::now() >= until) {
        error_ = ERROR_SHARING_VIOLATION;
        return;
      }
    }
  } catch (const std::bad_alloc&) {
    Drop();
    error_ = ERROR_NOT_ENOUGH_MEMORY;
  }
}

void NameGuard::Drop() {
  while (count_ > 0) DropHeld(t_names, &t_nameCount, taken_[--count_]);
}

NameGuard::NameGuard(const WCHAR* name) { Take(nullptr, name, nullptr); }

NameGuard::NameGuard(const WCHAR* first, const WCHAR* second) { Take(nullptr, first, second); }

NameGuard::NameGuard(const std::string& host) { Take(&host, nullptr, nullptr); }

NameGuard::NameGuard(const std::string& host, const WCHAR* name) { Take(&host, nullptr, name); }

NameGuard::~NameGuard() { Drop(); }

WriterTurn::WriterTurn(const WCHAR* name) {
  const Clock::time_point until = Clock::now() + kGuardWait;
  bool holding = false;
  unsigned want = 0;
  try {
    for (;;) {
      want = TurnStripe(name);
      bool waited = false;
      if ((error_ = TakeHeld(t_turns, &t_turnCount, kHeldTurns, want, until, &waited)) != 0) return;
      holding = true;
      // The file the name reaches may have changed while this thread waited.
      if (!waited || TurnStripe(name) == want) {
        taken_ = want;
        return;
      }
      holding = false;
      DropHeld(t_turns, &t_turnCount, want);
      if (Clock::now() >= until) {
        error_ = ERROR_SHARING_VIOLATION;
        return;
      }
    }
  } catch (const std::bad_alloc&) {
    if (holding) DropHeld(t_turns, &t_turnCount, want);
    error_ = ERROR_NOT_ENOUGH_MEMORY;
  }
}

WriterTurn::~WriterTurn() {
  if (!error_) DropHeld(t_turns, &t_turnCount, taken_);
}

bool LockContent(int fd, bool exclusive, bool wait) {
  // A reader that has the lock at once passes no gate: readers share it,
  // and only readers wait for it (a writer that rewrites in place tries
  // once), so it keeps no waiter out. A writer always passes the gate.
  if (!exclusive && LockBytes(fd, F_RDLCK, 0, kBase)) return true;
  const zwin_internal::TurnWait how{Clock::now() + kGuardWait, false, !wait};
  // The gate is on the guard file, as fd may be open for reading only. A
  // process without one still takes the lock, only not in turn.
  struct stat st;
  int gateFd = -1;
  unsigned gate = 0;
  if (::fstat(fd, &st) == 0) {
    gate = Stripe(kContentGates, FileId(st));
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.m);
    if (GuardFile(s) == 0) {
      gateFd = s.fd;
      ++s.users[gateFd];
    }
  }
  const int err = zwin_internal::TakeInTurn(fd, exclusive ? F_WRLCK : F_RDLCK, 0, kBase, gateFd, gate, how);
  if (gateFd >= 0) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.m);
    DropUser(s, gateFd);
  }
  return err == 0;
}

void UnlockContent(int fd) { LockBytes(fd, F_UNLCK, 0, kBase); }

}  // namespace zwin_files
