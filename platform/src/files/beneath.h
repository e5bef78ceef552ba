// Host calls that follow no link on the way to an entry. The folder that
// holds the entry is opened beneath the machine root in one lookup that
// meets no symbolic link, and the call acts relative to that descriptor, so
// a folder swapped for a link by a process outside the platform sends no
// call elsewhere: the stand-in's own walk stays the only way a link is
// followed.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "zwin/types.h"

namespace zwin_files {

struct FolderHolds;
class EntryAt;
FolderHolds* HoldFoldersAbove(const EntryAt& at);

// A host entry below the machine root: the folder that holds it, opened
// without following a link, and its name there.
class EntryAt {
 public:
  EntryAt() = default;
  ~EntryAt();
  EntryAt(const EntryAt&) = delete;
  EntryAt& operator=(const EntryAt&) = delete;

  // 0; kNameMoved (fileobj.h) when a link, or nothing, stands where a folder
  // of the path was; ERROR_ACCESS_DENIED for a path outside the machine root.
  DWORD Open(const std::string& host);
  int dir() const { return dir_; }
  const char* name() const { return name_.c_str(); }
  // The entry itself (a link not followed): false when nothing is there.
  bool Stat(struct stat* st) const;
  // Whether the name stands for what `st` describes.
  bool Is(const struct stat& st) const;
  // Removes the name from the folder opened while it stands for the file
  // open at fd: a file this call made goes again from where it was made,
  // wherever that folder is named by now.
  bool RemoveIfIs(int fd) const;

 private:
  friend FolderHolds* HoldFoldersAbove(const EntryAt& at);
  int dir_ = -1;
  dev_t rootDev_ = 0;
  ino_t rootIno_ = 0;
  std::string name_;
};

// The entry at `host` itself (a link there not followed), reached through
// no link, as an O_PATH descriptor: -1 with errno (ENOENT when a link or
// nothing stands on the way, EACCES outside the machine root).
int OpenEntryItself(const std::string& host);

// The entry at `host`, a link not followed: 0 with *st, or the errno.
int StatEntry(const std::string& host, struct stat* st);

// The folder `folder` (the machine root or below it) as reached without
// following a link: 0 with *st, or the errno.
int StatFolder(const std::string& folder, struct stat* st);

// Copies the host file `from` to a new file beside `to` in its folder
// (named as `to` with ".zwin-" and 16 hex digits, made with O_EXCL), the
// folder reached without following a host link, flushes it and renames it over
// `to`: the name stands for the old file whole or the new one whole, and a
// module of the old file still loaded keeps its own mapping, as Windows
// keeps a loaded DLL. A failed copy or rename leaves no temporary. 0 or an
// errno (ENOENT when the folder cannot be reached so).
int ReplaceFile(const std::string& from, const std::string& to);

// The folder at `folder` (below the machine root) opened for reading its
// names, reached as EntryAt reaches an entry, a link at its end not
// followed: null with errno when it is not there or not reached so.
DIR* OpenListing(const std::string& folder);

// A folder with something open below it without delete sharing cannot be
// renamed or removed: such an open holds every folder above its entry up to
// the drive folder until it closes. Holds are counted per folder within the
// process and seen by every process on the machine root.
// Holds the folders above the entry: the one `at` opened and each above it
// below the drive folder. Null when nothing was held.
FolderHolds* HoldFoldersAbove(const EntryAt& at);
void ReleaseFolderHolds(FolderHolds* holds);
// Whether an open below the folder open at fd (not O_PATH) holds it. An open
// takes its holds under its own folder's guard, then looks at its path
// again; a folder rename looks before and after it renames, and puts the
// folder back when a hold came meanwhile.
bool HeldFromBelow(int fd);

}  // namespace zwin_files
