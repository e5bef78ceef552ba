#include "api/api_probe.h"

// seam: the printer interface's DocumentPropertiesW (zelmui.dll)
int DrvProbeDocumentProperties(HANDLE, WCHAR*) { return 1; }
