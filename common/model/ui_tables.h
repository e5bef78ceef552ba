// Tables of the dialog engine that take no context: owner-draw list
// metrics, picture layout, tray hot spots, and two small readers.
#pragma once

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
