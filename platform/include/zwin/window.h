// The headless window manager: window classes, windows, message queues,
// focus, timers on the test clock, painting bookkeeping, device-context
// handles, and dialogs made from DLGTEMPLATEEX templates. There is no
// screen: windows are real records with real messages, and a person is
// played by the test driver (tests/support/ui_driver.h). The control
// classes are in zwin/controls.h.
#pragma once

#include <string>

#include "zwin/errors.h"
#include "zwin/types.h"

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// ---- Records (Windows' 64-bit layout) --------------------------------------

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;
};
typedef MSG* PMSG;
typedef MSG* LPMSG;

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR* LPNMHDR;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;

struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
typedef HELPINFO* LPHELPINFO;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

static_assert(sizeof(MSG) == 48 && offsetof(MSG, time) == 32 && offsetof(MSG, pt) == 36);
static_assert(sizeof(WNDCLASSEXW) == 80 && offsetof(WNDCLASSEXW, lpszClassName) == 64);
static_assert(sizeof(WNDCLASSW) == 72);
static_assert(sizeof(CREATESTRUCTW) == 80 && offsetof(CREATESTRUCTW, style) == 48 &&
              offsetof(CREATESTRUCTW, lpszName) == 56 && offsetof(CREATESTRUCTW, dwExStyle) == 72);
static_assert(sizeof(NMHDR) == 24 && offsetof(NMHDR, code) == 16);
static_assert(sizeof(DRAWITEMSTRUCT) == 64 && offsetof(DRAWITEMSTRUCT, hwndItem) == 24 &&
              offsetof(DRAWITEMSTRUCT, rcItem) == 40 && offsetof(DRAWITEMSTRUCT, itemData) == 56);
static_assert(sizeof(MEASUREITEMSTRUCT) == 32 && offsetof(MEASUREITEMSTRUCT, itemData) == 24);
static_assert(sizeof(HELPINFO) == 40 && offsetof(HELPINFO, hItemHandle) == 16 && offsetof(HELPINFO, MousePos) == 32);
static_assert(sizeof(PAINTSTRUCT) == 72 && offsetof(PAINTSTRUCT, rcPaint) == 12);
static_assert(sizeof(WINDOWPOS) == 40);

// ---- Messages ---------------------------------------------------------------

#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETREDRAW 0x000Bu
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_NCPAINT 0x0085u
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETCURSOR 0x0020u
#define WM_MOUSEACTIVATE 0x0021u
#define WM_DRAWITEM 0x002Bu
#define WM_MEASUREITEM 0x002Cu
#define WM_DELETEITEM 0x002Du
#define WM_VKEYTOITEM 0x002Eu
#define WM_CHARTOITEM 0x002Fu
#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u
#define WM_QUERYDRAGICON 0x0037u
#define WM_COMPAREITEM 0x0039u
#define WM_WINDOWPOSCHANGED 0x0047u
#define WM_NOTIFY 0x004Eu
#define WM_HELP 0x0053u
#define WM_CONTEXTMENU 0x007Bu
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_NCHITTEST 0x0084u
#define WM_GETDLGCODE 0x0087u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_SYSCOMMAND 0x0112u
#define WM_TIMER 0x0113u
#define WM_HSCROLL 0x0114u
#define WM_VSCROLL 0x0115u
#define WM_INITMENUPOPUP 0x0117u
#define WM_CTLCOLORMSGBOX 0x0132u
#define WM_CTLCOLOREDIT 0x0133u
#define WM_CTLCOLORLISTBOX 0x0134u
#define WM_CTLCOLORBTN 0x0135u
#define WM_CTLCOLORDLG 0x0136u
#define WM_CTLCOLORSCROLLBAR 0x0137u
#define WM_CTLCOLORSTATIC 0x0138u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_CAPTURECHANGED 0x0215u
#define WM_CUT 0x0300u
#define WM_COPY 0x0301u
#define WM_PASTE 0x0302u
#define WM_CLEAR 0x0303u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

// Ranges of PeekMessageW's filter and of the retrieval order.
#define WM_KEYFIRST WM_KEYDOWN
#define WM_KEYLAST 0x0109u
#define WM_MOUSEFIRST WM_MOUSEMOVE
#define WM_MOUSELAST 0x020Eu

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// Mouse and key state in wParam.
#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u

