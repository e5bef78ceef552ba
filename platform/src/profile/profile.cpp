// Profile files: reading and writing through the virtual file system, and
// the W forms of the functions.
#include "zwin/profile.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <memory>
#include <mutex>

#include "files/beneath.h"
#include "files/change_hook.h"
#include "files/fileobj.h"
#include "files/names.h"
#include "files/paths.h"
#include "files/share.h"
#include "internal/filesec.h"
#include "internal/pathmeta.h"
#include "profile/engine.h"
#include "zwin/codepage.h"
#include "zwin/machine.h"

namespace zwin_profile {
namespace {

using zwin_files::HostPath;
using zwin_files::WinPath;

std::atomic<void (*)(const char*)> g_hook{nullptr};
std::atomic<unsigned> g_tmpCounter{0};

constexpr unsigned kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path a profile name stands for: a bare name is in the Windows folder.
std::u16string ProfilePath(const WCHAR* file) {
  std::u16string name = file ? std::u16string(file) : std::u16string(u"win.ini");
  if (name.find_first_of(u"\\/:") == std::u16string::npos) name = u"C:\\Windows\\" + name;
  return name;
}

DWORD ResolveProfile(const WCHAR* file, WinPath* w, HostPath* h) {
  return zwin_files::ResolvePath(ProfilePath(file).c_str(), 0, w, h);
}

DWORD ReadAllFd(int fd, std::string* out) {
  out->clear();
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return zwin_files::ErrnoToWin(errno);
    }
    if (n == 0) return 0;
    out->append(buf, static_cast<size_t>(n));
  }
}

// Each file stays parsed while it does not change, as the platform keeps
// profile files mapped: a read takes the kept lines when the file's identity,
// size and change times are those seen when they were kept. The kernel
// stamps files from a clock that lags by up to a tick, so a change made just
// after the lines were kept could carry the same times: for a while after
// keeping, the bytes are read again and compared instead.
struct FileKey {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  long long mtime = 0;
  long long ctime = 0;
  UINT acp = 0;  // the text of the lines is decoded in this code page
  bool operator==(const FileKey&) const = default;
};

struct KeptFile {
  FileKey key;
  long long keptAt = 0;  // realtime ns, taken before the file was looked at
  std::shared_ptr<const std::string> bytes;
  std::shared_ptr<const IniDoc> doc;
  unsigned long long lastUse = 0;
};

constexpr long long kClockSlackNs = 50'000'000;
constexpr size_t kKeptFiles = 64;

std::mutex g_keptLock;
// Taken around a fork, so a child never copies it owned by a thread it does
// not have.
const int g_keptForkHandlers = ::pthread_atfork([] { g_keptLock.lock(); }, [] { g_keptLock.unlock(); },
                                                [] { g_keptLock.unlock(); });
using KeptFiles = std::unordered_map<std::string, KeptFile>;
KeptFiles* g_kept;  // never freed: used from static destructors of callers
unsigned long long g_useClock = 0;

long long Ns(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

long long RealtimeNs() {
  struct timespec t;
  ::clock_gettime(CLOCK_REALTIME, &t);
  return Ns(t);
}

FileKey KeyOf(const struct stat& st) {
  return FileKey{st.st_dev, st.st_ino, st.st_size, Ns(st.st_mtim), Ns(st.st_ctim), GetACP()};
}

void Keep(const std::string& host, const FileKey& key, long long keptAt, std::shared_ptr<const std::string> bytes,
          std::shared_ptr<const IniDoc> doc) {
  std::lock_guard<std::mutex> lock(g_keptLock);
  if (!g_kept) g_kept = new KeptFiles();
  if (g_kept->size() >= kKeptFiles && g_kept->find(host) == g_kept->end()) {
    auto oldest = g_kept->begin();
    for (auto it = g_kept->begin(); it != g_kept->end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    g_kept->erase(oldest);
  }
  (*g_kept)[host] = KeptFile{key, keptAt, std::move(bytes), std::move(doc), ++g_useClock};
}

void Forget(const std::string& host) {
  std::lock_guard<std::mutex> lock(g_keptLock);
  if (g_kept) g_kept->erase(host);
}

void ForgetAll() {
  std::lock_guard<std::mutex> lock(g_keptLock);
  if (g_kept) g_kept->clear();
}

void ForgetGone() {
  std::lock_guard<std::mutex> lock(g_keptLock);
  if (!g_kept) return;
  for (auto it = g_kept->begin(); it != g_kept->end();) {
    struct stat st;
    if (zwin_files::StatEntry(it->first, &st) != 0)
      it = g_kept->erase(it);
    else
      ++it;
  }
}

// Whether the rest of the file open at fd holds exactly `bytes`. Read in
// pieces and compared as they come: a file read again just after a change
// is usually the one kept, and no copy of it is built.
DWORD SameBytes(int fd, const std::string& bytes, bool* same) {
  *same = false;
  char buf[16384];
  size_t at = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return zwin_files::ErrnoToWin(errno);
    }
    if (n == 0) {
      *same = at == bytes.size();
      return 0;
    }
    const size_t got = static_cast<size_t>(n);
    if (got > bytes.size() - at || std::memcmp(buf, bytes.data() + at, got) != 0) return 0;
    at += got;
  }
}

