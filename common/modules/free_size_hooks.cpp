// Custom paper size module: the clamping of the exact inch items, actions
// 200-205 and the events that keep the inch items in step with the
// 1/1200-inch values while the display unit is inch.
#include "modules/setting_modules.h"

#include <climits>

#include "model/mdl_cache.h"
#include "model/mdl_image.h"
#include "model/model_lookup.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/module_events.h"
#include "settings/paper_geometry.h"
#include "store/user_stamps_sizes.h"
#include "zelm/library_kind.h"

namespace {

// Page whose length and width edits FreeSizeClamp and FreeSizeIsModelDefault search; kSizeListPage
// is the page on which BeforeItemRules copies the entries into numbered items.
constexpr WORD kInputPage = 1041;
constexpr WORD kSizeListPage = 1017;
constexpr WORD kItemInchLength = 594;
constexpr WORD kItemInchWidth = 595;
constexpr WORD kItemInputType = 1019;
// Each side has three candidate edits. FreeSizeInputControl takes the first one on the page whose
// low two state bits are not 01.
constexpr WORD kLengthEdits[3] = {2682, 2683, 2684};
constexpr WORD kWidthEdits[3] = {2689, 2690, 2691};
// Largest value a signed 16-bit paper field holds. InchToPaperFields rejects any side above it.
constexpr SHORT kPaperFieldMax = 32767;

// Inch items are kept only for a user paper in inch edited as the paper size.
bool Guarded(SettingsContext* context) {
  // Every inch item write in the event hook passes this test first. In mm, or while item 1019
  // selects anything but the paper size, items 594 and 595 are left as they are.
  return IsUserPaperInch(context) && ItemGet(context, kItemInputType, nullptr) == 1;
}

// The raw value is cut to its low 32 bits and then read as signed, so a raw 0xFFFFFFFF comes back
// as -1.
LONG Number(SettingsContext* context, WORD item) {
  return static_cast<LONG>(static_cast<ULONG>(ItemGet(context, item, nullptr)));
}

// Once the tables are bound, a control holds an item record pointer; before that it holds the item
// number. Bind writes the same pair of fields. Returns 0 when there is no item.
WORD ControlItemNumber(SettingsContext* context, const ControlRecord* control) {
  if (!control) return 0;
  if (context->workArea->tablesBound) return control->item ? static_cast<WORD>(control->item->itemNumber) : 0;
  return static_cast<WORD>(control->itemNumber);
}

// The inch item of a length or width edit (spin: of its spin control).
WORD InchItemOf(const ControlRecord* control, bool spin) {
  if (!control) return 0;
  WORD id = control->controlId;
  WORD lengthFirst = spin ? 2685 : 2682;
  WORD widthFirst = spin ? 2692 : 2689;
  if (id >= lengthFirst && id <= lengthFirst + 2) return kItemInchLength;
  if (id >= widthFirst && id <= widthFirst + 2) return kItemInchWidth;
  return 0;
}

// Values are compared through Number, so ItemSet runs only when the signed 32-bit value really
// differs.
void SetIfChanged(SettingsContext* context, WORD item, LONG value) {
  if (Number(context, item) != value) ItemSet(context, item, static_cast<ULONG>(value));
}

// The numeric value list of the control's option node (before binding: of
// its item), or null.
const NumericRange* NumericOf(SettingsContext* context, const ControlRecord* control) {
  // The option node comes first. Without one, the model descriptor of the control's item is used.
  // The result is null unless that node has a value list of numeric base type.
  if (!control) return nullptr;
  const ItemDescriptor* node = control->optionNode;
  if (!node) {
    WORD item = ControlItemNumber(context, control);
    node = item ? MdlFindDescriptor(item, context) : nullptr;
  }
  if (!node || !node->values || MdlBaseType(node->type) != MDL_TYPE_NUMERIC) return nullptr;
  return static_cast<const NumericRange*>(node->values);
}

bool ModelLimits(SettingsContext* context, const ControlRecord* control, LONG* minimum, LONG* maximum) {
  const NumericRange* range = NumericOf(context, control);
  if (!range) return false;
  *minimum = range->minimum;
  *maximum = range->maximum;
  return true;
}

// Returns shown unchanged when the edit has no length range. The edit's high bound applies only
// while the length is within the model maximum, and the low bound only while it is at or above the
// model minimum. Example: high 1700, shown 1750 and a length inside the model range give 1700.
LONG ClampSide(SettingsContext* context, const ControlRecord* edit, LONG length, LONG shown) {
  UINT low = 0;
  UINT high = 0;
  LONG modelMin = 0;
  LONG modelMax = 0;
  if (!ControlGetLengthRange(context, edit, &low, &high)) return shown;
  // An item the model gives no numeric range is bounded by the edit's only.
  if (!ModelLimits(context, edit, &modelMin, &modelMax)) {
    modelMin = INT_MIN;
    modelMax = INT_MAX;
  }
  if (length <= modelMax && static_cast<LONG>(high) < shown) shown = static_cast<LONG>(high);
  if (modelMin <= length && shown < static_cast<LONG>(low)) shown = static_cast<LONG>(low);
  return shown;
}

// Same bound/unbound split as ControlItemNumber. A control missing from the dialog is skipped
// without error.
void Bind(SettingsContext* context, WORD controlId, WORD item) {
  ControlRecord* control = ControlFindById(context, nullptr, controlId);
  if (!control) return;
  if (context->workArea->tablesBound) control->item = ItemFind(context, item);
  else control->itemNumber = item;
}

// Actions 200 and 201: the input page's controls to the paper or output size.
void BindInputControls(SettingsContext* context, WORD length, WORD width, WORD tray, WORD orientation,
                       WORD orientation2) {
  // 2682-2684 are the length edits and 2685-2687 their spins; width uses 2689-2694. Each spin is
  // bound to the same item as its edit.
  for (WORD id = 2682; id <= 2687; ++id) Bind(context, id, length);
  for (WORD id = 2689; id <= 2694; ++id) Bind(context, id, width);
  Bind(context, 2697, tray);
  Bind(context, 2701, orientation);
  Bind(context, 2702, orientation);
  Bind(context, 3073, orientation2);
  Bind(context, 3074, orientation2);
}

// Length below width (unsigned raw values): the two swapped; true then.
bool SwapPair(SettingsContext* context, WORD length, WORD width) {
  // Only the low 32 bits are compared, unsigned. Equal sides are left alone and give false.
  // Example: length 100 and width 200 are swapped.
  ULONGLONG l = ItemGet(context, length, nullptr);
  ULONGLONG w = ItemGet(context, width, nullptr);
  if (static_cast<ULONG>(l) >= static_cast<ULONG>(w)) return false;
  ItemSet(context, length, w);
  ItemSet(context, width, l);
  return true;
}

void SwapSides(SettingsContext* context) {
  // Pair 917/916 is the edit pair of the selected free size entry, so a swap there is copied back
  // to that entry. 341/340 is the paper pair and 345/344 the output pair, as bound by actions 200
  // and 201.
  if (SwapPair(context, 917, 916)) FreeSizeEditItemsToEntry(context, context->workArea->freeSizeEditIndex);
  SwapPair(context, 341, 340);
  SwapPair(context, 345, 344);
  // The inch items are compared as signed values, unlike SwapPair, and only while Guarded holds.
  if (Guarded(context) && Number(context, kItemInchLength) < Number(context, kItemInchWidth)) {
    LONG length = Number(context, kItemInchLength);
    ItemSet(context, kItemInchLength, static_cast<ULONG>(Number(context, kItemInchWidth)));
    ItemSet(context, kItemInchWidth, static_cast<ULONG>(length));
  }
}

// Event 44: the merged device mode's sides into the inch items.
void MergedSidesToInch(SettingsContext* context, const PaperGeometryEventArgs* args) {
  // A side of zero or less in the device mode leaves both inch items untouched.
  if (!args || !args->devmode) return;
  const SHORT length = args->devmode->pub.dmPaperLength;
  const SHORT width = args->devmode->pub.dmPaperWidth;
  if (length < 1 || width < 1) return;
  ItemSet(context, kItemInchLength, MmTenthsToInchHundredths(static_cast<UINT>(length)));
  ItemSet(context, kItemInchWidth, MmTenthsToInchHundredths(static_cast<UINT>(width)));
}

// Event 45: the inch items into the paper fields. The items come from
// presets and settings files: a side that does not fit the signed 16-bit
// field leaves the record to the sender.
void InchToPaperFields(SettingsContext* context, PaperGeometryEventArgs* args) {
  if (!args || !args->devmode) return;
  const UINT length = InchHundredthsToMmTenths(static_cast<UINT>(Number(context, kItemInchLength)));
  const UINT width = InchHundredthsToMmTenths(static_cast<UINT>(Number(context, kItemInchWidth)));
  const auto fits = [](UINT side) { return side >= 1 && side <= static_cast<UINT>(kPaperFieldMax); };
  // Both sides are checked before either is written, so the record is never half updated. handled
  // is set only after both fields are written.
  if (!fits(length) || !fits(width)) return;
  args->devmode->pub.dmPaperLength = static_cast<SHORT>(length);
  args->devmode->pub.dmPaperWidth = static_cast<SHORT>(width);
  args->handled = 1;
}

// The layout of event 47's argument, reached by a cast from void*.
struct ItemRulesArgs {
  PageRecord* page;
  const ItemDescriptor* node;
};

void BeforeItemRules(SettingsContext* context, const ItemRulesArgs* args) {
  if (!args) return;
  // On the size list page, while the accept flag is set, every free size entry is copied into its
  // numbered items before the rules run.
  if (args->page && args->page->pageId == kSizeListPage && context->workArea->acceptFlag) {
    const int count = FreeSizeCount(context);
    for (int i = 0; i < count; ++i) FreeSizeEntryToNumberedItems(context, i);
  }
  if (!args->node) return;
  ControlRecord* control = ControlFindByIdentifier(context, nullptr, args->node->identifier);
  if (!control) return;
  if (control->controlId == 2017) UpdateAfterPaperChange(context, 3);
  else if (control->controlId == 2023 || control->controlId == 2053) UpdateAfterPaperChange(context, 4);
}

// Event 51 sets record->a to 1 for these ids. These are the length and width edits of both lists,
// but not their spins.
bool ComparesAtHundredths(WORD id) {
  switch (id) {
    case 2220: case 2224: case 2392: case 2394: case 2398: case 2400:
      return true;
    default:
      return (id >= 2682 && id <= 2684) || (id >= 2689 && id <= 2691);
  }
}

}  // namespace

