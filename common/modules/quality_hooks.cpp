// The print-quality and colour-matching module (row 2): the rebinding of the
// user-quality dialogs' colour controls per object, the profile-list
// actions, the user-quality actions, its events and judge items. Its window
// work (page refresh, combo selection, the full-list message) goes through
// the registered window half; the libraries without windows handle the list
// actions 111-124 only.
#include "modules/quality_hooks.h"

#include "model/model_lookup.h"
#include "model/ui_tables.h"
#include "modules/cmm_profiles.h"
#include "modules/object_items.h"
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/module_events.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "settings/setting_actions.h"
#include "settings/value_checks.h"
#include "store/list_walk.h"
#include "store/user_ini_merge.h"
#include "store/user_presets.h"
#include "zelm/library_kind.h"
#include "zwin/window.h"

namespace {

constexpr WORD kItemAdjustMode = 128;
constexpr WORD kItemAdjustObject = 129;
constexpr WORD kItemIcmIntent = 132;
constexpr WORD kItemIcmType = 131;
constexpr WORD kItemUseUserMacro = 176;
constexpr WORD kItemUserMacro = 179;
// Slot 0 is used when the adjust mode is 0 and slots 1-3 are object 0-2 plus one; actions 114-121
// also index this array by their offset from 114 or 118.
constexpr WORD kColourItems[4] = {133, 961, 962, 963};  // all objects, text, line art, image
constexpr WORD kSampleTag = 1;
constexpr int kSampleWords = 9;
constexpr WORD kEventRepair = 36;
constexpr WORD kEventMirrored = 58;
constexpr UINT kMessageRefused = 0x8007;  // the engine refused an OK
constexpr WPARAM kUserQualityList = 2134;

bool HasWindows() { return g_zelmLibraryKind == ZELM_LIBRARY_UI; }

const UcfQualityWindowHooks& Window() { return g_ucfWindowHooks.quality; }

// Only the low 16 bits of currentPage are taken as the page id; a null context gives null, so the
// refresh below does nothing.
PageRecord* ShownPage(SettingsContext* context) {
  return context ? PageFind(context, static_cast<WORD>(context->currentPage & 0xFFFF)) : nullptr;
}

void RefreshShownPage(SettingsContext* context) {
  PageRecord* page = ShownPage(context);
  if (page && Window().refreshPage) Window().refreshPage(context, page, 1);
}

LONG Raw(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGet(context, item, nullptr)); }

// Clears the two low state bits and sets bit 0, so state 6 becomes 5; a null item is ignored.
void MarkChanged(ItemRecord* item) {
  if (item) item->state = (item->state & ~static_cast<ULONG_PTR>(3)) | 1;
}

// Actions 100 and 308: the mode combo shows no named mode after a setting
// was changed by hand.
void ClearModeCombo(SettingsContext* context, WORD controlId) {
  // The combo is looked up only while CmmBoundControls answers non-zero; otherwise the action
  // changes nothing.
  ControlRecord* combo = CmmBoundControls(context) ? ControlFindById(context, nullptr, controlId) : nullptr;
  if (!combo) return;
  // An all-ones value is written to the bound item, and row -1 selects no row in the combo.
  if (combo->item) ItemValueWriteUi(context, combo->item, ~0ull);
  if (Window().selectRow) Window().selectRow(context, combo, -1);
}

// Copy 0: action 107, 1-3: actions 101-103. Words 3-8 name the sample's
// brightness, contrast, saturation, red, green and blue items.
int SampleCopyIndex(WORD action) { return action == 107 ? 0 : action - 100; }

// The row's item for the action: text 101, line art 102, image 103, all
// objects 107.
WORD ActionItem(const ObjectItemRow& row, WORD action) {
  return action == 101 ? row.textItem : action == 102 ? row.lineItem : action == 103 ? row.imageItem : row.item;
}