// The parsed lines of the file open at fd (host names it).
DWORD ParsedFromFd(const std::string& host, int fd, std::shared_ptr<const IniDoc>* doc) {
  long long now = RealtimeNs();
  struct stat st;
  if (::fstat(fd, &st) != 0) return zwin_files::ErrnoToWin(errno);
  FileKey key = KeyOf(st);
  std::shared_ptr<const IniDoc> kept;
  std::shared_ptr<const std::string> keptBytes;
  {
    std::lock_guard<std::mutex> lock(g_keptLock);
    auto it = g_kept ? g_kept->find(host) : KeptFiles::iterator();
    if (g_kept && it != g_kept->end() && it->second.key.acp == key.acp) {
      KeptFile& k = it->second;
      k.lastUse = ++g_useClock;
      if (k.key == key && std::max(key.mtime, key.ctime) < k.keptAt - kClockSlackNs) {
        *doc = k.doc;
        return 0;
      }
      if (k.key.size == key.size) {
        kept = k.doc;
        keptBytes = k.bytes;
      }
    }
  }
  if (kept) {
    bool same = false;
    if (DWORD e = SameBytes(fd, *keptBytes, &same)) return e;
    if (same) {
      *doc = kept;
      bool updated = false;
      {
        std::lock_guard<std::mutex> lock(g_keptLock);
        auto it = g_kept ? g_kept->find(host) : KeptFiles::iterator();
        if (g_kept && it != g_kept->end() && it->second.doc == kept) {
          it->second.key = key;
          it->second.keptAt = now;
          updated = true;
        }
      }
      if (!updated) Keep(host, key, now, std::move(keptBytes), std::move(kept));
      return 0;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) return zwin_files::ErrnoToWin(errno);
  }
  auto bytes = std::make_shared<std::string>();
  if (DWORD e = ReadAllFd(fd, bytes.get())) return e;
  auto fresh = std::make_shared<IniDoc>();
  ParseIni(*bytes, fresh.get());
  *doc = fresh;
  Keep(host, key, now, std::move(bytes), std::move(fresh));
  return 0;
}

// Takes the file's kept entry out when it holds `doc`, so that a write can
// change those lines instead of a copy of them. Gives back whether it did.
bool TakeKept(const std::string& host, const std::shared_ptr<const IniDoc>& doc, KeptFile* out) {
  std::lock_guard<std::mutex> lock(g_keptLock);
  if (!g_kept) return false;
  auto it = g_kept->find(host);
  if (it == g_kept->end() || it->second.doc != doc) return false;
  *out = std::move(it->second);
  g_kept->erase(it);
  return true;
}

// Puts an entry taken out back, unless the file was kept again meanwhile.
void PutBack(const std::string& host, KeptFile&& taken) {
  std::lock_guard<std::mutex> lock(g_keptLock);
  if (!g_kept) g_kept = new KeptFiles();
  if (g_kept->count(host) || g_kept->size() >= kKeptFiles) return;
  taken.lastUse = ++g_useClock;
  g_kept->emplace(host, std::move(taken));
}

