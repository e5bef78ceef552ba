// Device configuration still to be built: the device query, the device's
// default trays and the managed print server. Each answers as if nothing was
// configured (docs/seams.md).
#pragma once

#include "model/model_db.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

// Device query, default trays, managed print server.
int DrvServerConnectionState(SettingsContext* context);
int IsBidiExApplied(SettingsContext* context);
int DrvClearServerInformation(SettingsContext* context);
int DrvRequestDeviceQuery(SettingsContext* context, HWND owner);
int DrvBidiCheckOnOpen(SettingsContext* context, HWND owner);
void DrvApplyDeviceDefaultTrays(SettingsContext* context);
void DrvMarkBidiExApplied(SettingsContext* context);
