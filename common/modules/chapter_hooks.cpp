/*
 * Connects the chapter feature to the settings engine through an action hook and an event hook,
 * each forwarding to a variant that takes the current library kind. Actions 303-307 copy one cover
 * media type to the other four items, while 300-302 (UI library only) add typed pages or ask
 * before deleting an entry or clearing everything. Events keep a three-level history of the
 * chapter table through privateData, load or save chapter settings around store walks and section
 * reads, recheck each entry's kind, tray and print through the item actions, and answer tray
 * capability queries. The chapter settings are loaded at most once per work area.
 */
#include "modules/chapter_hooks.h"

#include <cstring>

#include "model/model_lookup.h"
#include "modules/chapter_page_list.h"
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "services/memory.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/device_events.h"
#include "settings/item_access.h"
#include "settings/module_events.h"
#include "settings/private_fields.h"
#include "settings/ui_messages.h"
#include "store/item_store.h"
#include "store/settings_files.h"
#include "store/user_stamps_sizes.h"
#include "zelm/library_kind.h"
#include "zwin/controls.h"
#include "zwin/window.h"

namespace {

// Event 13 loads the chapter settings only while this item reads non-zero.
constexpr WORD kItemFuncSelectChapter = 69;
// Actions 303-307 map by offset onto these items in order; for example action 305 copies item 406
// into the other four.
constexpr WORD kCoverMediaItems[5] = {404, 405, 406, 407, 409};
// The three default tray items are this one and the next two (10278-10280), chosen by attribute
// bits 0x20, 0x40 and 0x80.
constexpr WORD kItemChapterDefTray1 = 10278;
constexpr WORD kDeleteButton = 2802;
constexpr WORD kAskDelete = 10064;
constexpr WORD kAskClear = 12001;
// ChapterResetDefaultTrays looks up the source of this device code and writes it into all three
// default tray items.
constexpr LONG kDeviceTrayFallback = 3;

// History, dialogs and the delete button exist only in the UI library, so those events are skipped
// elsewhere.
bool HasWindows(int library) { return library == ZELM_LIBRARY_UI; }

// privateData points at a slot that holds the history pointer; a null slot pointer gives null.
ChapterHistory* History(void* privateData) {
  return privateData ? *static_cast<ChapterHistory**>(privateData) : nullptr;
}

void FreeHistory(void* privateData) {
  ChapterHistory* history = History(privateData);
  if (!history) return;
  // After freeing, the slot is set to null, so a second free finds no history and returns.
  for (ChapterArray*& level : history->level) MemFree(level);
  MemFree(history);
  *static_cast<ChapterHistory**>(privateData) = nullptr;
}

// A push keeps a copy of the table per history level, as the items are kept.
void HistoryPushed(SettingsContext* context, void* privateData) {
  auto* array = static_cast<ChapterArray*>(context->workArea->chapterList);
  if (!privateData) return;
  ChapterHistory* history = History(privateData);
  // Every push moves the levels, so a later pop finds its own level.
  if (!history && !array) return;
  if (!history) {
    history = static_cast<ChapterHistory*>(MemAlloc(sizeof(ChapterHistory)));
    if (!history) return;
    memset(history, 0, sizeof *history);
    *static_cast<ChapterHistory**>(privateData) = history;
  }
  // The oldest level is dropped and the others move down one. A push with no table still shifts
  // and stores null at level 0, so each later restore pops the level of its own push.
  MemFree(history->level[2]);
  history->level[2] = history->level[1];
  history->level[1] = history->level[0];
  history->level[0] = array ? ChapterArrayDuplicate(array) : nullptr;
}

void HistoryRestored(SettingsContext* context, void* privateData) {
  ChapterHistory* history = History(privateData);
  if (!history) return;
  auto* array = static_cast<ChapterArray*>(context->workArea->chapterList);
  // A level that was never pushed brings nothing back.
  if (array && history->level[0] && context->workArea->historyFilled[0]) {
    ChapterArrayCopyInto(array, history->level[0]);
  }
  MemFree(history->level[0]);
  history->level[0] = history->level[1];
  history->level[1] = history->level[2];
  history->level[2] = nullptr;
}

// The device reports trays by code; tray 3's source is the default.
LONG DeviceTraySource(LONG code) {
  // The scan ends at the row whose value and code are both 0; the first row with the code wins,
  // and an unknown code gives 0.
  for (const DeviceCodeMapRow* row = GetBidiTraySourceMap(); row && (row->value != 0 || row->code != 0); ++row) {
    if (row->code == code) return row->value;
  }
  return 0;
}

HWND ChapterDialogWindow(SettingsContext* context) {
  PageRecord* page = PageFind(context, kChapterDialogPage);
  return page ? page->window : nullptr;
}

// then runs with index -1 only when the warning over the chapter dialog returns IDOK.
void AskThen(SettingsContext* context, WORD question, int (*then)(SettingsContext*, int)) {
  HWND owner = ChapterDialogWindow(context);
  if (ShowUiWarningOkCancel(context, owner, question) == IDOK) then(context, -1);
}

int ClearAll(SettingsContext* context, int) { return ChapterClearAll(context); }

// Event 3: the delete button is off while no entry is selected.
int DeleteButtonState(SettingsContext* context, ControlStateEventArgs* args) {
  // Only the delete button is handled. LB_GETCURSEL gives -1 with no selection, and then, or with
  // no entry or an entry whose startPage is 0, the state becomes 1 and is marked handled.
  if (!args || !args->control || args->control->controlId != kDeleteButton) return 0;
  ControlRecord* list = args->page ? ControlFindById(context, args->page, kChapterListControl) : nullptr;
  LRESULT row = list && list->window ? SendMessageW(list->window, LB_GETCURSEL, 0, 0) : -1;
  const ChapterEntry* entry = row >= 0 ? ChapterEntryAt(context, static_cast<int>(row)) : nullptr;
  if (!entry || entry->startPage == 0) {
    args->state = 1;
    args->handled = 1;
  }
  return 1;
}

// Event 24: a settings section was read or written.
void SectionDone(SettingsContext* context, const SectionDoneEventArgs* args) {
  ItemRecord* record = ItemFind(context, kItemChapterNum);
  if (!args || !record) return;
  const ULONGLONG flags = args->flags;
  // Grouped means the chapter-count record has state bit 4 or 8 set.
  const bool grouped = (record->state & (4 | 8)) != 0;
  // Flags 1 always load; bits 4 and 1 load only when grouped; bits 8 and 1 always load. For
  // example 5 loads only when grouped and 9 loads. Load is tested first, so 0xB loads rather than
  // saves.
  if (flags == 1 || ((flags & 4) && (flags & 1) && grouped) || ((flags & 8) && (flags & 1))) {
    ChapterLoad(context, args->path, static_cast<DWORD>(flags));
  } else if (flags == 2 || ((flags & 4) && (flags & 2) && grouped)) {
    ChapterSave(context, args->path);
  }
}

// Event 25: the chapter dialog's OK counts the trays, Cancel takes back the
// count a delete or clear changed.
void SubDialogButton(SettingsContext* context, void** args) {
  if (!args) return;
  auto* page = static_cast<PageRecord*>(args[0]);
  // args[0] is the page and args[2] the button id; args[1] is not read.
  const ULONG_PTR button = reinterpret_cast<ULONG_PTR>(args[2]);
  if (!page || page->pageId != kChapterDialogPage) return;
  if (button == IDOK) ChapterCollectTrays(context);
  // Cancel puts back the count kept in the work area.
  if (button == IDCANCEL) ItemSet(context, kItemChapterNum, static_cast<ULONGLONG>(context->workArea->chapterCountKept));
}

}  // namespace

