// Colour transforms for GDI's device colour management. Each transform is
// kept with the profile it was made from until GDI deletes it by its handle
// or the device goes.
#include "color/color_ops.h"
#include "entry/ddi_entries.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/icm.h"

namespace {

// The transform is deleted before the profile it was built from is closed; either may be null.
void ReleasePair(GrColorTransform* pair) {
  if (pair->transform != nullptr) DeleteColorTransform(pair->transform);
  if (pair->profile != nullptr) CloseColorProfile(pair->profile);
}

}  // namespace

void GrColorTransformsRelease(GrPdev* device) {
  GrColorTransform* pair = device->colorTransforms;
  // The list is detached before any release, so the device holds no pair while its nodes are being
  // freed.
  device->colorTransforms = nullptr;
  while (pair != nullptr) {
    GrColorTransform* next = pair->next;
    ReleasePair(pair);
    GrPoolFree(device->pool, pair);
    pair = next;
  }
}

// Only the list nodes are reallocated in to's pool; the transform and profile handles are carried
// over, not reopened. Moved pairs are prepended, so their order in to is reversed.
int GrColorTransformsMove(GrPdev* from, GrPdev* to) {
  int moved = 1;
  GrColorTransform** link = &from->colorTransforms;
  while (*link != nullptr) {
    GrColorTransform* pair = *link;
    auto* copy = static_cast<GrColorTransform*>(GrPoolAlloc(to->pool, sizeof(GrColorTransform)));
    // A failed allocation leaves this pair linked in from and moves on, so the remaining pairs are
    // still tried.
    if (copy == nullptr) {
      moved = 0;
      link = &pair->next;
      continue;
    }
    copy->transform = pair->transform;
    copy->profile = pair->profile;
    copy->next = to->colorTransforms;
    to->colorTransforms = copy;
    *link = pair->next;
    GrPoolFree(from->pool, pair);
  }
  return moved;
}

extern "C" HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW* colourSpace, PVOID, ULONG,
                                             PVOID destProfile, ULONG destSize, PVOID, ULONG, DWORD) {
  auto* device = reinterpret_cast<GrPdev*>(dhpdev);
  if (!GrCheckPdev(device)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PROFILE source = {};
  source.dwType = PROFILE_MEMBUFFER;
  // The profile is opened from the destination profile bytes in memory, and the transform maps the
  // logical colour space onto that profile.
  source.pProfileData = destProfile;
  source.cbDataSize = destSize;
  HPROFILE profile = OpenColorProfileW(&source, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (profile == nullptr) return nullptr;
  HTRANSFORM transform = CreateColorTransformW(colourSpace, profile, nullptr, BEST_MODE);
  if (transform == nullptr) {
    // Nothing refers to the profile without a transform.
    CloseColorProfile(profile);
    return nullptr;
  }
  // On any failure, the handles made so far are released in reverse order and null is returned.
  auto* pair = static_cast<GrColorTransform*>(GrPoolAlloc(device->pool, sizeof(GrColorTransform)));
  if (pair == nullptr) {
    DeleteColorTransform(transform);
    CloseColorProfile(profile);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pair->transform = transform;
  pair->profile = profile;
  pair->next = device->colorTransforms;
  device->colorTransforms = pair;
  // GDI later passes this transform handle to DrvIcmDeleteColorTransform, which uses it to find
  // this pair.
  return transform;
}

// Returns TRUE once the device checks out, whether or not a pair matched; only the first pair with
// a matching handle is released.
extern "C" BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE transform) {
  auto* device = reinterpret_cast<GrPdev*>(dhpdev);
  if (!GrCheckPdev(device)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null or unknown handle releases nothing.
  for (GrColorTransform** link = &device->colorTransforms; transform != nullptr && *link != nullptr;
       link = &(*link)->next) {
    GrColorTransform* pair = *link;
    if (pair->transform != transform) continue;
    *link = pair->next;
    ReleasePair(pair);
    GrPoolFree(device->pool, pair);
    break;
  }
  return TRUE;
}
