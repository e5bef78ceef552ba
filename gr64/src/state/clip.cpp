// The clip cache and the clip records.
#include "pdev/pdev_ops.h"
#include "records/encoders.h"
#include "state/state.h"

GrClipCache* GrClipCacheCreate(GrPdev* device) {
  auto* cache = static_cast<GrClipCache*>(GrPoolAlloc(device->pool, sizeof(GrClipCache)));
  if (cache != nullptr) GrClipCacheReset(cache);
  device->clipCache = cache;
  return cache;
}

void GrClipCacheReset(GrClipCache* cache) {
  if (cache == nullptr) return;
  // Only the valid flag: the kind stays, so the first trivial clip after a
  // clipped page sends its reset once more.
  cache->valid = 0;
}

void GrClipCacheFree(GrPdev* device) {
  if (device->clipCache == nullptr) return;
  GrPoolFree(device->pool, device->clipCache);
  device->clipCache = nullptr;
}

LONG_PTR GrSetClip(GrPdev* device, CLIPOBJ* clip) {
  GrClipCache* cache = device->clipCache;
  if (clip != nullptr && (clip->iDComplexity == DC_RECT || clip->iDComplexity == DC_COMPLEX)) {
    // seam: drawing state and clipping sends rectangle and path clips
    return -1;
  }
  if (cache == nullptr) return -1;
  if (cache->kind != GR_CLIP_NONE) {
    if (GrEmitClipReset(&device->stream) == nullptr) return -1;
    cache->kind = GR_CLIP_NONE;
  }
  return 0;
}
