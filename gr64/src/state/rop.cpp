// The raster operation record and the attribute caches' valid flags.
#include "records/encoders.h"
#include "state/state.h"

// A valid cache holding the same ROP3 sends nothing. The cache changes only after the record was
// reserved, so a failure leaves it as it was.
int GrSetRop(GrPdev* device, BYTE rop3) {
  GrAttrCache& cache = device->attrs;
  if (cache.ropValid != 0 && cache.rop3 == rop3) return 1;
  if (GrEmitRop(&device->stream, rop3) == nullptr) return 0;
  cache.rop3 = rop3;
  cache.ropValid = 1;
  return 1;
}

// After this, GrSetRop sends its record even for the ROP3 it last sent.
void GrAttrCachesReset(GrPdev* device) {
  GrAttrCache& cache = device->attrs;
  cache.lineValid = 0;
  cache.ropValid = 0;
  cache.backModeValid = 0;
  cache.brushValid = 0;
  cache.colourValid = 0;
  cache.fontValid = 0;
  GrClipCacheReset(device->clipCache);
}
