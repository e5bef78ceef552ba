// The status monitor's database "qltdb.ini" in the system directory (one
// section per model: the libraries it loads for the printer) and the driver
// ini's auxiliary programs run at printer initialisation.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// The model section for the printer's driver: the driver name's entry of the
// driver ini's section "Models" from its first non-blank character (at most
// 32 characters). A MemAlloc block the caller frees with MemFree, or null
// when the entry is empty or memory is short.
WCHAR* StatusDbModelSection(SettingsContext* context);
