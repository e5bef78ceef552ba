/*
 * Converts UTF-16 unit by unit: units up to 0x80 are copied as single bytes, others go one at a
 * time through EngUnicodeToMultiByteN, and the first character that does not fit ends the output.
 */
#include "text/charset.h"

#include "zwin/gdi/engine.h"

DWORD GrWideToCharset(BYTE* destination, DWORD destinationSize, const WCHAR* text, DWORD textBytes, BYTE) {
  if (destination == nullptr || text == nullptr) return 0;
  DWORD written = 0;
  DWORD units = textBytes / sizeof(WCHAR);
  for (DWORD i = 0; i < units; i++) {
    WCHAR unit = text[i];
    if (unit <= 0x80) {
      if (written + 1 > destinationSize) break;
      destination[written++] = static_cast<BYTE>(unit);
      continue;
    }
    char bytes[2] = {0, 0};
    ULONG count = 0;
    EngUnicodeToMultiByteN(bytes, 2, &count, &unit, sizeof(WCHAR));
    // The count is clamped to the 2-byte buffer, the most one character takes here.
    if (count > 2) count = 2;
    // Whole characters only: a double-byte one that does not fit ends the text.
    if (written + count > destinationSize) break;
    for (ULONG b = 0; b < count; b++) destination[written++] = static_cast<BYTE>(bytes[b]);
  }
  return written;
}
