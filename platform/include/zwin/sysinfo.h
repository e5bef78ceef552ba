// What the machine is: version, user, locale. Every answer comes from the
// machine profile (zwin/machine.h).
#pragma once

#include "zwin/errors.h"
#include "zwin/types.h"

// ---- Version ----------------------------------------------------------------

#define VER_PLATFORM_WIN32s 0u
// Only dwPlatformId's values are defined here; the Win32 family ids 0 to 2 sit beside
// VER_PLATFORM_WIN32s.
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u

#define VER_NT_WORKSTATION 1u
#define VER_NT_DOMAIN_CONTROLLER 2u
#define VER_NT_SERVER 3u

// Each suite is one bit, so several combine with | into the WORD wSuiteMask; all of them fit below
// 0x0400.
#define VER_SUITE_SMALLBUSINESS 0x0001u
#define VER_SUITE_ENTERPRISE 0x0002u
#define VER_SUITE_BACKOFFICE 0x0004u
#define VER_SUITE_TERMINAL 0x0010u
#define VER_SUITE_SMALLBUSINESS_RESTRICTED 0x0020u
#define VER_SUITE_DATACENTER 0x0080u
#define VER_SUITE_SINGLEUSERTS 0x0100u
#define VER_SUITE_PERSONAL 0x0200u

// VerifyVersionInfoW type mask bits.
#define VER_MINORVERSION 0x0000001u
// Each type is one bit of dwTypeMask; VerifyVersionInfoW is handed the OR of the fields it should
// compare.
#define VER_MAJORVERSION 0x0000002u
#define VER_BUILDNUMBER 0x0000004u
#define VER_PLATFORMID 0x0000008u
#define VER_SERVICEPACKMINOR 0x0000010u
#define VER_SERVICEPACKMAJOR 0x0000020u
#define VER_SUITENAME 0x0000040u
#define VER_PRODUCT_TYPE 0x0000080u

// Conditions.
#define VER_EQUAL 1
// Conditions run 1 to 7, so each fits in the three bits that VER_NUM_BITS_PER_CONDITION_MASK gives
// and VER_CONDITION_MASK 7 selects.
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6
#define VER_OR 7
#define VER_CONDITION_MASK 7
#define VER_NUM_BITS_PER_CONDITION_MASK 3

// Assigns the result back to mask, so mask must be an lvalue and is evaluated twice; e.g.
// ULONGLONG m = 0; VER_SET_CONDITION(m, VER_MAJORVERSION, VER_GREATER_EQUAL) leaves the combined
// mask in m.
#define VER_SET_CONDITION(mask, type, cond) ((mask) = VerSetConditionMask((mask), (type), (cond)))

// Five DWORDs (20 bytes) then 128 WCHARs (256 bytes) give the 276 bytes the asserts below check.
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* POSVERSIONINFOW;
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;

// Adds two WORDs, one more WORD and two BYTEs, 8 bytes after the 276 of OSVERSIONINFOW, for 284;
// dwOSVersionInfoSize tells the two apart.
struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
typedef OSVERSIONINFOEXW* POSVERSIONINFOEXW;
typedef OSVERSIONINFOEXW* LPOSVERSIONINFOEXW;

// These pin the layouts to the two sizes GetVersionExW accepts, so a changed field breaks the
// build rather than the caller's buffer.
static_assert(sizeof(OSVERSIONINFOW) == 276);
static_assert(offsetof(OSVERSIONINFOW, dwPlatformId) == 16);
static_assert(offsetof(OSVERSIONINFOW, szCSDVersion) == 20);
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
static_assert(offsetof(OSVERSIONINFOEXW, wServicePackMajor) == 276);
static_assert(offsetof(OSVERSIONINFOEXW, wSuiteMask) == 280);
static_assert(offsetof(OSVERSIONINFOEXW, wProductType) == 282);

// lpVersionInformation->dwOSVersionInfoSize must be 276 or 284.
ZWINAPI BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
// dwlConditionMask is built with VerSetConditionMask or VER_SET_CONDITION for each bit set in
// dwTypeMask.
ZWINAPI BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                                DWORDLONG dwlConditionMask);
ZWINAPI ULONGLONG VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition);

