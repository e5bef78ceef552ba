// Tables of the dialog engine that take no context: owner-draw list
// metrics, picture layout, tray hot spots, and two small readers.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

// The control's kind data when its first 16-bit word is the tag, else null.
const WORD* GetControlKindData(const ControlRecord* control, WORD tag);
// The notification code (high word of wParam) of a WM_COMMAND.
WORD GetCommandNotifyCode(WPARAM wParam, LPARAM lParam);

// Owner-draw metrics of a list or combo control: its rows' width and height
// (0: the control's own).
struct ListItemMetricsRow {
  WORD controlId;
  SHORT itemWidth;
  SHORT itemHeight;
};
static_assert(sizeof(ListItemMetricsRow) == 6);

const ListItemMetricsRow* GetListItemMetricsTable(DWORD* count);
const ListItemMetricsRow* FindListItemMetrics(WORD controlId);

// Kind data of the stepping buttons (tag 5): the controls a press steps and
// by how much.
struct StepButtonRow {
  WORD controlId;
  SHORT step;
};
static_assert(sizeof(StepButtonRow) == 4);
struct StepKindData {
  WORD tag;  // 5
  WORD count;
  const StepButtonRow* rows;
};
static_assert(sizeof(StepKindData) == 16);
static_assert(offsetof(StepKindData, rows) == 8);

// The kind-data blocks of the model's controls (model_kind_data.cpp).
extern const WORD g_kindDataRefusingCombo[4];
extern const WORD g_kindDataModuleEdit[4];
extern const WORD g_kindDataSlider[4];
extern const WORD g_kindDataColourPicture[9];
extern const WORD g_kindDataWatermarkPreview[15];
extern const StepKindData g_kindDataStepDown;
extern const StepKindData g_kindDataStepUp;
extern const WORD g_kindDataHiddenFunctions[33];

// ---- Pictures of the sheets ------------------------------------------------------------------

// A row of the illustration layout table: where a picture sits in its
// target and how big it is for the hover test of list pictures. A zero
// picture id ends the table; each id is listed once, ascending.
struct IllustrationLayoutRow {
  WORD pictureId;
  WORD companionId;  // drawn under the picture first; 0: none
  SHORT x;
  SHORT y;
  DWORD flags;  // kLayout* placement flags, added to the caller's
  SHORT width;
  SHORT height;
  WORD backgroundKind;  // 3: backgroundColour while the picture draws
  WORD unused;
  LONG backgroundColour;
};
static_assert(sizeof(IllustrationLayoutRow) == 24);
static_assert(offsetof(IllustrationLayoutRow, x) == 4);
static_assert(offsetof(IllustrationLayoutRow, flags) == 8);
static_assert(offsetof(IllustrationLayoutRow, width) == 12);
static_assert(offsetof(IllustrationLayoutRow, backgroundColour) == 20);
// Flags of a layout row, also taken by the composition.
constexpr DWORD kLayoutOverlay = 0x0001;
constexpr DWORD kLayoutBase = 0x0002;
constexpr DWORD kLayoutOpaque = 0x0004;
constexpr DWORD kLayoutCentreX = 0x0010;
constexpr DWORD kLayoutRightX = 0x0020;
constexpr DWORD kLayoutCentreY = 0x0040;
constexpr DWORD kLayoutBottomY = 0x0080;
constexpr DWORD kLayoutCompanion = 0x1000;
constexpr DWORD kLayoutAnd = 0x2000;
constexpr DWORD kLayoutMergePaint = 0x4000;

constexpr int kIllustrationLayoutCount = 539;
extern const IllustrationLayoutRow g_illustrationLayoutRows[kIllustrationLayoutCount + 1];

// The table with its zero end row; *count (when given) leaves the end row out.
const IllustrationLayoutRow* GetIllustrationLayoutTable(DWORD* count);
// The first row of the picture, null for 0 or a picture without one.
const IllustrationLayoutRow* FindIllustrationLayoutRow(WORD pictureId);

// A shift of a hot rectangle while its item reads 1 (shown value).
struct HotSpotShift {
  WORD item;  // 0 ends the list
  LONG dx;
  LONG dy;
};
static_assert(sizeof(HotSpotShift) == 12);

// A hot rectangle of a tray picture: a hit selects selectValue in the tray
// combo. The table ends with a row whose select value is 0.
struct HotSpotRow {
  LONG pictureTag;  // the model code; not read by the hit test
  LONG left, top, right, bottom;
  WORD conditionItem;  // must read 1 (shown); 0: none
  WORD selectValue;    // 0 ends the table
  WORD secondItem;     // shown value must equal required; 0: none
  LONG required;
  const HotSpotShift* shifts;  // 0-item-ended, or null
};
static_assert(sizeof(HotSpotRow) == 40);
static_assert(offsetof(HotSpotRow, conditionItem) == 20);
static_assert(offsetof(HotSpotRow, required) == 28);
static_assert(offsetof(HotSpotRow, shifts) == 32);

// The printer picture's input trays (their hits select in combo 2007) and
// output trays (combo 2066), each ended by a zero row.
const HotSpotRow* GetInputTrayHotSpotTable();
const HotSpotRow* GetOutputTrayHotSpotTable();

// Kind data of a settings-summary text (tag 4 with rows): one line per row,
// a label string, an on/off item and the item whose value is shown, both by
// identifier (0: none).
struct SummaryRow {
  WORD label;
  WORD switchIdentifier;
  WORD valueIdentifier;
};
static_assert(sizeof(SummaryRow) == 6);
struct SummaryKindData {
  WORD tag;  // 4
  WORD count;
  const SummaryRow* rows;
};
static_assert(sizeof(SummaryKindData) == 16);
static_assert(offsetof(SummaryKindData, rows) == 8);
extern const SummaryKindData g_kindDataSummaryMaintenance;
extern const SummaryKindData g_kindDataSummaryStatus;
extern const SummaryRow g_summaryRowsMaintenance[99];
extern const SummaryRow g_summaryRowsStatus[28];
