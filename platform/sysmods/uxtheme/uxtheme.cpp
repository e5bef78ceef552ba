// UxTheme.dll: themes are off unless a test turns them on, so programs take
// their plain paths; SetWindowTheme calls are recorded.
#include "zwin/sheets.h"

#define UXTHEME_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_themeToken;  // what an open theme handle points at
}  // namespace

UXTHEME_EXPORT HRESULT SetWindowTheme(HWND hwnd, LPCWSTR pszSubAppName, LPCWSTR pszSubIdList) {
  if (!IsWindow(hwnd)) return E_INVALIDARG;
  zwin::test::RecordThemeCall(hwnd, pszSubAppName, pszSubIdList);
  return S_OK;
}

UXTHEME_EXPORT BOOL IsThemeActive(void) { return zwin::test::ThemesActive() ? TRUE : FALSE; }

UXTHEME_EXPORT HTHEME OpenThemeData(HWND, LPCWSTR pszClassList) {
  if (!zwin::test::ThemesActive() || !pszClassList) return nullptr;
  return &g_themeToken;
}

// Themed backgrounds are not drawn: the caller's rectangle stays as it was.
UXTHEME_EXPORT HRESULT DrawThemeBackground(HTHEME hTheme, HDC, int, int, const RECT* pRect, const RECT*) {
  if (hTheme != &g_themeToken || !pRect) return E_INVALIDARG;
  return S_OK;
}

UXTHEME_EXPORT HRESULT CloseThemeData(HTHEME hTheme) { return hTheme == &g_themeToken ? S_OK : E_INVALIDARG; }
