// Window tests: a fresh machine root with a test clock, the test driver,
// the sample dialogs' module, and a message log that names messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "support/ui_driver.h"
#include "zwin/controls.h"
#include "zwin/window.h"

namespace zwin_test {

// "WM_COMMAND" for the messages the tests log, else "0x0123".
std::string MessageName(UINT msg);

// The messages a window (or dialog) procedure saw, as "name:MESSAGE" lines,
// with the notification code for WM_COMMAND and WM_NOTIFY
// ("dlg:WM_COMMAND 1001 BN_CLICKED" prints as "dlg:WM_COMMAND 1001/0").
class MessageLog {
 public:
  void Add(const std::string& who, UINT msg, WPARAM wp, LPARAM lp);
  void Clear() { lines_.clear(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  // Lines containing a text, in order.
  std::vector<std::string> With(const std::string& text) const;

 private:
  std::vector<std::string> lines_;
};

class WindowTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The sample module, loaded from the machine root.
  HMODULE Dialogs();
  // A plain top-level test window of class "ZwtWindow" logging to log_.
  HWND MakeWindow(const char16_t* name, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND parent = nullptr);

  static MessageLog log_;
  zwin::test::Ui* ui_ = nullptr;

 private:
  HMODULE dialogs_ = nullptr;
};

}  // namespace zwin_test
