// The managed print server's steps that run inside the printer-interface
// entry points: the user's copy of the server's presets and settings, and
// the server's device mode as the driver default.
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// 1 when the user's copy was made now. The two records are passed on to the
// per-user check.
int DrvRefreshServerPresets(SettingsContext* context, const PRINTER_INFO_2W* printerInfo,
                            const DRIVER_INFO_3W* driverInfo);
// devmode: 1,236 bytes, written only when the server's device mode has
// exactly that size; *serverType: the server type byte as it comes (19
// included). 1 when a device mode was stored.
int DrvFetchServerDevmode(SettingsContext* context, BYTE* devmode, BYTE* serverType);