void CoverMediaTypeCopy(SettingsContext* context, WORD item) {
  const ULONGLONG value = ItemGet(context, item, nullptr);
  for (WORD other : kCoverMediaItems) {
    if (other != item) ItemSet(context, other, value);
  }
}

// which 0 asks for any of bits 0x20, 0x40 or 0x80, and 1-3 ask for one bit each. For example
// attributes 0x40 give 1 for which 0 and 2 and give 0 for which 1.
int ChapterTrayCapable(DWORD attributes, DWORD which) {
  switch (which) {
    case 0: return (attributes & 0xE0) ? 1 : 0;
    case 1: return (attributes & 0x20) ? 1 : 0;
    case 2: return (attributes & 0x40) ? 1 : 0;
    case 3: return (attributes & 0x80) ? 1 : 0;
    default: return 0;
  }
}

// Only the lowest set bit picks the item: attributes 0x60 set item 10278 and add 4 to
// functionBits, while 0x80 set 10280 and add 16. Without any of the bits nothing is written.
void ChapterSetDefaultTray(SettingsContext* context, DWORD attributes, LONG tray, DWORD* functionBits) {
  for (int n = 0; n < 3; ++n) {
    if (!(attributes & (0x20u << n))) continue;
    ItemSet(context, static_cast<WORD>(kItemChapterDefTray1 + n), static_cast<ULONGLONG>(tray));
    if (functionBits) *functionBits |= 4u << n;
    return;
  }
}

