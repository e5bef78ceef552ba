// Availability predicates and numeric limit readers of the application API.
#include "flags/api_flags.h"

#include "items/item_shared.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "settings/cond_eval.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "zwin/profile.h"

namespace {

constexpr WORD kItemCopiesRow = 11;  // the twelfth row of the item table holds dmCopies
constexpr WORD kItemScaleH = 89;
constexpr WORD kItemScaleV = 90;
constexpr WORD kItemMarginOdd = 98;
constexpr WORD kItemMarginEven = 99;
constexpr WORD kItemShiftMarginX = 96;
constexpr WORD kItemShiftMarginY = 97;
constexpr WORD kItemCreepInside = 691;
constexpr WORD kItemCreepOutside = 692;

// Null unless the item's descriptor is Numeric and carries a values block.
const NumericRange* NumericOf(SettingsContext* context, WORD item) {
  const ItemDescriptor* d = MdlGetDescriptor(item, context);
  if (!d || MdlBaseType(d->type) != MDL_TYPE_NUMERIC || !d->values) return nullptr;
  return static_cast<const NumericRange*>(d->values);
}

int ApiFunc1(SettingsContext* context) {
  // Reads key ZELMAPIFunc1 of section ZELMAPI in the driver ini; a null context looks it up with a
  // null printer.
  return DrvReadApiIniInt(context ? context->printerHandle : nullptr, u"ZELMAPI", u"ZELMAPIFunc1");
}

// Minimum and maximum of two items, each written only when asked; every item
// asked must be Numeric. No output asked: 0.
int PairLimits(SettingsContext* context, WORD first, WORD second, LONG* minFirst, LONG* maxFirst, LONG* minSecond,
               LONG* maxSecond) {
  if (!minFirst && !maxFirst && !minSecond && !maxSecond) return 0;
  const NumericRange* a = nullptr;
  const NumericRange* b = nullptr;
  // A descriptor is needed only for an item whose outputs are asked, so asking only for the second
  // pair succeeds even when the first item is not Numeric.
  if ((minFirst || maxFirst) && !(a = NumericOf(context, first))) return 0;
  if ((minSecond || maxSecond) && !(b = NumericOf(context, second))) return 0;
  // All writes come after both checks, so a failed check leaves every output untouched.
  if (minFirst) *minFirst = a->minimum;
  if (maxFirst) *maxFirst = a->maximum;
  if (minSecond) *minSecond = b->minimum;
  if (maxSecond) *maxSecond = b->maximum;
  return 1;
}

}  // namespace

// Bit 1 of flags adds the hidden test and bit 2 the disabled test; with flags 0, a defined item
// with a descriptor is enough.
int DrvIsItemEnabled(SettingsContext* context, WORD item, WORD option, int flags) {
  if (!MdlIsItemDefined(context, item)) return 0;
  const ItemDescriptor* d = DrvItemDescriptor(item, context);
  if (!d) return 0;
  if ((flags & 1) && CondIsOptionHidden(d, option, context)) return 0;
  if ((flags & 2) && CondIsOptionDisabled(d, option, context)) return 0;
  return 1;
}

int DrvIsItemVisibleOnPage(SettingsContext* context, WORD item, WORD pageId) {
  const ItemDescriptor* d = MdlGetDescriptor(item, context);
  if (!d) return 0;
  PageRecord* page = PageFind(context, pageId);
  if (!page || !ControlFindByIdentifier(context, page, d->identifier)) return 0;
  // Only an answer of exactly 1 hides the item, so any other answer from CondIsOptionHidden counts
  // as visible.
  return CondIsOptionHidden(d, 0, context) == 1 ? 0 : 1;
}

int DrvIsControlEnabled(SettingsContext* context, WORD pageId, WORD controlId, int flags) {
  PageRecord* page = PageFind(context, pageId);
  if (!page) return 0;
  ControlRecord* control = ControlFindById(context, page, controlId);
  if (!control || control->identifier == 0) return 0;
  // Here any non-zero answer blocks, so an identifier with no exclusive entry (-1) counts as not
  // enabled, unlike the visibility test above.
  if ((flags & 1) && CondIsIdentifierHidden(control->identifier, 0, context) != 0) return 0;
  if ((flags & 2) && CondIsIdentifierDisabled(control->identifier, 0, context) != 0) return 0;
  return 1;
}

// Three-way answer: -1 when the identifier has no exclusive entry, else 1 or 0.
int CondIsIdentifierHidden(WORD identifier, WORD option, SettingsContext* context) {
  const ExclusiveEntry* entry = MdlFindExclusive(identifier, context);
  if (!entry) return -1;
  return CondEvalHidden(entry, option, context) != 0 ? 1 : 0;
}

