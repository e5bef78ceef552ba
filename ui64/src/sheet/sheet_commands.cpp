// Sheet buttons, commands and the property-sheet notifications of a page.
#include "sheet/sheet_commands.h"

#include <cstring>

#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "modules/preset_select.h"
#include "modules/setting_modules.h"
#include "services/memory.h"
#include "services/os_checks.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/font_lists.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "modules/ucf_modules.h"
#include "settings/spooler_query.h"
#include "settings/ui_messages.h"
#include "sheet/sheet_apply.h"
#include "store/lock_data.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
#include "dialogs/driver_dialog.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/kernel.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

constexpr WORD kItemPresetNo = 37;
constexpr WORD kItemPresetName = 925;
constexpr WORD kItemPresetComment = 926;
constexpr WORD kItemUiStart = 989;
constexpr WORD kItemUiModeChange = 712;
constexpr WORD kItemLockTrayInfo = 1202;       // wdmLock001Info
constexpr WORD kItemLockSmallTray = 10417;     // zdmLockInfoLockSmallPaperTray
constexpr WORD kItemLockBits = 10418;
constexpr WORD kItemDefaultSource = 13;
constexpr WORD kItemMediaType = 54;
constexpr WORD kItemOutputTray = 53;
constexpr WORD kItemColor = 15;
// zdmPresetNo holds 118 for no preset and 119 + i for preset index i. For example, 121 selects
// index 2.
constexpr ULONGLONG kNoPreset = 118;
constexpr ULONGLONG kFirstPreset = 119;
constexpr WORD kPageSavePreset = 1032;
constexpr WORD kControlPresetName = 2145;
constexpr DWORD kFlagSaveCommand = 0x2000000;
constexpr UINT kMsgRefused = 0x8007;
constexpr UINT kMsgShowConflict = 0x8001;
// Bounds both the append count and the UI range RouteCommand treats as a selected preset, 119 to
// 134.
constexpr int kPresetMax = 16;
constexpr DWORD kPresetTextChars = 1025;
constexpr WORD kMsgEmptyName = 10031;
constexpr WORD kMsgCannotOverwrite = 10024;
constexpr WORD kMsgOverwrite = 10032;
constexpr WORD kMsgBadFile = 10043;
constexpr WORD kIdClose = 8;
constexpr UINT kFilePathChars = 260;

// A page dialog's parent is the property-sheet frame that owns OK, Cancel and the PSM_ messages.
HWND Sheet(HWND page) { return GetParent(page); }

