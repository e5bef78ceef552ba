// Functions the names, string and driver value services call that later work
// on this library will build. Their bodies in names_seams.cpp give the
// simplest answer a caller can live with until then.
#pragma once

#include "model/model_db.h"
#include "settings/free_size.h"
#include "zwin/devmode.h"
#include "zwin/types.h"

// dmSpecVersion as the device mode's size gives it: null 0; dmSize 188
// 0x0320, 212 0x0400, 220 0x0401; any other size its own dmSpecVersion.
WORD DmSpecVersionFromSize(const DEVMODEW* devmode);
