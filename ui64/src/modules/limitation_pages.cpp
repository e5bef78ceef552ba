// The lock dialog and the lock status dialog. The check boxes of the lock
// dialog are bound to the lock bits; this file keeps the shown snapshot, the
// every-N-up box and the confirmation the apply of the printer sheet waits for.
#include "modules/limitation_pages.h"

#include <cstdio>

#include "engine/engine_services.h"
#include "kinds/control_kinds.h"
#include "model/model_lookup.h"
#include "settings/allowed_values.h"
#include "settings/build_switches.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/profile.h"
#include "zwin/window.h"

namespace {

constexpr WORD kLockPage = 4031;
constexpr WORD kStatusPage = 4032;
// The capability id that must be on for the lock page to be hooked at all.
constexpr WORD kCapabilityLocks = 2;

constexpr WORD kResolutionBox = 3147;
constexpr WORD kResolutionCombo = 3148;
constexpr WORD kNupEdit = 3150;
constexpr WORD kNupAllBox = 3151;
constexpr WORD kDefaultButton = 3158;
constexpr WORD kStatusList = 3164;

constexpr WORD kNupPage = 1003;
constexpr WORD kNupKindCombo = 2083;

constexpr WORD kItemPresetNo = 37;
constexpr WORD kItemNupKind = 91;
constexpr WORD kItemPresetName = 925;
constexpr WORD kItemPresetComment = 926;
constexpr WORD kItemLockNupInfo = 1204;
constexpr WORD kItemLockResolutionInfo = 1208;
constexpr WORD kItemLockBitNupAll = 10422;
constexpr WORD kItemLockBitResolution = 10425;
constexpr WORD kItemLockResolution = 10434;

// Preset UI numbers 119 to 134 map to INI slots 0 to 15. Any other number reads nothing, and the
// name and comment become empty.
constexpr LONG kFirstPresetNo = 119;
constexpr LONG kPresetSlots = 16;
constexpr WORD kMsgConfirmLocks = 12034;

// One shown field: its edit control, the item holding its raw snapshot value, and the item used to
// turn that value into text.
struct SnapshotRow {
  WORD edit;
  WORD snapshotItem;
  WORD valueItem;  // whose value map turns the snapshot into its shown value
};

const SnapshotRow kSnapshotRows[] = {
    {3142, 1202, 13},
    {3146, 1203, 54},
    {3144, 1207, 209},
    {3154, 1209, 15},
};

// The control record's window is preferred, with GetDlgItem on the page as the fallback. Returns
// null when neither is found.
HWND EditOf(PageRecord* page, WORD id) {
  if (ControlRecord* control = PageFindControl(page, id))
    if (control->window) return control->window;
  return page && page->window ? GetDlgItem(page->window, id) : nullptr;
}

// The string of a raw value shown through the item's value map.
void ValueText(SettingsContext* context, WORD valueItem, ULONGLONG raw, WCHAR* text) {
  // Without the value item, the raw value is used as the string id. A UI value of 0 leaves the
  // text empty. text must hold kWorkTextChars characters.
  text[0] = 0;
  ItemRecord* record = ItemFind(context, valueItem);
  const ULONGLONG shown = record ? ItemRawToUi(context, record, raw) : raw;
  if (shown) DrvLoadString(context, static_cast<UINT>(shown), text, kWorkTextChars, TRUE);
}

struct NupJoin {
  SettingsContext* context;
  WCHAR* buffer;
  int used;
};

// The callback for each visible option: 0 stops the walk once the buffer is full. In that case
// used is set to the last index, so the terminator write that follows stays inside the buffer.
int AppendNupKind(WORD option, void* data) {
  auto* join = static_cast<NupJoin*>(data);
  WCHAR text[kWorkTextChars] = {};
  DrvLoadString(join->context, option, text, kWorkTextChars, TRUE);
  const int used = LimitationNupJoinLine(join->buffer, join->used, text);
  const bool full = used < 0;
  join->used = full ? kLimitationNupChars - 1 : used;
  return full ? 0 : 1;
}

bool Ticked(ControlRecord* control) {
  // Only BST_CHECKED counts as ticked, so an indeterminate box reads as unticked.
  return control->window && SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// OK asks first; Cancel keeps the dialog open. Confirmed, the locked
// resolution joins the snapshot and the printer sheet's apply writes the locks.
INT_PTR ConfirmLocks(SettingsContext* context, PageRecord* page) {
  WCHAR text[kWorkTextChars] = {};
  DrvLoadString(context, kMsgConfirmLocks, text, kWorkTextChars, TRUE);
  const WCHAR* caption = PrinterNameGet(context);
  // The caption is the printer name, or empty without one. Any answer but OK returns 1, which
  // consumes the command. Confirmed, the locked resolution is copied into item 1208, lockChanged
  // is set, and 0 lets the OK proceed.
  if (MessageBoxW(page->window, text, caption ? caption : u"", MB_OKCANCEL | MB_ICONWARNING) != IDOK) return 1;
  ItemSet(context, kItemLockResolutionInfo, ItemGet(context, kItemLockResolution, nullptr));
  if (context->workArea) context->workArea->lockChanged = 1;
  return 0;
}

// "PresetList<n><suffix>" into key (32 characters).
void PresetKey(LONG n, const char* suffix, WCHAR* key) {
  // The longest key, "PresetList15Comment", has 19 characters, so it fits. snprintf would truncate
  // anything longer at 31 characters.
  char narrow[32];
  std::snprintf(narrow, sizeof narrow, "PresetList%d%s", static_cast<int>(n), suffix);
  int i = 0;
  for (; narrow[i]; ++i) key[i] = static_cast<WCHAR>(narrow[i]);
  key[i] = 0;
}

}  // namespace

void LimitationShowSnapshot(SettingsContext* context, PageRecord* page) {
  if (!context || !page) return;
  for (const SnapshotRow& row : kSnapshotRows) {
    WCHAR text[kWorkTextChars];
    ValueText(context, row.valueItem, ItemGet(context, row.snapshotItem, nullptr), text);
    if (HWND edit = EditOf(page, row.edit)) SetWindowTextW(edit, text);
  }
  LimitationShowNup(context, page);
}

int LimitationNupJoinLine(WCHAR* buffer, int used, const WCHAR* line) {
  // Invalid arguments return -1 without writing. The separator goes only before a line that is not
  // the first. On reaching kLimitationNupChars-1, the part written so far is terminated and -1 is
  // returned. Example: "AB" at 0 gives 2, then "CD" gives 6 with "AB\r\nCD". A null line adds only
  // the separator.
  if (!buffer || used < 0 || used >= kLimitationNupChars) return -1;
  const WCHAR separator[] = u"\r\n";
  for (const WCHAR* part : {used > 0 ? separator : u"", line ? line : u""}) {
    for (int i = 0; part[i]; ++i) {
      if (used >= kLimitationNupChars - 1) {
        buffer[used] = 0;
        return -1;
      }
      buffer[used++] = part[i];
    }
  }
  buffer[used] = 0;
  return used;
}

void LimitationNupText(SettingsContext* context, WCHAR* buffer) {
  buffer[0] = 0;
  if (!context) return;
  // With the every-N-up bit on, each visible option of combo 2083 on page 1003 becomes one line; a
  // missing combo leaves the text empty. Otherwise the single locked value is shown through item
  // 91's map and cut to kLimitationNupChars-1.
  if (ItemGetUi(context, kItemLockBitNupAll, nullptr)) {
    NupJoin join{context, buffer, 0};
    PageRecord* nupPage = PageFind(context, kNupPage);
    if (ControlRecord* combo = PageFindControl(nupPage, kNupKindCombo))
      ForEachVisibleOption(context, combo, AppendNupKind, &join);
    buffer[join.used] = 0;
    return;
  }
  WCHAR text[kWorkTextChars];
  ValueText(context, kItemNupKind, ItemGet(context, kItemLockNupInfo, nullptr), text);
  int i = 0;
  for (; text[i] && i < kLimitationNupChars - 1; ++i) buffer[i] = text[i];
  buffer[i] = 0;
}

void LimitationShowNup(SettingsContext* context, PageRecord* page) {
  WCHAR text[kLimitationNupChars];
  LimitationNupText(context, text);
  if (HWND edit = EditOf(page, kNupEdit)) SetWindowTextW(edit, text);
}

void LimitationPresetInfoToDevmode(SettingsContext* context) {
  if (!context) return;
  ItemRecord* name = ItemFind(context, kItemPresetName);
  ItemRecord* comment = ItemFind(context, kItemPresetComment);
  // The slot index is the preset's UI number minus 119. See the slot range check below.
  const LONG n = static_cast<LONG>(ItemGetUi(context, kItemPresetNo, nullptr)) - kFirstPresetNo;
  WCHAR nameText[kWorkTextChars] = {};
  WCHAR commentText[kWorkTextChars] = {};
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (n >= 0 && n < kPresetSlots && ini && section) {
    WCHAR key[32];
    PresetKey(n, "Name", key);
    GetPrivateProfileStringW(section, key, u"", nameText, kWorkTextChars, ini);
    PresetKey(n, "Comment", key);
    GetPrivateProfileStringW(section, key, u"", commentText, kWorkTextChars, ini);
  }
  // Both strings are always written, so a slot outside the range or a missing INI path or printer
  // name empties them.
  if (name) ItemSetString(context, name, nameText);
  if (comment) ItemSetString(context, comment, commentText);
}

// A locked resolution that was never chosen (0, as a new printer holds it)
// names no row of the resolution combo, which would open with a blank
// field: the dialog offers the combo's default resolution instead. A value
// the combo offers is left as it stands.
void LimitationResolutionInForce(SettingsContext* context, PageRecord* page) {
  const ControlRecord* combo = PageFindControl(page, kResolutionCombo);
  const ItemDescriptor* descriptor = combo ? combo->optionNode : nullptr;
  if (!descriptor) return;
  const ULONGLONG shown = ItemGetUi(context, kItemLockResolution, nullptr);
  WORD fallback = 0;
  WORD index = 0;
  // The walk ends at a null entry or a zero id. The fallback is the first option, replaced by the
  // option at the descriptor's default index. Example: with options 300, 600 and 1200, default
  // index 1 and a shown value of 0, 600 is set. Any match returns without a change.
  for (const void* entry = descriptor->values; entry; entry = MdlNextValueEntry(descriptor, entry), ++index) {
    const WORD option = MdlGetValueEntryId(descriptor, entry, nullptr);
    if (!option) break;
    if (option == shown) return;
    if (!fallback || index == descriptor->defaultValue) fallback = option;
  }
  if (fallback) ItemSetUi(context, kItemLockResolution, fallback);
}

INT_PTR LimitationPageControl(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam) {
  if (!context || !page) return 0;
  if (!control) {
    // The resolution is fixed before the snapshot is shown, and then the preset name and comment
    // are loaded. Returning 0 keeps default init.
    if (message == WM_INITDIALOG) {
      LimitationResolutionInForce(context, page);
      LimitationShowSnapshot(context, page);
      LimitationPresetInfoToDevmode(context);
      return 0;
    }
    // Only a clicked OK at page level asks for confirmation.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED)
      return ConfirmLocks(context, page);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
  switch (control->controlId) {
    case kResolutionBox: {
      // The box state is read before ControlCommand, and the lock bit is then set from that state.
      const bool ticked = Ticked(control);
      ControlCommand(context, page, control, wParam, lParam);
      ItemSetUi(context, kItemLockBitResolution, ticked ? 1 : 0);
      return 1;
    }
    case kNupAllBox: {
      // When the box already matches the bit, nothing changes and 0 is returned. Otherwise the bit
      // is flipped, and the N-up text is rebuilt before the page refreshes.
      const ULONGLONG before = ItemGetUi(context, kItemLockBitNupAll, nullptr);
      if (Ticked(control) == (before != 0)) return 0;
      ControlCommand(context, page, control, wParam, lParam);
      ItemSetUi(context, kItemLockBitNupAll, before ? 0 : 1);
      LimitationShowNup(context, page);
      RefreshPage(context, page, 0);
      return 1;
    }
    case kDefaultButton:
      // After the button's command, the N-up text is rebuilt from the items and the page is
      // refreshed.
      ControlCommand(context, page, control, wParam, lParam);
      LimitationShowNup(context, page);
      RefreshPage(context, page, 0);
      return 1;
    default:
      return 0;
  }
}

INT_PTR LimitationControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam, void*) {
  if (!context || !page) return 0;
  // The lock page is hooked only while capability 2 is on. On the status page, list 3164 gets the
  // summary drawn on WM_PAINT, and 0 still lets default painting run.
  if (page->pageId == kLockPage)
    return IsCapabilityOn(context, kCapabilityLocks) ? LimitationPageControl(context, page, control, message, wParam, lParam)
                                                     : 0;
  if (page->pageId == kStatusPage && control && control->controlId == kStatusList && message == WM_PAINT)
    DrawSettingsSummary(context, page, control);
  return 0;
}

void LimitationWindowHooksFill(UcfWindowHooks* hooks) {
  // Only slot 8 of rowControl is filled, and only when the table is given.
  if (hooks) hooks->rowControl[8] = &LimitationControlHook;
}
