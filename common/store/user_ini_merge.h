// The keys of a printer's section of the settings ini that come from the
// driver ini, and those the batch install sets.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

struct MergeKeyRow {
  const WCHAR* name;
  int kind;  // 0 driver default, 1 default preset file, 2 preset refresh, 3 batch preset file, 4 batch preset name
};
// 22 rows in walk order, then a row with a null name.
extern const MergeKeyRow kMergeKeyTable[];
constexpr int kMergeKeyRows = 22;

// Mode 0 copies the driver's values (empty ones too), mode 2 refreshes
// (writes only keys the driver leaves empty, and "PresetRefresh" 1); both
// then store the context's document items. Mode 1 writes value under
// "DefaultQst"; modes 3 and 4 write (null: delete) the keys of their kind.
// 1, or 0 when the settings ini, the printer name or (modes 0 and 2) the
// language code is missing, or mode 1 has no value. Other modes: 1.
int UserIniMergeKeys(SettingsContext* context, int mode, const WCHAR* value);
