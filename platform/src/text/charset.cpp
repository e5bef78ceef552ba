// TranslateCharsetInfo: the rows that tie a character set to its ANSI code
// page and its code-page bit of a font signature.
#include <cstring>

#include "zwin/codepage.h"
#include "zwin/errors.h"

namespace {

// csb is a single bit, tested against the first DWORD of a font signature's code-page field.
struct CharsetRow {
  UINT charset;
  UINT codePage;
  DWORD csb;  // fsCsb[0] bit
};

// Rows are searched top to bottom and the first match wins.
const CharsetRow kRows[] = {
    {ANSI_CHARSET, 1252, FS_LATIN1},
    {EASTEUROPE_CHARSET, 1250, FS_LATIN2},
    {RUSSIAN_CHARSET, 1251, FS_CYRILLIC},
    {GREEK_CHARSET, 1253, FS_GREEK},
    {TURKISH_CHARSET, 1254, FS_TURKISH},
    {HEBREW_CHARSET, 1255, FS_HEBREW},
    {ARABIC_CHARSET, 1256, FS_ARABIC},
    {BALTIC_CHARSET, 1257, FS_BALTIC},
    {VIETNAMESE_CHARSET, 1258, FS_VIETNAMESE},
    {THAI_CHARSET, 874, FS_THAI},
    {SHIFTJIS_CHARSET, 932, FS_JISJAPAN},
    {GB2312_CHARSET, 936, FS_CHINESESIMP},
    {HANGEUL_CHARSET, 949, FS_WANSUNG},
    {CHINESEBIG5_CHARSET, 950, FS_CHINESETRAD},
    {JOHAB_CHARSET, 1361, FS_JOHAB},
    {SYMBOL_CHARSET, CP_SYMBOL, FS_SYMBOL},
};

void Fill(const CharsetRow& row, LPCHARSETINFO cs) {
  // Zeroing first leaves every font-signature field except fsCsb[0] at 0.
  std::memset(cs, 0, sizeof(*cs));
  cs->ciCharset = row.charset;
  cs->ciACP = row.codePage;
  cs->fs.fsCsb[0] = row.csb;
}

}  // namespace

ZWINAPI BOOL TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags) {
  if (!lpCs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For the charset and code-page modes, lpSrc carries a value rather than an address, and only
  // its low 16 bits are compared.
  auto value = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpSrc));
  for (const CharsetRow& row : kRows) {
    bool match;
    switch (dwFlags) {
      case TCI_SRCCHARSET:
        match = row.charset == (value & 0xFFFF);
        break;
      case TCI_SRCCODEPAGE:
        match = row.codePage == (value & 0xFFFF);
        break;
      case TCI_SRCFONTSIG:
        if (!lpSrc) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        // With several bits set, the earliest matching row wins. A signature with both FS_LATIN2
        // and FS_CYRILLIC gives EASTEUROPE_CHARSET.
        match = (lpSrc[0] & row.csb) != 0;
        break;
      // Any other mode fails on the first row with ERROR_INVALID_PARAMETER.
      default:  // TCI_SRCLOCALE and anything else
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (match) {
      Fill(row, lpCs);
      return TRUE;
    }
  }
  // Without a match, the result is FALSE with the last error left unchanged.
  return FALSE;
}
