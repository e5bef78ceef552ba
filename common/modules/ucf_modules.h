// The setting-module framework: the module table of each library, the
// context's copy of its rows with each module's private block, the three
// dispatchers (actions, control messages, events), the modules' judge items
// and the control text tables of the dialog engine.
//
// Dispatch rule: nothing happens when the context has no module rows; the
// rows are visited in table order, a null hook is passed over, and the walk
// stops at the first hook that answers non-zero.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

typedef int (*UcfActionHook)(SettingsContext* context, WORD action, void* privateData);
typedef INT_PTR (*UcfControlHook)(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                                  WPARAM wParam, LPARAM lParam, void* privateData);
typedef int (*UcfEventHook)(SettingsContext* context, UINT event, void* argument, void* privateData);

// One row of the module table.
struct UcfModule {
  ULONGLONG privateSize;  // bytes of per-context private data (0: none)
  void* privateData;      // null in the static table; the context's block in its copy
  UcfActionHook actionHook;
  UcfControlHook controlHook;
  UcfEventHook eventHook;
};
static_assert(sizeof(UcfModule) == 40);
static_assert(offsetof(UcfModule, privateData) == 8);
static_assert(offsetof(UcfModule, actionHook) == 16);
static_assert(offsetof(UcfModule, controlHook) == 24);
static_assert(offsetof(UcfModule, eventHook) == 32);

constexpr DWORD kUcfModuleCount = 10;

// The rows of one library's table.
struct UcfModuleTable {
  const UcfModule* rows;
  DWORD count;
};

// The three libraries' tables; GetUcfModuleTable picks the one of the
// library it is linked into (g_zelmLibraryKind).
extern const UcfModuleTable g_ucfModuleTableUi;
extern const UcfModuleTable g_ucfModuleTableExclusion;
extern const UcfModuleTable g_ucfModuleTableGraphics;
const UcfModule* GetUcfModuleTable(DWORD* count);

// ---------------------------------------------------------------------------
// Instances (declared with the context's other set-up in
// settings/context_seams.h): 1 set up, 0 when memory is short.
int UcfModulesInit(SettingsContext* context);
void UcfModulesFree(SettingsContext* context);

// ---------------------------------------------------------------------------
// Dispatchers.

void UcfRunActionHooks(SettingsContext* context, WORD action);
// The library's first window hook (window_hooks.h), then the rows' control
// hooks (a row's registered window hook in place of its own). The first
// non-zero answer, else 0.
INT_PTR UcfRunControlHooks(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam);
void UcfNotifyModules(SettingsContext* context, UINT event, void* argument);

// Judge items 1260-1419: 1292-1307 the colour-matching module, 1404-1419
// the common module, every other 0.
LONG EvalUcfJudgeHook(SettingsContext* context, WORD item);

// Feature 0 or 7 with its feature bit on: the managed server's configuration
// fetch (DrvFetchServerConfigIfNew / ExIfNew) and its result; else 0.
int FetchServerConfigByFeature(UINT feature, SettingsContext* context);

// Hooks that handle nothing (0).
int NullActionHook(SettingsContext* context, WORD action, void* privateData);
int NullEventHook(SettingsContext* context, UINT event, void* argument, void* privateData);
INT_PTR NullControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam, void* privateData);

// The preset module's list cache: mode 0 empties it, mode 3 frees it.

// ---------------------------------------------------------------------------
// Control texts of the dialog engine.

// The value text of a control's value: the alternate text while the
// control's enabled state (state bits 2-3) is not 0, else the text; 0 when
// no row matches.
WORD GetControlValueTextId(const ControlRecord* control, WORD value);
WORD GetControlValueTipId(const ControlRecord* control, WORD value);
// Clears the context's control-text word, then stores and returns the string
// id of the control's row (65535: listed without text); 0 when not listed.
WORD LookupControlTextId(SettingsContext* context, WORD control);
void ClearControlTextId(SettingsContext* context);