// Walks ObjectItemTable up to its row with control 0 and skips rows whose page or control is not
// found. A row with an item for this action rebinds the control to it. A row without one, whose
// control carries tag-1 kind data, gets the context's copy of that data with its item words
// rewritten.
void RebindObjectControls(SettingsContext* context, WORD action) {
  if (!CmmBoundControls(context)) return;
  const int copy = SampleCopyIndex(action);
  for (const ObjectItemRow* row = ObjectItemTable; row->control != 0; ++row) {
    PageRecord* page = PageFind(context, row->page);
    ControlRecord* control = page ? ControlFindById(context, page, row->control) : nullptr;
    if (!control) continue;
    const WORD item = ActionItem(*row, action);
    if (item != 0) {
      control->item = ItemFind(context, item);
    } else if (const WORD* sample = GetControlKindData(control, kSampleTag)) {
      // The copies are the context's: two sheets of one process keep their own.
      WORD* words = context->workArea->sampleCopies[copy];
      // When the control already points at this copy from an earlier rebind, the copy is skipped;
      // words 3-8 are still rewritten below.
      if (sample != words) {
        for (int i = 0; i < kSampleWords; ++i) words[i] = sample[i];
      }
      // Brightness to blue: rows 5-10 of the table, this action's column.
      for (int i = 0; i < 6; ++i) words[3 + i] = ActionItem(ObjectItemTable[5 + i], action);
      control->kindData = words;
    }
    // Runs for both branches and also when neither applied; MarkChanged ignores a control with no
    // item.
    MarkChanged(control->item);
  }
}

void BindIntent(SettingsContext* context) {
  // Action 100 runs first, so the mode combo is cleared even when the intent control is missing or
  // the mode is 0.
  DispatchSettingAction(context, 100);
  ControlRecord* intent = CmmBoundControls(context) ? ControlFindById(context, nullptr, 2574) : nullptr;
  if (!intent || Raw(context, kItemAdjustMode) == 0) return;
  const LONG type = Raw(context, kItemIcmType);
  const LONG object = Raw(context, kItemAdjustObject);
  WORD item = 0;
  // Type 0 binds item 132; type 1 or 2 binds 958 plus the object, so object 1 binds 959. Any other
  // type or object leaves the item as it was, but it is still marked changed.
  if (type == 0) item = kItemIcmIntent;
  else if ((type == 1 || type == 2) && object >= 0 && object <= 2) item = static_cast<WORD>(958 + object);
  if (item) intent->item = ItemFind(context, item);
  MarkChanged(intent->item);
}

WORD ObjectItem(SettingsContext* context) {
  if (Raw(context, kItemAdjustMode) == 0) return kColourItems[0];
  const LONG object = Raw(context, kItemAdjustObject);
  // Any object other than 0 or 1, including an out-of-range one, falls to item 963.
  return object == 0 ? kColourItems[1] : object == 1 ? kColourItems[2] : kColourItems[3];
}

