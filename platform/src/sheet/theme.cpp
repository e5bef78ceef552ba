// The theme state UxTheme.dll reads and the SetWindowTheme calls it records.
#include <mutex>

#include "zwin/sheets.h"

namespace {

struct ThemeState {
  std::mutex lock;
  std::vector<zwin::test::ThemeCall> calls;
  bool active = false;
};

ThemeState& State() {
  static auto* state = new ThemeState;  // lives as long as the process
  return *state;
}

}  // namespace

namespace zwin::test {

std::vector<ThemeCall> ThemeCalls() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().calls;
}

void RecordThemeCall(HWND window, LPCWSTR subAppName, LPCWSTR subIdList) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().calls.push_back(ThemeCall{window, subAppName ? subAppName : u"", subIdList ? subIdList : u""});
}

void ClearThemeCalls() {
  std::lock_guard<std::mutex> guard(State().lock);
  State().calls.clear();
}

void SetThemesActive(bool active) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().active = active;
}

bool ThemesActive() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().active;
}

}  // namespace zwin::test
