// zelmsheet's actions: what a person does on an open sheet, played one at a
// time whenever the sheet's loop (or a dialog the actions opened) is idle.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "zwin/types.h"

namespace zelmsheet {

// One action as given on the command line (--page, --pick, --tick, --type,
// --click, --rclick, --dblclick, --menu, --snap, --scroll, --key): its name
// and its argument. Actions go to the topmost modal window when one is open.
struct Action {
  std::string name;
  std::string argument;
};

// Reads an action's argument; false with the reason when it cannot be done
// at all (an unknown page, control name, scroll part or key).
bool CheckAction(const Action& action, std::string* why);

// The answer id of --answer's word (ok, cancel, yes, no, abort, retry,
// ignore); 0 when unknown. AnswerName is the word of an id.
int AnswerId(const std::string& word);
const char* AnswerName(int id);

// Plays the actions: Next runs the next step in the loop of loopWindow and
// answers false when none is left. A failed step (an unknown control or
// row) ends the play with Failure() set.
class Player {
 public:
  Player(std::vector<Action> actions, FILE* out);
  // Where --snap writes NAME.png; the paths written are kept.
  void SetPngDir(const std::string& dir) { pngDir_ = dir; }
  const std::vector<std::string>& Snapped() const { return snapped_; }
  bool Next(HWND sheet, HWND loopWindow);
  const std::string& Failure() const { return failure_; }
  // Prints the message boxes shown since the last call that are closed.
  void ReportBoxes(bool all);

 private:
  using Step = std::function<void(HWND sheet, HWND loopWindow)>;
  void Start(const Action& action, HWND sheet, HWND loopWindow);
  void Fail(const std::string& why);
  // The control's window in the dialog of the loop (the sheet's current
  // page, else the sheet itself); null and Fail when there is none.
  HWND FindControl(const std::string& control, HWND sheet, HWND loopWindow);
  // An edit's text after typing; a password edit only as "(set)" or "(empty)".
  void PrintEditText(const std::string& label, HWND edit);

  std::deque<Action> actions_;
  std::deque<Step> steps_;
  std::string failure_;
  FILE* out_;
  size_t boxesReported_ = 0;
  std::string pngDir_;
  std::vector<std::string> snapped_;
};

}  // namespace zelmsheet
