// Transform objects.
#include "gdi/drvobj.h"
#include "zwin/errors.h"
#include "zwin/gdi/objcalls.h"

namespace zwin_gdi {

Xform* XformOf(const XFORMOBJ* xo) { return static_cast<Xform*>(RecordOf(xo, ObjKind::Xform)); }

// A null XFORMOBJ reads as the identity; a record that is missing or marked failing gives false
// and leaves *m untouched.
bool ReadXform(const XFORMOBJ* xo, XFORML* m) {
  if (!xo) {
    *m = zwin::gdi::IdentityXform();
    return true;
  }
  Xform* x = XformOf(xo);
  if (!x || x->failing) return false;
  *m = x->m;
  return true;
}

}  // namespace zwin_gdi

using namespace zwin_gdi;

// With a unit diagonal and no cross terms, the matrix is GX_IDENTITY at zero offset and GX_OFFSET
// otherwise. With only cross terms absent it is GX_SCALE, so a diagonal of 2 and 1 gives GX_SCALE;
// anything else is GX_GENERAL.
ZWINAPI ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  Xform* x = XformOf(pxo);
  if (!x || x->failing) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return DDI_ERROR;
  }
  const XFORML& m = x->m;
  if (pxform) *pxform = m;
  bool unit = m.eM11 == 1.0f && m.eM22 == 1.0f && m.eM12 == 0.0f && m.eM21 == 0.0f;
  if (unit) return m.eDx == 0.0f && m.eDy == 0.0f ? GX_IDENTITY : GX_OFFSET;
  return m.eM12 == 0.0f && m.eM21 == 0.0f ? GX_SCALE : GX_GENERAL;
}

namespace zwin::gdi {

// Returns null when MayAllocate refuses. A failing object makes every later read of it fail.
ZWIN_CXX XFORMOBJ* CreateXform(const XFORML& m, bool failing) {
  if (!MayAllocate()) return nullptr;
  Xform* x = new Xform{};
  x->m = m;
  x->failing = failing;
  Register(&x->xo, ObjKind::Xform, x);
  return &x->xo;
}

ZWIN_CXX void DeleteXform(XFORMOBJ* pxo) {
  Xform* x = XformOf(pxo);
  if (!x) return;
  Unregister(&x->xo);
  delete x;
}

}  // namespace zwin::gdi
