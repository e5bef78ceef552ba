// Read-only file mappings. The mapping keeps a descriptor of its own (without
// the share records of the file handle), and a view keeps its pages after
// both handles are closed, as on Windows.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "files/fileobj.h"
#include "files/paths.h"

using namespace zwin_files;

namespace {

// MapViewOfFile refuses any offset that is not a multiple of this: 131072 passes, 4096 gives
// ERROR_MAPPED_ALIGNMENT.
constexpr ULONGLONG kGranularity = 65536;  // Windows' allocation granularity

// Owned by its handle and freed by CloseMapping; size is the section's length, fixed at creation
// and never more than the file's size at that moment.
struct MappingObject {
  int fd = -1;
  ULONGLONG size = 0;
};

void CloseMapping(void* object) {
  auto* m = static_cast<MappingObject*>(object);
  if (m->fd >= 0) ::close(m->fd);
  delete m;
}

const zwin_internal::HandleKind kMappingKind = {"file mapping", &CloseMapping, nullptr};

std::mutex g_viewLock;
// Maps the base address of each live view to its length, read and changed only under g_viewLock;
// munmap needs the length, which UnmapViewOfFile is not given. Made with new and never destroyed,
// so it outlives static destruction.
std::map<uintptr_t, size_t>& Views() {
  static auto* views = new std::map<uintptr_t, size_t>();
  return *views;
}

HANDLE Fail(DWORD e) {
  SetLastError(e);
  return nullptr;
}

// A descriptor of its own for the same open file.
int Reopen(int fd) {
  // Opening the /proc link makes a new open file description, read-only and separate from the
  // handle's; where that fails, a duplicate shares the original's description.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  int own = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  return own >= 0 ? own : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

ZWINAPI HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                  DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  (void)lpFileMappingAttributes;
  (void)lpName;
  try {
    if (hFile == INVALID_HANDLE_VALUE) return Fail(ERROR_NOT_SUPPORTED);  // no paging-file sections
    // Only the low byte carries the page protection; any bits above it are dropped.
    DWORD protect = flProtect & 0xFFu;
    if (protect != PAGE_READONLY)
      return Fail(protect == PAGE_READWRITE || protect == PAGE_WRITECOPY || protect == PAGE_EXECUTE_READ
                      ? ERROR_NOT_SUPPORTED
                      : ERROR_INVALID_PARAMETER);
    zwin_internal::HandleUse use(hFile, &kFileKind);
    auto* f = use.as<FileObject>();
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (f->isDir || !f->canRead) return Fail(ERROR_ACCESS_DENIED);
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return Fail(ErrnoToWin(errno));
    ULONGLONG fileSize = static_cast<ULONGLONG>(st.st_size);
    // The halves join into one 64-bit length: high 1 and low 0 give 4294967296. Zero takes the
    // file's current size.
    ULONGLONG size = (static_cast<ULONGLONG>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    if (size == 0) {
      if (fileSize == 0) return Fail(ERROR_FILE_INVALID);
      size = fileSize;
    } else if (size > fileSize) {
      return Fail(ERROR_NOT_ENOUGH_MEMORY);  // a read-only section cannot grow the file
    }
    // The unique_ptr frees the object on every early return until NewHandle takes it; release()
    // then hands ownership to the handle.
    auto m = std::unique_ptr<MappingObject>(new (std::nothrow) MappingObject());
    if (!m) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    m->fd = Reopen(f->fd);
    if (m->fd < 0) return Fail(ErrnoToWin(errno));
    m->size = size;
    HANDLE h = zwin_internal::NewHandle(&kMappingKind, m.get());
    if (!h) return Fail(ERROR_NOT_ENOUGH_MEMORY);  // m closes its descriptor
    m.release();
    SetLastError(0);
    return h;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

ZWINAPI LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                             DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  zwin_internal::HandleUse use(hFileMappingObject, &kMappingKind);
  auto* m = use.as<MappingObject>();
  if (!m) return Fail(ERROR_INVALID_HANDLE);
  if (dwDesiredAccess & (FILE_MAP_WRITE | FILE_MAP_COPY)) return Fail(ERROR_ACCESS_DENIED);
  if (!(dwDesiredAccess & FILE_MAP_READ)) return Fail(ERROR_INVALID_PARAMETER);
  ULONGLONG offset = (static_cast<ULONGLONG>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kGranularity) return Fail(ERROR_MAPPED_ALIGNMENT);
  if (offset >= m->size) return Fail(ERROR_ACCESS_DENIED);
  // Zero bytes means up to the section's end. With size 100000 and offset 65536, zero maps 34464
  // bytes, while a request for 40000 fails.
  ULONGLONG bytes = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : m->size - offset;
  if (bytes > m->size - offset) return Fail(ERROR_ACCESS_DENIED);
  void* p = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ, MAP_SHARED, m->fd, static_cast<off_t>(offset));
  if (p == MAP_FAILED) return Fail(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ErrnoToWin(errno));
  // A view that cannot be recorded is unmapped again, so no mapping is left that UnmapViewOfFile
  // could not find.
  try {
    std::lock_guard<std::mutex> lock(g_viewLock);
    Views()[reinterpret_cast<uintptr_t>(p)] = static_cast<size_t>(bytes);
  } catch (...) {
    ::munmap(p, static_cast<size_t>(bytes));
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  SetLastError(0);
  return p;
}

ZWINAPI BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(g_viewLock);
    auto& views = Views();
    auto it = views.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    // Only a base address MapViewOfFile returned matches; an address inside a view fails.
    if (it == views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // The record goes under the lock and munmap runs after it, so two calls with the same base
    // unmap it at most once.
    views.erase(it);
  }
  ::munmap(const_cast<void*>(lpBaseAddress), length);
  SetLastError(0);
  return TRUE;
}