// A null context or page gives null. lengthFlag nonzero searches the length edits; zero searches
// the width edits.
ControlRecord* FreeSizeInputControl(SettingsContext* context, PageRecord* page, int lengthFlag) {
  if (!context || !page) return nullptr;
  const WORD* ids = lengthFlag ? kLengthEdits : kWidthEdits;
  for (int i = 0; i < 3; ++i) {
    ControlRecord* control = ControlFindById(context, page, ids[i]);
    if (control && (control->state & 3u) != 1u) return control;
  }
  return nullptr;
}

// Returns 1 only when an edit is found, its node has a numeric range and that range's default
// equals value. A missing edit makes NumericOf return null, so the result is 0.
int FreeSizeIsModelDefault(SettingsContext* context, LONG value, int lengthFlag) {
  ControlRecord* edit = FreeSizeInputControl(context, PageFind(context, kInputPage), lengthFlag);
  const NumericRange* range = NumericOf(context, edit);
  return range && range->defaultValue == value ? 1 : 0;
}

// Reads the paper pair 341/340; Guarded already requires item 1019 to be 1. Both edits must exist.
// Each side is converted to the display unit, clamped to its edit, and written to an inch item
// only when it changed.
void FreeSizeClamp(SettingsContext* context) {
  if (!context || !Guarded(context)) return;
  const LONG length = Number(context, 341);
  const LONG width = Number(context, 340);
  LONG lengthShown = static_cast<LONG>(ItemLengthToDisplay(context, 0, length));
  LONG widthShown = static_cast<LONG>(ItemLengthToDisplay(context, 0, width));
  PageRecord* page = PageFind(context, kInputPage);
  ControlRecord* lengthEdit = FreeSizeInputControl(context, page, 1);
  ControlRecord* widthEdit = FreeSizeInputControl(context, page, 0);
  if (!lengthEdit || !widthEdit) return;
  lengthShown = ClampSide(context, lengthEdit, length, lengthShown);
  widthShown = ClampSide(context, widthEdit, width, widthShown);
  SetIfChanged(context, kItemInchLength, lengthShown);
  SetIfChanged(context, kItemInchWidth, widthShown);
}

