// Window hooks: the halves of the control-hook chain that only a library
// with windows has. The module rows name control hooks that handle nothing
// in a library without windows; a library with windows registers its own
// once at process attach: the first link of the chain and, per row, the
// control hook that replaces the row's.
#pragma once

#include "modules/ucf_modules.h"

typedef INT_PTR (*UcfFirstLinkHook)(SettingsContext* context, PageRecord* page, ControlRecord* control,
                                    UINT message, WPARAM wParam, LPARAM lParam);

// The window halves of the print-quality module's actions (row 2). Unset,
// the actions do their item work only.
struct UcfQualityWindowHooks {
  // RefreshPage: every control of the page refreshed (full 1: re-initialised).
  void (*refreshPage)(SettingsContext* context, PageRecord* page, int full);
  // The combo's (or list's) selection becomes row, -1 none; a row already
  // selected is left alone.
  void (*selectRow)(SettingsContext* context, ControlRecord* control, int row);
  // Message 10079: the colour-profile list is full.
  void (*profileListFull)(SettingsContext* context);
  // The print-quality list page 1006 and the profile dialogs 4010-4012
  // (QualityListControl); unset, those pages' messages pass unanswered.
  INT_PTR (*listControl)(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam);
};

// The engine calls of the common and watermark modules (rows 9 and 1).
// Unset (no windows), the events that need them pass unanswered.
struct UcfModuleEngineHooks {
  // A modal driver dialog (mode 4) over parent; 1 when it ended with OK.
  int (*openModalDialog)(SettingsContext* context, WORD dialogId, HWND parent);
  int (*showAndResolveConflict)(SettingsContext* context, PageRecord* page, const ItemDescriptor* node);
  // Event 7: the watermark and copy-guard previews over a page picture.
  void (*drawPreviews)(SettingsContext* context, ControlRecord* control, int width, int height, HDC dc,
                       const RECT* rect);
};

struct UcfWindowHooks {
  UcfFirstLinkHook firstLink;                // asked before every row (zelmui: ModelDialogHook)
  UcfControlHook rowControl[kUcfModuleCount];  // null: the row's own control hook
  UcfQualityWindowHooks quality;             // row 2's window half
  UcfModuleEngineHooks engine;               // rows 9 and 1
};

// The library's registered window hooks; all slots empty until a library
// registers. A second registration replaces the first.
extern UcfWindowHooks g_ucfWindowHooks;
void UcfRegisterWindowHooks(const UcfWindowHooks* hooks);
