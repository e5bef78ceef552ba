// The bidi library's last error as the application-API session's error. Only
// zelmexc records it; the other libraries leave the slot empty.
#include "setup/bidi_query.h"
#include "setup/setup_hooks.h"

void DrvBidiRecordError(SettingsContext* context, DWORD lastError) {
  if (g_setupHooks.drvBidiRecordError) g_setupHooks.drvBidiRecordError(context, lastError);
}
