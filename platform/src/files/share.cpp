#include "files/share.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "zwin/files.h"
#include "zwin/machine.h"

namespace zwin_files {
namespace {

constexpr off_t kBase = static_cast<off_t>(0x7FFFFFFF00000000LL);
// Byte kBase + 1 + i: "holds class i"; kBase + 4 + i: "denies class i".
constexpr off_t kHolds = kBase + 1;
constexpr off_t kDenies = kBase + 4;

// Serialises name changes and check-and-record across threads (a re-entrant
// mutex) and processes (a lock on a guard file of the machine root, taken
// by the outermost holder of the mutex).
struct Guard {
  std::recursive_mutex lock;
  int depth = 0;
  bool fileLocked = false;
  std::string root;
  int fd = -1;
};

Guard& TheGuard();

// A forked child shares the parent's open file description of the guard
// file, and with it the parent's lock: it opens one of its own.
void ForgetGuardFile() {
  Guard& g = TheGuard();
  if (g.fd >= 0) ::close(g.fd);
  g.fd = -1;
  g.root.clear();
  g.fileLocked = false;
}

Guard& TheGuard() {
  static Guard* g = [] {
    auto* made = new Guard();
    ::pthread_atfork(nullptr, nullptr, &ForgetGuardFile);
    return made;
  }();
  return *g;
}

bool LockBytes(int fd, short type, off_t at, off_t count, int cmd) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = count;
  return ::fcntl(fd, cmd, &fl) == 0;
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

}  // namespace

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
  NameGuard guard;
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
  return result;
}

NameGuard::NameGuard() {
  Guard& g = TheGuard();
  g.lock.lock();
  if (g.depth++ > 0) return;
  g.fileLocked = false;
  try {
    std::string root = zwin::MachineRoot();
    if (g.root != root || g.fd < 0) {
      if (g.fd >= 0) ::close(g.fd);
      ::mkdir((root + "/meta").c_str(), 0777);
      g.fd = ::open((root + "/meta/share.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      g.root = root;
    }
  } catch (...) {
    return;  // no memory for the root's name: this process's threads still take turns
  }
  if (g.fd < 0) return;
  while (!(g.fileLocked = LockByte(g.fd, F_WRLCK, 0, F_OFD_SETLKW)) && errno == EINTR) {
  }
}

NameGuard::~NameGuard() {
  Guard& g = TheGuard();
  if (--g.depth == 0 && g.fileLocked) {
    LockByte(g.fd, F_UNLCK, 0, F_OFD_SETLK);
    g.fileLocked = false;
  }
  g.lock.unlock();
}

bool LockContent(int fd, bool exclusive) {
  for (;;) {
    if (LockBytes(fd, exclusive ? F_WRLCK : F_RDLCK, 0, kBase, F_OFD_SETLKW)) return true;
    if (errno != EINTR) return false;
  }
}

void UnlockContent(int fd) { LockBytes(fd, F_UNLCK, 0, kBase, F_OFD_SETLK); }

}  // namespace zwin_files