void ChapterResetDefaultTrays(SettingsContext* context) {
  const LONG tray = DeviceTraySource(kDeviceTrayFallback);
  for (int n = 0; n < 3; ++n) ItemSet(context, static_cast<WORD>(kItemChapterDefTray1 + n), static_cast<ULONGLONG>(tray));
}

// Each entry is loaded into the working items, its item actions run, and the corrected values are
// read back. The working kind, tray and print values are saved first and restored at the end.
void ChapterRecheckEntries(SettingsContext* context, int library) {
  ChapterArray* array = ChapterArrayEnsure(context);
  if (!array) return;
  const bool withKind = library == ZELM_LIBRARY_EXCLUSION;
  const ULONGLONG keptKind = ItemGet(context, kItemChapterKind, nullptr);
  const ULONGLONG keptTray = ItemGet(context, kItemChapterTray, nullptr);
  const ULONGLONG keptPrint = ItemGet(context, kItemChapterPrint, nullptr);
  // The count is limited by the chapter maximum and by the array's usable slots, after both item
  // values are cut to 16 bits.
  DWORD count = static_cast<WORD>(ItemGet(context, kItemChapterNum, nullptr));
  DWORD max = static_cast<WORD>(ItemGet(context, kItemChapterMax, nullptr));
  if (count > max) count = max;
  if (count > ChapterArrayUsable(array)) count = ChapterArrayUsable(array);
  ChapterEntry* entries = ChapterArrayEntries(array);
  for (DWORD i = 0; i < count; ++i) {
    ChapterEntry& entry = entries[i];
    // Only the exclusion library runs the kind's actions for each entry.
    if (withKind) {
      ItemSet(context, kItemChapterKind, entry.kind);
      ItemSet(context, kItemChapterTray, static_cast<ULONGLONG>(static_cast<LONGLONG>(entry.tray)));
      ItemSet(context, kItemChapterPrint, entry.print);
      RunItemActions(context, kItemChapterKind);
      entry.kind = static_cast<BYTE>(ItemGet(context, kItemChapterKind, nullptr));
    }
    const SHORT old = entry.tray;
    ItemSet(context, kItemChapterTray, static_cast<ULONGLONG>(static_cast<LONGLONG>(old)));
    RunItemActions(context, kItemChapterTray);
    entry.tray = static_cast<SHORT>(ItemGet(context, kItemChapterTray, nullptr));
    // When the actions change an entry's tray, the first item of kChapterTrayItems that held the
    // old tray is given the new one.
    if (entry.tray != old) {
      for (WORD item : kChapterTrayItems) {
        if (static_cast<SHORT>(ItemGet(context, item, nullptr)) == old) {
          ItemSet(context, item, static_cast<ULONGLONG>(static_cast<LONGLONG>(entry.tray)));
          break;
        }
      }
    }
    ItemSet(context, kItemChapterPrint, entry.print);
    RunItemActions(context, kItemChapterPrint);
    entry.print = static_cast<BYTE>(ItemGet(context, kItemChapterPrint, nullptr));
  }
  if (withKind) ItemSet(context, kItemChapterKind, keptKind);
  ItemSet(context, kItemChapterTray, keptTray);
  ItemSet(context, kItemChapterPrint, keptPrint);
}

int ChapterSettingsLoadOnce(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  // Once flagged, later calls return 1 without loading.
  if (context->workArea->chapterListLoaded) return 1;
  // Set first: the load's own events may ask for the chapter settings again.
  context->workArea->chapterListLoaded = 1;
  // The load runs in this order: area 3 items in mode 2, then the chapter maximum, then module
  // notification 11.
  const int result = DrvLoadAreaItems(context->printerHandle, context, 3, 2);
  ChapterMaxLoad(context);
  UcfNotifyModules(context, 11, nullptr);
  return result;
}

void ChapterLoadIfEnabled(SettingsContext* context) {
  if (ItemGet(context, kItemFuncSelectChapter, nullptr) != 0) ChapterSettingsEnsureLoaded(context);
}

int ChapterActionHookFor(int library, SettingsContext* context, WORD action, void*) {
  // Actions 303-307 are handled in every library. Actions 300-302 are handled only with windows,
  // and every other action returns 0.
  if (action >= 303 && action <= 307) {
    CoverMediaTypeCopy(context, kCoverMediaItems[action - 303]);
    return 1;
  }
  if (action < 300 || action > 302 || !HasWindows(library)) return 0;
  if (action == 300) {
    ChapterAddTypedPages(context);
  } else if (action == 301) {
    AskThen(context, kAskDelete, ChapterDeleteEntry);
  } else {
    AskThen(context, kAskClear, ClearAll);
  }
  return 1;
}