// Actions 111-124, in every library.
int ListAction(SettingsContext* context, WORD action) {
  switch (action) {
    case 111: {
      // Appends by raising the count and storing the current values at the old count. For example,
      // count 3 with a maximum of 16 becomes 4, and the entry at index 3 is stored. A full list is
      // answered as handled either way.
      const int count = CmmGetCount(context);
      if (count < CmmGetMax(context)) {
        CmmSetCount(context, count + 1);
        CmmStoreEntry(context, count);
      } else if (HasWindows() && Window().profileListFull) {
        Window().profileListFull(context);
      }
      return 1;
    }
    case 112: {
      const int selected = CmmGetSelectedIndex(context);
      // Without a selection nothing is deleted and no count is below -1.
      if (selected >= 0) {
        CmmDeleteEntry(context, selected);
        // Deleting the last row empties the selection: with count 3 and row 2 deleted, the count
        // drops to 2 and index 2 is no longer valid.
        if (selected >= CmmGetCount(context)) CmmSelectEntry(context, -1);
      }
      CmmSaveObjectSelection(context);
      // The repair event is broadcast so that colour values naming the removed entry can be reset
      // through CmmRepairProfileRefs.
      UcfNotifyModules(context, kEventRepair, nullptr);
      if (HasWindows()) RefreshShownPage(context);
      return 1;
    }
    case 113:
      CmmStoreEntry(context, CmmGetSelectedIndex(context));
      return 1;
    case 114:
    case 115:
    case 116:
    case 117:
      // Actions 114-117 load the entry named by items 133, 961, 962 and 963 in turn; 118-121 store
      // into it.
      CmmLoadEntryByItemId(context, CmmIndexFromItem(context, kColourItems[action - 114]));
      return 1;
    case 118:
    case 119:
    case 120:
    case 121:
      CmmStoreEntry(context, CmmIndexFromItem(context, kColourItems[action - 118]));
      return 1;
    case 122:
      // Goes through every row's action hook, so the first row that handles 113 wins.
      UcfRunActionHooks(context, 113);
      if (HasWindows()) RefreshShownPage(context);
      return 1;
    case 123:
      UcfRunActionHooks(context, 111);
      // After the append, the last index is selected; when the list was already full, this is the
      // existing last entry.
      CmmSelectEntry(context, CmmGetCount(context) - 1);
      if (HasWindows()) RefreshShownPage(context);
      return 1;
    case 124: {
      const LONG mode = Raw(context, kItemAdjustMode);
      // A mode outside the keyed list loads nothing but still answers handled.
      if (!IsValueInKeyedList(kItemAdjustMode, mode)) return 1;
      const int index = CmmIndexFromItem(context, ObjectItem(context));
      if (index >= 0) CmmLoadEntryByItemId(context, index);
      return 1;
    }
    default:
      return 0;
  }
}

int UserQualityAction(SettingsContext* context, WORD action) {
  const LONG macro = Raw(context, kItemUserMacro);
  // Macro values 32-39 name user-quality entries 0-7; for example, macro 34 selects row 2.
  const bool entry = macro >= 32 && macro <= 39;
  if (action == 310) {
    PageRecord* page = PageFind(context, 1006);
    ControlRecord* list = page ? ControlFindById(context, page, 2134) : nullptr;
    if (!list || !entry) return 1;
    if (Window().selectRow) Window().selectRow(context, list, macro - 32);
    // The entry is applied only while the use-macro item is 1; the row is selected whenever the
    // macro names an entry.
    if (Raw(context, kItemUseUserMacro) == 1) QualityApplyByIndex(context, macro - 32);
    if (Window().refreshPage) Window().refreshPage(context, page, 1);
  } else if (action == 311) {
    const LONG selected = GetSelectedQualityEntry(context);
    if (selected != -1) QualityNameLoadByIndex(context, selected);
  } else if (Raw(context, kItemUseUserMacro) == 1 && entry) {
    QualitySaveByIndex(context, macro - 32);
  }
  return 1;
}

struct DensityPicture {
  WORD picture;
  WORD item;
};
constexpr DensityPicture kDensityPictures[] = {{6990, 606}, {6982, 604}, {7668, 605}};

// Only control 3039 is answered. The first row whose picture matches sets the answer: 25, 13 or 0
// for shown values 0, 1 or 2. Any other value leaves the answer untouched.
void AnswerDensitySample(SettingsContext* context, PictureValueEventArgs* args) {
  if (!args || !args->control || args->control->controlId != 3039) return;
  for (const DensityPicture& row : kDensityPictures) {
    if (row.picture != args->pictureId) continue;
    const ULONGLONG shown = ItemGetUi(context, row.item, nullptr);
    if (shown == 0) args->answer = 25;
    else if (shown == 1) args->answer = 13;
    else if (shown == 2) args->answer = 0;
    return;
  }
}

void AnswerMirrored(ControlEventRecord* record) {
  if (!record || !record->control) return;
  const WORD id = record->control->controlId;
  if (id == 3032 || id == 3035 || id == 3038) record->a = 1;
}

}  // namespace

