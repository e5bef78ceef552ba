// Settings-section files: which items a device query keeps.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// Items 10001-10434 but 10001-10011, 10354 and 10355.
int IsStoredDeviceItem(const ItemRecord* row);
// Items 1495-1543 while custom paper by the bidirectional query is on
// (capability 5, feature bit 12 and driver-variant flag 1).
int IsCustomMediaSlotItem(SettingsContext* context, const ItemRecord* row);
