// Code pages: the ANSI and OEM pages of the machine, conversions between
// them and UTF-16, double-byte lead bytes and character sets.
#pragma once

#include "zwin/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

struct CPINFO {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];  // pairs of first and last byte, ended by 0, 0
};
typedef CPINFO* LPCPINFO;
static_assert(sizeof(CPINFO) == 20);
static_assert(offsetof(CPINFO, DefaultChar) == 4 && offsetof(CPINFO, LeadByte) == 6);

// Character sets (LOGFONT lfCharSet) and their font-signature bits.
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define MAC_CHARSET 77
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255

#define FS_LATIN1 0x00000001u
#define FS_LATIN2 0x00000002u
#define FS_CYRILLIC 0x00000004u
#define FS_GREEK 0x00000008u
#define FS_TURKISH 0x00000010u
#define FS_HEBREW 0x00000020u
#define FS_ARABIC 0x00000040u
#define FS_BALTIC 0x00000080u
#define FS_VIETNAMESE 0x00000100u
#define FS_THAI 0x00010000u
#define FS_JISJAPAN 0x00020000u
#define FS_CHINESESIMP 0x00040000u
#define FS_WANSUNG 0x00080000u
#define FS_CHINESETRAD 0x00100000u
#define FS_JOHAB 0x00200000u
#define FS_SYMBOL 0x80000000u

#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2
#define TCI_SRCFONTSIG 3
#define TCI_SRCLOCALE 0x1000

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
typedef FONTSIGNATURE* PFONTSIGNATURE;
typedef FONTSIGNATURE* LPFONTSIGNATURE;
static_assert(sizeof(FONTSIGNATURE) == 24 && offsetof(FONTSIGNATURE, fsCsb) == 16);

struct CHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
};
typedef CHARSETINFO* PCHARSETINFO;
typedef CHARSETINFO* LPCHARSETINFO;
static_assert(sizeof(CHARSETINFO) == 32);
static_assert(offsetof(CHARSETINFO, ciACP) == 4 && offsetof(CHARSETINFO, fs) == 8);

// The machine profile's ANSI and OEM code pages (1252 and 437 by default).
ZWINAPI UINT GetACP(void);
ZWINAPI UINT GetOEMCP(void);
ZWINAPI BOOL IsValidCodePage(UINT CodePage);
ZWINAPI BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);

// cbMultiByte / cchWideChar -1: the source ends with its terminator, which is
// converted too. A zero output size asks for the size. A short output buffer
// is filled with whole characters, then the call fails with
// ERROR_INSUFFICIENT_BUFFER.
ZWINAPI int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                LPWSTR lpWideCharStr, int cchWideChar);
ZWINAPI int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                LPBOOL lpUsedDefaultChar);

ZWINAPI BOOL IsDBCSLeadByte(BYTE TestChar);
ZWINAPI BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

// TCI_SRCCODEPAGE / TCI_SRCCHARSET: lpSrc carries the number itself, cast to
// a pointer; TCI_SRCFONTSIG: lpSrc points to the two fsCsb words.
ZWINAPI BOOL TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags);
