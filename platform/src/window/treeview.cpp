// Tree views ("SysTreeView32"): items under items, named by numbered
// handles (a deleted item's handle names nothing, never freed memory). A
// click on an item selects it and sends TVN_SELCHANGEDW; TVM_SELECTITEM
// selects and notifies with TVC_UNKNOWN.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "window/wm.h"
#include "zwin/commctrl.h"
#include "zwin/text.h"

namespace zwin_internal {
namespace {

// Used only to map a click's y coordinate to a row.
constexpr LONG kRowHeight = 16;

struct Node {
  std::u16string text;
  LPARAM param = 0;
  // Top-level items have parent 0; children are kept in display order.
  ULONG_PTR parent = 0;  // 0: the root
  std::vector<ULONG_PTR> children;
};

struct TreeState : ControlState {
  // Items are keyed by the numbers used as their handles. next starts at 1 and only increases, so
  // a number is never given out twice. caret is the selected item, or 0 for none.
  std::map<ULONG_PTR, Node> nodes;
  std::vector<ULONG_PTR> roots;
  ULONG_PTR next = 1;
  ULONG_PTR caret = 0;
};

// An item handle is just its number cast to a pointer, so handles are compared as numbers, never
// dereferenced.
ULONG_PTR IdOf(HTREEITEM item) { return reinterpret_cast<ULONG_PTR>(item); }
HTREEITEM ItemOf(ULONG_PTR id) { return reinterpret_cast<HTREEITEM>(id); }

Node* Find(TreeState* s, ULONG_PTR id) {
  auto it = s->nodes.find(id);
  return it == s->nodes.end() ? nullptr : &it->second;
}

std::vector<ULONG_PTR>& ListOf(TreeState* s, ULONG_PTR parent) {
  // With a nonzero parent this returns that item's children list, using the map's operator[].
  return parent ? s->nodes[parent].children : s->roots;
}

// Removes the item and all its descendants from the map, depth first, and clears caret if it
// pointed at any of them. The caller must unlink the item from its parent's list.
void Erase(TreeState* s, ULONG_PTR id) {
  Node* n = Find(s, id);
  if (!n) return;
  std::vector<ULONG_PTR> children = n->children;
  for (ULONG_PTR c : children) Erase(s, c);
  if (s->caret == id) s->caret = 0;
  s->nodes.erase(id);
}

// Items in display order (everything shown expanded here).
void Walk(TreeState* s, const std::vector<ULONG_PTR>& list, int depth, std::vector<std::pair<ULONG_PTR, int>>* out) {
  for (ULONG_PTR id : list) {
    out->push_back({id, depth});
    Walk(s, s->nodes[id].children, depth + 1, out);
  }
}

void Fill(const TreeState* s, ULONG_PTR id, const Node& n, TVITEMW* item) {
  // Text is truncated to cchTextMax - 1 characters and always terminated. Example: "Hello" with
  // cchTextMax 4 gives "Hel".
  if (item->mask & TVIF_TEXT && item->pszText && item->cchTextMax > 0) {
    size_t k = std::min(n.text.size(), static_cast<size_t>(item->cchTextMax - 1));
    n.text.copy(item->pszText, k);
    item->pszText[k] = 0;
  }
  if (item->mask & TVIF_PARAM) item->lParam = n.param;
  // Every item reports TVIS_EXPANDED; only the caret item adds TVIS_SELECTED.
  if (item->mask & TVIF_STATE) item->state = (s->caret == id ? TVIS_SELECTED : 0) | TVIS_EXPANDED;
  if (item->mask & TVIF_CHILDREN) item->cChildren = n.children.empty() ? 0 : 1;
}

void Select(Window* w, TreeState* s, ULONG_PTR id, UINT action) {
  // Selecting the current caret does nothing and sends no notification.
  if (id == s->caret) return;
  ULONG_PTR old = s->caret;
  s->caret = id;
  InvalidateRect(w->handle, nullptr, TRUE);
  if (!w->parent) return;
  NMTREEVIEWW nm{};
  nm.hdr = NMHDR{w->handle, static_cast<UINT_PTR>(w->id), TVN_SELCHANGEDW};
  nm.action = action;
  nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  nm.itemOld.hItem = ItemOf(old);
  nm.itemNew.hItem = ItemOf(id);
  // Both sides are filled only if the item exists, so selecting from or to nothing (id 0) leaves
  // that side with just its handle.
  if (Node* n = Find(s, old)) Fill(s, old, *n, &nm.itemOld);
  if (Node* n = Find(s, id)) Fill(s, id, *n, &nm.itemNew);
  Send(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&nm));
}

}  // namespace