// ---- Window styles ------------------------------------------------------------

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_OVERLAPPEDWINDOW 0x00CF0000u
#define WS_POPUPWINDOW 0x80880000u

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTEXTHELP 0x00000400u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u

#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_GLOBALCLASS 0x4000u

#define CW_USEDEFAULT ((int)0x80000000)
#define HWND_DESKTOP ((HWND)0)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)

// ---- Long-pointer indexes -----------------------------------------------------

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

// ---- GetWindow, ShowWindow, SetWindowPos --------------------------------------

#define GW_HWNDFIRST 0u
#define GW_HWNDLAST 1u
#define GW_HWNDNEXT 2u
#define GW_HWNDPREV 3u
#define GW_OWNER 4u
#define GW_CHILD 5u

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

// WM_SIZE
#define SIZE_RESTORED 0

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1

// ---- Hit tests and cursors --------------------------------------------------------

#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_ERROR MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_WARNING MAKEINTRESOURCEW(32515)
#define IDI_INFORMATION MAKEINTRESOURCEW(32516)

#define MB_OK 0x00000000u
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u

// ---- Keys ---------------------------------------------------------------------------

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_APPS 0x5D

// ---- Dialogs --------------------------------------------------------------------------

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDHELP 9

#define DS_SETFONT 0x40u
#define DS_MODALFRAME 0x80u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534Bu

// WM_HELP's iContextType.
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

// ---- Windows, classes and their data ---------------------------------------------------

ZWINAPI ATOM RegisterClassExW(const WNDCLASSEXW* lpwcx);
ZWINAPI ATOM RegisterClassW(const WNDCLASSW* lpWndClass);
ZWINAPI BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
// A null instance finds the predefined classes and CS_GLOBALCLASS ones.
ZWINAPI BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, WNDCLASSW* lpWndClass);
ZWINAPI BOOL GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, WNDCLASSEXW* lpwcx);
ZWINAPI int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);

ZWINAPI HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                             int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                             LPVOID lpParam);
// Children first (WM_DESTROY down the tree, then WM_NCDESTROY from the
// leaves); the focus, capture and timers of the window go with it.
ZWINAPI BOOL DestroyWindow(HWND hWnd);
ZWINAPI BOOL IsWindow(HWND hWnd);
ZWINAPI BOOL IsChild(HWND hWndParent, HWND hWnd);
ZWINAPI HWND GetParent(HWND hWnd);
ZWINAPI HWND GetAncestor(HWND hwnd, UINT gaFlags);
#define GA_PARENT 1u
#define GA_ROOT 2u
#define GA_ROOTOWNER 3u
// Siblings run in creation order, which is also the tab order.
ZWINAPI HWND GetWindow(HWND hWnd, UINT uCmd);
ZWINAPI HWND GetDesktopWindow(void);
ZWINAPI HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
ZWINAPI DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
ZWINAPI int GetDlgCtrlID(HWND hWnd);
ZWINAPI LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
ZWINAPI LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
ZWINAPI LONG GetWindowLongW(HWND hWnd, int nIndex);
ZWINAPI LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
ZWINAPI LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
ZWINAPI LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The text cut to nMaxCount - 1 characters and terminated; the count copied.
ZWINAPI int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
ZWINAPI int GetWindowTextLengthW(HWND hWnd);
ZWINAPI BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);

// ---- Geometry ------------------------------------------------------------------------------

ZWINAPI BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
ZWINAPI BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
ZWINAPI BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
ZWINAPI BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
ZWINAPI BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
ZWINAPI BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
ZWINAPI int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
ZWINAPI HWND WindowFromPoint(POINT Point);
ZWINAPI HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
ZWINAPI int GetSystemMetrics(int nIndex);

// ---- State and input ------------------------------------------------------------------------

