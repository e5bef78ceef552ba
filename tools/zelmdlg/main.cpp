// zelmdlg: draws a module's dialog template into a PNG, controls only (no
// dialog procedure runs), as the window manager paints it.
//
//   zelmdlg [--root DIR] [-o FILE.png] MODULE DIALOG
//
// MODULE is a built module file, copied into the machine root's system
// folder and loaded as data; DIALOG is the template's number or name.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "surface_png_writer.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/window.h"

namespace {

const char kUsage[] = "usage: zelmdlg [--root DIR] [-o FILE.png] MODULE DIALOG\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Controls only: the dialog manager's own answers.
INT_PTR CALLBACK NoProcedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::u16string Wide(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out += static_cast<char16_t>(c);
  return out;
}

// The system's text of an error code ("error N" when it has none).
std::string ErrorText(DWORD code) {
  WCHAR text[256];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text / sizeof text[0], nullptr);
  std::string out;
  for (DWORD i = 0; i < n; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  if (out.empty()) out = "error " + std::to_string(code);
  else out += " (error " + std::to_string(code) + ")";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, output = "dialog.png", module, dialog;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--root" && more) {
      root = argv[++i];
    } else if (a == "-o" && more) {
      output = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a[0] != '-' && module.empty()) {
      module = a;
    } else if (a[0] != '-' && dialog.empty()) {
      dialog = a;
    } else {
      std::fprintf(stderr, "zelmdlg: cannot read the argument '%s'\n", argv[i]);
      return Usage();
    }
  }
  if (module.empty() || dialog.empty()) return Usage();
  if (!root.empty()) zwin::SetMachineRoot(root);

  std::string name = module.substr(module.find_last_of('/') + 1);
  WCHAR system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  std::u16string target = std::u16string(system, n) + u"\\" + Wide(name);
  if (!zwin::test::InstallModule(module, target.c_str())) {
    std::fprintf(stderr, "zelmdlg: cannot copy %s into the machine root (is it a readable module file?)\n",
                 module.c_str());
    return 1;
  }
  HMODULE loaded = LoadLibraryExW(target.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!loaded) {
    std::fprintf(stderr, "zelmdlg: cannot load %s: %s\n", name.c_str(), ErrorText(GetLastError()).c_str());
    return 1;
  }
  char* end = nullptr;
  unsigned long id = std::strtoul(dialog.c_str(), &end, 0);
  std::u16string dialogName = Wide(dialog);
  LPCWSTR which = (*end || id == 0 || id > 0xFFFF) ? dialogName.c_str() : MAKEINTRESOURCEW(id);
  HWND window = CreateDialogParamW(reinterpret_cast<HINSTANCE>(loaded), which, nullptr, NoProcedure, 0);
  HWND holder = nullptr;
  if (!window && GetLastError() == ERROR_TLW_WITH_WSCHILD) {
    // A sheet page's template is a child: it shows inside a plain window of its size.
    holder = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    window = holder ? CreateDialogParamW(reinterpret_cast<HINSTANCE>(loaded), which, holder, NoProcedure, 0) : nullptr;
    RECT r{};
    if (window && GetWindowRect(window, &r))
      SetWindowPos(holder, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOMOVE);
  }
  int rc = 1;
  if (!window) {
    std::fprintf(stderr, "zelmdlg: cannot make dialog %s: %s\n", dialog.c_str(), ErrorText(GetLastError()).c_str());
  } else {
    ShowWindow(window, SW_SHOWNORMAL);
    HWND shown = holder ? holder : window;
    if (holder) ShowWindow(holder, SW_SHOWNORMAL);
    zwin::test::PaintWindowTree(shown);
    SURFOBJ* surface = zwin::test::LockWindowSurface(shown);
    if (surface && zelm_png::WriteSurfacePng(surface, output)) {
      std::printf("%s\n", output.c_str());
      rc = 0;
    } else {
      std::fprintf(stderr, "zelmdlg: cannot write %s\n", output.c_str());
    }
    if (surface) EngUnlockSurface(surface);
    DestroyWindow(window);
  }
  if (holder) DestroyWindow(holder);
  FreeLibrary(loaded);
  return rc;
}
