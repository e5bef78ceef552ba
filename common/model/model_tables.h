// Constant tables of the model database beside the item, page and symbol
// tables: custom-media slots, custom-paper-size ranges, device-code maps of
// the bidirectional query, value lists, common-settings option codes, the N-up
// table, the option table and the limitation-restore table. Their accessors
// and value rules live with the item access code; these are the rows.
#pragma once

#include <cstddef>

#include "zwin/types.h"

// Custom media: slots 1-16, ended by a zero row.
struct CustomMediaSlotRow {
  WORD slot;
  WORD stringId;
  WORD typeItem;
  WORD nameItem;
  WORD charsetItem;
};
static_assert(sizeof(CustomMediaSlotRow) == 10);

// Action code -> item restored from the lock-default copy; ended by a zero row.
struct LimitationRestoreRow {
  WORD action;
  WORD item;
};
static_assert(sizeof(LimitationRestoreRow) == 4);

// Custom-paper-size limits in 1/1200 inch; a tray of 0 ends a table.
struct FreeSizeRangeRow {
  SHORT platform;     // 1 Windows 95/98/Me, 2 NT, 3 both
  SHORT tray;         // raw tray value
  SHORT orientation;  // 1 portrait, 2 landscape
  LONG mmLengthMax;   // used while the display unit is millimetres
  LONG mmLengthMin;
  LONG mmWidthMax;
  LONG mmWidthMin;
  LONG inchLengthMax; // used while the display unit is inch
  LONG inchLengthMin;
  LONG inchWidthMax;
  LONG inchWidthMin;
};
static_assert(sizeof(FreeSizeRangeRow) == 40);
static_assert(offsetof(FreeSizeRangeRow, mmLengthMax) == 8);
static_assert(offsetof(FreeSizeRangeRow, inchLengthMax) == 24);

// A model-specific range table chosen by the model's bit; ended by a null table.
struct ModelFreeSizeRangeTable {
  DWORD modelMask;
  const FreeSizeRangeRow* rows;
};
static_assert(sizeof(ModelFreeSizeRangeTable) == 16);

// Shown-value aliases of tray items; a tray value of 0 ends the table.
struct TrayAliasRow {
  WORD tray;
  WORD alias;
  WORD conditionItem;
};
static_assert(sizeof(TrayAliasRow) == 6);

// Device code -> item or value. Written code->value, stored {value, code}; a
// row whose both fields are 0 ends a map. A linear search finds the first row
// of a repeated code.
struct DeviceCodeMapRow {
  WORD value;
  LONG code;
};
static_assert(sizeof(DeviceCodeMapRow) == 8);
static_assert(offsetof(DeviceCodeMapRow, code) == 4);

// A value list: the indexed lists carry key 0xFFFF, the keyed lists the item.
struct ValueListRow {
  WORD key;
  WORD flags;          // VALUE_LIST_UNKNOWN: no values known, every value passes
  DWORD count;
  const LONG* values;
};
static_assert(sizeof(ValueListRow) == 16);
static_assert(offsetof(ValueListRow, count) == 4);
static_assert(offsetof(ValueListRow, values) == 8);

constexpr WORD kValueListIndexedKey = 0xFFFF;
constexpr WORD VALUE_LIST_UNKNOWN = 0x1;

// Common-settings block option codes; -1 for none; ended by item -1.
struct CommonOptionCodeRow {
  SHORT item;
  SHORT firstCode;
  SHORT secondCode;
};
static_assert(sizeof(CommonOptionCodeRow) == 6);

// DC_NUP: {index, pages per sheet}; the count is handed out with the rows.
struct NupRow {
  DWORD index;
  DWORD pagesPerSheet;
};
static_assert(sizeof(NupRow) == 8);

