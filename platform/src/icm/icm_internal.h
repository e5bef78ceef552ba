// Colour management inside the stand-in: the records behind HPROFILE and
// HTRANSFORM, their checked handle table, and the LittleCMS context.
#pragma once

#include <lcms2.h>

#include <memory>
#include <mutex>
#include <string>

#include "zwin/icm.h"

namespace zwin_icm {

// One open profile. A file profile keeps its file open so that the share
// mode holds against other opens until the profile is closed.
struct ColorProfile {
  std::mutex lock;  // LittleCMS reads a profile's tags lazily
  cmsHPROFILE cms = nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
  bool blank = false;  // created or truncated: a header and no tags

  ColorProfile() = default;
  ColorProfile(const ColorProfile&) = delete;
  ColorProfile& operator=(const ColorProfile&) = delete;
  ~ColorProfile();
};

struct ColorTransform {
  cmsHTRANSFORM cms = nullptr;
  cmsUInt32Number outputChannels = 0;

  ColorTransform() = default;
  ColorTransform(const ColorTransform&) = delete;
  ColorTransform& operator=(const ColorTransform&) = delete;
  ~ColorTransform();
};

// The process's LittleCMS context (errors are not logged); null when it
// could not be made.
cmsContext Context();

// The handle table. Add* answer null (ERROR_NOT_ENOUGH_MEMORY) when the
// allocation hook says no; Find* answer null (ERROR_INVALID_HANDLE) for a
// handle that is not an open one of that kind; Remove* false likewise.
// Handle values are never reused and lie apart from every other stand-in
// table, so a file or GDI handle is never taken for one of these.
HPROFILE AddProfile(std::shared_ptr<ColorProfile> profile);
std::shared_ptr<ColorProfile> FindProfile(HPROFILE h);
bool RemoveProfile(HPROFILE h);
HTRANSFORM AddTransform(std::shared_ptr<ColorTransform> transform);
std::shared_ptr<ColorTransform> FindTransform(HTRANSFORM h);
bool RemoveTransform(HTRANSFORM h);
int ProfileCount();
int TransformCount();

// Opens a profile file read-only (OPEN_EXISTING, FILE_SHARE_READ) for a
// logical colour space's lcsFilename and returns its LittleCMS profile (the
// file is closed again), or null with the last error set.
cmsHPROFILE LoadProfileFile(const std::u16string& name);

}  // namespace zwin_icm
