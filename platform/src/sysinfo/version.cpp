// Version answers from the machine profile. The platform is always NT.
#include <cstring>
#include <string>

#include "zwin/machine.h"
#include "zwin/sysinfo.h"

namespace {

// Only the two terminal-server bits are ever set. A profile reporting 5.0 or earlier gets 0,
// whatever its flags say.
WORD SuiteMask(const zwin::MachineProfile& p) {
  WORD mask = 0;
  // Windows sets the terminal-server bits on every version from 5.1 (Remote
  // Desktop / Fast User Switching); the profile may clear them for a test.
  bool from51 = p.osMajor > 5 || (p.osMajor == 5 && p.osMinor >= 1);
  if (from51 && p.terminalSuiteBit) mask |= VER_SUITE_TERMINAL;
  if (from51 && p.singleUserTs) mask |= VER_SUITE_SINGLEUSERTS;
  return mask;
}

// The base record fields are always written. The service-pack, suite and product fields are
// written only when ex is true, so a caller's plain OSVERSIONINFOW is never overrun.
void Fill(const zwin::MachineProfile& p, OSVERSIONINFOEXW* out, bool ex) {
  out->dwMajorVersion = p.osMajor;
  out->dwMinorVersion = p.osMinor;
  out->dwBuildNumber = p.osBuild;
  out->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(out->szCSDVersion, 0, sizeof out->szCSDVersion);
  if (p.servicePackMajor > 0) {
    // For example, service pack 3 gives "Service Pack 3", and major 2 with minor 1 gives "Service
    // Pack 2.1". A minor value is shown only when it is above zero.
    std::string csd = "Service Pack " + std::to_string(p.servicePackMajor);
    if (p.servicePackMinor > 0) csd += "." + std::to_string(p.servicePackMinor);
    // The ASCII text is widened one char per WCHAR. At most 127 units are copied, so the memset
    // above guarantees a terminator.
    for (size_t i = 0; i < csd.size() && i < 127; ++i) out->szCSDVersion[i] = static_cast<WCHAR>(csd[i]);
  }
  if (!ex) return;
  out->wServicePackMajor = p.servicePackMajor;
  out->wServicePackMinor = p.servicePackMinor;
  out->wSuiteMask = SuiteMask(p);
  out->wProductType = p.productType;
  out->wReserved = 0;
}

// An unrecognised condition, including VER_AND and VER_OR, which are handled separately for
// suites, compares false.
bool Compare(ULONGLONG have, ULONGLONG want, BYTE cond) {
  switch (cond) {
    case VER_EQUAL: return have == want;
    case VER_GREATER: return have > want;
    case VER_GREATER_EQUAL: return have >= want;
    case VER_LESS: return have < want;
    case VER_LESS_EQUAL: return have <= want;
    default: return false;
  }
}

// The position of the type's single set bit picks its slot. The slot's bits start at index times
// VER_NUM_BITS_PER_CONDITION_MASK. A typeBit with several bits set uses only its lowest.
BYTE ConditionOf(DWORDLONG mask, DWORD typeBit) {
  int index = __builtin_ctz(typeBit);
  return static_cast<BYTE>((mask >> (index * VER_NUM_BITS_PER_CONDITION_MASK)) & VER_CONDITION_MASK);
}

}  // namespace

// Only these two exact sizes are accepted. Any other dwOSVersionInfoSize fails with
// ERROR_INSUFFICIENT_BUFFER.
ZWINAPI BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  if (!lpVersionInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Only the fields of the record the caller's size names are written.
  OSVERSIONINFOEXW info{};
  // The caller's record is copied in first so that fields Fill never writes, such as
  // dwOSVersionInfoSize, come back unchanged. Only size bytes go back, so nothing past the
  // caller's record is touched.
  std::memcpy(&info, lpVersionInformation, size);
  Fill(zwin::GetMachineProfile(), &info, size == sizeof(OSVERSIONINFOEXW));
  std::memcpy(lpVersionInformation, &info, size);
  return TRUE;
}

// The condition is ORed into the slot of each of the eight low type bits set in TypeMask. Calling
// again for the same type merges bits and does not replace the earlier condition.
ZWINAPI ULONGLONG VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
  if (TypeMask == 0) return ConditionMask;
  Condition &= VER_CONDITION_MASK;
  for (int index = 0; index < 8; ++index) {
    if (TypeMask & (1u << index))
      ConditionMask |= static_cast<ULONGLONG>(Condition) << (index * VER_NUM_BITS_PER_CONDITION_MASK);
  }
  return ConditionMask;
}

