// The predefined control classes of the window manager: BUTTON, EDIT,
// STATIC, LISTBOX, COMBOBOX and SCROLLBAR, with their styles, messages,
// notifications and records. Controls notify their parent with WM_COMMAND
// (or WM_NOTIFY) and have CS_DBLCLKS.
#pragma once

#include "zwin/window.h"

// ---- BUTTON ----------------------------------------------------------------

#define BS_PUSHBUTTON 0x0u
// Button types are values in the low four bits, not flags. Test (style & BS_TYPEMASK) ==
// BS_AUTOCHECKBOX, because BS_AUTOCHECKBOX (3) also contains the BS_DEFPUSHBUTTON bit (1).
#define BS_DEFPUSHBUTTON 0x1u
#define BS_CHECKBOX 0x2u
#define BS_AUTOCHECKBOX 0x3u
#define BS_RADIOBUTTON 0x4u
#define BS_3STATE 0x5u
#define BS_AUTO3STATE 0x6u
#define BS_GROUPBOX 0x7u
#define BS_AUTORADIOBUTTON 0x9u
#define BS_OWNERDRAW 0xBu
#define BS_TYPEMASK 0xFu
// BS_NOTIFY lies above BS_TYPEMASK, so it combines with any type.
#define BS_NOTIFY 0x4000u

// The button messages run from 0x00F0 to 0x00F5.
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_CLICK 0x00F5u

// Values 0 to 2 are check states. BST_PUSHED and BST_FOCUS are separate bits that can combine with
// one of them.
#define BST_UNCHECKED 0x0u
#define BST_CHECKED 0x1u
#define BST_INDETERMINATE 0x2u
#define BST_PUSHED 0x4u
#define BST_FOCUS 0x8u

// Codes carried in the high word of the WM_COMMAND wParam a button sends its parent.
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// Owner drawing.
#define ODT_MENU 1u
// ODT_ values name the kind of control being drawn. The ODA_ and ODS_ values below are bit masks
// that can combine.
#define ODT_LISTBOX 2u
#define ODT_COMBOBOX 3u
#define ODT_BUTTON 4u
#define ODT_STATIC 5u
#define ODT_LISTVIEW 102u
#define ODA_DRAWENTIRE 0x1u
#define ODA_SELECT 0x2u
#define ODA_FOCUS 0x4u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u
#define ODS_COMBOBOXEDIT 0x1000u

// ---- EDIT ---------------------------------------------------------------------

#define ES_LEFT 0x0000u
// ES_LEFT is 0, so a style without an alignment bit is left-aligned.
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_LOWERCASE 0x0010u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u

#define EM_GETSEL 0x00B0u
#define EM_SETSEL 0x00B1u
#define EM_GETLINECOUNT 0x00BAu
#define EM_LIMITTEXT 0x00C5u
// One message under two names.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5u
#define EM_SETREADONLY 0x00CFu
#define EM_SETPASSWORDCHAR 0x00CCu
#define EM_GETPASSWORDCHAR 0x00D2u
#define EM_REPLACESEL 0x00C2u
#define EM_GETMODIFY 0x00B8u
#define EM_SETMODIFY 0x00B9u

// EN_MAXTEXT is 0x0501, not a multiple of 0x0100 like the others.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// ---- STATIC ---------------------------------------------------------------------

#define SS_LEFT 0x0u
// Static types fill the low five bits under SS_TYPEMASK 0x1F, so SS_ETCHEDHORZ (0x10) is a type
// value, not a flag. SS_NOPREFIX and the styles above it are flags outside the mask.
#define SS_CENTER 0x1u
#define SS_RIGHT 0x2u
#define SS_ICON 0x3u
#define SS_BLACKRECT 0x4u
#define SS_OWNERDRAW 0xDu
#define SS_BITMAP 0xEu
#define SS_ETCHEDHORZ 0x10u
#define SS_TYPEMASK 0x1Fu
#define SS_NOPREFIX 0x80u
#define SS_NOTIFY 0x100u
#define SS_SUNKEN 0x1000u

#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#define STM_SETIMAGE 0x0172u
#define STM_GETIMAGE 0x0173u
// These tell which kind of handle STM_SETIMAGE and STM_GETIMAGE carry.
#define IMAGE_BITMAP 0u
#define IMAGE_ICON 1u