// The file's lines; an empty document with the error when it cannot be read.
DWORD LoadDoc(const WCHAR* file, std::shared_ptr<const IniDoc>* doc) {
  static const std::shared_ptr<const IniDoc> kEmpty = std::make_shared<IniDoc>();
  *doc = kEmpty;
  HostPath h;
  if (DWORD e = ResolveProfile(file, nullptr, &h)) return e;
  if (!h.exists) return ERROR_FILE_NOT_FOUND;
  if (h.isDir) return ERROR_ACCESS_DENIED;
  int fd = -1;
  // No name guard: a call stalled in the file's folder never makes a read
  // answer its default. The file read is the one the name stood for when it
  // was opened, as for a read that came before a writer's rename.
  if (DWORD e = zwin_files::OpenForReading(h.host, zwin_files::kShareRead, kShareAll, &fd)) return e;
  std::shared_ptr<const IniDoc> parsed;
  // A rewrite in place finishes first; one that does not within the bound
  // belongs to a stalled writer, and the read fails as on a locked range.
  if (!zwin_files::LockContent(fd, false, true)) {
    ::close(fd);
    return ERROR_LOCK_VIOLATION;
  }
  DWORD e = ParsedFromFd(h.host, fd, &parsed);
  ::close(fd);
  if (e) return e;
  *doc = std::move(parsed);
  return 0;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A write that runs out of room (a full disk, or the process's file size
// limit) fails as a full disk.
DWORD WriteError(int err) { return (err == ENOSPC || err == EFBIG) ? ERROR_DISK_FULL : zwin_files::ErrnoToWin(err); }

// Writes bytes[from..] at their own offsets; false with errno set.
bool WriteTail(int fd, const std::string& bytes, size_t from) {
  for (size_t done = from; done < bytes.size();) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAllAt(int fd, const std::string& bytes) { return WriteTail(fd, bytes, 0); }

// Rewrites a file that must keep its identity (held, or of several names).
// A text that cannot be written whole changes nothing: the room it needs is
// taken before a byte changes, and should a write fail after all, the old
// bytes go back into room they already had. Profile readers wait meanwhile:
// the file's own content lock is held, not a name guard, so calls in its
// folder go on. The writer never waits for a reader: with one still reading
// it answers kContentBusy and the write starts again; so it does when the
// file changed since its text was read (`seen`).
constexpr DWORD kContentBusy = 0xFFFFFFF0u;
// The name no longer stands for what was read and written beside it: the
// write starts again from the file as it is now.
constexpr DWORD kStale = 0xFFFFFFF1u;

// What a writer read: the same file, not changed since.
bool Unchanged(const struct stat& now, const struct stat& seen) {
  return now.st_dev == seen.st_dev && now.st_ino == seen.st_ino && now.st_size == seen.st_size &&
         Ns(now.st_mtim) == Ns(seen.st_mtim);
}

DWORD RewriteInPlace(int fd, const std::string& bytes, const struct stat& seen) {
  if (!zwin_files::LockContent(fd, true, false)) return kContentBusy;
  struct stat now;
  if (::fstat(fd, &now) != 0) return zwin_files::ErrnoToWin(errno);
  if (!Unchanged(now, seen)) return kStale;
  std::string old;
  if (::lseek(fd, 0, SEEK_SET) != 0) return zwin_files::ErrnoToWin(errno);
  if (DWORD e = ReadAllFd(fd, &old)) return e;
  if (bytes.size() > old.size() && ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size())) != 0) {
    const int err = errno;
    if (err != EOPNOTSUPP && err != ENOSYS && err != EINVAL) return WriteError(err);
    // No room can be reserved here: the new tail is written past the old end
    // first, so a disk without room fails the write before a byte changes.
    if (!WriteTail(fd, bytes, old.size())) {
      const int tailErr = errno;
      ::ftruncate(fd, static_cast<off_t>(old.size()));
      return WriteError(tailErr);
    }
  }
  if (auto hook = g_hook.load()) hook("room-taken");
  if (!WriteAllAt(fd, bytes) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    const int err = errno;
    WriteAllAt(fd, old);
    ::ftruncate(fd, static_cast<off_t>(old.size()));
    return WriteError(err);
  }
  return 0;
}

// Whether a file of one name is open somewhere without delete sharing, so
// that a rename may not replace it.
bool HeldOpen(const std::string& host) {
  int probe = -1;
  const DWORD e = zwin_files::OpenForOperation(host, zwin_files::kShareDelete, kShareAll, &probe);
  if (probe >= 0) ::close(probe);
  return e == ERROR_SHARING_VIOLATION;
}

bool SameEntry(int a, int b) {
  struct stat x, y;
  return ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The host file a profile name writes: a link is written through, the file
// it names changes and the link stays.
DWORD ProfileTarget(const std::u16string& path, HostPath* h) {
  WinPath w;
  if (DWORD e = zwin_files::ResolvePath(path.c_str(), 0, &w, h)) return e;
  if (h->isRoot || (h->exists && h->isDir) || w.trailingSeparator) return ERROR_ACCESS_DENIED;
  std::string real = zwin_internal::FollowHostLinks(h->host);
  if (real.empty()) return ERROR_ACCESS_DENIED;
  if (real != h->host) {
    h->host = real;
    h->parent = real.substr(0, real.rfind('/'));
  }
  return 0;
}

// Reads the file, lets `change` edit it, and when it changed anything puts
// the new text in place by writing a temporary file and renaming it over
// the old one. The turn of the file's writers is held throughout; the name
// guard of its folder only where a name is looked at and bound: the reading,
// the new text and the temporary file are made without it, and the name is
// looked at again under it, so a name that stands for another file by then
// starts the write again (kStale). A big file's write thus keeps no other
// call in its folder waiting for longer than a rename.
DWORD ModifyOnce(const std::u16string& path, const std::function<bool(IniDoc*)>& change) {
  zwin_files::WriterTurn turn(path.c_str());
  if (!turn) return turn.error();
  HostPath h;
  if (DWORD e = ProfileTarget(path, &h)) return e;
  IniDoc doc;
  // The kept entry the lines were taken from; put back when nothing changes.
  KeptFile taken;
  bool tookEntry = false, moved = false;
  struct stat st;
  bool existed = zwin_files::StatEntry(h.host, &st) == 0;
  zwin_internal::PathMeta meta;
  if (existed) {
    // Only a regular file: a FIFO or a device would keep the write waiting.
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    zwin_internal::LoadPathMeta(h.host, &meta);
    if (meta.attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
    int fd = -1;
    if (DWORD e = zwin_files::OpenForOperation(h.host, zwin_files::kShareWrite, kShareAll, &fd)) return e;
    // A rewrite in place by a writer of another name of the file finishes
    // first; this writer does not wait for it.
    if (!zwin_files::LockContent(fd, false, false)) {
      ::close(fd);
      return kContentBusy;
    }
    std::shared_ptr<const IniDoc> kept;
    DWORD e = ::fstat(fd, &st) == 0 ? ParsedFromFd(h.host, fd, &kept) : zwin_files::ErrnoToWin(errno);
    ::close(fd);
    if (e) return e;
    tookEntry = TakeKept(h.host, kept, &taken);
    // Out of the table and held by nobody else (this function and the taken
    // entry hold the two references): the lines can be moved, not copied.
    // Every kept document is made as a mutable IniDoc.
    moved = tookEntry && kept.use_count() == 2;
    if (moved) {
      doc = std::move(const_cast<IniDoc&>(*kept));
    } else {
      doc = *kept;
    }
    doc.indexed = false;  // the change edits the lines
  }
  if (!change(&doc)) {
    if (tookEntry) {
      // Nothing changed: the lines go back where they were taken from.
      if (moved) {
        IndexSections(&doc);
        const_cast<IniDoc&>(*taken.doc) = std::move(doc);
      }
      PutBack(h.host, std::move(taken));
    }
    return 0;
  }
  bool parseAgain = false;
  std::string bytes = SerializeSettled(&doc, &parseAgain);
  // A first line that now reads as a byte-order mark changes how the whole
  // file reads.
  const bool bom = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                   static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (bom != doc.utf16) parseAgain = true;

  // A file someone holds open without delete sharing cannot be replaced by
  // a rename, as on Windows: it is rewritten in place like a file with
  // several names, so every name sees the change. Looked at here to choose
  // the way, and again under the guard.
  const bool inPlace = existed && (st.st_nlink > 1 || HeldOpen(h.host));
  if (inPlace) {
    int fd = -1;
    {
      zwin_files::NameGuard names(h.host);
      if (!names) return names.error();
      HostPath again;
      if (DWORD e = ProfileTarget(path, &again)) return e;
      if (again.host != h.host) return kStale;
      // The profile functions read and write the file: a holder that keeps
      // either out refuses the write.
      if (DWORD e = zwin_files::OpenForOperation(h.host, zwin_files::kShareRead | zwin_files::kShareWrite, kShareAll,
                                                 &fd))
        return e;
      struct stat now;
      if (::fstat(fd, &now) != 0 || !Unchanged(now, st)) {
        ::close(fd);
        return kStale;
      }
    }
    // The file is open: whatever names it has by now see the change.
    DWORD e = RewriteInPlace(fd, bytes, st);
    Forget(h.host);
    if (!e && !(meta.attributes & FILE_ATTRIBUTE_ARCHIVE)) {
      // A changed file is marked for backup, at its name while that still
      // stands for it.
      zwin_files::NameGuard names(h.host);
      if (names && zwin_files::NamesDescriptor(h.host, fd)) {
        zwin_internal::LoadPathMeta(h.host, &meta);
        meta.attributes |= FILE_ATTRIBUTE_ARCHIVE;
        zwin_internal::StorePathMeta(h.host, meta);
      }
    }
    ::close(fd);
    return e;
  }
  std::string security;
  DWORD securityError = 0;
  if (!existed) zwin_internal::NewEntrySecurity(h.parent, false, nullptr, &security, &securityError);

  // The temporary file and the rename act in the file's folder as reached
  // without following a link.
  zwin_files::EntryAt at;
  if (DWORD e = at.Open(h.host)) return e == zwin_files::kNameMoved ? kStale : e;
  const std::string tmp =
      std::string(at.name()) + ":zwtmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_tmpCounter.fetch_add(1));
  int fd = ::openat(at.dir(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return zwin_files::ErrnoToWin(errno);
  if (existed) ::fchmod(fd, st.st_mode & 07777);
  // No flush: the platform's profile writes do not flush either; the rename
  // alone keeps a reader from ever seeing half a file.
  if (!WriteAll(fd, bytes)) {
    DWORD e = WriteError(errno);
    ::close(fd);
    ::unlinkat(at.dir(), tmp.c_str(), 0);
    return e;
  }
  struct stat written;
  bool stamped = ::fstat(fd, &written) == 0;
  ::close(fd);
  auto dropTemp = [&](DWORD e) {
    ::unlinkat(at.dir(), tmp.c_str(), 0);
    return e;
  };
  long long writtenAt = 0;
  struct stat now;
  bool keep = false;
  {
    // From the second look through the rename no process of the platform
    // changes a name in the file's folder: the file looked at, tested for
    // holders and replaced is the one the name stood for when it was read.
    zwin_files::NameGuard names(h.host);
    if (!names) return dropTemp(names.error());
    HostPath again;
    if (DWORD e = ProfileTarget(path, &again)) return dropTemp(e);
    zwin_files::EntryAt here;
    if (again.host != h.host || here.Open(h.host) != 0 || !SameEntry(here.dir(), at.dir())) return dropTemp(kStale);
    struct stat cur;
    const bool there = here.Stat(&cur);
    if (there != existed || (existed && (!Unchanged(cur, st) || cur.st_nlink > 1 || HeldOpen(h.host))))
      return dropTemp(kStale);
    if (existed && meta.creationTime == 0) {
      // The replacement is a new host file: keep the creation time with the path.
      WIN32_FILE_ATTRIBUTE_DATA info;
      zwin_internal::LoadPathMeta(h.host, &meta);
      if (meta.creationTime == 0 && zwin_files::QueryInfo(h.host, &info) == 0) {
        meta.creationTime = zwin_files::TicksFromFileTime(info.ftCreationTime);
        zwin_internal::StorePathMeta(h.host, meta);
      }
    }
    if (auto hook = g_hook.load()) hook("temp-written");
    if (::renameat(at.dir(), tmp.c_str(), at.dir(), at.name()) != 0) return dropTemp(zwin_files::ErrnoToWin(errno));
    writtenAt = RealtimeNs();
    keep = stamped && at.Stat(&now) && now.st_ino == written.st_ino && now.st_dev == written.st_dev;
    bool stored = zwin_internal::LoadPathMeta(h.host, &meta);
    if (!existed) {
      zwin_internal::PathMeta fresh{FILE_ATTRIBUTE_ARCHIVE, 0, {}};
      if (!security.empty()) fresh.records.emplace_back(zwin_internal::kSecurityRecordTag, security);
      zwin_internal::StorePathMeta(h.host, fresh);
    } else if (stored && !(meta.attributes & FILE_ATTRIBUTE_ARCHIVE)) {
      meta.attributes |= FILE_ATTRIBUTE_ARCHIVE;  // a changed file is marked for backup
      zwin_internal::StorePathMeta(h.host, meta);
    }
  }
  if (keep) {
    auto kept = std::make_shared<IniDoc>(std::move(doc));
    if (parseAgain) {
      ParseIni(bytes, kept.get());
    } else {
      IndexSections(kept.get());
    }
    Keep(h.host, KeyOf(now), writtenAt, std::make_shared<const std::string>(std::move(bytes)), std::move(kept));
  } else {
    Forget(h.host);
  }
  return 0;
}

// A write that finds a reader inside the file it must rewrite in place, or
// a name that stands for another file than the one it read, lets go of its
// turn and guard and starts again, a bounded number of times; a reader that
// never finishes fails it as a locked range does.
DWORD Modify(const WCHAR* file, const std::function<bool(IniDoc*)>& change) {
  zwin_files::NoteChange(file ? file : u"win.ini");
  const std::u16string path = ProfilePath(file);
  // The same bound as every other wait of the file layer, on the clock:
  // each try costs a read of the file as well as its pause.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  int stale = 0;
  for (int tries = 0;; ++tries) {
    const DWORD e = ModifyOnce(path, change);
    if (e == kStale) {
      // The name keeps changing under us: a few looks again, then no more
      // once past the bound, as each costs a whole read and rewrite.
      if (++stale > 64 || (stale >= 3 && std::chrono::steady_clock::now() >= until)) return ERROR_SHARING_VIOLATION;
      continue;
    }
    if (e != kContentBusy) return e;
    if (std::chrono::steady_clock::now() >= until) return ERROR_LOCK_VIOLATION;
    struct timespec pause {0, (tries < 8 ? 250000L << (tries / 2) : 2000000L)};
    ::nanosleep(&pause, nullptr);
  }
}

std::u16string StripTrailingBlanks(std::u16string s) {
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.pop_back();
  return s;
}

void AddUnique(std::vector<std::u16string>* list, const std::u16string& name) {
  for (const auto& n : *list)
    if (zwin_files::EqualNoCase(n, name)) return;
  list->push_back(name);
}

bool FindValue(const IniDoc& doc, const std::u16string& app, const std::u16string& key, std::u16string* value) {
  long s = FindSection(doc, app);
  if (s < 0) return false;
  size_t end = SectionEnd(doc, static_cast<size_t>(s));
  for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i) {
    const IniLine& l = doc.lines[i];
    if (l.kind == LineKind::kKey && zwin_files::EqualNoCase(l.name, key)) {
      *value = StripQuotes(l.value);
      return true;
    }
  }
  return false;
}

// Removes every section named app; true when one was there.
bool RemoveSections(IniDoc* doc, const std::u16string& app) {
  bool changed = false;
  for (long s; (s = FindSection(*doc, app)) >= 0;) {
    size_t end = SectionEnd(*doc, static_cast<size_t>(s));
    doc->lines.erase(doc->lines.begin() + s, doc->lines.begin() + static_cast<long>(end));
    changed = true;
  }
  return changed;
}

// Index after the last non-blank line of a section.
size_t SectionContentEnd(const IniDoc& doc, size_t header) {
  size_t end = SectionEnd(doc, header), at = header + 1;
  for (size_t i = header + 1; i < end; ++i)
    if (doc.lines[i].kind != LineKind::kBlank) at = i + 1;
  return at;
}

// Lines are built once and moved into place: a section of a thousand keys
// is written at every settings save.
void InsertLines(IniDoc* doc, size_t at, const std::u16string* header, std::vector<std::u16string>&& texts) {
  if (at > 0) EnsureEnded(doc, at - 1);
  if (at == doc->lines.size()) {
    // At the end (a new section, or a new file): built in place.
    doc->lines.reserve(at + texts.size() + (header ? 1 : 0));
    if (header) doc->lines.push_back(MakeLine(*header));
    for (auto& t : texts) doc->lines.push_back(MakeLine(std::move(t)));
    return;
  }
  std::vector<IniLine> lines;
  lines.reserve(texts.size() + (header ? 1 : 0));
  if (header) lines.push_back(MakeLine(*header));
  for (auto& t : texts) lines.push_back(MakeLine(std::move(t)));
  doc->lines.insert(doc->lines.begin() + static_cast<long>(at), std::make_move_iterator(lines.begin()),
                    std::make_move_iterator(lines.end()));
}

}  // namespace

DWORD ReadString(const std::u16string* app, const std::u16string* key, const std::u16string* def, const WCHAR* file,
                 ReadAnswer* out) {
  std::shared_ptr<const IniDoc> kept;
  DWORD e = LoadDoc(file, &kept);
  const IniDoc& doc = *kept;
  *out = ReadAnswer();
  if (!app) {
    out->list = true;
    for (const auto& l : doc.lines)
      if (l.kind == LineKind::kSection) AddUnique(&out->items, l.name);
    return e;
  }
  std::u16string a = TrimBlanks(*app);
  if (!key) {
    out->list = true;
    long s = FindSection(doc, a);
    if (s >= 0) {
      size_t end = SectionEnd(doc, static_cast<size_t>(s));
      for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i)
        if (doc.lines[i].kind == LineKind::kKey) AddUnique(&out->items, doc.lines[i].name);
    }
    return e;
  }
  if (!FindValue(doc, a, TrimBlanks(*key), &out->value)) out->value = def ? StripTrailingBlanks(*def) : u"";
  return e;
}

DWORD ReadSection(const std::u16string& app, const WCHAR* file, std::vector<std::u16string>* lines) {
  std::shared_ptr<const IniDoc> kept;
  DWORD e = LoadDoc(file, &kept);
  const IniDoc& doc = *kept;
  lines->clear();
  long s = FindSection(doc, TrimBlanks(app));
  if (s < 0) return e;
  size_t end = SectionEnd(doc, static_cast<size_t>(s));
  for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i) {
    const IniLine& l = doc.lines[i];
    if (l.kind != LineKind::kKey) continue;
    lines->push_back(l.hasEquals ? l.name + u"=" + l.value : l.name);
  }
  return e;
}

UINT ReadInt(const std::u16string& app, const std::u16string& key, INT def, const WCHAR* file) {
  std::shared_ptr<const IniDoc> kept;
  DWORD e = LoadDoc(file, &kept);
  const IniDoc& doc = *kept;
  SetLastError(e);
  std::u16string v;
  if (!FindValue(doc, TrimBlanks(app), TrimBlanks(key), &v) || v.empty()) return static_cast<UINT>(def);
  size_t i = 0;
  bool negative = false;
  if (v[i] == u'-' || v[i] == u'+') negative = v[i++] == u'-';
  UINT n = 0;
  if (i + 1 < v.size() && v[i] == u'0' && (v[i + 1] == u'x' || v[i + 1] == u'X')) {
    for (i += 2; i < v.size(); ++i) {
      WCHAR c = v[i];
      UINT d;
      if (c >= u'0' && c <= u'9') {
        d = c - u'0';
      } else if (c >= u'a' && c <= u'f') {
        d = c - u'a' + 10;
      } else if (c >= u'A' && c <= u'F') {
        d = c - u'A' + 10;
      } else {
        break;
      }
      n = n * 16 + d;
    }
  } else {
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) n = n * 10 + (v[i] - u'0');
  }
  return negative ? 0u - n : n;
}

