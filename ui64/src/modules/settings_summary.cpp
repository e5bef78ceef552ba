// The settings summary: one line per setting in force, built from a
// summary control's row list and the filter tables, and the summary
// module's control hook (row 7, the status dialog).
#include "modules/settings_summary.h"

#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/mdl_cache.h"
#include "model/mdl_image.h"
#include "model/model_tables.h"
#include "model/ui_tables.h"
#include "modules/option_table.h"
#include "modules/summary_filters.h"
#include "services/memory.h"
#include "settings/allowed_values.h"
#include "settings/build_switches.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/item_display.h"
#include "settings/item_rules.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "store/settings_files.h"
#include "zwin/controls.h"
#include "zwin/window.h"

namespace {

// Capacity in characters of the summary buffer when the control has a row list; without one
// DrawSettingsSummary uses kPlainChars.
constexpr UINT kListChars = 10240;
// Size of each scratch buffer that a single loaded string or display text goes into, and of the
// summary buffer of a control without a row list.
constexpr UINT kPlainChars = 1025;
// Once fewer than this many characters stay free after a row's line break, BuildFromRows appends
// kEtc and stops, rather than running on until Append cuts text.
constexpr UINT kRoomForMore = 256;
// Label string ids the builder treats specially: options and trays expand into sub-lists, the two
// paper labels are swapped by paper family, the companion row needs companion tool kind 2
// installed, and page-feature rows go through table 8.
constexpr WORD kLabelOptions = 13442;
constexpr WORD kLabelTrays = 13444;
constexpr WORD kLabelPaperA = 13440;
constexpr WORD kLabelPaperLetter = 13628;
constexpr WORD kLabelCompanion = 13420;
constexpr WORD kLabelPageFeature = 1145;
constexpr WORD kItemTintBlockUi = 540;
constexpr WORD kItemMargin = 67;
constexpr WORD kItemShiftDir = 95;
constexpr WORD kItemOsKind = 707;
constexpr WORD kItemPasswordInput = 1552;
constexpr WORD kPageOption = 1011;
constexpr WORD kControlTrayList = 2166;
constexpr WORD kStringTrayPaper = 13446;
constexpr WORD kStringTrayMedia = 13447;
constexpr WORD kStringTrayLock = 13448;
constexpr WORD kStringOn = 370;
constexpr WORD kStringOff = 371;
constexpr int kCompanionKind = 2;
constexpr UINT kFeatureTintBlock = 8;
constexpr WORD kCapabilityTintBlock = 3;
// The page and control that StatusControlHook and StatusSummaryPaint answer for.
constexpr WORD kStatusPage = 1020;
constexpr WORD kStatusControl = 2248;
const WCHAR kEtc[] = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";

// The text being built: appends are cut to the room left.
struct Text {
  // capacity counts the terminator; length is the number of characters written, which Append keeps
  // below capacity.
  WCHAR* buffer;
  UINT capacity;
  UINT length;
};

// Copies until the source ends or only the terminator's slot is left, then terminates; a null
// source only re-terminates. With capacity 5 and length 3, appending "xyz" writes "x" and leaves
// length 4. capacity must be at least 1.
void Append(Text* t, const WCHAR* s) {
  for (; s && *s && t->length + 1 < t->capacity; ++s) t->buffer[t->length++] = *s;
  t->buffer[t->length] = 0;
}
// Loaded strings and display texts pass through a kPlainChars scratch buffer, so each is cut to
// 1024 characters before Append cuts it again to the room left.
void AppendString(SettingsContext* context, Text* t, WORD id) {
  WCHAR text[kPlainChars] = {};
  DrvLoadString(context, id, text, kPlainChars, TRUE);
  Append(t, text);
}
void AppendDisplay(SettingsContext* context, Text* t, WORD identifier) {
  WCHAR text[kPlainChars] = {};
  ItemDisplayText(context, identifier, text, kPlainChars);
  Append(t, text);
}

// The stored value of an item by number, narrowed to LONG so it compares directly with the filter
// tables' raw values.
LONG Raw(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGet(context, item, nullptr)); }

