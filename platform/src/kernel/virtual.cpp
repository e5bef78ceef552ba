// VirtualAlloc / VirtualFree: page-granular regions, optionally at an
// address the caller picks. A region is reserved and committed at once;
// an address already in use answers ERROR_INVALID_ADDRESS.
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "internal/alloc.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

namespace {

// Guards g_regions. VirtualAlloc takes it only after mmap has succeeded, so mapping runs unlocked.
std::mutex g_lock;
// Base -> size of the regions this process holds.
std::map<uintptr_t, size_t>* g_regions = nullptr;

// Falls back to 4096 when sysconf gives no positive size.
size_t PageSize() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

size_t RoundUp(size_t bytes) {
  const size_t page = PageSize();
  // With 4096-byte pages, 5000 bytes gives (5000 + 4095) / 4096 = 2 pages, or 8192 bytes.
  return (bytes + page - 1) / page * page;
}

}  // namespace

ZWINAPI LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  // Only the three listed protections are accepted, and at least one of commit or reserve must be
  // asked for.
  if (dwSize == 0 || (flAllocationType & (MEM_COMMIT | MEM_RESERVE)) == 0 ||
      (flProtect != PAGE_READWRITE && flProtect != PAGE_READONLY && flProtect != PAGE_NOACCESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!zwin_internal::AllocationAllowed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const size_t bytes = RoundUp(dwSize);
  const int protect = flProtect == PAGE_READWRITE ? PROT_READ | PROT_WRITE : flProtect == PAGE_READONLY ? PROT_READ : PROT_NONE;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
  if (lpAddress) {
    if (reinterpret_cast<uintptr_t>(lpAddress) % PageSize() != 0) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    // MAP_FIXED_NOREPLACE makes mmap fail rather than replace a mapping already at that address.
    flags |= MAP_FIXED_NOREPLACE;
  }
  void* base = mmap(lpAddress, bytes, protect, flags, -1, 0);
  if (base == MAP_FAILED || (lpAddress && base != lpAddress)) {
    // Old kernels ignore the no-replace flag and place the region elsewhere.
    if (base != MAP_FAILED) munmap(base, bytes);
    SetLastError(lpAddress ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  // The map is created on first use and never freed.
  if (!g_regions) g_regions = new std::map<uintptr_t, size_t>();
  (*g_regions)[reinterpret_cast<uintptr_t>(base)] = bytes;
  return base;
}

ZWINAPI BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  std::lock_guard<std::mutex> hold(g_lock);
  const uintptr_t key = reinterpret_cast<uintptr_t>(lpAddress);
  // Only a base recorded by VirtualAlloc is accepted. The address is checked before the flags, so
  // an unknown address reports ERROR_INVALID_ADDRESS even when the flags are wrong too.
  if (!g_regions || g_regions->find(key) == g_regions->end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  if (dwFreeType != MEM_RELEASE || dwSize != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Unmaps the whole rounded size that was recorded, never a part of it.
  munmap(lpAddress, (*g_regions)[key]);
  g_regions->erase(key);
  return TRUE;
}
