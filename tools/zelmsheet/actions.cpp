/*
 * Plays command-line actions on an open property sheet, or on a modal dialog the actions opened,
 * one idle turn at a time. CheckAction checks each action's argument against the model tables
 * before play. Player::Next first prints answered message boxes, then runs a queued follow-up
 * step, or else starts the next action. Start turns an action into queued mouse and key input
 * through zwin::test and pushes Steps that report the outcome on later turns. Fail keeps the first
 * reason and empties both queues, so the next call to Next answers false.
 */
#include "actions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/model_db.h"
#include "surface_png_writer.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/resource.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace zelmsheet {
namespace {

// A word and the id it stands for; the tables below are searched by word with Lookup.
struct Named {
  const char* word;
  int id;
};

// Used both ways: AnswerId maps a word to its id, and AnswerName maps an id back to its word.
constexpr Named kAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                              {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};

// Only these four parts can be named; ScrollPoint treats any part other than the first three as
// page-down.
constexpr Named kScrollParts[] = {
    {"line-up", SB_LINEUP}, {"line-down", SB_LINEDOWN}, {"page-up", SB_PAGEUP}, {"page-down", SB_PAGEDOWN}};

// Key names as left after CheckAction and Start strip any modifier prefixes.
constexpr Named kKeys[] = {{"tab", VK_TAB},       {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"space", VK_SPACE},
                           {"up", VK_UP},         {"down", VK_DOWN},    {"left", VK_LEFT},     {"right", VK_RIGHT},
                           {"home", VK_HOME},     {"end", VK_END},      {"page-up", VK_PRIOR}, {"page-down", VK_NEXT},
                           {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"f1", VK_F1}};

// A linear search in which the first matching row wins; -1 means unknown, and CheckAction rejects
// on it before Start ever casts the result to a key code.
int Lookup(const Named* rows, size_t count, const std::string& word) {
  for (size_t i = 0; i < count; ++i)
    if (word == rows[i].word) return rows[i].id;
  return -1;
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  // Any non-ASCII unit prints as '?', so "é" becomes "?".
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::u16string Wide(const std::string& s) {
  std::u16string out;
  // Each byte becomes one UTF-16 unit of the same value, so only ASCII text keeps its meaning.
  for (unsigned char c : s) out += static_cast<char16_t>(c);
  return out;
}

std::u16string ClassOf(HWND w) {
  // The buffer is zero-filled, so a failed call yields an empty name.
  WCHAR name[64] = {};
  GetClassNameW(w, name, 64);
  return name;
}

std::u16string TextOf(HWND w) {
  WCHAR text[1026] = {};
  GetWindowTextW(w, text, 1026);
  return text;
}

// A whole decimal number, else -1.
long Number(const std::string& s) {
  // At most 9 digits, so strtol cannot overflow a 32-bit long. "0" gives 0, while "-3", "" and
  // "12a" give -1.
  if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return std::strtol(s.c_str(), nullptr, 10);
}

// The control ids an argument names: a number, or the identifier name of
// the model's controls (a radio group's name names every member).
std::vector<WORD> ControlIds(const std::string& control) {
  long n = Number(control);
  // A number from 1 to 65535 is used as an id without consulting the model; "0" or "70000" is
  // looked up as a name instead.
  if (n > 0 && n <= 0xFFFF) return {static_cast<WORD>(n)};
  std::vector<WORD> ids;
  // Every identifier row with this name contributes all the controls bearing its identifier.
  for (const IdentifierRecord& row : g_identifierRows) {
    if (!row.name || control != row.name) continue;
    for (const ControlRecord& c : g_controlRows)
      if (c.identifier == row.identifier) ids.push_back(c.controlId);
  }
  return ids;
}

// The page id an argument names (a number or a page's name); 0 when none.
WORD PageIdOf(const std::string& page) {
  long n = Number(page);
  for (const PageRecord& row : g_pageRows)
    if ((n > 0 && row.pageId == n) || (row.name && page == row.name)) return row.pageId;
  return 0;
}

// Splits CONTROL=VALUE.
bool Split(const std::string& argument, std::string* control, std::string* value) {
  size_t at = argument.find('=');
  // A leading '=' is rejected so the control is never empty; the value may be empty ("edit="), and
  // only the first '=' splits the argument, so the value may itself contain '='.
  if (at == std::string::npos || at == 0) return false;
  *control = argument.substr(0, at);
  *value = argument.substr(at + 1);
  return true;
}

// The page id shown by a page window (its context's current page).
WORD ShownPageId(HWND page) {
  // DWLP_USER holds the page's SettingsContext; only the low 16 bits of currentPage are used. A
  // null window or a missing context gives 0.
  const auto* context = page ? reinterpret_cast<const SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
  return context ? static_cast<WORD>(context->currentPage & 0xFFFF) : 0;
}

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

POINT Centre(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  // The centre is in screen coordinates, which is where the queued clicks go.
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void ClickAt(POINT pt) {
  // The move comes first so the press lands on the window under the point.
  zwin::test::QueueMouse(WM_MOUSEMOVE, pt, 0);
  zwin::test::QueueMouse(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  zwin::test::QueueMouse(WM_LBUTTONUP, pt, 0);
}

void KeyPress(UINT vk) {
  zwin::test::QueueKey(WM_KEYDOWN, vk);
  zwin::test::QueueKey(WM_KEYUP, vk);
}

// Rows of a list box or combo box: their texts, an owner-drawn row without
// text by its option's display text (its item data names the string in the
// page's resource library).
std::vector<std::u16string> Rows(HWND list, bool combo, HWND page) {
  const auto* context = page ? reinterpret_cast<const SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr;
  LRESULT count = SendMessageW(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  std::vector<std::u16string> rows;
  // The row count is capped at 4096; an error count (negative) yields no rows.
  for (LRESULT i = 0; i < count && i < 4096; ++i) {
    WCHAR text[1026] = {};
    LRESULT length = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // A row is copied only when it fits the buffer with its terminator; a longer row stays empty
    // and may then take its text from its item data.
    if (length >= 0 && length < 1025)
      SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    if (!text[0] && context && context->resourceDll) {
      LRESULT data = SendMessageW(list, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
      // Item data from 1 to 65535 is read as a string id in the context's resource library.
      if (data > 0 && data <= 0xFFFF) LoadStringW(context->resourceDll, static_cast<UINT>(data), text, 1025);
    }
    rows.push_back(text);
  }
  return rows;
}

// The point of a scroll bar's part (an arrow, or the track beside the thumb).
POINT ScrollPoint(HWND bar, int part) {
  RECT r{};
  GetWindowRect(bar, &r);
  bool vertical = (GetWindowLongW(bar, GWL_STYLE) & SBS_VERT) != 0;
  LONG length = vertical ? r.bottom - r.top : r.right - r.left;
  LONG across = vertical ? r.right - r.left : r.bottom - r.top;
  // Each arrow is taken as square, its length equal to the bar's thickness but at most half the
  // bar. For example, a vertical bar 16 wide and 200 tall puts line-up at 8, line-down at 191,
  // page-up at 17 and page-down at 182.
  LONG arrow = std::min(across, length / 2);
  LONG along = part == SB_LINEUP     ? arrow / 2
               : part == SB_LINEDOWN ? length - arrow / 2 - 1
               : part == SB_PAGEUP   ? arrow + 1
                                     : length - arrow - 2;
  return vertical ? POINT{(r.left + r.right) / 2, r.top + along} : POINT{r.left + along, (r.top + r.bottom) / 2};
}

}  // namespace

int AnswerId(const std::string& word) {
  int id = Lookup(kAnswers, std::size(kAnswers), word);
  // Unknown words give 0 here rather than -1.
  return id < 0 ? 0 : id;
}

const char* AnswerName(int id) {
  for (const Named& a : kAnswers)
    if (a.id == id) return a.word;
  // Gives the first word that has the id, and "none" for an id with no word.
  return "none";
}

bool CheckAction(const Action& action, std::string* why) {
  std::string control = action.argument, value;
  // Valued actions need CONTROL=VALUE; for every other action the whole argument names the
  // control.
  bool valued = action.name == "pick" || action.name == "type" || action.name == "paste" || action.name == "scroll";
  if (action.name == "page") {
    if (PageIdOf(action.argument)) return true;
    *why = "no page " + action.argument + " in the model";
    return false;
  }
  if (action.name == "menu") {
    char* end = nullptr;
    // The parse must consume the whole argument: "2x" is refused, while "-1" passes this check.
    std::strtol(action.argument.c_str(), &end, 10);
    if (!action.argument.empty() && end && *end == 0) return true;
    *why = "--menu takes an item position, not " + action.argument;
    return false;
  }
  if (action.name == "snap") {
    // Slashes, backslashes and dots are refused, so the name stays a single file name inside the
    // png directory.
    if (!action.argument.empty() && action.argument.find_first_of("/\\.") == std::string::npos) return true;
    *why = "--snap takes a plain NAME, not " + action.argument;
    return false;
  }
  if (action.name == "key") {
    std::string key = action.argument;
    // Prefixes are stripped in a fixed order (shift, ctrl, alt). "ctrl+shift+tab" therefore leaves
    // "shift+tab", which is refused; Start strips them in the same order.
    for (const char* mod : {"shift+", "ctrl+", "alt+"})
      if (key.rfind(mod, 0) == 0) key = key.substr(std::strlen(mod));
    if (Lookup(kKeys, std::size(kKeys), key) >= 0) return true;
    *why = "no key " + action.argument;
    return false;
  }
  // Split fills control and value only when it succeeds.
  if (valued && !Split(action.argument, &control, &value)) {
    *why = "--" + action.name + " takes CONTROL=" + (action.name == "scroll" ? "PART" : "TEXT");
    return false;
  }
  if (action.name == "scroll" && Lookup(kScrollParts, std::size(kScrollParts), value) < 0) {
    *why = "--scroll takes line-up, line-down, page-up or page-down, not " + value;
    return false;
  }
  // Any other action name is accepted here when its argument names a control; Start then fails it
  // with "no action".
  if (ControlIds(control).empty()) {
    *why = "no control " + control + " in the model";
    return false;
  }
  return true;
}

// The actions are moved into a deque and played front to back.
Player::Player(std::vector<Action> actions, FILE* out) : actions_(actions.begin(), actions.end()), out_(out) {}

void Player::PrintEditText(const std::string& label, HWND edit) {
  const std::u16string text = TextOf(edit);
  // The label holds the typed text after '=': a password edit's shows the control only.
  if (GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD)
    std::fprintf(out_, "%s: %s\n", label.substr(0, label.find('=')).c_str(), text.empty() ? "(empty)" : "(set)");
  else
    std::fprintf(out_, "%s: \"%s\"\n", label.c_str(), Narrow(text).c_str());
}

void Player::Fail(const std::string& why) {
  // Clearing both queues makes the next call to Next answer false, so play stops.
  if (failure_.empty()) failure_ = why;
  actions_.clear();
  steps_.clear();
}

void Player::ReportBoxes(bool all) {
  // While a box is still open nothing is printed, so a box is shown with its final answer; all
  // prints regardless.
  if (!all && zwin::test::OpenMessageBox()) return;
  std::vector<zwin::test::MessageBoxRecord> boxes = zwin::test::MessageBoxes();
  // boxesReported_ counts the records already printed, so none is printed twice.
  for (; boxesReported_ < boxes.size(); ++boxesReported_) {
    const zwin::test::MessageBoxRecord& box = boxes[boxesReported_];
    std::fprintf(out_, "message: %s -> %s%s\n", Narrow(box.text).c_str(), AnswerName(box.answer),
                 box.unanswered ? " (unanswered: the default button)" : "");
  }
}

HWND Player::FindControl(const std::string& control, HWND sheet, HWND loopWindow) {
  // In the sheet's own loop, controls are searched on the current page; otherwise they are
  // searched in the dialog whose loop runs.
  HWND dialog = loopWindow == sheet ? CurrentPage(sheet) : loopWindow;
  // The first id with a window wins, so a radio group's name finds its first member present.
  for (WORD id : ControlIds(control)) {
    if (HWND w = dialog ? GetDlgItem(dialog, id) : nullptr) return w;
    if (HWND w = loopWindow ? GetDlgItem(loopWindow, id) : nullptr) return w;
  }
  // The failure names the page shown, or "in the open dialog" when no page id can be found.
  WORD page = loopWindow == sheet ? ShownPageId(dialog) : ShownPageId(loopWindow);
  Fail("no control " + control + (page ? " on page " + std::to_string(page) : std::string(" in the open dialog")));
  return nullptr;
}

bool Player::Next(HWND sheet, HWND loopWindow) {
  ReportBoxes(false);
  // One unit runs per call, and queued steps run before a new action starts, so an action's
  // reports come before the next action's input.
  if (!steps_.empty()) {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(sheet, loopWindow);
    return true;
  }
  if (actions_.empty()) return false;
  Action action = actions_.front();
  actions_.pop_front();
  Start(action, sheet, loopWindow);
  return true;
}

void Player::Start(const Action& action, HWND sheet, HWND loopWindow) {
  std::string control = action.argument, value;
  // The result is ignored: for actions without '=', control stays the whole argument.
  Split(action.argument, &control, &value);
  const std::string label = action.name + " " + action.argument;
  if (action.name == "page") {
    WORD wanted = PageIdOf(action.argument);
    if (loopWindow != sheet) return Fail("--page " + action.argument + " while a dialog is open");
    // Tab indices 0 to 63 are selected in turn until the shown page has the wanted id; a refused
    // selection, or running past 63, fails the action.
    for (int i = 0; ShownPageId(CurrentPage(sheet)) != wanted; ++i) {
      if (i >= 64 || !SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0))
        return Fail("the sheet has no page " + action.argument);
    }
    // The page shows its controls after its layout pass: the next step comes
    // when the loop is idle again.
    std::fprintf(out_, "page %u\n", wanted);
    return;
  }
  if (action.name == "key") {
    std::string key = action.argument;
    std::vector<UINT> mods;
    // Modifiers go down in the order they were stripped, around one press of the key, and come up
    // in that same order.
    for (auto [prefix, vk] : {std::pair<const char*, UINT>{"shift+", VK_SHIFT}, {"ctrl+", VK_CONTROL}, {"alt+", VK_MENU}}) {
      if (key.rfind(prefix, 0) != 0) continue;
      key = key.substr(std::strlen(prefix));
      mods.push_back(vk);
    }
    for (UINT vk : mods) zwin::test::QueueKey(WM_KEYDOWN, vk);
    KeyPress(static_cast<UINT>(Lookup(kKeys, std::size(kKeys), key)));
    for (UINT vk : mods) zwin::test::QueueKey(WM_KEYUP, vk);
    std::fprintf(out_, "key %s\n", action.argument.c_str());
    return;
  }
  if (action.name == "menu") {
    RECT r{};
    if (!zwin::test::MenuItemRect(std::atoi(action.argument.c_str()), &r))
      return Fail("no open menu with an item " + action.argument);
    // The click goes to the centre of the item's rectangle as MenuItemRect gives it.
    ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    std::fprintf(out_, "%s\n", label.c_str());
    return;
  }
  if (action.name == "snap") {
    // The topmost window: a message box, an open menu, a dialog, else the sheet.
    HWND top = zwin::test::OpenMessageBox();
    if (!top) top = zwin::test::OpenMenuWindow();
    // With no message box or menu open, the loop's window is used, else the sheet.
    if (!top) top = loopWindow ? loopWindow : sheet;
    if (pngDir_.empty()) return Fail("--snap needs --png");
    // The whole window tree is painted first so the surface shows the current state.
    zwin::test::PaintWindowTree(top);
    SURFOBJ* surface = zwin::test::LockWindowSurface(top);
    const std::string path = pngDir_ + "/" + action.argument + ".png";
    const bool ok = surface && zelm_png::WriteSurfacePng(surface, path);
    // The surface is unlocked whether or not the write succeeded.
    if (surface) EngUnlockSurface(surface);
    if (!ok) return Fail("cannot write " + path);
    snapped_.push_back(path);
    std::fprintf(out_, "snap: %s\n", path.c_str());
    return;
  }
  HWND target = FindControl(control, sheet, loopWindow);
  if (!target) return;
  // The parent page is passed to Rows so owner-drawn rows can be read from its resource library.
  HWND page = GetParent(target);
  if (action.name == "rclick" || action.name == "dblclick") {
    const POINT pt = Centre(target);
    zwin::test::QueueMouse(WM_MOUSEMOVE, pt, 0);
    if (action.name == "rclick") {
      zwin::test::QueueMouse(WM_RBUTTONDOWN, pt, MK_RBUTTON);
      zwin::test::QueueMouse(WM_RBUTTONUP, pt, 0);
    } else {
      for (int i = 0; i < 2; ++i) {
        zwin::test::QueueMouse(WM_LBUTTONDOWN, pt, MK_LBUTTON);
        zwin::test::QueueMouse(WM_LBUTTONUP, pt, 0);
      }
    }
    // The label is printed by a step, so it appears on the next idle turn, after the queued
    // clicks.
    steps_.push_back([this, label](HWND, HWND) { std::fprintf(out_, "%s\n", label.c_str()); });
    return;
  }
  if (action.name == "tick" || action.name == "click") {
    ClickAt(Centre(target));
    steps_.push_back([this, target, label, tick = action.name == "tick"](HWND, HWND) {
      // A destroyed target, for example a button that closed its dialog, is reported as closed.
      if (!IsWindow(target)) {
        std::fprintf(out_, "%s: closed\n", label.c_str());
      } else if (tick) {
        LRESULT state = SendMessageW(target, BM_GETCHECK, 0, 0);
        std::fprintf(out_, "%s: %s\n", label.c_str(),
                     state == BST_CHECKED ? "checked" : state == BST_INDETERMINATE ? "mixed" : "unchecked");
      } else {
        std::fprintf(out_, "%s\n", label.c_str());
      }
    });
    return;
  }
  if (action.name == "pick") {
    // Any other class is handled as a list box.
    bool combo = ClassOf(target) == u"COMBOBOX";
    std::vector<std::u16string> rows = Rows(target, combo, page);
    const std::u16string wanted = Wide(value);
    int row = -1;
    // The first row whose text equals the value is chosen.
    for (size_t i = 0; i < rows.size() && row < 0; ++i)
      if (rows[i] == wanted) row = static_cast<int>(i);
    if (row < 0) {
      std::string known;
      // The failure lists every row's text so the correct spelling can be seen.
      for (const std::u16string& r : rows) known += (known.empty() ? "" : ", ") + ("\"" + Narrow(r) + "\"");
      return Fail("no row \"" + value + "\" in control " + control + " (rows: " + known + ")");
    }
    if (combo) {
      RECT r{};
      GetWindowRect(target, &r);
      // The field height (item -1) plus 6 gives the drop-down's top, and rows follow below it.
      // With a field of 14 (so 20) and rows 16 high, row 2 is clicked at top + 20 + 32 + 8 = top +
      // 60.
      int field = static_cast<int>(SendMessageW(target, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + 6;
      int height = static_cast<int>(SendMessageW(target, CB_GETITEMHEIGHT, 0, 0));
      // The field is clicked to open the list only when it is not already dropped.
      if (!SendMessageW(target, CB_GETDROPPEDSTATE, 0, 0)) ClickAt(POINT{(r.left + r.right) / 2, r.top + field / 2});
      ClickAt(POINT{r.left + 4, r.top + field + row * height + height / 2});
    } else {
      // Scrolling the row to the top first makes its item rectangle visible; that rectangle is in
      // client coordinates, so it is converted to screen.
      SendMessageW(target, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
      RECT item{};
      SendMessageW(target, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      POINT pt{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
      ClientToScreen(target, &pt);
      ClickAt(pt);
    }
    steps_.push_back([this, target, combo, page, label](HWND, HWND) {
      if (!IsWindow(target)) return (void)std::fprintf(out_, "%s: closed\n", label.c_str());
      LRESULT selected = SendMessageW(target, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
      // The rows are read again, since the list may have changed after the pick.
      std::vector<std::u16string> now = Rows(target, combo, page);
      std::string shown = selected >= 0 && static_cast<size_t>(selected) < now.size()
                              ? "\"" + Narrow(now[static_cast<size_t>(selected)]) + "\""
                              : std::string("no row");
      std::fprintf(out_, "%s: %s selected\n", label.c_str(), shown.c_str());
    });
    return;
  }
  if (action.name == "type") {
    // Into the edit, the old text selected and typed over.
    ClickAt(Centre(target));
    KeyPress(VK_HOME);
    zwin::test::QueueKey(WM_KEYDOWN, VK_SHIFT);
    KeyPress(VK_END);
    zwin::test::QueueKey(WM_KEYUP, VK_SHIFT);
    // An empty value deletes the selection instead of typing.
    if (value.empty()) KeyPress(VK_DELETE);
    // A newline is sent as a carriage return, as the Enter key produces.
    for (char16_t c : Wide(value)) zwin::test::QueueChar(c == u'\n' ? u'\r' : c);
    // A password typed is never printed, even when its dialog went away.
    const std::string shown =
        GetWindowLongW(target, GWL_STYLE) & ES_PASSWORD ? label.substr(0, label.find('=')) : label;
    steps_.push_back([this, target, label, shown](HWND, HWND) {
      if (!IsWindow(target)) return (void)std::fprintf(out_, "%s: closed\n", shown.c_str());
      PrintEditText(label, target);
    });
    return;
  }
  if (action.name == "paste") {
    // Into the edit through the clipboard, over its old text, as Ctrl+V
    // after selecting all puts it there (a number edit takes no control
    // characters, so the paste is asked of the edit itself).
    ClickAt(Centre(target));
    const std::u16string text = Wide(value);
    const std::string shown =
        GetWindowLongW(target, GWL_STYLE) & ES_PASSWORD ? label.substr(0, label.find('=')) : label;
    // The paste runs in a step, after the queued click has been handled, and selects 0 to -1 (all
    // the text) before pasting.
    steps_.push_back([this, target, label, shown, text](HWND, HWND) {
      if (!IsWindow(target)) return (void)std::fprintf(out_, "%s: closed\n", shown.c_str());
      zwin::test::SetClipboardText(text);
      SendMessageW(target, EM_SETSEL, 0, -1);
      SendMessageW(target, WM_PASTE, 0, 0);
      PrintEditText(label, target);
    });
    return;
  }
  if (action.name == "scroll") {
    // The press runs the bar's tracking loop; the release is its next step.
    POINT pt = ScrollPoint(target, Lookup(kScrollParts, std::size(kScrollParts), value));
    zwin::test::QueueMouse(WM_MOUSEMOVE, pt, 0);
    zwin::test::QueueMouse(WM_LBUTTONDOWN, pt, MK_LBUTTON);
    steps_.push_back([pt](HWND, HWND) { zwin::test::QueueMouse(WM_LBUTTONUP, pt, 0); });
    steps_.push_back([this, target, label](HWND, HWND) {
      if (!IsWindow(target)) return (void)std::fprintf(out_, "%s: closed\n", label.c_str());
      std::fprintf(out_, "%s: position %d\n", label.c_str(),
                   static_cast<int>(SendMessageW(target, SBM_GETPOS, 0, 0)));
    });
    return;
  }
  // Reached for any action name that no branch above handles.
  Fail("no action --" + action.name);
}

}  // namespace zelmsheet
