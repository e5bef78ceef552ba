// zelmsheet: opens a printer's document sheet (DM_PROMPT | DM_COPY) or
// printer sheet headless, plays a person's actions on it in order, shows
// every page and writes it as DIR/<page id>.png, then presses OK, Apply and
// OK, or Cancel, and prints the boxes shown with their answers, the result
// and the changed settings.
//
//   zelmsheet --root R [--printer P] [--document|--device] [--press ok|cancel|apply] [--png DIR]
//             [--answer ok|cancel|yes|no|abort|retry|ignore]... [ACTION]...
//   ACTION: --page ID  --pick CONTROL=ROW-TEXT  --tick CONTROL  --type CONTROL=TEXT  --paste CONTROL=TEXT
//           --click CONTROL  --scroll CONTROL=line-up|line-down|page-up|page-down  --key NAME
//   zelmsheet --root R [--printer P] --dialog ID --png DIR [--type CONTROL=TEXT]...   (dialog_shot.h)
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actions.h"
#include "dialog_shot.h"
#include "model/model_db.h"
#include "surface_png_writer.h"
#include "zwin/dialogs.h"
#include "zwin/kernel.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/machine.h"
#include "zwin/printui.h"
#include "zwin/sheets.h"
#include "zwin/spooler.h"
#include "zwin/window.h"

