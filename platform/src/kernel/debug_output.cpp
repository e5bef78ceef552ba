// Debug output: handed to the host program's sink, if it set one.
#include <atomic>

#include "zwin/kernel.h"

namespace {
std::atomic<void (*)(const char*)> g_sink{nullptr};
}  // namespace

ZWINAPI void OutputDebugStringA(LPCSTR lpOutputString) {
  void (*sink)(const char*) = g_sink.load();
  if (sink && lpOutputString) sink(lpOutputString);
}

namespace zwin {
ZWIN_CXX void SetDebugOutputSink(void (*sink)(const char* text)) { g_sink.store(sink); }
}  // namespace zwin
