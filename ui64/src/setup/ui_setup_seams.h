// Steps of printer setup this library will run, still to be built: the
// status library's registration, the driver's auxiliary programs, the
// managed server's device mode and presets (docs/seams.md).
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

int StatusDbRegister(SettingsContext* context);
int StatusDbVerify(SettingsContext* context);
void RunExpandFiles(SettingsContext* context);
// devmode: 1,236 bytes; *serverType: the server type byte.
int DrvFetchServerDevmode(SettingsContext* context, BYTE* devmode, BYTE* serverType);
int DrvRefreshServerPresets(SettingsContext* context, const PRINTER_INFO_2W* printerInfo,
                            const DRIVER_INFO_3W* driverInfo);