int ChapterEventHookFor(int library, SettingsContext* context, UINT event, void* argument, void* privateData) {
  if (!context || !context->workArea) return 0;
  const bool windows = HasWindows(library);
  switch (event) {
    case 1:
      // Clearing the slot lets the first push (event 26) allocate a new history.
      if (windows && privateData) *static_cast<ChapterHistory**>(privateData) = nullptr;
      return 0;
    case 2:
      if (windows) FreeHistory(privateData);
      return 0;
    case 3:
      return windows ? DeleteButtonState(context, static_cast<ControlStateEventArgs*>(argument)) : 0;
    case 4:
    case 5: {
      auto* args = static_cast<ChapterItemEventArgs*>(argument);
      const ULONG_PTR item = args && args->record ? args->record->itemNumber : 0;
      // Items 996-1009 return 0 with no answer; any other item, or a missing record, gets answer
      // 1.
      if (item >= 996 && item <= 1009) return 0;
      if (args) args->answer = 1;
      return 1;
    }
    case 8: {
      auto* args = static_cast<DeviceTrayEventArgs*>(argument);
      if (args) args->answer = static_cast<WORD>(ChapterTrayCapable(args->attributes, args->variant));
      return 1;
    }
    case 9: {
      auto* args = static_cast<DeviceTrayDefaultEventArgs*>(argument);
      if (args) ChapterSetDefaultTray(context, args->attributes, static_cast<LONG>(args->source), args->functionBits);
      return 1;
    }
    case 10:
      // The graphics library leaves the default trays as they are.
      if (library != ZELM_LIBRARY_GRAPHICS) ChapterResetDefaultTrays(context);
      return 1;
    case 11:
      ChapterRecheckEntries(context, library);
      return 1;
    case 12: {
      auto* args = static_cast<ChapterLoadEventArgs*>(argument);
      const int loaded = ChapterSettingsLoadOnce(context);
      if (args) args->answer = static_cast<ULONGLONG>(loaded);
      return 1;
    }
    case 13:
      ChapterLoadIfEnabled(context);
      return 1;
    case 18:
    case 23: {
      auto* args = static_cast<StoreWalkEventArgs*>(argument);
      // Only area 3 in mode 2 is handled: event 18 loads and event 23 saves, both with a null
      // path.
      if (args && args->area == 3 && args->modeOrFlags == 2) {
        if (event == 18) ChapterLoad(context, nullptr, 0);
        else ChapterSave(context, nullptr);
      }
      return 0;
    }
    case 24:
      SectionDone(context, static_cast<SectionDoneEventArgs*>(argument));
      return 0;
    case 25:
      if (windows) SubDialogButton(context, static_cast<void**>(argument));
      return 0;
    case 26:
      if (windows) HistoryPushed(context, privateData);
      return 0;
    case 27:
      if (windows) HistoryRestored(context, privateData);
      return 0;
    default:
      return 0;
  }
}

int ChapterActionHook(SettingsContext* context, WORD action, void* privateData) {
  return ChapterActionHookFor(g_zelmLibraryKind, context, action, privateData);
}

int ChapterEventHook(SettingsContext* context, UINT event, void* argument, void* privateData) {
  return ChapterEventHookFor(g_zelmLibraryKind, context, event, argument, privateData);
}

// At most kChapterPageTextChars-1 characters are read and the last slot is forced to 0. Parsing
// runs only when the character check returns 0, sorting and merging only when the count is
// positive, and the buffers are freed on every path after allocation.
void ChapterAddTypedPages(SettingsContext* context) {
  PageRecord* page = PageFind(context, kChapterDialogPage);
  if (!page) return;
  auto* buffers = static_cast<ChapterPageListBuffers*>(MemAlloc(sizeof(ChapterPageListBuffers)));
  if (!buffers) return;
  memset(buffers, 0, sizeof *buffers);
  ControlRecord* edit = ControlFindById(context, page, kChapterPageEdit);
  if (edit && edit->window) GetWindowTextW(edit->window, buffers->text, kChapterPageTextChars);
  buffers->text[kChapterPageTextChars - 1] = 0;
  if (!ChapterCheckPageChars(context, page, buffers->text)) {
    const int count = ChapterParsePages(context, page, buffers->pages, buffers->text, buffers->texts);
    if (count > 0) {
      ChapterSortPages(context, buffers->pages, count, buffers->texts);
      ChapterMergePages(context, buffers->pages, buffers->texts);
    }
  }
  MemFree(buffers);
}
