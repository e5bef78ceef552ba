// compstui.dll: the common property-sheet UI's provider protocol. Each
// provider (the caller's, and those it nests) has one PROPSHEETUI_INFO kept
// from call to call: INIT, the pages it adds, GET_INFO_HEADER of the first,
// the sheet, then DESTROY for every provider whose INIT ran, nested ones
// first. Only ready-made pages are shown; the common UI's own item pages
// are not kept.
#include <memory>
#include <vector>

#include "zwin/kernel.h"
#include "zwin/sheets.h"

#define COMPSTUI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Provider {
  PFNPROPSHEETUI fn = nullptr;
  PROPSHEETUI_INFO info{};
  Provider* parent = nullptr;
  bool initialised = false;
};

struct Session {
  std::vector<std::unique_ptr<Provider>> providers;  // creation order
  std::vector<HPROPSHEETPAGE> pages;
};

// Sessions running on this thread, innermost last (a page may open
// another). Plain thread data, so the module stays unloadable.
constexpr int kMaxDepth = 16;
thread_local Session* t_sessions[kMaxDepth];
thread_local int t_depth = 0;

Provider* FindProvider(HANDLE h) {
  for (int i = 0; i < t_depth; ++i)
    for (auto& p : t_sessions[i]->providers)
      if (p.get() == h) return p.get();
  return nullptr;
}

Session* SessionOf(const Provider* provider) {
  for (int i = 0; i < t_depth; ++i)
    for (auto& p : t_sessions[i]->providers)
      if (p.get() == provider) return t_sessions[i];
  return nullptr;
}

LONG_PTR ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

LONG Call(Provider* p, WORD reason, LPARAM lParam) {
  p->info.Reason = reason;
  return p->fn(&p->info, lParam);
}

Provider* AddProvider(Session* s, Provider* parent, PFNPROPSHEETUI fn, LPARAM lParam) {
  auto owned = std::make_unique<Provider>();
  Provider* p = owned.get();
  p->fn = fn;
  p->parent = parent;
  p->info.cbSize = sizeof(PROPSHEETUI_INFO);
  p->info.Version = PROPSHEETUI_INFO_VERSION;
  p->info.hComPropSheet = p;
  p->info.pfnComPropSheet = ComPropSheet;
  p->info.lParamInit = lParam;
  s->providers.push_back(std::move(owned));
  p->initialised = true;
  return p;
}

LONG_PTR ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  Provider* p = FindProvider(hComPropSheet);
  Session* s = SessionOf(p);
  if (!p || !s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
      if (!page) return 0;
      s->pages.push_back(page);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE page = zwin::SheetCreatePage(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
      if (!page) return 0;
      s->pages.push_back(page);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      auto fn = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
      if (!fn) return 0;
      Provider* child = AddProvider(s, p, fn, lParam2);
      if (Call(child, PROPSHEETUI_REASON_INIT, lParam2) <= 0) return 0;  // DESTROY comes at the end
      return reinterpret_cast<LONG_PTR>(child);
    }
    case CPSFUNC_GET_PAGECOUNT:
      return static_cast<LONG_PTR>(s->pages.size());
    case CPSFUNC_SET_RESULT: {
      // Page 0 names the caller's own group; its parent hears of it.
      HANDLE group = lParam1 ? reinterpret_cast<HANDLE>(lParam1) : hComPropSheet;
      if (p->parent) {
        SETRESULT_INFO info{};
        info.cbSize = sizeof info;
        info.hSetResult = group;
        info.Result = lParam2;
        Call(p->parent, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info));
      }
      return 1;
    }
    default:
      SetLastError(ERROR_NOT_SUPPORTED);
      return 0;
  }
}

}  // namespace

COMPSTUI_EXPORT LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                            LPDWORD pResult) {
  if (!pfnPropSheetUI) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  if (t_depth >= kMaxDepth) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ERR_CPSUI_GETLASTERROR;
  }
  Session session;
  t_sessions[t_depth++] = &session;
  Provider* top = AddProvider(&session, nullptr, pfnPropSheetUI, lParam);
  LONG answer = CPSUI_CANCEL;
  bool ok = false;
  if (Call(top, PROPSHEETUI_REASON_INIT, lParam) > 0) {
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.hWndParent = hWndOwner;
    Call(top, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));
    if (session.pages.empty()) {
      answer = ERR_CPSUI_NO_PROPSHEETPAGE;
    } else {
      PROPSHEETHEADERW sheet{};
      sheet.dwSize = sizeof sheet;
      sheet.dwFlags = ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
                      ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0);
      sheet.hwndParent = header.hWndParent ? header.hWndParent : hWndOwner;
      sheet.hInstance = header.hInst;
      sheet.pszCaption = header.pTitle;
      sheet.nPages = static_cast<UINT>(session.pages.size());
      sheet.phpage = session.pages.data();
      INT_PTR r = zwin::SheetRun(&sheet);  // the sheet frees the pages
      session.pages.clear();
      ok = r > 0;
      answer = r < 0 ? ERR_CPSUI_GETLASTERROR : ok ? CPSUI_OK : CPSUI_CANCEL;
    }
  }
  for (HPROPSHEETPAGE page : session.pages) zwin::SheetDestroyPage(page);
  // DESTROY: nested providers first, then the caller's (a failed INIT too).
  for (size_t i = session.providers.size(); i-- > 0;) {
    Provider* p = session.providers[i].get();
    if (p->initialised) Call(p, PROPSHEETUI_REASON_DESTROY, ok ? 1 : 0);
  }
  if (pResult) *pResult = static_cast<DWORD>(top->info.Result);
  --t_depth;
  return answer;
}
