// Stand-ins for functions this library has not built yet (see names_seams.h).
#include "services/names_seams.h"

// seam: DmSpecVersionFromSize of the device-mode build, merge and conversion
WORD DmSpecVersionFromSize(const DEVMODEW* devmode) {
  if (!devmode) return 0;
  switch (devmode->dmSize) {
    case 188: return 0x0320;
    case 212: return 0x0400;
    case 220: return 0x0401;
    default: return devmode->dmSpecVersion;
  }
}
