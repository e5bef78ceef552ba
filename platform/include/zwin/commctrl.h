// The common controls of the window manager beyond the tab control the
// property sheet uses: the trackbar ("msctls_trackbar32"), the tree view
// ("SysTreeView32") and the list view ("SysListView32", report style), with
// their messages and notification records in the 64-bit layout.
#pragma once

#include <cstddef>

#include "zwin/controls.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

// ---- Trackbar -------------------------------------------------------------------------

#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define TBS_HORZ 0x0000u
#define TBS_VERT 0x0002u

// These are numbered from WM_USER, so the same numbers mean other things to other window classes.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)

// WM_HSCROLL/WM_VSCROLL codes of a trackbar (the position in the high word
// for TB_THUMBTRACK and TB_THUMBPOSITION).
#define TB_LINEUP 0
// These codes match the SB_ scroll codes 0 to 8 in controls.h, so one WM_HSCROLL/WM_VSCROLL
// handler can read both.
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- Tab control (the rest is in sheets.h) ------------------------------------------

#define WC_TABCONTROLW u"SysTabControl32"
// Offsets from TCM_FIRST, which sheets.h defines.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCS_MULTILINE 0x0200u

// ---- Tree view --------------------------------------------------------------------------

#define WC_TREEVIEWW u"SysTreeView32"
// TREEITEM is only declared, so HTREEITEM is a handle that callers compare and pass but cannot
// dereference.
struct TREEITEM;
typedef TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_SHOWSELALWAYS 0x0020u

#define TVIF_TEXT 0x0001u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_CHILDREN 0x0040u
#define TVIS_SELECTED 0x0002u
#define TVIS_EXPANDED 0x0020u

// Negative numbers are cast to ULONG_PTR, so on 64-bit TVI_ROOT is 0xFFFFFFFFFFFF0000. TVI_FIRST,
// TVI_LAST and TVI_SORT end in 0001, 0002 and 0003.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

// Relation codes for the wParam of TVM_GETNEXTITEM.
#define TVGN_ROOT 0x0u
#define TVGN_NEXT 0x1u
#define TVGN_PREVIOUS 0x2u
#define TVGN_PARENT 0x3u
#define TVGN_CHILD 0x4u
#define TVGN_CARET 0x9u

// For example, TVM_INSERTITEMW is 0x1100 + 50 = 0x1132.
#define TV_FIRST 0x1100u
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)

// Pointers sit on 8-byte boundaries: four padding bytes after mask put hItem at 8, pszText lands
// at 24 and lParam at 48, for 56 bytes.
struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
static_assert(sizeof(TVITEMW) == 56, "TVITEMW");
static_assert(offsetof(TVITEMW, pszText) == 24 && offsetof(TVITEMW, lParam) == 48, "TVITEMW");

// The first 56 bytes match TVITEMW. iIntegral follows at 56 and hwnd at 64, for 80 bytes.
struct TVITEMEXW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  int iIntegral;
  UINT uStateEx;
  HWND hwnd;
  int iExpandedImage;
  int iReserved;
};
static_assert(sizeof(TVITEMEXW) == 80, "TVITEMEXW");

// item and itemex overlay at offset 16, so a caller can fill only the TVITEMW prefix. The union
// takes 80 bytes, for 96 in all.
struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  union {
    TVITEMEXW itemex;
    TVITEMW item;
  };
};
static_assert(sizeof(TVINSERTSTRUCTW) == 96 && offsetof(TVINSERTSTRUCTW, item) == 16, "TVINSERTSTRUCTW");

// Negative codes are built by unsigned wraparound: TVN_FIRST is 0xFFFFFE70 and TVN_SELCHANGEDW is
// 0xFFFFFE3D.
#define TVN_FIRST (0u - 400u)
#define TVN_SELCHANGEDW (TVN_FIRST - 51u)
#define TVC_UNKNOWN 0x0u
#define TVC_BYMOUSE 0x1u

// After the 24-byte header, action sits at 24 and four padding bytes align itemOld to 32. itemNew
// is 56 bytes later at 88, and ptDrag is at 144.
struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};
static_assert(sizeof(NMTREEVIEWW) == 152, "NMTREEVIEWW");
static_assert(offsetof(NMTREEVIEWW, itemOld) == 32 && offsetof(NMTREEVIEWW, itemNew) == 88 &&
                  offsetof(NMTREEVIEWW, ptDrag) == 144,
              "NMTREEVIEWW");

// ---- List view (report style) --------------------------------------------------------------

#define WC_LISTVIEWW u"SysListView32"
#define LVS_REPORT 0x0001u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_OWNERDRAWFIXED 0x0400u
#define LVS_NOCOLUMNHEADER 0x4000u

#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u
#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u
#define LVIR_BOUNDS 0
#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u

// For example, LVM_INSERTITEMW is 0x1000 + 77 = 0x104D.
#define LVM_FIRST 0x1000u
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)

// Padding after cx puts pszText at 16. The members end at 52, padded to 56.
struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
  int cxMin;
  int cxDefault;
  int cxIdeal;
};
static_assert(sizeof(LVCOLUMNW) == 56 && offsetof(LVCOLUMNW, pszText) == 16 && offsetof(LVCOLUMNW, iSubItem) == 28,
              "LVCOLUMNW");

// Padding puts pszText at 24 and puColumns at 64. iGroup at 80 is padded to 88.
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  PUINT puColumns;
  int* piColFmt;
  int iGroup;
};
static_assert(sizeof(LVITEMW) == 88, "LVITEMW");
static_assert(offsetof(LVITEMW, pszText) == 24 && offsetof(LVITEMW, lParam) == 40 && offsetof(LVITEMW, puColumns) == 64,
              "LVITEMW");

// The same wraparound gives LVN_ITEMCHANGED as 0xFFFFFF9B.
#define LVN_FIRST (0u - 100u)
#define LVN_ITEMCHANGED (LVN_FIRST - 1u)

// ptAction, two 4-byte ints, sits at 44 unpadded. lParam moves from 52 to 56 for alignment, for 64
// bytes.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;
static_assert(sizeof(NMLISTVIEW) == 64, "NMLISTVIEW");
static_assert(offsetof(NMLISTVIEW, iItem) == 24 && offsetof(NMLISTVIEW, ptAction) == 44 && offsetof(NMLISTVIEW, lParam) == 56,
              "NMLISTVIEW");
