// The indicator icons beside disabled or locked controls: a click explains
// why the control cannot be changed.
#include "draw/draw_services.h"
#include "model/model_lookup.h"
#include "settings/context.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "subclass/subclass.h"
#include "zwin/gdi/draw.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

WNDPROC g_staticProc = nullptr;  // the "STATIC" class procedure
HWND g_focusedIcon = nullptr;    // the icon that last took the focus

// The control the icon stands beside: the one whose id the icon carries.
ControlRecord* IconControl(SettingsContext* context, HWND icon, PageRecord** pageOut) {
  PageRecord* page = PageFindByWindow(context, GetParent(icon));
  if (pageOut) *pageOut = page;
  auto* control = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(icon, GWLP_USERDATA));
  return control ? control : nullptr;
}

void Explain(SettingsContext* context, HWND icon) {
  ControlRecord* control = IconControl(context, icon, nullptr);
  if (!control) return;
  WORD id = ((control->lockBits & 1) || IsControlLocked(context, control)) ? control->lockWord : control->textIds[2];
  WCHAR text[kWorkTextChars] = {};
  DrvLoadString(context, id, text, kWorkTextChars, TRUE);
  const WCHAR* caption = PrinterNameGet(context);
  MessageBoxW(control->window ? control->window : icon, text, caption ? caption : u"", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

LRESULT IndicatorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_staticProc) {
    WNDCLASSW wc{};
    if (GetClassInfoW(nullptr, u"STATIC", &wc)) g_staticProc = wc.lpfnWndProc;
  }
  HWND parent = GetParent(window);
  auto* context = parent ? reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(parent, DWLP_USER)) : nullptr;
  ContextWorkArea* area = context ? context->workArea : nullptr;
  switch (message) {
    case WM_NCPAINT:
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      RECT r{};
      GetWindowRect(window, &r);
      POINT tl{r.left, r.top}, br{r.right, r.bottom};
      ScreenToClient(parent, &tl);
      ScreenToClient(parent, &br);
      RECT inParent{tl.x, tl.y, br.x, br.y};
      InvalidateRect(parent, &inParent, TRUE);
      if (message == WM_SETFOCUS) g_focusedIcon = window;
      break;
    }
    case WM_PAINT: {
      if (!context) break;
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(window, &ps);
      // The icon is no control of the page: the page's themed pane cannot be
      // placed under it, so its picture lies on the plain background.
      DrvDrawIllustration(context, nullptr, nullptr, window, nullptr, 7006, 0, 0);
      if (window == g_focusedIcon && GetFocus() == window) {
        RECT r{};
        GetClientRect(window, &r);
        DrawFocusRect(dc, &r);
        g_focusedIcon = nullptr;
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_NCHITTEST:
      if (area && GetCursor() != area->handCursor) {
        area->savedCursor = SetCursor(static_cast<HCURSOR>(area->handCursor));
        SetCapture(window);
      }
      return HTCLIENT;
    case WM_MOUSEMOVE: {
      RECT r{};
      GetClientRect(window, &r);
      int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
      if (x < 0 || y < 0 || x > r.right || y > r.bottom) {
        ReleaseCapture();
        break;
      }
      return 1;
    }
    case WM_SETCURSOR:
      // The hand stays while the pointer is on the icon.
      if (area && (GetCursor() == area->handCursor || GetCursor() == area->pressedHandCursor)) return 1;
      break;
    case WM_LBUTTONDOWN:
      if (area && GetCursor() == area->handCursor) SetCursor(static_cast<HCURSOR>(area->pressedHandCursor));
      break;
    case WM_LBUTTONUP:
    case WM_KEYUP:
      if (message == WM_KEYUP && wParam != VK_SPACE) break;
      if (area && GetCursor() == area->pressedHandCursor) SetCursor(static_cast<HCURSOR>(area->handCursor));
      if (context) Explain(context, window);
      break;
    default:
      break;
  }
  return g_staticProc ? CallWindowProcW(g_staticProc, window, message, wParam, lParam)
                      : DefWindowProcW(window, message, wParam, lParam);
}
