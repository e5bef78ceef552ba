// Slots of the setup layer that one driver library fills with its own build
// of a setup function. An empty slot answers as the common build does.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

struct SetupLibraryHooks {
  // The application-API library keeps a failed bidirectional request's
  // Windows error as the instance's last error.
  void (*drvBidiRecordError)(SettingsContext* context, DWORD lastError);
};

extern SetupLibraryHooks g_setupHooks;
