// Smaller store limits in test programs only: the test link wraps the two
// limits (common/test_hooks.wrap).
#include "store/store_limits_test_hooks.h"

namespace {
DWORD g_sectionBufferBytes = 0;
int g_presetFileNumbers = 0;
}  // namespace

extern "C" {
DWORD __real__Z23SectionBufferFirstBytesv();
int __real__Z17PresetFileNumbersv();

// SectionBufferFirstBytes()
DWORD __wrap__Z23SectionBufferFirstBytesv() {
  return g_sectionBufferBytes ? g_sectionBufferBytes : __real__Z23SectionBufferFirstBytesv();
}
// PresetFileNumbers()
int __wrap__Z17PresetFileNumbersv() { return g_presetFileNumbers ? g_presetFileNumbers : __real__Z17PresetFileNumbersv(); }
}

namespace zelm::test {
void SetSectionBufferBytes(DWORD bytes) { g_sectionBufferBytes = bytes; }
void SetPresetFileNumbers(int count) { g_presetFileNumbers = count > 0 ? count : 0; }
}  // namespace zelm::test
