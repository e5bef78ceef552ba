// The install stamps a terminal server keeps per printer, and the settings
// ini's version test.
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// Ini kinds of DrvStampInstall.
enum StampIniKind : int { kStampMachine = 0, kStampUser = 1, kStampMachineFirst = 2 };

// Under Terminal Services only: "DrvInstTime" (local time, 14 digits), with
// kind 2 also "DrvFirstInstTime", "DrvInstType" and "DrvInstVersion" in the
// printer's section of the machine (kinds 0, 2) or the user's (kind 1)
// settings ini, under the global mutex. 1 done or nothing to do, 0 when the
// path cannot be built.
int DrvStampInstall(HANDLE printer, int installType, int iniKind, const PRINTER_INFO_2W* printerInfo,
                    const DRIVER_INFO_3W* driverInfo);
// 1 when the ini's language section has no "QstVersion" (*absent set) or one
// of another major version than the model's, else 0.
int IsSettingsIniStale(const WCHAR* iniPath, int* absent, SettingsContext* context);