// The control's item row, bound or still by number.
ItemRecord* ControlRow(SettingsContext* context, const ControlRecord* control) {
  // Zero means no item. A value above 0xFFFF cannot be an item number, so it marks a control
  // already bound to control->item. Anything else is looked up.
  if (!control->itemNumber) return nullptr;
  if (control->itemNumber > 0xFFFF) return control->item;
  return ItemFind(context, static_cast<WORD>(control->itemNumber));
}

// The per-paint counters of the occurrence tables, one per label.
struct Counters {
  // Parallel arrays where label[i] owns count[i]; used is the number of slots taken, at most 32.
  WORD label[32];
  WORD count[32];
  int used;
};
// Linear search over the labels seen so far; a new label gets a zeroed slot. A 33rd distinct label
// gets null, which makes Hidden skip the occurrence tables for it.
WORD* CounterOf(Counters* c, WORD label) {
  for (int i = 0; i < c->used; ++i)
    if (c->label[i] == label) return &c->count[i];
  if (c->used >= 32) return nullptr;
  c->label[c->used] = label;
  c->count[c->used] = 0;
  return &c->count[c->used++];
}

// Identifier 0, or one without an item row, is not secret; otherwise the row's item number
// decides.
bool ItemIsSecret(SettingsContext* context, WORD identifier) {
  if (!identifier) return false;
  ItemRecord* row = ItemFindByIdentifier(context, identifier);
  if (!row) return false;
  const auto item = static_cast<WORD>(row->itemNumber);
  return IsSecretItem(item) || item == kItemPasswordInput;
}

// Tables 1 to 9: true when one of them hides the row.
bool Hidden(SettingsContext* context, const SummaryRow* row, Counters* counters) {
  // A row is dropped by the first table that hides it; a label that appears in no table is shown.
  const WORD label = row->label;
  for (size_t i = 0; i < g_summaryItemEqualsCount; ++i) {
    const SummaryItemEquals& e = g_summaryItemEquals[i];
    // Table 1: only the first entry with this label counts. A mismatch hides the row, and a match
    // ends the table.
    if (e.label != label) continue;
    if (Raw(context, e.item) != e.value) return true;
    break;
  }
  // Table 2: every entry with the label is checked, and either item off its value hides the row.
  for (size_t i = 0; i < g_summaryTwoItemsCount; ++i) {
    const SummaryTwoItems& e = g_summaryTwoItems[i];
    if (e.label == label && (Raw(context, e.item1) != e.value1 || Raw(context, e.item2) != e.value2)) return true;
  }
  WORD* counter = nullptr;
  for (size_t i = 0; i < g_summaryOccurrencesCount; ++i) {
    const SummaryOccurrence& e = g_summaryOccurrences[i];
    if (e.label != label) continue;
    // The counter is looked up once per row, on the first entry with the label. The label's nth
    // row (counting from 0) is checked by the entry whose occurrence is n, and the counter
    // advances only when such an entry exists. With entries for occurrences 0 and 1, the first row
    // uses entry 0 and moves the counter to 1, so the next row of that label meets entry 1.
    if (!counter) counter = CounterOf(counters, label);
    if (!counter || e.occurrence != *counter) continue;
    ++*counter;
    if (Raw(context, e.item1) != e.value1) return true;
    if (e.item2 && Raw(context, e.item2) != e.value2) return true;
    break;
  }
  // Table 7: the row needs item 67 at 1 and the direction item at one of the entry's two sides.
  // Any entry with the label can hide it.
  for (size_t i = 0; i < g_summaryMarginSidesCount; ++i) {
    const SummaryMarginSide& e = g_summaryMarginSides[i];
    if (e.label != label) continue;
    const LONG side = Raw(context, kItemShiftDir);
    if (Raw(context, kItemMargin) != 1 || (side != e.side1 && side != e.side2)) return true;
  }
  // Table 8 has no label column. A page-feature row matches an entry through the control whose
  // identifier is the row's value identifier, and the first such entry decides.
  if (label == kLabelPageFeature) {
    for (size_t i = 0; i < g_summaryPageFeaturesCount; ++i) {
      const SummaryPageFeature& e = g_summaryPageFeatures[i];
      PageRecord* page = ContextFindPage(context, e.page);
      ControlRecord* control = page ? PageFindControl(page, e.control) : nullptr;
      if (!control || control->identifier != row->valueIdentifier) continue;
      if (Raw(context, e.item) != e.value) return true;
      break;
    }
  }
  // Table 9: the OS-kind item must equal one of the entry's two kinds, for each entry with the
  // label.
  for (size_t i = 0; i < g_summaryOsKindsCount; ++i) {
    const SummaryOsKind& e = g_summaryOsKinds[i];
    if (e.label != label) continue;
    const LONG kind = Raw(context, kItemOsKind);
    if (kind != e.kind1 && kind != e.kind2) return true;
  }
  return false;
}