LRESULT TreeViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowRecord(h);
  if (!w) return 0;
  auto* s = StateOf<TreeState>(w);
  if (!s && msg != WM_CREATE) return DefaultProcedure(w, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      w->control = new TreeState;
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case TVM_INSERTITEMW: {
      auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lp);
      if (!ins) return 0;
      // TVI_ROOT or a null parent inserts at the top level; an unknown parent fails with 0.
      ULONG_PTR parent = ins->hParent == TVI_ROOT || !ins->hParent ? 0 : IdOf(ins->hParent);
      if (parent && !Find(s, parent)) return 0;
      ULONG_PTR id = s->next++;
      Node n;
      n.parent = parent;
      if (ins->item.mask & TVIF_TEXT && ins->item.pszText) n.text = ins->item.pszText;
      if (ins->item.mask & TVIF_PARAM) n.param = ins->item.lParam;
      std::vector<ULONG_PTR>& list = ListOf(s, parent);
      auto at = list.end();
      // TVI_FIRST puts the item at the front. TVI_SORT puts it before the first sibling whose text
      // compares greater, ignoring case, so equal texts go after existing ones. A named sibling
      // puts it just after that sibling. TVI_LAST, or a sibling not in this list, appends.
      if (ins->hInsertAfter == TVI_FIRST) {
        at = list.begin();
      } else if (ins->hInsertAfter == TVI_SORT) {
        at = std::find_if(list.begin(), list.end(), [&](ULONG_PTR o) { return lstrcmpiW(s->nodes[o].text.c_str(), n.text.c_str()) > 0; });
      } else if (ins->hInsertAfter != TVI_LAST) {
        auto after = std::find(list.begin(), list.end(), IdOf(ins->hInsertAfter));
        if (after != list.end()) at = after + 1;
      }
      list.insert(at, id);
      s->nodes.emplace(id, std::move(n));
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(id);
    }
    case TVM_DELETEITEM: {
      HTREEITEM item = reinterpret_cast<HTREEITEM>(lp);
      // Deleting the root clears everything but keeps next, so handles from before the clear still
      // name nothing.
      if (item == TVI_ROOT || !item) {
        s->nodes.clear();
        s->roots.clear();
        s->caret = 0;
      } else {
        Node* n = Find(s, IdOf(item));
        if (!n) return FALSE;
        std::vector<ULONG_PTR>& list = ListOf(s, n->parent);
        // Unlinking comes before Erase, while n still points at a live node.
        list.erase(std::find(list.begin(), list.end(), IdOf(item)));
        Erase(s, IdOf(item));
      }
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(s->nodes.size());
    case TVM_GETNEXTITEM: {
      HTREEITEM item = reinterpret_cast<HTREEITEM>(lp);
      Node* n = Find(s, IdOf(item));
      switch (wp) {
        case TVGN_ROOT:
          return s->roots.empty() ? 0 : static_cast<LRESULT>(s->roots.front());
        case TVGN_CARET:
          return static_cast<LRESULT>(s->caret);
        case TVGN_PARENT:
          return n ? static_cast<LRESULT>(n->parent) : 0;
        case TVGN_CHILD: {
          const std::vector<ULONG_PTR>& list = item == TVI_ROOT || !item ? s->roots : (n ? n->children : s->roots);
          // TVGN_CHILD of TVI_ROOT or null gives the first top-level item; an unknown item gives
          // 0.
          if (!n && item && item != TVI_ROOT) return 0;
          return list.empty() ? 0 : static_cast<LRESULT>(list.front());
        }
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
          if (!n) return 0;
          std::vector<ULONG_PTR>& list = ListOf(s, n->parent);
          auto it = std::find(list.begin(), list.end(), IdOf(item));
          // Siblings are looked up in the parent's list; 0 means the item is the last (TVGN_NEXT)
          // or the first (TVGN_PREVIOUS).
          if (wp == TVGN_NEXT) return it + 1 == list.end() ? 0 : static_cast<LRESULT>(*(it + 1));
          return it == list.begin() ? 0 : static_cast<LRESULT>(*(it - 1));
        }
        default:
          return 0;
      }
    }
    case TVM_SELECTITEM: {
      if (wp != TVGN_CARET) return FALSE;
      ULONG_PTR id = IdOf(reinterpret_cast<HTREEITEM>(lp));
      // Only TVGN_CARET is supported. A null handle clears the selection, while an unknown handle
      // fails.
      if (id && !Find(s, id)) return FALSE;
      Select(w, s, id, TVC_UNKNOWN);
      return TRUE;
    }
    case TVM_GETITEMW: {
      auto* item = reinterpret_cast<TVITEMW*>(lp);
      if (!item) return FALSE;
      Node* n = Find(s, IdOf(item->hItem));
      if (!n) return FALSE;
      Fill(s, IdOf(item->hItem), *n, item);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (w->style & WS_TABSTOP) SetFocus(h);
      if (w->dead) return 0;
      std::vector<std::pair<ULONG_PTR, int>> rows;
      Walk(s, s->roots, 0, &rows);
      LONG y = static_cast<SHORT>(HIWORD(lp));
      // Rows are kRowHeight tall in preorder with no scrolling. y 40 gives row 2, the third item;
      // a negative y or a row past the last item selects nothing.
      size_t row = static_cast<size_t>(std::max<LONG>(0, y) / kRowHeight);
      if (y >= 0 && row < rows.size()) Select(w, s, rows[row].first, TVC_BYMOUSE);
      return 0;
    }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
}

}  // namespace zwin_internal
