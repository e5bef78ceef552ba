// Calls from settings (and from the store and plug-in layers above it) up
// into the store, plug-ins and modules. Each upper layer fills its slots when
// its library loads (<layer>/layer_hooks.cpp); an empty slot answers as
// though the upper layer handled nothing. Callers write up::Name(...), the
// name of the function the slot reaches.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

struct ManagedServerState;

// Each slot is a plain function pointer, null until its layer stores one. The up:: wrappers test
// the slot on every call, so when a layer is not loaded its calls answer the default instead of
// calling through null.
struct SettingsUpperHooks {
  // modules
  void (*ucfNotifyModules)(SettingsContext* context, UINT event, void* argument);
  // Module slots cover action codes, an item's judge value, free-size ranges, empty INI strings
  // and the preset list.
  void (*ucfRunActionHooks)(SettingsContext* context, WORD action);
  LONG (*evalUcfJudgeHook)(SettingsContext* context, WORD item);
  int (*freeSizeControlRange)(SettingsContext* context, const ControlRecord* control, LONG* maximum, LONG* minimum);
  int (*freeSizeRangeLookup)(SettingsContext* context, LONG tray, LONG orientation, LONG* first, LONG* second,
                             int lengthFlag);
  int (*itemAcceptsEmptyIniString)(WORD item);
  int (*presetListAppend)(SettingsContext* context, const WCHAR* filePath, const WCHAR* name, const WCHAR* comment);
  // store
  int (*drvLoadStoredItems)(HANDLE printer, int kind, SettingsContext* context);
  int (*drvLoadAreaItems)(HANDLE printer, SettingsContext* context, int area, int mode);
  int (*drvApplyLockValues)(HANDLE printer, SettingsContext* context);
  int (*drvRestoreSettingsFile)(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context);
  // plug-ins
  DWORD (*jcOpenSession)(SettingsContext* context);
  // Plug-in slots answer a DWORD, and the mask is passed to them unchanged.
  DWORD (*jcCloseSession)(SettingsContext* context);
  DWORD (*jcReadValues)(SettingsContext* context, DWORD mask);
  DWORD (*jcWriteValues)(SettingsContext* context, DWORD mask);
  DWORD (*jcFetchValues)(SettingsContext* context, DWORD mask);
  DWORD (*jcStoreValues)(SettingsContext* context, DWORD mask);
  DWORD (*jcLoadItemsFromPrinterData)(SettingsContext* context, DWORD mask);
  // setup (device configuration)
  int (*drvQueryDeviceConfigSilent)(SettingsContext* context);
  // ManagedServerState is only declared here, so callers hand on a pointer to it without seeing
  // its fields.
  int (*drvGetServerPrinterData)(HANDLE printer, const WCHAR* valueName, DWORD* outType, BYTE* buffer, DWORD size,
                                 DWORD* outSize, DWORD typeToStore, ManagedServerState* state);
  int (*drvFetchServerConfigIfNew)(SettingsContext* context);
  int (*drvFetchServerConfigExIfNew)(SettingsContext* context);
  int (*isManagedServerClient)(HANDLE printer, const WCHAR* printerName);
  // setup (device queries a module runs on request: events 17, action 250)
  int (*drvQueryDeviceConfigWithProgress)(SettingsContext* context, HWND owner);
  int (*drvQueryDeviceVersions)(SettingsContext* context, HWND owner);
};

// The one instance is zero-initialised in settings_hooks.cpp, so every slot starts empty.
extern SettingsUpperHooks g_settingsHooks;

