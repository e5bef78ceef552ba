// The engine's code-page and clock services, on the machine profile.
#include "zwin/codepage.h"
#include "zwin/gdi/engine.h"
#include "zwin/kernel.h"

// Null pointers are skipped, so a caller may ask for only one of the two code pages; each value is
// narrowed to USHORT.
ZWINAPI void EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage) {
  if (OemCodePage) *OemCodePage = static_cast<USHORT>(GetOEMCP());
  if (AnsiCodePage) *AnsiCodePage = static_cast<USHORT>(GetACP());
}

// Converts one character at a time through the ANSI code page and stops at the first character
// that fails to convert or would not fit whole. The count written is always reported, as 0 when
// either string pointer is null.
ZWINAPI void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                    PULONG BytesInMultiByteString, PWSTR UnicodeString, ULONG BytesInUnicodeString) {
  ULONG written = 0;
  if (MultiByteString && UnicodeString) {
    // An odd trailing byte is dropped: 7 bytes give 3 UTF-16 units.
    ULONG units = BytesInUnicodeString / 2;
    for (ULONG i = 0; i < units;) {
      // A surrogate pair is one character.
      int take = 1;
      WCHAR u = UnicodeString[i];
      // A high surrogate without a following low surrogate is converted alone, as one unit.
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && UnicodeString[i + 1] >= 0xDC00 &&
          UnicodeString[i + 1] <= 0xDFFF)
        take = 2;
      char bytes[8];
      int n = WideCharToMultiByte(CP_ACP, 0, UnicodeString + i, take, bytes, sizeof(bytes), nullptr, nullptr);
      if (n <= 0) break;
      // With 5 bytes of room and two-byte characters, two characters fit (4 bytes) and the third
      // (6) ends the loop, so 4 is reported.
      if (written + static_cast<ULONG>(n) > MaxBytesInMultiByteString) break;  // whole characters only
      for (int k = 0; k < n; ++k) MultiByteString[written++] = bytes[k];
      i += static_cast<ULONG>(take);
    }
  }
  if (BytesInMultiByteString) *BytesInMultiByteString = written;
}

ZWINAPI void EngQueryLocalTime(PENG_TIME_FIELDS ptf) {
  if (!ptf) return;
  SYSTEMTIME st;
  GetLocalTime(&st);
  ptf->usYear = st.wYear;
  ptf->usMonth = st.wMonth;
  ptf->usDay = st.wDay;
  ptf->usHour = st.wHour;
  ptf->usMinute = st.wMinute;
  ptf->usSecond = st.wSecond;
  ptf->usMilliseconds = st.wMilliseconds;
  ptf->usWeekday = st.wDayOfWeek;
}
