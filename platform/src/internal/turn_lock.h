// Locks between processes that are had in turn. Byte-range locks are not
// fair: whoever asks first after a release gets the range, so a holder that
// lets go and comes straight back wins again and again over a process that
// tries and pauses. Every taker therefore passes a gate first, a byte locked
// alone: a taker that cannot have the range at once keeps the gate while it
// waits, so the holder that lets go queues at the gate behind it and the
// range goes to the waiter.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace zwin_internal {

// An open-file-description lock of `type` (F_UNLCK to let go) on `len`
// bytes at `at` of fd, waited for with `block`: 0, or the errno (a busy
// range is EAGAIN). Interrupted calls are made again.
int LockRange(int fd, short type, off_t at, off_t len, bool block);

struct TurnWait {
  std::chrono::steady_clock::time_point until;  // the bound of a bounded wait
  bool forever = false;                         // no bound
  bool once = false;                            // one try of the gate and the range
};

// Takes an open-file-description lock of `type` (F_RDLCK or F_WRLCK) on
// `len` bytes at `at` of fd (len 0: to the end), passing the gate: byte
// `gate` of gateFd (open for writing, the range's own file or another one
// every taker uses; -1: none, the range alone). 0, or the errno: EAGAIN when the gate or the range
// stayed held past the bound. *waited (optional): whether another holder
// kept either a while. Nothing is left locked on failure, and the gate never
// stays locked.
int TakeInTurn(int fd, short type, off_t at, off_t len, int gateFd, off_t gate, const TurnWait& wait,
               bool* waited = nullptr);

}  // namespace zwin_internal
