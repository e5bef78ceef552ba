/*
 * Keeps registry trees as files below the machine root, with a process-wide cache in front of
 * them. Serialise turns a tree of Key objects, subkeys sorted by CompareNames, into a header and
 * flat pre-order records; Parse checks every count against the bytes left, and Build rebuilds the
 * tree. LoadWithGeneration reuses a cached tree while the file's device, inode, size and header
 * generation are unchanged, and gives a seeded tree when no file exists. Update takes a lock file
 * shared with other processes, reloads, changes a copy, writes a temporary file, renames it over
 * the store and caches the copy.
 */
#include "registry/hive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_set>

#include "internal/ownfiles.h"
#include "internal/turn_lock.h"
#include "registry/names.h"
#include "zwin/registry.h"
#include "zwin/errors.h"
#include "zwin/machine.h"

namespace zwin_internal::hive {
namespace {

// File layout: HiveHeader, then keyCount keys in pre-order (a parent before
// its children), each a KeyRecord, its name, and valueCount values, each a
// ValueRecord, its name and its data. Little-endian, no padding.
struct HiveHeader {
  char magic[8];
  DWORD version;
  DWORD keyCount;
  // Changes on every write; the cache compares it, together with device, inode and size, to decide
  // whether a file is still the one it parsed.
  ULONGLONG generation;
};
// The records are copied to and from the file bytes with memcpy, so these checks pin the file
// format to exactly these sizes and offsets.
static_assert(sizeof(HiveHeader) == 24);
static_assert(offsetof(HiveHeader, version) == 8 && offsetof(HiveHeader, keyCount) == 12);
static_assert(offsetof(HiveHeader, generation) == 16);

struct KeyRecord {
  DWORD parent;  // index of the parent key; kNoParent for the root
  // Counts UTF-16 units; the name follows the record as nameChars * 2 bytes.
  WORD nameChars;
  WORD reserved;
  DWORD valueCount;
  DWORD reserved2;
  ULONGLONG lastWrite;
};
static_assert(sizeof(KeyRecord) == 24);
static_assert(offsetof(KeyRecord, nameChars) == 4 && offsetof(KeyRecord, valueCount) == 8);
static_assert(offsetof(KeyRecord, lastWrite) == 16);

struct ValueRecord {
  DWORD nameChars;
  DWORD type;
  DWORD dataBytes;
  DWORD reserved;
};
static_assert(sizeof(ValueRecord) == 16);
static_assert(offsetof(ValueRecord, type) == 4 && offsetof(ValueRecord, dataBytes) == 8);

constexpr char kMagic[8] = {'Z', 'W', 'H', 'I', 'V', 'E', '1', '\0'};
constexpr DWORD kVersion = 1;
constexpr DWORD kNoParent = 0xFFFFFFFFu;
// Parse rejects keys nested deeper than this, which bounds the recursion of Build.
constexpr size_t kMaxDepth = 512;

// Orders keys by CompareNames; Build sorts subkeys with it so that the binary searches in
// FindSubkey and AddSubkey hold.
bool ValueLess(const Key& a, const Key& b) { return CompareNames(a.name, b.name) < 0; }

void Append(std::vector<BYTE>* out, const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  out->insert(out->end(), b, b + n);
}

// Numbers a key before its children, so each child's parent index is smaller than its own, as
// Parse requires. A root with children A (itself with child B) and C numbers root 0, A 1, B 2, C
// 3, and C's record names parent 0.
void SerialiseKey(const Key& key, DWORD parent, DWORD* next, std::vector<BYTE>* out) {
  DWORD self = (*next)++;
  KeyRecord rec{};
  rec.parent = parent;
  rec.nameChars = static_cast<WORD>(key.name.size());
  rec.valueCount = static_cast<DWORD>(key.values.size());
  rec.lastWrite = key.lastWrite;
  Append(out, &rec, sizeof rec);
  Append(out, key.name.data(), key.name.size() * 2);
  for (const Value& v : key.values) {
    ValueRecord vr{};
    vr.nameChars = static_cast<DWORD>(v.name.size());
    vr.type = v.type;
    vr.dataBytes = static_cast<DWORD>(v.data.size());
    Append(out, &vr, sizeof vr);
    Append(out, v.name.data(), v.name.size() * 2);
    Append(out, v.data.data(), v.data.size());
  }
  for (const Key& sub : key.subkeys) SerialiseKey(sub, self, next, out);
}

size_t CountKeys(const Key& key) {
  size_t n = 1;
  for (const Key& sub : key.subkeys) n += CountKeys(sub);
  return n;
}

// One key as Parse reads it; children holds the indices of its child records in file order, which
// Build turns into subkeys.
struct FlatKey {
  Key key;  // name, values and time; subkeys filled when the tree is built
  DWORD parent;
  std::vector<DWORD> children;
};

// Moves each flat key into the tree, so flat is spent afterwards. Sorting brings names that
// NamesEqual holds equal next to each other, and any such pair makes the whole parse fail.
bool Build(std::vector<FlatKey>& flat, DWORD index, Key* out) {
  FlatKey& f = flat[index];
  *out = std::move(f.key);
  out->subkeys.reserve(f.children.size());
  for (DWORD child : f.children) {
    out->subkeys.emplace_back();
    if (!Build(flat, child, &out->subkeys.back())) return false;
  }
  std::sort(out->subkeys.begin(), out->subkeys.end(), ValueLess);
  for (size_t i = 1; i < out->subkeys.size(); ++i)
    if (NamesEqual(out->subkeys[i - 1].name, out->subkeys[i].name)) return false;
  return true;
}

// ---- the file store ------------------------------------------------------

struct Cached {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  ULONGLONG generation = 0;
  bool absent = false;
  bool memory = false;  // changed in memory only (ZWIN_MEMORY_STORES)
  std::shared_ptr<const Key> tree;
};

// Under ZWIN_MEMORY_STORES (set by the fuzz targets) this process keeps its
// changes to the stores in memory: no lock file, no file written. The files
// keep what they held before; another process does not see the changes.
bool MemoryStores() { return getenv("ZWIN_MEMORY_STORES") != nullptr; }

// Guards the cache map and every Cached in it. The trees are const and shared, so a caller can go
// on using one after the lock is released.
std::mutex g_cacheLock;
std::map<std::string, Cached>* g_cache;  // never freed: used from static destructors of callers

std::map<std::string, Cached>& Cache() {
  if (!g_cache) g_cache = new std::map<std::string, Cached>();
  return *g_cache;
}

// The cache entry of a path. Processes that switch machine roots (tests)
// would grow the cache without end: past a few dozen files it starts over.
Cached& Slot(const std::string& hostPath) {
  std::map<std::string, Cached>& cache = Cache();
  // With 32 entries and a new path, every entry not marked memory is dropped; those are read again
  // from their files on their next load.
  if (cache.size() >= 32 && cache.find(hostPath) == cache.end()) {
    // Trees changed in memory only have no file to come back from.
    for (auto it = cache.begin(); it != cache.end();) it = it->second.memory ? std::next(it) : cache.erase(it);
  }
  return cache[hostPath];
}

std::shared_ptr<const Key> Seeded(Seed seed) {
  auto root = std::make_shared<Key>();
  root->lastWrite = NowTicks();
  if (seed) seed(root.get());
  return root;
}

// Reads by offset and retries EINTR; an error, or an end of file before size bytes, as when the
// file shrank after fstat, fails.
bool ReadAll(int fd, size_t size, std::vector<BYTE>* out) {
  out->resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, out->data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The folder of a store below the machine root, opened beneath it without
// following a link, and the store's name there: the stores are the root
// owner's own files (internal/ownfiles.h).
int StoreFolder(const std::string& hostPath, bool create, std::string* name, DWORD* error) {
  const std::string root = zwin::MachineRoot();
  // The path must start with the root and a slash and go on past them: with root "/m", "/m/a"
  // passes while "/m", "/m/" and "/mx/a" are denied.
  if (hostPath.size() <= root.size() + 1 || hostPath.compare(0, root.size(), root) != 0 || hostPath[root.size()] != '/') {
    *error = ERROR_ACCESS_DENIED;
    return -1;
  }
  return zwin_internal::OpenOwnFolderOf(hostPath.substr(root.size() + 1), create, name, error);
}

// Load, also answering the generation of the file read (0 for no file).
std::shared_ptr<const Key> LoadWithGeneration(const std::string& hostPath, Seed seed, DWORD* error,
                                              ULONGLONG* generation) {
  // A tree changed in memory wins over whatever the file holds.
  if (MemoryStores()) {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto it = Cache().find(hostPath);
    if (it != Cache().end() && it->second.memory && it->second.tree) {
      *generation = it->second.generation;
      return it->second.tree;
    }
  }
  std::string name;
  DWORD openError = 0;
  int fd = -1;
  const int dir = StoreFolder(hostPath, false, &name, &openError);
  if (dir >= 0) {
    fd = zwin_internal::OpenOwnFileAt(dir, name.c_str(), O_RDONLY, false, 0, &openError);
    close(dir);
  }
  if (fd < 0) {
    // A missing file or folder means a store not yet made; other open failures keep
    // ERROR_ACCESS_DENIED and become ERROR_CANTREAD otherwise.
    if (openError != ERROR_FILE_NOT_FOUND && openError != ERROR_PATH_NOT_FOUND) {
      *error = openError == ERROR_ACCESS_DENIED ? openError : (DWORD)ERROR_CANTREAD;
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_cacheLock);
    Cached& c = Slot(hostPath);
    // While the entry stays, repeated loads of a missing store get the same seeded tree and the
    // seed runs once; generation 0 tells Update that no file was read.
    if (!c.absent || !c.tree) {
      c = Cached{};
      c.absent = true;
      c.tree = Seeded(seed);
    }
    *generation = 0;
    return c.tree;
  }
  struct stat st {};
  HiveHeader header{};
  // Only the header is read at first, to test the cached entry; a file shorter than the header
  // leaves ok false and ends as ERROR_BADDB.
  bool ok = fstat(fd, &st) == 0 && pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
  if (ok) {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto it = Cache().find(hostPath);
    // Every mark must match: a store replaced by rename has a new inode even when its size and
    // generation repeat.
    if (it != Cache().end() && !it->second.absent && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
        it->second.size == st.st_size && it->second.generation == header.generation && it->second.tree) {
      close(fd);
      *generation = header.generation;
      return it->second.tree;
    }
  }
  std::vector<BYTE> bytes;
  ok = ok && ReadAll(fd, static_cast<size_t>(st.st_size), &bytes);
  close(fd);
  auto tree = std::make_shared<Key>();
  // A read or parse failure leaves the cache as it was.
  if (!ok || !Parse(bytes.data(), bytes.size(), tree.get())) {
    *error = ERROR_BADDB;
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_cacheLock);
  Cached& c = Slot(hostPath);
  // Resetting first clears absent and memory left from an earlier entry.
  c = Cached{};
  c.dev = st.st_dev;
  c.ino = st.st_ino;
  c.size = st.st_size;
  c.generation = header.generation;
  c.tree = tree;
  *generation = header.generation;
  return tree;
}

bool WriteAll(int fd, const std::vector<BYTE>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Used only for a store with no file yet. Seconds, nanoseconds and the process id are mixed so
// that a store made again later, or by another process, is unlikely to start at a generation a
// cache already holds.
ULONGLONG FreshGeneration() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<ULONGLONG>(ts.tv_sec) << 20) ^ static_cast<ULONGLONG>(ts.tv_nsec) ^
         (static_cast<ULONGLONG>(getpid()) << 40);
}

}  // namespace

// ---- tree operations -----------------------------------------------------

const Key* FindSubkey(const Key& key, std::u16string_view name) {
  // Binary search over subkeys sorted by CompareNames; NamesEqual then confirms the key found.
  auto it = std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                             [](const Key& k, std::u16string_view n) { return CompareNames(k.name, n) < 0; });
  return it != key.subkeys.end() && NamesEqual(it->name, name) ? &*it : nullptr;
}

