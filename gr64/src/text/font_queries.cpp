// GDI's font questions: the device has no fonts of its own.
#include "entry/ddi_entries.h"
#include "pdev.h"
#include "zwin/errors.h"

namespace {

// An empty kerning-pair list: one all-zero pair.
const FD_KERNINGPAIR kNoKerningPairs[1] = {{0, 0, 0}};

}  // namespace

extern "C" ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

extern "C" PIFIMETRICS DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR* pid) {
  if (pid != nullptr) *pid = 0;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

extern "C" PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG iMode, ULONG_PTR* pid) {
  if (pid != nullptr) *pid = 0;
  if (GrCheckPdev(reinterpret_cast<GrPdev*>(dhpdev))) {
    if (iMode == QFT_KERNPAIRS) return const_cast<FD_KERNINGPAIR*>(kNoKerningPairs);
    if (iMode == QFT_GLYPHSET) return nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

extern "C" LONG DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return static_cast<LONG>(FD_ERROR);
}

extern "C" BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH*, PVOID, ULONG cGlyphs) {
  auto* device = reinterpret_cast<GrPdev*>(dhpdev);
  if (!GrCheckPdev(device)) return FALSE;
  if (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (cGlyphs == 0) return TRUE;
  // No face number names a device font: the table is never filled.
  LONG face = pfo != nullptr ? static_cast<LONG>(pfo->iFace) : 0;
  if (face <= 0 || face > device->deviceFontCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return FALSE;
}
