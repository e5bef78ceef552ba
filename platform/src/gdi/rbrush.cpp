// The driver's realisation of brushes (BRUSHOBJ_pvAllocRbrush,
// BRUSHOBJ_pvGetRbrush) and the function table of the driver behind each
// device, through which the engine calls back into the driver.
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gdi/brush.h"
#include "gdi/drvobj.h"
#include "gdi/pixels.h"
#include "internal/alloc.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objcalls.h"
#include "zwin/gdi/objects.h"

namespace zwin_gdi {
namespace {

// Size of each device's function table. Entries with an index at or above it are dropped by
// SetDeviceDriver and never returned by DeviceDriverFunction.
constexpr ULONG kMaxIndex = 128;

// Guards both maps. Drivers() and Bindings() must be called with it held.
std::mutex g_lock;
std::unordered_map<const void*, std::vector<PFN>>* g_drivers;
std::unordered_map<const void*, BrushBinding>* g_bindings;

// Creates the map on first use and never frees it.
std::unordered_map<const void*, std::vector<PFN>>& Drivers() {
  if (!g_drivers) g_drivers = new std::unordered_map<const void*, std::vector<PFN>>();
  return *g_drivers;
}

std::unordered_map<const void*, BrushBinding>& Bindings() {
  if (!g_bindings) g_bindings = new std::unordered_map<const void*, BrushBinding>();
  return *g_bindings;
}

PVOID Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// A locked pattern surface for DrvRealizeBrush, with what must be undone.
struct PatternArg {
  SURFOBJ* so = nullptr;
  HSURF own = nullptr;  // a bitmap made for the call (hatches)
  XLATEOBJ* ownXlate = nullptr;

  // Unlocks the surface before deleting the bitmap it locks. Every return of BRUSHOBJ_pvGetRbrush
  // after this object is made passes through here.
  ~PatternArg() {
    if (so) EngUnlockSurface(so);
    if (own) EngDeleteSurface(own);
    if (ownXlate) zwin::gdi::DeleteXlate(ownXlate);
  }
};

}  // namespace

// Creates an empty binding on first use, and returns null only for an unknown brush. The pointer
// is still used after the lock is released; unordered_map keeps an element's address until that
// element is erased.
BrushBinding* BindingOf(const BRUSHOBJ* bo) {
  if (!BrushOf(bo)) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  return &Bindings()[bo];
}

}  // namespace zwin_gdi

using namespace zwin_gdi;

ZWINAPI PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  Brush* b = BrushOf(pbo);
  if (!b || cj == 0) return Fail(ERROR_INVALID_PARAMETER);
  if (AllocRbrushFails()) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  void* block = zwin_internal::Allocate(cj);
  if (!block) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  // The driver receives a zero-filled block.
  std::memset(block, 0, cj);
  // A new block replaces any earlier realisation. pvRbrush is cleared first when it points at the
  // block being freed.
  if (b->realization) {
    if (b->bo.pvRbrush == b->realization) b->bo.pvRbrush = nullptr;
    zwin_internal::Free(b->realization);
  }
  b->realization = block;
  return block;
}

