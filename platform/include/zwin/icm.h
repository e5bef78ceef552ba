// Colour management: colour profiles and colour transforms, on LittleCMS 2.
// A profile comes from a memory buffer or a file on the virtual file system
// (a bare file name names a file in the colour folder); a transform goes from
// a logical colour space (sRGB or calibrated RGB) to a destination profile,
// optionally through a target profile. Handles are checked: a closed, stale
// or foreign one fails with ERROR_INVALID_HANDLE.
#pragma once

#include <cstddef>

#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/types.h"

#ifndef ERROR_INVALID_PROFILE
#define ERROR_INVALID_PROFILE 2011L
#endif
#ifndef ERROR_INVALID_COLORSPACE
#define ERROR_INVALID_COLORSPACE 2017L
#endif
#ifndef ERROR_INVALID_TRANSFORM
#define ERROR_INVALID_TRANSFORM 2020L
#endif

typedef HANDLE HPROFILE;
typedef HPROFILE* PHPROFILE;
typedef HANDLE HTRANSFORM;

// ---- Profiles -----------------------------------------------------------------

// PROFILE.dwType
#define PROFILE_FILENAME 1
#define PROFILE_MEMBUFFER 2

// OpenColorProfileW dwDesiredAccess
#define PROFILE_READ 1
#define PROFILE_READWRITE 2

struct PROFILE {
  DWORD dwType;        // PROFILE_FILENAME or PROFILE_MEMBUFFER
  PVOID pProfileData;  // the file name (WCHAR, NUL-terminated) or the profile bytes
  DWORD cbDataSize;    // bytes at pProfileData
};
typedef PROFILE* PPROFILE;
typedef PROFILE* LPPROFILE;
static_assert(sizeof(PROFILE) == 24 && offsetof(PROFILE, pProfileData) == 8 && offsetof(PROFILE, cbDataSize) == 16);

// ---- Logical colour spaces -------------------------------------------------------

typedef LONG FXPT2DOT30;  // 2.30 fixed point
typedef LONG LCSCSTYPE;
typedef LONG LCSGAMUTMATCH;

struct CIEXYZ {
  FXPT2DOT30 ciexyzX;
  FXPT2DOT30 ciexyzY;
  FXPT2DOT30 ciexyzZ;
};
typedef CIEXYZ* LPCIEXYZ;
static_assert(sizeof(CIEXYZ) == 12);

struct CIEXYZTRIPLE {
  CIEXYZ ciexyzRed;
  CIEXYZ ciexyzGreen;
  CIEXYZ ciexyzBlue;
};
typedef CIEXYZTRIPLE* LPCIEXYZTRIPLE;
static_assert(sizeof(CIEXYZTRIPLE) == 36);

#define LCS_SIGNATURE 0x50534F43  // 'PSOC'
#define LCS_VERSION 0x400

// lcsCSType
#define LCS_CALIBRATED_RGB 0x00000000L
#define LCS_sRGB 0x73524742L                 // 'sRGB'
#define LCS_WINDOWS_COLOR_SPACE 0x57696E20L  // 'Win '
#define PROFILE_LINKED 0x4C494E4BL           // 'LINK'
#define PROFILE_EMBEDDED 0x4D424544L         // 'MBED'

// lcsIntent
#define LCS_GM_BUSINESS 0x00000001L          // saturation
#define LCS_GM_GRAPHICS 0x00000002L          // relative colorimetric
#define LCS_GM_IMAGES 0x00000004L            // perceptual
#define LCS_GM_ABS_COLORIMETRIC 0x00000008L  // absolute colorimetric