// The child's screen rectangle is mapped into the parent's client coordinates, both corners in one
// call.
RECT ChildRect(HWND parent, HWND child) {
  RECT r = {};
  GetWindowRect(child, &r);
  POINT corner[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints(nullptr, parent, corner, 2);
  return {corner[0].x, corner[0].y, corner[1].x, corner[1].y};
}

// Sends kMsgRefused, with zero arguments, through the control hooks of the control with that id on
// the page.
void Refused(SettingsContext* context, PageRecord* page, WORD controlId) {
  UcfRunControlHooks(context, page, PageFindControl(page, controlId), kMsgRefused, 0, 0);
}

// A save into the preset zdmPresetNo names, or a new one appended. 0 when
// the new preset could not be appended: nothing is saved then.
int SaveIntoPreset(SettingsContext* context) {
  ItemRecord* preset = ItemFind(context, kItemPresetNo);
  if (!preset) return 0;
  // A value above 118 means a preset is selected; its file name is prepared for the save at index
  // value − 119.
  if (ItemValueReadUi(context, preset) > kNoPreset) {
    PresetFileNameForSave(context, static_cast<int>(ItemValueReadUi(context, preset) - kFirstPreset));
  } else {
    // The new entry must exist before zdmPresetNo names it: a failed append
    // would leave it naming the last preset, which the save overwrites.
    if (PresetCountGet(context) >= kPresetMax) return 0;
    WCHAR file[kPresetTextChars] = {};
    if (!PresetFileNameNew(context, file)) return 0;
    auto* name = static_cast<WCHAR*>(MemAlloc(kPresetTextChars * sizeof(WCHAR)));
    auto* comment = static_cast<WCHAR*>(MemAlloc(kPresetTextChars * sizeof(WCHAR)));
    int appended = 0;
    // If either buffer could not be allocated, the append is skipped and the function returns 0.
    if (name && comment) {
      name[0] = comment[0] = 0;
      if (ItemRecord* row = ItemFind(context, kItemPresetName)) ItemGetString(context, row, name, kPresetTextChars);
      if (ItemRecord* row = ItemFind(context, kItemPresetComment))
        ItemGetString(context, row, comment, kPresetTextChars);
      appended = PresetListAppend(context, file, name, comment);
    }
    MemFree(name);
    MemFree(comment);
    if (!appended) return 0;
    // Count + 118 selects the appended entry. For example, 3 presets after the append gives 121,
    // which is index 2, the last one.
    ItemValueWriteUi(context, preset, static_cast<ULONGLONG>(PresetCountGet(context)) + kNoPreset);
  }
  const int index = static_cast<int>(ItemValueReadUi(context, preset) - kFirstPreset);
  // Only indexes 1 to 15 are saved by index; index 0 (value 119) gets only the control reinit.
  if (index > 0 && index < kPresetMax) PresetSaveByIndex(context, index);
  ReinitPresetControls(context);
  // Written again after ReinitPresetControls, so the item ends up naming the saved index whatever
  // the reinit left in it.
  ItemValueWriteUi(context, preset, static_cast<ULONGLONG>(index) + kFirstPreset);
  return 1;
}

INT_PTR SaveCommand(SettingsContext* context, PageRecord* page, HWND dialog, WORD rawId, WORD command) {
  ContextWorkArea* work = context->workArea;
  // Save-selected marks a pending page check before the check runs; the mark is cleared here only
  // when the check refuses.
  if (command == kCommandSaveSelected) work->pendingRefresh |= kPendingPageCheck;
  if (PageLevelCheck(context, page)) {
    work->pendingRefresh &= ~kPendingPageCheck;
    RefreshPage(context, page, 0);
    return 0;
  }
  // A named save refuses an empty name. It also refuses a match at index 0 or a read-only match. A
  // match at another index asks to overwrite and then moves the selection there. For example, with
  // 121 selected and the name found at 5, a Yes writes 124, and SaveIntoPreset saves into preset
  // 5. A negative result keeps the current selection.
  if (rawId == kCommandSaveNamed) {
    WCHAR name[kPresetTextChars] = {};
    ItemGetStringByControlId(context, kControlPresetName, name, kPresetTextChars);
    if (!name[0]) {
      ShowUiWarning(context, dialog, kMsgEmptyName);
      Refused(context, page, rawId);
      return 0;
    }
    ItemRecord* preset = ItemFind(context, kItemPresetNo);
    const int selected = preset ? static_cast<int>(ItemValueReadUi(context, preset)) - static_cast<int>(kFirstPreset) : -1;
    const int found = PresetFindByName(context, name, selected);
    if (found == 0 || (found > 0 && !PresetIsWritableByIndex(context, found))) {
      ShowUiWarning(context, dialog, kMsgCannotOverwrite);
      Refused(context, page, rawId);
      return 0;
    }
    if (found > 0 && found != selected) {
      if (ShowUiWarningWithButtons(context, dialog, kMsgOverwrite, MB_YESNO) != IDYES) {
        Refused(context, page, rawId);
        return 0;
      }
      ItemValueWriteUi(context, preset, static_cast<ULONGLONG>(found) + kFirstPreset);
    }
  } else if (OpenDriverDialog(context, kDriverDialogModal, kPageSavePreset, dialog) == IDCANCEL) {
    return 0;
  }
  // The previous cursor is kept and restored on both the failure and the success path.
  HCURSOR kept = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (!SaveIntoPreset(context)) {
    SetCursor(kept);
    ShowUiWarning(context, dialog, kMsgCannotOverwrite);
    Refused(context, page, rawId);
    RefreshPage(context, page, 0);
    return 0;
  }
  // Only the two real save buttons finish the sheet. The save-sheet mark is cleared before OK is
  // pressed; otherwise PageNotify would turn that PSN_APPLY back into a save-button click. The
  // posted command becomes PSM_PRESSBUTTON in PageCommand.
  if (rawId == kCommandSaveSelected || rawId == kCommandSaveNamed) {
    work->pendingRefresh &= ~kPendingSaveSheet;
    PostMessageW(dialog, WM_COMMAND, kCommandPressOk, 0);
  }
  SetCursor(kept);
  RefreshPage(context, page, 0);
  return 0;
}

// A modal dialog's file must be usable before it closes.
bool FileCheckPasses(SettingsContext* context, PageRecord* page, HWND dialog) {
  WCHAR path[kFilePathChars + 1] = {};
  // Page 1023's path must open through OpenBitmapFile; the handle is closed at once, since only
  // the open is tested.
  if (page->pageId == 1023) {
    ItemGetStringByControlId(context, 2341, path, kFilePathChars);
    HANDLE file = nullptr;
    if (OpenBitmapFile(path, &file)) {
      CloseHandle(file);
      return true;
    }
  } else if (page->pageId == 1037) {
    ItemGetStringByControlId(context, 2586, path, kFilePathChars);
    int length = 0;
    while (path[length]) ++length;
    // The file must exist and its last four characters must pass the page's extension test. For
    // example, a 9-character path is tested from path + 5; a path shorter than 4 characters fails.
    if (FileExists(path) && length >= 4 && FileNameHasPatternExtension(page, path + length - 4)) return true;
  } else {
    return true;
  }
  ShowUiWarning(context, dialog, kMsgBadFile);
  // A failed check clears acceptFlag, and CloseModal returns 0 with the dialog left open.
  context->workArea->acceptFlag = 0;
  return false;
}

INT_PTR CloseModal(SettingsContext* context, PageRecord* page, HWND dialog, WORD command) {
  ContextWorkArea* work = context->workArea;
  const bool bidiActive = DmGetBidiActiveFlag(context) == 1;
  // On page 1011 with bidi active, the control with id 1 is applied instead of the one named by
  // the command.
  ControlRecord* control = PageFindControl(page, (page->pageId == 1011 && bidiActive) ? 1 : command);
  // OK takes the focus first. If a kMsgShowConflict message is already queued for the dialog, the
  // close is abandoned and the message is left to be handled.
  if (command == IDOK) {
    if (HWND ok = GetDlgItem(dialog, IDOK)) SetFocus(ok);
    MSG waiting = {};
    if (PeekMessageW(&waiting, dialog, kMsgShowConflict, kMsgShowConflict, PM_NOREMOVE)) return 0;
  }
  // A non-zero result from applying the control's value keeps the dialog open and redraws the
  // page.
  if (control && ApplyControlValue(context, page, control, 0, 0)) {
    RefreshPage(context, page, 0);
    return 0;
  }
  // Cancel and No give 0, every other command 1; the page cases below may change this.
  work->acceptFlag = (command == IDCANCEL || command == IDNO) ? 0 : 1;
  switch (page->pageId) {
    case 1041:
      if (command == IDOK && control) ResolveConflictByDialog(context, page, control->optionNode, control->action);
      break;
    case 1017:
      // OK stores the free size list, dispatches action 1 and rebuilds the paper-size controls.
      // Any other command clears pending bit 0x4000000 and reloads the list.
      if (command == IDOK) {
        if (control) ResolveConflictByDialog(context, page, control->optionNode, control->action);
        FreeSizeListSave(context);
        DispatchSettingAction(context, 1);
        ReinitPaperSizeControls(context);
      } else {
        work->pendingRefresh &= ~0x4000000u;
        FreeSizeListLoadOnce(context);
      }
      break;
    case 1011:
      // With bidi active, even Cancel or No is accepted and both tray control sets are rebuilt.
      if (command == IDOK || bidiActive) {
        work->acceptFlag = 1;
        ReinitInputTrayControls(context);
        ReinitOutputTrayControls(context);
      }
      break;
    case 1007: {
      // If the Close button does not actually take the focus, the message is reported handled and
      // the dialog stays open.
      if (command == kIdClose) {
        HWND close = GetDlgItem(dialog, kIdClose);
        SetFocus(close);
        if (GetFocus() != close) return TRUE;
      }
      const int duplicate = PresetSelectDuplicate(context, dialog, -1);
      // When a duplicate preset is found, the list selects it, the name edit is focused with its
      // text selected, the preset is applied and its item set to 119 + index. The dialog then
      // stays open with acceptFlag 0.
      if (duplicate >= 0) {
        ControlRecord* list = PageFindControl(page, 2139);
        if (list && list->window) SendMessageW(list->window, LB_SETCURSEL, static_cast<WPARAM>(duplicate), 0);
        if (HWND edit = GetDlgItem(dialog, kControlPresetName)) {
          SetFocus(edit);
          SendMessageW(edit, EM_SETSEL, 0, -1);
        }
        PresetApplyByIndex(context, duplicate);
        if (list && list->item) ItemValueWriteUi(context, list->item, static_cast<ULONGLONG>(duplicate) + kFirstPreset);
        if (list) ApplyControlValue(context, page, list, 0, 0);
        RefreshPage(context, page, 1);
        work->acceptFlag = 0;
        return 0;
      }
      break;
    }
    case 1023:
    case 1037:
      if (command == IDOK && !FileCheckPasses(context, page, dialog)) return 0;
      break;
    default: {
      // Every other page notifies the modules with code 25 and the page, the control and the
      // command.
      void* args[3] = {page, control, reinterpret_cast<void*>(static_cast<ULONG_PTR>(command))};
      UcfNotifyModules(context, 25, args);
      break;
    }
  }
  // The page's and controls' windows are forgotten before the dialog ends; RouteCommand skips any
  // control whose window is null.
  page->window = nullptr;
  for (WORD i = 0; i < page->controlCount; ++i) page->controls[i].window = nullptr;
  // EndDialog runs only for pages IsNotFileDialogPage accepts; for the rest the handler returns 0.
  if (IsNotFileDialogPage(page)) {
    EndDialog(dialog, command);
    return TRUE;
  }
  return 0;
}

INT_PTR RouteCommand(SettingsContext* context, PageRecord* page, HWND dialog, WPARAM wParam, LPARAM lParam) {
  // The first control with a window whose RouteControlCommand returns 1 handles the command; the
  // remaining controls are not asked.
  for (WORD i = 0; i < page->controlCount; ++i) {
    ControlRecord* control = &page->controls[i];
    if (!control->window) continue;
    if (RouteControlCommand(context, page, control, wParam, lParam) != 1) continue;
    ItemRecord* preset = ItemFind(context, kItemPresetNo);
    const ULONGLONG ui = preset ? ItemValueReadUi(context, preset) : 0;
    ControlRecord* list = page->pageId == 1001 ? PageFindControl(page, 2001) : nullptr;
    // On page 1001 with a preset selected (119 to 134), the preset is applied again. The default
    // source, media type, output tray and color keep the values read before, and the list's
    // conflict is resolved. For example, 120 applies index 1.
    if (list && ui >= kFirstPreset && ui < kFirstPreset + kPresetMax) {
      const WORD kept[] = {kItemDefaultSource, kItemMediaType, kItemOutputTray, kItemColor};
      ULONGLONG values[4] = {};
      for (int k = 0; k < 4; ++k) values[k] = ItemGetUi(context, kept[k], nullptr);
      PresetApplyByIndex(context, static_cast<int>(ui - kFirstPreset));
      for (int k = 0; k < 4; ++k) ItemSetUi(context, kept[k], values[k]);
      ResolveConflictByDialog(context, page, list->optionNode, list->action);
    }
    bool changed = false;
    // PSM_CHANGED is sent only if some item row still has state bits 0x3 set; PageNotify clears
    // those bits after an apply.
    for (INT_PTR k = 0; context->items && k < context->items->count && !changed; ++k)
      changed = (context->items->rows[k].state & 0x3) != 0;
    if (changed) SendMessageW(Sheet(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
    RefreshPage(context, page, 0);
    return TRUE;
  }
  return 0;
}

// The printer sheet's lock page work at its first page's apply.
void LockApply(SettingsContext* context) {
  ContextWorkArea* work = context->workArea;
  // Does nothing while IsLockingOn reports true or when the lock page changed nothing.
  if (IsLockingOn(context) || !work->lockChanged) return;
  // With the tray locked and bit 0x2 of the stored lock byte clear, the alias table (ended by tray
  // 0) is walked. Each tray is converted to its raw source value. The first row that equals the
  // locked tray and has a non-zero condition item sets the small-tray lock to 1; with no match the
  // item keeps its value. With the tray unlocked, the lock is cleared.
  if (IsTrayLocked(context)) {
    BYTE bits = 0;
    if (DrvReadLockBitsByte(context->printerHandle, &bits, kItemLockBits) && !(bits & 0x2)) {
      const ULONGLONG wanted = ItemGet(context, kItemLockTrayInfo, nullptr);
      ItemRecord* source = ItemFind(context, kItemDefaultSource);
      for (const TrayAliasRow* row = GetTrayAliasTable(); row && row->tray; ++row) {
        const ULONGLONG raw = source ? ItemUiToRaw(context, source, row->tray) : row->tray;
        if (raw == wanted && ItemGet(context, row->conditionItem, nullptr)) {
          ItemSet(context, kItemLockSmallTray, 1);
          break;
        }
      }
    }
  } else {
    ItemSet(context, kItemLockSmallTray, 0);
  }
}

// saved: the apply's save result. When the printer refused the lock values
// the old locks stay in force, so the presets, quality lists and lock
// defaults are not rewritten for locks it does not hold.
void LockApplyAfter(SettingsContext* context, int saved) {
  ContextWorkArea* work = context->workArea;
  if (!IsLockingOn(context) && work->lockChanged && saved) {
    // Modules are told 60, then 59, before the lock defaults are handled; 61 or 62 follows
    // depending on the default lock.
    UcfNotifyModules(context, 60, nullptr);
    UcfNotifyModules(context, 59, nullptr);
    if (IsDefaultLocked(context)) {
      // The printer's lock defaults are written only cleaned of secrets and
      // of list addresses: a plain copy, so it holds no reference of a list.
      if (work->lockDefaultCopy) std::memcpy(work->lockDefaultCopy, context->itemAreas, GetItemAreasSize());
      DrvWriteLockDefaultData(context->printerHandle, context);
      DefaultSectionSave(context);
      UcfNotifyModules(context, 61, nullptr);
    } else {
      UcfNotifyModules(context, 62, nullptr);
    }
    // The lock values are written only when the printer is not a connection.
    if (!IsPrinterConnection(context)) DrvSaveLockValues(context->printerHandle, context);
  }
  // Cleared whether or not the save succeeded, so the next apply does lock work only after a new
  // lock change.
  work->lockChanged = 0;
}

}  // namespace

void MakeSaveButtons(SettingsContext* context, HWND page) {
  ContextWorkArea* work = context->workArea;
  // Runs only while a make-save bit is pending; each bit is cleared once its button is done, so
  // later calls return here.
  if (!work || !(work->pendingRefresh & (kPendingMakeSave | kPendingMakeNamedSave))) return;
  HWND sheet = Sheet(page);
  HWND ok = sheet ? GetDlgItem(sheet, IDOK) : nullptr;
  HWND cancel = sheet ? GetDlgItem(sheet, IDCANCEL) : nullptr;
  if (!ok) return;
  RECT okRect = ChildRect(sheet, ok);
  // OK is widened by a third, keeping its right edge. For example, 300..375 (75 wide) becomes
  // width 100 with left 275.
  const int width = (okRect.right - okRect.left) * 4 / 3;
  const int height = okRect.bottom - okRect.top;
  okRect.left = okRect.right - width;
  MoveWindow(ok, okRect.left, okRect.top, width, height, TRUE);
  RECT cancelRect = cancel ? ChildRect(sheet, cancel) : okRect;
  // The new button sits as far left of OK as Cancel sits right of it. For example, OK left 275 and
  // Cancel left 380 give x = 170.
  const int x = 2 * okRect.left - cancelRect.left;
  const int y = cancelRect.top;
  WCHAR* text = work->text;
  // With both bits pending, an extra save-selected button is created from OK's styles minus the
  // default style, sharing OK's user data and font. The save bit is then cleared, so the branch
  // below relabels OK itself as the named-save button.
  if ((work->pendingRefresh & kPendingMakeSave) && (work->pendingRefresh & kPendingMakeNamedSave)) {
    text[0] = 0;
    DrvLoadString(context, 372, text, kWorkTextChars, TRUE);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_STYLE)) & ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(ok, GWL_EXSTYLE));
    HWND added = CreateWindowExW(exStyle, u"BUTTON", text, style, x, y, width, height, sheet,
                                 reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kCommandSaveSelected)), nullptr, nullptr);
    if (added) {
      SetWindowLongPtrW(added, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
      SendMessageW(added, WM_SETFONT, static_cast<WPARAM>(SendMessageW(ok, WM_GETFONT, 0, 0)), FALSE);
    }
    work->pendingRefresh &= ~kPendingMakeSave;
  }
  if (work->pendingRefresh & kPendingMakeSave) {
    text[0] = 0;
    DrvLoadString(context, 372, text, kWorkTextChars, TRUE);
    SetWindowTextW(ok, text);
    SetWindowLongPtrW(ok, GWLP_ID, kCommandSaveSelected);
    work->pendingRefresh &= ~kPendingMakeSave;
  } else if (work->pendingRefresh & kPendingMakeNamedSave) {
    text[0] = 0;
    DrvLoadString(context, 373, text, kWorkTextChars, TRUE);
    SetWindowTextW(ok, text);
    SetWindowLongPtrW(ok, GWLP_ID, kCommandSaveNamed);
    work->pendingRefresh &= ~kPendingMakeNamedSave;
  }
  // From here on PageNotify turns every PSN_APPLY into a click on the save button.
  work->pendingRefresh |= kPendingSaveSheet;
  HostCompatResetWndProcs(context, sheet);
}

