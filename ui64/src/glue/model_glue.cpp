// Model UI glue: fix-ups, the first control hook and the re-init lists.
#include "glue/model_glue.h"

#include <cstring>

#include "engine/engine_services.h"
#include "model/ui_tables.h"
#include "modules/chapter_pages.h"
#include "modules/free_size_pages.h"
#include "modules/limitation_locks.h"
#include "modules/limitation_pages.h"
#include "modules/option_page.h"
#include "modules/preset_window.h"
#include "modules/quality_window.h"
#include "modules/settings_summary.h"
#include "modules/common_window.h"
#include "modules/ttf_pages.h"
#include "modules/watermark_window.h"
#include "modules/window_hooks.h"
#include "services/memory.h"
#include "settings/allowed_values.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "settings/value_checks.h"
#include "setup/scenario.h"
#include "store/user_presets.h"
#include "zwin/controls.h"
#include "zwin/window.h"

namespace {

// Step 1 ORs kGroupsAll into each item of kChangeGroupItems. It adds kGroupOutputOptions only to
// items 10062 and 10070, and both of those are already in the ranges, so they end with both sets
// of bits.
constexpr ULONG_PTR kGroupsAll = 0x1030000;
constexpr ULONG_PTR kGroupOutputOptions = 0x100000;
// Controls on this page carry the lock themselves instead of pointing at a lock-bit item.
constexpr WORD kPageLimitation = 4031;
constexpr WORD kLockExplanationText = 2009;  // "locked by the administrator"
// The range is inclusive: 10433 - 10418 + 1 = 16 items.
constexpr WORD kFirstLockBit = 10418;          // the sixteen administrator lock bits
constexpr WORD kLastLockBit = 10433;

// Items re-initialised with their change groups: single numbers and ranges.
struct ItemRange {
  // Both ends are inclusive, so {10143, 10206} covers 64 items. Items that ItemFind does not know
  // are skipped.
  WORD first, last;
};
const ItemRange kChangeGroupItems[] = {
    {7, 7},         {8, 8},         {13, 13},       {46, 46},       {54, 54},       {55, 55},
    {56, 56},       {58, 58},       {78, 78},       {91, 91},       {94, 94},       {209, 209},
    {511, 511},     {10013, 10014}, {10018, 10018}, {10020, 10021}, {10023, 10023}, {10047, 10049},
    {10056, 10059}, {10062, 10062}, {10066, 10070}, {10143, 10206}, {10290, 10290},
};
// Each item found here gets kItemRuntimeLength in its runtime flags.
const WORD kLengthItems[] = {96, 97, 98, 99, 691, 692};

// Rows apply in table order. A replace row overwrites all earlier flags of that control, and the
// later picture-list and refill steps OR on top of the result.
struct ControlFlagRow {
  WORD controlId;
  WORD page;   // 0: every page
  DWORD set;   // flags := set when replace, else |=
  bool replace;
};
// 2667 has the only page-bound row: it matches on page 1039 alone. Every other row matches its
// control id on every page.
const ControlFlagRow kControlFlags[] = {
    {2032, 0, 0x100000, true},     {2041, 0, 0x100000, true},     {2100, 0, 0x10000, true},
    {2102, 0, 0x20000, true},      {2895, 0, 0x1000000, true},    {2038, 0, 0x2000000, false},
    {2080, 0, 0x2000000, false},   {2097, 0, 0x2000000, false},   {2115, 0, 0x2000000, false},
    {2715, 0, 0x2000000, false},   {2923, 0, 0x2000000, false},   {3115, 0, 0x2000000, false},
    {2263, 0, 0x200000, false},    {2266, 0, 0x200000, false},    {2269, 0, 0x200000, false},
    {2272, 0, 0x200000, false},    {2274, 0, 0x200000, false},    {2276, 0, 0x200000, false},
    {2322, 0, 0x200000, false},    {2325, 0, 0x200000, false},    {2328, 0, 0x200000, false},
    {2344, 0, 0x200000, false},    {2419, 0, 0x200000, false},    {2421, 0, 0x200000, false},
    {2470, 0, 0x200000, false},    {2602, 0, 0x200000, false},    {2649, 0, 0x200000, false},
    {2935, 0, 0x200000, false},    {2953, 0, 0x200000, false},    {2956, 0, 0x200000, false},
    {2965, 0, 0x200000, false},    {3031, 0, 0x200000, false},    {3034, 0, 0x200000, false},
    {3037, 0, 0x200000, false},    {2341, 0, 0x400000, false},    {2586, 0, 0x400000, false},
    {2243, 0, 0x800000, false},    {2423, 0, 0x800000, false},    {2532, 0, 0x800000, false},
    {2988, 0, 0x800000, false},    {2996, 0, 0x800000, false},    {2999, 0, 0x800000, false},
    {3003, 0, 0x800000, false},    {3006, 0, 0x800000, false},    {3058, 0, 0x800000, false},
    {3059, 0, 0x800000, false},    {3107, 0, 0x800000, false},    {2667, 1039, 0x800000, false},
};
// Only controls of kind 47 with one of these ids get 0x8000000.
const WORD kPictureListIds[] = {2085, 2087, 2100, 2102, 2895, 2941, 2457};
// Only controls of kinds 42 to 49 with one of these ids get 0x4000000.
const WORD kNoStaleRefillIds[] = {2164, 2036, 2078, 2095, 2921, 3112, 2109, 2713, 2134, 2384};
// These are {page, control} pairs that get 0x20000000 only when item 718 reads 0.
const WORD kDocumentOnlyHelp[][2] = {{1025, 2361}, {4027, 3085}};

// {page, control} of the shared preset combos and the preset-name fields.
const ReinitPair kSharedPresetCombos[] = {{1003, 2078}, {1004, 2095}, {4016, 2921}, {4030, 3112}, {1005, 2109}, {1042, 2713}};
// These items take only wdmPresetName's offset (item 925), not its storage pointer.
const ReinitPair kPresetNameFields[] = {{1002, 2388}, {1003, 2389}, {1004, 2390}, {4016, 2924},
                                        {4030, 3113}, {1005, 2391}, {1042, 2733}};
// {taker page, taker control, giver page, giver control}.
const WORD kIdentifierTakeovers[][4] = {
    {1001, 2408, 1007, 2145}, {1032, 2452, 1007, 2145}, {1032, 2453, 1007, 2146}, {1033, 2455, 1021, 2281},
    {4004, 2385, 4004, 2289}, {1009, 2385, 1009, 2380}, {4004, 2384, 4004, 2290}, {1009, 2384, 1009, 2382},
};
// These are {taker control, giver control} on page 1017. The taker gets the giver's storage and
// offset.
const WORD kFreeSizeShared[][2] = {{2392, 2220}, {2393, 2221}, {2394, 2224}, {2395, 2225}};
// {work item, setting item}: one storage place.
const WORD kSharedStorage[][2] = {{954, 92},   {955, 94},   {956, 120},  {957, 121},  {1097, 511},
                                  {1110, 522}, {1163, 343}, {1164, 343}, {1165, 347}, {1166, 347},
                                  {1167, 919}, {1168, 919}};
// zdmPresetNo's map: raw -1 no preset (UI 118), raw 0-15 presets 0-15 (UI 119-134).
const ValueMapRow kPresetValueMap[] = {
    {-1, 118}, {0, 119},  {1, 120},  {2, 121},  {3, 122},  {4, 123},  {5, 124},  {6, 125}, {7, 126},
    {8, 127},  {9, 128},  {10, 129}, {11, 130}, {12, 131}, {13, 132}, {14, 133}, {15, 134}, {0, 0},
};

// Fallback item numbers for colour-picture words 3..8, used when a word is 0 or names no control
// on page 1038. For example, word 5 falls back to 140.
const WORD kColourDefaults[] = {138, 139, 140, 141, 142, 143};  // words 3..8

// The first two entries must stay first: ReinitPresetControls checks the preset range only for
// them. The {0, 0} entry ends the list.
const ReinitPair kPresetControls[] = {{1007, 2139}, {1001, 2001}, {1002, 2036}, {1002, 2388}, {1003, 2078},
                                      {1003, 2389}, {1004, 2095}, {1004, 2390}, {4016, 2921}, {4016, 2924},
                                      {4030, 3112}, {4030, 3113}, {1005, 2109}, {1005, 2391}, {1042, 2713},
                                      {1042, 2733}, {0, 0}};
const ReinitPair kInputTrayControls[] = {{1001, 2007}, {1002, 2007}, {0, 0}};
const ReinitPair kPaperSizeControls[] = {{1001, 2017}, {1001, 2023}, {1002, 2017}, {1002, 2053}, {0, 0}};
const ReinitPair kOutputTrayControls[] = {{1001, 2011}, {1002, 2066}, {0, 0}};
const ReinitPair kNupDuplexControls[] = {{1003, 2085}, {1003, 2087}, {0, 0}};

// Looks up the page, then the control on it. Every table step in FixupDialogTables looks up
// controls through this.
ControlRecord* FindControl(SettingsContext* context, WORD pageId, WORD controlId) {
  return PageFindControl(ContextFindPage(context, pageId), controlId);
}

// Gives null when the control is absent or its identifier matches no item.
ItemRecord* ItemOfControl(SettingsContext* context, WORD pageId, WORD controlId) {
  ControlRecord* control = FindControl(context, pageId, controlId);
  return control ? ItemFindByIdentifier(context, control->identifier) : nullptr;
}

template <typename F>
void ForEachControl(SettingsContext* context, F f) {
  // Visits every control of every page in table order and passes the page along, so callbacks can
  // filter by page id.
  for (INT_PTR p = 0; p < context->pages->count; ++p) {
    PageRecord& page = context->pages->rows[p];
    for (WORD c = 0; c < page.controlCount; ++c) f(page, page.controls[c]);
  }
}

// A linear scan; these lists hold at most ten ids.
bool InList(const WORD* list, size_t n, WORD value) {
  for (size_t i = 0; i < n; ++i)
    if (list[i] == value) return true;
  return false;
}

// Afterwards both items read and write the same place. If either item is null, nothing changes.
void ShareStorage(ItemRecord* taker, const ItemRecord* giver) {
  if (!taker || !giver) return;
  taker->storage = giver->storage;
  taker->offset = giver->offset;
}

// Converted kind-data copies: blocks of this context's own, freed with it.
constexpr size_t kKindDataWords = 32;
constexpr size_t kColourPictureWords = 9;     // tag 1: words 0-8
constexpr size_t kWatermarkPreviewWords = 15;  // tag 8: words 0-14
// On first use it allocates one zeroed block of two 32-word slots: slot 0 for the colour picture
// and slot 1 for the watermark preview. Each call clears its slot and copies at most 32 words, so
// with words 9 only words 0..8 are filled and 9..31 stay 0. When the allocation fails it returns
// null and the caller keeps the original kindData.
WORD* KindDataCopy(SettingsContext* context, DWORD slot, const void* source, size_t words) {
  ContextWorkArea* work = context->workArea;
  if (!work->kindDataCopies) {
    work->kindDataCopies = MemAlloc(2 * kKindDataWords * sizeof(WORD));
    if (!work->kindDataCopies) return nullptr;
    std::memset(work->kindDataCopies, 0, 2 * kKindDataWords * sizeof(WORD));
    work->kindDataCopyCount = 2;
  }
  WORD* copy = static_cast<WORD*>(work->kindDataCopies) + slot * kKindDataWords;
  std::memset(copy, 0, kKindDataWords * sizeof(WORD));
  std::memcpy(copy, source, (words < kKindDataWords ? words : kKindDataWords) * sizeof(WORD));
  return copy;
}

// Returns 0 when the identifier is 0 or matches no item, and callers treat 0 as "no item".
WORD ItemOfIdentifier(SettingsContext* context, WORD identifier) {
  ItemRecord* row = identifier ? ItemFindByIdentifier(context, identifier) : nullptr;
  return row ? static_cast<WORD>(row->itemNumber) : 0;
}

}  // namespace

