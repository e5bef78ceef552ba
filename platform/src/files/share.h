// Share modes between opens of one file, in this process and in others on
// the same machine: each open records what it does (read, write, delete) and
// what it denies as read locks on bytes far beyond any file's end of its own
// open file description, so they vanish with the descriptor, also when a
// process dies.
#pragma once

#include <sys/types.h>

#include <string>

#include "zwin/types.h"

namespace zwin_files {

enum ShareClass : unsigned { kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };

// The classes an access mask uses (FILE_READ_DATA/EXECUTE: read,
// FILE_WRITE_DATA/APPEND_DATA: write, DELETE: delete; generic rights mapped).
unsigned AccessClasses(DWORD access);

// The name guard of what a call names. A call that binds a name to an open
// file, or changes what a name stands for, holds it from its check through
// its act, so no thread or process of the platform on this machine root
// moves a name of that folder in between. The guard is the folder that
// holds the named entry, as the walk reaches it (its identity, so every
// spelling of it, through a folder link or a short name too, meets the same
// guard; a folder that cannot be reached keeps the name's spelling): calls
// in other folders go on meanwhile. A call of two names takes both, in a
// fixed order. Re-entrant within a thread: an inner guard of a folder the
// thread holds joins it; one of another folder takes that folder's guard.
//
// The wait for a guard another holds is bounded; a guard that cannot be had
// (held past the bound, or no guard file to lock) leaves the object false,
// with error(): the call fails, it never goes on unguarded.
class NameGuard {
 public:
  explicit NameGuard(const WCHAR* name);
  NameGuard(const WCHAR* first, const WCHAR* second);
  // A host path of the machine root (an open handle's own path).
  explicit NameGuard(const std::string& host);
  NameGuard(const std::string& host, const WCHAR* name);
  ~NameGuard();
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;
  explicit operator bool() const { return error_ == 0; }
  DWORD error() const { return error_; }

 private:
  void Take(const std::string* host, const WCHAR* first, const WCHAR* second);
  void Drop();
  DWORD error_ = 0;
  unsigned taken_[2] = {0, 0};
  int count_ = 0;
};

// The turn of one writer of a file whose whole text is read, changed and
// written back (a profile file): writers of that file take turns across
// threads and processes, by whatever name they reach it (the file is its
// folder's identity and its stored name, a link at the end followed);
// other files' writers go on. Taken before the name
// guard, never while holding it; its wait is bounded too (false, error()).
// Re-entrant within a thread: a turn the thread holds already is joined, so
// a caller holding a file's turn across several profile calls makes them.
class WriterTurn {
 public:
  explicit WriterTurn(const WCHAR* name);
  ~WriterTurn();
  WriterTurn(const WriterTurn&) = delete;
  WriterTurn& operator=(const WriterTurn&) = delete;
  explicit operator bool() const { return error_ == 0; }
  DWORD error() const { return error_; }

 private:
  DWORD error_ = 0;
  unsigned taken_ = 0;
};

// Checks an open with `access` classes and FILE_SHARE_* `share` against every
// other open of the file behind fd, and records it on fd. 0,
// ERROR_SHARING_VIOLATION, or the error of a guard that could not be had.
// fd must be a descriptor of its own (not shared with another open).
DWORD ClaimShare(int fd, unsigned access, unsigned share);

// An open-file-description lock of `type` (F_UNLCK to let go) on `count`
// bytes at `at` of fd, without waiting; false with errno set.
bool LockBytes(int fd, short type, off_t at, off_t count);

// A lock on the content of the file behind fd, kept apart from the bytes the
// share modes use: profile readers take it shared and a writer that rewrites
// the file in place takes it alone, so no reader sees half a rewrite.
// `wait`: a bounded wait for the holders (never while holding a name guard);
// else one try. False when the lock could not be had. Released with
// UnlockContent or when fd closes.
bool LockContent(int fd, bool exclusive, bool wait);
void UnlockContent(int fd);

}  // namespace zwin_files
