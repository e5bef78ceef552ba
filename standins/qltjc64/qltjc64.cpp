// QLTJC64.DLL stand-in: job information kept per printer in the machine's
// "C:\Windows\qltjc64.ini", one section per printer name, key "Value<id>"
// (texts as they were put, numbers in decimal). The file is UTF-16 (made
// with its byte-order mark when missing), so any text is kept as it was.
// Tests preset and read that file. Interface 517 only.
//
// Knobs, stand-in environment variables read at every call (decimal or
// 0x-hex; 0 when unset):
//   QLTJC64_REFUSE_VERSION  JCGetInterface answers this instead of 0
//   QLTJC64_REFUSE_OPEN     JcOpen answers this instead of 0
//   QLTJC64_REFUSE_WRITES   JcPutValue answers this and keeps nothing
// For the test's eyes, in the same file and section:
//   "Commands"   the command codes received, each followed by ','
//   "Language"   the last language record as "<primary>,<sub>"
//   "Kind<id>"   the kind of the last value put
// and the environment variable QLTJC64_OPEN_SESSIONS (sessions open now).
#include <cstdlib>
#include <cstring>
#include <string>

#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"

namespace {

constexpr WCHAR kStore[] = u"C:\\Windows\\qltjc64.ini";
constexpr DWORD kTooSmall = 0x20000001u;
constexpr DWORD kNoValue = 13;
constexpr unsigned short kVersion = 517;

long long ReadNumber(const char16_t* name) {
  WCHAR buf[64];
  DWORD n = GetEnvironmentVariableW(name, buf, 64);
  if (n == 0 || n >= 64) return 0;
  std::string text;
  for (DWORD i = 0; i < n; ++i) text += buf[i] < 0x80 ? static_cast<char>(buf[i]) : '?';
  return std::strtoll(text.c_str(), nullptr, 0);
}

void WriteNumber(const char16_t* name, long long value) {
  std::string text = std::to_string(value);
  std::u16string wide(text.begin(), text.end());
  SetEnvironmentVariableW(name, wide.c_str());
}

std::u16string Decimal(unsigned long long value) {
  std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

void EnsureStore() {
  HANDLE file = CreateFileW(kStore, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const unsigned char bom[2] = {0xFF, 0xFE};
  DWORD written = 0;
  WriteFile(file, bom, 2, &written, nullptr);
  CloseHandle(file);
}

struct Session {
  std::u16string printer;
};

std::u16string KeyOf(const char16_t* prefix, DWORD id) { return prefix + Decimal(id); }

bool ReadStored(const Session* s, DWORD id, std::u16string* value) {
  WCHAR buffer[4096];
  const WCHAR* missing = u"\x01missing";
  DWORD n = GetPrivateProfileStringW(s->printer.c_str(), KeyOf(u"Value", id).c_str(), missing, buffer, 4096, kStore);
  std::u16string text(buffer, n);
  if (text == missing) return false;
  *value = text;
  return true;
}

void Append(const Session* s, const char16_t* key, const std::u16string& text) {
  WCHAR buffer[4096];
  DWORD n = GetPrivateProfileStringW(s->printer.c_str(), key, u"", buffer, 4096, kStore);
  std::u16string all(buffer, n);
  all += text;
  WritePrivateProfileStringW(s->printer.c_str(), key, all.c_str(), kStore);
}

DWORD JcOpen(const WCHAR* printerName, void** session) {
  if (!session) return ERROR_INVALID_PARAMETER;
  *session = nullptr;
  if (DWORD refused = static_cast<DWORD>(ReadNumber(u"QLTJC64_REFUSE_OPEN"))) return refused;
  EnsureStore();
  auto* s = new Session;
  for (const WCHAR* p = printerName; p && *p; ++p) s->printer += *p;
  *session = s;
  WriteNumber(u"QLTJC64_OPEN_SESSIONS", ReadNumber(u"QLTJC64_OPEN_SESSIONS") + 1);
  return 0;
}

DWORD JcClose(void* session) {
  delete static_cast<Session*>(session);
  WriteNumber(u"QLTJC64_OPEN_SESSIONS", ReadNumber(u"QLTJC64_OPEN_SESSIONS") - 1);
  return 0;
}

// Kind 1: UTF-16 text with its terminator; kind 4: a 32-bit number.
DWORD JcQueryValue(void* session, DWORD id, DWORD kind, void* buffer, DWORD bufferSize, DWORD* size) {
  auto* s = static_cast<Session*>(session);
  if (!s || !size) return ERROR_INVALID_PARAMETER;
  std::u16string value;
  if (!ReadStored(s, id, &value)) {
    *size = 0;
    return kNoValue;
  }
  if (kind == 4) {
    DWORD number = static_cast<DWORD>(std::strtoul(std::string(value.begin(), value.end()).c_str(), nullptr, 10));
    *size = sizeof(number);
    if (!buffer || bufferSize < sizeof(number)) return kTooSmall;
    std::memcpy(buffer, &number, sizeof(number));
    return 0;
  }
  DWORD needed = static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR));
  *size = needed;
  if (!buffer || bufferSize < needed) return kTooSmall;
  std::memcpy(buffer, value.c_str(), needed);
  return 0;
}

DWORD JcPutValue(void* session, DWORD id, DWORD kind, const void* data, DWORD size) {
  auto* s = static_cast<Session*>(session);
  if (!s || !data) return ERROR_INVALID_PARAMETER;
  if (DWORD refused = static_cast<DWORD>(ReadNumber(u"QLTJC64_REFUSE_WRITES"))) return refused;
  std::u16string value;
  if (kind == 4) {
    if (size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
    DWORD number = 0;
    std::memcpy(&number, data, sizeof(number));
    value = Decimal(number);
  } else {
    const WCHAR* text = static_cast<const WCHAR*>(data);
    for (DWORD i = 0; i < size / sizeof(WCHAR) && text[i]; ++i) value += text[i];
  }
  WritePrivateProfileStringW(s->printer.c_str(), KeyOf(u"Value", id).c_str(), value.c_str(), kStore);
  WritePrivateProfileStringW(s->printer.c_str(), KeyOf(u"Kind", id).c_str(), Decimal(kind).c_str(), kStore);
  return 0;
}

DWORD JcCommand(void* session, DWORD code) {
  auto* s = static_cast<Session*>(session);
  if (!s) return ERROR_INVALID_PARAMETER;
  Append(s, u"Commands", Decimal(code) + u",");
  return 0;
}

DWORD JcSetInfo(void* session, DWORD code, const void* record) {
  auto* s = static_cast<Session*>(session);
  if (!s || code != 1 || !record) return ERROR_INVALID_PARAMETER;
  const auto* bytes = static_cast<const unsigned char*>(record);
  DWORD recordSize = 0;
  unsigned short primary = 0, sub = 0;
  std::memcpy(&recordSize, bytes, 4);
  if (recordSize != 8) return ERROR_INVALID_PARAMETER;
  std::memcpy(&primary, bytes + 4, 2);
  std::memcpy(&sub, bytes + 6, 2);
  WritePrivateProfileStringW(s->printer.c_str(), u"Language", (Decimal(primary) + u"," + Decimal(sub)).c_str(),
                             kStore);
  return 0;
}

DWORD JcLock(void*, DWORD, DWORD) { return 0; }

DWORD JcGetNumber(void* session, DWORD id, DWORD, DWORD, DWORD* value, DWORD size, DWORD* returned) {
  return JcQueryValue(session, id, 4, value, size, returned);
}

DWORD JcGetAttributes(void* session, DWORD id, DWORD* flags) {
  auto* s = static_cast<Session*>(session);
  if (!s || !flags) return ERROR_INVALID_PARAMETER;
  std::u16string value;
  *flags = ReadStored(s, id, &value) ? 1 : 0;
  return 0;
}

struct Ops {
  DWORD (*open)(const WCHAR*, void**);
  DWORD (*close)(void*);
  DWORD (*queryValue)(void*, DWORD, DWORD, void*, DWORD, DWORD*);
  DWORD (*putValue)(void*, DWORD, DWORD, const void*, DWORD);
  DWORD (*command)(void*, DWORD);
  DWORD (*setInfo)(void*, DWORD, const void*);
  DWORD (*lock)(void*, DWORD, DWORD);
  DWORD (*getNumber)(void*, DWORD, DWORD, DWORD, DWORD*, DWORD, DWORD*);
  DWORD (*getAttributes)(void*, DWORD, DWORD*);
};
const Ops kOps = {JcOpen, JcClose, JcQueryValue, JcPutValue, JcCommand, JcSetInfo, JcLock, JcGetNumber, JcGetAttributes};

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD JCGetInterface(unsigned short version, const Ops** ops) {
  if (!ops) return ERROR_INVALID_PARAMETER;
  *ops = nullptr;
  if (version != kVersion) return ERROR_NOT_SUPPORTED;
  if (DWORD refused = static_cast<DWORD>(ReadNumber(u"QLTJC64_REFUSE_VERSION"))) return refused;
  *ops = &kOps;
  return 0;
}

#ifndef QLTJC64_NO_DISPOSE_EXPORT
extern "C" __attribute__((visibility("default"))) DWORD JCDisposeInterface(const Ops*) { return 0; }
#endif