struct LOGCOLORSPACEW {
  DWORD lcsSignature;  // LCS_SIGNATURE
  DWORD lcsVersion;    // LCS_VERSION
  DWORD lcsSize;       // sizeof(LOGCOLORSPACEW)
  LCSCSTYPE lcsCSType;
  LCSGAMUTMATCH lcsIntent;
  CIEXYZTRIPLE lcsEndpoints;  // LCS_CALIBRATED_RGB: XYZ of the full red, green, blue
  DWORD lcsGammaRed;          // LCS_CALIBRATED_RGB: unsigned 16.16 fixed point
  DWORD lcsGammaGreen;
  DWORD lcsGammaBlue;
  WCHAR lcsFilename[MAX_PATH];  // a profile to use as the source instead, or empty
};
typedef LOGCOLORSPACEW* LPLOGCOLORSPACEW;
static_assert(sizeof(LOGCOLORSPACEW) == 588 && offsetof(LOGCOLORSPACEW, lcsEndpoints) == 20 &&
              offsetof(LOGCOLORSPACEW, lcsGammaRed) == 56 && offsetof(LOGCOLORSPACEW, lcsFilename) == 68);

// ICC rendering intents (the numbers LittleCMS uses too).
#define INTENT_PERCEPTUAL 0
#define INTENT_RELATIVE_COLORIMETRIC 1
#define INTENT_SATURATION 2
#define INTENT_ABSOLUTE_COLORIMETRIC 3

// ---- Transform creation flags (hints) ----------------------------------------------

// Low word: the quality asked for.
#define PROOF_MODE 0x00000001u
#define NORMAL_MODE 0x00000002u
#define BEST_MODE 0x00000003u
// High word.
#define ENABLE_GAMUT_CHECKING 0x00010000u
#define USE_RELATIVE_COLORIMETRIC 0x00020000u
#define FAST_TRANSLATE 0x00040000u
#define PRESERVEBLACK 0x00100000u
#define WCS_ALWAYS 0x00200000u
#define SEQUENTIAL_TRANSFORM 0x80800000u

// ---- Calls --------------------------------------------------------------------------

// A profile handle, or null with the last error: ERROR_INVALID_PARAMETER for a
// bad record, access or creation mode; the file's own error from CreateFileW
// (share and creation modes apply to files only); ERROR_INVALID_PROFILE for
// bytes that are not a whole ICC profile. A file profile keeps its file open
// (with the share mode asked for) until CloseColorProfile. CREATE_NEW,
// CREATE_ALWAYS, TRUNCATE_EXISTING and OPEN_ALWAYS on a new file give a blank
// profile, from which no transform can be made.
ZWINAPI HPROFILE OpenColorProfileW(PPROFILE pProfile, DWORD dwDesiredAccess, DWORD dwShareMode, DWORD dwCreationMode);
ZWINAPI BOOL CloseColorProfile(HPROFILE hProfile);

// A transform from the logical colour space to hDestProfile, through
// hTargetProfile when it is not null. The intent comes from lcsIntent; the
// flags are hints (the mode picks the precision). The profiles may be closed
// afterwards. Null with ERROR_INVALID_PARAMETER (no colour space, no
// destination, an unknown intent), ERROR_INVALID_HANDLE (a profile handle that
// is not open), ERROR_INVALID_COLORSPACE (a wrong signature, an unknown colour
// space type, a degenerate calibrated space) or ERROR_INVALID_PROFILE (a
// profile LittleCMS cannot build the transform from).
ZWINAPI HTRANSFORM CreateColorTransformW(LPLOGCOLORSPACEW pLogColorSpace, HPROFILE hDestProfile,
                                         HPROFILE hTargetProfile, DWORD dwFlags);
ZWINAPI BOOL DeleteColorTransform(HTRANSFORM hxform);

#ifdef __cplusplus
#include <vector>

namespace zwin::test {

// Profiles and transforms open now in this process; a test that ends with
// more than it started with leaked one.
ZWIN_CXX int OpenColorProfileCount();
ZWIN_CXX int OpenColorTransformCount();

// Runs one colour through a transform: red, green and blue 0..65535 in, the
// destination's channels out (3 for RGB, 4 for CMYK, 1 for grey), 0..65535
// each. False (ERROR_INVALID_HANDLE) for a transform that is not open.
ZWIN_CXX bool TranslateRgb16(HTRANSFORM hxform, const WORD rgb[3], std::vector<WORD>* device);

}  // namespace zwin::test
#endif
