// Arbitrary bytes as a PROFILE_MEMBUFFER colour profile: opening answers a
// handle or ERROR_INVALID_PROFILE; a profile that opens serves as destination
// and as target of a transform from sRGB and from a calibrated space, which
// translates colours; every handle is closed again, and only once.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "zwin/icm.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

LOGCOLORSPACEW Space(LCSCSTYPE type, LCSGAMUTMATCH intent) {
  LOGCOLORSPACEW lcs{};
  lcs.lcsSignature = LCS_SIGNATURE;
  lcs.lcsVersion = LCS_VERSION;
  lcs.lcsSize = sizeof lcs;
  lcs.lcsCSType = type;
  lcs.lcsIntent = intent;
  if (type == LCS_CALIBRATED_RGB) {
    // The sRGB primaries in 2.30 fixed point, gamma 2.2.
    lcs.lcsEndpoints = {
        {442811128, 228277512, 20723217}, {383970076, 767940153, 127990025}, {193810399, 77524160, 1020591604}};
    lcs.lcsGammaRed = lcs.lcsGammaGreen = lcs.lcsGammaBlue = 144179;
  }
  return lcs;
}

void Exercise(HPROFILE dest, HPROFILE target, const LOGCOLORSPACEW& space, DWORD flags) {
  LOGCOLORSPACEW lcs = space;
  HTRANSFORM t = CreateColorTransformW(&lcs, dest, target, flags);
  if (!t) {
    DWORD e = GetLastError();
    Check(e == ERROR_INVALID_PROFILE || e == ERROR_NOT_ENOUGH_MEMORY);
    return;
  }
  const WORD colours[][3] = {{0, 0, 0}, {65535, 65535, 65535}, {65535, 0, 0}, {0x1234, 0x8000, 0xFEDC}};
  for (const auto& c : colours) {
    std::vector<WORD> out;
    Check(zwin::test::TranslateRgb16(t, c, &out));
    Check(!out.empty() && out.size() <= 16);
  }
  Check(DeleteColorTransform(t));
  Check(!DeleteColorTransform(t));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t none = 0;
  if (size > (1u << 22)) return 0;
  PROFILE p{PROFILE_MEMBUFFER, size ? const_cast<uint8_t*>(data) : &none, static_cast<DWORD>(size)};
  HPROFILE h = OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!h) {
    Check(GetLastError() == ERROR_INVALID_PROFILE);
  } else {
    const LCSGAMUTMATCH intents[] = {LCS_GM_IMAGES, LCS_GM_GRAPHICS, LCS_GM_BUSINESS, LCS_GM_ABS_COLORIMETRIC};
    LCSGAMUTMATCH intent = intents[size % 4];
    Exercise(h, nullptr, Space(LCS_sRGB, intent), BEST_MODE);
    Exercise(h, nullptr, Space(LCS_CALIBRATED_RGB, intent), PROOF_MODE);
    Exercise(h, h, Space(LCS_sRGB, intent), NORMAL_MODE);
    Check(CloseColorProfile(h));
    Check(!CloseColorProfile(h));
  }
  Check(zwin::test::OpenColorProfileCount() == 0 && zwin::test::OpenColorTransformCount() == 0);
  return 0;
}
