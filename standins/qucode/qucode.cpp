// User-code provider stand-in: hands out the client's user code. What it
// answers comes from stand-in environment variables read at every call:
//   QUCODE_OPEN_RESULT  result of QUCOpenUCDataA (decimal; 0 when unset)
//   QUCODE_CODE         the client's code (ANSI, one byte per character);
//                       unset: no code, QUCGetClientUserCodeA answers 232
//   QUCODE_GET_RESULT   when set, the result of QUCGetClientUserCodeA
// For the test's eyes it leaves, in the same environment:
//   QUCODE_OPEN_ARGS    "<server null>,<flags>,<reserved null>" of the last open
//   QUCODE_OPEN_HANDLES data handles open now (opens minus closes)
//   QUCODE_GET_LENGTH   the buffer length the last query offered
#include <cstdlib>
#include <cstring>
#include <string>

#include "zwin/errors.h"
#include "zwin/kernel.h"

namespace {

// The one data handle this provider gives out.
HANDLE const kDataHandle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5C0DE));

bool ReadText(const char16_t* name, std::string* text) {
  WCHAR buf[128];
  SetLastError(0);
  DWORD n = GetEnvironmentVariableW(name, buf, 128);
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
  if (n >= 128) n = 0;
  text->clear();
  for (DWORD i = 0; i < n; ++i) *text += buf[i] < 0x100 ? static_cast<char>(buf[i]) : '?';
  return true;
}

long long ReadNumber(const char16_t* name, long long fallback) {
  std::string text;
  if (!ReadText(name, &text)) return fallback;
  return std::strtoll(text.c_str(), nullptr, 0);
}

void WriteText(const char16_t* name, const std::string& text) {
  std::u16string wide(text.begin(), text.end());
  SetEnvironmentVariableW(name, wide.c_str());
}

void WriteNumber(const char16_t* name, long long value) { WriteText(name, std::to_string(value)); }

}  // namespace

extern "C" __attribute__((visibility("default"))) LONG QUCOpenUCDataA(const char* server, DWORD flags,
                                                                      void* reserved, HANDLE* data) {
  WriteText(u"QUCODE_OPEN_ARGS", std::string(server ? "1," : "0,") + std::to_string(flags) +
                                     (reserved ? ",1" : ",0"));
  LONG result = static_cast<LONG>(ReadNumber(u"QUCODE_OPEN_RESULT", 0));
  if (!data) return ERROR_INVALID_PARAMETER;
  *data = nullptr;
  if (result != 0) return result;
  *data = kDataHandle;
  WriteNumber(u"QUCODE_OPEN_HANDLES", ReadNumber(u"QUCODE_OPEN_HANDLES", 0) + 1);
  return 0;
}

extern "C" __attribute__((visibility("default"))) LONG QUCGetClientUserCodeA(HANDLE data, const char*, const char*,
                                                                             DWORD, char* code, DWORD* length) {
  if (data != kDataHandle || !code || !length) return ERROR_INVALID_PARAMETER;
  WriteNumber(u"QUCODE_GET_LENGTH", *length);
  std::string text;
  bool present = ReadText(u"QUCODE_CODE", &text);
  LONG result = static_cast<LONG>(ReadNumber(u"QUCODE_GET_RESULT", present ? 0 : 232));
  if (*length == 0) return ERROR_INSUFFICIENT_BUFFER;
  size_t count = text.size() < *length - 1 ? text.size() : *length - 1;
  std::memcpy(code, text.data(), count);
  code[count] = 0;
  *length = static_cast<DWORD>(count);
  return result;
}

#ifndef QUCODE_NO_CLOSE_EXPORT
extern "C" __attribute__((visibility("default"))) LONG QUCCloseUCDataA(HANDLE data, DWORD) {
  if (data != kDataHandle) return ERROR_INVALID_HANDLE;
  WriteNumber(u"QUCODE_OPEN_HANDLES", ReadNumber(u"QUCODE_OPEN_HANDLES", 0) - 1);
  return 0;
}
#endif