namespace {

const char kUsage[] =
    "usage: zelmsheet --root R [--printer P] [--document|--device] [--press ok|cancel|apply] [--png DIR]\n"
    "                 [--answer ok|cancel|yes|no|abort|retry|ignore]... [--page ID] [--pick CONTROL=ROW-TEXT]\n"
    "                 [--tick CONTROL] [--type CONTROL=TEXT] [--paste CONTROL=TEXT] [--click CONTROL] [--rclick CONTROL]\n"
    "                 [--dblclick CONTROL] [--menu POSITION] [--snap NAME]\n"
    "                 [--scroll CONTROL=line-up|line-down|page-up|page-down] [--key NAME]...\n"
    "       zelmsheet --root R [--printer P] --dialog ID --png DIR [--type CONTROL=TEXT]...\n"
    "CONTROL is a control id or its identifier name; actions run in order.\n";

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zelmsheet: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

int Help() {
  std::fputs(kUsage, stdout);
  return 0;
}

std::u16string Wide(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out += static_cast<char16_t>(c);
  return out;
}

enum class Press { kOk, kCancel, kApply };

struct Run {
  zelmsheet::Player* player = nullptr;
  HWND sheet = nullptr;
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
  // The first loop is the sheet's; a message box takes its queued answer
  // or its default button.
  if (!run->sheet) run->sheet = sheet;
  if (sheet && sheet == zwin::test::OpenMessageBox()) return false;
  if (run->done) return false;
  if (run->player->Next(run->sheet, sheet)) return true;
  // A dialog the actions left open is closed as a person's Esc would.
  if (sheet != run->sheet) return false;
  if (!run->player->Failure().empty()) {
    run->press = Press::kCancel;
    run->pngDir.clear();
  }
  if (run->pngDir.empty()) run->nextPage = run->pages;
  else if (run->nextPage == 0) run->pages = CountPages(sheet);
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

// The printer's settings as an application gets them (DM_COPY).
std::vector<BYTE> CurrentSettings(HANDLE printer, std::u16string& name) {
  std::vector<BYTE> out(65536, 0);
  LONG r = DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_COPY);
  if (r != IDOK) return {};
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  out.resize(std::min<size_t>(out.size(), static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra));
  return out;
}

// An item of the device mode's bytes as a number; false for text and blocks
// or an item beyond the block.
bool ItemNumber(const std::vector<BYTE>& dm, const ItemDbRecord& row, long long* value) {
  const UINT type = StorageType(row.storage), size = StorageSize(row.storage);
  if (StorageArea(row.storage) != 1 || size == 0 || size > 4 || row.offset + size > dm.size()) return false;
  if (!StorageIsBit(row.storage) && (type < ITEM_TYPE_INT8 || type > ITEM_TYPE_UINT32)) return false;
  unsigned long word = 0;
  for (UINT i = 0; i < size; ++i) word |= static_cast<unsigned long>(dm[row.offset + i]) << (8 * i);
  if (StorageIsBit(row.storage)) *value = (word >> (type - ITEM_TYPE_BIT_FIRST)) & 1u;
  else if (type == ITEM_TYPE_INT8) *value = static_cast<signed char>(word);
  else if (type == ITEM_TYPE_INT16) *value = static_cast<short>(word);
  else *value = static_cast<long long>(word);
  return true;
}

// Job passwords, login password, network key and their confirmations.
bool IsSecretItem(ULONG_PTR item) {
  for (ULONG_PTR secret : {207u, 208u, 610u, 682u, 1113u, 1114u, 1115u, 1116u, 1552u})
    if (item == secret) return true;
  return false;
}

// The named items of the device mode whose bytes differ.
void PrintChanges(const std::vector<BYTE>& before, const std::vector<BYTE>& after) {
  if (before.empty() || after.empty()) return;
  for (const ItemDbRecord& row : g_itemRows) {
    if (!row.name || StorageArea(row.storage) != 1) continue;
    const size_t size = StorageSize(row.storage);
    if (row.offset + size > before.size() || row.offset + size > after.size()) continue;
    long long was = 0, now = 0;
    std::string name;
    for (const WCHAR* c = row.name; *c; ++c) name += *c < 0x80 ? static_cast<char>(*c) : '?';
    if (ItemNumber(before, row, &was) && ItemNumber(after, row, &now)) {
      if (was != now) std::printf("changed: %s %lld -> %lld\n", name.c_str(), was, now);
    } else if (std::memcmp(before.data() + row.offset, after.data() + row.offset, size) != 0) {
      if (IsSecretItem(row.itemNumber)) {
        // A secret is never shown: only whether it holds anything.
        bool set = false;
        for (size_t i = 0; i < size; ++i) set = set || after[row.offset + i] != 0;
        std::printf("changed: %s %s\n", name.c_str(), set ? "(set)" : "(empty)");
      } else {
        std::printf("changed: %s\n", name.c_str());
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The libraries' words (why the global mutex waits or fails) on the error
  // stream, when the program was started with one.
  if (::fcntl(2, F_GETFD) >= 0) zwin::SetDebugOutputSink([](const char* text) { std::fputs(text, stderr); });
  std::string root, printer = "ZELM Sample", press = "ok";
  Run run;
  bool device = false;
  std::vector<zelmsheet::Action> actions;
  std::vector<int> answers;
  unsigned dialog = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--help" || a == "-h") return Help();
    if (a == "--root" && more) root = argv[++i];
    else if (a == "--printer" && more) printer = argv[++i];
    else if (a == "--png" && more) run.pngDir = argv[++i];
    else if (a == "--press" && more) press = argv[++i];
    else if (a == "--document") device = false;
    else if (a == "--device") device = true;
    else if (a == "--answer" && more) {
      int id = zelmsheet::AnswerId(argv[++i]);
      if (!id) return Usage(("--answer takes ok, cancel, yes, no, abort, retry or ignore, not " + std::string(argv[i])).c_str());
      answers.push_back(id);
    } else if ((a == "--page" || a == "--pick" || a == "--tick" || a == "--type" || a == "--click" || a == "--scroll" ||
                a == "--key" || a == "--rclick" || a == "--dblclick" || a == "--menu" || a == "--snap" || a == "--paste") &&
               more) {
      actions.push_back({a.substr(2), argv[++i]});
    } else if (a == "--dialog" && more) {
      dialog = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      return Usage(("cannot read the argument '" + a + "'").c_str());
    }
  }
  if (root.empty()) return Usage("--root is needed");
  if (run.pngDir.empty() && actions.empty()) return Usage("--png or an action is needed");
  if (dialog && run.pngDir.empty()) return Usage("--dialog needs --png");
  for (const zelmsheet::Action& action : actions) {
    if (dialog && (action.name != "type" || action.argument.find('=') == std::string::npos))
      return Usage("--dialog takes only --type CONTROL=TEXT");
  }
  if (press == "ok") run.press = Press::kOk;
  else if (press == "cancel") run.press = Press::kCancel;
  else if (press == "apply") run.press = Press::kApply;
  else return Usage("--press takes ok, cancel or apply");
  // Names are checked before the sheet opens; a control id on its page.
  for (const zelmsheet::Action& action : actions) {
    std::string why;
    if (!zelmsheet::CheckAction(action, &why)) {
      std::fprintf(stderr, "zelmsheet: %s; nothing saved\n", why.c_str());
      return 1;
    }
  }

  if (!run.pngDir.empty()) {
    std::error_code made;
    std::filesystem::create_directories(run.pngDir, made);
    if (made) {
      std::fprintf(stderr, "zelmsheet: cannot make %s\n", run.pngDir.c_str());
      return 1;
    }
  }
  if (zwin::SetMachineRoot(root) != 0) {
    std::fprintf(stderr, "zelmsheet: %s is not a machine root\n", root.c_str());
    return 1;
  }
  std::u16string name = Wide(printer);
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, nullptr)) {
    // No such printer, or a spooler's store that cannot be read, with why.
    const DWORD opened = GetLastError();
    std::vector<std::u16string> names;
    std::string why;
    if (opened == ERROR_INVALID_PRINTER_NAME)
      std::fprintf(stderr, "zelmsheet: no printer \"%s\" in %s (run zelmprint install first)\n", printer.c_str(),
                   root.c_str());
    else if (zwin::setup::PrinterNames(&names, &why) != ERROR_SUCCESS)
      std::fprintf(stderr, "zelmsheet: %s\n", why.c_str());
    else
      std::fprintf(stderr, "zelmsheet: cannot open the printer \"%s\" (error %u)\n", printer.c_str(),
                   static_cast<unsigned>(opened));
    return 1;
  }
  const std::vector<BYTE> before = CurrentSettings(handle, name);
  std::vector<BYTE> after;
  zelmsheet::Player player(actions, stdout);
  player.SetPngDir(run.pngDir);
  run.player = &player;
  // Boxes take the answers given in order; after them, their default
  // button. Every box is listed with its answer.
  for (int id : answers) zwin::test::QueueMessageBoxAnswer(id);
  zwin::test::AllowUnansweredMessageBoxes(true);
  if (dialog) {
    std::vector<DialogTyping> typed;
    for (const zelmsheet::Action& action : actions) {
      const size_t equals = action.argument.find('=');
      typed.push_back({static_cast<unsigned>(std::strtoul(action.argument.c_str(), nullptr, 10)),
                       Wide(action.argument.substr(equals + 1))});
    }
    int shot = RunDialogShot(handle, dialog, run.pngDir, typed, &run.written, &run.failures);
    ClosePrinter(handle);
    for (const std::string& path : run.written) std::printf("dialog: %s\n", path.c_str());
    for (const std::string& failure : run.failures) std::fprintf(stderr, "zelmsheet: %s\n", failure.c_str());
    return shot;
  }
  zwin::test::SetIdleHandler(&Step, &run);
  int rc = 0;
  if (device) {
    BOOL ok = PrinterPropertiesW(nullptr, handle);
    player.ReportBoxes(true);
    std::printf("printer sheet: %s\n", ok ? "OK (settings stored)" : "cancelled or failed");
    if (ok) after = CurrentSettings(handle, name);
  } else {
    std::vector<BYTE> out(65536, 0);
    LONG r = DocumentPropertiesW(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                 DM_PROMPT | DM_COPY);
    player.ReportBoxes(true);
    if (r < 0) {
      std::fprintf(stderr, "zelmsheet: the document sheet could not be shown (is zelmui.dll installed?)\n");
      rc = 1;
    } else {
      const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
      std::printf("document sheet: %s\n", r == IDOK ? "OK" : "cancelled");
      if (r == IDOK) {
        std::printf("settings: orientation %d, paper %d, copies %d, colour %d, duplex %d, collate %d\n",
                    dm->dmOrientation, dm->dmPaperSize, dm->dmCopies, dm->dmColor, dm->dmDuplex, dm->dmCollate);
        after.assign(out.begin(), out.begin() + std::min<size_t>(out.size(), static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra));
      }
    }
  }
  zwin::test::SetIdleHandler(nullptr, nullptr);
  PrintChanges(before, after);
  ClosePrinter(handle);
  for (const std::string& path : run.written) std::printf("page: %s\n", path.c_str());
  for (const std::string& failure : run.failures) std::fprintf(stderr, "zelmsheet: %s\n", failure.c_str());
  if (!player.Failure().empty()) {
    std::fprintf(stderr, "zelmsheet: %s; nothing saved\n", player.Failure().c_str());
    return 1;
  }
  if (!run.pngDir.empty() && run.written.empty() && rc == 0) {
    std::fprintf(stderr, "zelmsheet: the sheet showed no page\n");
    rc = 1;
  }
  return run.failures.empty() ? rc : 1;
}
