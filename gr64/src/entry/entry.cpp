// The library's exported entry points: process attach and detach, the
// driver information query, and the function table GDI binds.
#include "entry/ddi_entries.h"

#include "model/mdl_cache.h"
#include "services/process_locks.h"
#include "settings/context.h"
#include "zwin/errors.h"

// Provides the module-level entry points. DllMain sets up and tears down process-wide state,
// DrvQueryDriverInfo reports that the driver runs in user mode, and DrvEnableDriver validates the
// engine and hands GDI the 30-row DdiFunctionTable. The locks that DllMain initialises on attach
// are the last thing released on detach, after the model cache and the parked contexts.
// DrvEnableDriver may run again for each device, so it re-initialises only the locks that are not
// yet set up.
HMODULE g_grModule = nullptr;

// Casts through void* to turn each function's own pointer type into the generic PFN that DRVFN
// holds.
#define GR_ROW(index, function) {index, reinterpret_cast<PFN>(reinterpret_cast<void*>(&function))}

// Each row carries its own INDEX_ value, so GDI binds by index and not by position; a function
// added here must also raise GR_DDI_FUNCTION_COUNT.
const DRVFN DdiFunctionTable[GR_DDI_FUNCTION_COUNT] = {
    GR_ROW(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    GR_ROW(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    GR_ROW(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    GR_ROW(INDEX_DrvResetPDEV, DrvResetPDEV),
    GR_ROW(INDEX_DrvEnableSurface, DrvEnableSurface),
    GR_ROW(INDEX_DrvDisableSurface, DrvDisableSurface),
    GR_ROW(INDEX_DrvStartPage, DrvStartPage),
    GR_ROW(INDEX_DrvSendPage, DrvSendPage),
    GR_ROW(INDEX_DrvStartDoc, DrvStartDoc),
    GR_ROW(INDEX_DrvEndDoc, DrvEndDoc),
    GR_ROW(INDEX_DrvStartBanding, DrvStartBanding),
    GR_ROW(INDEX_DrvNextBand, DrvNextBand),
    GR_ROW(INDEX_DrvBitBlt, DrvBitBlt),
    GR_ROW(INDEX_DrvStretchBlt, DrvStretchBlt),
    GR_ROW(INDEX_DrvStrokePath, DrvStrokePath),
    GR_ROW(INDEX_DrvFillPath, DrvFillPath),
    GR_ROW(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    GR_ROW(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    GR_ROW(INDEX_DrvEscape, DrvEscape),
    GR_ROW(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    GR_ROW(INDEX_DrvDitherColor, DrvDitherColor),
    GR_ROW(INDEX_DrvCopyBits, DrvCopyBits),
    GR_ROW(INDEX_DrvQueryFont, DrvQueryFont),
    GR_ROW(INDEX_DrvQueryFontData, DrvQueryFontData),
    GR_ROW(INDEX_DrvQueryFontTree, DrvQueryFontTree),
    GR_ROW(INDEX_DrvIcmCreateColorTransform, DrvIcmCreateColorTransform),
    GR_ROW(INDEX_DrvIcmDeleteColorTransform, DrvIcmDeleteColorTransform),
    GR_ROW(INDEX_DrvStretchBltROP, DrvStretchBltROP),
    GR_ROW(INDEX_DrvQueryAdvanceWidths, DrvQueryAdvanceWidths),
    GR_ROW(INDEX_DrvTextOut, DrvTextOut),
};

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_grModule = module;
    InitProcessLocks();
  } else if (reason == DLL_PROCESS_DETACH) {
    // Frees the model cache and purges the contexts before TermProcessLocks, so both run while the
    // locks still exist.
    MdlFreeCache();
    CachePurgeContexts(1);
    TermProcessLocks();
  }
  return TRUE;
}

extern "C" BOOL DrvQueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed) {
  if (query != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Set before the size check so that a caller passing a null or short buffer learns it needs four
  // bytes.
  if (needed != nullptr) *needed = sizeof(DWORD);
  if (buffer == nullptr || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(buffer) = TRUE;
  return TRUE;
}

extern "C" BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  // Any engine version up to and including 0x2FFFF is refused with ERROR_BAD_DRIVER_LEVEL.
  if (engineVersion <= 0x2FFFFu) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  // A short or null DRVENABLEDATA is refused before anything is written into it.
  if (size < sizeof(DRVENABLEDATA) || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  data->iDriverVersion = GR_DRIVER_VERSION;
  data->c = GR_DDI_FUNCTION_COUNT;
  data->pdrvfn = const_cast<DRVFN*>(DdiFunctionTable);
  // Another device of the process may hold the locks and contexts may be
  // parked: only locks not yet initialised are initialised, and the caches
  // are left alone (clearing them would lose the parked contexts).
  ProcessLocksInitialise();
  return TRUE;
}

extern "C" void DrvDisableDriver(void) {}