// Action 200 binds the paper items and 201 the output size items. Actions 203 and 204 pass the
// values of items 8 and 46 to GetCustomPaperTray. Returns 1 for a handled action, 0 for any other.
int FreeSizeActionHook(SettingsContext* context, WORD action, void*) {
  switch (action) {
    case 200:
      BindInputControls(context, 341, 340, 342, 343, 1163);
      return 1;
    case 201:
      BindInputControls(context, 345, 344, 346, 347, 1165);
      return 1;
    case 202:
      SwapSides(context);
      return 1;
    case 203:
      GetCustomPaperTray(context, Number(context, 8), 1);
      return 1;
    case 204:
      GetCustomPaperTray(context, Number(context, 46), 1);
      return 1;
    case 205:
      FreeSizeEditItemsToEntry(context, context->workArea->freeSizeEditIndex);
      return 1;
    default:
      return 0;
  }
}

// The variant without a UI handles no action.
int FreeSizeActionHookNoUi(SettingsContext*, WORD, void*) { return 0; }

// Every listed event returns 1 even when Guarded fails or the control has no inch item; unknown
// events return 0. Events 38 and 40 read an inch item into record->a. Event 39 writes record->a
// back to it. Events 41 and 55 store record->a converted to the display unit. Event 43 does the
// same write as 39, for spin controls.
int FreeSizeEventHook(SettingsContext* context, UINT event, void* argument, void*) {
  // The argument is read as a ControlEventRecord only in the cases that use record. Events 44, 45
  // and 47 cast it to their own types.
  auto* record = static_cast<ControlEventRecord*>(argument);
  switch (event) {
    case 38:
    case 40:
      if (record && Guarded(context))
        if (WORD item = InchItemOf(record->control, false)) record->a = Number(context, item);
      return 1;
    case 39:
      if (record && Guarded(context))
        if (WORD item = InchItemOf(record->control, false)) ItemSet(context, item, static_cast<ULONG>(record->a));
      return 1;
    case 41:
    case 55:
      if (record && Guarded(context))
        if (WORD item = InchItemOf(record->control, false))
          ItemSet(context, item, ItemLengthToDisplay(context, 0, static_cast<LONG>(record->a)));
      return 1;
    case 42:
      FreeSizeClamp(context);
      return 1;
    case 43:
      if (record && Guarded(context))
        if (WORD item = InchItemOf(record->control, true)) ItemSet(context, item, static_cast<ULONG>(record->a));
      return 1;
    case 44:
      if (Guarded(context)) MergedSidesToInch(context, static_cast<PaperGeometryEventArgs*>(argument));
      return 1;
    case 45:
      if (Guarded(context)) InchToPaperFields(context, static_cast<PaperGeometryEventArgs*>(argument));
      return 1;
    case 46:
      if (record && record->control) {
        LONG maximum = 0;
        LONG minimum = 0;
        // FreeSizeControlRange writes the maximum first. answered is set only when a range was
        // found.
        if (FreeSizeControlRange(context, record->control, &maximum, &minimum)) {
          record->a = maximum;
          record->b = minimum;
          record->answered = 1;
        }
      }
      return 1;
    case 47:
      // For the graphics library kind, event 47 is reported as not handled.
      if (g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS) return 0;
      BeforeItemRules(context, static_cast<ItemRulesArgs*>(argument));
      return 1;
    case 51:
      if (record && record->control && ComparesAtHundredths(record->control->controlId)) record->a = 1;
      return 1;
    default:
      return 0;
  }
}
