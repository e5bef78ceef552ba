// Tables of the engine's handles and live objects.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "gdi/records.h"
#include "internal/alloc.h"
#include "zwin/gdi/descriptions.h"

namespace zwin_gdi {
namespace {

// The kind stops a handle of one kind from being looked up as another.
struct HandleEntry {
  Kind kind;
  void* object;
};

// Guards both tables and g_nextHandle. Handles() and Objects() are only called while it is held.
std::mutex g_lock;
// Never freed: engine objects may outlive static destructors.
std::unordered_map<uintptr_t, HandleEntry>* g_handles;
std::unordered_map<uintptr_t, Kind>* g_objects;
// Each new handle takes this counter's value, and the counter then moves on by 4. Dropped values
// are not given back.
uintptr_t g_nextHandle = 0x00E60000;
std::atomic<ULONG> g_uniq{0};

std::unordered_map<uintptr_t, HandleEntry>& Handles() {
  if (!g_handles) g_handles = new std::unordered_map<uintptr_t, HandleEntry>();
  return *g_handles;
}

std::unordered_map<uintptr_t, Kind>& Objects() {
  if (!g_objects) g_objects = new std::unordered_map<uintptr_t, Kind>();
  return *g_objects;
}

uintptr_t Key(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

// Returns null before taking a value when zwin_internal::AllocationAllowed refuses; Publish
// reports that as out of memory.
void* NewHandle(Kind kind, void* object) {
  if (!zwin_internal::AllocationAllowed()) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  Handles().emplace(value, HandleEntry{kind, object});
  return reinterpret_cast<void*>(value);
}

// Null for an unknown handle or for a handle of another kind.
void* FindHandle(const void* handle, Kind kind) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Handles().find(Key(handle));
  if (it == Handles().end() || it->second.kind != kind) return nullptr;
  return it->second.object;
}

// Only removes the table entry; the object it named is not freed here.
bool DropHandle(const void* handle, Kind kind) {
  if (!handle) return false;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Handles().find(Key(handle));
  if (it == Handles().end() || it->second.kind != kind) return false;
  Handles().erase(it);
  return true;
}

void AddObject(const void* address, Kind kind) {
  std::lock_guard<std::mutex> lock(g_lock);
  // An address already present just has its kind overwritten.
  Objects()[Key(address)] = kind;
}

void RemoveObject(const void* address) {
  std::lock_guard<std::mutex> lock(g_lock);
  Objects().erase(Key(address));
}

bool IsObject(const void* address, Kind kind) {
  if (!address) return false;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Objects().find(Key(address));
  return it != Objects().end() && it->second == kind;
}

// Zero is skipped when the counter wraps. For example, a counter of 0xFFFFFFFF yields 0 on the
// first step, so a second step gives 1.
ULONG NextUniq() {
  ULONG v = g_uniq.fetch_add(1, std::memory_order_relaxed) + 1;
  if (v == 0) v = g_uniq.fetch_add(1, std::memory_order_relaxed) + 1;
  return v;
}

// The cast is valid because the SURFOBJ is the first member of Surface, and only addresses in the
// live table get this far.
Surface* SurfaceOf(const SURFOBJ* so) {
  return IsObject(so, Kind::Surface) ? reinterpret_cast<Surface*>(const_cast<SURFOBJ*>(so)) : nullptr;
}

Surface* SurfaceOfHandle(const void* hsurf) { return static_cast<Surface*>(FindHandle(hsurf, Kind::Surface)); }
Palette* PaletteOfHandle(const void* hpal) { return static_cast<Palette*>(FindHandle(hpal, Kind::Palette)); }
Device* DeviceOfHandle(const void* hdev) { return static_cast<Device*>(FindHandle(hdev, Kind::Device)); }

Xlate* XlateOf(const XLATEOBJ* xo) {
  return IsObject(xo, Kind::Xlate) ? reinterpret_cast<Xlate*>(const_cast<XLATEOBJ*>(xo)) : nullptr;
}

Clip* ClipOf(const CLIPOBJ* co) {
  return IsObject(co, Kind::Clip) ? reinterpret_cast<Clip*>(const_cast<CLIPOBJ*>(co)) : nullptr;
}

Brush* BrushOf(const BRUSHOBJ* bo) {
  return IsObject(bo, Kind::Brush) ? reinterpret_cast<Brush*>(const_cast<BRUSHOBJ*>(bo)) : nullptr;
}

std::atomic<ULONG> g_liveSurfaces{0};

// The record leaves the live table before its memory goes, so SurfaceOf on a stale pointer then
// returns null. ownBits is null for a caller's bits, so those are not freed here.
void FreeSurface(Surface* s) {
  g_liveSurfaces--;
  RemoveObject(&s->so);
  zwin_internal::Free(s->ownBits);
  zwin_internal::Free(s);
}

// A driver's own SURFOBJ keeps its iUniq; only the engine's surfaces are renumbered.
void Touched(SURFOBJ* so) {
  if (SurfaceOf(so)) so->iUniq = NextUniq();
}

}  // namespace zwin_gdi

namespace zwin::test {
ZWIN_CXX ULONG LiveSurfaceCount() { return zwin_gdi::g_liveSurfaces.load(); }
}  // namespace zwin::test
