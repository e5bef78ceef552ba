// The hit test that turns a click on a printer picture into a tray choice.
#include "draw/draw_services.h"
#include "settings/item_access.h"

const HotSpotRow* FindHotSpot(SettingsContext* context, RECT* out, LONG x, LONG y, const HotSpotRow* table) {
  if (!table) return nullptr;
  for (const HotSpotRow* row = table; row->selectValue; ++row) {
    if (row->conditionItem && ItemGetUi(context, row->conditionItem, nullptr) != 1) continue;
    if (row->secondItem &&
        static_cast<LONG>(ItemGetUi(context, row->secondItem, nullptr)) != row->required)
      continue;
    RECT r{row->left, row->top, row->right, row->bottom};
    for (const HotSpotShift* s = row->shifts; s && s->item; ++s) {
      if (ItemGetUi(context, s->item, nullptr) != 1) continue;
      r.left += s->dx, r.right += s->dx;
      r.top += s->dy, r.bottom += s->dy;
    }
    if (y < r.top || y >= r.bottom) continue;
    // A negative x is measured from the picture's right edge.
    bool inside = x >= 0 ? (r.left <= x && x < r.right) : (r.right <= x && x < r.left);
    if (!inside) continue;
    if (out) *out = r;
    return row;
  }
  return nullptr;
}

int IsSameWindow(void*, LONG_PTR value, HWND window) {
  return value == reinterpret_cast<LONG_PTR>(window) ? 1 : 0;
}

WORD GetCommandNotifyCode(WPARAM wParam) { return static_cast<WORD>((wParam >> 16) & 0xFFFF); }
