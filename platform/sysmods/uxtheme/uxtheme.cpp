// UxTheme.dll: themes are off unless a test turns them on, so programs take
// their plain paths; SetWindowTheme calls are recorded.
#include "zwin/gdi/draw.h"
#include "zwin/sheets.h"

#define UXTHEME_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_themeToken;  // what an open theme handle points at
int g_tabToken;    // the same for the "Tab" class

// The tab control's pane colours.
constexpr COLORREF kPaneFrame = RGB(137, 140, 149);
constexpr COLORREF kPaneInside = RGB(252, 252, 252);
constexpr int kTabPane = 9;  // TABP_PANE

bool NamesTab(LPCWSTR list) {
  // ';'-separated class names, compared without case.
  static const char16_t kTab[] = u"tab";
  for (const WCHAR* p = list; *p;) {
    const WCHAR* e = p;
    while (*e && *e != u';') ++e;
    size_t n = static_cast<size_t>(e - p), i = 0;
    while (i < n && i < 3 && (p[i] | 0x20) == kTab[i]) ++i;
    if (n == 3 && i == 3) return true;
    p = *e ? e + 1 : e;
  }
  return false;
}

void Fill(HDC dc, RECT r, const RECT* clip, COLORREF colour) {
  if (clip) {
    r.left = r.left > clip->left ? r.left : clip->left;
    r.top = r.top > clip->top ? r.top : clip->top;
    r.right = r.right < clip->right ? r.right : clip->right;
    r.bottom = r.bottom < clip->bottom ? r.bottom : clip->bottom;
  }
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  DeleteObject(b);
}
}  // namespace

UXTHEME_EXPORT HRESULT SetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList) {
  if (!IsWindow(hwnd)) return E_INVALIDARG;
  zwin::test::RecordThemeCall(hwnd, pszSubAppName, pszSubIdList);
  return S_OK;
}

UXTHEME_EXPORT BOOL IsThemeActive(void) { return zwin::test::ThemesActive() ? TRUE : FALSE; }

UXTHEME_EXPORT HTHEME OpenThemeData(HWND, LPCWSTR pszClassList) {
  if (!zwin::test::ThemesActive() || !pszClassList) return nullptr;
  return NamesTab(pszClassList) ? &g_tabToken : &g_themeToken;
}

// The "Tab" pane (part 9) is drawn: a light inside in a grey frame. Other
// parts and classes leave the caller's rectangle as it was.
UXTHEME_EXPORT HRESULT DrawThemeBackground(HTHEME hTheme, HDC hdc, int iPartId, int, const RECT* pRect,
                                           const RECT* pClipRect) {
  if ((hTheme != &g_themeToken && hTheme != &g_tabToken) || !pRect) return E_INVALIDARG;
  if (hTheme != &g_tabToken || iPartId != kTabPane) return S_OK;
  RECT r = *pRect;
  Fill(hdc, r, pClipRect, kPaneFrame);
  Fill(hdc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, pClipRect, kPaneInside);
  return S_OK;
}

UXTHEME_EXPORT HRESULT CloseThemeData(HTHEME hTheme) {
  return hTheme == &g_themeToken || hTheme == &g_tabToken ? S_OK : E_INVALIDARG;
}
