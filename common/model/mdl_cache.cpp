// The process-wide image cache and the cache file beside the data file.
#include "model/mdl_cache.h"

#include <cstddef>
#include <cstring>

#include "model/mdl_cache_internal.h"
#include "model/mdl_compile.h"
#include "model/mdl_serialise.h"
#include "services/process_locks.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/sync.h"
#include "zwin/text.h"

MdlCacheEntry* g_cacheHead = nullptr;

namespace {

MdlCacheEntry* g_cacheTail = nullptr;

struct LocalLock {
  CRITICAL_SECTION section;
  LocalLock() { InitializeCriticalSection(&section); }
};

// Lives as long as the module's image: the cache may be used again after a
// detach in the same process (tests). Not on the heap, so a library that is
// unloaded leaves nothing behind.
LocalLock& TheLocalLock() {
  static LocalLock lock;
  return lock;
}

constexpr WCHAR kCacheExtension[] = u"BCS";

const ModelImage* CacheFind(const WCHAR* path) {
  for (MdlCacheEntry* e = g_cacheHead; e; e = e->next) {
    if (lstrcmpiW(e->key, path) == 0) return e->image;
  }
  return nullptr;
}

bool CacheAdd(const WCHAR* path, ModelImage* image) {
  auto* entry = static_cast<MdlCacheEntry*>(MdlAlloc(sizeof(MdlCacheEntry)));
  SIZE_T chars = zwin_wcslen(path) + 1;
  WCHAR* key = entry ? static_cast<WCHAR*>(MdlAlloc(chars * sizeof(WCHAR))) : nullptr;
  if (!key) {
    MdlFree(entry);
    return false;
  }
  zwin_wcscpy(key, path);
  entry->image = image;
  entry->key = key;
  if (g_cacheTail) {
    g_cacheTail->next = entry;
  } else {
    g_cacheHead = entry;
  }
  g_cacheTail = entry;
  return true;
}

const WCHAR* ExpectedVersion(const SettingsContext* context) {
  const ModelProfile* profile = context && context->profile ? context->profile : &g_modelProfile;
  return profile->driverVersionText ? profile->driverVersionText : u"";
}

bool SameVersion(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

void DeleteCacheFile(const WCHAR* dataPath) {
  WCHAR* cachePath = MdlCacheFilePath(dataPath);
  if (cachePath) DeleteFileW(cachePath);
  MdlFree(cachePath);
}

// Creates or truncates the cache file and writes the whole image in one
// call. A failed create leaves no file; a short write removes the file, so
// that no cut image is left for the next process.
void WriteCacheFile(const WCHAR* dataPath, const ModelImage* image) {
  WCHAR* cachePath = MdlCacheFilePath(dataPath);
  if (!cachePath) return;
  HANDLE file = CreateFileW(cachePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD size = image->header.totalSize;
    DWORD written = 0;
    BOOL ok = WriteFile(file, image, size, &written, nullptr) && written == size;
    CloseHandle(file);
    if (!ok) DeleteFileW(cachePath);
  }
  MdlFree(cachePath);
}

bool LastWriteTime(const WCHAR* path, FILETIME* time) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BOOL ok = GetFileTime(file, nullptr, nullptr, time);
  CloseHandle(file);
  return ok != FALSE;
}

}  // namespace

void MdlLocalLockEnter() { EnterCriticalSection(&TheLocalLock().section); }
void MdlLocalLockLeave() { LeaveCriticalSection(&TheLocalLock().section); }

WCHAR* MdlCacheFilePath(const WCHAR* dataPath) {
  if (!dataPath) return nullptr;
  SIZE_T length = zwin_wcslen(dataPath);
  // The extension is taken from the file-name part only: a '.' in a folder
  // name is no extension.
  SIZE_T nameStart = 0;
  for (SIZE_T i = 0; i < length; ++i) {
    if (dataPath[i] == u'\\' || dataPath[i] == u'/' || dataPath[i] == u':') nameStart = i + 1;
  }
  SIZE_T stem = length;
  for (SIZE_T i = length; i > nameStart; --i) {
    if (dataPath[i - 1] == u'.') {
      stem = i - 1;
      break;
    }
  }
  SIZE_T extension = sizeof(kCacheExtension) / sizeof(WCHAR) - 1;
  auto* path = static_cast<WCHAR*>(MdlAlloc((stem + 1 + extension + 1) * sizeof(WCHAR)));
  if (!path) return nullptr;
  for (SIZE_T i = 0; i < stem; ++i) path[i] = dataPath[i];
  path[stem] = u'.';
  for (SIZE_T i = 0; i < extension; ++i) path[stem + 1 + i] = kCacheExtension[i];
  return path;
}

