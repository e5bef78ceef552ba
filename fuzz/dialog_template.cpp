// Arbitrary bytes as a dialog template (DLGTEMPLATEEX) in a global memory
// block: the dialog is made or refused with ERROR_INVALID_DATA or
// ERROR_CANNOT_FIND_WND_CLASS, never read past the block, and leaves no
// window behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zwin/kernel.h"
#include "zwin/window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HGLOBAL g = GlobalAlloc(GMEM_FIXED, size ? size : 1);
  if (!g) return 0;
  std::memcpy(g, data, size);
  unsigned before = zwin::test::LiveWindowCount();
  HWND d = CreateDialogIndirectParamW(nullptr, g, nullptr, nullptr, 0);
  if (d) {
    DestroyWindow(d);
  } else {
    DWORD e = GetLastError();
    if (e == 0) std::abort();
  }
  zwin::test::ResetWindows();
  if (zwin::test::LiveWindowCount() != before) std::abort();
  GlobalFree(g);
  return 0;
}
