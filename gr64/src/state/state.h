// The drawing state sent on the page: the one-entry clip cache and the
// raster operation.
#pragma once

#include "pdev.h"

GrClipCache* GrClipCacheCreate(GrPdev* device);
void GrClipCacheReset(GrClipCache* cache);
void GrClipCacheFree(GrPdev* device);
// Clears the valid flags of every attribute cache and empties the clip cache.
void GrAttrCachesReset(GrPdev* device);

// 1 when the record was sent or not needed, 0 when it cannot be reserved.
int GrSetRop(GrPdev* device, BYTE rop3);
// -1 on failure; otherwise 0 or a non-null record token. Only no clip and
// DC_TRIVIAL (and unknown complexities) are handled yet: a rectangle or
// path clip answers -1 until the vector clip records come.
LONG_PTR GrSetClip(GrPdev* device, CLIPOBJ* clip);