// ---- User -------------------------------------------------------------------

#define UNLEN 256

// *pcbBuffer: characters (bytes for the A form) with the terminating NUL, in
// and out.
ZWINAPI BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
// Same contract as the W form, but *pcbBuffer counts bytes.
ZWINAPI BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);

// ---- Locale -----------------------------------------------------------------

typedef DWORD LCTYPE;

// MAKELCID puts the sort id in the high word and the language id in the low one: MAKELCID(0x0400,
// SORT_DEFAULT) is 0x00000400, which equals LOCALE_USER_DEFAULT.
#define LANG_NEUTRAL 0x00
#define LANG_INVARIANT 0x7f
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SORT_DEFAULT 0x0
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
// Keeps only the low 16 bits: an LCID of 0x00010800 gives 0x0800.
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
#define LOCALE_NEUTRAL 0x0000u
#define LOCALE_INVARIANT 0x007Fu
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LANG_SYSTEM_DEFAULT 0x0800u
#define LANG_USER_DEFAULT 0x0400u

// LCTYPE flags.
#define LOCALE_NOUSEROVERRIDE 0x80000000u
// These flags use the top three bits and are ORed with a field id from the list below into LCType.
#define LOCALE_USE_CP_ACP 0x40000000u
#define LOCALE_RETURN_NUMBER 0x20000000u

#define LOCALE_ILANGUAGE 0x00000001u
#define LOCALE_SLANGUAGE 0x00000002u
#define LOCALE_SABBREVLANGNAME 0x00000003u
#define LOCALE_SNATIVELANGNAME 0x00000004u
#define LOCALE_ICOUNTRY 0x00000005u
#define LOCALE_SCOUNTRY 0x00000006u
#define LOCALE_SABBREVCTRYNAME 0x00000007u
#define LOCALE_SNATIVECTRYNAME 0x00000008u
#define LOCALE_IDEFAULTLANGUAGE 0x00000009u
#define LOCALE_IDEFAULTCOUNTRY 0x0000000Au
#define LOCALE_IDEFAULTCODEPAGE 0x0000000Bu
#define LOCALE_SLIST 0x0000000Cu
#define LOCALE_IMEASURE 0x0000000Du
#define LOCALE_SDECIMAL 0x0000000Eu
#define LOCALE_STHOUSAND 0x0000000Fu
#define LOCALE_SDATE 0x0000001Du
#define LOCALE_STIME 0x0000001Eu
#define LOCALE_SISO639LANGNAME 0x00000059u
#define LOCALE_SISO3166CTRYNAME 0x0000005Au
#define LOCALE_SNAME 0x0000005Cu
// Each English name shares its value with the older constant above it, so either spelling asks for
// the same field.
#define LOCALE_SENGLANGUAGE 0x00001001u
#define LOCALE_SENGLISHLANGUAGENAME 0x00001001u
#define LOCALE_SENGCOUNTRY 0x00001002u
#define LOCALE_SENGLISHCOUNTRYNAME 0x00001002u
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004u
#define LOCALE_IPAPERSIZE 0x0000100Au
#define LOCALE_IDEFAULTMACCODEPAGE 0x00001011u

ZWINAPI LCID GetUserDefaultLCID(void);
ZWINAPI LCID GetSystemDefaultLCID(void);
ZWINAPI LCID GetThreadLocale(void);
ZWINAPI LANGID GetUserDefaultLangID(void);
ZWINAPI LANGID GetSystemDefaultLangID(void);
ZWINAPI LANGID GetUserDefaultUILanguage(void);
ZWINAPI LANGID GetSystemDefaultUILanguage(void);
// cchData 0: the size needed, in characters with the NUL (bytes for the A
// form). LOCALE_RETURN_NUMBER with a numeric field stores a DWORD.
ZWINAPI int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
// The A form counts cchData and its result in bytes, not characters.
ZWINAPI int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);
