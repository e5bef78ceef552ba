// The item-check table's handlers and the walk over items 35-634. The
// handlers look after the private items the model description does not
// describe: mode 1 initialises them, mode 2 keeps a value that passes the
// handler's test and stores the handler's value otherwise.
#include <cstddef>

#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "settings/value_checks.h"
#include "settings/language.h"

namespace {

// Keeps only the low 32 bits and reads them as signed. Numeric items arrive zero-extended, so
// 0xFFFFFFFF becomes -1 again and compares correctly against negative limits.
LONG Signed(ULONGLONG value) { return static_cast<LONG>(static_cast<ULONG>(value)); }

// Keeps the value in mode 2 when it passes, else stores the given one.
int KeepOrStore(bool passes, int mode, ItemRecord* record, LONG stored, SettingsContext* context) {
  // A passing value is kept only in the check mode. In every other mode, including initialisation,
  // the stored value is written even when the current one would pass. The 1 or 0 result tells the
  // caller whether the value was kept.
  if (mode == kItemCheckCheck && passes) return 1;
  // Casting through ULONG zero-extends a negative stored value to the 64-bit form numeric items
  // use. This is a full write, so it sets the change mark and refresh groups.
  ItemValueWrite(context, record, static_cast<ULONG>(stored));
  return 0;
}

const ModelProfile* Profile(SettingsContext* context) {
  // Without a context or a context profile, the template context's profile is used instead.
  return context && context->profile ? context->profile : GetTemplateContext()->profile;
}

LONG ProfileSlot(SettingsContext* context, int slot) {
  // Reads the profile as an array of pointer-sized slots and truncates the chosen slot to 32 bits.
  // The slot index is not range-checked here.
  const ULONG_PTR* slots = reinterpret_cast<const ULONG_PTR*>(Profile(context));
  return static_cast<LONG>(slots[slot]);
}

int RangeCheck(ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode, SettingsContext* context,
               LONG minimum, LONG maximum, bool isUnsigned) {
  // The unsigned form treats a negative value as huge: -1 fails 20..400 unsigned but passes
  // -50..50 signed.
  bool passes = isUnsigned ? static_cast<ULONG>(value) >= static_cast<ULONG>(minimum) &&
                                 static_cast<ULONG>(value) <= static_cast<ULONG>(maximum)
                           : Signed(value) >= minimum && Signed(value) <= maximum;
  return KeepOrStore(passes, mode, record, defaultValue, context);
}

}  // namespace

int ItemCheckSetDefault(WORD item, ULONGLONG, ItemRecord* record, LONG defaultValue, int, SettingsContext* context) {
  // Writes without testing the value, whatever the mode, so it always reports 0. Item 233 takes
  // profile slot 45 in place of the table default.
  LONG stored = item == 233 ? ProfileSlot(context, 45) : defaultValue;
  ItemValueWrite(context, record, static_cast<ULONG>(stored));
  return 0;
}

int ItemCheckKeyedList(WORD item, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                       SettingsContext* context) {
  // The value is looked up in the list keyed by this item's own number.
  return KeepOrStore(IsValueInKeyedList(item, Signed(value)) != 0, mode, record, defaultValue, context);
}

int ItemCheckKeyedListModelDefault(WORD item, ULONGLONG value, ItemRecord* record, LONG, int mode,
                                   SettingsContext* context) {
  // The fallback comes from the profile rather than the table: slot 42 for item 171, slot 44 for
  // any other item.
  LONG stored = ProfileSlot(context, item == 171 ? 42 : 44);
  return KeepOrStore(IsValueInKeyedList(item, Signed(value)) != 0, mode, record, stored, context);
}

int ItemCheckScaleRange(WORD, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                        SettingsContext* context) {
  return RangeCheck(value, record, defaultValue, mode, context, 20, 400, true);
}

int ItemCheckFontPointRange(WORD, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                            SettingsContext* context) {
  return RangeCheck(value, record, defaultValue, mode, context, 6, 100, true);
}

int ItemCheckColourRange(WORD, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                         SettingsContext* context) {
  return RangeCheck(value, record, defaultValue, mode, context, -50, 50, false);
}

int ItemCheckGammaRange(WORD, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                        SettingsContext* context) {
  return RangeCheck(value, record, defaultValue, mode, context, 1, 9, false);
}

int ItemCheckCycleRange(WORD, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                        SettingsContext* context) {
  return RangeCheck(value, record, defaultValue, mode, context, 1, 99, false);
}

int ItemCheckMachineId(WORD, ULONGLONG value, ItemRecord* record, LONG, int mode, SettingsContext* context) {
  // The expected value is the template profile's model code, while the replacement comes from slot
  // 36 of this context's profile.
  LONG expected = static_cast<LONG>(GetTemplateContext()->profile->modelCode);
  return KeepOrStore(Signed(value) == expected, mode, record, ProfileSlot(context, 36), context);
}

int ItemCheckPresetNumber(WORD, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                          SettingsContext* context) {
  LONG v = Signed(value);
  // Accepts 0..127 or any value whose low byte is 0xFF. For example 0xFF, 0x1FF and -1
  // (0xFFFFFFFF) all pass, while 128 fails.
  return KeepOrStore((v >= 0 && v <= 127) || (v & 0xFF) == 0xFF, mode, record, defaultValue, context);
}

