/*
 * Supplies the shared fixture for the window tests. Each test starts with an emptied static
 * message log, which a file-local pointer exposes to a logging window procedure registered once
 * per process under the class "ZwtWindow". MessageName turns message numbers into readable names
 * so MessageLog::Add can store lines of the form "who:NAME extra", and With filters those lines by
 * substring. SetUp must run before MakeWindow so the class exists and the pointer is set, and
 * TearDown clears the pointer so later messages are not logged. Dialogs installs and loads the
 * sample module lazily, at most once per test.
 */
#include "window_fixture.h"

#include <algorithm>
#include <cstdio>

#include "zwin/loader.h"

namespace zwin_test {

// One log shared by every test in the fixture; it is static so the free-standing window procedure
// can reach it through g_log.
MessageLog WindowTest::log_;

std::string MessageName(UINT msg) {
  static const struct {
    UINT msg;
    const char* name;
  } kNames[] = {
      {WM_CREATE, "WM_CREATE"},         {WM_DESTROY, "WM_DESTROY"},         {WM_NCCREATE, "WM_NCCREATE"},
      {WM_NCDESTROY, "WM_NCDESTROY"},   {WM_SETFOCUS, "WM_SETFOCUS"},       {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_SETFONT, "WM_SETFONT"},       {WM_INITDIALOG, "WM_INITDIALOG"},   {WM_COMMAND, "WM_COMMAND"},
      {WM_NOTIFY, "WM_NOTIFY"},         {WM_PAINT, "WM_PAINT"},             {WM_TIMER, "WM_TIMER"},
      {WM_MEASUREITEM, "WM_MEASUREITEM"}, {WM_DRAWITEM, "WM_DRAWITEM"},     {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_ACTIVATE, "WM_ACTIVATE"},     {WM_HSCROLL, "WM_HSCROLL"},         {WM_VSCROLL, "WM_VSCROLL"},
      {WM_CONTEXTMENU, "WM_CONTEXTMENU"}, {WM_HELP, "WM_HELP"},             {WM_CLOSE, "WM_CLOSE"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},   {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},           {WM_CHAR, "WM_CHAR"},               {WM_ENABLE, "WM_ENABLE"},
      {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_USER, "WM_USER"},               {WM_APP, "WM_APP"},
      {WM_PASTE, "WM_PASTE"},           {WM_MOUSEMOVE, "WM_MOUSEMOVE"},     {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
      {WM_SETTEXT, "WM_SETTEXT"},       {WM_GETTEXT, "WM_GETTEXT"},         {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
      {WM_SETCURSOR, "WM_SETCURSOR"},   {WM_NCHITTEST, "WM_NCHITTEST"},     {WM_RBUTTONUP, "WM_RBUTTONUP"},
      {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
  };
  // Linear search over the small table; unlisted values fall through to the range check and then
  // to hex.
  for (const auto& n : kNames)
    if (n.msg == msg) return n.name;
  // The WM_CTLCOLOR messages form one contiguous range, so they all share one name.
  if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) return "WM_CTLCOLOR";
  char buf[16];
  // For example, 49153 prints as "0xC001"; 16 bytes hold any 32-bit value with the prefix and
  // terminator.
  std::snprintf(buf, sizeof buf, "0x%04X", msg);
  return buf;
}

void MessageLog::Add(const std::string& who, UINT msg, WPARAM wp, LPARAM lp) {
  std::string line = who + ":" + MessageName(msg);
  // Control id and notification code are logged as "id/code", so a wParam of 0x000003E9 gives "
  // 1001/0".
  if (msg == WM_COMMAND) line += " " + std::to_string(LOWORD(wp)) + "/" + std::to_string(HIWORD(wp));
  // lParam is read as an NMHDR only when it is nonzero; a WM_NOTIFY with a null lParam logs just
  // its name.
  if (msg == WM_NOTIFY && lp) {
    auto* h = reinterpret_cast<const NMHDR*>(lp);
    line += " " + std::to_string(h->idFrom) + "/" + std::to_string(static_cast<int>(h->code));
  }
  if (msg == WM_MEASUREITEM || msg == WM_DRAWITEM || msg == WM_TIMER) line += " " + std::to_string(wp);
  // Only the request code in the low word is kept; the thumb position in the high word is dropped.
  if (msg == WM_HSCROLL || msg == WM_VSCROLL) line += " " + std::to_string(LOWORD(wp));
  lines_.push_back(line);
}

std::vector<std::string> MessageLog::With(const std::string& text) const {
  std::vector<std::string> out;
  for (const std::string& l : lines_)
    if (l.find(text) != std::string::npos) out.push_back(l);
  return out;
}

namespace {

// Set by SetUp and cleared by TearDown; while it is null, LoggingProc still forwards to
// DefWindowProcW but records nothing.
MessageLog* g_log = nullptr;

// Logs under the name kept in GWLP_USERDATA (a C text), "w" before it is set.
LRESULT CALLBACK LoggingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LONG_PTR tag = GetWindowLongPtrW(h, GWLP_USERDATA);
  // The user-data value is read as a pointer to a NUL-terminated string, so whatever is stored
  // there must stay alive while the window gets messages.
  if (g_log) g_log->Add(tag ? reinterpret_cast<const char*>(tag) : "w", msg, wp, lp);
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

void WindowTest::SetUp() {
  MachineTest::SetUp();
  log_.Clear();
  g_log = &log_;
  ui_ = new zwin::test::Ui;
  // The lambda runs only on the first SetUp, so later tests reuse its result instead of
  // registering the same name again.
  static bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = u"ZwtWindow";
    return RegisterClassExW(&wc) != 0;
  }();
  // If the first registration failed, every later test in the process fails here too, because the
  // static result is never recomputed.
  ASSERT_TRUE(registered);
}

void WindowTest::TearDown() {
  delete ui_;
  ui_ = nullptr;
  // Freed only if Dialogs was called; gtest builds a new fixture for each test, so dialogs_ starts
  // null again.
  if (dialogs_) FreeLibrary(dialogs_);
  g_log = nullptr;
  MachineTest::TearDown();
}

HMODULE WindowTest::Dialogs() {
  if (!dialogs_) {
    // The built module is first copied into the machine root's system directory and then loaded by
    // that full path; failures are non-fatal, so the caller may get a null handle.
    EXPECT_TRUE(zwin::test::InstallBuiltModule("zwt_dialogs.dll", u"C:\\Windows\\System32\\zwt_dialogs.dll"));
    dialogs_ = LoadLibraryW(u"C:\\Windows\\System32\\zwt_dialogs.dll");
    EXPECT_NE(dialogs_, nullptr);
  }
  return dialogs_;
}

HWND WindowTest::MakeWindow(const char16_t* name, DWORD style, HWND parent) {
  // The fixed frame at (100, 100) with a size of 300x200 is what the geometry test relies on.
  HWND h = CreateWindowExW(0, u"ZwtWindow", name, style, 100, 100, 300, 200, parent, nullptr, nullptr, nullptr);
  EXPECT_NE(h, nullptr);
  return h;
}

}  // namespace zwin_test