ZWINAPI BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                                DWORDLONG dwlConditionMask) {
  const DWORD known = VER_MINORVERSION | VER_MAJORVERSION | VER_BUILDNUMBER | VER_PLATFORMID |
                      VER_SERVICEPACKMINOR | VER_SERVICEPACKMAJOR | VER_SUITENAME | VER_PRODUCT_TYPE;
  // Every type bit must be known, and each requested type must have a nonzero condition in its
  // slot. Otherwise the call fails with ERROR_BAD_ARGUMENTS before any comparison.
  if (!lpVersionInformation || dwTypeMask == 0 || (dwTypeMask & ~known) || dwlConditionMask == 0) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1) {
    if ((dwTypeMask & bit) && ConditionOf(dwlConditionMask, bit) == 0) {
      SetLastError(ERROR_BAD_ARGUMENTS);
      return FALSE;
    }
  }
  zwin::MachineProfile p = zwin::GetMachineProfile();
  OSVERSIONINFOEXW have{};
  Fill(p, &have, true);
  const OSVERSIONINFOEXW& want = *lpVersionInformation;
  bool ok = true;

  // Major, minor, service-pack major and minor compare as one version
  // number: the first level that differs decides, under its own condition.
  struct Level {
    DWORD bit;
    ULONGLONG have, want;
  } levels[] = {
      {VER_MAJORVERSION, have.dwMajorVersion, want.dwMajorVersion},
      {VER_MINORVERSION, have.dwMinorVersion, want.dwMinorVersion},
      {VER_SERVICEPACKMAJOR, have.wServicePackMajor, want.wServicePackMajor},
      {VER_SERVICEPACKMINOR, have.wServicePackMinor, want.wServicePackMinor},
  };
  // Example: the profile has 6.1, the caller wants 6.0, and major and minor both use
  // VER_GREATER_EQUAL. Majors are equal, so minor decides: 1 >= 0 is true. A major of 7 would
  // decide at the first level and ignore the minor.
  bool decided = false;
  BYTE lastCond = 0;
  for (const Level& l : levels) {
    if (!(dwTypeMask & l.bit)) continue;
    lastCond = ConditionOf(dwlConditionMask, l.bit);
    if (l.have != l.want) {
      ok = Compare(l.have, l.want, lastCond);
      decided = true;
      break;
    }
  }
  // When every requested level is equal, the last requested level's condition is judged on equal
  // values. EQUAL, GREATER_EQUAL and LESS_EQUAL pass, while GREATER and LESS fail.
  if (!decided && lastCond != 0) ok = Compare(0, 0, lastCond);  // all asked levels equal

  // The remaining types are each checked on their own, and checking stops at the first one that
  // fails.
  if (ok && (dwTypeMask & VER_BUILDNUMBER))
    ok = Compare(have.dwBuildNumber, want.dwBuildNumber, ConditionOf(dwlConditionMask, VER_BUILDNUMBER));
  if (ok && (dwTypeMask & VER_PLATFORMID))
    ok = Compare(have.dwPlatformId, want.dwPlatformId, ConditionOf(dwlConditionMask, VER_PLATFORMID));
  if (ok && (dwTypeMask & VER_PRODUCT_TYPE))
    ok = Compare(have.wProductType, want.wProductType, ConditionOf(dwlConditionMask, VER_PRODUCT_TYPE));
  if (ok && (dwTypeMask & VER_SUITENAME)) {
    BYTE cond = ConditionOf(dwlConditionMask, VER_SUITENAME);
    WORD wantSuite = want.wSuiteMask, haveSuite = have.wSuiteMask;
    // VER_AND needs every wanted suite bit to be present. VER_OR needs any one of them, and passes
    // when none are wanted. Any other condition compares the masks as plain numbers.
    if (cond == VER_AND)
      ok = (haveSuite & wantSuite) == wantSuite;
    else if (cond == VER_OR)
      ok = wantSuite == 0 || (haveSuite & wantSuite) != 0;
    else
      ok = Compare(haveSuite, wantSuite, cond);
  }
  if (!ok) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}
