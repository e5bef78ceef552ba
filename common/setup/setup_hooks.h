// Slots of the setup layer that one driver library fills with its own build
// of a setup function. An empty slot answers as the common build does.
#pragma once

#include "model/model_db.h"

struct SetupLibraryHooks {
  // The application-API library keeps a failed bidirectional request's
  // error as the instance's last error (context, bidirectional table).
  void (*drvBidiRecordError)(SettingsContext* context, const void* bidiTable);
};

extern SetupLibraryHooks g_setupHooks;
