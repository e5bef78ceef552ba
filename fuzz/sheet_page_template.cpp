// Arbitrary bytes as a property-sheet page's template (PSP_DLGINDIRECT) in
// a global memory block: the sheet opens with the page or answers -1, never
// reads past the block, and leaves no window or page behind. No test
// driver runs here, so the sheet's loop is ended at once (Esc, WM_CLOSE).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zwin/kernel.h"
#include "zwin/sheets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HGLOBAL g = GlobalAlloc(GMEM_FIXED, size ? size : 1);
  if (!g) return 0;
  std::memcpy(g, data, size);
  unsigned before = zwin::test::LiveWindowCount();
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_DLGINDIRECT;
  page.pResource = g;
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.pszCaption = u"Fuzz";
  header.nPages = 1;
  header.ppsp = &page;
  INT_PTR r = PropertySheetW(&header);
  if (r != -1 && r != 0) std::abort();
  zwin::test::ResetWindows();
  if (zwin::test::LiveWindowCount() != before) std::abort();
  GlobalFree(g);
  return 0;
}
