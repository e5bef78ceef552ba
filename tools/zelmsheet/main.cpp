// zelmsheet: opens a printer's document sheet (DocumentPropertiesW with
// DM_PROMPT | DM_COPY) or printer sheet (PrinterPropertiesW) headless,
// shows every page, writes it as DIR/<page id>.png, then presses OK, Apply
// and OK, or Cancel, and prints the result and the changed settings.
//
//   zelmsheet --root R [--printer P] [--document|--device] [--press ok|cancel|apply] --png DIR
//   zelmsheet --root R [--printer P] --dialog ID --png DIR   (dialog_shot.h)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog_shot.h"
#include "model/model_db.h"
#include "surface_png_writer.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/machine.h"
#include "zwin/printui.h"
#include "zwin/sheets.h"
#include "zwin/spooler.h"
#include "zwin/window.h"

namespace {

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zelmsheet: %s\n", why);
  std::fprintf(stderr,
               "usage: zelmsheet --root R [--printer P] [--document|--device] [--press ok|cancel|apply] --png DIR\n"
               "       zelmsheet --root R [--printer P] --dialog ID --png DIR\n");
  return 2;
}

std::u16string Wide(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out += static_cast<char16_t>(c);
  return out;
}

enum class Press { kOk, kCancel, kApply };

struct Run {
  std::string pngDir;
  Press press = Press::kOk;
  int nextPage = 0;
  int pages = 0;
  bool applied = false;
  bool done = false;
  std::vector<std::string> written;
  std::vector<std::string> failures;
};

int CountPages(HWND sheet) {
  HWND tabs = nullptr;
  for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR name[64] = {};
    GetClassNameW(c, name, 64);
    if (std::u16string(name) == u"SysTabControl32") tabs = c;
  }
  return tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

// The page id the page's settings context shows.
unsigned PageId(HWND page) {
  const auto* context = reinterpret_cast<const SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER));
  return context ? static_cast<unsigned>(context->currentPage & 0xFFFF) : 0;
}

// One step each time the sheet's loop is idle: the next page shown and
// written, then the closing press.
bool Step(HWND sheet, void* data) {
  auto* run = static_cast<Run*>(data);
  if (run->done) return false;
  if (run->nextPage == 0) run->pages = CountPages(sheet);
  if (run->nextPage < run->pages) {
    SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(run->nextPage), 0);
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    // Let the page's layout pass and refresh run before it is drawn.
    MSG msg;
    for (int i = 0; i < 64 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    zwin::test::PaintWindowTree(page);
    SURFOBJ* surface = zwin::test::LockWindowSurface(page);
    std::string path = run->pngDir + "/" + std::to_string(PageId(page)) + ".png";
    if (surface && zelm_png::WriteSurfacePng(surface, path)) run->written.push_back(path);
    else run->failures.push_back("cannot write " + path);
    if (surface) EngUnlockSurface(surface);
    ++run->nextPage;
    return true;
  }
  if (run->press == Press::kApply && !run->applied) {
    run->applied = true;
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
    return true;
  }
  PostMessageW(sheet, PSM_PRESSBUTTON, run->press == Press::kCancel ? PSBTN_CANCEL : PSBTN_OK, 0);
  run->done = true;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, printer = "ZELM Sample", press = "ok";
  Run run;
  bool device = false;
  unsigned dialog = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--root" && more) root = argv[++i];
    else if (a == "--printer" && more) printer = argv[++i];
    else if (a == "--png" && more) run.pngDir = argv[++i];
    else if (a == "--press" && more) press = argv[++i];
    else if (a == "--document") device = false;
    else if (a == "--device") device = true;
    else if (a == "--dialog" && more) dialog = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else return Usage(("cannot read the argument '" + a + "'").c_str());
  }
  if (root.empty()) return Usage("--root is needed");
  if (run.pngDir.empty()) return Usage("--png is needed");
  if (press == "ok") run.press = Press::kOk;
  else if (press == "cancel") run.press = Press::kCancel;
  else if (press == "apply") run.press = Press::kApply;
  else return Usage("--press takes ok, cancel or apply");

  std::error_code made;
  std::filesystem::create_directories(run.pngDir, made);
  if (made) {
    std::fprintf(stderr, "zelmsheet: cannot make %s\n", run.pngDir.c_str());
    return 1;
  }
  if (zwin::SetMachineRoot(root) != 0) {
    std::fprintf(stderr, "zelmsheet: %s is not a machine root\n", root.c_str());
    return 1;
  }
  std::u16string name = Wide(printer);
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, nullptr)) {
    std::fprintf(stderr, "zelmsheet: no printer \"%s\" in %s (run zelmprint install first)\n", printer.c_str(),
                 root.c_str());
    return 1;
  }
  // A message box of the sheet takes its default button; it is listed below.
  zwin::test::AllowUnansweredMessageBoxes(true);
  if (dialog) {
    int shot = RunDialogShot(handle, dialog, run.pngDir, &run.written, &run.failures);
    ClosePrinter(handle);
    for (const std::string& path : run.written) std::printf("dialog: %s\n", path.c_str());
    for (const std::string& failure : run.failures) std::fprintf(stderr, "zelmsheet: %s\n", failure.c_str());
    return shot;
  }
  zwin::test::SetIdleHandler(&Step, &run);
  int rc = 0;
  if (device) {
    BOOL ok = PrinterPropertiesW(nullptr, handle);
    std::printf("printer sheet: %s\n", ok ? "OK (settings stored)" : "cancelled or failed");
  } else {
    std::vector<BYTE> out(65536, 0);
    LONG r = DocumentPropertiesW(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                 DM_PROMPT | DM_COPY);
    if (r < 0) {
      std::fprintf(stderr, "zelmsheet: the document sheet could not be shown (is zelmui.dll installed?)\n");
      rc = 1;
    } else {
      const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
      std::printf("document sheet: %s\n", r == IDOK ? "OK" : "cancelled");
      if (r == IDOK)
        std::printf("settings: orientation %d, paper %d, copies %d, colour %d, duplex %d, collate %d\n",
                    dm->dmOrientation, dm->dmPaperSize, dm->dmCopies, dm->dmColor, dm->dmDuplex, dm->dmCollate);
    }
  }
  zwin::test::SetIdleHandler(nullptr, nullptr);
  ClosePrinter(handle);
  for (const zwin::test::MessageBoxRecord& box : zwin::test::MessageBoxes()) {
    std::string text;
    for (char16_t ch : box.text) text += ch < 0x80 ? static_cast<char>(ch) : '?';
    std::printf("message: %s\n", text.c_str());
  }
  for (const std::string& path : run.written) std::printf("page: %s\n", path.c_str());
  for (const std::string& failure : run.failures) std::fprintf(stderr, "zelmsheet: %s\n", failure.c_str());
  if (run.written.empty() && rc == 0) {
    std::fprintf(stderr, "zelmsheet: the sheet showed no page\n");
    rc = 1;
  }
  return run.failures.empty() ? rc : 1;
}
