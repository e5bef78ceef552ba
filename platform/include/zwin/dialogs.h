// Message boxes, the common file dialogs, help and the shell's folder call.
// Message boxes and file dialogs are stand-in dialogs of the window manager:
// a test answers them through the test driver (tests/support/ui_driver.h)
// or, for message boxes, with answers queued before the call.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zwin/window.h"

// ---- Message boxes ----------------------------------------------------------------

#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define MB_RIGHT 0x00080000u
#define ERROR_INVALID_MSGBOX_STYLE 1158L

// A modal box of the window manager (dialog class "#32770"): the text
// (static id 0xFFFF), an icon (static id 20) and the buttons of the style,
// whose ids are the answers. The owner's top-level window is disabled while
// it shows. Esc and WM_CLOSE answer IDCANCEL where a Cancel button exists,
// IDOK for MB_OK, and nothing for MB_YESNO and MB_ABORTRETRYIGNORE.
// An unknown style: 0, ERROR_INVALID_MSGBOX_STYLE; a dead owner: 0,
// ERROR_INVALID_WINDOW_HANDLE.
ZWINAPI int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// ---- File dialogs (old style) ------------------------------------------------------------

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;
static_assert(sizeof(OPENFILENAMEW) == 152, "OPENFILENAMEW");
static_assert(offsetof(OPENFILENAMEW, Flags) == 96 && offsetof(OPENFILENAMEW, lpTemplateName) == 128,
              "OPENFILENAMEW");
// The size before pvReserved, as older callers give it.
#define OPENFILENAME_SIZE_VERSION_400W 136u

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_SHOWHELP 0x00000010u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_ENABLETEMPLATE 0x00000040u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_NOLONGNAMES 0x00040000u
#define OFN_EXPLORER 0x00080000u
#define OFN_LONGNAMES 0x00200000u

#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define CDERR_NOTEMPLATE 0x0003u
#define CDERR_FINDRESFAILURE 0x0006u
#define CDERR_NOHOOK 0x000Bu
#define CDERR_DIALOGFAILURE 0xFFFFu
#define FNERR_INVALIDFILENAME 0x3002u
#define FNERR_BUFFERTOOSMALL 0x3003u

// The controls of the old-style dialog (also in a caller's template).
#define chx1 0x0410
#define edt1 0x0480
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define pshHelp 0x040E

// Old-style dialogs (docs/platform/sheets.md): TRUE with the chosen path in
// lpstrFile; FALSE on Cancel (CommDlgExtendedError 0) or an error.
ZWINAPI BOOL GetOpenFileNameW(LPOPENFILENAMEW unnamedParam1);
ZWINAPI BOOL GetSaveFileNameW(LPOPENFILENAMEW unnamedParam1);
ZWINAPI DWORD CommDlgExtendedError(void);

// ---- Help and the shell ---------------------------------------------------------------

#define HELP_CONTEXT 0x0001u
#define HELP_QUIT 0x0002u
#define HELP_CONTEXTMENU 0x000Au
#define HELP_FINDER 0x000Bu
#define HELP_WM_HELP 0x000Cu

// Recorded (window, file, command, data; for HELP_WM_HELP and
// HELP_CONTEXTMENU the {control, help id} pairs up to the zero pair);
// TRUE, or FALSE when a test asks.
ZWINAPI BOOL WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);

#define CSIDL_PERSONAL 0x0005
#define SHGFP_TYPE_CURRENT 0u
// CSIDL_PERSONAL: "Documents" in the profile's userProfileDir (MAX_PATH
// characters); E_INVALIDARG for another CSIDL, E_FAIL without a profile folder.
ZWINAPI HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
typedef HRESULT (*PFN_SHGetFolderPathW)(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

#ifdef __cplusplus
namespace zwin {
// SHGetFolderPathW under a name of its own, for shell32.dll's export.
ZWIN_CXX HRESULT ShellFolderPath(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
}  // namespace zwin

namespace zwin::test {

struct HelpCall {
  HWND window;
  std::u16string file;
  UINT command;
  ULONG_PTR data;
  std::vector<DWORD> pairs;  // {control, help id}... without the zero pair
};
ZWIN_CXX std::vector<HelpCall> HelpCalls();
ZWIN_CXX void ClearHelpCalls();
ZWIN_CXX void SetWinHelpFails(bool fails);

// The next file dialog fails at once with this CommDlgExtendedError code.
ZWIN_CXX void FailNextFileDialog(DWORD code);

// Every box shown, in order.
struct MessageBoxRecord {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT style;
  int answer;
  bool unanswered;  // no one answered: the default button was taken
};
ZWIN_CXX std::vector<MessageBoxRecord> MessageBoxes();
ZWIN_CXX void ClearMessageBoxes();
// Answers for the next boxes, taken in order: a box shows, lets the
// thread's pending messages run, then takes the next answer as given.
ZWIN_CXX void QueueMessageBoxAnswer(int answer);
ZWIN_CXX size_t QueuedMessageBoxAnswers();
// The box showing now (the newest), or null.
ZWIN_CXX HWND OpenMessageBox();
// A box that neither a queued answer nor the test's script answers takes
// its default button. Unless allowed, that fails the test: the handler is
// called (the test driver installs one), and without a handler the process
// ends with the box's text on stderr. Never a hang.
ZWIN_CXX void AllowUnansweredMessageBoxes(bool allowed);
using UnansweredBoxHandler = void (*)(const MessageBoxRecord& box, void* context);
ZWIN_CXX void SetUnansweredBoxHandler(UnansweredBoxHandler handler, void* context);

}  // namespace zwin::test
#endif