int PageLevelCheck(SettingsContext* context, PageRecord* page) {
  // A page with no keyword identifier always passes.
  if (!page || !page->identifier) return 0;
  ContextWorkArea* work = context->workArea;
  // A blank control carrying only the page keyword's descriptor is applied. A result of 1, or a
  // cleared acceptFlag, is a refusal. The flag is then restored, so the check leaves it unchanged.
  ControlRecord blank = {};
  blank.optionNode = MdlGetKeywordDescriptor(context, page->identifier);
  const DWORD kept = work->acceptFlag;
  work->acceptFlag = 1;
  const int refused = ApplyControlValue(context, page, &blank, 0, 0) == 1 || work->acceptFlag == 0;
  work->acceptFlag = kept;
  return refused ? 1 : 0;
}

INT_PTR PageCommand(SettingsContext* context, PageRecord* page, HWND dialog, WPARAM wParam, LPARAM lParam) {
  RefreshTooltip(context, nullptr, dialog, 0, 0);
  const WORD rawId = LOWORD(wParam);
  WORD command = rawId;
  ControlRecord* from = PageFindControl(page, rawId);
  // A control flagged as a save command acts as save-selected, but rawId is kept. So SaveCommand
  // presses OK afterwards only for the two real save buttons.
  if (from && (from->flags & kFlagSaveCommand)) command = kCommandSaveSelected;
  if (command == kCommandSaveSelected || command == kCommandSaveNamed)
    return SaveCommand(context, page, dialog, rawId, command);
  switch (command) {
    // Posted by SaveCommand after a successful save; it presses the sheet's OK.
    case kCommandPressOk:
      PostMessageW(Sheet(dialog), PSM_PRESSBUTTON, PSBTN_OK, 0);
      return 0;
    case IDHELP:
      WinHelpW(dialog, HelpFilePath(context), HELP_CONTEXT, page->helpId);
      return 0;
    case IDOK:
    case IDCANCEL:
    case IDYES:
    case IDNO:
    case kIdClose:
      return CloseModal(context, page, dialog, command);
    default:
      return RouteCommand(context, page, dialog, wParam, lParam);
  }
}

