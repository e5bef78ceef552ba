// The clip cache and the clip records.
#include <cstdint>

#include "pdev/pdev_ops.h"
#include "records/encoders.h"
#include "state/state.h"
#include "zwin/gdi/objcalls.h"

GrClipCache* GrClipCacheCreate(GrPdev* device) {
  auto* cache = static_cast<GrClipCache*>(GrPoolAlloc(device->pool, sizeof(GrClipCache)));
  if (cache != nullptr) {
    cache->token = 0;
    GrClipCacheReset(cache);
  }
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

// A count of the clip records sent, never a record's address: the record's
// block is freed by the next flush, and a later record at the same address
// would look like the same clip.
LONG_PTR NextToken(GrClipCache* cache) {
  ULONG_PTR next = cache->token + 1;
  if (next == 0 || next > static_cast<ULONG_PTR>(INTPTR_MAX)) next = 1;
  cache->token = next;
  return static_cast<LONG_PTR>(next);
}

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
  return NextToken(cache);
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
  return NextToken(cache);
}

}  // namespace

LONG_PTR GrSetClip(GrPdev* device, CLIPOBJ* clip) {
  GrClipCache* cache = device->clipCache;
  if (cache == nullptr) return -1;
  if (clip != nullptr && clip->iDComplexity == DC_RECT) return ClipRect(device, cache, clip);
  if (clip != nullptr && clip->iDComplexity == DC_COMPLEX) return ClipPath(device, cache, clip);
  return ClipReset(device, cache);
}
