/* An application written in C: the road from the level to the last error,
 * through the function pointers it bound. 0 when every step answered as
 * the sample printer's driver should, else the number of the first step
 * that did not. */
#include <string.h>

#include "zelmexc.h"

int ApplicationRoad(ZELMDrvCheckAPIVerProc checkApiVer, ZELMDrvEnableProc enable, ZELMDrvInitProc init,
                    ZELMDrvGetCapsProc getCaps, ZELMDrvGetLastErrorProc getLastError,
                    ZELMDrvDisableProc disable, const char* printer) {
  ApiInitRecord record;
  unsigned char bitmap[64];
  int size;
  ZELMDRVHANDLE handle;
  if (checkApiVer(printer) != ZELM_API_LEVEL_MAX) return 1;
  handle = enable(printer);
  if (handle == 0) return 2;
  record.size = (int32_t)sizeof(record);
  record.apiLevel = 12;
  if (init(1, &record) != 1) return 3;
  size = getCaps(handle, ZELM_CAP_STATUS_BITMAP, NULL);
  if (size != 64) return 4;
  memset(bitmap, 0, sizeof(bitmap));
  if (getCaps(handle, ZELM_CAP_STATUS_BITMAP, bitmap) != size) return 5;
  if ((bitmap[0] & 0x80) == 0 || (bitmap[4] & 0x08) != 0) return 6; /* status 1 on, 37 off */
  if (getLastError(handle) != ZELM_ERR_NONE) return 7;
  if (disable(handle) != 1) return 8;
  return 0;
}