// Returns the first page with a matching id, and null when the context or its page table is
// missing.
PageRecord* ContextFindPage(SettingsContext* context, WORD pageId) {
  if (!context || !context->pages || !context->pages->rows) return nullptr;
  for (INT_PTR i = 0; i < context->pages->count; ++i)
    if (context->pages->rows[i].pageId == pageId) return &context->pages->rows[i];
  return nullptr;
}

// Runs its steps in a fixed order, and nothing is changed when the items, pages or work area are
// missing. Step 12 must come after steps 4 and 7, because it reads identifiers that those steps
// may have replaced. Step 1 must come first: it clears the change-group bits of every item before
// the tables set them again.
void FixupDialogTables(SettingsContext* context) {
  if (!context || !context->items || !context->items->rows || !context->pages || !context->workArea) return;
  // 1. Change groups and length items.
  for (INT_PTR i = 0; i < context->items->count; ++i) context->items->rows[i].runtimeFlags &= ~kItemRuntimeChangeGroups;
  for (const ItemRange& range : kChangeGroupItems) {
    for (DWORD item = range.first; item <= range.last; ++item)
      if (ItemRecord* row = ItemFind(context, static_cast<WORD>(item))) row->runtimeFlags |= kGroupsAll;
  }
  for (WORD item : {WORD{10062}, WORD{10070}})
    if (ItemRecord* row = ItemFind(context, item)) row->runtimeFlags |= kGroupOutputOptions;
  for (WORD item : kLengthItems)
    if (ItemRecord* row = ItemFind(context, item)) row->runtimeFlags |= kItemRuntimeLength;
  // 2. Control flags.
  const bool documentSheet = ItemGet(context, 718, nullptr) == 0;
  // documentSheet is read once before the walk, so every control is judged by the same value.
  ForEachControl(context, [&](PageRecord& page, ControlRecord& control) {
    for (const ControlFlagRow& row : kControlFlags) {
      // A row with page 0 matches the control id on any page.
      if (row.controlId != control.controlId || (row.page && row.page != page.pageId)) continue;
      control.flags = row.replace ? row.set : (control.flags | row.set);
    }
    for (const auto& pair : kDocumentOnlyHelp)
      if (documentSheet && page.pageId == pair[0] && control.controlId == pair[1]) control.flags |= 0x20000000;
    if (control.kind == 47 && InList(kPictureListIds, std::size(kPictureListIds), control.controlId))
      control.flags |= 0x8000000;
    if (control.kind >= 42 && control.kind <= 49 &&
        InList(kNoStaleRefillIds, std::size(kNoStaleRefillIds), control.controlId))
      control.flags |= 0x4000000;
  });
  // 3. The preset value map.
  for (ItemRecord* row : {ItemFind(context, 37), ItemOfControl(context, 1007, 2139)}) {
    // Item 37 and the item bound to page 1007's control 2139 both get the same map. The map's
    // closing {0, 0} row ends it.
    if (row && row->mapBlock) row->mapBlock->valueMap = kPresetValueMap;
  }
  // 4. Shared preset combos.
  if (ControlRecord* combo = FindControl(context, 1002, 2036)) {
    // Every listed combo takes the identifier of page 1002's control 2036, so they all bind one
    // item. If 2036 is absent, none changes.
    for (const ReinitPair& pair : kSharedPresetCombos)
      if (ControlRecord* c = FindControl(context, pair.page, pair.control)) c->identifier = combo->identifier;
  }
  // 5. The preset's name and comment are kept with it.
  for (WORD id : {WORD{2145}, WORD{2146}}) {
    // Bits 2 and 3 are cleared and then 0x4 is set; for example, a state of 0xF becomes 0x7.
    if (ItemRecord* row = ItemOfControl(context, 1007, id))
      row->state = (row->state & ~static_cast<ULONG_PTR>(0xC)) | 0x4;
  }
  // 6. Preset-name fields share wdmPresetName's storage.
  if (ItemRecord* name = ItemFind(context, 925)) {
    // Only the offset is taken; each row keeps its own storage pointer.
    for (const ReinitPair& pair : kPresetNameFields)
      if (ItemRecord* row = ItemOfControl(context, pair.page, pair.control)) row->offset = name->offset;
  }
  // 7. Identifiers taken over.
  for (const auto& t : kIdentifierTakeovers) {
    // A pair is skipped unless both of its controls exist.
    ControlRecord* taker = FindControl(context, t[0], t[1]);
    ControlRecord* giver = FindControl(context, t[2], t[3]);
    if (taker && giver) taker->identifier = giver->identifier;
  }
  // 8. Colour-adjustment picture: control ids turned into item numbers.
  if (ControlRecord* picture = FindControl(context, 1038, 2249); picture && GetControlKindData(picture, 1)) {
    // Words 3..8 hold control ids on page 1038. The copy gets item numbers in their place, and
    // only the control's kindData pointer is moved to the copy, so the database's own block stays
    // untouched.
    if (WORD* copy = KindDataCopy(context, 0, picture->kindData, kColourPictureWords)) {
      PageRecord* page = ContextFindPage(context, 1038);
      for (int w = 3; w <= 8; ++w) {
        // A named control whose identifier has no item gives 0, not the default. Only a 0 word or
        // an unknown control id falls back to kColourDefaults.
        ControlRecord* named = copy[w] ? PageFindControl(page, copy[w]) : nullptr;
        copy[w] = named ? ItemOfIdentifier(context, named->identifier) : kColourDefaults[w - 3];
      }
      picture->kindData = copy;
    }
  }
  // 9. Watermark preview: identifiers turned into item numbers, shared by
  // every watermark picture and both preset lists.
  if (ControlRecord* preview = FindControl(context, 1002, 2039); preview && GetControlKindData(preview, 8)) {
    // Word 0 is kept as it is, words 1 and 3..14 become item numbers (0 when unknown), and word 2
    // is set to 945.
    if (WORD* copy = KindDataCopy(context, 1, preview->kindData, kWatermarkPreviewWords)) {
      for (int w = 1; w <= 14; ++w)
        if (w != 2) copy[w] = ItemOfIdentifier(context, copy[w]);
      copy[2] = 945;
      ForEachControl(context, [&](PageRecord& page, ControlRecord& control) {
        // Every control with id 2039 on any page, plus 1001/2001 and 1007/2139, points at this
        // single copy.
        if (control.controlId == 2039 || (page.pageId == 1001 && control.controlId == 2001) ||
            (page.pageId == 1007 && control.controlId == 2139))
          control.kindData = copy;
      });
    }
  }
  // 10. The custom-size dialog's fields share storage.
  for (const auto& pair : kFreeSizeShared)
    ShareStorage(ItemOfControl(context, 1017, pair[0]), ItemOfControl(context, 1017, pair[1]));
  // 11. Work items that share a setting's storage.
  for (const auto& pair : kSharedStorage) ShareStorage(ItemFind(context, pair[0]), ItemFind(context, pair[1]));
  // 12. Administrator locks. The database leaves every lock word 0: a control
  // that shows a lockable setting gets the lock text and the setting's lock
  // bit; the lock dialog's own boxes get the text and carry the lock, so a
  // box that cannot be changed says why.
  ForEachControl(context, [&](PageRecord& page, ControlRecord& control) {
    // Controls bound to no item get no lock.
    const WORD item = ItemOfIdentifier(context, control.identifier);
    if (!item) return;
    // On the limitation page only items 10418..10433 get the text and bit 1. The lock map is not
    // searched there.
    if (page.pageId == kPageLimitation) {
      if (item >= kFirstLockBit && item <= kLastLockBit) {
        control.lockWord = kLockExplanationText;
        control.lockBits |= 1;
      }
      return;
    }
    // The first matching row wins, and rows with lockedItem 0 never match.
    for (const LockMapRow& row : g_lockMapRows) {
      if (!row.lockedItem || row.lockedItem != item) continue;
      control.lockWord = kLockExplanationText;
      control.lockItem = row.lockBitItem;
      break;
    }
  });
}

