// What the pages of the setting modules and the control kinds use of the
// dialog engine: binding, refresh, control dispatch, the value-change and
// conflict entry points, the file-dialog helpers and the drawing services.
// Each function is built in its own concern's file; this header is the one
// place the later modules include.
#pragma once

#include "model/model_db.h"
#include "services/bitmap_file.h"  // OpenBitmapFile
#include "settings/context.h"      // kWorkTextChars
#include "zwin/types.h"
#include "zwin/window.h"

struct AlertEntry;

// ---------------------------------------------------------------------------
// Dialog procedures.

INT_PTR DriverPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR DriverDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Binding, refresh and layout.

// Binds records to items and descriptors once per context; the history
// push's result, or the page's control count when already bound.
INT_PTR BindDialogTables(SettingsContext* context, PageRecord* page);
void RefreshPage(SettingsContext* context, PageRecord* page, int full);
void ScalePageLayout(SettingsContext* context, HWND pageWindow);

// ---------------------------------------------------------------------------
// Control-kind dispatch.

typedef INT_PTR (*ControlKindHandler)(SettingsContext* context, PageRecord* page, ControlRecord* control,
                                      UINT message, WPARAM wParam, LPARAM lParam);

// One row of the control-kind table: seven pointer-sized slots.
struct ControlKindRow {
  ULONG_PTR kind;  // low 16 bits
  ControlKindHandler click;
  ControlKindHandler init;
  ControlKindHandler update;
  ControlKindHandler command;
  ControlKindHandler message;
  WNDPROC windowProc;
};
static_assert(sizeof(ControlKindRow) == 56);
static_assert(offsetof(ControlKindRow, init) == 16);
static_assert(offsetof(ControlKindRow, windowProc) == 48);

// The rows and their count (control_kind_table.cpp).
const ControlKindRow* GetControlKindTable(DWORD* count);
const ControlKindRow* FindControlKind(WORD kind);

INT_PTR InitControl(SettingsContext* context, PageRecord* page, ControlRecord* control);
INT_PTR UpdateControl(SettingsContext* context, PageRecord* page, ControlRecord* control);
INT_PTR ControlCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                       LPARAM lParam);
INT_PTR ControlMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam);
INT_PTR RouteControlCommand(SettingsContext* context, PageRecord* page, ControlRecord* control, WPARAM wParam,
                            LPARAM lParam);
INT_PTR RouteControlMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam);
INT_PTR SelectComboByData(SettingsContext* context, PageRecord* page, WORD controlId, LONG value);
INT_PTR NextAllowedValue(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam);
INT_PTR ComboOnUpdate(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                      WPARAM wParam, LPARAM lParam);
LRESULT ControlSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The control of a page by control id, or null.
ControlRecord* PageFindControl(PageRecord* page, WORD controlId);

// ---------------------------------------------------------------------------
// Value change and conflicts.

// 1 when an alert refused the change.
int ApplyControlValue(SettingsContext* context, PageRecord* page, ControlRecord* control, WORD value, int store);
int SetControlValue(SettingsContext* context, PageRecord* page, ControlRecord* control, WORD value);
int ShowConflictMessage(SettingsContext* context, const AlertEntry* alert, HWND owner);
int ShowAndResolveConflict(SettingsContext* context, PageRecord* page, const ItemDescriptor* node);
int ResolveConflictByDialog(SettingsContext* context, PageRecord* page, const ItemDescriptor* node, WORD action);
void ClearConflictDialogGuard(SettingsContext* context, UINT message, WPARAM wParam, LPARAM lParam, int force);
void DispatchSettingAction(SettingsContext* context, WORD action);
// 1 when any item of the context is marked changed.
int AnyItemChanged(SettingsContext* context);
// Clears every item's change mark; the item count.
int ClearItemChangeMarks(SettingsContext* context);

// ---------------------------------------------------------------------------
// Tooltips and help.

// Shows the tooltip of a control; with no control removes a shown one.
void RefreshTooltip(SettingsContext* context, ControlRecord* control, HWND window, int x, int y);
void ShowControlHelp(HWND dialog, HWND controlWindow, UINT message);

// ---------------------------------------------------------------------------
// Re-initialising fixed lists of controls (model glue).

void ReinitPresetControls(SettingsContext* context);
void ReinitInputTrayControls(SettingsContext* context);
void ReinitOutputTrayControls(SettingsContext* context);
void ReinitPaperSizeControls(SettingsContext* context);
void ReinitNupDuplexControls(SettingsContext* context);
void ReinitWatermarkControl(SettingsContext* context);

// ---------------------------------------------------------------------------
// Driver file dialogs.

int IsFileDialogPage(const PageRecord* page);
int IsNotFileDialogPage(const PageRecord* page);
const WCHAR* FileDialogPattern(const PageRecord* page);
int FileNameHasPatternExtension(const PageRecord* page, const WCHAR* name);
int FileExists(const WCHAR* path);

// ---------------------------------------------------------------------------
// Drawing services.

// The settings summary of a text control: the lines its row list (kind data
// tag 4) keeps in force, else its item's text or its own; the window text is
// set only when it changed.
void DrawSettingsSummary(SettingsContext* context, PageRecord* page, ControlRecord* control);

// The previews over a page picture of width by height pixels centred in rect.
void DrawWatermarkPreview(SettingsContext* context, ControlRecord* control, int width, int height, HDC dc,
                          const RECT* rect);
void DrawCopyGuardPreview(SettingsContext* context, ControlRecord* control, int width, int height, HDC dc,
                          const RECT* rect);
int DrvComposeBitmap(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc, const RECT* rect,
                     int x, int y, WORD bitmapId, DWORD flag1, DWORD flag2);
int DrvDrawIllustration(SettingsContext* context, PageRecord* page, ControlRecord* control, HWND window,
                        const RECT* rect, WORD pictureId, DWORD flags, DWORD mode);
// What a tray label says: the tray's name, followed by the separator only
// when the paper the printer named for the slot follows; the feed arrow
// and, in mode 0, the paper type only after that paper. Mode 2 is the name
// alone.
struct TrayLabelText {
  WCHAR label[kWorkTextChars];
  WCHAR paper[kWorkTextChars];
  bool arrow;
  WCHAR type[kWorkTextChars];
};
void TrayLabelTextOf(SettingsContext* context, PageRecord* page, ControlRecord* control, int traySlot, int mode,
                     TrayLabelText* text);
// Paints what TrayLabelTextOf says on WM_PAINT; on WM_ERASEBKGND it posts
// WM_PAINT.
int PaintTrayLabel(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, int traySlot,
                   int mode);
INT_PTR TrayLabelControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                             WPARAM wParam, LPARAM lParam);
