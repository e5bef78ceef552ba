// kestoui.dll stand-in: the property-page plug-in. Interface 0x100 only.
// Knob, a stand-in environment variable read at every call:
//   KESTOUI_REFUSE_PAGE  non-zero: TbuiCreatePage answers 1 and builds no page
// For the test's eyes, in the same environment:
//   KESTOUI_PAGE_INFO    the 40-byte request it received, as 80 hex digits
//   KESTOUI_PRINTER      the printer name the request pointed to
//   KESTOUI_INSTANCES    instances alive now
//   KESTOUI_INTERFACES   interface tables handed out and not disposed of
#include <cstdlib>
#include <cstring>
#include <string>

#include "zwin/kernel.h"

namespace {

constexpr unsigned kVersion = 0x100;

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

void Add(const char16_t* name, long long delta) { WriteNumber(name, ReadNumber(name) + delta); }

struct Instance {
  int pages = 0;
};
int g_page;  // the address stands for the page handle

void Create(void** instance) {
  if (!instance) return;
  *instance = new Instance;
  Add(u"KESTOUI_INSTANCES", 1);
}

void Destroy(void* instance) {
  if (!instance) return;
  delete static_cast<Instance*>(instance);
  Add(u"KESTOUI_INSTANCES", -1);
}

DWORD CreatePage(const void* info, void** page, void* instance) {
  if (!info || !page || !instance) return ERROR_INVALID_PARAMETER;
  *page = nullptr;
  const auto* bytes = static_cast<const unsigned char*>(info);
  static const char kHex[] = "0123456789abcdef";
  std::u16string hex;
  for (int i = 0; i < 40; ++i) {
    hex += static_cast<char16_t>(kHex[bytes[i] >> 4]);
    hex += static_cast<char16_t>(kHex[bytes[i] & 15]);
  }
  SetEnvironmentVariableW(u"KESTOUI_PAGE_INFO", hex.c_str());
  const WCHAR* printer = nullptr;
  std::memcpy(&printer, bytes + 8, sizeof(printer));
  SetEnvironmentVariableW(u"KESTOUI_PRINTER", printer ? printer : u"");
  if (ReadNumber(u"KESTOUI_REFUSE_PAGE")) return 1;
  ++static_cast<Instance*>(instance)->pages;
  *page = &g_page;
  return 0;
}

struct Ops {
  void* reserved;
  void (*create)(void**);
  void (*destroy)(void*);
  DWORD (*createPage)(const void*, void**, void*);
};
const Ops kOps = {nullptr, Create, Destroy, CreatePage};

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD TBUIGetInterface(DWORD version, const Ops** ops) {
  if (!ops) return ERROR_INVALID_PARAMETER;
  *ops = nullptr;
  if (version != kVersion) return ERROR_NOT_SUPPORTED;
  *ops = &kOps;
  Add(u"KESTOUI_INTERFACES", 1);
  return 0;
}

extern "C" __attribute__((visibility("default"))) void TBUIDisposeInterface(const Ops* ops) {
  if (ops) Add(u"KESTOUI_INTERFACES", -1);
}