int QualityActionHook(SettingsContext* context, WORD action, void*) {
  // Answering 0 lets UcfRunActionHooks offer the code to the later rows.
  if (!context || !context->workArea) return 0;
  if (action >= 111 && action <= 124) return ListAction(context, action);
  // The libraries without windows leave every other code to the later rows.
  if (!HasWindows()) return 0;
  switch (action) {
    case 100:
      ClearModeCombo(context, 2632);
      return 1;
    case 308:
      ClearModeCombo(context, 3029);
      return 1;
    case 101:
    case 102:
    case 103:
    case 107:
      RebindObjectControls(context, action);
      return 1;
    case 104:
    case 105:
    case 106:
      // Actions 104-106 rebind to one object by running 101-103, so 105 runs 102 (line art). They
      // then clear the mode combo and bind the intent; the binding runs 100 once more.
      DispatchSettingAction(context, static_cast<WORD>(action - 3));
      DispatchSettingAction(context, 100);
      DispatchSettingAction(context, 110);
      return 1;
    case 108:
      DispatchSettingAction(context, 107);
      DispatchSettingAction(context, 100);
      DispatchSettingAction(context, 110);
      return 1;
    case 109: {
      const LONG object = Raw(context, kItemAdjustObject);
      // An object outside 0-2 rebinds nothing, but the intent is still bound.
      if (object >= 0 && object <= 2) DispatchSettingAction(context, static_cast<WORD>(104 + object));
      DispatchSettingAction(context, 110);
      return 1;
    }
    case 110:
      BindIntent(context);
      return 1;
    case 310:
    case 311:
    case 325:
      return UserQualityAction(context, action);
    default:
      return 0;
  }
}

int QualityEventHook(SettingsContext* context, UINT event, void* argument, void*) {
  if (!context || !context->workArea) return 0;
  switch (event) {
    case kModuleEventListsMerged:
      return CmmListsMerged(context, argument);
    case kModuleEventStringText:
      return CmmEntryNameText(context, argument);
    // Returning 1 consumes the event, so UcfNotifyModules offers it to no later row.
    case kEventRepair:
      CmmRepairProfileRefs(context);
      return 1;
    case kModuleEventPictureValue:
      AnswerDensitySample(context, static_cast<PictureValueEventArgs*>(argument));
      return 1;
    case kEventMirrored:
      AnswerMirrored(static_cast<ControlEventRecord*>(argument));
      return 1;
    default:
      return 0;
  }
}

LONG QualityJudgeHook(SettingsContext* context, WORD item) {
  switch (item) {
    case 1292: {
      // No selection (-1) lies below every default (0 to 16): no read.
      const int selected = CmmGetSelectedIndex(context);
      // Answers 1 when the selected entry lies below CmmGetDefault; the comparison order keeps a
      // missing selection at 1.
      return selected < 0 || selected < CmmGetDefault(context) ? 1 : 0;
    }
    case 1293:
      // 1 once the count has reached the maximum; action 111 then appends nothing.
      return CmmGetCount(context) >= CmmGetMax(context) ? 1 : 0;
    case 1294: {
      const WCHAR* path = CmmEntryText(context, kCmmPathIdentifier);
      return path && CheckIccProfileHeader(path) ? 1 : 0;
    }
    default:
      return 0;
  }
}

void CmmSaveObjectSelection(SettingsContext* context) {
  if (!context || !context->workArea) return;
  ContextWorkArea* work = context->workArea;
  int slot = 0;
  // Only the low byte of the mode is tested. An object outside 0-2 saves nothing; object 2 uses
  // slot 3, sets mask bit 8 and keeps the low byte of item 963.
  if (static_cast<BYTE>(Raw(context, kItemAdjustMode)) != 0) {
    const LONG object = Raw(context, kItemAdjustObject);
    if (object < 0 || object > 2) return;
    slot = 1 + static_cast<int>(object);
  }
  work->cmmSaveMask = static_cast<BYTE>(work->cmmSaveMask | (1u << slot));
  work->cmmSaved[slot] = static_cast<BYTE>(Raw(context, kColourItems[slot]));
}