// Only the first entry with the label counts. A missing item reads as empty text, so the row
// becomes an empty line.
bool EmptyTextRow(SettingsContext* context, WORD label) {
  for (size_t i = 0; i < g_summaryEmptyTextsCount; ++i) {
    if (g_summaryEmptyTexts[i].label != label) continue;
    WCHAR text[kPlainChars] = {};
    ItemRecord* row = ItemFind(context, g_summaryEmptyTexts[i].item);
    if (row) ItemGetString(context, row, text, kPlainChars);
    return text[0] == 0;
  }
  return false;
}

// The options heading, then one line for each option of table 0 that is on, up to the entry whose
// optionId is 0.
void AppendOptions(SettingsContext* context, Text* t) {
  AppendString(context, t, kLabelOptions);
  Append(t, u"\r\n");
  for (const OptionRow* row = GetOptionTable(0); row && row->optionId != 0; ++row) {
    if (!OptionIsOn(context, row)) continue;
    AppendString(context, t, static_cast<WORD>(row->optionId));
    Append(t, u"\r\n");
  }
}

// The slot's item under base, when there is one, holds as its UI value the string id to append.
void AppendTrayString(SettingsContext* context, Text* t, WORD base, DWORD slot) {
  const WORD item = TraySlotItem(base, slot);
  if (item) AppendString(context, t, static_cast<WORD>(ItemGetUi(context, item, nullptr)));
}

// The tray list's option node comes from the control or, failing that, from the descriptor of its
// item. Without a page, control or node, only the heading is written. Each visible value with a
// named slot gives four lines: name, paper, media and lock state.
void AppendTrays(SettingsContext* context, Text* t) {
  AppendString(context, t, kLabelTrays);
  Append(t, u"\r\n");
  PageRecord* page = ContextFindPage(context, kPageOption);
  ControlRecord* list = page ? PageFindControl(page, kControlTrayList) : nullptr;
  const ItemDescriptor* node = list ? list->optionNode : nullptr;
  if (!node && list) {
    const ItemRecord* row = ControlRow(context, list);
    if (row) node = MdlFindDescriptor(static_cast<WORD>(row->itemNumber), context);
  }
  for (const void* entry = node ? node->values : nullptr; entry; entry = MdlNextValueEntry(node, entry)) {
    const WORD value = MdlGetValueEntryId(node, entry, nullptr);
    // A value id of 0 ends the walk.
    if (!value) break;
    if (GetControlHiddenState(context, node, value)) continue;
    const TraySlotRecord* slot = TraySlotRow(value);
    if (!slot || !slot->nameString) continue;
    AppendString(context, t, slot->nameString);
    Append(t, u"\r\n");
    AppendString(context, t, kStringTrayPaper);
    AppendTrayString(context, t, kItemTrayPaperBase, slot->slot);
    Append(t, u"\r\n");
    AppendString(context, t, kStringTrayMedia);
    AppendTrayString(context, t, kItemTrayMediaBase, slot->slot);
    Append(t, u"\r\n");
    AppendString(context, t, kStringTrayLock);
    const WORD lock = TraySlotItem(kItemTrayLockBase, slot->slot);
    AppendString(context, t, lock && ItemGetUi(context, lock, nullptr) ? kStringOn : kStringOff);
    Append(t, u"\r\n");
  }
}