Key* FindSubkey(Key& key, std::u16string_view name) {
  return const_cast<Key*>(FindSubkey(static_cast<const Key&>(key), name));
}

// An empty path answers the root; the walk stops at the first missing element.
const Key* FindPath(const Key& root, const std::vector<std::u16string>& path) {
  const Key* k = &root;
  for (const std::u16string& element : path) {
    k = FindSubkey(*k, element);
    if (!k) return nullptr;
  }
  return k;
}

Key* FindPath(Key& root, const std::vector<std::u16string>& path) {
  return const_cast<Key*>(FindPath(static_cast<const Key&>(root), path));
}

// Values are not sorted: a linear scan answers the first name NamesEqual accepts.
const Value* FindValue(const Key& key, std::u16string_view name) {
  for (const Value& v : key.values)
    if (NamesEqual(v.name, name)) return &v;
  return nullptr;
}

// Inserts at the lower bound so subkeys stay sorted. An existing key comes back with neither time
// changed; a new one sets its own lastWrite and its parent's. Inserting may move the vector, so
// references from earlier calls on this key no longer hold.
Key& AddSubkey(Key& key, std::u16string_view name, bool* created) {
  auto it = std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                             [](const Key& k, std::u16string_view n) { return CompareNames(k.name, n) < 0; });
  if (it != key.subkeys.end() && NamesEqual(it->name, name)) {
    if (created) *created = false;
    return *it;
  }
  Key fresh;
  fresh.name = std::u16string(name);
  fresh.lastWrite = NowTicks();
  it = key.subkeys.insert(it, std::move(fresh));
  key.lastWrite = NowTicks();
  if (created) *created = true;
  return *it;
}

