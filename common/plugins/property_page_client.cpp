// Property-page plug-in client.
#include "plugins/property_page_client.h"

#include <cstring>

#include "plugins/plugin_registry.h"
#include "services/memory.h"
#include "settings/names.h"
#include "services/text_convert.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "zwin/loader.h"

namespace {

// Buffer sizes for the install path: 260 ANSI bytes, and 520 bytes holding 260 wide characters.
constexpr DWORD kAnsiPathBytes = 260;
constexpr DWORD kWidePathBytes = 520;

void FillPageInfo(SettingsContext* context, TbuiPageInfo* info) {
  // Zeroed first, so every field not set here reaches the plug-in as 0.
  std::memset(info, 0, sizeof(*info));
  info->size = sizeof(TbuiPageInfo);
  info->printerName = PrinterNameGet(context);
  // mayChange is 1 unless the no-permission flag is set. colour is the low bit of item 234.
  info->mayChange = DmGetNoPermissionFlag(context) ? 0 : 1;
  info->colour = static_cast<DWORD>(ItemGet(context, 234, nullptr) & 1);
  info->authenticationMode = static_cast<DWORD>(ItemGet(context, 10354, nullptr));
  // The driver-variant rows of this model database carry no such values.
  info->variant[0] = info->variant[1] = info->variant[2] = 0;
  info->constant17 = 17;
  info->constant1 = 1;
}

}  // namespace

int KestoUiCreatePage(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  KestoUiState* state = &context->workArea->kestoUi;
  // A page still held from an earlier sheet goes first, so its library is
  // not lost when the pointers are cleared below.
  KestoUiRelease(context);
  int added = 0;
  auto* ansiPath = static_cast<char*>(MemAlloc(kAnsiPathBytes));
  auto* widePath = static_cast<WCHAR*>(MemAlloc(kWidePathBytes));
  if (ansiPath && widePath) {
    // registered and pathFound are kept in the work area because KestoUiRelease acts only when
    // both are set.
    state->registered = static_cast<DWORD>(PrinterHasKestoPlugin(context));
    state->pathFound = state->registered ? static_cast<DWORD>(KestoUiInstallPathGet(context, ansiPath)) : 0;
    if (state->registered && state->pathFound) {
      state->module = nullptr;
      state->getInterface = nullptr;
      state->disposeInterface = nullptr;
      state->ops = nullptr;
      state->instance = nullptr;
      AnsiToWide(widePath, ansiPath, static_cast<int>(kWidePathBytes / sizeof(WCHAR)));
      state->module = LoadLibraryW(widePath);
      // The exports are looked up only when the driver name has a row in the model database.
      // Otherwise the loaded library is freed by the release below.
      const DriverVariantRow* row = state->module ? ModelNameFind(context, DriverNameGet(context)) : nullptr;
      if (row) {
        state->getInterface = GetProcAddress(state->module, "TBUIGetInterface");
        state->disposeInterface = GetProcAddress(state->module, "TBUIDisposeInterface");
      }
      const TbuiOps* ops = nullptr;
      // The get-interface export returns 0 on success and must also hand back a table.
      if (state->getInterface && state->disposeInterface &&
          reinterpret_cast<TbuiGetInterfaceFn>(reinterpret_cast<void*>(state->getInterface))(
              kTbuiInterfaceVersion, &ops) == 0 &&
          ops) {
        state->ops = ops;
        if (ops->create) ops->create(&state->instance);
      }
      if (state->instance && ops->createPage) {
        TbuiPageInfo info;
        FillPageInfo(context, &info);
        HPROPSHEETPAGE page = nullptr;
        // createPage returns 0 on success. The page goes to the sheet through the common property
        // sheet callback, and it counts as added only when that callback exists.
        if (ops->createPage(&info, &page, state->instance) == 0) {
          PFNCOMPROPSHEET callback = context->workArea->comPropSheet;
          if (callback) {
            callback(context->workArea->comPropSheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE,
                     reinterpret_cast<LPARAM>(page), 0);
            added = 1;
          }
        }
      }
    }
  }
  // Any failure after loading unloads the library and clears its pointers, while the two flags
  // stay as set.
  if (!added) KestoUiRelease(context);
  MemFree(ansiPath);
  MemFree(widePath);
  return added;
}

void KestoUiRelease(SettingsContext* context) {
  if (!context || !context->workArea) return;
  KestoUiState* state = &context->workArea->kestoUi;
  // Nothing to do unless a library was loaded for a registered plug-in whose path was found.
  if (!state->registered || !state->pathFound || !state->module) return;
  if (state->ops) {
    auto* ops = static_cast<const TbuiOps*>(state->ops);
    // The instance is destroyed and the table disposed before FreeLibrary, since the table and the
    // functions it points to come from the library.
    if (state->instance && ops->destroy) ops->destroy(state->instance);
    state->instance = nullptr;
    if (state->disposeInterface)
      reinterpret_cast<TbuiDisposeInterfaceFn>(reinterpret_cast<void*>(state->disposeInterface))(ops);
    state->ops = nullptr;
  }
  FreeLibrary(state->module);
  state->module = nullptr;
  state->getInterface = nullptr;
  state->disposeInterface = nullptr;
}
