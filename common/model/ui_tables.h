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
