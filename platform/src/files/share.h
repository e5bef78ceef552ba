// Share modes between opens of one file, in this process and in others on
// the same machine: each open records what it does (read, write, delete) and
// what it denies as read locks on bytes far beyond any file's end of its own
// open file description, so they vanish with the descriptor, also when a
// process dies.
#pragma once

#include "zwin/types.h"

namespace zwin_files {

enum ShareClass : unsigned { kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };

// The classes an access mask uses (FILE_READ_DATA/EXECUTE: read,
// FILE_WRITE_DATA/APPEND_DATA: write, DELETE: delete; generic rights mapped).
unsigned AccessClasses(DWORD access);

// The machine's name guard. A call that binds a name to an open file, or
// changes what a name stands for, holds it from its check through its act,
// so no thread or process of the platform on this machine root moves a name
// in between. Re-entrant within a thread; ClaimShare takes it too.
class NameGuard {
 public:
  NameGuard();
  ~NameGuard();
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;
};

// Checks an open with `access` classes and FILE_SHARE_* `share` against every
// other open of the file behind fd, and records it on fd. 0, or
// ERROR_SHARING_VIOLATION. fd must be a descriptor of its own (not shared
// with another open).
DWORD ClaimShare(int fd, unsigned access, unsigned share);

// A lock on the content of the file behind fd, kept apart from the bytes the
// share modes use: profile readers take it shared and a writer that rewrites
// the file in place takes it alone, so no reader sees half a rewrite. Waits;
// released with UnlockContent or when fd closes.
bool LockContent(int fd, bool exclusive);
void UnlockContent(int fd);

}  // namespace zwin_files
