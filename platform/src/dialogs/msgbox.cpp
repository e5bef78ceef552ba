// Message boxes: a dialog built in memory with its own modal loop, so that a
// box no one answers can take its default button instead of hanging. Every
// box is recorded; tests answer by clicking or with queued answers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "dialogs/dlgbuild.h"
#include "window/wm.h"
#include "zwin/dialogs.h"
#include "zwin/kernel.h"

namespace zwin_internal {
namespace {

// Shows MessageBoxW as a dialog built by DialogBuilder from the type's button set, sized from the
// text's wrapped line count, and run by its own modal loop rather than the dialog manager's.
// BoxProc writes the clicked button into a Box on MessageBoxW's stack. The loop ends on that, on a
// test answer queued when the box opened and given once no message is waiting, or, when
// RunScriptStep has nothing more, on the default button with the box marked unanswered. Each box
// is appended under one mutex to a record list kept with the open boxes and queued answers for
// tests. An unanswered box reaches Fail, which ends the process unless tests allowed it or set a
// handler.
struct BoxTests {
  std::mutex lock;
  std::vector<zwin::test::MessageBoxRecord> records;
  std::deque<int> answers;
  std::vector<HWND> open;
  bool allowUnanswered = false;
  zwin::test::UnansweredBoxHandler handler = nullptr;
  void* context = nullptr;
};

BoxTests& Tests() {
  static auto* tests = new BoxTests;  // lives as long as the process
  return *tests;
}

// Buttons in left-to-right order; the MB_DEFBUTTON number indexes ids.
struct ButtonSet {
  int count;
  int ids[3];
  const char16_t* labels[3];
  int escape;  // the answer of Esc and WM_CLOSE, 0: none
};

// Indexed by the MB_ type value, so kButtons[MB_YESNO] is the Yes/No set.
const ButtonSet kButtons[] = {
    {1, {IDOK}, {u"OK"}, IDOK},
    {2, {IDOK, IDCANCEL}, {u"OK", u"Cancel"}, IDCANCEL},
    {3, {IDABORT, IDRETRY, IDIGNORE}, {u"&Abort", u"&Retry", u"&Ignore"}, 0},
    {3, {IDYES, IDNO, IDCANCEL}, {u"&Yes", u"&No", u"Cancel"}, IDCANCEL},
    {2, {IDYES, IDNO}, {u"&Yes", u"&No"}, 0},
    {2, {IDRETRY, IDCANCEL}, {u"&Retry", u"Cancel"}, IDCANCEL},
};

// Shared between MessageBoxW's loop and BoxProc through DWLP_USER; done and answer come from a
// click, queued and queuedAnswer from a test answer taken when the box opens.
struct Box {
  const ButtonSet* buttons = nullptr;
  int defaultId = IDOK;
  bool done = false;
  int answer = 0;
  bool queued = false;
  int queuedAnswer = 0;
};

INT_PTR CALLBACK BoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Zero until WM_INITDIALOG stores the pointer, so earlier messages see null.
  auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(h, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(h, DWLP_USER, lp);
      box = reinterpret_cast<Box*>(lp);
      HWND def = GetDlgItem(h, box->defaultId);
      SendMessageW(h, DM_SETDEFID, static_cast<WPARAM>(box->defaultId), 0);
      SetFocus(def);
      // FALSE because focus was already put on the default button here.
      return FALSE;
    }
    case WM_COMMAND: {
      if (!box || HIWORD(wp) != BN_CLICKED) return FALSE;
      int id = LOWORD(wp);
      bool own = false;
      for (int i = 0; i < box->buttons->count; ++i) own = own || box->buttons->ids[i] == id;
      // Esc and WM_CLOSE come as IDCANCEL, also where no Cancel button is.
      if (id == IDCANCEL && !own) {
        // A set with no escape answer, such as Abort/Retry/Ignore or Yes/No, ignores Esc and close
        // but reports them handled.
        if (!box->buttons->escape) return TRUE;
        id = box->buttons->escape;
      } else if (!own) {
        return FALSE;
      }
      box->done = true;
      box->answer = id;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Flag and handler are copied under the lock and the handler runs outside it, so it may call the
// test functions that take the lock.
void Fail(const zwin::test::MessageBoxRecord& record) {
  BoxTests& t = Tests();
  zwin::test::UnansweredBoxHandler handler;
  void* context;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.allowUnanswered) return;
    handler = t.handler;
    context = t.context;
  }
  if (handler) {
    handler(record, context);
    return;
  }
  // Narrows each UTF-16 unit to one char, so only ASCII text prints as written.
  std::string text(record.text.begin(), record.text.end());
  std::fprintf(stderr, "zwin: a message box no one answered: %s\n", text.c_str());
  std::fflush(stderr);
  // Exit code 3, without destructors or atexit handlers.
  std::_Exit(3);
}

// Counts displayed lines, wrapping each at 64 characters and counting an empty line as one, and
// gives the widest length capped at 64: "ab\r\ncdef" gives 2 lines, widest 4, and one
// 130-character line gives 3.
size_t Lines(const std::u16string& text, size_t* widest) {
  constexpr size_t kWrap = 64;
  size_t lines = 0, run = 0;
  *widest = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      lines += run ? (run + kWrap - 1) / kWrap : 1;
      *widest = std::max(*widest, std::min(run, kWrap));
      run = 0;
    } else if (text[i] != u'\r') {
      ++run;
    }
  }
  return lines;
}

}  // namespace
}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  UINT type = uType & MB_TYPEMASK;
  UINT icon = uType & MB_ICONMASK;
  UINT def = (uType & MB_DEFMASK) >> 8;
  // Values beyond the tables here are refused, MB_DEFBUTTON4 (def 3) included.
  if (type > MB_RETRYCANCEL || icon > MB_ICONASTERISK || def > 2) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  Window* owner = nullptr;
  if (hWnd) {
    // An unknown owner handle fails with 0; otherwise the top-level ancestor owns the box.
    owner = FindWindowRecord(hWnd);
    if (!owner) return 0;
    while (owner->parent) owner = owner->parent;
  }
  Box box;
  box.buttons = &kButtons[type];
  // A default number past the last button falls back to the last, so MB_DEFBUTTON3 with OK/Cancel
  // picks Cancel.
  box.defaultId = box.buttons->ids[std::min<int>(static_cast<int>(def), box.buttons->count - 1)];
  // A null caption shows "Error", as the Win32 function does.
  zwin::test::MessageBoxRecord record{hWnd, lpText ? lpText : u"", lpCaption ? lpCaption : u"Error", uType, 0, false};

  // Layout in dialog units: icon, text, then a row of buttons.
  size_t widest = 0;
  size_t lines = Lines(record.text, &widest);
  short textX = icon ? 40 : 10;
  // Buttons are 50 units wide with 6 between: three take 162.
  short buttonsWidth = static_cast<short>(box.buttons->count * 56 - 6);
  // Four units per character of the widest line: no icon and 30 characters give 140, more than the
  // 70 a single OK needs.
  short cx = static_cast<short>(std::max<int>(textX + static_cast<int>(widest) * 4 + 10, buttonsWidth + 20));
  // A very long text is cut off at the bottom rather than overflow the template's sizes.
  short textCy = static_cast<short>(std::min<size_t>(std::max<size_t>(lines * 8, icon ? 20 : 8), 800));
  // Margin, text, gap, button row and bottom margin: one line of text without an icon gives 50.
  short cy = static_cast<short>(10 + textCy + 10 + 14 + 8);
  DialogBuilder b(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, 0, 0, cx, cy,
                  record.caption);
  // Id 20 is how the icon is set once the dialog exists.
  if (icon) b.Control(20, kStaticClass, u"", u"", SS_ICON, 10, 10, 21, 20);
  b.Control(0xFFFF, kStaticClass, u"", record.text, SS_LEFT | SS_NOPREFIX, textX, 10, static_cast<short>(cx - textX - 10),
            textCy);
  short x = static_cast<short>((cx - buttonsWidth) / 2);
  for (int i = 0; i < box.buttons->count; ++i) {
    int id = box.buttons->ids[i];
    DWORD style = (id == box.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
    // Buttons sit 22 units above the bottom edge.
    b.Control(static_cast<DWORD>(id), kButtonClass, u"", box.buttons->labels[i], style, x,
              static_cast<short>(cy - 22), 50, 14);
    x = static_cast<short>(x + 56);
  }

  HWND ownerHandle = owner ? owner->handle : nullptr;
  // Only an owner that was enabled is disabled and later re-enabled, so one already disabled stays
  // so.
  bool disabledOwner = owner && IsEnabledRecord(owner);
  if (disabledOwner) EnableWindow(ownerHandle, FALSE);
  HWND h = CreateDialogIndirectParamW(nullptr, b.Bytes().data(), ownerHandle, BoxProc, reinterpret_cast<LPARAM>(&box));
  if (!h) {
    DWORD err = GetLastError();
    // The creation error is kept across EnableWindow, which may change it.
    if (disabledOwner && IsWindow(ownerHandle)) EnableWindow(ownerHandle, TRUE);
    SetLastError(err);
    return 0;
  }
  if (icon) {
    const LPCWSTR icons[] = {nullptr, IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION};
    // The icon value shifted right by 4 indexes the table: MB_ICONHAND 0x10 gives IDI_ERROR,
    // MB_ICONASTERISK 0x40 IDI_INFORMATION.
    SendDlgItemMessageW(h, 20, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icons[icon >> 4])), 0);
  }
  ShowWindow(h, SW_SHOWNORMAL);
  SetFocus(GetDlgItem(h, box.defaultId));
  BoxTests& t = Tests();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    t.open.push_back(h);
    // One queued answer per box, in the order boxes open.
    if (!t.answers.empty()) {
      box.queued = true;
      box.queuedAnswer = t.answers.front();
      t.answers.pop_front();
    }
  }
  EnterModal();
  while (!box.done && IsWindow(h)) {
    MSG m;
    if (TakeMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT is posted again so the caller's loop still sees it, and the box closes.
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      if (!IsDialogMessageW(h, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    } else if (box.queued) {
      box.done = true;
      box.answer = box.queuedAnswer;
    } else if (!RunScriptStep(h)) {
      box.done = true;
      box.answer = box.defaultId;
      record.unanswered = true;
    }
  }
  LeaveModal();
  if (!box.done) box.answer = box.buttons->escape ? box.buttons->escape : box.defaultId;  // destroyed or WM_QUIT
  {
    std::lock_guard<std::mutex> guard(t.lock);
    t.open.erase(std::remove(t.open.begin(), t.open.end(), h), t.open.end());
  }
  // The owner is enabled before the box is destroyed so activation can return to it.
  if (disabledOwner && IsWindow(ownerHandle)) EnableWindow(ownerHandle, TRUE);
  if (IsWindow(h)) DestroyWindow(h);
  if (ownerHandle && IsWindow(ownerHandle) && IsWindowEnabled(ownerHandle)) SetActiveWindow(ownerHandle);
  record.answer = box.answer;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    t.records.push_back(record);
  }
  // Recorded before Fail, which may end the process.
  if (record.unanswered) Fail(record);
  return box.answer;
}

