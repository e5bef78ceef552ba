// Property sheets (linked, and exported by "comctl32.dll"), the common
// property-sheet UI's records (its calls live in "compstui.dll", loaded by
// name), comctl32's version and UxTheme's calls. Records keep Windows'
// 64-bit layouts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zwin/window.h"

// ---- Property sheets ---------------------------------------------------------------

struct PropSheetPage;
typedef PropSheetPage* HPROPSHEETPAGE;
struct PROPSHEETPAGEW;
typedef UINT (*LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, PROPSHEETPAGEW* ppsp);

// Fixed to Windows' 64-bit layout by the asserts below: the two DWORDs fill bytes 0 to 7,
// hInstance sits at 8, each union at 16 and 24, pszTitle at 32, pfnDlgProc at 40 and lParam at 48,
// so pcRefParent sits at 64 and ends at 72, the first version's size.
struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  // Which member is meant follows PSP_DLGINDIRECT in dwFlags: a template name or id without it, a
  // dialog template in memory with it.
  union {
    LPCWSTR pszTemplate;
    const void* pResource;
  };
  // Read as a handle under PSP_USEHICON, as a name or id under PSP_USEICONID.
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
};
typedef PROPSHEETPAGEW* LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
static_assert(sizeof(PROPSHEETPAGEW) == 96, "PROPSHEETPAGEW");
static_assert(offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40 && offsetof(PROPSHEETPAGEW, lParam) == 48, "PROPSHEETPAGEW");
// The first version ends after pcRefParent.
#define PROPSHEETPAGEW_V1_SIZE 72u

typedef int (*PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);
// Fixed to 72 bytes by the asserts: nPages is a UINT at 40, and 4 bytes of padding put the
// pointer-wide union at 48, ppsp at 56 and pfnCallback at 64, the record's end.
struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  // A page index, or under PSH_USEPSTARTPAGE the title of the page to open on.
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  // Page records laid end to end under PSH_PROPSHEETPAGE, else an array of nPages page handles.
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
};
typedef PROPSHEETHEADERW* LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
static_assert(sizeof(PROPSHEETHEADERW) == 72, "PROPSHEETHEADERW");
static_assert(offsetof(PROPSHEETHEADERW, nStartPage) == 48 && offsetof(PROPSHEETHEADERW, ppsp) == 56,
              "PROPSHEETHEADERW");
// The full size: this record stops at pfnCallback, so the first version is all of it.
#define PROPSHEETHEADERW_V1_SIZE 72u

// 32 bytes: the 24-byte NMHDR (two pointer-wide fields, then the 4-byte code and its padding) and
// then lParam at 24.
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
typedef PSHNOTIFY* LPPSHNOTIFY;
static_assert(sizeof(PSHNOTIFY) == 32, "PSHNOTIFY");

#define PSP_DEFAULT 0x00000000u
#define PSP_DLGINDIRECT 0x00000001u
#define PSP_USEHICON 0x00000002u
#define PSP_USEICONID 0x00000004u
#define PSP_USETITLE 0x00000008u
#define PSP_HASHELP 0x00000020u
#define PSP_USEREFPARENT 0x00000040u
#define PSP_USECALLBACK 0x00000080u

#define PSPCB_ADDREF 0u
#define PSPCB_RELEASE 1u
#define PSPCB_CREATE 2u

#define PSH_DEFAULT 0x00000000u
#define PSH_PROPTITLE 0x00000001u
#define PSH_USEHICON 0x00000002u
#define PSH_USEICONID 0x00000004u
#define PSH_PROPSHEETPAGE 0x00000008u
#define PSH_USEPSTARTPAGE 0x00000040u
#define PSH_NOAPPLYNOW 0x00000080u
#define PSH_HASHELP 0x00000200u
#define PSH_MODELESS 0x00000400u
#define PSH_NOCONTEXTHELP 0x02000000u

// Unsigned arithmetic wraps, so the codes count down from the top of the range: PSN_APPLY is 0u -
// 202u, 0xFFFFFF36 as a 32-bit UINT.
#define PSN_FIRST (0u - 200u)
#define PSN_SETACTIVE (PSN_FIRST - 0u)
#define PSN_KILLACTIVE (PSN_FIRST - 1u)
#define PSN_APPLY (PSN_FIRST - 2u)
#define PSN_RESET (PSN_FIRST - 3u)
#define PSN_HELP (PSN_FIRST - 5u)
#define PSN_QUERYCANCEL (PSN_FIRST - 9u)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)

#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// The sheet's own controls.
#define ID_APPLY_NOW 0x3021
// The tab control's child id inside the sheet, next to ID_APPLY_NOW's 0x3021.
#define IDC_SHEET_TAB 0x3020

// A copy of dwSize bytes of the record (a larger size carries the caller's
// extra data); below PROPSHEETPAGEW_V1_SIZE: null, ERROR_INVALID_PARAMETER.
ZWINAPI HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
ZWINAPI BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPage);
// A modal sheet: 1 when an apply completed, 0 when none, -1 on error.
ZWINAPI INT_PTR PropertySheetW(LPCPROPSHEETHEADERW lppsph);

// ---- The tab control ("SysTabControl32"), as the sheet uses it ------------------------