ModelImage* MdlLoadCacheFile(const WCHAR* dataPath) {
  WCHAR* cachePath = MdlCacheFilePath(dataPath);
  if (!cachePath) return nullptr;
  ModelImage* image = nullptr;
  FILETIME dataTime = {};
  FILETIME cacheTime = {};
  HANDLE cache = CreateFileW(cachePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  MdlFree(cachePath);
  if (cache == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  DWORD size = GetFileSize(cache, &high);
  if (LastWriteTime(dataPath, &dataTime) && GetFileTime(cache, nullptr, nullptr, &cacheTime) &&
      CompareFileTime(&cacheTime, &dataTime) >= 0 && high == 0 && size > kMdlHeaderSize) {
    // One read straight into the image's block (cheaper than mapping and
    // copying); the header's total size must be the file's size.
    image = static_cast<ModelImage*>(MdlAlloc(size));
    DWORD read = 0;
    if (image && (!ReadFile(cache, image, size, &read, nullptr) || read != size || image->header.totalSize != size)) {
      MdlFree(image);
      image = nullptr;
    }
  }
  CloseHandle(cache);
  return image;
}

namespace {

// Compiles, writes the cache file when `write` holds and the image carries
// `version` (null: any), relocates.
ModelImage* CompileImage(const WCHAR* dataPath, bool write, const WCHAR* version) {
  MdlLocalLockEnter();
  MdlCompileState* state = MdlCompileDataFile(dataPath);
  ModelImage* image = state ? MdlImageFromState(state) : nullptr;
  MdlLocalLockLeave();
  if (!image) return nullptr;
  write = write && (!version || SameVersion(image->header.fileVersion, version));
  if (write) WriteCacheFile(dataPath, image);
  if (!MdlRelocateImage(image)) {
    // Never for an image the serialiser made; refuse it rather than use it.
    MdlFree(image);
    if (write) DeleteCacheFile(dataPath);
    return nullptr;
  }
  return image;
}

}  // namespace

ModelImage* MdlCompileToImage(SettingsContext* context, const WCHAR* dataPath, BOOL writePermission) {
  return CompileImage(dataPath, writePermission != FALSE, context ? ExpectedVersion(context) : nullptr);
}

const ModelImage* MdlLoadForDataFile(SettingsContext* context, const WCHAR* path) {
  if (!path || !*path) return nullptr;
  MdlLocalLockEnter();
  const ModelImage* image = CacheFind(path);
  if (!image) {
    ModelImage* built = nullptr;
    BOOL write = TRUE;
    if (ModelImage* loaded = MdlLoadCacheFile(path)) {
      WCHAR version[kMdlFileVersionChars] = {};
      MdlReadFileVersion(path, version);
      if (!SameVersion(version, ExpectedVersion(context))) write = FALSE;
      // Relocation validates the file; one that fails is deleted and rebuilt.
      bool terminated = zwin_wcsnlen(loaded->header.fileVersion, kMdlFileVersionChars) < kMdlFileVersionChars;
      if (write && terminated && SameVersion(loaded->header.fileVersion, version) && MdlRelocateImage(loaded)) {
        built = loaded;
      } else {
        MdlFree(loaded);
        DeleteCacheFile(path);
      }
    }
    // Without a context the template's profile names the version: a cache
    // file is kept only for the expected version either way.
    if (!built) built = CompileImage(path, write != FALSE, ExpectedVersion(context));
    if (built) {
      if (CacheAdd(path, built)) {
        image = built;
      } else {
        MdlFree(built);
      }
    }
  }
  MdlLocalLockLeave();
  return image;
}

const ModelImage* MdlLoadForPrinter(SettingsContext* context) {
  if (!context) return nullptr;
  // The global mutex first, the local lock inside it.
  if (LockGlobalMutex(context) != ERROR_SUCCESS) return nullptr;
  WCHAR* path = GetDriverDataFilePath(context->queryHandle);
  const ModelImage* image = path ? MdlLoadForDataFile(context, path) : nullptr;
  if (path) GlobalFree(path);
  UnlockGlobalMutex(context);
  return image;
}

void MdlFreeCache() {
  MdlLocalLockEnter();
  MdlCacheEntry* e = g_cacheHead;
  while (e) {
    MdlCacheEntry* next = e->next;
    MdlFree(e->image);
    MdlFree(e->key);
    MdlFree(e);
    e = next;
  }
  g_cacheHead = g_cacheTail = nullptr;
  MdlLocalLockLeave();
}