int ItemCheckResolution(WORD item, ULONGLONG value, ItemRecord* record, LONG, int mode, SettingsContext* context) {
  LONG quality = Signed(ItemGet(context, 14, nullptr));
  // The replacement is item 14's value when IsPrintQualityValid accepts it. Otherwise it is
  // profile slot 38 for item 38 and slot 39 for any other item. The value itself is still judged
  // against its own keyed list.
  LONG stored = IsPrintQualityValid(quality, context) ? quality : ProfileSlot(context, item == 38 ? 38 : 39);
  return KeepOrStore(IsValueInKeyedList(item, Signed(value)) != 0, mode, record, stored, context);
}

int ItemCheckOutputPaper(WORD, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                         SettingsContext* context) {
  LONG paper = Signed(value);
  // Paper code 1024 passes even when IsPaperCodeKnown rejects it.
  return KeepOrStore(IsPaperCodeKnown(paper, context) || paper == 1024, mode, record, defaultValue, context);
}

int ItemCheckOutputTray(WORD, ULONGLONG, ItemRecord* record, LONG defaultValue, int mode, SettingsContext* context) {
  // Always passes, so the check mode keeps any value and the other modes store the table default.
  return KeepOrStore(true, mode, record, defaultValue, context);
}

int ItemCheckMargin(WORD, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                    SettingsContext* context) {
  UINT dpi = static_cast<UINT>(ItemGet(context, 38, nullptr));
  // The limit is 500 tenths of a millimetre (50 mm) converted to dots at item 38's resolution. The
  // unsigned compare makes any negative value fail.
  UINT limit = DisplayUnitsToDots(kDisplayUnitTenthMm, 500, dpi);
  return KeepOrStore(static_cast<ULONG>(value) <= limit, mode, record, defaultValue, context);
}

int ItemCheckInputTray(WORD, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                       SettingsContext* context) {
  LONG tray = Signed(value);
  // Trays 1..15 pass outright; other values must be in item 13's keyed list.
  return KeepOrStore((tray >= 1 && tray <= 15) || IsValueInKeyedList(13, tray), mode, record, defaultValue, context);
}

int ItemCheckLanguage(WORD, ULONGLONG value, ItemRecord* record, LONG, int mode, SettingsContext* context) {
  // The replacement is profile slot 40; the display language below uses slot 41.
  return KeepOrStore(IsKnownLanguageIndex(Signed(value)) != 0, mode, record, ProfileSlot(context, 40), context);
}

// A known display language is kept in the check mode like any other value;
// storing the default unasked turned every merge into a change.
int ItemCheckDisplayLanguage(WORD, ULONGLONG value, ItemRecord* record, LONG, int mode, SettingsContext* context) {
  return KeepOrStore(IsKnownLanguageIndex(Signed(value)) != 0, mode, record, ProfileSlot(context, 41), context);
}

// Reports the value as kept and never writes, even in the initialisation mode.
int ItemCheckAccept(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*) { return 1; }

// Reports 0 without writing anything, so the item is left as it is.
int ItemCheckNoChange(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*) { return 0; }

// ---------------------------------------------------------------------------

int ItemCheckRowFind(WORD item, ItemCheckRow* row) {
  // Items outside the table's span return 0 and leave the row untouched.
  if (item < kItemCheckFirst || item > kItemCheckLast) return 0;
  // The ranges follow each other in item order (the table test holds them
  // to it): the first range ending at or after the item is the only one
  // that can hold it.
  int low = 0;
  int high = g_itemCheckRangeCount;
  // Lower-bound search for the first range with last >= item. With ranges 35-40 and 45-50, item 42
  // lands on 45-50 and is then rejected because 42 < 45.
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (g_itemCheckRanges[middle].last < item)
      low = middle + 1;
    else
      high = middle;
  }
  // The item lies after every range's end.
  if (low >= g_itemCheckRangeCount) return 0;
  const ItemCheckRangeRow& range = g_itemCheckRanges[low];
  if (item < range.first) return 0;
  // The row is filled only for a non-null pointer. Its handler may still be null, which callers
  // must test.
  if (row) *row = ItemCheckRow{item, range.handler, range.defaultValue};
  return 1;
}

void ItemCheckAll(DriverDevmode*, SettingsContext* context, int mode) {
  if (!context) return;
  // The walk stops at kItemCheckWalkLast, which need not be the last item the table covers.
  for (WORD item = kItemCheckFirst; item <= kItemCheckWalkLast; ++item) {
    ItemRecord* record = nullptr;
    ULONGLONG value = ItemGet(context, item, &record);
    // Table handlers run only when ItemCheckAndCorrect reports kValueNoIdentifier for the item.
    // The handler then sees the value read before that call.
    if (ItemCheckAndCorrect(item, value, context) != kValueNoIdentifier) continue;
    ItemCheckRow row{};
    // Items skip the handler when the context has no row for them, no range covers them, or the
    // range has no handler. Handler results are ignored.
    if (!record || !ItemCheckRowFind(item, &row) || !row.handler) continue;
    row.handler(item, value, record, row.defaultValue, mode, context);
  }
}
