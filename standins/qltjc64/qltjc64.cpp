// QLTJC64.DLL stand-in: job information kept per printer in the machine's
// "C:\Windows\qltjc64.ini", one section per printer name, key "Value<id>"
// (texts as they were put, numbers in decimal). The file is UTF-16 (made
// with its byte-order mark when missing), so any text is kept as it was.
// Tests preset and read that file. Interfaces 517 (values) and 642 (the
// password transform, a reversible toy described in docs/formats.md).
//
// Knobs, stand-in environment variables read at every call (decimal or
// 0x-hex; 0 when unset):
//   QLTJC64_REFUSE_VERSION  JCGetInterface answers this instead of 0
//   QLTJC64_REFUSE_642      JCGetInterface(642) answers this
//   QLTJC64_REFUSE_OPEN     JcOpen answers this instead of 0
//   QLTJC64_REFUSE_WRITES   JcPutValue answers this and keeps nothing
//   QLTJC64_FAIL_SECOND_READ  a value read into a buffer answers this
//   QLTJC64_FAIL_TOPEN, QLTJC64_FAIL_SETKEYS, QLTJC64_FAIL_TRANSFORM
//                           the transform's Open, SetKeys, Transform answer this
// For the test's eyes, in the same file and section:
//   "Commands"   the command codes received, each followed by ','
//   "Language"   the last language record as "<primary>,<sub>"
//   "Kind<id>"   the kind of the last value put
//   "Asked"      "<id>/<request code>," for each size query of a value
//   "Modes"      "<mode>," for each transform opened
// and the environment variables QLTJC64_OPEN_SESSIONS (sessions open now),
// QLTJC64_OPEN_TRANSFORMS (transform handles open now), QLTJC64_VALUE3,
// QLTJC64_VALUE8 (the job and stored-document passwords), QLTJC64_VALUE10,
// QLTJC64_VALUE11 (the password and network key put last) and QLTJC64_KEYS
// ("<user name>|<network key>" of the last SetKeys), kept out of the file.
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

// The transform has no session: its log goes to the section of the printer
// whose session was opened last.
Session* LogSession() {
  static Session s;
  return &s;
}

std::u16string KeyOf(const char16_t* prefix, DWORD id) { return prefix + Decimal(id); }

// The login password (10) and the network key (11) never reach the file:
// they live in the process's environment as "QLTJC64_VALUE<id>", set while
// a value was put (tests read them there).
bool IsSecretValue(DWORD id) { return id == 3 || id == 8 || id == 10 || id == 11; }

std::u16string SecretName(DWORD id) { return u"QLTJC64_VALUE" + Decimal(id); }

