// The preset maintenance dialog: rename, comment, move, delete, import and
// refresh the preset list, and the device-item snapshot of its refresh.
#include "modules/preset_window.h"

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "modules/preset_select.h"
#include "modules/setting_modules.h"
#include "services/ini_text.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/ui_messages.h"
#include "setup/bidi_query.h"
#include "setup/preset_refresh.h"
#include "store/list_paths.h"
#include "store/settings_sections.h"
#include "store/user_presets.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/window.h"

namespace {

// Page-level message whose wParam is a row number: the name-taken warning is shown and that row is
// reselected.
constexpr UINT kMsgDuplicate = 0x8004;
constexpr WORD kControlList = 2139;
constexpr WORD kControlDelete = 2140;
constexpr WORD kControlRefresh = 2141;
constexpr WORD kControlImport = 2142;
constexpr WORD kControlUp = 2143;
constexpr WORD kControlDown = 2144;
constexpr WORD kControlName = 2145;
constexpr WORD kControlComment = 2146;
constexpr WORD kControlSummary = 2148;
constexpr WORD kMsgUnreadable = 10023;
constexpr WORD kMsgPathTooLong = 10024;
constexpr WORD kMsgEmptyName = 10031;
constexpr WORD kMsgListFull = 10049;
constexpr WORD kMsgNameTaken = 10052;
constexpr int kPresetMax = 16;
constexpr UINT kTextChars = 1025;
constexpr UINT kPathMax = 259;  // characters of a joined path, without the terminator
// Field numbers passed to PresetGetRowField to read a row's name or comment.
constexpr int kFieldName = 1;
constexpr int kFieldComment = 2;

HWND DialogOf(PageRecord* page) { return page ? page->window : nullptr; }

// Uses the list box's row count when it has a window, otherwise the stored preset count.
int ListRows(SettingsContext* context, ControlRecord* list) {
  if (list && list->window) return static_cast<int>(SendMessageW(list->window, LB_GETCOUNT, 0, 0));
  return PresetCountGet(context);
}
// -1 when there is no list or window, the same value LB_GETCURSEL gives for no selection.
int ListSelection(ControlRecord* list) {
  return list && list->window ? static_cast<int>(SendMessageW(list->window, LB_GETCURSEL, 0, 0)) : -1;
}
void ListSelect(ControlRecord* list, int row) {
  if (list && list->window) SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

// Uses the edit's own window, or else the dialog child with the same id. selectAll selects the
// whole text.
void FocusName(PageRecord* page, bool selectAll) {
  ControlRecord* edit = PageFindControl(page, kControlName);
  HWND window = edit && edit->window ? edit->window : (page->window ? GetDlgItem(page->window, kControlName) : nullptr);
  if (!window) return;
  SetFocus(window);
  if (selectAll) SendMessageW(window, EM_SETSEL, 0, -1);
}

// The list's selection becomes row n: the preset applied, the list's item and
// zdmPresetNo (through the list's value change) name it.
void SelectEntry(SettingsContext* context, PageRecord* page, ControlRecord* list, int n) {
  // The list, the applied preset and the list's item all move to row n together, and the item
  // holds n + kPresetFirst.
  ListSelect(list, n);
  PresetApplyByIndex(context, n);
  ItemSetUiByControl(context, list, static_cast<ULONGLONG>(n) + kPresetFirst);
  ApplyControlValue(context, page, list, static_cast<WORD>(n + static_cast<int>(kPresetFirst)), 1);
}

// A field that cannot be read clears its edit, so the previous row's text never stays.
void FillEditsFromRow(SettingsContext* context, ControlRecord* list, int row) {
  WCHAR text[kTextChars] = {};
  if (!PresetGetRowField(context, list->window, row, kFieldName, text)) text[0] = 0;
  ItemSetStringByControlId(context, kControlName, text);
  if (!PresetGetRowField(context, list->window, row, kFieldComment, text)) text[0] = 0;
  ItemSetStringByControlId(context, kControlComment, text);
}

INT_PTR Move(SettingsContext* context, PageRecord* page, ControlRecord* list, bool up) {
  const int cur = ListSelection(list);
  const int rows = ListRows(context, list);
  int moved = cur;
  // For example, with 4 rows, moving row 1 up gives 0 and is refused, and moving row 3 down leaves
  // it at 3 and does nothing.
  if (up && cur > 0) moved = cur - 1;
  if (!up && cur < rows - 1) moved = cur + 1;
  // Row 0, the default preset, never moves and nothing moves into it.
  if (moved == cur || cur < 1 || moved < 1) return 1;
  // After the swap the controls are rebuilt, then the selection, item value and edits follow the
  // moved row.
  PresetSwapRows(context, list->window, cur, moved);
  ReinitPresetControls(context);
  ListSelect(list, moved);
  ItemSetUiByControl(context, list, static_cast<ULONGLONG>(moved) + kPresetFirst);
  FillEditsFromRow(context, list, moved);
  RefreshPage(context, page, 0);
  return 1;
}

INT_PTR Delete(SettingsContext* context, PageRecord* page, ControlRecord* list, ControlRecord* button) {
  int sel = ListSelection(list);
  const int rows = ListRows(context, list);
  // Row 0, the default preset, returns 0, unlike the other refusals, which return 1.
  if (sel == 0) return 0;
  // No row (or a row past the list) leaves the list alone.
  if (sel < 1 || sel >= rows) return 1;
  // The deletion proceeds only on an OK or Yes answer from the conflict prompt.
  const int answer = ShowAndResolveConflict(context, page, button->optionNode);
  if (answer != IDOK && answer != IDYES) return 1;
  // The selected row is moved to the end by adjacent swaps, then the last row is removed. For
  // example, with 5 rows and row 2 selected: swap 2 and 3, swap 3 and 4, then remove row 4.
  for (int i = sel; i <= rows - 2; ++i) PresetSwapRows(context, list->window, i, i + 1);
  PresetRemoveRow(context, list->window, rows - 1);
  ReinitPresetControls(context);
  // The selection stays at the same index unless the last row was deleted, in which case it moves
  // back one (5 rows, row 4 deleted, so row 3).
  if (sel >= rows - 1) sel = rows - 2;
  SelectEntry(context, page, list, sel);
  FillEditsFromRow(context, list, sel);
  RefreshPage(context, page, 1);
  return 1;
}

// The settings file's name and comment as the import reads them; the name
// falls back to the file's own name without its extension.
void ReadImportNames(SettingsContext* context, const WCHAR* path, WCHAR* name, WCHAR* comment) {
  name[0] = comment[0] = 0;
  WCHAR section[kTextChars] = {};
  const WCHAR* printer = PrinterNameGet(context);
  UINT i = 0;
  // The printer name is copied, truncated to fit, and sanitized to form the ini section.
  for (; printer && printer[i] && i + 1 < kTextChars; ++i) section[i] = printer[i];
  section[i] = 0;
  SanitizeSectionName(section);
  IniReadString(section, u"wdmPresetName", u"", name, kTextChars, path);
  IniReadString(section, u"wdmPresetComment", u"", comment, kTextChars, path);
  if (name[0]) return;
  // The fallback name runs from after the last backslash up to the last dot. "C:\a\b.c.ini" gives
  // "b.c"; a name without a dot is used whole.
  const WCHAR* base = path;
  for (const WCHAR* c = path; *c; ++c)
    if (*c == u'\\') base = c + 1;
  const WCHAR* dot = nullptr;
  for (const WCHAR* c = base; *c; ++c)
    if (*c == u'.') dot = c;
  UINT n = 0;
  for (const WCHAR* c = base; *c && c != dot && n + 1 < kTextChars; ++c) name[n++] = *c;
  name[n] = 0;
}

// The selection after an import: the new last entry.
void SelectLast(SettingsContext* context, PageRecord* page, ControlRecord* list) {
  // The last entry, index count - 1, is applied. The list's item is written again after
  // ReinitPresetControls so it ends on that entry.
  const int count = PresetCountGet(context);
  PresetApplyByIndex(context, count - 1);
  ItemSetUiByControl(context, list, static_cast<ULONGLONG>(count) + kPresetNone);
  ApplyControlValue(context, page, list, static_cast<WORD>(count + static_cast<int>(kPresetNone)), 1);
  ReinitPresetControls(context);
  ItemSetUiByControl(context, list, static_cast<ULONGLONG>(count) + kPresetNone);
}

// A file the import may take: a readable list path of a file that exists.
bool ImportReadable(SettingsContext* context, HWND owner, const WCHAR* path) {
  // The warning names the refused path.
  if (ListPathReadable(path) && FileExists(path)) return true;
  ShowUiWarningWithString(context, owner, kMsgUnreadable, path);
  return false;
}

INT_PTR Import(SettingsContext* context, PageRecord* page, ControlRecord* list, ControlRecord* button,
               WPARAM wParam, LPARAM lParam) {
  // With a full list the import button does nothing.
  if (ListRows(context, list) >= kPresetMax) return 1;
  ControlCommand(context, page, button, wParam, lParam);
  // The import goes on only when okFlag is set after the button's command.
  if (context->workArea->okFlag) {
    auto* text = static_cast<WCHAR*>(MemAlloc(kTextChars * sizeof(WCHAR)));
    if (!text) return 1;
    const WCHAR* result = GetLastFileDialogPath(context);
    UINT length = 0;
    // The file dialog's path is copied, truncated to kTextChars - 1 characters.
    for (; result && result[length] && length + 1 < kTextChars; ++length) text[length] = result[length];
    text[length] = 0;
    const DWORD offset = GetLastFileNameOffset(context);
    // A multi-selection imports each name. A single non-empty path is imported and then selected
    // as the last entry.
    if (PresetImportIsMultiSelection(text, offset)) {
      PresetImportFiles(context, page, button, list, text, offset);
    } else if (length) {
      PresetImportOneFile(context, DialogOf(page), text);
      SelectLast(context, page, list);
    }
    MemFree(text);
  }
  RefreshPage(context, page, 1);
  return 1;
}

INT_PTR Refresh(SettingsContext* context, PageRecord* page, ControlRecord* list, ControlRecord* button) {
  // Device settings are queried before the snapshot is taken, so the snapshot holds the freshly
  // read device items.
  DrvQueryDeviceConfigWithProgress(context, DialogOf(page));
  RefreshTooltip(context, button, DialogOf(page), 0, 0);
  PresetSnapshotTake(context);
  PresetListRefresh(context, 1);
  // A negative result from the duplicate check falls back to row 0.
  int k = PresetSelectDuplicate(context, DialogOf(page), -1);
  if (k < 0) k = 0;
  ReinitPresetControls(context);
  ListSelect(list, k);
  FocusName(page, true);
  SelectEntry(context, page, list, k);
  RefreshPage(context, page, 1);
  return 1;
}

INT_PTR NameOrComment(SettingsContext* context, PageRecord* page, ControlRecord* list, ControlRecord* edit,
                      WPARAM wParam, LPARAM lParam) {
  const WORD code = HIWORD(wParam);
  // Each edit passes its text on with EN_CHANGE. On EN_KILLFOCUS the selected preset is also
  // saved, but never row 0, and only when the name is not empty.
  if (code == EN_CHANGE) {
    ControlCommand(context, page, edit, wParam, lParam);
    return 1;
  }
  if (code != EN_KILLFOCUS) return 0;
  ControlCommand(context, page, edit, wParam, lParam);
  const int sel = ListSelection(list);
  if (sel > 0 && PresetCheckNameNotEmpty(context, page, list, sel) == 0) PresetSaveByIndex(context, sel);
  return 1;
}

// A stored device item or custom-media slot that holds a number: a 32-bit
// value of a text item would be taken for its address on the way back.
bool Snapshotted(SettingsContext* context, const ItemRecord* row) {
  return (IsStoredDeviceItem(row) || IsCustomMediaSlotItem(context, row)) && ItemIsNumeric(row);
}

}  // namespace

int PresetImportIsMultiSelection(const WCHAR* text, DWORD offset) {
  // Needs a non-zero offset and no terminator before it. In "C:\dir a.ini b.ini" with offset 7,
  // text[6] is a blank and text[7] is 'a', giving 1.
  if (!text || offset == 0) return 0;
  for (DWORD i = 0; i < offset; ++i)
    if (!text[i]) return 0;
  // The old-style dialog separates the folder from a multi-selection's names
  // by a blank; a single name may itself hold blanks.
  return text[offset - 1] == u' ' && text[offset] != 0 ? 1 : 0;
}

// Returns 0 for a non-empty name. Otherwise it warns, focuses the name, reselects row and returns
// 1.
int PresetCheckNameNotEmpty(SettingsContext* context, PageRecord* page, ControlRecord* list, int row) {
  WCHAR name[kTextChars] = {};
  ItemGetStringByControlId(context, kControlName, name, kTextChars);
  if (name[0]) return 0;
  ShowUiWarning(context, DialogOf(page), kMsgEmptyName);
  if (page) FocusName(page, false);
  ListSelect(list, row);
  return 1;
}

int PresetImportOneFile(SettingsContext* context, HWND owner, const WCHAR* path) {
  // Returns PresetListAppend's result, and 0 when the path is refused or a buffer cannot be
  // allocated.
  if (!context || !path || !ImportReadable(context, owner, path)) return 0;
  auto* name = static_cast<WCHAR*>(MemAlloc(kTextChars * sizeof(WCHAR)));
  auto* comment = static_cast<WCHAR*>(MemAlloc(kTextChars * sizeof(WCHAR)));
  int appended = 0;
  if (name && comment) {
    ReadImportNames(context, path, name, comment);
    appended = PresetListAppend(context, path, name, comment);
  }
  MemFree(name);
  MemFree(comment);
  return appended;
}

int PresetImportFiles(SettingsContext* context, PageRecord* page, ControlRecord*, ControlRecord* list,
                      const WCHAR* pathText, DWORD nameOffset) {
  if (!context || !pathText || nameOffset == 0) return 0;
  const HWND owner = DialogOf(page);
  auto* path = static_cast<WCHAR*>(MemAlloc(kTextChars * sizeof(WCHAR)));
  if (!path) return 0;
  // The folder: the text up to the blank before the first name.
  UINT dirLength = 0;
  while (dirLength + 1 < nameOffset && pathText[dirLength]) ++dirLength;
  int appended = 0;
  const WCHAR* c = pathText + nameOffset;
  // Names are split on blanks. Consecutive blanks give empty names, which are skipped.
  while (*c) {
    const WCHAR* start = c;
    while (*c && *c != u' ') ++c;
    const UINT nameLength = static_cast<UINT>(c - start);
    if (*c) ++c;
    if (!nameLength) continue;
    // A full list warns once and stops, so later names are not imported.
    if (PresetCountGet(context) >= kPresetMax) {
      ShowUiWarning(context, owner, kMsgListFull);
      break;
    }
    // For example, folder "C:\x" (4 characters) and name "a.ini" (5 characters) join with a
    // backslash to 10 characters. A join over kPathMax is warned about and skipped.
    const bool slash = dirLength && pathText[dirLength - 1] == u'\\';
    const UINT joined = dirLength + (slash ? 0 : 1) + nameLength;
    if (joined > kPathMax) {
      ShowUiWarning(context, owner, kMsgPathTooLong);
      continue;
    }
    UINT n = 0;
    for (UINT i = 0; i < dirLength; ++i) path[n++] = pathText[i];
    if (!slash) path[n++] = u'\\';
    for (UINT i = 0; i < nameLength; ++i) path[n++] = start[i];
    path[n] = 0;
    if (PresetImportOneFile(context, owner, path)) ++appended;
    // After each attempted name, even a failed one, the selection moves to the last entry.
    if (list) SelectLast(context, page, list);
  }
  MemFree(path);
  return appended;
}

void PresetSnapshotFree(SettingsContext* context) {
  if (!context || !context->workArea) return;
  MemFree(context->workArea->presetDeviceSnapshot);
  // The pointer is cleared after freeing, so later frees and restores see no snapshot.
  context->workArea->presetDeviceSnapshot = nullptr;
}

// Any earlier snapshot is freed first. Two passes count and then fill the qualifying items, with
// one extra zero pair as the end marker.
int PresetSnapshotTake(SettingsContext* context) {
  PresetSnapshotFree(context);
  if (!context || !context->items) return 0;
  int count = 0;
  for (INT_PTR i = 0; i < context->items->count; ++i) {
    if (Snapshotted(context, &context->items->rows[i])) ++count;
  }
  if (!count) return 0;
  auto* pairs = static_cast<PresetDevicePair*>(MemAlloc((static_cast<size_t>(count) + 1) * sizeof(PresetDevicePair)));
  if (!pairs) return 0;
  int n = 0;
  for (INT_PTR i = 0; i < context->items->count; ++i) {
    ItemRecord* row = &context->items->rows[i];
    if (!Snapshotted(context, row)) continue;
    // Each pair keeps the item's position and its value truncated to 32 bits.
    pairs[n].index = static_cast<DWORD>(i);
    pairs[n].value = static_cast<DWORD>(ItemValueReadUi(context, row));
    ++n;
  }
  pairs[n] = {0, 0};
  context->workArea->presetDeviceSnapshot = pairs;
  return n;
}

int PresetSnapshotRestore(SettingsContext* context) {
  if (!context || !context->workArea || !context->workArea->presetDeviceSnapshot) return 0;
  const auto* pairs = static_cast<const PresetDevicePair*>(context->workArea->presetDeviceSnapshot);
  // Walks the pairs up to the zero pair. Positions past the current item count and non-numeric
  // items are left alone.
  for (; pairs->index != 0; ++pairs) {
    if (!context->items || static_cast<INT_PTR>(pairs->index) >= context->items->count) continue;
    ItemRecord* row = &context->items->rows[pairs->index];
    if (ItemIsNumeric(row)) ItemValueWriteUi(context, row, pairs->value);
  }
  // The snapshot is restored at most once: it is freed here and the result is 1.
  PresetSnapshotFree(context);
  return 1;
}

INT_PTR PresetMaintenanceProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam) {
  if (!context || !context->workArea || !page) return 0;
  ControlRecord* list = PageFindControl(page, kControlList);
  // Page-level messages carry no control.
  if (!control) {
    if (message == kMsgDuplicate) {
      if (!list) return 0;
      const int row = static_cast<int>(wParam);
      ShowUiWarning(context, DialogOf(page), kMsgNameTaken);
      FocusName(page, false);
      SelectEntry(context, page, list, row);
      RefreshPage(context, page, 1);
      return 1;
    }
    // A snapshot the maintenance buttons did not take back is not kept.
    if (message == WM_INITDIALOG) PresetSnapshotFree(context);
    return 0;
  }
  // The list itself, and pages without a list, are left to default handling.
  if (!list || control == list) return 0;
  if (control->controlId == kControlSummary) {
    // The summary is drawn on WM_PAINT while still returning 0.
    if (message == WM_PAINT) DrawSettingsSummary(context, page, control);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
  switch (control->controlId) {
    case kControlUp:
      return Move(context, page, list, true);
    case kControlDown:
      return Move(context, page, list, false);
    case kControlDelete:
      return Delete(context, page, list, control);
    case kControlImport:
      return Import(context, page, list, control, wParam, lParam);
    case kControlRefresh:
      return Refresh(context, page, list, control);
    case kControlName:
    case kControlComment:
      return NameOrComment(context, page, list, control, wParam, lParam);
    default:
      return 0;
  }
}
