/*
 * Takes byte-range locks between processes so that a waiting taker gets the range before a holder
 * that lets go and asks again. TakeInTurn holds the gate byte only while it takes the range
 * through Take. Take tries without blocking first, then either blocks or retries with growing
 * pauses until the bound.
 */
#include "internal/turn_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <time.h>

namespace zwin_internal {

int LockRange(int fd, short type, off_t at, off_t len, bool block) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = len;
  for (;;) {
    if (::fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    // A busy range may come back as EACCES or EAGAIN; both become EAGAIN.
    if (errno != EINTR) return errno == EACCES ? EAGAIN : errno;
  }
}

namespace {

// 20 us, doubling to 500 us. The waiter holds the gate, so a longer pause
// only delays it; it never lets the holder in first.
void Pause(int tries) {
  // With tries 2 this gives 80 us; from tries 5 the shift gives 640 us, which is held to 500 us.
  long ns = 20000L << (tries < 5 ? tries : 5);
  if (ns > 500000L) ns = 500000L;
  struct timespec t {0, ns};
  ::nanosleep(&t, nullptr);
}

int Take(int fd, short type, off_t at, off_t len, const TurnWait& wait, bool* waited) {
  if (wait.forever) {
    const int e = LockRange(fd, type, at, len, false);
    if (e != EAGAIN) return e;
    if (waited) *waited = true;
    return LockRange(fd, type, at, len, true);
  }
  for (int tries = 0;; ++tries) {
    const int e = LockRange(fd, type, at, len, false);
    if (e != EAGAIN || wait.once || std::chrono::steady_clock::now() >= wait.until) return e;
    if (waited) *waited = true;
    Pause(tries);
  }
}

}  // namespace

int TakeInTurn(int fd, short type, off_t at, off_t len, int gateFd, off_t gate, const TurnWait& wait,
               bool* waited) {
  if (gateFd < 0) return Take(fd, type, at, len, wait, waited);
  if (int e = Take(gateFd, F_WRLCK, gate, 1, wait, waited)) return e;
  const int e = Take(fd, type, at, len, wait, waited);
  LockRange(gateFd, F_UNLCK, gate, 1, false);
  return e;
}

}  // namespace zwin_internal
