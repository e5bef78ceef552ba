// Text conversion between the system ANSI code page and UTF-16.
#include "services/text_convert.h"

#include <cstring>
#include <string>

#include "services/services_hooks.h"
#include "zwin/codepage.h"
#include "zwin/errors.h"
#include "zwin/text.h"

size_t AnsiCharBytes(const char* text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return lead ? 1 : 0;
  if (GetACP() != CP_UTF8) return IsDBCSLeadByteEx(CP_ACP, lead) && text[1] ? 2 : 1;
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

WCHAR* AnsiToWide(WCHAR* buffer, const char* text, int size) {
  if (!buffer) return buffer;
  if (!text) text = "";
  if (size < 1) size = static_cast<int>(std::strlen(text)) + 1;
  std::memset(buffer, 0, static_cast<size_t>(size) * sizeof(WCHAR));
  // A buffer too short is filled with the whole characters that fit; the
  // forced terminator then cuts the text there.
  MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, size);
  buffer[size - 1] = 0;
  return buffer;
}

char* WideToAnsi(char* buffer, const WCHAR* text, int size) {
  if (!buffer) return buffer;
  if (!text) text = u"";
  if (size <= 0) size = static_cast<int>(zwin_wcslen(text)) + 1;
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (!text[0]) {
    WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);  // fails as before on a bad page
    return buffer;
  }
  // Nearly every text fits whole: one conversion straight into the buffer.
  // A refusal for room leaves no trace; the cut below then takes over.
  const DWORD lastError = GetLastError();
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, size, nullptr, nullptr) > 0) return buffer;
  const bool noRoom = GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (!noRoom) return buffer;
  SetLastError(lastError);
  int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 1) return buffer;
  std::string all(static_cast<size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, all.data(), needed, nullptr, nullptr) <= 0) return buffer;
  // Copy whole characters while a terminator still fits behind them.
  size_t limit = static_cast<size_t>(size) - 1;
  size_t length = std::strlen(all.c_str());
  size_t at = length <= limit ? length : 0;  // all of it fits: no character is cut
  while (at < length) {
    const size_t step = AnsiCharBytes(all.c_str() + at);
    if (at + step > limit) break;
    at += step;
  }
  std::memcpy(buffer, all.data(), at);
  return buffer;
}

WCHAR* FormatFixedPoint(WCHAR* buffer, LONG divisor, LONG value, const SettingsContext* context) {
  if (!buffer) return buffer;
  int decimals = 0;
  for (LONG d = divisor; d > 1; d /= 10) ++decimals;
  static const WCHAR* const kFormats[] = {u"%ld.%01u", u"%ld.%02u", u"%ld.%03u", u"%ld.%04u"};
  static const ULONG kPowers[] = {10, 100, 1000, 10000};
  WCHAR* out = buffer;
  if (decimals >= 1 && decimals <= 4) {
    // The power of ten, not the divisor, divides the value.
    long long wide = value;
    unsigned long long magnitude = static_cast<unsigned long long>(wide < 0 ? -wide : wide);
    if (value < 0) *out++ = u'-';
    ULONG power = kPowers[decimals - 1];
    wsprintfW(out, kFormats[decimals - 1], static_cast<LONG>(magnitude / power), static_cast<UINT>(magnitude % power));
  } else {
    wsprintfW(out, u"%ld", value);
  }
  if (context && g_servicesHooks.isDecimalCommaLanguage &&
      g_servicesHooks.isDecimalCommaLanguage(const_cast<SettingsContext*>(context))) DecimalPointToComma(buffer);
  return buffer;
}

WCHAR* DecimalPointToComma(WCHAR* text) {
  if (!text) return text;
  size_t length = zwin_wcslen(text);
  for (size_t i = length; i > 0; --i) {
    WCHAR& c = text[i - 1];
    if (c == u'(') break;
    if (c == u'.') c = u',';
  }
  return text;
}