// An existing value keeps its stored name and gets the new type and data; a new one is appended.
// lastWrite changes either way.
void PutValue(Key& key, std::u16string_view name, DWORD type, const BYTE* data, size_t size) {
  Value* target = const_cast<Value*>(FindValue(key, name));
  if (!target) {
    key.values.push_back(Value{std::u16string(name), 0, {}});
    target = &key.values.back();
  }
  target->type = type;
  target->data.assign(data, data + size);
  key.lastWrite = NowTicks();
}

bool RemoveValue(Key& key, std::u16string_view name) {
  for (auto it = key.values.begin(); it != key.values.end(); ++it) {
    if (NamesEqual(it->name, name)) {
      key.values.erase(it);
      key.lastWrite = NowTicks();
      return true;
    }
  }
  return false;
}

bool RemoveSubkey(Key& key, std::u16string_view name) {
  for (auto it = key.subkeys.begin(); it != key.subkeys.end(); ++it) {
    if (NamesEqual(it->name, name)) {
      key.subkeys.erase(it);
      key.lastWrite = NowTicks();
      return true;
    }
  }
  return false;
}

// Windows file time, 100 ns units since 1601. tv_sec 0, the start of 1970, gives
// 116444736000000000, the offset between the two epochs; one second later adds 10000000.
ULONGLONG NowTicks() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 10000000ULL + static_cast<ULONGLONG>(ts.tv_nsec) / 100ULL +
         116444736000000000ULL;
}