ZWINAPI PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  Brush* b = BrushOf(pbo);
  if (!b) return Fail(ERROR_INVALID_PARAMETER);
  // An existing realisation is returned without calling the driver again.
  if (pbo->pvRbrush) return pbo->pvRbrush;
  // A solid colour needs no realisation.
  if (pbo->iSolidColor != 0xFFFFFFFFu) return Fail(ERROR_INVALID_PARAMETER);
  BrushBinding* binding = BindingOf(pbo);
  SURFOBJ* target = binding ? binding->target : nullptr;
  if (!target) return Fail(ERROR_INVALID_PARAMETER);
  // Needs an earlier BindBrush to a target surface, whose device's driver table must hold
  // DrvRealizeBrush.
  auto realize = DriverFunction<PFN_DrvRealizeBrush>(target->hdev, INDEX_DrvRealizeBrush);
  if (!realize) return Fail(ERROR_NOT_SUPPORTED);

  PatternArg pattern;
  XLATEOBJ* xlo = b->xlo;
  // HS_DDI_MAX tells the driver that the brush is not a hatch.
  ULONG hatch = HS_DDI_MAX;
  if (b->kind == BrushKind::Hatch) {
    hatch = b->hatch;
    const BYTE* rows = HatchRows(b->hatch);
    // The hatch as GDI hands it over: an 8 x 8 one-bit pattern, bit 1 the line.
    BYTE bits[8][4] = {};
    // An unknown hatch gives an empty pattern.
    for (int y = 0; y < 8; ++y) bits[y][0] = rows ? rows[y] : 0;
    HBITMAP hbm = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
    if (!hbm) return nullptr;
    pattern.own = reinterpret_cast<HSURF>(hbm);
    pattern.so = EngLockSurface(pattern.own);
    if (!pattern.so) return nullptr;
    // Only the first byte of each row is copied, since an 8-pixel row at one bit per pixel fits in
    // one byte.
    for (int y = 0; y < 8; ++y)
      std::memcpy(static_cast<BYTE*>(pattern.so->pvScan0) + y * pattern.so->lDelta, bits[y], 1);
  } else {
    pattern.so = EngLockSurface(b->pattern);
    if (!pattern.so) return nullptr;
  }
  // The driver reads an indexed pattern's table without looking for null.
  if (IsIndexed(pattern.so->iBitmapFormat) && (!xlo || !xlo->pulXlate || xlo->cEntries == 0)) {
    // Builds an identity table, one entry per possible index: a 4-bit pattern gets 16.
    ULONG entries = 1u << FormatBits(pattern.so->iBitmapFormat);
    std::vector<ULONG> identity(entries);
    for (ULONG i = 0; i < entries; ++i) identity[i] = i;
    pattern.ownXlate = zwin::gdi::CreateTableXlate(identity.data(), entries);
    if (!pattern.ownXlate) return nullptr;
    xlo = pattern.ownXlate;
  }
  // Counted before the call, so a failed realisation still counts.
  binding->realizeCalls++;
  BOOL ok = realize(pbo, target, pattern.so, nullptr, xlo, hatch);
  if (!ok) return nullptr;
  // A pvRbrush set by the driver is kept. Otherwise the block the driver allocated through
  // BRUSHOBJ_pvAllocRbrush becomes pvRbrush.
  if (!pbo->pvRbrush && b->realization) pbo->pvRbrush = b->realization;
  return pbo->pvRbrush;
}

namespace zwin::gdi {

// Null functions removes the device's table. Otherwise a fresh table replaces any earlier one, and
// a later duplicate of an index overrides an earlier entry.
ZWIN_CXX bool SetDeviceDriver(HDEV hdev, const DRVFN* functions, ULONG count) {
  if (!hdev) return false;
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  if (!functions) {
    zwin_gdi::Drivers().erase(hdev);
    return true;
  }
  std::vector<PFN> table(zwin_gdi::kMaxIndex, nullptr);
  for (ULONG i = 0; i < count; ++i)
    if (functions[i].iFunc < zwin_gdi::kMaxIndex) table[functions[i].iFunc] = functions[i].pfn;
  zwin_gdi::Drivers()[hdev] = std::move(table);
  return true;
}

ZWIN_CXX PFN DeviceDriverFunction(HDEV hdev, ULONG index) {
  std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
  auto it = zwin_gdi::Drivers().find(hdev);
  if (it == zwin_gdi::Drivers().end() || index >= it->second.size()) return nullptr;
  return it->second[index];
}

ZWIN_CXX bool BindBrush(BRUSHOBJ* pbo, SURFOBJ* target) {
  BrushBinding* binding = BindingOf(pbo);
  if (!binding) return false;
  binding->target = target;
  return true;
}

ZWIN_CXX void ReleaseBrush(BRUSHOBJ* pbo) {
  if (!pbo) return;
  {
    std::lock_guard<std::mutex> lock(zwin_gdi::g_lock);
    // The binding is dropped before the brush is deleted, so BindingOf cannot find it afterwards.
    zwin_gdi::Bindings().erase(pbo);
  }
  DeleteBrush(pbo);
}

ZWIN_CXX ULONG BrushRealizeCount(BRUSHOBJ* pbo) {
  BrushBinding* binding = BindingOf(pbo);
  return binding ? binding->realizeCalls : 0;
}

// An R2 mix minus one is a 4-bit truth table indexed by pen << 1 | dest. ROP3 bit i has the
// pattern at bit 2 and the destination at bit 0, so it copies that table entry. R2_COPYPEN (13)
// gives table 12, binary 1100, and so 0xF0. Out-of-range mixes fall back to R2_COPYPEN.
ZWIN_CXX BYTE Rop3OfMix(ULONG rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
  ULONG table = rop2 - 1;  // bit (pen << 1 | destination) is the result
  BYTE rop3 = 0;
  for (unsigned i = 0; i < 8; ++i) {
    unsigned pen = (i >> 2) & 1u, dst = i & 1u;
    if ((table >> ((pen << 1) | dst)) & 1u) rop3 = static_cast<BYTE>(rop3 | (1u << i));
  }
  return rop3;
}

}  // namespace zwin::gdi
