// Colour tests: profiles made in memory with LittleCMS, logical colour
// spaces, and a fixture that fails a test which leaves a profile or a
// transform open.
#pragma once

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/icm.h"
#include "zwin/kernel.h"

namespace icm_test {

using Bytes = std::vector<BYTE>;

// The bytes of a LittleCMS profile, which is closed.
inline Bytes Save(cmsHPROFILE profile) {
  Bytes out;
  cmsUInt32Number size = 0;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size) {
    out.resize(size);
    if (!cmsSaveProfileToMem(profile, out.data(), &size)) out.clear();
  }
  if (profile) cmsCloseProfile(profile);
  return out;
}

inline Bytes SrgbProfile() { return Save(cmsCreate_sRGBProfile()); }

inline Bytes GrayProfile() {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  Bytes out = Save(cmsCreateGrayProfile(cmsD50_xyY(), curve));
  cmsFreeToneCurve(curve);
  return out;
}

// An RGB profile with the sRGB primaries in the order given (0 red, 1 green,
// 2 blue), D65 white and one gamma.
inline Bytes RgbProfile(int first, int second, int third, double gamma) {
  const cmsCIExyY srgb[3] = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsCIExyYTRIPLE primaries = {srgb[first], srgb[second], srgb[third]};
  cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  Bytes out = Save(cmsCreateRGBProfile(&d65, &primaries, curves));
  cmsFreeToneCurve(curve);
  return out;
}

// Offset of a tag's directory entry in profile bytes, or 0.
inline size_t TagEntry(const Bytes& bytes, const char signature[4]) {
  if (bytes.size() < 132) return 0;
  size_t count = (size_t{bytes[128]} << 24) | (size_t{bytes[129]} << 16) | (size_t{bytes[130]} << 8) | bytes[131];
  for (size_t i = 0; i < count && 132 + 12 * (i + 1) <= bytes.size(); ++i)
    if (std::memcmp(&bytes[132 + 12 * i], signature, 4) == 0) return 132 + 12 * i;
  return 0;
}

inline void PutBigEndian32(Bytes* bytes, size_t at, DWORD value) {
  (*bytes)[at] = static_cast<BYTE>(value >> 24);
  (*bytes)[at + 1] = static_cast<BYTE>(value >> 16);
  (*bytes)[at + 2] = static_cast<BYTE>(value >> 8);
  (*bytes)[at + 3] = static_cast<BYTE>(value);
}

inline PROFILE MemoryProfile(const Bytes& bytes) {
  static BYTE empty = 0;
  return PROFILE{PROFILE_MEMBUFFER, bytes.empty() ? &empty : const_cast<BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size())};
}

// The name must outlive the record.
inline PROFILE FileProfile(const std::u16string& name) {
  return PROFILE{PROFILE_FILENAME, const_cast<WCHAR*>(name.c_str()),
                 static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR))};
}

inline HPROFILE OpenMemory(const Bytes& bytes) {
  PROFILE p = MemoryProfile(bytes);
  return OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

inline LOGCOLORSPACEW ColourSpace(LCSCSTYPE type, LCSGAMUTMATCH intent = LCS_GM_IMAGES) {
  LOGCOLORSPACEW lcs{};
  lcs.lcsSignature = LCS_SIGNATURE;
  lcs.lcsVersion = LCS_VERSION;
  lcs.lcsSize = sizeof(LOGCOLORSPACEW);
  lcs.lcsCSType = type;
  lcs.lcsIntent = intent;
  return lcs;
}

inline FXPT2DOT30 Fixed2Dot30(double v) { return static_cast<FXPT2DOT30>(v * 1073741824.0 + 0.5); }

// LCS_CALIBRATED_RGB with the sRGB primaries (XYZ for D65), the end points
// in the order given (0 red, 1 green, 2 blue), and one gamma.
inline LOGCOLORSPACEW Calibrated(double gamma, int first = 0, int second = 1, int third = 2,
                                 LCSGAMUTMATCH intent = LCS_GM_GRAPHICS) {
  const double xyz[3][3] = {{0.4124, 0.2126, 0.0193}, {0.3576, 0.7152, 0.1192}, {0.1805, 0.0722, 0.9505}};
  LOGCOLORSPACEW lcs = ColourSpace(LCS_CALIBRATED_RGB, intent);
  CIEXYZ* ends[3] = {&lcs.lcsEndpoints.ciexyzRed, &lcs.lcsEndpoints.ciexyzGreen, &lcs.lcsEndpoints.ciexyzBlue};
  const int order[3] = {first, second, third};
  for (int i = 0; i < 3; ++i) {
    ends[i]->ciexyzX = Fixed2Dot30(xyz[order[i]][0]);
    ends[i]->ciexyzY = Fixed2Dot30(xyz[order[i]][1]);
    ends[i]->ciexyzZ = Fixed2Dot30(xyz[order[i]][2]);
  }
  lcs.lcsGammaRed = lcs.lcsGammaGreen = lcs.lcsGammaBlue = static_cast<DWORD>(gamma * 65536.0 + 0.5);
  return lcs;
}

// The device colour of one RGB colour (0..65535 a channel); empty on failure.
inline std::vector<WORD> Translate(HTRANSFORM t, WORD r, WORD g, WORD b) {
  const WORD rgb[3] = {r, g, b};
  std::vector<WORD> out;
  if (!zwin::test::TranslateRgb16(t, rgb, &out)) out.clear();
  return out;
}

constexpr const WCHAR* kColourFolder = u"C:\\Windows\\System32\\spool\\drivers\\color";

// Every test starts on a fresh machine and must close what it opened.
class ColourTest : public zwin_test::MachineTest {
 protected:
  // The colour folder, which Windows always has.
  static bool MakeColourFolder() {
    const WCHAR* folders[] = {u"C:\\Windows\\System32\\spool", u"C:\\Windows\\System32\\spool\\drivers", kColourFolder};
    for (const WCHAR* f : folders)
      if (!CreateDirectoryW(f, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    return true;
  }

  // Writes bytes to a file through the stand-in.
  static bool PutFile(const std::u16string& path, const Bytes& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
    CloseHandle(h);
    return ok;
  }

  void SetUp() override {
    MachineTest::SetUp();
    profiles_ = zwin::test::OpenColorProfileCount();
    transforms_ = zwin::test::OpenColorTransformCount();
  }
  void TearDown() override {
    EXPECT_EQ(zwin::test::OpenColorProfileCount(), profiles_) << "a profile was left open";
    EXPECT_EQ(zwin::test::OpenColorTransformCount(), transforms_) << "a transform was left open";
    MachineTest::TearDown();
  }

 private:
  int profiles_ = 0;
  int transforms_ = 0;
};

}  // namespace icm_test
