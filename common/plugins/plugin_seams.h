// Functions the plug-in clients need from later work. Each keeps its final
// name and signature; see docs/seams.md for what each answers now.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// User code (the user-code settings of the printer): 1 loaded, 0 on a
// printer connection.
int UserCodeLoadForJob(SettingsContext* context);
