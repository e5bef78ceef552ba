// The clip cache and the clip records.
#include "pdev/pdev_ops.h"
#include "records/encoders.h"
#include "state/state.h"
#include "zwin/gdi/objcalls.h"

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

BYTE* GrEmitClipRect(GrStream* stream, const RECTL* bounds) {
  if (bounds == nullptr) return nullptr;
  RECT rect = {bounds->left, bounds->top, bounds->right, bounds->bottom};
  return GrEmitRect(stream, &rect, nullptr, 5);
}

namespace {

LONG_PTR ClipReset(GrPdev* device, GrClipCache* cache) {
  if (cache->kind != GR_CLIP_NONE) {
    if (GrEmitClipReset(&device->stream) == nullptr) return -1;
    cache->kind = GR_CLIP_NONE;
  }
  return 0;
}

LONG_PTR ClipRect(GrPdev* device, GrClipCache* cache, CLIPOBJ* clip) {
  const RECTL& b = clip->rclBounds;
  if (cache->valid != 0 && cache->kind == GR_CLIP_RECT && cache->left == b.left && cache->top == b.top &&
      cache->right == b.right && cache->bottom == b.bottom) {
    return static_cast<LONG_PTR>(cache->token);
  }
  BYTE* record = GrEmitClipRect(&device->stream, &b);
  // A clip that cannot be sent must not count as sent: the drawing would go
  // out unclipped.
  if (record == nullptr) return -1;
  cache->valid = 1;
  cache->kind = GR_CLIP_RECT;
  cache->clipId = clip->iUniq;
  cache->left = b.left;
  cache->top = b.top;
  cache->right = b.right;
  cache->bottom = b.bottom;
  cache->token = reinterpret_cast<ULONG_PTR>(record);
  return reinterpret_cast<LONG_PTR>(record);
}

LONG_PTR ClipPath(GrPdev* device, GrClipCache* cache, CLIPOBJ* clip) {
  if (clip->iUniq != 0 && cache->valid != 0 && cache->kind == GR_CLIP_PATH && cache->clipId == clip->iUniq) {
    return static_cast<LONG_PTR>(cache->token);
  }
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (path == nullptr) return -1;
  BYTE* record = GrEncodePath(device, path, 5);
  EngDeletePath(path);
  if (record == nullptr) return -1;
  cache->valid = 1;
  cache->kind = GR_CLIP_PATH;
  cache->clipId = clip->iUniq;
  cache->token = reinterpret_cast<ULONG_PTR>(record);
  return reinterpret_cast<LONG_PTR>(record);
}

}  // namespace

LONG_PTR GrSetClip(GrPdev* device, CLIPOBJ* clip) {
  GrClipCache* cache = device->clipCache;
  if (cache == nullptr) return -1;
  if (clip != nullptr && clip->iDComplexity == DC_RECT) return ClipRect(device, cache, clip);
  if (clip != nullptr && clip->iDComplexity == DC_COMPLEX) return ClipPath(device, cache, clip);
  return ClipReset(device, cache);
}