std::vector<BYTE> Serialise(const Key& root, ULONGLONG generation) {
  std::vector<BYTE> out;
  HiveHeader header{};
  std::memcpy(header.magic, kMagic, sizeof header.magic);
  header.version = kVersion;
  // CountKeys counts exactly what SerialiseKey writes, root included, so Parse finds as many
  // records as the header says.
  header.keyCount = static_cast<DWORD>(CountKeys(root));
  header.generation = generation;
  Append(&out, &header, sizeof header);
  DWORD next = 0;
  SerialiseKey(root, kNoParent, &next, &out);
  return out;
}

bool Parse(const BYTE* data, size_t size, Key* root) {
  HiveHeader header{};
  if (!data || size < sizeof header) return false;
  std::memcpy(&header, data, sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kVersion || header.keyCount == 0)
    return false;
  // Every key needs at least its record: a count beyond that is a lie.
  if (header.keyCount > (size - sizeof header) / sizeof(KeyRecord)) return false;
  std::vector<FlatKey> flat(header.keyCount);
  std::vector<size_t> depth(header.keyCount, 0);
  size_t pos = sizeof header;
  auto take = [&](void* dst, size_t n) {
    // Compares n with what is left rather than computing pos + n, so a huge n cannot wrap around.
    if (n > size - pos) return false;
    std::memcpy(dst, data + pos, n);
    pos += n;
    return true;
  };
  auto takeName = [&](std::u16string* dst, size_t chars) {
    if (chars > (size - pos) / 2) return false;
    dst->resize(chars);
    std::memcpy(dst->data(), data + pos, chars * 2);
    pos += chars * 2;
    return true;
  };
  for (DWORD i = 0; i < header.keyCount; ++i) {
    KeyRecord rec{};
    if (!take(&rec, sizeof rec)) return false;
    FlatKey& f = flat[i];
    // The first record must be the root; each later one names an earlier record as parent, so the
    // parent's depth is already known.
    if (i == 0) {
      if (rec.parent != kNoParent) return false;
    } else {
      if (rec.parent >= i) return false;
      depth[i] = depth[rec.parent] + 1;
      if (depth[i] > kMaxDepth) return false;
      flat[rec.parent].children.push_back(i);
    }
    f.parent = rec.parent;
    // Only the root may have an empty name.
    if (rec.nameChars > kMaxKeyName || (i > 0 && rec.nameChars == 0)) return false;
    if (!takeName(&f.key.name, rec.nameChars)) return false;
    if (f.key.name.find(u'\0') != std::u16string::npos) return false;
    f.key.lastWrite = rec.lastWrite;
    // Each value needs at least its record, so a count the remaining bytes cannot hold fails
    // before reserve allocates for it.
    if (rec.valueCount > (size - pos) / sizeof(ValueRecord)) return false;
    f.key.values.reserve(rec.valueCount);
    // Duplicates by folded name: a set, so a damaged file with a huge key
    // does not take quadratic time.
    std::unordered_set<std::u16string> seen;
    for (DWORD v = 0; v < rec.valueCount; ++v) {
      ValueRecord vr{};
      if (!take(&vr, sizeof vr)) return false;
      Value value;
      if (vr.nameChars > kMaxValueName || !takeName(&value.name, vr.nameChars)) return false;
      if (vr.dataBytes > size - pos) return false;
      value.type = vr.type;
      value.data.assign(data + pos, data + pos + vr.dataBytes);
      pos += vr.dataBytes;
      // Names are folded before the set test, so two names with the same folded form make the file
      // invalid.
      if (!seen.insert(FoldName(value.name)).second) return false;
      f.key.values.push_back(std::move(value));
    }
  }
  if (pos != size) return false;
  return Build(flat, 0, root);
}