int CondIsIdentifierDisabled(WORD identifier, WORD option, SettingsContext* context) {
  const ExclusiveEntry* entry = MdlFindExclusive(identifier, context);
  if (!entry) return -1;
  return CondEvalDisabled(entry, option, context) != 0 ? 1 : 0;
}

const ExclusiveEntry* MdlGetItemExclusive(WORD item, SettingsContext* context) {
  // Item 0 never has an exclusive entry.
  if (item == 0) return nullptr;
  // Slots for 1-696, 10001-10434 and 697-1543, the list for the rest.
  const ItemDescriptor* d = MdlFindDescriptor(item, context);
  return d ? d->exclusive : nullptr;
}

LONG CondEvalOptionHidden(const ExclusiveEntry* entry, WORD option, SettingsContext* context) {
  // An option the entry does not list counts as hidden without evaluating the conditions.
  if (option != 0 && !CondFindOptionEntry(entry, option)) return 1;
  return CondEvalHidden(entry, option, context);
}

LONG DrvIsItemOptionHidden(WORD item, WORD option, SettingsContext* context) {
  const ExclusiveEntry* entry = MdlGetItemExclusive(item, context);
  if (!entry) return -1;
  return CondEvalOptionHidden(entry, option, context);
}

int DrvReadApiIniInt(HANDLE printer, const WCHAR* section, const WCHAR* key) {
  WCHAR path[MAX_PATH] = {};
  DriverIniPathByHandle(printer, path);
  // An empty path answers 0, the same as a missing key.
  if (!path[0]) return 0;
  return static_cast<int>(GetPrivateProfileIntW(section, key, 0, path));
}

int DrvApiFunc1Bit0(SettingsContext* context) { return ApiFunc1(context) & 1; }
int DrvApiFunc1Bit1(SettingsContext* context) { return (ApiFunc1(context) >> 1) & 1; }
int DrvApiFunc1Bit2(SettingsContext* context) { return (ApiFunc1(context) >> 2) & 1; }

// 1 when any bit of the mask is set; a mask of 0 always answers 0.
int DrvApiFunc1Mask(SettingsContext* context, DWORD mask) {
  return (static_cast<DWORD>(ApiFunc1(context)) & mask) != 0 ? 1 : 0;
}

int DrvGetMaxCopiesLimit(SettingsContext* context) {
  if (!context) return 0;
  // Row 11 exists only when the table has at least 12 rows.
  if (context->items && context->items->rows && context->items->count > kItemCopiesRow) {
    const WORD item = static_cast<WORD>(context->items->rows[kItemCopiesRow].itemNumber);
    if (const NumericRange* range = NumericOf(context, item)) return range->maximum;
  }
  // Falls back to the template context's profile when the context has none, or when the copies row
  // is missing or its item is not Numeric.
  const ModelProfile* profile = context->profile ? context->profile : GetTemplateContext()->profile;
  return static_cast<int>(profile->maxCopies);
}

// Both items must be Numeric even when only one output is asked; each output is a two-element
// array, with the horizontal item in [0] and the vertical in [1], each truncated to WORD.
int DrvGetScaleLimits(SettingsContext* context, WORD* minimum, WORD* maximum) {
  if (!minimum && !maximum) return 0;
  const NumericRange* h = NumericOf(context, kItemScaleH);
  const NumericRange* v = NumericOf(context, kItemScaleV);
  if (!h || !v) return 0;
  if (minimum) {
    minimum[0] = static_cast<WORD>(h->minimum);
    minimum[1] = static_cast<WORD>(v->minimum);
  }
  if (maximum) {
    maximum[0] = static_cast<WORD>(h->maximum);
    maximum[1] = static_cast<WORD>(v->maximum);
  }
  return 1;
}

// PairLimits rules apply: only the outputs given are written, and nothing is written unless every
// item asked about is Numeric.
int DrvGetMarginLimits(SettingsContext* context, LONG* minOdd, LONG* maxOdd, LONG* minEven, LONG* maxEven) {
  return PairLimits(context, kItemMarginOdd, kItemMarginEven, minOdd, maxOdd, minEven, maxEven);
}

int DrvGetShiftMarginLimits(SettingsContext* context, LONG* minX, LONG* maxX, LONG* minY, LONG* maxY) {
  return PairLimits(context, kItemShiftMarginX, kItemShiftMarginY, minX, maxX, minY, maxY);
}

int DrvGetCreepMarginLimits(SettingsContext* context, LONG* minInside, LONG* maxInside, LONG* minOutside,
                            LONG* maxOutside) {
  return PairLimits(context, kItemCreepInside, kItemCreepOutside, minInside, maxInside, minOutside, maxOutside);
}
