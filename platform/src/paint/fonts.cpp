// EnumFontFamiliesW: the screen's faces are the machine profile's list, each
// TrueType unless marked with a trailing '!'.
#include "window/wm.h"
#include "zwin/gdi/fonts.h"
#include "zwin/machine.h"

// Walks the machine profile's semicolon-separated face list and calls lpProc once per face that
// passes the filters. It returns the callback's last answer, or 1 when no face was reported.
ZWINAPI int EnumFontFamiliesW(HDC hdc, LPCWSTR lpszFamily, FONTENUMPROCW lpProc, LPARAM lParam) {
  if (!hdc || !zwin_internal::FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!lpProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string faces = zwin::GetMachineProfile().fontFaces;
  int answer = 1;
  size_t start = 0;
  while (start < faces.size()) {
    size_t end = faces.find(u';', start);
    if (end == std::u16string::npos) end = faces.size();
    std::u16string name = faces.substr(start, end - start);
    start = end + 1;
    bool trueType = true;
    // The '!' is stripped before the length and name checks, so "Courier!" matches a request for
    // "Courier".
    if (!name.empty() && name.back() == u'!') {
      name.pop_back();
      trueType = false;
    }
    // Empty segments (from ";;" or a trailing ';') are skipped. LF_FACESIZE counts the terminator,
    // so longer names are dropped, not cut.
    if (name.empty() || name.size() >= LF_FACESIZE) continue;
    if (lpszFamily && name != lpszFamily) continue;
    ENUMLOGFONTW elf{};
    name.copy(elf.elfLogFont.lfFaceName, name.size());
    name.copy(elf.elfFullName, name.size());
    std::u16string(u"Regular").copy(elf.elfStyle, 7);
    // Every face reports the same fixed metrics, whatever its name.
    elf.elfLogFont.lfHeight = 16;
    elf.elfLogFont.lfWeight = 400;
    elf.elfLogFont.lfCharSet = 0;
    NEWTEXTMETRICW tm{};
    tm.tm.tmHeight = 16;
    tm.tm.tmAscent = 13;
    tm.tm.tmDescent = 3;
    tm.tm.tmAveCharWidth = 7;
    tm.tm.tmMaxCharWidth = 16;
    tm.tm.tmWeight = 400;
    tm.tm.tmLastChar = 0xFFFD;
    tm.tm.tmDefaultChar = 0x25A1;
    tm.tm.tmBreakChar = u' ';
    tm.ntmSizeEM = 2048;
    tm.ntmCellHeight = 2384;
    tm.ntmAvgWidth = 1000;
    answer = lpProc(&elf.elfLogFont, &tm.tm, trueType ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE, lParam);
    // A zero from the callback stops the walk and is what the function returns.
    if (!answer) break;
  }
  return answer;
}