DWORD WriteString(const std::u16string* app, const std::u16string* key, const std::u16string* value,
                  const WCHAR* file) {
  if (!app) return (key || value) ? ERROR_INVALID_PARAMETER : 0;  // all null: flush, nothing is cached
  std::u16string a = TrimBlanks(*app);
  if (!key) return Modify(file, [&](IniDoc* doc) { return RemoveSections(doc, a); });
  std::u16string k = TrimBlanks(*key);
  if (!value) {
    return Modify(file, [&](IniDoc* doc) {
      long s = FindSection(*doc, a);
      if (s < 0) return false;
      bool changed = false;
      for (size_t i = static_cast<size_t>(s) + 1; i < SectionEnd(*doc, static_cast<size_t>(s));) {
        const IniLine& l = doc->lines[i];
        if (l.kind == LineKind::kKey && zwin_files::EqualNoCase(l.name, k)) {
          doc->lines.erase(doc->lines.begin() + static_cast<long>(i));
          changed = true;
        } else {
          ++i;
        }
      }
      return changed;
    });
  }
  return Modify(file, [&](IniDoc* doc) {
    long s = FindSection(*doc, a);
    if (s < 0) {
      const std::u16string header = u"[" + a + u"]";
      InsertLines(doc, doc->lines.size(), &header, {k + u"=" + *value});
      return true;
    }
    size_t end = SectionEnd(*doc, static_cast<size_t>(s));
    for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i) {
      IniLine& l = doc->lines[i];
      if (l.kind == LineKind::kKey && zwin_files::EqualNoCase(l.name, k)) {
        std::u16string text = l.name + u"=" + *value;
        if (TrimBlanks(l.text) == text && !l.eol.empty()) return false;
        SetLineText(&l, std::move(text));
        return true;
      }
    }
    InsertLines(doc, SectionContentEnd(*doc, static_cast<size_t>(s)), nullptr, {k + u"=" + *value});
    return true;
  });
}

