#include "internal/pathmeta.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "files/paths.h"
#include "zwin/files.h"
#include "zwin/machine.h"

namespace zwin_internal {
namespace {

constexpr char kSuffix[] = ":zm";  // ':' never occurs in a Windows name

std::atomic<unsigned> g_tmpCounter{0};

// <root>/meta/<relative host path> (no suffix), or empty outside the root.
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
  return root + "/meta/" + rel;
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
  return zwin::MachineRoot() + "/meta/:inode/" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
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
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    p.shared = InodeRecordFile(st);
    p.linked = st.st_nlink > 1;
  }
  return p;
}

bool IsDirHost(const std::string& hostPath) {
  struct stat st;
  if (::lstat(hostPath.c_str(), &st) != 0) return false;
  if (!S_ISLNK(st.st_mode)) return S_ISDIR(st.st_mode);
  // A link: what it names, read as the stand-in reads links.
  std::string target = FollowHostLinks(hostPath);
  return !target.empty() && ::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD DefaultAttributes(const std::string& hostPath) { return IsDirHost(hostPath) ? 0 : FILE_ATTRIBUTE_ARCHIVE; }

bool ReadAll(const std::string& path, std::string* out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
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

void MakeParents(const std::string& file) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
}

bool WriteAtomically(const std::string& path, const std::string& bytes) {
  MakeParents(path);
  std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_tmpCounter.fetch_add(1));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // No flush: Windows does not write attributes through to the disk at
  // once either; the rename alone keeps readers from a half-written record.
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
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
  ::unlink(InodeRecordFile(st).c_str());
}

void ShareRecordForLinks(const std::string& hostPath) {
  RecordPlace p = PlaceOf(hostPath, true);
  if (p.file.empty() || p.shared.empty() || p.linked) return;
  struct stat st;
  if (::stat(p.file.c_str(), &st) != 0) return;
  MakeParents(p.shared);
  ::rename(p.file.c_str(), p.shared.c_str());
}

bool LoadPathMeta(const std::string& hostPath, PathMeta* meta, bool follow) {
  RecordPlace p = PlaceOf(hostPath, follow);
  std::string bytes;
  // A file whose other names are gone keeps the shared record until its next store.
  if (!p.shared.empty() && (p.linked || ::access(p.file.c_str(), F_OK) != 0) && ReadAll(p.shared, &bytes) &&
      Decode(bytes, meta))
    return true;
  if (!p.file.empty() && ReadAll(p.file, &bytes) && Decode(bytes, meta)) return true;
  *meta = PathMeta();
  meta->attributes = DefaultAttributes(hostPath);
  return false;
}

bool StorePathMeta(const std::string& hostPath, const PathMeta& meta, bool follow) {
  RecordPlace p = PlaceOf(hostPath, follow);
  if (p.file.empty()) return false;
  std::string file = p.linked ? p.shared : p.file;
  if (!p.linked && !p.shared.empty()) ::unlink(p.shared.c_str());
  if (meta.attributes == DefaultAttributes(hostPath) && meta.creationTime == 0 && meta.records.empty()) {
    ::unlink(file.c_str());
    return true;
  }
  return WriteAtomically(file, Encode(meta));
}

void ErasePathMeta(const std::string& hostPath) {
  std::string mirror = MirrorOf(hostPath);
  if (mirror.empty()) return;
  struct stat st;
  if (::lstat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink <= 1)
    ::unlink(InodeRecordFile(st).c_str());
  ::unlink((mirror + kSuffix).c_str());
  std::error_code ec;
  std::filesystem::remove_all(mirror, ec);
}

void MovePathMeta(const std::string& from, const std::string& to) {
  std::string a = MirrorOf(from), b = MirrorOf(to);
  if (a.empty() || b.empty() || a == b) return;
  ErasePathMeta(to);
  std::string fa = a + kSuffix, fb = b + kSuffix;
  struct stat st;
  if (::stat(fa.c_str(), &st) == 0) {
    MakeParents(fb);
    ::rename(fa.c_str(), fb.c_str());
  }
  if (::stat(a.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    MakeParents(b);
    ::rename(a.c_str(), b.c_str());
  }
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
