// Builders of capability value and name lists, and the item-option walkers.
#pragma once

#include "api/api_types.h"

typedef int (*DrvWordWalker)(SettingsContext* context, WORD* out, WORD key);
typedef int (*DrvWideNameWalker)(SettingsContext* context, WCHAR* out, int width, WORD key);

int DrvCapAllowedValues(SettingsContext* context, int id, int* out, WORD item);
int DrvCapAllowedValueNames(SettingsContext* context, int id, char* out, WORD item, int width,
                            DrvWordWalker values, DrvWideNameWalker names);
int DrvCapWordListToInts(SettingsContext* context, int id, int* out, WORD key, DrvWordWalker walker);
int DrvCapWideNamesToAnsi(SettingsContext* context, int id, char* out, int width, WORD key,
                          DrvWideNameWalker walker);
int DrvCapOfferedValues(SettingsContext* context, int id, int* out, WORD item);
int DrvItemOfferedApiValuesWrap(SettingsContext* context, int* out, WORD item);
int DrvItemOfferedApiValues(SettingsContext* context, int* out, WORD item);
// mode 0: through the radio string table, 1: the mapped string itself.
int DrvCapOfferedValueNames(SettingsContext* context, int id, char* out, WORD item, int width, int mode);

// Option walkers: flags bit 0 skips hidden or disabled options.
int DrvItemOptionApiValues(SettingsContext* context, WORD* out, WORD item, WORD flags);
int DrvItemOptionApiValuesAll(SettingsContext* context, WORD* out, WORD item);
int DrvItemOptionNames(SettingsContext* context, WCHAR* out, int width, WORD item, WORD flags);
int DrvItemOptionNamesAll(SettingsContext* context, WCHAR* out, int width, WORD item);

// A wide name into a slot of `width` bytes: cut at a character boundary and
// always terminated. 0 when the text cannot be converted.
int DrvNameToSlot(const WCHAR* name, char* slot, int width);

// Radio control id -> string id, ended by a row with control 0.
struct DrvRadioStringRow {
  WORD control;
  WORD string;
};
constexpr int kDrvRadioStringRowCount = 57;
extern const DrvRadioStringRow DrvRadioStringTable[kDrvRadioStringRowCount + 1];
