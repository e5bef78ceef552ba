// ole32.dll: task memory on the stand-in's local heap (the allocation-failure
// hook applies), shared with shell32's answers.
#include "zwin/kernel.h"
#include "zwin/sysmods.h"

extern "C" __attribute__((visibility("default"))) LPVOID CoTaskMemAlloc(SIZE_T cb) {
  return LocalAlloc(LMEM_FIXED, cb ? cb : 1);
}

extern "C" __attribute__((visibility("default"))) void CoTaskMemFree(LPVOID pv) {
  if (pv) LocalFree(pv);
}
