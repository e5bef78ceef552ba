/*
 * Turns the Windows error of a failed bidirectional request into an API code through a table that
 * ends at a zero row. It stores that code as the last error in the context's API state, and an
 * initializer run at load installs the recorder in the setup hooks.
 */
#include "api/bidi_error.h"

#include "api/api_instance.h"
#include "setup/setup_hooks.h"

// Columns: Windows error, API code.
const BidiErrorRow BidiErrorMap[kBidiErrorRowCount + 1] = {
    {2, 200},
    {7, 200},
    {14, 201},
    {10, 202},
    {5, 200},
    {103, 200},
    {59, 200},
    {101, 200},
    {102, 0},
    {55, 200},
    {56, 201},
    {57, 200},
    {8, 200},
    {9, 200},
    {58, 200},
    {60, 200},
    {1, 200},
    {6, 200},
    {17, 200},
    {18, 200},
    {0, 0},
};

int MapBidiError(DWORD windowsError, const BidiErrorRow* map) {
  // The first matching row wins. A zero error ends the scan, so error 0, a null map or an error
  // absent from the table all give ZELM_ERR_BIDI_FAILED.
  for (const BidiErrorRow* row = map; row && row->windowsError != 0; ++row)
    if (row->windowsError == windowsError) return row->apiCode;
  return ZELM_ERR_BIDI_FAILED;
}

void DrvBidiRecordErrorApi(SettingsContext* context, DWORD lastError) {
  DrvApiState* state = DrvApiStateOf(context);
  if (!state) return;
  state->lastError = MapBidiError(lastError, BidiErrorMap);
}

namespace {

int Register() {
  g_setupHooks.drvBidiRecordError = DrvBidiRecordErrorApi;
  return 1;
}

}  // namespace

// Filled when the library loads.
extern "C" int zelm_exclusion_hooks_anchor;
// Running Register while initializing this variable is what installs the hook.
int zelm_exclusion_hooks_anchor = Register();
