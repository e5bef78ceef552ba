// Window classes: the predefined control classes (registered once, global)
// and the classes a module registers with RegisterClassExW.
#include <cstring>

#include "window/wm.h"
#include "zwin/text.h"

namespace zwin_internal {
namespace {

std::vector<WindowClass*>& Classes() {
  // Never freed: records stay reachable until the process ends.
  static auto* classes = new std::vector<WindowClass*>;
  return *classes;
}

// One counter serves predefined and registered classes. It only grows, so atoms of unregistered
// classes are not handed out again. The predefined classes take 0xC000 to 0xC00A, so the first
// registered class gets 0xC00B.
ATOM g_nextAtom = 0xC000;

// Class names compare without regard to case.
bool SameName(const std::u16string& a, LPCWSTR b) { return lstrcmpiW(a.c_str(), b) == 0; }

void AddPredefined(const char16_t* name, WNDPROC proc, UINT style, int wndExtra) {
  auto* c = new WindowClass;
  c->name = name;
  c->proc = proc;
  // Predefined classes are always global and use the arrow cursor.
  c->style = style | CS_GLOBALCLASS;
  c->wndExtra = wndExtra;
  c->predefined = true;
  c->atom = g_nextAtom++;
  c->cursor = LoadCursorW(nullptr, IDC_ARROW);
  Classes().push_back(c);
}

}  // namespace

void RegisterPredefinedClasses() {
  static std::once_flag once;
  // call_once fills the list exactly once even if several threads arrive together. Each lookup and
  // registration calls this before reading the list.
  std::call_once(once, [] {
    std::lock_guard<std::recursive_mutex> lock(WmLock());
    AddPredefined(u"#32769", DefWindowProcW, 0, 0);  // the desktop
    AddPredefined(u"#32770", DialogProcedure, CS_DBLCLKS, DLGWINDOWEXTRA);
    AddPredefined(u"BUTTON", ButtonProc, CS_DBLCLKS, 0);
    AddPredefined(u"EDIT", EditProc, CS_DBLCLKS, 0);
    AddPredefined(u"STATIC", StaticProc, CS_DBLCLKS, 0);
    AddPredefined(u"LISTBOX", ListBoxProc, CS_DBLCLKS, 0);
    AddPredefined(u"COMBOBOX", ComboBoxProc, CS_DBLCLKS, 0);
    AddPredefined(u"SCROLLBAR", ScrollBarProc, CS_DBLCLKS, 0);
    AddPredefined(u"Shell_TrayWnd", DefWindowProcW, 0, 0);
    AddPredefined(u"#32768", MenuWindowProc, 0, 0);  // popup menus
    AddPredefined(u"SysTabControl32", TabControlProc, CS_DBLCLKS, 0);
  });
}

const WindowClass* FindClass(LPCWSTR name, HINSTANCE instance) {
  RegisterPredefinedClasses();
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  const WindowClass* shared = nullptr;
  for (const WindowClass* c : Classes()) {
    // name may be an atom packed into the pointer, as IS_INTRESOURCE tests.
    bool match = IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))
                                      : SameName(c->name, name);
    if (!match) continue;
    // A module's own class first; then the predefined and global ones.
    if (instance && !c->predefined && c->instance == instance) return c;
    if (!shared && (c->predefined || (c->style & CS_GLOBALCLASS) || c->instance == instance)) shared = c;
  }
  return shared;
}