ZWINAPI BOOL ShowWindow(HWND hWnd, int nCmdShow);
// Visible only when it and every ancestor have WS_VISIBLE.
ZWINAPI BOOL IsWindowVisible(HWND hWnd);
// A window that is disabled loses the focus. The answer: whether it was
// disabled before.
ZWINAPI BOOL EnableWindow(HWND hWnd, BOOL bEnable);
ZWINAPI BOOL IsWindowEnabled(HWND hWnd);
ZWINAPI HWND GetActiveWindow(void);
ZWINAPI HWND SetActiveWindow(HWND hWnd);
ZWINAPI HWND GetForegroundWindow(void);
ZWINAPI BOOL SetForegroundWindow(HWND hWnd);
// WM_KILLFOCUS to the old window, then WM_SETFOCUS to the new one, both sent
// before it returns. The previous focus, or null.
ZWINAPI HWND SetFocus(HWND hWnd);
ZWINAPI HWND GetFocus(void);
ZWINAPI HWND SetCapture(HWND hWnd);
ZWINAPI BOOL ReleaseCapture(void);
ZWINAPI HWND GetCapture(void);
ZWINAPI BOOL GetCursorPos(LPPOINT lpPoint);
ZWINAPI BOOL SetCursorPos(int X, int Y);
ZWINAPI HCURSOR SetCursor(HCURSOR hCursor);
ZWINAPI HCURSOR GetCursor(void);
// System cursors and icons by IDC_/IDI_ id (null instance), or a module's
// cursor and icon resources.
ZWINAPI HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
ZWINAPI HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
ZWINAPI BOOL MessageBeep(UINT uType);
ZWINAPI SHORT GetKeyState(int nVirtKey);
ZWINAPI SHORT GetAsyncKeyState(int vKey);

// ---- Messages ------------------------------------------------------------------------------

// To a window of another thread it fails (0, ERROR_NOT_SUPPORTED): a
// written difference.
ZWINAPI LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
ZWINAPI BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
ZWINAPI BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
ZWINAPI void PostQuitMessage(int nExitCode);
// Order: posted messages, input, WM_PAINT for a window with a non-empty
// update region, WM_TIMER last.
ZWINAPI BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
ZWINAPI BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
ZWINAPI BOOL TranslateMessage(const MSG* lpMsg);
ZWINAPI LRESULT DispatchMessageW(const MSG* lpMsg);
// Keyboard navigation of a dialog (Tab, arrows, Enter, Esc, mnemonics not kept).
ZWINAPI BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
ZWINAPI BOOL InSendMessage(void);
ZWINAPI DWORD GetMessagePos(void);
ZWINAPI LONG GetMessageTime(void);

// ---- Painting and device-context handles -------------------------------------------------

ZWINAPI BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
ZWINAPI BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
ZWINAPI BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
ZWINAPI BOOL UpdateWindow(HWND hWnd);
ZWINAPI BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, void* hrgnUpdate, UINT flags);
#define RDW_INVALIDATE 0x0001u
#define RDW_ERASE 0x0004u
#define RDW_UPDATENOW 0x0100u
#define RDW_ALLCHILDREN 0x0080u
ZWINAPI HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
ZWINAPI BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
ZWINAPI HDC GetDC(HWND hWnd);
ZWINAPI int ReleaseDC(HWND hWnd, HDC hDC);
// A device context of the whole window, frame and caption included (WM_NCPAINT).
ZWINAPI HDC GetWindowDC(HWND hWnd);

// ---- Timers on the test clock ------------------------------------------------------------

ZWINAPI UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
ZWINAPI BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// ---- Dialogs ---------------------------------------------------------------------------------

// A modal dialog: the owner is disabled until EndDialog; -1 when the
// template is missing or damaged, or the dialog could not be made.
ZWINAPI INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam);
ZWINAPI INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, const void* lpTemplate, HWND hWndParent,
                                        DLGPROC lpDialogFunc, LPARAM dwInitParam);
// A modeless dialog; a null dialog procedure is allowed.
ZWINAPI HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam);
ZWINAPI HWND CreateDialogIndirectParamW(HINSTANCE hInstance, const void* lpTemplate, HWND hWndParent,
                                        DLGPROC lpDialogFunc, LPARAM dwInitParam);
ZWINAPI BOOL EndDialog(HWND hDlg, INT_PTR nResult);
ZWINAPI LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
ZWINAPI HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
ZWINAPI BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
ZWINAPI UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
ZWINAPI BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
ZWINAPI UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
ZWINAPI LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
ZWINAPI BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
ZWINAPI UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
ZWINAPI BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
ZWINAPI HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
ZWINAPI HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// Dialog base units are fixed at 6 x 13 pixels (a written difference).
ZWINAPI BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
ZWINAPI LONG GetDialogBaseUnits(void);

// ---- Menus ---------------------------------------------------------------------------------------

#define MF_BYCOMMAND 0x00000000u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_CHECKED 0x00000008u
#define MF_POPUP 0x00000010u
#define MF_END 0x00000080u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u

#define TPM_LEFTALIGN 0x0000u
#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