// The first entry with the label decides. The row is hidden only when its item has a descriptor
// whose option 0 the conditions hide.
bool HiddenSetting(SettingsContext* context, WORD label) {
  for (size_t i = 0; i < g_summaryHiddenSettingsCount; ++i) {
    if (g_summaryHiddenSettings[i].label != label) continue;
    const ItemDescriptor* node = MdlFindDescriptor(g_summaryHiddenSettings[i].item, context);
    return node && CondIsOptionHidden(node, 0, context);
  }
  return false;
}

// Step 3.8: the label and the row's value.
void AppendRow(SettingsContext* context, Text* t, const SummaryRow* row) {
  // A row under either paper label is shown with the label of the current paper family.
  const WORD label = row->label == kLabelPaperA || row->label == kLabelPaperLetter
                         ? (IsLetterPaperFamily(context) ? kLabelPaperLetter : kLabelPaperA)
                         : row->label;
  AppendString(context, t, label);
  // A secret never shows, whatever the row says.
  if (ItemIsSecret(context, row->switchIdentifier) || ItemIsSecret(context, row->valueIdentifier)) return;
  // A row without a switch counts as on. With both identifiers and the switch at 1, the value's
  // text follows the label; with the switch at any other value, the switch's own text does. A row
  // with neither shows its label alone.
  bool switchOn = true;
  if (row->switchIdentifier) switchOn = ItemGetUiByIdentifier(context, row->switchIdentifier, nullptr) == 1;
  if (row->valueIdentifier && switchOn) AppendDisplay(context, t, row->valueIdentifier);
  else if (row->switchIdentifier) AppendDisplay(context, t, row->switchIdentifier);
}

// Walks the rows in order, with occurrence counters fresh for this build. Rows skipped before
// AppendRow add nothing, and empty-text rows add only a line break.
void BuildFromRows(SettingsContext* context, const SummaryKindData* list, Text* t) {
  Counters counters = {};
  for (WORD i = 0; i < list->count; ++i) {
    const SummaryRow* row = &list->rows[i];
    if (Hidden(context, row, &counters)) continue;
    if (EmptyTextRow(context, row->label)) {
      Append(t, u"\r\n");
      continue;
    }
    if (row->label == kLabelOptions) {
      AppendOptions(context, t);
      continue;
    }
    if (row->label == kLabelTrays) {
      AppendTrays(context, t);
      continue;
    }
    if (row->label == kLabelCompanion && !IsCompanionToolInstalled(kCompanionKind, context)) continue;
    // With the tint-block feature bit and capability both on, these three labels drop out while
    // the tint-block UI item is non-zero.
    if (IsFeatureBitOn(kFeatureTintBlock) && IsCapabilityOn(context, kCapabilityTintBlock) &&
        (row->label == 13420 || row->label == 13423 || row->label == 13424) && Raw(context, kItemTintBlockUi) != 0)
      continue;
    if (HiddenSetting(context, row->label)) continue;
    AppendRow(context, t, row);
    // No line break follows the last row.
    if (i + 1 == list->count) break;
    Append(t, u"\r\n");
    // The room check follows the line break, so kEtc starts a line of its own.
    if (t->capacity - t->length < kRoomForMore) {
      Append(t, kEtc);
      break;
    }
  }
}

// A literal backslash-n in the text becomes a line break.
void ExpandLineBreaks(WCHAR* text) {
  // Each pair is replaced in place by two characters, so the length never changes: a, backslash,
  // n, b becomes a, CR, LF, b. A lone backslash at the end is left as it is.
  UINT length = 0;
  while (text[length]) ++length;
  for (UINT i = 0; i + 1 < length; ++i) {
    if (text[i] != u'\\' || text[i + 1] != u'n') continue;
    text[i] = u'\r';
    text[i + 1] = u'\n';
  }
}


}  // namespace