// An exact, case-sensitive name match against predefined classes only, so a module class of the
// same name never counts.
bool ClassIs(const Window* w, const char16_t* name) { return w && w->cls && w->cls->predefined && w->cls->name == name; }

}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI ATOM RegisterClassExW(const WNDCLASSEXW* lpwcx) {
  RegisterPredefinedClasses();
  // Atom names are refused, as are negative extra sizes and more than 40000 window extra bytes.
  if (!lpwcx || lpwcx->cbSize != sizeof(WNDCLASSEXW) || !lpwcx->lpszClassName || IS_INTRESOURCE(lpwcx->lpszClassName) ||
      !lpwcx->lpfnWndProc || lpwcx->cbWndExtra < 0 || lpwcx->cbClsExtra < 0 || lpwcx->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  for (const WindowClass* c : Classes())
    if (!c->predefined && SameName(c->name, lpwcx->lpszClassName) && c->instance == lpwcx->hInstance) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  // The menu name and small icon are not kept, and GetClassInfoExW reports both as null.
  auto* c = new WindowClass;
  c->name = lpwcx->lpszClassName;
  c->style = lpwcx->style;
  c->proc = lpwcx->lpfnWndProc;
  c->clsExtra = lpwcx->cbClsExtra;
  c->wndExtra = lpwcx->cbWndExtra;
  c->instance = lpwcx->hInstance;
  c->icon = lpwcx->hIcon;
  c->cursor = lpwcx->hCursor;
  c->background = lpwcx->hbrBackground;
  c->atom = g_nextAtom++;
  Classes().push_back(c);
  return c->atom;
}

ZWINAPI ATOM RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (!lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Fields follow WNDCLASSEXW's declared order, with hIconSm null.
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), lpWndClass->style, lpWndClass->lpfnWndProc, lpWndClass->cbClsExtra,
                 lpWndClass->cbWndExtra, lpWndClass->hInstance, lpWndClass->hIcon, lpWndClass->hCursor,
                 lpWndClass->hbrBackground, lpWndClass->lpszMenuName, lpWndClass->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

ZWINAPI BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  RegisterPredefinedClasses();
  std::lock_guard<std::recursive_mutex> lock(WmLock());
  auto& classes = Classes();
  for (size_t i = 0; i < classes.size(); ++i) {
    WindowClass* c = classes[i];
    // Predefined classes and those of other instances never match, and a null name matches
    // nothing.
    if (c->predefined || c->instance != hInstance || !lpClassName) continue;
    bool match = IS_INTRESOURCE(lpClassName) ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(lpClassName))
                                             : SameName(c->name, lpClassName);
    if (!match) continue;
    // Only top-level windows are checked for use of the class.
    for (Window* t : TopLevelWindows())
      if (t->cls == c) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
      }
    classes.erase(classes.begin() + static_cast<long>(i));
    // The record stays: windows made from it keep a valid class pointer.
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

ZWINAPI BOOL GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, WNDCLASSEXW* lpwcx) {
  // The class lookup comes first, so a missing class reports ERROR_CLASS_DOES_NOT_EXIST even when
  // lpwcx is null.
  const WindowClass* c = FindClass(lpszClass, hInstance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (!lpwcx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // CS_GLOBALCLASS is removed only for predefined classes, where AddPredefined added it.
  lpwcx->style = c->style & ~static_cast<UINT>(c->predefined ? CS_GLOBALCLASS : 0);
  lpwcx->lpfnWndProc = c->proc;
  lpwcx->cbClsExtra = c->clsExtra;
  lpwcx->cbWndExtra = c->wndExtra;
  // Instance and class name echo the caller's arguments, the name possibly as an atom; cbSize is
  // left as given.
  lpwcx->hInstance = hInstance;
  lpwcx->hIcon = c->icon;
  lpwcx->hCursor = c->cursor;
  lpwcx->hbrBackground = c->background;
  lpwcx->lpszMenuName = nullptr;
  lpwcx->lpszClassName = lpszClass;
  lpwcx->hIconSm = nullptr;
  // The atom doubles as the nonzero success value.
  return c->atom;
}

ZWINAPI BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, WNDCLASSW* lpWndClass) {
  WNDCLASSEXW ex{};
  ex.cbSize = sizeof ex;
  if (!lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL r = GetClassInfoExW(hInstance, lpClassName, &ex);
  if (!r) return FALSE;
  *lpWndClass = WNDCLASSW{ex.style,   ex.lpfnWndProc, ex.cbClsExtra,     ex.cbWndExtra,   ex.hInstance,
                          ex.hIcon,   ex.hCursor,     ex.hbrBackground,  ex.lpszMenuName, ex.lpszClassName};
  return r;
}