// Menus from the standard menu template (zrc's menu rows).
ZWINAPI HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
ZWINAPI HMENU GetSubMenu(HMENU hMenu, int nPos);
ZWINAPI int GetMenuItemCount(HMENU hMenu);
ZWINAPI UINT GetMenuItemID(HMENU hMenu, int nPos);
ZWINAPI UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// The previous state (MF_GRAYED | MF_DISABLED bits), or -1 when the item
// does not exist.
ZWINAPI BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
ZWINAPI DWORD CheckMenuItem(HMENU hmenu, UINT uIDCheckItem, UINT uCheck);
// Modal: the chosen item's WM_COMMAND goes to the owner (posted); 0 when the
// menu was dismissed. A greyed item cannot be chosen; the right button
// chooses only with TPM_RIGHTBUTTON. TPM_RETURNCMD: the chosen id instead,
// and no WM_COMMAND.
ZWINAPI BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
ZWINAPI BOOL DestroyMenu(HMENU hMenu);

// ---- Clipboard -------------------------------------------------------------------------------

#define CF_TEXT 1u
#define CF_UNICODETEXT 13u

// One clipboard for the process. The data are global memory handles the
// clipboard owns after SetClipboardData. CF_TEXT is made from
// CF_UNICODETEXT in the ANSI code page when asked for.
ZWINAPI BOOL OpenClipboard(HWND hWndNewOwner);
ZWINAPI BOOL CloseClipboard(void);
ZWINAPI BOOL EmptyClipboard(void);
ZWINAPI HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
ZWINAPI HANDLE GetClipboardData(UINT uFormat);
ZWINAPI BOOL IsClipboardFormatAvailable(UINT format);

#ifdef __cplusplus
namespace zwin::test {

// OpenClipboard fails (ERROR_ACCESS_DENIED) while set, as when another
// program holds the clipboard.
ZWIN_CXX void SetClipboardLocked(bool locked);
// The clipboard's text (CF_UNICODETEXT), or empty.
ZWIN_CXX std::u16string ClipboardText();
ZWIN_CXX void SetClipboardText(const std::u16string& text);

// The idle step: a modal loop of the stand-in (dialog boxes, menus, a
// control's tracking) or a GetMessageW/PeekMessageW inside a window
// procedure that finds nothing calls it with the loop's window. It answers
// true when it ran a step of the test's script (input, clock moves, calls);
// false when the script is exhausted. Then the stand-in ends the loop: it
// releases held buttons and keys, sends Esc and WM_CLOSE, and ends a dialog
// that refuses. A loop still polling after kIdleLimit more idle polls ends
// the process with a message. Without a handler (outside tests) an idle
// modal loop is ended so at once.
using IdleHandler = bool (*)(HWND loopWindow, void* context);
ZWIN_CXX void SetIdleHandler(IdleHandler handler, void* context);
constexpr unsigned kIdleLimit = 1000;

// Input as a person gives it: queued on the calling thread's input queue
// and routed when it is taken (mouse: the capture window, else the window
// under pt; keys: the focus). pt is in screen coordinates.
ZWIN_CXX void QueueMouse(UINT message, POINT pt, WPARAM keys);
ZWIN_CXX void QueueKey(UINT message, UINT vk);
ZWIN_CXX void QueueChar(WCHAR ch);
// Whether the key or button is down as input left it (GetKeyState).
ZWIN_CXX bool IsKeyDown(UINT vk);
// Whether a message is due for the thread (posted, input, paint or timer).
ZWIN_CXX bool MessageDue();
// The cursor last set, and MessageBeep calls since the last call.
ZWIN_CXX HCURSOR CurrentCursor();
ZWIN_CXX unsigned TakeBeeps();
// The open popup menu's window (class "#32768"), or null; the screen
// rectangle of its item at a position.
ZWIN_CXX HWND OpenMenuWindow();
ZWIN_CXX bool MenuItemRect(int position, RECT* screen);
// Timers of a window: {id, elapse}.
ZWIN_CXX unsigned TimerCount(HWND window);
// Windows alive in this process (leak checks).
ZWIN_CXX unsigned LiveWindowCount();
// The depth of nested modal loops of the thread.
ZWIN_CXX unsigned ModalDepth();
// Destroys every window of the calling thread and forgets its queue, timers,
// focus and capture (between tests).
ZWIN_CXX void ResetWindows();

}  // namespace zwin::test
#endif
