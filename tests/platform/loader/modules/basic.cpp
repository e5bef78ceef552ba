// Test module: state that must reset when the module is unloaded, an entry
// point that reports to the test, exports by name and ordinal.
#include <cstdlib>
#include <string>

#include "zlt_events.h"
#include "zwin/types.h"

int CommonBump();

#define ZLT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int g_counter = 0;
std::string* g_text = nullptr;

ZltEvents* Events() {
  const char* e = std::getenv("ZLT_EVENTS");
  return e ? reinterpret_cast<ZltEvents*>(std::strtoull(e, nullptr, 16)) : nullptr;
}

}  // namespace

// An inline function's static: a unique symbol under GCC unless the module is
// built without them, which would keep the module mapped after FreeLibrary.
inline __attribute__((visibility("default"))) int& InlineCounter() {
  static int count = 0;
  return count;
}

ZLT_EXPORT int ZltAdd(int a, int b) { return a + b; }
ZLT_EXPORT int ZltCounter() { return ++g_counter; }
ZLT_EXPORT int ZltInlineCounter() { return ++InlineCounter(); }
ZLT_EXPORT int ZltCommonBump() { return CommonBump(); }
ZLT_EXPORT const char* ZltText() { return g_text ? g_text->c_str() : ""; }
ZLT_EXPORT int ZltByNameOnly() { return 42; }

ZLT_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  ZltEvents* ev = Events();
  if (ev) {
    ev->lastInstance = instance;
    ev->lastReserved = reserved;
  }
  if (reason == 1) {
    if (ev) ++ev->attach;
    if (ev && ev->failAttach) return FALSE;
    g_text = new std::string("attached");
  } else if (reason == 0) {
    if (ev) ++ev->detach;
    delete g_text;
    g_text = nullptr;
  }
  return TRUE;
}
