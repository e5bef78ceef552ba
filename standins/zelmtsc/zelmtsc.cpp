// zelmtsc.dll stand-in: answers whether the driver runs on a terminal
// server. The answer is the stand-in environment variable ZELMTSC_ANSWER
// (a decimal or 0x-hex number, pointer-sized, may be negative); 0 when unset.
// It is read at every call, so a test sets it before the library is loaded
// or between calls.
#include <cstdlib>
#include <string>

#include "zwin/kernel.h"

extern "C" __attribute__((visibility("default"))) INT_PTR _IsTSE_WMICOM_ZELM_Printer_Driver(void) {
  WCHAR buf[64];
  DWORD n = GetEnvironmentVariableW(u"ZELMTSC_ANSWER", buf, 64);
  if (n == 0 || n >= 64) return 0;
  std::string text;
  for (DWORD i = 0; i < n; ++i) text += buf[i] < 0x80 ? static_cast<char>(buf[i]) : '?';
  return static_cast<INT_PTR>(std::strtoll(text.c_str(), nullptr, 0));
}
