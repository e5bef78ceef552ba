// The clipboard: one per process, formats to global memory handles.
#include <cstring>
#include <map>

#include "internal/threads.h"
#include "window/wm.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"

namespace {

// Holds one process-wide table from clipboard format to a global memory handle, guarded by g_lock,
// which every entry point holds for its whole body. A thread claims the clipboard with
// OpenClipboard, recorded in g_openBy; EmptyClipboard, SetClipboardData and GetClipboardData work
// only for that thread, and CloseClipboard releases it. The table owns its handles: replacing or
// emptying a format frees the old block. CF_TEXT and CF_UNICODETEXT are kept as one value, and
// CF_TEXT is produced on demand from the Unicode text. The zwin::test functions lock the clipboard
// or set and read its text without opening it.
std::mutex g_lock;
// Never freed: the blocks stay reachable until the process ends.
std::map<UINT, HANDLE>& g_data = *new std::map<UINT, HANDLE>;
// Zero means no thread has the clipboard open.
DWORD g_openBy = 0;
// Set only through SetClipboardLocked; while true OpenClipboard fails with access denied, even for
// the thread that already has it open.
bool g_locked = false;

// Allocates a movable block of exactly n bytes and copies p into it, or returns null if allocation
// fails; the caller owns the result.
HGLOBAL CopyBytes(const void* p, size_t n) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!g) return nullptr;
  void* d = GlobalLock(g);
  std::memcpy(d, p, n);
  GlobalUnlock(g);
  return g;
}

// Frees each stored block and empties the table; callers must already hold g_lock, since it takes
// no lock itself.
void FreeAll() {
  for (auto& [format, h] : g_data) GlobalFree(h);
  g_data.clear();
}

bool Mine() { return g_openBy == zwin_internal::CurrentThreadId(); }

}  // namespace

ZWINAPI BOOL OpenClipboard(HWND hWndNewOwner) {
  // A non-null owner must be a known window; this check fails without setting an error and before
  // the lock is taken.
  if (hWndNewOwner && !zwin_internal::FindWindowRecord(hWndNewOwner)) return FALSE;
  std::lock_guard<std::mutex> lock(g_lock);
  // Reopening by the same thread succeeds; another thread's open or the test lock refuses.
  if (g_locked || (g_openBy && !Mine())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_openBy = zwin_internal::CurrentThreadId();
  return TRUE;
}

ZWINAPI BOOL CloseClipboard(void) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!Mine()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  g_openBy = 0;
  return TRUE;
}

ZWINAPI BOOL EmptyClipboard(void) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!Mine()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  FreeAll();
  return TRUE;
}

ZWINAPI HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!Mine()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  // Null or zero-sized blocks are refused, so the table never holds a null handle.
  if (!hMem || !GlobalSize(hMem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto it = g_data.find(uFormat);
  // Setting the same handle again keeps it; a different handle frees the old block, since the
  // table owns it.
  if (it != g_data.end() && it->second != hMem) GlobalFree(it->second);
  g_data[uFormat] = hMem;
  // A text in one form replaces the other.
  if (uFormat == CF_UNICODETEXT || uFormat == CF_TEXT) {
    // Example: setting CF_TEXT frees and drops any stored CF_UNICODETEXT, so a later CF_TEXT read
    // returns the new block rather than a converted one.
    UINT other = uFormat == CF_UNICODETEXT ? CF_TEXT : CF_UNICODETEXT;
    auto o = g_data.find(other);
    if (o != g_data.end()) {
      GlobalFree(o->second);
      g_data.erase(o);
    }
  }
  return hMem;
}

ZWINAPI HANDLE GetClipboardData(UINT uFormat) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!Mine()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = g_data.find(uFormat);
  if (it != g_data.end()) return it->second;
  // CF_TEXT is converted from CF_UNICODETEXT in the ANSI code page and cached in the table, so
  // later reads return the same handle.
  if (uFormat == CF_TEXT) {
    auto u = g_data.find(CF_UNICODETEXT);
    if (u == g_data.end()) return nullptr;
    auto* text = static_cast<LPCWSTR>(GlobalLock(u->second));
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // If conversion fails, n is 0 and a one-byte empty string is stored, so the caller still gets
    // terminated text.
    std::string bytes(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, -1, bytes.data(), n, nullptr, nullptr);
    GlobalUnlock(u->second);
    HGLOBAL g = CopyBytes(bytes.data(), bytes.size());
    if (g) g_data[CF_TEXT] = g;
    return g;
  }
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

ZWINAPI BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::mutex> lock(g_lock);
  // Works without the clipboard being open; CF_TEXT counts as available whenever Unicode text is
  // stored, since GetClipboardData can convert it.
  return g_data.count(format) || (format == CF_TEXT && g_data.count(CF_UNICODETEXT));
}

namespace zwin::test {

void SetClipboardLocked(bool locked) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_locked = locked;
}

std::u16string ClipboardText() {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_data.find(CF_UNICODETEXT);
  if (it == g_data.end()) return {};
  auto* p = static_cast<const char16_t*>(GlobalLock(it->second));
  // The length is bounded by the block size in 16-bit units, so text without a terminator stops at
  // the end of the block.
  size_t max = GlobalSize(it->second) / 2, n = 0;
  while (n < max && p[n]) ++n;
  std::u16string s(p, n);
  GlobalUnlock(it->second);
  return s;
}

void SetClipboardText(const std::u16string& text) {
  std::lock_guard<std::mutex> lock(g_lock);
  FreeAll();
  // Stores the text with its terminator after dropping every other format; if allocation fails the
  // clipboard stays empty.
  if (HGLOBAL g = CopyBytes(text.c_str(), (text.size() + 1) * sizeof(char16_t))) g_data[CF_UNICODETEXT] = g;
}

}  // namespace zwin::test