// Installed options.
struct OptionItemValue {  // {item, value}; a list ends with item 0
  DWORD item;
  LONG value;
};
struct OptionMember {     // {non-zero word, option id}; a zero word ends the list
  DWORD word;
  DWORD optionId;
};
struct OptionRow {        // the table ends with option id 0
  DWORD optionId;         // string id of the option
  DWORD item;             // item that records the option
  LONG value;             // its shown value while the option is installed
  DWORD secondItem;       // 0: none
  LONG secondValue;
  const OptionItemValue* disableCondition;
  const OptionMember* requiresOneOf;
  const OptionItemValue* onList;
  const OptionItemValue* offList;
  DWORD refresh;          // toggling rebuilds the tray list
  DWORD redraw;           // toggling repaints the check list
};
static_assert(sizeof(OptionRow) == 64);
static_assert(offsetof(OptionRow, secondValue) == 16);
static_assert(offsetof(OptionRow, disableCondition) == 24);
static_assert(offsetof(OptionRow, offList) == 48);
static_assert(offsetof(OptionRow, refresh) == 56);
static_assert(offsetof(OptionRow, redraw) == 60);

// Row counts without the end rows.
constexpr int kCustomMediaSlotCount = 16;
constexpr int kLimitationRestoreCount = 1976;
constexpr int kDefaultFreeSizeRangeCount = 8;
constexpr int kIndexedValueListCount = 13;  // lists 0-12; a count-0 row follows
constexpr int kKeyedValueListCount = 259;
constexpr int kCommonOptionCodeCount = 35;
constexpr int kNupCount = 5;
constexpr int kOptionCount = 7;

extern const CustomMediaSlotRow g_customMediaSlotRows[kCustomMediaSlotCount + 1];
extern const LimitationRestoreRow g_limitationRestoreRows[kLimitationRestoreCount + 1];
extern const FreeSizeRangeRow g_defaultFreeSizeRangeRows[kDefaultFreeSizeRangeCount + 1];
extern const ModelFreeSizeRangeTable g_modelFreeSizeRangeTables[1];
extern const TrayAliasRow g_trayAliasRows[1];
extern const ValueListRow g_indexedValueLists[kIndexedValueListCount + 1];
extern const ValueListRow g_keyedValueLists[kKeyedValueListCount + 1];
extern const CommonOptionCodeRow g_commonOptionCodeRows[kCommonOptionCodeCount + 1];
extern const NupRow g_nupRows[kNupCount];
extern const OptionRow g_optionRows[kOptionCount + 1];
extern const LONG g_localePaperList[1];

// Device-code maps, each with its end row.
extern const DeviceCodeMapRow g_bidiOptionCodeMap[8 + 1];
extern const DeviceCodeMapRow g_bidiTrayFieldMap[13 + 1];
extern const DeviceCodeMapRow g_bidiTrayOrientMap[13 + 1];
extern const DeviceCodeMapRow g_bidiTrayPaperMap[13 + 1];
extern const DeviceCodeMapRow g_bidiTrayMediaMap[13 + 1];
extern const DeviceCodeMapRow g_bidiTrayLockMap[13 + 1];
extern const DeviceCodeMapRow g_bidiTraySourceMap[13 + 1];
extern const DeviceCodeMapRow g_bidiPaperSizeMap[62 + 1];
extern const DeviceCodeMapRow g_bidiPaperSizeMapAlt[35 + 1];
extern const DeviceCodeMapRow g_bidiMediaTypeMap[63 + 1];
// Model overrides of the six tray maps: empty in this model.
extern const DeviceCodeMapRow g_modelBidiTrayFieldMap[1];
extern const DeviceCodeMapRow g_modelBidiTrayOrientMap[1];
extern const DeviceCodeMapRow g_modelBidiTrayPaperMap[1];
extern const DeviceCodeMapRow g_modelBidiTrayMediaMap[1];
extern const DeviceCodeMapRow g_modelBidiTrayLockMap[1];
extern const DeviceCodeMapRow g_modelBidiTraySourceMap[1];