namespace up {

// An empty slot drops the event and nothing else happens.
inline void UcfNotifyModules(SettingsContext* context, UINT event, void* argument) {
  if (g_settingsHooks.ucfNotifyModules) g_settingsHooks.ucfNotifyModules(context, event, argument);
}
// Likewise, an action code with no slot does nothing.
inline void UcfRunActionHooks(SettingsContext* context, WORD action) {
  if (g_settingsHooks.ucfRunActionHooks) g_settingsHooks.ucfRunActionHooks(context, action);
}
// An empty slot judges every item as 0.
inline LONG EvalUcfJudgeHook(SettingsContext* context, WORD item) {
  return g_settingsHooks.evalUcfJudgeHook ? g_settingsHooks.evalUcfJudgeHook(context, item) : 0;
}
// An empty slot answers 0 and writes neither maximum nor minimum, so both keep whatever the caller
// put there.
inline int FreeSizeControlRange(SettingsContext* context, const ControlRecord* control, LONG* maximum, LONG* minimum) {
  return g_settingsHooks.freeSizeControlRange ? g_settingsHooks.freeSizeControlRange(context, control, maximum, minimum)
                                              : 0;
}
// The same holds here: an empty slot answers 0, and first and second are left unwritten.
inline int FreeSizeRangeLookup(SettingsContext* context, LONG tray, LONG orientation, LONG* first, LONG* second,
                               int lengthFlag) {
  return g_settingsHooks.freeSizeRangeLookup
             ? g_settingsHooks.freeSizeRangeLookup(context, tray, orientation, first, second, lengthFlag)
             : 0;
}
// Without a module, no item accepts an empty INI string.
inline int ItemAcceptsEmptyIniString(WORD item) {
  return g_settingsHooks.itemAcceptsEmptyIniString ? g_settingsHooks.itemAcceptsEmptyIniString(item) : 0;
}
// Without a module this answers 0 and nothing is appended.
inline int PresetListAppend(SettingsContext* context, const WCHAR* filePath, const WCHAR* name, const WCHAR* comment) {
  return g_settingsHooks.presetListAppend ? g_settingsHooks.presetListAppend(context, filePath, name, comment) : 0;
}
// The store wrappers answer 0 when the store layer has not filled its slots, and nothing is
// loaded, applied or restored.
inline int DrvLoadStoredItems(HANDLE printer, int kind, SettingsContext* context) {
  return g_settingsHooks.drvLoadStoredItems ? g_settingsHooks.drvLoadStoredItems(printer, kind, context) : 0;
}
inline int DrvLoadAreaItems(HANDLE printer, SettingsContext* context, int area, int mode) {
  return g_settingsHooks.drvLoadAreaItems ? g_settingsHooks.drvLoadAreaItems(printer, context, area, mode) : 0;
}
inline int DrvApplyLockValues(HANDLE printer, SettingsContext* context) {
  return g_settingsHooks.drvApplyLockValues ? g_settingsHooks.drvApplyLockValues(printer, context) : 0;
}
inline int DrvRestoreSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context) {
  return g_settingsHooks.drvRestoreSettingsFile ? g_settingsHooks.drvRestoreSettingsFile(printer, path, flags, context)
                                                : 0;
}
// The plug-in wrappers answer 0 when their slot is not set.
inline DWORD JcOpenSession(SettingsContext* context) {
  return g_settingsHooks.jcOpenSession ? g_settingsHooks.jcOpenSession(context) : 0;
}
inline DWORD JcCloseSession(SettingsContext* context) {
  return g_settingsHooks.jcCloseSession ? g_settingsHooks.jcCloseSession(context) : 0;
}
inline DWORD JcReadValues(SettingsContext* context, DWORD mask) {
  return g_settingsHooks.jcReadValues ? g_settingsHooks.jcReadValues(context, mask) : 0;
}
inline DWORD JcWriteValues(SettingsContext* context, DWORD mask) {
  return g_settingsHooks.jcWriteValues ? g_settingsHooks.jcWriteValues(context, mask) : 0;
}
inline DWORD JcFetchValues(SettingsContext* context, DWORD mask) {
  return g_settingsHooks.jcFetchValues ? g_settingsHooks.jcFetchValues(context, mask) : 0;
}
inline DWORD JcStoreValues(SettingsContext* context, DWORD mask) {
  return g_settingsHooks.jcStoreValues ? g_settingsHooks.jcStoreValues(context, mask) : 0;
}
inline DWORD JcLoadItemsFromPrinterData(SettingsContext* context, DWORD mask) {
  return g_settingsHooks.jcLoadItemsFromPrinterData ? g_settingsHooks.jcLoadItemsFromPrinterData(context, mask) : 0;
}

// An empty slot answers as though no query applied (1) and no managed
// server served the printer (0).
inline int DrvQueryDeviceConfigSilent(SettingsContext* context) {
  // Unlike the other wrappers, this default is 1, so a caller that tests for success sees the
  // silent query as done.
  return g_settingsHooks.drvQueryDeviceConfigSilent ? g_settingsHooks.drvQueryDeviceConfigSilent(context) : 1;
}
inline int DrvGetServerPrinterData(HANDLE printer, const WCHAR* valueName, DWORD* outType, BYTE* buffer, DWORD size,
                                   DWORD* outSize, DWORD typeToStore, ManagedServerState* state) {
  // An empty slot answers 0 and writes none of outType, buffer or outSize.
  return g_settingsHooks.drvGetServerPrinterData
             ? g_settingsHooks.drvGetServerPrinterData(printer, valueName, outType, buffer, size, outSize, typeToStore,
                                                       state)
             : 0;
}
// Without the setup layer this answers 0, and no fetch runs.
inline int DrvFetchServerConfigIfNew(SettingsContext* context) {
  return g_settingsHooks.drvFetchServerConfigIfNew ? g_settingsHooks.drvFetchServerConfigIfNew(context) : 0;
}
inline int DrvFetchServerConfigExIfNew(SettingsContext* context) {
  return g_settingsHooks.drvFetchServerConfigExIfNew ? g_settingsHooks.drvFetchServerConfigExIfNew(context) : 0;
}
inline int IsManagedServerClient(HANDLE printer, const WCHAR* printerName) {
  return g_settingsHooks.isManagedServerClient ? g_settingsHooks.isManagedServerClient(printer, printerName) : 0;
}

// An empty slot: no query ran (0).
inline int DrvQueryDeviceConfigWithProgress(SettingsContext* context, HWND owner) {
  return g_settingsHooks.drvQueryDeviceConfigWithProgress
             ? g_settingsHooks.drvQueryDeviceConfigWithProgress(context, owner)
             : 0;
}
// As with the progress query, an empty slot answers 0.
inline int DrvQueryDeviceVersions(SettingsContext* context, HWND owner) {
  return g_settingsHooks.drvQueryDeviceVersions ? g_settingsHooks.drvQueryDeviceVersions(context, owner) : 0;
}

}  // namespace up