// Skips pages that have no window yet. The loop ends only on the terminator, so the page id it
// returns is 0.
WORD ReinitControlList(SettingsContext* context, const ReinitPair* list) {
  for (; list->page; ++list) {
    PageRecord* page = ContextFindPage(context, list->page);
    if (!page || !page->window) continue;
    if (ControlRecord* control = PageFindControl(page, list->control)) InitControl(context, page, control);
  }
  return list->page;
}

void ReinitPresetControls(SettingsContext* context) {
  if (!context) return;
  const int presets = PresetCountGet(context);
  for (const ReinitPair* pair = kPresetControls; pair->page; ++pair) {
    PageRecord* page = ContextFindPage(context, pair->page);
    ControlRecord* control = page && page->window ? PageFindControl(page, pair->control) : nullptr;
    if (!control) continue;
    // Only the first two entries are checked. UI value 119 + n stands for preset n. With 3
    // presets, a value of 123 gives 4 >= 3 and is written back as 119, while 118 (no preset) gives
    // -1 and is kept. This runs before InitControl so the control shows the corrected value.
    if (pair < kPresetControls + 2 && control->item) {
      const LONGLONG ui = static_cast<LONGLONG>(ItemGetUiByControl(context, control));
      if (ui - 119 >= presets) ItemValueWriteUi(context, control->item, 119);
    }
    InitControl(context, page, control);
  }
}

