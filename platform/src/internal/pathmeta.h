// What Windows keeps about a file or folder beyond its bytes: attributes, the
// creation time, and tagged records (security descriptors later). Kept per
// host path in <root>/meta/, mirroring the drive folders, so that every
// process on one machine root sees it. A path without a record has the
// defaults: FILE_ATTRIBUTE_ARCHIVE for a file, nothing for a folder.
//
// The file functions keep records in step: delete and RemoveDirectory drop
// them, move carries them (a folder's whole subtree), a profile write (which
// replaces the file by rename) leaves them in place.
//
// Links: loads and stores follow symbolic links to what they name (unless
// told not to, for a handle opened on the link itself); a file with several
// names keeps one record for all of them (under meta/:inode/), as Windows
// keeps one descriptor per file. A target outside the machine root has no
// record.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zwin/types.h"

namespace zwin_internal {

struct PathMeta {
  DWORD attributes = 0;                                // FILE_ATTRIBUTE_* (never DIRECTORY)
  ULONGLONG creationTime = 0;                          // FILETIME ticks; 0: taken from the host file
  std::vector<std::pair<DWORD, std::string>> records;  // tag, bytes; tags unique
};

// Stored layout of a record file: this header, then per record a
// PathMetaRecordHead and its bytes padded to 8.
struct PathMetaHeader {
  char magic[4];  // "ZPMR"
  DWORD version;  // 1
  DWORD attributes;
  DWORD recordCount;
  ULONGLONG creationTime;
  ULONGLONG reserved;
};
static_assert(sizeof(PathMetaHeader) == 32);
static_assert(offsetof(PathMetaHeader, creationTime) == 16);

struct PathMetaRecordHead {
  DWORD tag;
  DWORD size;
};
static_assert(sizeof(PathMetaRecordHead) == 8);

// Fills *meta with what is stored for the host path, or with the defaults for
// what the path is (file or folder). true when a record is stored.
bool LoadPathMeta(const std::string& hostPath, PathMeta* meta, bool follow = true);
// Stores *meta (replacing the record atomically); a meta equal to the
// defaults removes the record. false when the path lies outside the machine
// root or the record cannot be written.
bool StorePathMeta(const std::string& hostPath, const PathMeta& meta, bool follow = true);
// Drops the record of a path and, for a folder, of everything below it (a
// link's own record; a file's shared record only with its last name).
void ErasePathMeta(const std::string& hostPath);
// Carries the records of `from` (and below it) to `to`, replacing any there.
void MovePathMeta(const std::string& from, const std::string& to);

// One tagged record of a path: false when the path has none.
bool GetPathRecord(const std::string& hostPath, DWORD tag, std::string* bytes, bool follow = true);
// Sets (bytes non-null) or removes (null) one tagged record.
bool SetPathRecord(const std::string& hostPath, DWORD tag, const std::string* bytes, bool follow = true);

// The host path with no link that a path leads to: every symbolic link along
// it, the last element's too, read by the stand-in link by link as Windows
// reads it (counted from the link's folder, ".." stopping at the drive's or
// share's root), so the answer lies in the volume the path lies on. The path
// itself when nothing along it is a link; a missing last element stays as
// named. Empty when links loop (more than 63 in one name), a target cannot
// be read, or a path outside the machine root takes a link.
std::string FollowHostLinks(const std::string& hostPath);
// Drops the shared record of a file whose last name was just deleted.
void EraseSharedRecord(unsigned long long dev, unsigned long long ino);
// Called before a file gains a second name: moves its record to the shared one.
void ShareRecordForLinks(const std::string& hostPath);

}  // namespace zwin_internal