INT_PTR PageNotify(SettingsContext* context, PageRecord* page, HWND dialog, LPARAM lParam, int* handled) {
  *handled = 0;
  RefreshTooltip(context, nullptr, dialog, 0, 0);
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header) return 0;
  ContextWorkArea* work = context->workArea;
  // Only PSN_APPLY goes further; every other code returns with handled left at 0.
  switch (header->code) {
    case PSN_HELP:
      if (page) WinHelpW(dialog, HelpFilePath(context), HELP_CONTEXT, page->helpId);
      return 0;
    case PSN_RESET:
      work->acceptFlag = 0;
      return 0;
    case PSN_SETACTIVE:
      if (page) {
        context->currentPage = page->pageId;
        RefreshPage(context, page, 1);
      }
      return 0;
    case PSN_APPLY:
      break;
    default:
      return 0;
  }
  *handled = 1;
  work->inApply = 1;
  HWND sheet = Sheet(dialog);
  // While a save is pending, the apply is refused without a page change and a save-button click is
  // posted instead. The named-save button is preferred when the sheet has one.
  if (work->pendingRefresh & kPendingSaveSheet) {
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    const WORD button = GetDlgItem(sheet, kCommandSaveNamed) ? kCommandSaveNamed : kCommandSaveSelected;
    PostMessageW(dialog, WM_COMMAND, button, 0);
    work->inApply = 0;
    return TRUE;
  }
  work->acceptFlag = 1;
  // On refusal the sheet's current page is refreshed, which may not be the page that got the
  // notification.
  if (PageLevelCheck(context, page) || work->acceptFlag == 0) {
    HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    RefreshPage(context, PageFindByWindow(context, current), 1);
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    work->inApply = 0;
    return TRUE;
  }
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, PSNRET_NOERROR);
  work->acceptFlag = 1;
  const bool modeChange = ItemGet(context, kItemUiModeChange, nullptr) == 1;
  const DWORD flags = page ? page->flags : 0;
  // PSN_APPLY reaches every page, so the save runs only at the first page. It runs for document
  // and printer sheets, or for a preset-choice page unless the mode-change item is 1.
  if (page && page->pageId == work->firstPageId &&
      ((flags & (PAGE_DOCUMENT_SHEET | PAGE_PRINTER_SHEET)) || ((flags & PAGE_PRESET_CHOICE) && !modeChange))) {
    if (flags & PAGE_DOCUMENT_SHEET) UcfRunActionHooks(context, 326);
    if (flags & PAGE_PRINTER_SHEET) LockApply(context);
    int saved = 1;
    // Before Windows 2000 no save runs and saved stays 1; the UI-start item is held at 0 during
    // SheetApply and set to 1 after it.
    if (IsWindows2000OrLater()) {
      SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(dialog), 0);
      ItemSet(context, kItemUiStart, 0);
      saved = SheetApply(context);
      ItemSet(context, kItemUiStart, 1);
    } else {
      ItemSet(context, kItemUiStart, 0);
    }
    // PSN_APPLY of OK (not of Apply) closes the sheet as accepted.
    if (reinterpret_cast<const PSHNOTIFY*>(lParam)->lParam) work->okFlag = 1;
    // Change marks are cleared after the apply, so RouteCommand sends PSM_CHANGED again only after
    // a new edit.
    for (INT_PTR k = 0; context->items && k < context->items->count; ++k)
      context->items->rows[k].state &= ~static_cast<ULONG_PTR>(0x3);
    RefreshPage(context, page, 1);
    if (flags & PAGE_DOCUMENT_SHEET) UcfNotifyModules(context, 28, nullptr);
    // LockApplyAfter receives the save result, so a refused printer save leaves the old locks
    // untouched.
    if (flags & PAGE_PRINTER_SHEET) LockApplyAfter(context, saved);
  }
  work->inApply = 0;
  return TRUE;
}
