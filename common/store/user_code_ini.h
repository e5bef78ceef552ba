// The user code in the printer's section of "zelmucode.ini".
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// The user code in the printer's section of "zelmucode.ini" (the printer name
// is not used). Mode 2: "UserCode" and "UserCodeFIX" 0, answer 1. Mode 0
// clears the code first; then, when item 10002 is set and item 10003 holds a
// code, both keys 1 and "UserCodeString" the code (mode 1 also
// "MRUUserCode"), answer 1; else 0. 0 without memory.
int UserCodeIniStore(const WCHAR* printerName, int mode, SettingsContext* context);
