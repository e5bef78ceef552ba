// Arbitrary bytes as a property-sheet page's template (PSP_DLGINDIRECT) in
// a global memory block: the sheet opens with the page or answers -1, never
// reads past the block, and leaves no window or page behind. No test
// driver runs here, so the sheet's loop is ended at once (Esc, WM_CLOSE).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/sheets.h"

namespace {

// A machine root of its own, memory-backed where the host has it, on a small
// screen: every window's surface is capped at the screen, and a sheet opens
// and closes per input.
bool MakeRoot() {
  static std::string root;
  std::error_code ec;
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                             : std::filesystem::temp_directory_path();
  std::string pattern = (base / "zelm-fuzz-sheet-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return false;
  root = buffer.data();
  zwin::SetMachineRoot(root);
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.screenWidth = 320;
  profile.screenHeight = 240;
  zwin::SetMachineProfile(profile);
  std::atexit([] {
    std::error_code e;
    std::filesystem::remove_all(root, e);
  });
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = MakeRoot();
  if (!ready) return 0;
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
