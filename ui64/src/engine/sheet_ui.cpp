// CallCommonPropertySheetUI and DevmodeCopyOut.
#include "engine/sheet_ui.h"

#include <cstddef>

#include "plugins/job_info_client.h"
#include "settings/common_block.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/item_access.h"
#include "settings/os_checks.h"
#include "settings/paper_geometry.h"
#include "zwin/loader.h"
#include "zwin/printui.h"

namespace {

// The mask handed to JcClearItems on every copy-out that has DM_UPDATE or DM_COPY set.
constexpr DWORD kJcClearMask = 0x389F;
constexpr WORD kItemSelectSort = 61;  // zdmFuncSelectSort

// The item areas are read as the driver's device mode, so itemAreas must point at a DriverDevmode
// before any copy-out.
DriverDevmode* Current(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(context->itemAreas); }

// Byte offsets handed to DmHasPublicField, so a caller's device mode is read or written only where
// it is long enough.
constexpr DWORD kFieldsOffset = offsetof(DEVMODEW, dmFields);
constexpr DWORD kCollateOffset = offsetof(DEVMODEW, dmCollate);

void SetCollate(SettingsContext* context, DEVMODEW* devmode) {
  // A caller-shaped output may end before the collate field.
  if (!DmHasPublicField(devmode, kCollateOffset, sizeof(devmode->dmCollate))) return;
  // With collate supported, the field follows item 61: any non-zero value gives 1 and zero gives
  // 0. Without support, both the flag and the field are cleared.
  if (IsCollateSupported(context)) {
    devmode->dmFields |= DM_COLLATE;
    devmode->dmCollate = static_cast<WORD>(ItemGet(context, kItemSelectSort, nullptr)) != 0 ? 1 : 0;
  } else {
    devmode->dmFields &= ~DM_COLLATE;
    devmode->dmCollate = 0;
  }
}

}  // namespace

LONG CallCommonPropertySheetUI(HWND parent, PFNPROPSHEETUI provider, LPARAM parameter, DWORD* result) {
  // The library is loaded and freed on every call. When it or its entry is missing, -1 is returned
  // and *result is not written.
  HMODULE library = LoadLibraryA("compstui.dll");
  LONG value = -1;
  if (library) {
    auto entry = reinterpret_cast<PFN_CommonPropertySheetUIW>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "CommonPropertySheetUIW")));
    if (entry) value = entry(parent, provider, parameter, result);
    FreeLibrary(library);
  }
  return value;
}

int DevmodeCopyOut(SettingsContext* context) {
  // Returns 1 on every path, including a missing context or work area, so callers cannot tell
  // whether anything was copied.
  if (!context || !context->workArea || !context->itemAreas) return 1;
  ContextWorkArea* work = context->workArea;
  const DWORD fMode = work->documentFMode;
  const DEVMODEW* in = work->documentIn;
  DEVMODEW* out = work->documentOut;
  // Neither update nor copy is asked for, so nothing is handed out.
  if (!(fMode & (DM_UPDATE | DM_COPY))) return 1;
  // The common block is built before the copy only for DM_COPY.
  if (fMode & DM_COPY) CommonBlockBuild(context);
  JcClearItems(context, kJcClearMask);
  DriverDevmode* own = Current(context);
  // For a copy, or a document-properties context, the caller's output gets its collate state after
  // the copy. Otherwise the context's own device mode gets it.
  if ((fMode & DM_COPY) || (work->creationKind & CTXK_DOCPROPS)) {
    CopyDevmodeToCaller(&own->pub, in, out, context);
    if (out) {
      // The caller's dmFields only when its device mode holds them.
      const bool callerCollate =
          in && DmHasPublicField(in, kFieldsOffset, sizeof(in->dmFields)) && (in->dmFields & DM_COLLATE);
      // The caller's collate is kept only when collate is supported, the caller's input sets
      // DM_COLLATE, and either Windows 2000 is before SP4 or defaultSettings is not 1.
      if (IsCollateSupported(context) && callerCollate &&
          (IsWindows2000PreSp4() || own->state.defaultSettings != 1)) {
        // The caller's own collate choice stands.
      } else {
        SetCollate(context, out);
      }
    }
  } else {
    // The output is copied before SetCollate runs, so it carries the context's collate state from
    // before this call.
    if (out) CopyDevmodeToCaller(&own->pub, in, out, context);
    SetCollate(context, &own->pub);
  }
  return 1;
}
