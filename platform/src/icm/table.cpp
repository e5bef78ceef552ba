/*
 * Keeps the process-wide registry that turns colour profile and transform records into handle
 * values and back. One mutex guards a shared counter and two maps of shared_ptr records. Add
 * issues each new value from the counter. Find hands back a shared copy, so a caller keeps its
 * record alive even if the handle is removed meanwhile. Remove takes the record out and lets it
 * die after the lock is dropped. Context supplies the one LittleCMS context, with its error log
 * silenced, and the test hooks report how many records are open.
 */
#include <cstdint>
#include <unordered_map>

#include "icm/icm_internal.h"
#include "internal/alloc.h"
#include "zwin/kernel.h"

namespace zwin_icm {
namespace {

// kFirstHandle is shifted left by 32 bits, which only fits a 64-bit uintptr_t.
static_assert(sizeof(uintptr_t) == 8, "colour handles live above 4 GB");

// Far above the kernel and GDI tables, which count up from small numbers.
constexpr uintptr_t kFirstHandle = uintptr_t{0x1C3} << 32;

// Profiles and transforms draw from the one counter, so a value can name a profile or a transform
// but never both.
struct Table {
  std::mutex lock;
  uintptr_t next = kFirstHandle;
  std::unordered_map<uintptr_t, std::shared_ptr<ColorProfile>> profiles;
  std::unordered_map<uintptr_t, std::shared_ptr<ColorTransform>> transforms;
};

Table& TheTable() {
  static Table* table = new Table();  // never freed: handles may outlive static destructors
  return *table;
}

uintptr_t Key(HANDLE h) { return reinterpret_cast<uintptr_t>(h); }

template <typename T>
HANDLE Add(std::unordered_map<uintptr_t, std::shared_ptr<T>> Table::*map, std::shared_ptr<T> object) {
  // A refused allocation consumes no value from the counter.
  if (!object || !zwin_internal::AllocationAllowed()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  uintptr_t value = t.next;
  // The step of 4 keeps values multiples of 4: kFirstHandle, then kFirstHandle + 4, and so on,
  // never reused.
  t.next += 4;
  (t.*map).emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

template <typename T>
std::shared_ptr<T> Find(std::unordered_map<uintptr_t, std::shared_ptr<T>> Table::*map, HANDLE h) {
  Table& t = TheTable();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = (t.*map).find(Key(h));
    // Copying the shared_ptr while locked keeps the record alive after a concurrent Remove.
    if (it != (t.*map).end()) return it->second;
  }
  // A profile handle looked up among transforms, or the reverse, fails here too.
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

template <typename T>
bool Remove(std::unordered_map<uintptr_t, std::shared_ptr<T>> Table::*map, HANDLE h) {
  std::shared_ptr<T> gone;  // released after the lock: closing may reach other tables
  Table& t = TheTable();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = (t.*map).find(Key(h));
    if (it != (t.*map).end()) {
      // The record's destructor runs when gone leaves scope on return, outside the lock.
      gone = std::move(it->second);
      (t.*map).erase(it);
    }
  }
  if (!gone) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

// Discards every LittleCMS error message.
void Silent(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

ColorProfile::~ColorProfile() {
  if (cms) cmsCloseProfile(cms);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

ColorTransform::~ColorTransform() {
  if (cms) cmsDeleteTransform(cms);
}

cmsContext Context() {
  // Built once on first call; it stays null for good if creation failed, which is why
  // CreateColorTransformW checks it.
  static cmsContext context = [] {
    cmsContext c = cmsCreateContext(nullptr, nullptr);
    if (c) cmsSetLogErrorHandlerTHR(c, Silent);
    return c;
  }();
  return context;
}

HPROFILE AddProfile(std::shared_ptr<ColorProfile> profile) { return Add(&Table::profiles, std::move(profile)); }
std::shared_ptr<ColorProfile> FindProfile(HPROFILE h) { return Find(&Table::profiles, h); }
bool RemoveProfile(HPROFILE h) { return Remove(&Table::profiles, h); }
HTRANSFORM AddTransform(std::shared_ptr<ColorTransform> transform) {
  return Add(&Table::transforms, std::move(transform));
}
std::shared_ptr<ColorTransform> FindTransform(HTRANSFORM h) { return Find(&Table::transforms, h); }
bool RemoveTransform(HTRANSFORM h) { return Remove(&Table::transforms, h); }

int ProfileCount() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return static_cast<int>(t.profiles.size());
}

int TransformCount() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  return static_cast<int>(t.transforms.size());
}

}  // namespace zwin_icm

namespace zwin::test {

int OpenColorProfileCount() { return zwin_icm::ProfileCount(); }
int OpenColorTransformCount() { return zwin_icm::TransformCount(); }

}  // namespace zwin::test
