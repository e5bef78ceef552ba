// The bidi library's last error as the application-API session's error.
#include "setup/bidi_query.h"

void DrvBidiRecordError(SettingsContext*, DWORD) {
  // seam: the application-API library's mapping of the bidi library's last error
}