namespace {

// The store's folder and its lock file, the lock taken: ERROR_SUCCESS, or
// the error with nothing left open. An update holds the lock for a moment;
// a holder that does not finish (a stopped process) keeps no writer waiting
// past a bound.
DWORD LockStore(const std::string& hostPath, int* dirOut, std::string* name, int* lockOut) {
  DWORD openError = 0;
  const int dir = StoreFolder(hostPath, true, name, &openError);
  if (dir < 0) return openError == ERROR_ACCESS_DENIED ? openError : (DWORD)ERROR_CANTWRITE;
  int lockFd = zwin_internal::OpenOwnFileAt(dir, (*name + ".lock").c_str(), O_RDWR, true, 0600, &openError);
  if (lockFd < 0) {
    close(dir);
    return openError == ERROR_ACCESS_DENIED ? openError : (DWORD)ERROR_CANTWRITE;
  }
  // Byte 0 is the lock, byte 1 its gate: writers of other processes have it
  // in turn.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  if (const int err = zwin_internal::TakeInTurn(lockFd, F_WRLCK, 0, 1, lockFd, 1, zwin_internal::TurnWait{deadline})) {
    close(lockFd);
    close(dir);
    // EAGAIN becomes ERROR_SHARING_VIOLATION and any other failure ERROR_CANTWRITE, with both
    // descriptors closed.
    return err == EAGAIN ? ERROR_SHARING_VIOLATION : ERROR_CANTWRITE;
  }
  *dirOut = dir;
  *lockOut = lockFd;
  return ERROR_SUCCESS;
}

// Lets go before closing: a forked child may share the descriptor a while
// longer.
void UnlockStore(int lockFd) {
  zwin_internal::LockRange(lockFd, F_UNLCK, 0, 1, false);
  close(lockFd);
}

}  // namespace

std::shared_ptr<const Key> Load(const std::string& hostPath, Seed seed, DWORD* error) {
  ULONGLONG generation = 0;
  return LoadWithGeneration(hostPath, seed, error, &generation);
}