// Each of these re-inits its fixed list through ReinitControlList.
void ReinitInputTrayControls(SettingsContext* context) { ReinitControlList(context, kInputTrayControls); }
void ReinitOutputTrayControls(SettingsContext* context) { ReinitControlList(context, kOutputTrayControls); }
void ReinitPaperSizeControls(SettingsContext* context) { ReinitControlList(context, kPaperSizeControls); }
void ReinitNupDuplexControls(SettingsContext* context) { ReinitControlList(context, kNupDuplexControls); }

void ReinitWatermarkControl(SettingsContext* context) {
  // Nothing is done when no watermark is selected (-1).
  if (!context || GetSelectedWatermark(context) == -1) return;
  PageRecord* page = ContextFindPage(context, 1003);
  ControlRecord* combo = page && page->window ? PageFindControl(page, 2089) : nullptr;
  if (!combo || !combo->window) return;
  // The combo is emptied first, so InitControl fills it again from scratch.
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  InitControl(context, page, combo);
}

// Acts only on WM_INITDIALOG for the page itself (control null) and always returns 0.
INT_PTR ModelDialogHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message, WPARAM,
                        LPARAM) {
  if (!context || !context->workArea || !page || control || message != WM_INITDIALOG || !page->window) return 0;
  WCHAR* text = context->workArea->text;
  // On page 1003, string 563 goes into 2088 only when note 2407 exists and reports hidden state 0.
  if (page->pageId == 1003) {
    ControlRecord* note = PageFindControl(page, 2407);
    if (note && GetControlHiddenState(context, note->optionNode, note->controlId) == 0 &&
        DrvLoadString(context, 563, text, kWorkTextChars, TRUE)) {
      SetDlgItemTextW(page->window, 2088, text);
    }
  } else if (page->pageId == 1011) {
    // When item 235 reads 0, 2173 gets string 13725 and 2175 gets 13724; otherwise the two strings
    // are swapped.
    const bool fedFirst = ItemGet(context, 235, nullptr) == 0;
    const WORD forFirst = fedFirst ? 13725 : 13724;
    const WORD forSecond = fedFirst ? 13724 : 13725;
    if (PageFindControl(page, 2173) && DrvLoadString(context, forFirst, text, kWorkTextChars, TRUE))
      SetDlgItemTextW(page->window, 2173, text);
    if (PageFindControl(page, 2175) && DrvLoadString(context, forSecond, text, kWorkTextChars, TRUE))
      SetDlgItemTextW(page->window, 2175, text);
  }
  return 0;
}

// Starts from a zeroed hook set, puts ModelDialogHook in as the first link, and lets each module
// fill in its own hooks before all are registered together. The limitation scenario hook is set
// afterwards, outside that set.
void ZelmuiRegisterWindowHooks() {
  UcfWindowHooks hooks = {};
  hooks.firstLink = &ModelDialogHook;
  QualityWindowHooksFill(&hooks);
  PresetWindowHooksFill(&hooks);
  SummaryWindowHooksFill(&hooks);
  WatermarkWindowHooksFill(&hooks);
  ChapterWindowHooksFill(&hooks);
  CommonWindowHooksFill(&hooks);
  OptionWindowHooksFill(&hooks);
  LimitationWindowHooksFill(&hooks);
  FreeSizeWindowHooksFill(&hooks);
  TtfWindowHooksFill(&hooks);
  UcfRegisterWindowHooks(&hooks);
  g_limitationUiHooks.scenarioIdIncrement = &ScenarioIdIncrement;
}
