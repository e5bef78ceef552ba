// Value checks: whether a value is allowed for an item under the model
// description and the other items, the corrections of values that are not,
// the public device-mode fields with their fall-back ranges for models that
// do not describe them, and the item-check walk over the private items the
// model does not describe.
#pragma once

#include <cstddef>

#include "model/mdl_image.h"
#include "model/model_db.h"
#include "zwin/types.h"

struct DriverDevmode;

// Results of the validity checks.
constexpr int kValueInvalid = 0;
constexpr int kValueValid = 1;
constexpr int kValueNoIdentifier = 2;  // the item is not bound to the model description
constexpr int kValueNoDescriptor = 3;  // no descriptor in force, or TypeUnknown

// Results of the descriptor check (besides 0 and 1).
constexpr int kCheckHidden = 4;
constexpr int kCheckDisabled = 5;

// Merge-flag bits the checks read (the work area's merge-flag word).
constexpr DWORD kMergeKeepHiddenOptions = 0x80000;
constexpr DWORD kMergeCommonBlockApplied = 0x40000000;

// ---------------------------------------------------------------------------
// Descriptor checks.

// 0 not allowed, 1 allowed, 4 the option is hidden, 5 disabled. Item 92 is
// repaired along the way (its N-up kind follows the type).
int MdlCheckItemValue(const ItemRecord* record, WORD item, ULONGLONG raw, SettingsContext* context,
                      const ItemDescriptor* descriptor);
// The slot descriptor's type and list, the descriptor in force for the hide
// test; a disabled option is allowed. 0 or 1.
int MdlCheckItemValueLite(const ItemRecord* record, WORD item, ULONGLONG raw, SettingsContext* context);

// 0..3, nothing corrected.
int IsItemValueValid(WORD item, ULONGLONG raw, SettingsContext* context);
int IsItemValueValidLite(WORD item, ULONGLONG raw, SettingsContext* context);
// 1..3: an invalid value is corrected (model default, clamp, preset mapping).
int ItemCheckAndCorrect(WORD item, ULONGLONG raw, SettingsContext* context);
// 0..3: mapped list items answer whether the map knows the value, uncorrected.
int ItemCheckAndCorrectLite(WORD item, ULONGLONG raw, SettingsContext* context);
// Items 89 and 90 clamped into their Numeric range; any other item reset.
void ItemClampScale(SettingsContext* context, const ItemRecord* record, WORD item, ULONGLONG value);
// The N-up kind (item 91) of an N-up type; *out gets 1 (2 for type 3).
LONG NupKindFromType(LONG type, LONG* out);

// ---------------------------------------------------------------------------
// Public device-mode fields: the model's answer, else the fall-back range.

int IsDefaultSourceValid(LONG value, SettingsContext* context);
int IsOrientationValid(LONG value, SettingsContext* context);
int IsPaperSizeValid(LONG value, SettingsContext* context);
int IsPrintQualityValid(LONG value, SettingsContext* context);
int IsColorValid(LONG value, SettingsContext* context);
int IsDuplexValid(LONG value, SettingsContext* context);
int IsTTOptionValid(LONG value, SettingsContext* context);
int IsICMMethodValid(LONG value, SettingsContext* context);
int IsICMIntentValid(LONG value, SettingsContext* context);
int IsMediaTypeValid(LONG value, SettingsContext* context);
int IsDitherTypeValid(LONG value, SettingsContext* context);

// 1 for the device-mode resolution codes -4..-1.
int IsPrintQualityCodeValid(LONG value, SettingsContext* context);
int IsPaperCodeKnown(LONG paper, SettingsContext* context);
int IsOutPaperSame(LONG paper, SettingsContext* context);
// 1 when the code is one of the custom-size table's codes (never 0).
int IsCustomPaperCode(LONG paper, SettingsContext* context);
int IsCustomPaperValue(LONG paper);
// Custom-size index of dmPaperSize / zdmOutPaperSize when it is 384..393, else -1.
int CustomPaperIndexOfPaperSize(SettingsContext* context);
int CustomPaperIndexOfOutPaper(SettingsContext* context);
int IsAlwaysValid(LONG value, SettingsContext* context);
// Item 118 while the watermark is on, else -1.
LONG GetSelectedWatermark(SettingsContext* context);
// The user quality entry (item 179 shown minus 135) while item 176 is 1, else -1.
LONG GetSelectedQualityEntry(SettingsContext* context);

// ---------------------------------------------------------------------------
// Item-check table: items 35-615 as range rows. A handler gets the item, its
// raw value, its row, the row default, the mode (1 initialise, 2 check) and
// the context; 1 kept, 0 stored a value.

using ItemCheckHandler = int (*)(WORD item, ULONGLONG value, ItemRecord* record, LONG defaultValue, int mode,
                                 SettingsContext* context);

struct ItemCheckRangeRow {
  WORD first;
  WORD last;
  LONG defaultValue;
  ItemCheckHandler handler;  // null: no handler
};
static_assert(sizeof(ItemCheckRangeRow) == 16);
static_assert(offsetof(ItemCheckRangeRow, handler) == 8);

// One item's row.
struct ItemCheckRow {
  DWORD item;
  ItemCheckHandler handler;
  LONG defaultValue;
};

constexpr WORD kItemCheckFirst = 35;
constexpr WORD kItemCheckLast = 615;
constexpr int kItemCheckRowCount = kItemCheckLast - kItemCheckFirst + 1;  // 581
constexpr int kItemCheckHandlerCount = 153;
constexpr WORD kItemCheckWalkLast = 634;
extern const ItemCheckRangeRow g_itemCheckRanges[];
extern const int g_itemCheckRangeCount;

// The item's row; 0 when the item is outside 35..615.
int ItemCheckRowFind(WORD item, ItemCheckRow* row);

constexpr int kItemCheckInit = 1;
constexpr int kItemCheckCheck = 2;
// Items 35..634 in order: ItemCheckAndCorrect, and the row's handler for an
// item without identifier.
void ItemCheckAll(DriverDevmode* devmode, SettingsContext* context, int mode);

// Handlers of the table.
int ItemCheckSetDefault(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckKeyedList(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckKeyedListModelDefault(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckScaleRange(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckFontPointRange(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckColourRange(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckGammaRange(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckCycleRange(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckMachineId(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckPresetNumber(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckResolution(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckOutputPaper(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckOutputTray(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckMargin(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckInputTray(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckLanguage(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckDisplayLanguage(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckAccept(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
int ItemCheckNoChange(WORD, ULONGLONG, ItemRecord*, LONG, int, SettingsContext*);
