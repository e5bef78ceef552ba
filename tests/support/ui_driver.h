// The test driver: plays a person in front of the headless window manager.
// Actions queue input as a person gives it (the mouse over a point, keys to
// the focus) and end when no message is due. Inside a nested loop (a modal
// dialog, a menu, a control's tracking, a PeekMessage loop in a window
// procedure) the loop itself takes the input: there the test's script runs,
// one step each time the loop finds nothing to do. A loop that goes idle
// with the script exhausted fails the test, naming the loop's window, and
// the stand-in ends it (buttons and keys released, Esc, WM_CLOSE).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/window.h"

namespace zwin::test {

enum Mods : unsigned { kNoMods = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

class Ui {
 public:
  // Sets the machine's test clock when it has none, and takes the idle step.
  Ui();
  // Destroys the thread's windows and gives up the idle step.
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // ---- The script of nested loops -------------------------------------------
  using Step = std::function<void(Ui&, HWND loopWindow)>;
  void Then(Step step);
  size_t StepsLeft() const { return steps_.size(); }
  // Loop windows whose idle step found the script exhausted.
  const std::vector<HWND>& ExhaustedLoops() const { return exhausted_; }
  // Whether exhausting the script fails the test (default true).
  void ExpectExhaustion(bool expected) { failOnExhaustion_ = !expected; }

  // ---- Acting -----------------------------------------------------------------
  void Click(HWND target, unsigned mods = kNoMods);
  void ClickAt(POINT screen, unsigned mods = kNoMods);
  void DoubleClick(HWND target);
  void RightClick(HWND target, unsigned mods = kNoMods);
  void Hover(HWND target);
  void HoverAt(POINT screen);
  // Press and release apart: hold the button while the clock moves.
  void Press(HWND target);
  void PressAt(POINT screen);
  void MoveTo(POINT screen);
  void Release();
  void Type(std::u16string_view text);
  void Key(UINT vk, unsigned mods = kNoMods);
  void Tab(bool back = false) { Key(VK_TAB, back ? kShift : kNoMods); }
  // The open message box answered by clicking its button with that id.
  void Answer(int id) { Click(GetDlgItem(OpenMessageBox(), id)); }
  // Rows of a list box or combo box, by index or text, as a person clicks them.
  void Pick(HWND listOrCombo, int row, unsigned mods = kNoMods);
  void Pick(HWND listOrCombo, const std::u16string& text, unsigned mods = kNoMods);
  // An item of the open popup menu clicked, by position.
  void PickMenuItem(int position);
  // A check box or radio button clicked.
  void Tick(HWND button) { Click(button); }
  // A press on a part of a scroll bar (SB_LINEUP, SB_LINEDOWN, SB_PAGEUP,
  // SB_PAGEDOWN), held for heldMs of the clock.
  void Scroll(HWND bar, int part, ULONGLONG heldMs = 0);
  // The thumb of a scroll bar dragged by pixels along the bar.
  void DragThumb(HWND bar, int pixels);
  // Text put on the clipboard and pasted with Ctrl+V into the focus.
  void Paste(const std::u16string& text);
  // Moves the test clock on, in steps of at most stepMs, letting due timers run.
  void AdvanceClock(ULONGLONG ms, ULONGLONG stepMs = 10);
  // Dispatches until no message is due (outside a script step).
  void Pump();

  // ---- Reading ----------------------------------------------------------------
  static std::u16string Text(HWND w);
  static bool Visible(HWND w) { return IsWindowVisible(w) != 0; }
  static bool Enabled(HWND w) { return IsWindowEnabled(w) != 0; }
  static UINT Checked(HWND button);
  static HWND Focus() { return GetFocus(); }
  static std::vector<std::u16string> Rows(HWND listOrCombo);
  static std::vector<int> Selection(HWND listOrCombo);
  static HCURSOR Cursor() { return CurrentCursor(); }
  static unsigned Beeps() { return TakeBeeps(); }
  static unsigned Timers(HWND w) { return TimerCount(w); }
  // One line per visible control of a dialog, in tab order:
  // CLASS id "text" [checked|mixed] [disabled] [focus] [rows=N sel=a,b]
  static std::string Listing(HWND dialog);
  static std::string Describe(HWND w);

 private:
  static bool OnIdle(HWND loopWindow, void* self);
  static void OnUnansweredBox(const MessageBoxRecord& box, void* self);
  void Finish();
  POINT Center(HWND w) const;
  void Mods(unsigned mods, bool down);

  std::deque<Step> steps_;
  std::vector<HWND> exhausted_;
  bool inStep_ = false;
  bool failOnExhaustion_ = true;
};

std::string Narrow(const std::u16string& s);

}  // namespace zwin::test
