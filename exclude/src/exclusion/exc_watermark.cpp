// The stored watermarks as PJL SET command lines.
#include "exclusion/exc_watermark.h"

int ExcGetWaterMarkList(ExclusionHandle* handle, int, int, char*, int* sizeOut) {
  if (!handle || !handle->context) return -1;
  if (sizeOut) *sizeOut = 0;
  return 0;
}