// Builds the text the control should show, from one of three sources in order: the row list; else
// the control's own item when it has a storage area; else the current window text, left unchanged.
// The window text is set only when it differs from what the window already shows.
void DrawSettingsSummary(SettingsContext* context, PageRecord*, ControlRecord* control) {
  if (!context || !control) return;
  // A row list with no rows or no row array counts as none.
  const auto* list = reinterpret_cast<const SummaryKindData*>(GetControlKindData(control, 4));
  if (list && (!list->count || !list->rows)) list = nullptr;
  const UINT capacity = list ? kListChars : kPlainChars;
  auto* text = static_cast<WCHAR*>(MemAlloc(capacity * sizeof(WCHAR)));
  auto* shown = static_cast<WCHAR*>(MemAlloc(capacity * sizeof(WCHAR)));
  // Either both buffers are freed or neither is needed: on a failed allocation the control is left
  // as it is.
  if (!text || !shown) {
    MemFree(text);
    MemFree(shown);
    return;
  }
  text[0] = shown[0] = 0;
  // shown holds the current window text, both for the comparison and as the fallback text.
  if (control->window) GetWindowTextW(control->window, shown, static_cast<int>(capacity));
  Text t = {text, capacity, 0};
  if (list) {
    BuildFromRows(context, list, &t);
  } else if (ItemRecord* row = ControlRow(context, control); row && StorageArea(row->storage) != ITEM_AREA_NONE) {
    // Writes straight into text; the Text length is not used again on this path.
    ItemGetString(context, row, text, capacity);
  } else {
    Append(&t, shown);
  }
  if (control->window) {
    // Only a multiline edit gets literal backslash-n pairs turned into line breaks. This happens
    // before the comparison, so the text is compared in its expanded form.
    if (GetWindowLongW(control->window, GWL_STYLE) & ES_MULTILINE) ExpandLineBreaks(text);
    bool same = true;
    for (UINT i = 0; same; ++i) {
      if (text[i] != shown[i]) same = false;
      if (!text[i] || !shown[i]) break;
    }
    // The comparison loop stops at the first difference or at either terminator. Skipping an
    // unchanged text keeps each paint from setting the window text again.
    if (!same) SetWindowTextW(control->window, text);
  }
  MemFree(text);
  MemFree(shown);
}

// The same row-list build as DrawSettingsSummary, written into the caller's buffer with no window
// or fallback. Returns 0 for a null argument, a zero size or no usable list; once buffer and size
// are valid, the buffer is emptied first.
int SettingsSummaryText(SettingsContext* context, ControlRecord* control, WCHAR* buffer, UINT size) {
  if (!context || !control || !buffer || !size) return 0;
  buffer[0] = 0;
  const auto* list = reinterpret_cast<const SummaryKindData*>(GetControlKindData(control, 4));
  if (!list || !list->count || !list->rows) return 0;
  Text t = {buffer, size, 0};
  BuildFromRows(context, list, &t);
  return static_cast<int>(t.length);
}

INT_PTR StatusSummaryPaint(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam) {
  // Only control 2248 reacts. Every path returns 0, so the engine's own handling still runs.
  if (!control || control->controlId != kStatusControl) return 0;
  if (message == WM_PAINT || (message == WM_COMMAND && LOWORD(wParam) == kStatusControl))
    DrawSettingsSummary(context, page, control);
  return 0;
}

INT_PTR StatusControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM, void*) {
  // Other pages pass through with 0.
  if (!context || !page || page->pageId != kStatusPage) return 0;
  return StatusSummaryPaint(context, page, control, message, wParam);
}

void SummaryWindowHooksFill(UcfWindowHooks* hooks) {
  // The hook goes into slot 7 of rowControl.
  if (hooks) hooks->rowControl[7] = &StatusControlHook;
}