#define STN_CLICKED 0
#define STN_DBLCLK 1

// ---- LISTBOX ----------------------------------------------------------------------

#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOREDRAW 0x0004u
#define LBS_MULTIPLESEL 0x0008u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_OWNERDRAWVARIABLE 0x0020u
#define LBS_HASSTRINGS 0x0040u
#define LBS_USETABSTOPS 0x0080u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#define LBS_MULTICOLUMN 0x0200u
#define LBS_WANTKEYBOARDINPUT 0x0400u
#define LBS_EXTENDEDSEL 0x0800u
#define LBS_DISABLENOSCROLL 0x1000u

// Messages run from 0x0180 to 0x01A9 but are not listed in numeric order: LB_SETTOPINDEX (0x0197)
// follows LB_SETITEMDATA (0x019A).
#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_RESETCONTENT 0x0184u
#define LB_SETSEL 0x0185u
#define LB_SETCURSEL 0x0186u
#define LB_GETSEL 0x0187u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_SELECTSTRING 0x018Cu
#define LB_GETTOPINDEX 0x018Eu
#define LB_FINDSTRING 0x018Fu
#define LB_GETSELCOUNT 0x0190u
#define LB_GETSELITEMS 0x0191u
#define LB_GETITEMRECT 0x0198u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_SETTOPINDEX 0x0197u
#define LB_SETCOLUMNWIDTH 0x0195u
#define LB_SETITEMHEIGHT 0x01A0u
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_ITEMFROMPOINT 0x01A9u

// LB_ERR and LB_ERRSPACE are negative, so a returned value must be compared as signed.
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// LBN_ERRSPACE is negative and shares its value with LB_ERRSPACE.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---- COMBOBOX ----------------------------------------------------------------------

#define CBS_SIMPLE 0x0001u
// Combo box types use the low two bits. CBS_DROPDOWNLIST (3) is CBS_SIMPLE | CBS_DROPDOWN, so
// testing the CBS_DROPDOWN bit alone also matches a drop-down list.
#define CBS_DROPDOWN 0x0002u
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_OWNERDRAWFIXED 0x0010u
#define CBS_OWNERDRAWVARIABLE 0x0020u
#define CBS_AUTOHSCROLL 0x0040u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u

#define CB_GETEDITSEL 0x0140u
#define CB_LIMITTEXT 0x0141u
#define CB_ADDSTRING 0x0143u
#define CB_DELETESTRING 0x0144u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
#define CB_FINDSTRING 0x014Cu
#define CB_SELECTSTRING 0x014Du
#define CB_SETCURSEL 0x014Eu
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETITEMDATA 0x0150u
#define CB_SETITEMDATA 0x0151u
#define CB_GETDROPPEDCONTROLRECT 0x0152u
#define CB_SETITEMHEIGHT 0x0153u
#define CB_GETITEMHEIGHT 0x0154u
#define CB_GETDROPPEDSTATE 0x0157u
#define CB_FINDSTRINGEXACT 0x0158u
#define CB_GETTOPINDEX 0x015Bu

// These results are negative like the LB_ ones, so compare them as signed.
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---- SCROLLBAR -----------------------------------------------------------------------

#define SBS_HORZ 0x0u
// SBS_HORZ is 0, so a scroll bar without SBS_VERT is horizontal.
#define SBS_VERT 0x1u

// SB_CTL addresses a scroll bar control itself rather than one of a window's own bars.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2

// Horizontal and vertical names share each value, so one handler serves both orientations.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_ENABLE_ARROWS 0x00E4u
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu

// ESB_DISABLE_BOTH equals ESB_DISABLE_LTUP | ESB_DISABLE_RTDN.
#define ESB_ENABLE_BOTH 0x0000u
#define ESB_DISABLE_LTUP 0x0001u
#define ESB_DISABLE_RTDN 0x0002u
#define ESB_DISABLE_BOTH 0x0003u

#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
// 0x1 | 0x2 | 0x4 | 0x10 = 0x17, which leaves out SIF_DISABLENOSCROLL (0x8).
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

// Seven 4-byte fields with no pointers make 28 bytes on any word size.
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
static_assert(sizeof(SCROLLINFO) == 28);

ZWINAPI BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);
ZWINAPI int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
ZWINAPI int GetScrollPos(HWND hWnd, int nBar);
ZWINAPI BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
ZWINAPI BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
