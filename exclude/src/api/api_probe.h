// The device mode asked from the printer's driver as an application asks it
// (size, then the block into a zero-filled buffer, which is freed again), so
// that the driver has made its settings before the instance reads them.
#pragma once

#include "zwin/types.h"

// 1 when the driver answered; 0 when it gave no usable size or no memory.
int DrvProbeDocumentProperties(HANDLE printer, WCHAR* name);
