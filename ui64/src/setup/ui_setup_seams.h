// Steps of printer setup this library will run, still to be built: the
// status library's registration and the driver's auxiliary programs
// (docs/seams.md). The managed server's steps are server_presets.h.
#pragma once

#include "model/model_db.h"
#include "setup/server_presets.h"
#include "zwin/spooler.h"
#include "zwin/types.h"

void RunExpandFiles(SettingsContext* context);
