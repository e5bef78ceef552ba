// What the printer offers, as applications ask a driver for it: paper
// sources, papers with names and sizes, resolutions, the custom-size
// extents, the orientation angle and colour. Every list comes from the model
// image and the context, filtered by the hide conditions and mapped to the
// public device-mode codes through the value-name rows.
//
// Two-call protocol: without a buffer a list only counts; the caller then
// passes a buffer of that many elements. Results are the element count, or
// -1 when the list is empty or cannot be built.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

struct DriverDevmode;

constexpr UINT kModuleEventResolutionsAll = 30;  // argument: 64-bit, non-zero lists hidden options
constexpr UINT kModuleEventBinsAll = 33;         // argument: 64-bit, non-zero lists hidden options

constexpr int kBinNameChars = 24;
constexpr int kPaperNameChars = 64;

// 16-bit DMBIN codes.
int CapsGetBins(SettingsContext* context, WORD* buffer, int unused);
// Names in fields of charsPerName characters, zero-filled.
int CapsGetBinNames(SettingsContext* context, WCHAR* buffer, int charsPerName, int unused);
// 16-bit DMPAPER codes of item 8 (or the options of another PickOne item).
int CapsGetPapers(SettingsContext* context, WORD* buffer, WORD item);
int CapsGetPaperNames(SettingsContext* context, WCHAR* buffer, int charsPerName, WORD item);
// Pairs {width, length} in 0.1 mm.
int CapsGetPaperSizes(SettingsContext* context, LONG* buffer, WORD item);
// Mode 0: pairs {x, y} in dpi; mode 1: one 32-bit resolution-table id per
// element. Never -1: a list that cannot be built falls back to one element,
// the model's default resolution.
int CapsGetResolutions(SettingsContext* context, LONG* buffer, int mode);
int CapsEnumResolutionPairs(SettingsContext* context, LONG* buffer);

constexpr int kCapsExtentMinimum = 4;
// pair[0] width, pair[1] length in 0.1 mm; the result packs them, width low.
DWORD CapsGetExtent(SettingsContext* context, WORD* pair, int which);
DWORD CapsGetExtentDefault(SettingsContext* context, WORD* pair, int which);
// The exclusion library's forms: the extent as two 32-bit values (minimum
// when the flag is non-zero), result 1; and the 32-bit device codes of a
// PickOne item's offered options (-1 on a missing value-name row or an
// empty list).
int CapsGetExtentPair(SettingsContext* context, LONG* pair, int minimum);
int CapsGetOptionCodes(SettingsContext* context, LONG* buffer, WORD item);

LONG CapsGetOrientation(SettingsContext* context);
// 1 colour, 0 monochrome: no colour machine, or the colour lock (bit 0 of the
// lock byte) holds the device mode at monochrome.
int CapsIsColorDevice(BYTE colorLock, const DriverDevmode* devmode);
int HasDuplexSourceOption(SettingsContext* context);

// The resolution table.
const ResolutionRow* ResolutionFindById(WORD id);
WORD ResolutionFindByXY(LONG x, LONG y);
WORD ResolutionIdByX(LONG x);
WORD ResolutionIdByXAfter(LONG x, WORD id);
