// WinHelpW records what was asked (there is no help viewer);
// SHGetFolderPathW answers the documents folder of the machine profile.
#include <mutex>

#include "zwin/dialogs.h"
#include "zwin/machine.h"

namespace {

// Shared by WinHelpW and the test accessors below; every read or write of calls or fails happens
// under lock.
struct HelpState {
  std::mutex lock;
  std::vector<zwin::test::HelpCall> calls;
  bool fails = false;
};

HelpState& Help() {
  // Built on the first call; a function-local static is initialized once even when threads race
  // here, so all callers share one state.
  static auto* state = new HelpState;  // lives as long as the process
  return *state;
}

constexpr size_t kMaxPairs = 4096;  // a list without its zero pair stops here

}  // namespace

ZWINAPI BOOL WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  // A null file name is recorded as an empty string, and the pair list starts empty.
  zwin::test::HelpCall call{hWndMain, lpszHelp ? lpszHelp : u"", uCommand, dwData, {}};
  // For these two commands dwData is read as DWORD pairs ending in a zero pair, copied flat: {101,
  // 2001, 102, 2002, 0, 0} records 101, 2001, 102, 2002.
  if ((uCommand == HELP_WM_HELP || uCommand == HELP_CONTEXTMENU) && dwData) {
    const auto* ids = reinterpret_cast<const DWORD*>(dwData);
    for (size_t i = 0; i < kMaxPairs && (ids[2 * i] || ids[2 * i + 1]); ++i) {
      call.pairs.push_back(ids[2 * i]);
      call.pairs.push_back(ids[2 * i + 1]);
    }
  }
  HelpState& h = Help();
  std::lock_guard<std::mutex> guard(h.lock);
  h.calls.push_back(std::move(call));
  // The call is recorded whether or not fails is set; fails only changes the result.
  return h.fails ? FALSE : TRUE;
}

ZWINAPI HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) {
  // Only CSIDL_PERSONAL is answered; any other id, or a null buffer, returns E_INVALIDARG without
  // writing to the buffer.
  if (!pszPath || csidl != CSIDL_PERSONAL) return E_INVALIDARG;
  // Emptied first, so every later failure leaves an empty string behind.
  pszPath[0] = 0;
  const std::u16string profile = zwin::GetMachineProfile().userProfileDir;
  if (profile.empty()) return E_FAIL;
  // One backslash joins the parts: "C:\\Profile" and "C:\\Profile\\" both give
  // "C:\\Profile\\Documents".
  std::u16string path = profile + (profile.back() == u'\\' ? u"Documents" : u"\\Documents");
  // The path plus its terminator must fit MAX_PATH characters.
  if (path.size() >= MAX_PATH) return E_FAIL;
  path.copy(pszPath, path.size());
  pszPath[path.size()] = 0;
  return S_OK;
}

namespace zwin {

HRESULT ShellFolderPath(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) {
  return SHGetFolderPathW(hwnd, csidl, hToken, dwFlags, pszPath);
}

}  // namespace zwin

namespace zwin::test {

// Returns a copy taken under the lock, so later calls do not change it.
std::vector<HelpCall> HelpCalls() {
  std::lock_guard<std::mutex> guard(Help().lock);
  return Help().calls;
}

void ClearHelpCalls() {
  std::lock_guard<std::mutex> guard(Help().lock);
  Help().calls.clear();
}

void SetWinHelpFails(bool fails) {
  std::lock_guard<std::mutex> guard(Help().lock);
  Help().fails = fails;
}

}  // namespace zwin::test