DWORD WriteSection(const std::u16string& app, std::vector<std::u16string>* lines, const WCHAR* file) {
  std::u16string a = TrimBlanks(app);
  if (!lines) return Modify(file, [&](IniDoc* doc) { return RemoveSections(doc, a); });
  return Modify(file, [&](IniDoc* doc) {
    long s = FindSection(*doc, a);
    if (s < 0) {
      const std::u16string header = u"[" + a + u"]";
      InsertLines(doc, doc->lines.size(), &header, std::vector<std::u16string>(*lines));
      return true;
    }
    size_t from = static_cast<size_t>(s) + 1, to = SectionContentEnd(*doc, static_cast<size_t>(s));
    doc->lines.erase(doc->lines.begin() + static_cast<long>(from), doc->lines.begin() + static_cast<long>(to));
    // Copied: a write that starts again edits the file as it is then.
    InsertLines(doc, from, nullptr, std::vector<std::u16string>(*lines));
    return true;
  });
}

std::vector<std::u16string> SplitList(const WCHAR* s) {
  std::vector<std::u16string> out;
  while (s && *s) {
    std::u16string item(s);
    s += item.size() + 1;
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace zwin_profile

namespace {
std::atomic<unsigned long> g_keyReads{0};
std::atomic<unsigned long> g_keyWrites{0};
std::atomic<unsigned long> g_sectionWrites{0};
}  // namespace

namespace zwin::test {
void SetProfileWriteHook(void (*hook)(const char* step)) { zwin_profile::g_hook.store(hook); }
void ResetProfileCounters() {
  g_keyReads = 0;
  g_keyWrites = 0;
  g_sectionWrites = 0;
}
unsigned long ProfileKeyReads() { return g_keyReads; }
unsigned long ProfileKeyWrites() { return g_keyWrites; }
unsigned long ProfileSectionWrites() { return g_sectionWrites; }
void ForgetProfileFiles() { zwin_profile::ForgetAll(); }
void ForgetGoneProfileFiles() { zwin_profile::ForgetGone(); }
}  // namespace zwin::test

using namespace zwin_profile;

namespace {

bool Opt(LPCWSTR s, std::u16string* out) {
  if (!s) return false;
  *out = s;
  return true;
}

DWORD CopyValueW(const std::u16string& v, LPWSTR buf, DWORD size) {
  if (!buf || !size) return 0;
  size_t n = std::min<size_t>(v.size(), size - 1);
  std::memcpy(buf, v.data(), n * sizeof(WCHAR));
  buf[n] = 0;
  return static_cast<DWORD>(n);
}

// Strings each ended by NUL, the list by one more; a list that does not fit
// is cut to size-2 characters and ended by two NULs.
DWORD CopyListW(const std::vector<std::u16string>& items, LPWSTR buf, DWORD size) {
  if (!buf || !size) return 0;
  std::u16string all;
  for (const auto& i : items) {
    all += i;
    all += u'\0';
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buf, all.data(), all.size() * sizeof(WCHAR));
    buf[all.size()] = 0;
    if (all.empty() && size >= 2) buf[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buf[0] = 0;
    return 0;
  }
  std::memcpy(buf, all.data(), (size - 2) * sizeof(WCHAR));
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  return size - 2;
}

}  // namespace

ZWINAPI DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                                       DWORD nSize, LPCWSTR lpFileName) {
  if (lpAppName && lpKeyName) ++g_keyReads;
  try {
    std::u16string app, key, def;
    bool hasApp = Opt(lpAppName, &app), hasKey = Opt(lpKeyName, &key), hasDef = Opt(lpDefault, &def);
    ReadAnswer answer;
    DWORD e =
        ReadString(hasApp ? &app : nullptr, hasKey ? &key : nullptr, hasDef ? &def : nullptr, lpFileName, &answer);
    DWORD n = answer.list ? CopyListW(answer.items, lpReturnedString, nSize)
                          : CopyValueW(answer.value, lpReturnedString, nSize);
    SetLastError(e);
    return n;
  } catch (...) {
    if (lpReturnedString && nSize) lpReturnedString[0] = 0;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

ZWINAPI UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  ++g_keyReads;
  try {
    return ReadInt(lpAppName, lpKeyName, nDefault, lpFileName);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return static_cast<UINT>(nDefault);
  }
}

ZWINAPI DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  try {
    if (!lpAppName) {
      if (lpReturnedString && nSize) lpReturnedString[0] = 0;
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::vector<std::u16string> lines;
    DWORD e = ReadSection(lpAppName, lpFileName, &lines);
    DWORD n = CopyListW(lines, lpReturnedString, nSize);
    SetLastError(e);
    return n;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

ZWINAPI DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

ZWINAPI BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (lpAppName && lpKeyName) ++g_keyWrites;
  try {
    std::u16string app, key, value;
    bool hasApp = Opt(lpAppName, &app), hasKey = Opt(lpKeyName, &key), hasValue = Opt(lpString, &value);
    DWORD e = WriteString(hasApp ? &app : nullptr, hasKey ? &key : nullptr, hasValue ? &value : nullptr, lpFileName);
    SetLastError(e);
    return e ? FALSE : TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

ZWINAPI BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  ++g_sectionWrites;
  try {
    if (!lpAppName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::vector<std::u16string> lines = SplitList(lpString);
    DWORD e = WriteSection(lpAppName, lpString ? &lines : nullptr, lpFileName);
    SetLastError(e);
    return e ? FALSE : TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

namespace zwin {

ZWIN_CXX DWORD TakeProfileWriterTurn(LPCWSTR lpFileName, void** turn) {
  if (!turn) return ERROR_INVALID_PARAMETER;
  *turn = nullptr;
  try {
    auto held = std::make_unique<zwin_files::WriterTurn>(zwin_profile::ProfilePath(lpFileName).c_str());
    if (!*held) return held->error();
    *turn = held.release();
    return 0;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

ZWIN_CXX void ReleaseProfileWriterTurn(void* turn) { delete static_cast<zwin_files::WriterTurn*>(turn); }

ZWIN_CXX DWORD GetProfileFileIdentity(LPCWSTR lpFileName, DWORD* volumeSerial, ULONGLONG* folderIndex,
                                      std::u16string* storedName) {
  if (!volumeSerial || !folderIndex || !storedName) return ERROR_INVALID_PARAMETER;
  try {
    // The walk and the look at the folder lock nothing, as the writer turn's.
    zwin_files::WinPath w;
    zwin_files::HostPath h;
    if (DWORD e = zwin_profile::ResolveProfile(lpFileName, &w, &h)) return e;
    if (h.isRoot) return ERROR_INVALID_NAME;
    struct stat st;
    if (int e = zwin_files::StatFolder(h.parent, &st))
      return e == ENOENT || e == ENOTDIR ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND) : zwin_files::ErrnoToWin(e);
    if (!S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    *volumeSerial = static_cast<DWORD>(st.st_dev);
    *folderIndex = static_cast<ULONGLONG>(st.st_ino);
    *storedName = zwin_files::FromHost(h.host.substr(h.host.rfind('/') + 1));
    return 0;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace zwin
