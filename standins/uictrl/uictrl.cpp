// A "UIControl" feature plug-in stand-in. Each build takes one feature over
// (UICTRL_GRANTS: 1 copy guard, 2 watermark). Interface 256 only.
// For the test's eyes it leaves, in the stand-in environment, with its tag
// (WM or CG) in the name:
//   UICTRL_<tag>_ASKED  the features it was asked about, each followed by ','
//   UICTRL_<tag>_OPEN   objects open now
#include <cstdlib>
#include <string>

#include "zwin/kernel.h"

namespace {

constexpr DWORD kVersion = 256;
const std::u16string kTag = UICTRL_TAG;

std::u16string Name(const char16_t* what) { return u"UICTRL_" + kTag + u"_" + what; }

std::u16string Read(const std::u16string& name) {
  WCHAR buf[256];
  DWORD n = GetEnvironmentVariableW(name.c_str(), buf, 256);
  return n && n < 256 ? std::u16string(buf, n) : std::u16string();
}

void AddOpen(int delta) {
  std::u16string text = Read(Name(u"OPEN"));
  int value = 0;
  for (char16_t c : text) value = value * 10 + (c - u'0');
  value += delta;
  std::string digits = std::to_string(value);
  SetEnvironmentVariableW(Name(u"OPEN").c_str(), std::u16string(digits.begin(), digits.end()).c_str());
}

int g_object;

BOOL Open(HANDLE printer, void** object) {
  if (!printer || !object) return FALSE;
  *object = &g_object;
  AddOpen(1);
  return TRUE;
}

void Close(void* object) {
  if (object) AddOpen(-1);
}

BOOL Query(void* object, DWORD feature, DWORD* answer) {
  if (!object || !answer) return FALSE;
  std::u16string asked = Read(Name(u"ASKED"));
  asked += static_cast<char16_t>(u'0' + feature);
  asked += u',';
  SetEnvironmentVariableW(Name(u"ASKED").c_str(), asked.c_str());
  *answer = feature == UICTRL_GRANTS ? 1 : 0;
  return TRUE;
}

struct Ops {
  void* reserved[2];
  BOOL (*open)(HANDLE, void**);
  void (*close)(void*);
  BOOL (*query)(void*, DWORD, DWORD*);
};
const Ops kOps = {{nullptr, nullptr}, Open, Close, Query};

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL UICTRLGetInterface(DWORD version, const Ops** ops) {
  if (!ops || version != kVersion) return FALSE;
  *ops = &kOps;
  return TRUE;
}

extern "C" __attribute__((visibility("default"))) void UICTRLDisposeInterface(const Ops*) {}
