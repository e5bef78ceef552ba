// CreateColorTransformW and DeleteColorTransform.
#include <cmath>
#include <vector>

#include "icm/icm_internal.h"

namespace zwin_icm {
namespace {

// Closes a LittleCMS profile made for one transform.
struct ScopedProfile {
  cmsHPROFILE cms = nullptr;
  ~ScopedProfile() {
    if (cms) cmsCloseProfile(cms);
  }
};

// Maps the gamut-match value to a LittleCMS intent; any other value returns false and the caller
// reports ERROR_INVALID_PARAMETER.
bool IntentOf(LCSGAMUTMATCH gamut, cmsUInt32Number* intent) {
  switch (gamut) {
    case LCS_GM_BUSINESS:
      *intent = INTENT_SATURATION;
      return true;
    case LCS_GM_GRAPHICS:
      *intent = INTENT_RELATIVE_COLORIMETRIC;
      return true;
    case LCS_GM_IMAGES:
      *intent = INTENT_PERCEPTUAL;
      return true;
    case LCS_GM_ABS_COLORIMETRIC:
      *intent = INTENT_ABSOLUTE_COLORIMETRIC;
      return true;
    default:
      return false;
  }
}

// 2.30 fixed point: 0x40000000 (2^30) becomes 1.0.
double Fixed2Dot30(FXPT2DOT30 v) { return static_cast<double>(v) / 1073741824.0; }

// XYZ to xyY. It fails on a non-finite or non-positive sum, or on y of zero. For example,
// X=0.4124, Y=0.2126, Z=0.0193 gives a sum of 0.6443, so x≈0.640 and y≈0.330.
bool Chromaticity(double X, double Y, double Z, cmsCIExyY* out) {
  double sum = X + Y + Z;
  if (!std::isfinite(sum) || sum <= 0) return false;
  out->x = X / sum;
  out->y = Y / sum;
  out->Y = Y;
  return out->y > 0;
}

// A matrix-shaper RGB profile from the end points (the XYZ of full red, green
// and blue; white is their sum) and the three gammas (16.16 fixed point).
cmsHPROFILE CalibratedProfile(const LOGCOLORSPACEW& lcs) {
  const CIEXYZ* ends[3] = {&lcs.lcsEndpoints.ciexyzRed, &lcs.lcsEndpoints.ciexyzGreen, &lcs.lcsEndpoints.ciexyzBlue};
  const DWORD gammas[3] = {lcs.lcsGammaRed, lcs.lcsGammaGreen, lcs.lcsGammaBlue};
  cmsCIExyY primaries[3];
  double white[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    double X = Fixed2Dot30(ends[i]->ciexyzX), Y = Fixed2Dot30(ends[i]->ciexyzY), Z = Fixed2Dot30(ends[i]->ciexyzZ);
    if (!Chromaticity(X, Y, Z, &primaries[i])) return nullptr;
    white[0] += X;
    white[1] += Y;
    white[2] += Z;
    // A zero gamma is refused before any curve is built.
    if (gammas[i] == 0) return nullptr;
  }
  cmsCIExyY whitePoint;
  if (!Chromaticity(white[0], white[1], white[2], &whitePoint)) return nullptr;
  // The white point is normalised to Y=1 whatever the summed Y was.
  whitePoint.Y = 1.0;
  cmsCIExyYTRIPLE triple = {primaries[0], primaries[1], primaries[2]};

  cmsToneCurve* curves[3] = {nullptr, nullptr, nullptr};
  bool built = true;
  for (int i = 0; i < 3; ++i) {
    // 16.16 fixed point: 0x23333 (144179) gives a gamma of about 2.2.
    curves[i] = cmsBuildGamma(Context(), gammas[i] / 65536.0);
    // All three curves are attempted even after one fails; whichever exist are freed below.
    built = built && curves[i];
  }
  cmsHPROFILE profile = built ? cmsCreateRGBProfileTHR(Context(), &whitePoint, &triple, curves) : nullptr;
  // Curves are freed here whether or not the profile was made.
  for (cmsToneCurve* c : curves)
    if (c) cmsFreeToneCurve(c);
  return profile;
}

// The source profile of a logical colour space, or null with the last error.
cmsHPROFILE SourceProfile(const LOGCOLORSPACEW& lcs) {
  // A name that fills all MAX_PATH units without a terminator is refused. A terminated non-empty
  // name loads that file. An empty name falls back to lcsCSType.
  size_t n = 0;
  while (n < MAX_PATH && lcs.lcsFilename[n]) ++n;
  if (n > 0 && n < MAX_PATH) return LoadProfileFile(std::u16string(lcs.lcsFilename, n));
  if (n == MAX_PATH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  cmsHPROFILE cms = nullptr;
  switch (lcs.lcsCSType) {
    case LCS_sRGB:
    case LCS_WINDOWS_COLOR_SPACE:
      cms = cmsCreate_sRGBProfileTHR(Context());
      break;
    case LCS_CALIBRATED_RGB:
      cms = CalibratedProfile(lcs);
      break;
    default:
      break;
  }
  // An unsupported type, or end points or gammas CalibratedProfile rejects, gives
  // ERROR_INVALID_COLORSPACE.
  if (!cms) SetLastError(ERROR_INVALID_COLORSPACE);
  return cms;
}

// 16 bits a channel in the device's own colour space (a device link ends in
// its second space).
cmsUInt32Number OutputFormat(cmsHPROFILE dest) {
  // 2 bytes a channel. For a link the output format comes from the profile's second (PCS-side)
  // space.
  if (cmsGetDeviceClass(dest) == cmsSigLinkClass) return cmsFormatterForPCSOfProfile(dest, 2, FALSE);
  return cmsFormatterForColorspaceOfProfile(dest, 2, FALSE);
}

cmsUInt32Number PrecisionFlags(DWORD flags) {
  // Only the low 16 bits pick the mode; any other mode adds no precalculation flag.
  switch (flags & 0xFFFFu) {
    case PROOF_MODE:
      return cmsFLAGS_LOWRESPRECALC;
    case BEST_MODE:
      return cmsFLAGS_HIGHRESPRECALC;
    default:
      return 0;
  }
}

}  // namespace
}  // namespace zwin_icm

ZWINAPI HTRANSFORM CreateColorTransformW(LPLOGCOLORSPACEW pLogColorSpace, HPROFILE hDestProfile,
                                         HPROFILE hTargetProfile, DWORD dwFlags) {
  using namespace zwin_icm;
  // The order of checks fixes which last error a caller sees when several things are wrong.
  if (!pLogColorSpace || !hDestProfile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (pLogColorSpace->lcsSignature != LCS_SIGNATURE) {
    SetLastError(ERROR_INVALID_COLORSPACE);
    return nullptr;
  }
  // FindProfile has already set ERROR_INVALID_HANDLE on failure.
  std::shared_ptr<ColorProfile> dest = FindProfile(hDestProfile);
  if (!dest) return nullptr;
  std::shared_ptr<ColorProfile> target;
  if (hTargetProfile) {
    target = FindProfile(hTargetProfile);
    if (!target) return nullptr;
  }
  cmsUInt32Number intent = 0;
  if (!IntentOf(pLogColorSpace->lcsIntent, &intent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!Context()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The source profile is closed when this function returns, whether or not a transform was built.
  ScopedProfile source{SourceProfile(*pLogColorSpace)};
  if (!source.cms) return nullptr;

  auto record = std::make_shared<ColorTransform>();
  {
    // The same profile may be both destination and target.
    std::unique_lock<std::mutex> destLock(dest->lock);
    // std::mutex is not recursive, so locking a target that is also dest would deadlock. The
    // destination is always locked before the target.
    std::unique_lock<std::mutex> targetLock;
    if (target && target != dest) targetLock = std::unique_lock<std::mutex>(target->lock);
    // 0 means LittleCMS has no formatter for the destination's space; record->cms then stays null
    // and the call fails with ERROR_INVALID_PROFILE.
    cmsUInt32Number output = OutputFormat(dest->cms);
    if (output != 0) {
      cmsUInt32Number flags = PrecisionFlags(dwFlags);
      if (target) {
        // Into the target's device space and out of it again.
        cmsHPROFILE chain[4] = {source.cms, target->cms, target->cms, dest->cms};
        // Four stages: source, target twice, then destination, as one 16-bit RGB input transform.
        record->cms = cmsCreateMultiprofileTransformTHR(Context(), chain, 4, TYPE_RGB_16, output, intent, flags);
      } else {
        record->cms = cmsCreateTransformTHR(Context(), source.cms, TYPE_RGB_16, dest->cms, output, intent, flags);
      }
      // This sizes the output buffer in TranslateRgb16. For example, 16-bit CMYK has 4 channels
      // and 0 extra, giving 4.
      record->outputChannels = T_CHANNELS(output) + T_EXTRA(output);
    }
  }
  if (!record->cms) {
    SetLastError(ERROR_INVALID_PROFILE);
    return nullptr;
  }
  // If the table refuses, the result is null with ERROR_NOT_ENOUGH_MEMORY, and the record's
  // destructor deletes the transform.
  return AddTransform(std::move(record));
}

// An unknown or already deleted handle gives FALSE with ERROR_INVALID_HANDLE.
ZWINAPI BOOL DeleteColorTransform(HTRANSFORM hxform) { return zwin_icm::RemoveTransform(hxform) ? TRUE : FALSE; }

namespace zwin::test {

// Runs one RGB triple through a transform into a zero-filled vector of outputChannels words.
bool TranslateRgb16(HTRANSFORM hxform, const WORD rgb[3], std::vector<WORD>* device) {
  std::shared_ptr<zwin_icm::ColorTransform> t = zwin_icm::FindTransform(hxform);
  if (!t || !rgb || !device) return false;
  device->assign(t->outputChannels, 0);
  cmsDoTransform(t->cms, rgb, device->data(), 1);
  return true;
}

}  // namespace zwin::test
