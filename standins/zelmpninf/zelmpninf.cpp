// zelmpninf.dll stand-in: the print-notification capability and settings of
// a printer. Results and flag words come from stand-in environment variables
// read at every call (decimal or 0x-hex; 0 when unset):
//   ZELMPNINF_CAPABILITY_RESULT, ZELMPNINF_CAPABILITY_FLAGS
//   ZELMPNINF_VALUE_RESULT, ZELMPNINF_VALUE_FLAGS
// For the test's eyes it leaves, in the same environment:
//   ZELMPNINF_PRINTER      the printer name it was given, one character per byte
//   ZELMPNINF_VALUE_CALLS  how many times the value export was called
#include <cstdlib>
#include <string>

#include "zwin/kernel.h"

namespace {

long long ReadNumber(const char16_t* name) {
  WCHAR buf[64];
  DWORD n = GetEnvironmentVariableW(name, buf, 64);
  if (n == 0 || n >= 64) return 0;
  std::string text;
  for (DWORD i = 0; i < n; ++i) text += buf[i] < 0x80 ? static_cast<char>(buf[i]) : '?';
  return std::strtoll(text.c_str(), nullptr, 0);
}

[[maybe_unused]] void WriteNumber(const char16_t* name, long long value) {
  std::string text = std::to_string(value);
  std::u16string wide(text.begin(), text.end());
  SetEnvironmentVariableW(name, wide.c_str());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) LONG QMGetPrintNotificationCapability(const char* printerName,
                                                                                       DWORD* flags) {
  std::u16string name;
  for (const char* p = printerName; p && *p; ++p) name += static_cast<char16_t>(static_cast<unsigned char>(*p));
  SetEnvironmentVariableW(u"ZELMPNINF_PRINTER", name.c_str());
  if (flags) *flags = static_cast<DWORD>(ReadNumber(u"ZELMPNINF_CAPABILITY_FLAGS"));
  return static_cast<LONG>(ReadNumber(u"ZELMPNINF_CAPABILITY_RESULT"));
}

#ifndef ZELMPNINF_NO_VALUE_EXPORT
extern "C" __attribute__((visibility("default"))) LONG QMGetPrintNotificationValue(DWORD* flags) {
  WriteNumber(u"ZELMPNINF_VALUE_CALLS", ReadNumber(u"ZELMPNINF_VALUE_CALLS") + 1);
  if (flags) *flags = static_cast<DWORD>(ReadNumber(u"ZELMPNINF_VALUE_FLAGS"));
  return static_cast<LONG>(ReadNumber(u"ZELMPNINF_VALUE_RESULT"));
}
#endif
