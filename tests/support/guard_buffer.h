// A buffer whose last byte touches a page that can be neither read nor
// written: any access past its end faults at once, in every build, also
// where the sanitizer cannot see (memory handed across a library).
// Header only, so fuzz targets can use it without the test libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zwin/files.h"
#include "zwin/kernel.h"

namespace zelm_test {

class GuardBuffer {
 public:
  // size bytes (0 allowed: the first byte is already the guard), filled with
  // fill.
  explicit GuardBuffer(size_t size, unsigned char fill = 0) : size_(size) {
    // A step every page size divides, so the guard lands on a page boundary
    // whatever the system's pages are.
    constexpr size_t kStep = 65536;
    const size_t body = (size + kStep - 1) / kStep * kStep;
    const size_t total = (body ? body : kStep) + kStep;
    for (int attempt = 0; attempt < 16 && !guard_; ++attempt) {
      // Find a free range, then place the two regions in it.
      void* probe = VirtualAlloc(nullptr, total, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
      if (!probe) break;
      VirtualFree(probe, 0, MEM_RELEASE);
      auto* base = static_cast<unsigned char*>(probe);
      const size_t bodyBytes = total - kStep;
      void* rw = VirtualAlloc(base, bodyBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
      void* guard = rw ? VirtualAlloc(base + bodyBytes, kStep, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS) : nullptr;
      if (rw && guard) {
        body_ = rw;
        guard_ = guard;
        data_ = base + bodyBytes - size;
      } else if (rw) {
        VirtualFree(rw, 0, MEM_RELEASE);
      }
    }
    if (!guard_) std::abort();
    if (size) std::memset(data_, fill, size);
  }
  GuardBuffer(const void* bytes, size_t size) : GuardBuffer(size) {
    if (size) std::memcpy(data_, bytes, size);
  }
  ~GuardBuffer() {
    VirtualFree(body_, 0, MEM_RELEASE);
    VirtualFree(guard_, 0, MEM_RELEASE);
  }
  GuardBuffer(const GuardBuffer&) = delete;
  GuardBuffer& operator=(const GuardBuffer&) = delete;

  unsigned char* data() { return data_; }
  size_t size() const { return size_; }
  template <typename T>
  T* as() {
    return reinterpret_cast<T*>(data_);
  }

 private:
  size_t size_ = 0;
  unsigned char* data_ = nullptr;
  void* body_ = nullptr;
  void* guard_ = nullptr;
};

}  // namespace zelm_test
