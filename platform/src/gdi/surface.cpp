// Surfaces: engine bitmaps with real bits, device surfaces without, their
// association with GDI's device, locking and erasing.
#include <cstring>

#include "gdi/colour.h"
#include "gdi/faults.h"
#include "gdi/pixels.h"
#include "gdi/records.h"
#include "internal/alloc.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"
#include "zwin/gdi/page_pictures.h"

using namespace zwin_gdi;
using zwin::test::EngCall;

namespace {

// Bits nobody asked to be zeroed start as this byte, so that a reader that
// assumes zeros shows up.
constexpr int kNoZeroFill = 0xCD;

// The record starts all zeros: no locks, not deleted, no ownBits and no palette. Null when
// Allocate fails.
Surface* NewSurface() {
  auto* s = static_cast<Surface*>(zwin_internal::Allocate(sizeof(Surface)));
  if (s) std::memset(s, 0, sizeof(*s));
  return s;
}

// Registers a new surface under a fresh handle; frees it on failure.
HSURF Publish(Surface* s) {
  void* h = NewHandle(Kind::Surface, s);
  if (!h) {
    zwin_internal::Free(s->ownBits);
    zwin_internal::Free(s);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The SURFOBJ joins the live table only once its handle exists, so SurfaceOf refuses it until it
  // is published.
  s->so.hsurf = static_cast<HSURF>(h);
  s->so.iUniq = NextUniq();
  AddObject(&s->so, Kind::Surface);
  g_liveSurfaces++;
  return static_cast<HSURF>(h);
}

}  // namespace

ZWINAPI HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  ULONG bpp = FormatBits(iFormat);
  if (!bpp || sizl.cx <= 0 || sizl.cy <= 0 || lWidth < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // With lWidth 0, rows are padded to 32 bits. For example, 24 bits per pixel and cx 10 give
  // (240+31)/32*4 = 32 bytes. An explicit lWidth below the packed row size is refused, and the
  // total must fit cjBits.
  ULONGLONG minimum = RowBytes(iFormat, sizl.cx);
  ULONGLONG aligned = (static_cast<ULONGLONG>(sizl.cx) * bpp + 31) / 32 * 4;
  ULONGLONG width = lWidth == 0 ? aligned : static_cast<ULONGLONG>(lWidth);
  ULONGLONG bytes = width * static_cast<ULONGLONG>(sizl.cy);
  if (width < minimum || width > 0x7FFFFFFFull || bytes > 0xFFFFFFFFull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An injected failure is reported as out of memory before anything is allocated.
  if (CallFails(EngCall::CreateBitmap, bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Surface* s = NewSurface();
  if (!s) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BYTE* bits = static_cast<BYTE*>(pvBits);
  if (!bits) {
    // Only engine-allocated bits are filled. Bits the caller supplies are neither cleared nor
    // freed.
    s->ownBits = zwin_internal::Allocate(static_cast<size_t>(bytes));
    if (!s->ownBits) {
      zwin_internal::Free(s);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    bits = static_cast<BYTE*>(s->ownBits);
    std::memset(bits, (fl & BMF_NOZEROINIT) ? kNoZeroFill : 0, static_cast<size_t>(bytes));
  }
  SURFOBJ& so = s->so;
  so.sizlBitmap = sizl;
  so.cjBits = static_cast<ULONG>(bytes);
  so.pvBits = bits;
  if (fl & BMF_TOPDOWN) {
    so.pvScan0 = bits;
    so.lDelta = static_cast<LONG>(width);
  } else {
    // For a bottom-up bitmap, scan0 is the last row of memory and lDelta is negative. For example,
    // width 32 and cy 4 give bits+96 and -32.
    so.pvScan0 = bits + width * static_cast<ULONGLONG>(sizl.cy - 1);
    so.lDelta = -static_cast<LONG>(width);
  }
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  // Keeps the low 16 bits of fl and adds BMF_USERMEM when the caller gave the bits.
  so.fjBitmap = static_cast<USHORT>((fl & 0xFFFFu) | (pvBits ? BMF_USERMEM : 0));
  return reinterpret_cast<HBITMAP>(Publish(s));
}

// A device surface has no bits, so EngEraseSurface answers ERROR_NOT_SUPPORTED for it.
ZWINAPI HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (!FormatBits(iFormatCompat) || sizl.cx <= 0 || sizl.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Surface* s = NewSurface();
  if (!s) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  s->so.dhsurf = dhsurf;
  s->so.sizlBitmap = sizl;
  s->so.iBitmapFormat = iFormatCompat;
  s->so.iType = STYPE_DEVICE;
  return Publish(s);
}

ZWINAPI BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  // An injected failure is checked before the handles, so it fails even for valid ones.
  if (CallFails(EngCall::AssociateSurface)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  Surface* s = SurfaceOfHandle(hsurf);
  Device* dev = DeviceOfHandle(hdev);
  if (!s || !dev) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  s->so.hdev = hdev;
  // The surface takes the device's dhpdev as it stands now; a later change to the device record is
  // not copied.
  s->so.dhpdev = dev->dhpdev;
  s->hooks = flHooks;
  return TRUE;
}

ZWINAPI BOOL EngMarkBandingSurface(HSURF hsurf) {
  Surface* s = SurfaceOfHandle(hsurf);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  s->banding = true;
  return TRUE;
}

ZWINAPI SURFOBJ* EngLockSurface(HSURF hsurf) {
  if (CallFails(EngCall::LockSurface)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Surface* s = SurfaceOfHandle(hsurf);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Every lock counts, and each lock gives the surface a new uniqueness number.
  ++s->locks;
  s->so.iUniq = NextUniq();
  return &s->so;
}

ZWINAPI void EngUnlockSurface(SURFOBJ* pso) {
  Surface* s = SurfaceOf(pso);
  if (!s || s->locks == 0) return;
  // Unknown or unlocked surfaces are ignored. The last unlock of a deleted surface frees it.
  if (--s->locks == 0 && s->deleted) FreeSurface(s);
}

ZWINAPI BOOL EngDeleteSurface(HSURF hsurf) {
  Surface* s = SurfaceOfHandle(hsurf);
  // The handle goes at once, so later lookups fail even while locks keep the record alive.
  if (!s || !DropHandle(hsurf, Kind::Surface)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (s->locks == 0)
    FreeSurface(s);
  else
    s->deleted = true;
  return TRUE;
}

ZWINAPI BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  Bits b;
  if (!prcl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!BitsOf(pso, &b)) {
    SetLastError(pso && pso->iType == STYPE_DEVICE ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A reversed rectangle is put in order and then clipped to the surface. For example,
  // {50,10,20,5} becomes left 20, right 50, top 5, bottom 10.
  LONG left = prcl->left < prcl->right ? prcl->left : prcl->right;
  LONG right = prcl->left < prcl->right ? prcl->right : prcl->left;
  LONG top = prcl->top < prcl->bottom ? prcl->top : prcl->bottom;
  LONG bottom = prcl->top < prcl->bottom ? prcl->bottom : prcl->top;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > b.cx) right = b.cx;
  if (bottom > b.cy) bottom = b.cy;
  // The colour is cut to the bits one pixel holds.
  for (LONG y = top; y < bottom; ++y) FillRow(b, left, y, right - left, iColor & b.valueMask);
  Touched(pso);
  return TRUE;
}

namespace zwin::gdi {

ZWIN_CXX bool SetSurfacePalette(HSURF hsurf, HPALETTE hpal) {
  Surface* s = SurfaceOfHandle(hsurf);
  if (!s || (hpal && !PaletteOfHandle(hpal))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // A null hpal clears the surface's own palette.
  s->ownPalette = hpal;
  return true;
}

ZWIN_CXX bool GetSurfaceState(HSURF hsurf, SurfaceState* state) {
  Surface* s = SurfaceOfHandle(hsurf);
  if (!s || !state) return false;
  state->hdev = s->so.hdev;
  state->hooks = s->hooks;
  state->banding = s->banding;
  state->locks = s->locks;
  return true;
}

ZWIN_CXX bool GetSurfacePixel(const SURFOBJ* pso, LONG x, LONG y, ULONG* value) {
  Bits b;
  if (!BitsOf(pso, &b) || x < 0 || y < 0 || x >= b.cx || y >= b.cy || !value) return false;
  ReadRow(b, x, y, 1, value);
  return true;
}

ZWIN_CXX bool SurfaceColourOf(const SURFOBJ* pso, ULONG value, uint32_t* rgb) {
  Bits b;
  if (!BitsOf(pso, &b) || !rgb) return false;
  ColourSpace cs;
  SurfaceSpace(pso, &cs);
  value &= b.valueMask;
  *rgb = cs.mode == 0 ? (value * 255 / b.valueMask) * 0x010101u : DecodeColour(cs, value);
  return true;
}

ZWIN_CXX bool ReadSurfaceRgb(const SURFOBJ* pso, std::vector<uint32_t>* rgb) {
  Bits b;
  if (!BitsOf(pso, &b) || !rgb) return false;
  ColourSpace cs;
  SurfaceSpace(pso, &cs);
  ULONG top = b.valueMask;
  std::vector<ULONG> row(static_cast<size_t>(b.cx));
  // Packed as cx*cy values, with row y starting at y*cx.
  rgb->resize(static_cast<size_t>(b.cx) * static_cast<size_t>(b.cy));
  for (LONG y = 0; y < b.cy; ++y) {
    ReadRow(b, 0, y, b.cx, row.data());
    uint32_t* out = rgb->data() + static_cast<size_t>(y) * static_cast<size_t>(b.cx);
    for (LONG x = 0; x < b.cx; ++x) {
      if (cs.mode == 0)
        out[x] = (row[x] * 255 / top) * 0x010101u;
      else
        out[x] = DecodeColour(cs, row[x]);
    }
  }
  return true;
}

}  // namespace zwin::gdi