namespace zwin::test {

// Returns a copy, so the caller can read it while new boxes are recorded.
std::vector<MessageBoxRecord> MessageBoxes() {
  BoxTests& t = Tests();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.records;
}

// Open boxes, the flag and the handler are left as they are.
void ClearMessageBoxes() {
  BoxTests& t = Tests();
  std::lock_guard<std::mutex> guard(t.lock);
  t.records.clear();
  t.answers.clear();
}

void QueueMessageBoxAnswer(int answer) {
  BoxTests& t = Tests();
  std::lock_guard<std::mutex> guard(t.lock);
  t.answers.push_back(answer);
}

size_t QueuedMessageBoxAnswers() {
  BoxTests& t = Tests();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.answers.size();
}

// The most recently opened box still open, or null.
HWND OpenMessageBox() {
  BoxTests& t = Tests();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.open.empty() ? nullptr : t.open.back();
}

void AllowUnansweredMessageBoxes(bool allowed) {
  BoxTests& t = Tests();
  std::lock_guard<std::mutex> guard(t.lock);
  t.allowUnanswered = allowed;
}

void SetUnansweredBoxHandler(UnansweredBoxHandler handler, void* context) {
  BoxTests& t = Tests();
  std::lock_guard<std::mutex> guard(t.lock);
  t.handler = handler;
  t.context = context;
}

}  // namespace zwin::test
