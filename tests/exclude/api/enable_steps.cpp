// Where each step of ZELMDrvEnable starts, counted in the stand-in's
// allocations: the functions the enable calls are wrapped by the linker (see
// CMakeLists.txt) and, while a recording runs, note the allocation count on
// entry and on return. A step defined beside ZELMDrvEnable starts where the
// wrapped call before it returned, or at the first wrapped call it makes.
#include "enable_steps.h"

#include <algorithm>
#include <type_traits>

#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/spooler.h"

struct SettingsContext;

namespace {
bool g_recording = false;
std::vector<unsigned long>* g_marks = nullptr;

void Mark() {
  if (g_recording && g_marks) g_marks->push_back(zwin::test::AllocationCalls());
}

// Notes the count on entry and on return around the real function.
template <typename F>
auto Around(F call) {
  Mark();
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    Mark();
  } else {
    auto result = call();
    Mark();
    return result;
  }
}
}  // namespace

namespace exc_api_test {

std::vector<unsigned long> RecordEnableSteps(const std::function<void()>& enable) {
  std::vector<unsigned long> marks;
  g_marks = &marks;
  g_recording = true;
  enable();
  g_recording = false;
  g_marks = nullptr;
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  return marks;
}

}  // namespace exc_api_test

extern "C" {
BOOL __real_OpenPrinterW(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults);
BOOL __wrap_OpenPrinterW(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
  return Around([&] { return __real_OpenPrinterW(name, printer, defaults); });
}
BOOL __real_ClosePrinter(HANDLE printer);
BOOL __wrap_ClosePrinter(HANDLE printer) {
  return Around([&] { return __real_ClosePrinter(printer); });
}
int __real_MultiByteToWideChar(UINT page, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int chars);
int __wrap_MultiByteToWideChar(UINT page, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int chars) {
  return Around([&] { return __real_MultiByteToWideChar(page, flags, text, bytes, out, chars); });
}
}

// The C++ steps, by their linker names.
#define ZELM_WRAP(ret, mangled, params, args)       \
  extern "C" ret __real_##mangled params;           \
  extern "C" ret __wrap_##mangled params {          \
    return Around([&] { return __real_##mangled args; }); \
  }

ZELM_WRAP(int, _Z15DrvReadApiLevelPKcPKDsS2_, (const char* a, const char16_t* b, const char16_t* c), (a, b, c))
ZELM_WRAP(void, _Z24DrvBuildSupportedBitmapsi, (int level), (level))
ZELM_WRAP(int, _Z26DrvProbeDocumentPropertiesPvPDs, (void* printer, char16_t* name), (printer, name))
ZELM_WRAP(SettingsContext*, _Z26SettingsContextCreateBasicPvS_j, (void* printer, void* query, unsigned kind),
          (printer, query, kind))
ZELM_WRAP(void*, _Z19GetPrinterInfoAllocPvj, (void* printer, unsigned level), (printer, level))
ZELM_WRAP(const void*, _Z11DrvIdLimitsii, (int kind, int level), (kind, level))
ZELM_WRAP(void*, _Z18ChapterArrayEnsureP15SettingsContext, (SettingsContext * c), (c))
ZELM_WRAP(int, _Z27ChapterSettingsEnsureLoadedP15SettingsContext, (SettingsContext * c), (c))
ZELM_WRAP(void, _Z16DmInitStateFlagsP15SettingsContext, (SettingsContext * c), (c))
ZELM_WRAP(void, _Z20DmSetOsGenerationW2kP15SettingsContext, (SettingsContext * c), (c))
ZELM_WRAP(void, _Z20DmSetOsGenerationOldP15SettingsContext, (SettingsContext * c), (c))
ZELM_WRAP(const char16_t*, _Z11UserIniPathP15SettingsContext, (SettingsContext * c), (c))
ZELM_WRAP(const void*, _Z19FindItemPageControlt, (unsigned short item), (item))
ZELM_WRAP(void, _Z23DrvMarkLoadShareOptionsP15SettingsContext, (SettingsContext * c), (c))