// The change always runs on a copy: a caller still holding the old tree never sees it altered, and
// a change that fails leaves store and cache as they were.
DWORD Update(const std::string& hostPath, Seed seed, const std::function<DWORD(Key* root)>& change) {
  if (MemoryStores()) {
    DWORD result = ERROR_SUCCESS;
    ULONGLONG generation = 0;
    std::shared_ptr<const Key> current = LoadWithGeneration(hostPath, seed, &result, &generation);
    if (!current) return result;
    auto copy = std::make_shared<Key>(*current);
    result = change(copy.get());
    if (result != ERROR_SUCCESS) return result;
    std::lock_guard<std::mutex> lock(g_cacheLock);
    Cached& c = Slot(hostPath);
    c = Cached{};
    c.memory = true;
    // Marked memory, so Slot's pruning keeps it and LoadWithGeneration returns it before looking
    // at any file.
    c.generation = generation + 1;
    c.tree = copy;
    return ERROR_SUCCESS;
  }
  std::string name;
  int dir = -1;
  int lockFd = -1;
  // Reloading under the lock makes read, change and write one step against writers in other
  // processes.
  if (const DWORD locked = LockStore(hostPath, &dir, &name, &lockFd)) return locked;
  DWORD result = ERROR_SUCCESS;
  ULONGLONG generation = 0;
  std::shared_ptr<const Key> current = LoadWithGeneration(hostPath, seed, &result, &generation);
  if (current) {
    auto copy = std::make_shared<Key>(*current);
    result = change(copy.get());
    if (result == ERROR_SUCCESS) {
      ULONGLONG nextGeneration = generation ? generation + 1 : FreshGeneration();
      std::vector<BYTE> bytes = Serialise(*copy, nextGeneration);
      std::string tmp;
      // The temporary sits in the store's folder so renameat replaces the store within one file
      // system, and a reader opens either the old file or the new one.
      int fd = zwin_internal::MakeOwnTempAt(dir, name + ".tmp.", 0600, &tmp);
      struct stat st {};
      bool ok = fd >= 0 && WriteAll(fd, bytes) && fstat(fd, &st) == 0;
      // errno is taken before close, which could change it.
      int failure = ok ? 0 : errno;
      if (fd >= 0 && close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
      }
      // The temporary's fstat gives the inode and size the store has after the rename, so the next
      // load finds this cache entry current and does not parse again.
      if (ok && renameat(dir, tmp.c_str(), dir, name.c_str()) == 0) {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        Cached& c = Slot(hostPath);
        c = Cached{};
        c.dev = st.st_dev;
        c.ino = st.st_ino;
        c.size = st.st_size;
        c.generation = nextGeneration;
        c.tree = copy;
      } else {
        // Removes the temporary only if one was made; a failed rename also lands here, with
        // failure 0, and becomes ERROR_CANTWRITE.
        if (fd >= 0) unlinkat(dir, tmp.c_str(), 0);
        // No room (a full disk, or past the host's file-size limit) is told apart.
        result = failure == ENOSPC || failure == EFBIG || failure == EDQUOT ? ERROR_DISK_FULL : ERROR_CANTWRITE;
      }
    }
  }
  UnlockStore(lockFd);
  close(dir);
  return result;
}

DWORD RemoveLeftovers(const std::string& hostPath) {
  if (MemoryStores()) return ERROR_SUCCESS;
  std::string name;
  int dir = -1;
  int lockFd = -1;
  if (const DWORD locked = LockStore(hostPath, &dir, &name, &lockFd)) return locked;
  // A writer makes its temporary and renames it while it holds the lock: one
  // seen under the lock is a leftover.
  const std::string stem = name + ".tmp.";
  std::vector<std::string> leftovers;
  const int listFd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* d = listFd >= 0 ? fdopendir(listFd) : nullptr) {
    while (const dirent* e = readdir(d))
      if (std::strncmp(e->d_name, stem.c_str(), stem.size()) == 0) leftovers.emplace_back(e->d_name);
    closedir(d);
  } else if (listFd >= 0) {
    close(listFd);
  }
  for (const std::string& left : leftovers) {
    struct stat st {};
    // Only regular files are removed, examined without following a link.
    if (fstatat(dir, left.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) unlinkat(dir, left.c_str(), 0);
  }
  UnlockStore(lockFd);
  close(dir);
  return ERROR_SUCCESS;
}

}  // namespace zwin_internal::hive

namespace {
std::map<std::string, zwin_internal::hive::Cached>* g_keptStores;  // never freed, as the cache
}  // namespace

namespace zwin::test {

// Copies the whole cache map; the copies share the same const trees.
void KeepMemoryStores() {
  using namespace zwin_internal::hive;
  std::lock_guard<std::mutex> lock(g_cacheLock);
  if (!g_keptStores) g_keptStores = new std::map<std::string, Cached>();
  *g_keptStores = Cache();
}

// Entries whose paths are not in the snapshot are dropped, then each kept entry is written back.
// An entry changed in memory gets a generation one above the larger of the current and kept ones:
// current 7 and kept 3 give 8.
void RestoreMemoryStores() {
  using namespace zwin_internal::hive;
  std::lock_guard<std::mutex> lock(g_cacheLock);
  if (!g_keptStores) return;
  std::map<std::string, Cached>& cache = Cache();
  // Entry by entry, so the map keeps its nodes when the paths are the same.
  for (auto it = cache.begin(); it != cache.end();)
    it = g_keptStores->count(it->first) ? std::next(it) : cache.erase(it);
  for (const auto& [path, kept] : *g_keptStores) {
    Cached& c = cache[path];
    const ULONGLONG generation = std::max(c.generation, kept.generation);
    c = kept;
    if (c.memory) c.generation = generation + 1;
  }
}

}  // namespace zwin::test
