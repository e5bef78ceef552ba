#include "internal/pathmeta.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "files/beneath.h"
#include "files/paths.h"
#include "internal/ownfiles.h"
#include "zwin/files.h"
#include "zwin/machine.h"

namespace zwin_internal {
namespace {

constexpr char kSuffix[] = ":zm";  // ':' never occurs in a Windows name

// The records are the root owner's own files: each is reached beneath the
// root without following a link (internal/ownfiles.h). Their names here are
// relative to the root.

// True when lexical normalising would leave the path as it is: no empty,
// "." or ".." element.
bool IsNormal(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (size_t at = 1; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const size_t n = end - at;
    if (n == 0 && end != path.size()) return false;
    if ((n == 1 && path[at] == '.') || (n == 2 && path[at] == '.' && path[at + 1] == '.')) return false;
    at = end + 1;
  }
  return true;
}

std::string MirrorOf(const std::string& hostPath) {
  std::string root = zwin::MachineRoot();
  // Every record lookup comes here: the common plain path skips the
  // element-by-element normalising.
  std::string normal = IsNormal(hostPath) ? hostPath : std::filesystem::path(hostPath).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  if (normal.size() <= root.size() + 1 || normal.compare(0, root.size(), root) != 0 || normal[root.size()] != '/')
    return std::string();
  std::string rel = normal.substr(root.size() + 1);
  if (rel.compare(0, 5, "meta/") == 0 || rel == "meta") return std::string();
  return "meta/" + rel;
}

std::string RealRoot() {
  std::string root = zwin::MachineRoot();
  char* r = ::realpath(root.c_str(), nullptr);
  if (!r) return root;
  std::string out = r;
  ::free(r);
  return out;
}

// The shared record of a file with several names.
std::string InodeRecordFile(const struct stat& st) {
  return "meta/:inode/" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
         std::to_string(static_cast<unsigned long long>(st.st_ino)) + kSuffix;
}

struct RecordPlace {
  std::string file;    // where the record is (empty: none can be kept)
  std::string shared;  // the inode record of a regular file, when it may hold one
  bool linked = false; // several names: the shared record is the one
};

RecordPlace PlaceOf(const std::string& hostPath, bool follow) {
  RecordPlace p;
  std::string path = follow ? FollowHostLinks(hostPath) : hostPath;
  if (path.empty()) return p;
  std::string mirror = MirrorOf(path);
  if (mirror.empty()) return p;
  p.file = mirror + kSuffix;
  struct stat st;
  if (zwin_files::StatEntry(path, &st) == 0 && S_ISREG(st.st_mode)) {
    p.shared = InodeRecordFile(st);
    p.linked = st.st_nlink > 1;
  }
  return p;
}

bool IsDirHost(const std::string& hostPath) {
  struct stat st;
  if (zwin_files::StatEntry(hostPath, &st) != 0) return false;
  if (!S_ISLNK(st.st_mode)) return S_ISDIR(st.st_mode);
  // A link: what it names, read as the stand-in reads links.
  std::string target = FollowHostLinks(hostPath);
  return !target.empty() && zwin_files::StatEntry(target, &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD DefaultAttributes(const std::string& hostPath) { return IsDirHost(hostPath) ? 0 : FILE_ATTRIBUTE_ARCHIVE; }

// The folder that holds the record `rel` (relative to the root), opened
// beneath the root, and the record's name there; -1 when there is none.
int FolderOf(const std::string& rel, bool create, std::string* name) {
  DWORD error = 0;
  return zwin_internal::OpenOwnFolderOf(rel, create, name, &error);
}

bool Exists(const std::string& rel) {
  std::string name;
  const int dir = FolderOf(rel, false, &name);
  if (dir < 0) return false;
  struct stat st;
  const bool there = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  ::close(dir);
  return there;
}

bool IsFolder(const std::string& rel) {
  std::string name;
  const int dir = FolderOf(rel, false, &name);
  if (dir < 0) return false;
  struct stat st;
  const bool folder = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  ::close(dir);
  return folder;
}

void Remove(const std::string& rel) {
  std::string name;
  const int dir = FolderOf(rel, false, &name);
  if (dir < 0) return;
  ::unlinkat(dir, name.c_str(), 0);
  ::close(dir);
}

void RemoveTree(const std::string& rel) {
  std::string name;
  const int dir = FolderOf(rel, false, &name);
  if (dir < 0) return;
  RemoveOwnTreeAt(dir, name.c_str());
  ::close(dir);
}

// Moves a record, or a folder of them, to `to`, making its folders.
void Move(const std::string& from, const std::string& to) {
  std::string a, b;
  const int da = FolderOf(from, false, &a);
  if (da < 0) return;
  const int db = FolderOf(to, true, &b);
  if (db >= 0) {
    ::renameat(da, a.c_str(), db, b.c_str());
    ::close(db);
  }
  ::close(da);
}

bool Decode(const std::string& bytes, PathMeta* meta) {
  if (bytes.size() < sizeof(PathMetaHeader)) return false;
  PathMetaHeader h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, "ZPMR", 4) != 0 || h.version != 1) return false;
  PathMeta m;
  m.attributes = h.attributes;
  m.creationTime = h.creationTime;
  size_t pos = sizeof h;
  for (DWORD i = 0; i < h.recordCount; ++i) {
    if (bytes.size() - pos < sizeof(PathMetaRecordHead)) return false;
    PathMetaRecordHead r;
    std::memcpy(&r, bytes.data() + pos, sizeof r);
    pos += sizeof r;
    if (bytes.size() - pos < r.size) return false;
    m.records.emplace_back(r.tag, bytes.substr(pos, r.size));
    pos += (static_cast<size_t>(r.size) + 7) & ~static_cast<size_t>(7);
    if (pos > bytes.size()) pos = bytes.size();
  }
  *meta = std::move(m);
  return true;
}

std::string Encode(const PathMeta& meta) {
  PathMetaHeader h{};
  std::memcpy(h.magic, "ZPMR", 4);
  h.version = 1;
  h.attributes = meta.attributes;
  h.recordCount = static_cast<DWORD>(meta.records.size());
  h.creationTime = meta.creationTime;
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  for (const auto& rec : meta.records) {
    PathMetaRecordHead r{rec.first, static_cast<DWORD>(rec.second.size())};
    out.append(reinterpret_cast<const char*>(&r), sizeof r);
    out += rec.second;
    out.append((8 - rec.second.size() % 8) % 8, '\0');
  }
  return out;
}

bool WriteAtomically(const std::string& rel, const std::string& bytes) {
  std::string name;
  const int dir = FolderOf(rel, true, &name);
  if (dir < 0) return false;
  // No flush: Windows does not write attributes through to the disk at
  // once either; the rename alone keeps readers from a half-written record.
  const int err = ReplaceOwnFileAt(dir, name.c_str(), bytes.data(), bytes.size(), 0600);
  ::close(dir);
  return err == 0;
}

}  // namespace

std::string FollowHostLinks(const std::string& hostPath) {
  std::string root = zwin::MachineRoot();
  // Inside the root the stand-in reads each link itself, so that none leads
  // out of the volume it lies on, whatever the host would make of it.
  if (hostPath.compare(0, root.size(), root) == 0 && (hostPath.size() == root.size() || hostPath[root.size()] == '/'))
    return zwin_files::FollowLinksInRoot(root, hostPath);
  std::string realRoot = RealRoot();
  if (realRoot != root && hostPath.compare(0, realRoot.size(), realRoot) == 0 &&
      (hostPath.size() == realRoot.size() || hostPath[realRoot.size()] == '/'))
    return zwin_files::FollowLinksInRoot(root, root + hostPath.substr(realRoot.size()));
  // Outside the root: only a path that takes no link answers for itself.
  char* r = ::realpath(hostPath.c_str(), nullptr);
  std::string real;
  if (r) {
    real = r;
    ::free(r);
  } else {
    // Not there (yet): its folder's links still count.
    std::filesystem::path p(hostPath);
    char* pr = ::realpath(p.parent_path().c_str(), nullptr);
    if (!pr) return hostPath;
    real = std::string(pr) + "/" + p.filename().string();
    ::free(pr);
  }
  return real == hostPath ? hostPath : std::string();
}

void EraseSharedRecord(unsigned long long dev, unsigned long long ino) {
  struct stat st {};
  st.st_dev = static_cast<dev_t>(dev);
  st.st_ino = static_cast<ino_t>(ino);
  Remove(InodeRecordFile(st));
}

void ShareRecordForLinks(const std::string& hostPath) {
  RecordPlace p = PlaceOf(hostPath, true);
  if (p.file.empty() || p.shared.empty() || p.linked) return;
  if (!Exists(p.file)) return;
  Move(p.file, p.shared);
}

bool LoadPathMeta(const std::string& hostPath, PathMeta* meta, bool follow) {
  RecordPlace p = PlaceOf(hostPath, follow);
  std::string bytes;
  if (p.linked && ReadOwnFile(p.shared, &bytes) == 0 && Decode(bytes, meta)) return true;
  const DWORD own = p.file.empty() ? ERROR_FILE_NOT_FOUND : ReadOwnFile(p.file, &bytes);
  if (own == 0 && Decode(bytes, meta)) return true;
  // A file whose other names are gone keeps the shared record until its next store.
  if (!p.linked && !p.shared.empty() && (own == ERROR_FILE_NOT_FOUND || own == ERROR_PATH_NOT_FOUND) &&
      ReadOwnFile(p.shared, &bytes) == 0 && Decode(bytes, meta))
    return true;
  *meta = PathMeta();
  meta->attributes = DefaultAttributes(hostPath);
  return false;
}

bool StorePathMeta(const std::string& hostPath, const PathMeta& meta, bool follow) {
  RecordPlace p = PlaceOf(hostPath, follow);
  if (p.file.empty()) return false;
  std::string file = p.linked ? p.shared : p.file;
  if (!p.linked && !p.shared.empty()) Remove(p.shared);
  if (meta.attributes == DefaultAttributes(hostPath) && meta.creationTime == 0 && meta.records.empty()) {
    Remove(file);
    return true;
  }
  return WriteAtomically(file, Encode(meta));
}

void ErasePathMeta(const std::string& hostPath) {
  std::string mirror = MirrorOf(hostPath);
  if (mirror.empty()) return;
  struct stat st;
  if (zwin_files::StatEntry(hostPath, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink <= 1)
    Remove(InodeRecordFile(st));
  Remove(mirror + kSuffix);
  RemoveTree(mirror);
}

void MovePathMeta(const std::string& from, const std::string& to) {
  std::string a = MirrorOf(from), b = MirrorOf(to);
  if (a.empty() || b.empty() || a == b) return;
  ErasePathMeta(to);
  std::string fa = a + kSuffix, fb = b + kSuffix;
  if (Exists(fa)) Move(fa, fb);
  if (IsFolder(a)) Move(a, b);
}

bool GetPathRecord(const std::string& hostPath, DWORD tag, std::string* bytes, bool follow) {
  PathMeta meta;
  LoadPathMeta(hostPath, &meta, follow);
  for (const auto& r : meta.records) {
    if (r.first == tag) {
      if (bytes) *bytes = r.second;
      return true;
    }
  }
  return false;
}

bool SetPathRecord(const std::string& hostPath, DWORD tag, const std::string* bytes, bool follow) {
  PathMeta meta;
  LoadPathMeta(hostPath, &meta, follow);
  bool found = false;
  for (auto it = meta.records.begin(); it != meta.records.end(); ++it) {
    if (it->first == tag) {
      if (bytes) {
        it->second = *bytes;
      } else {
        meta.records.erase(it);
      }
      found = true;
      break;
    }
  }
  if (!found && bytes) meta.records.emplace_back(tag, *bytes);
  return StorePathMeta(hostPath, meta, follow);
}

}  // namespace zwin_internal