void CmmRepairProfileRefs(SettingsContext* context) {
  if (!context || !context->workArea || !context->items) return;
  ContextWorkArea* work = context->workArea;
  // The installed copy's load merges again, and a merge sends this event.
  if (work->cmmRepairActive) return;
  const LONG entry = GetSelectedQualityEntry(context);
  if (entry == -1) return;
  BYTE values[4];
  for (int i = 0; i < 4; ++i) values[i] = static_cast<BYTE>(Raw(context, kColourItems[i]));
  const int count = CmmGetCount(context);
  // An entry counts as deleted when its value is at or above the base and its offset reaches the
  // count. With a count of 3, base+3 is deleted while base+2 is kept; values below the base never
  // count.
  auto deleted = [count](BYTE v) { return v >= kCmmValueBase && v - kCmmValueBase >= count; };
  bool any = false;
  for (BYTE v : values) any = any || deleted(v);
  // Nothing names a deleted entry: loading the entry would change nothing.
  if (!any) return;
  // The flag is set before the entry is applied, so the event that the nested merge sends returns
  // at the check above.
  work->cmmRepairActive = 1;
  BYTE own[4];
  ItemTable* snapshot = nullptr;
  {
    ListWalk walk(context);
    // The whole item table is snapshotted so that applying the installed entry can be undone once
    // its four colour values have been read.
    snapshot = ItemTableSnapshot(context);
    QualityApplyInstalledByIndex(context, static_cast<int>(entry));
    for (int i = 0; i < 4; ++i) own[i] = static_cast<BYTE>(Raw(context, kColourItems[i]));
  }
  // The restore runs after the list-walk scope has closed. Afterwards only the values that named a
  // deleted entry take the installed entry's values.
  ItemTableRestore(context, snapshot);
  work->cmmRepairActive = 0;
  for (int i = 0; i < 4; ++i)
    if (deleted(values[i])) ItemSet(context, kColourItems[i], own[i]);
}

// The pages' control hook. Page 1021 binds its colour controls, and those of
// the colour-balance page 1038 beside it in the nested sheet, to the items
// of the object being edited when it opens; the density dialog clears its
// type combo. The list page and the profile dialogs are the window half's
// (QualityListControl in the printer-interface library).
INT_PTR QualityControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam, void*) {
  // Without a page, only WM_MEASUREITEM for the user-quality list is handled: its rows get twice
  // the height, so 16 becomes 32.
  if (!page) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (message != WM_MEASUREITEM || wParam != kUserQualityList || !measure) return 0;
    measure->itemHeight *= 2;
    return 1;
  }
  if (!context || !context->workArea) return 0;
  // When the engine refuses an OK, focus goes to control 2281 on page 1021 or 2455 on page 1033.
  if (message == kMessageRefused && page && (page->pageId == 1021 || page->pageId == 1033)) {
    if (page->window) SetFocus(GetDlgItem(page->window, page->pageId == 1021 ? 2281 : 2455));
    return 1;
  }
  switch (page->pageId) {
    case 1006:
    case 4010:
    case 4011:
    case 4012:
      // Without a registered window half these pages answer 0, so the later rows see the message.
      return g_ucfWindowHooks.quality.listControl
                 ? g_ucfWindowHooks.quality.listControl(context, page, control, message, wParam, lParam)
                 : 0;
    case 1021:
      // Only the page's own WM_INITDIALOG, with no control, is handled. It answers 0 so that the
      // later hooks and the dialog still see it.
      if (control || message != WM_INITDIALOG) return 0;
      if (Raw(context, kItemAdjustMode) == 0) {
        // Mode 0 binds the colour controls to all objects; otherwise action 104 plus the object is
        // used, so object 2 gives 106.
        DispatchSettingAction(context, 108);
      } else {
        const LONG object = Raw(context, kItemAdjustObject);
        if (object >= 0 && object <= 2) DispatchSettingAction(context, static_cast<WORD>(104 + object));
      }
      return 0;
    case 4024:
      // Action 308 clears the density dialog's type combo, 3029.
      if (!control && message == WM_INITDIALOG) DispatchSettingAction(context, 308);
      return 0;
    default:
      return 0;
  }
}