struct TCITEMW {
  // 40 bytes: three 4-byte fields, 4 bytes of padding before pszText at 16, the two ints at 24 and
  // 28, then lParam at 32.
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
static_assert(sizeof(TCITEMW) == 40, "TCITEMW");
#define TCIF_TEXT 0x0001u
#define TCM_FIRST 0x1300u
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
// Counts down from 0u - 550u as the PSN codes do, so TCN_SELCHANGING is 0u - 552u.
#define TCN_FIRST (0u - 550u)
#define TCN_SELCHANGE (TCN_FIRST - 1u)
#define TCN_SELCHANGING (TCN_FIRST - 2u)

// ---- The common property-sheet UI (compstui.dll) -------------------------------------

typedef LONG_PTR (*PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

// The four WORDs share the first 8 bytes, so the pointer-wide members follow at 8, 16, 24, 32 and
// 40; Reason says which PROPSHEETUI_REASON_ call this is.
struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
typedef PROPSHEETUI_INFO* PPROPSHEETUI_INFO;
static_assert(sizeof(PROPSHEETUI_INFO) == 48, "PROPSHEETUI_INFO");
static_assert(offsetof(PROPSHEETUI_INFO, lParamInit) == 24 && offsetof(PROPSHEETUI_INFO, Result) == 40,
              "PROPSHEETUI_INFO");

// cbSize and Flags take 4 bytes, then 4 bytes of padding put pTitle at 8; the icon union at 32
// ends the 40 bytes.
struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
};
typedef PROPSHEETUI_INFO_HEADER* PPROPSHEETUI_INFO_HEADER;
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40, "PROPSHEETUI_INFO_HEADER");
static_assert(offsetof(PROPSHEETUI_INFO_HEADER, pTitle) == 8 && offsetof(PROPSHEETUI_INFO_HEADER, IconID) == 32,
              "PROPSHEETUI_INFO_HEADER");

// Two WORDs, padding to 8, then hSetResult at 8 and Result at 16.
struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};
typedef SETRESULT_INFO* PSETRESULT_INFO;
static_assert(sizeof(SETRESULT_INFO) == 24, "SETRESULT_INFO");
static_assert(offsetof(SETRESULT_INFO, hSetResult) == 8 && offsetof(SETRESULT_INFO, Result) == 16, "SETRESULT_INFO");

// The plug-in's entry: called with pPSUIInfo->Reason set to one of the PROPSHEETUI_REASON_ values.
typedef LONG (*PFNPROPSHEETUI)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
typedef LONG (*PFN_CommonPropertySheetUIW)(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                           LPDWORD pResult);

#define PROPSHEETUI_INFO_VERSION 0x0100
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4

#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008

// The same value as in zwin/propsheet.h, so a driver built against either header passes the same
// function number.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9

#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3
// Negative results, apart from the non-negative CPSUI_ outcomes above.
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_INVALID_PDATA (-3)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)

// ---- comctl32.dll's version ------------------------------------------------------------

struct DLLVERSIONINFO {
  // cbSize is set by the caller to the record's 20 bytes before the call.
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
static_assert(sizeof(DLLVERSIONINFO) == 20, "DLLVERSIONINFO");
typedef HRESULT (*PFN_DllGetVersion)(DLLVERSIONINFO* pdvi);
#define DLLVER_PLATFORM_NT 2

// ---- UxTheme.dll ----------------------------------------------------------------------

typedef HANDLE HTHEME;
// UxTheme calls are typed as pointers for lookup by name in the library.
typedef HRESULT (*PFN_SetWindowTheme)(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList);
typedef BOOL (*PFN_IsThemeActive)(void);
typedef HTHEME (*PFN_OpenThemeData)(HWND hwnd, LPCWSTR pszClassList);
typedef HRESULT (*PFN_CloseThemeData)(HTHEME hTheme);
typedef HRESULT (*PFN_DrawThemeBackground)(HTHEME hTheme, HDC hdc, int iPartId, int iStateId, const RECT* pRect,
                                           const RECT* pClipRect);

#ifdef __cplusplus
namespace zwin {
// The sheet calls under names of their own, for comctl32.dll's exports.
ZWIN_CXX HPROPSHEETPAGE SheetCreatePage(LPCPROPSHEETPAGEW page);
// Counterparts of DestroyPropertySheetPage and PropertySheetW, under the names comctl32.dll's
// exports take.
ZWIN_CXX BOOL SheetDestroyPage(HPROPSHEETPAGE page);
ZWIN_CXX INT_PTR SheetRun(LPCPROPSHEETHEADERW header);
}  // namespace zwin

namespace zwin::test {

// Sheets that ran, newest last: pages whose creation failed after the
// sheet opened are dropped from the tabs and counted here.
ZWIN_CXX unsigned DroppedSheetPages();
// The tab control of an open sheet and the screen rectangle of a tab.
ZWIN_CXX bool SheetTabRect(HWND sheet, int index, RECT* screen);
// SetWindowTheme calls: {window, sub-app name} as recorded.
struct ThemeCall {
  // The window passed to SetWindowTheme; the two strings hold the names it was given.
  HWND window;
  std::u16string subAppName;
  std::u16string subIdList;
};
// Returns by value: a copy of the recorded calls, not affected by later records or
// ClearThemeCalls.
ZWIN_CXX std::vector<ThemeCall> ThemeCalls();
ZWIN_CXX void RecordThemeCall(HWND window, LPCWSTR subAppName, LPCWSTR subIdList);
ZWIN_CXX void ClearThemeCalls();
// Whether themes are on (off by default: OpenThemeData answers null).
ZWIN_CXX void SetThemesActive(bool active);
// Answers the last value SetThemesActive set, false when never set.
ZWIN_CXX bool ThemesActive();

}  // namespace zwin::test
#endif