bool ReadStored(const Session* s, DWORD id, std::u16string* value) {
  WCHAR buffer[4096];
  if (IsSecretValue(id)) {
    SetLastError(0);
    DWORD n = GetEnvironmentVariableW(SecretName(id).c_str(), buffer, 4096);
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    if (n >= 4096) return false;
    *value = std::u16string(buffer, n);
    return true;
  }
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
  LogSession()->printer = s->printer;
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
  if (!buffer) Append(s, u"Asked", Decimal(id) + u"/" + Decimal(kind) + u",");
  if (buffer) {
    if (DWORD refused = static_cast<DWORD>(ReadNumber(u"QLTJC64_FAIL_SECOND_READ"))) {
      // A refusal that leaves garbage behind: the caller must not take it.
      std::memset(buffer, 'X', bufferSize);
      return refused;
    }
  }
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
  if (IsSecretValue(id))
    SetEnvironmentVariableW(SecretName(id).c_str(), value.c_str());
  else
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

// ---------------------------------------------------------------------------
// Interface 642: the password transform. Mode 4 reverses the text, mode 2
// turns each hexadecimal digit forward by (key sum + position) mod 16, mode
// 1 turns hexadecimal text into its bytes. A stored password is the
// upper-case hexadecimal of its bytes, reversed (mode 4) or turned back
// (mode 2), so mode 4 or 2 and then mode 1 give it back.

constexpr unsigned short kTransformVersion = 642;
constexpr char kHex[] = "0123456789ABCDEF";

struct Transform {
  DWORD mode;
  DWORD keySum;
  bool keyed;
};

void Log(const char16_t* key, const std::u16string& text) {
  Session* s = LogSession();
  if (!s->printer.empty()) Append(s, key, text);
}

int HexValue(unsigned char c) {
  for (int i = 0; i < 16; ++i)
    if (kHex[i] == c) return i;
  return -1;
}

DWORD TOpen(DWORD mode, void** handle) {
  if (!handle) return ERROR_INVALID_PARAMETER;
  *handle = nullptr;
  Log(u"Modes", Decimal(mode) + u",");
  if (DWORD refused = static_cast<DWORD>(ReadNumber(u"QLTJC64_FAIL_TOPEN"))) return refused;
  if (mode != 1 && mode != 2 && mode != 4) return ERROR_INVALID_PARAMETER;
  *handle = new Transform{mode, 0, false};
  WriteNumber(u"QLTJC64_OPEN_TRANSFORMS", ReadNumber(u"QLTJC64_OPEN_TRANSFORMS") + 1);
  return 0;
}

DWORD TClose(void* handle) {
  if (!handle) return ERROR_INVALID_PARAMETER;
  delete static_cast<Transform*>(handle);
  WriteNumber(u"QLTJC64_OPEN_TRANSFORMS", ReadNumber(u"QLTJC64_OPEN_TRANSFORMS") - 1);
  return 0;
}

DWORD TSetKeys(void* handle, DWORD code, const void* data, DWORD size) {
  auto* t = static_cast<Transform*>(handle);
  if (!t || code != 256 || !data || size != 2 * sizeof(void*)) return ERROR_INVALID_PARAMETER;
  if (DWORD refused = static_cast<DWORD>(ReadNumber(u"QLTJC64_FAIL_SETKEYS"))) return refused;
  const WCHAR* keys[2];
  std::memcpy(keys, data, sizeof(keys));
  std::u16string logged;
  t->keySum = 0;
  for (int k = 0; k < 2; ++k) {
    for (const WCHAR* p = keys[k]; p && *p; ++p) {
      t->keySum += *p;
      logged += *p;
    }
    if (k == 0) logged += u"|";
  }
  t->keyed = true;
  // The key is a secret: its log stays in the process.
  SetEnvironmentVariableW(u"QLTJC64_KEYS", logged.c_str());
  return 0;
}

DWORD TTransform(void* handle, const void* input, DWORD length, void* output, DWORD outputSize, DWORD* produced) {
  auto* t = static_cast<Transform*>(handle);
  if (!t || !produced || (!input && length)) return ERROR_INVALID_PARAMETER;
  if (DWORD refused = static_cast<DWORD>(ReadNumber(u"QLTJC64_FAIL_TRANSFORM"))) return refused;
  if (t->mode == 2 && !t->keyed) return ERROR_INVALID_PARAMETER;
  const auto* in = static_cast<const unsigned char*>(input);
  std::string out;
  if (t->mode == 4) {
    out.assign(reinterpret_cast<const char*>(in), length);
    out.assign(out.rbegin(), out.rend());
  } else if (t->mode == 2) {
    for (DWORD i = 0; i < length; ++i) {
      int v = HexValue(in[i]);
      if (v < 0) return ERROR_INVALID_DATA;
      out += kHex[(v + t->keySum + i) % 16];
    }
  } else {
    if (length % 2) return ERROR_INVALID_DATA;
    for (DWORD i = 0; i < length; i += 2) {
      int hi = HexValue(in[i]), lo = HexValue(in[i + 1]);
      if (hi < 0 || lo < 0) return ERROR_INVALID_DATA;
      out += static_cast<char>(hi * 16 + lo);
    }
  }
  *produced = static_cast<DWORD>(out.size());
  if (!output) return 0;
  if (outputSize < out.size()) return kTooSmall;
  std::memcpy(output, out.data(), out.size());
  return 0;
}

struct TransformOps {
  DWORD (*open)(DWORD, void**);
  DWORD (*close)(void*);
  DWORD (*setKeys)(void*, DWORD, const void*, DWORD);
  DWORD (*transform)(void*, const void*, DWORD, void*, DWORD, DWORD*);
};
const TransformOps kTransformOps = {TOpen, TClose, TSetKeys, TTransform};

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD JCGetInterface(unsigned short version, const void** ops) {
  if (!ops) return ERROR_INVALID_PARAMETER;
  *ops = nullptr;
  if (version == kTransformVersion) {
    if (DWORD refused = static_cast<DWORD>(ReadNumber(u"QLTJC64_REFUSE_642"))) return refused;
    *ops = &kTransformOps;
    return 0;
  }
  if (version != kVersion) return ERROR_NOT_SUPPORTED;
  if (DWORD refused = static_cast<DWORD>(ReadNumber(u"QLTJC64_REFUSE_VERSION"))) return refused;
  *ops = &kOps;
  return 0;
}

#ifndef QLTJC64_NO_DISPOSE_EXPORT
extern "C" __attribute__((visibility("default"))) DWORD JCDisposeInterface(const void*) { return 0; }
#endif
