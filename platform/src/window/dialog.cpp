// Dialogs: DLGTEMPLATEEX templates read with bounds checks, creation in the
// dialog manager's order, the dialog procedure's answers, the modal loop
// and keyboard navigation. Dialog base units are fixed at 6 x 13 pixels.
#include <algorithm>
#include <cstring>
#include <map>

#include "gdi/user_objects.h"
#include "window/wm.h"
#include "zwin/kernel.h"
#include "zwin/resource.h"

namespace zwin_internal {
namespace {

// Builds dialogs from DLGTEMPLATEEX data and runs them. ParseTemplate reads the header and items
// through Reader, whose ok flag turns any read past the end into failure; CreateFromTemplate then
// makes the dialog window hidden, sets its font, creates one child per item in template order,
// sends WM_INITDIALOG and shows it. RunModal disables the owner, creates the dialog and pumps
// messages through IsDialogMessageW until EndDialog marks the ModalEnd registered in ModalEnds,
// then destroys the dialog and re-enables the owner. DefDlgProcW asks the application's dialog
// procedure first and falls back to dialog and window defaults.
constexpr int kBaseX = 6;
// Template units become pixels as x*6/4 and y*13/8; e.g. a 100 x 40 unit box is 150 x 65 pixels.
constexpr int kBaseY = 13;

// ---- Template reader ----------------------------------------------------------

struct Reader {
  const BYTE* p;
  // Number of bytes readable from p.
  size_t size;
  size_t at = 0;
  // Cleared by a read that would pass the end; callers check it after a batch of reads rather than
  // after each one.
  bool ok = true;

  WORD Word() {
    // An out-of-range read leaves at unchanged and yields 0.
    if (at + 2 > size) return ok = false, 0;
    WORD v;
    std::memcpy(&v, p + at, 2);
    at += 2;
    return v;
  }
  DWORD Dword() {
    if (at + 4 > size) return ok = false, 0;
    DWORD v;
    std::memcpy(&v, p + at, 4);
    at += 4;
    return v;
  }
  SHORT Short() { return static_cast<SHORT>(Word()); }
  BYTE Byte() {
    if (at + 1 > size) return ok = false, 0;
    return p[at++];
  }
  // Rounds up to a multiple of 4 from the template start, e.g. 13 becomes 16 and 16 stays; it does
  // not check size, so the next read does.
  void Align4() { at = (at + 3) & ~static_cast<size_t>(3); }
  // Reads 16-bit units up to a zero terminator, which is consumed; truncated text stops at the end
  // with ok false.
  std::u16string Text() {
    std::u16string s;
    for (;;) {
      WORD c = Word();
      if (!ok || c == 0) return s;
      s += static_cast<char16_t>(c);
    }
  }
  // sz_Or_Ord: 0 none, 0xFFFF then an ordinal, else a text.
  void NameOrOrd(std::u16string* text, WORD* ord) {
    text->clear();
    *ord = 0;
    if (at + 2 > size) {
      ok = false;
      return;
    }
    // The first word is peeked without advancing, so a text name is read from its first character.
    WORD first;
    std::memcpy(&first, p + at, 2);
    if (first == 0) {
      at += 2;
    } else if (first == 0xFFFF) {
      at += 2;
      *ord = Word();
    } else {
      *text = Text();
    }
  }
};

// One control as read from the template; the ord fields are nonzero only when the name was an
// ordinal, and extra points into the caller's template buffer.
struct ItemTemplate {
  DWORD helpId, exStyle, style;
  SHORT x, y, cx, cy;
  DWORD id;
  std::u16string cls;
  WORD clsOrd;
  std::u16string title;
  WORD titleOrd;
  const BYTE* extra;
  WORD extraSize;
};

struct DialogTemplate {
  DWORD helpId, exStyle, style;
  SHORT x, y, cx, cy;
  std::u16string menu, cls, title, face;
  WORD menuOrd, clsOrd;
  WORD pointSize = 0, weight = 0;
  BYTE italic = 0, charset = 0;
  std::vector<ItemTemplate> items;
};

bool ParseTemplate(const BYTE* p, size_t size, DialogTemplate* t) {
  Reader r{p, size};
  // A DLGTEMPLATEEX starts with version 1 and signature 0xFFFF; anything else is refused.
  if (r.Word() != 1 || r.Word() != 0xFFFF) return false;  // only DLGTEMPLATEEX
  t->helpId = r.Dword();
  t->exStyle = r.Dword();
  t->style = r.Dword();
  WORD count = r.Word();
  t->x = r.Short();
  t->y = r.Short();
  t->cx = r.Short();
  t->cy = r.Short();
  r.NameOrOrd(&t->menu, &t->menuOrd);
  r.NameOrOrd(&t->cls, &t->clsOrd);
  t->title = r.Text();
  // The font block is present only with one of these styles; otherwise its fields stay 0 and face
  // stays empty.
  if (t->style & (DS_SETFONT | DS_FIXEDSYS)) {
    t->pointSize = r.Word();
    t->weight = r.Word();
    t->italic = r.Byte();
    t->charset = r.Byte();
    t->face = r.Text();
  }
  // Header errors are caught here before any item is read.
  if (!r.ok) return false;
  for (WORD i = 0; i < count; ++i) {
    // Each item starts on a 4-byte boundary.
    r.Align4();
    ItemTemplate it{};
    it.helpId = r.Dword();
    it.exStyle = r.Dword();
    it.style = r.Dword();
    it.x = r.Short();
    it.y = r.Short();
    it.cx = r.Short();
    it.cy = r.Short();
    it.id = r.Dword();
    r.NameOrOrd(&it.cls, &it.clsOrd);
    r.NameOrOrd(&it.title, &it.titleOrd);
    it.extraSize = r.Word();
    // The extra creation data must lie wholly inside the buffer; extra then points into the
    // template, which must stay alive while CreateFromTemplate uses it.
    if (!r.ok || r.at + it.extraSize > size) return false;
    it.extra = it.extraSize ? p + r.at : nullptr;
    r.at += it.extraSize;
    t->items.push_back(std::move(it));
  }
  return r.ok;
}

// Maps the predefined control ordinals to class names; any other ordinal gives null, which
// CreateFromTemplate treats as an unknown class.
const char16_t* ClassOfOrdinal(WORD ord) {
  switch (ord) {
    case 0x80:
      return u"BUTTON";
    case 0x81:
      return u"EDIT";
    case 0x82:
      return u"STATIC";
    case 0x83:
      return u"LISTBOX";
    case 0x84:
      return u"SCROLLBAR";
    case 0x85:
      return u"COMBOBOX";
    default:
      return nullptr;
  }
}

// ---- Dialog fonts ----------------------------------------------------------------

// One record per face, size, weight and italic flag in the GDI object
// table, alive for the process: a dialog's WM_SETFONT handle.
HFONT DialogFontFor(const DialogTemplate& t) {
  // Without DS_SETFONT or DS_FIXEDSYS no font is made and controls keep their own.
  if (!(t.style & (DS_SETFONT | DS_FIXEDSYS))) return nullptr;
  LOGFONTW f{};
  // Points become pixels at 96 per inch, negative to ask for character height: 8 points gives
  // -MulDiv(8, 96, 72) = -11.
  f.lfHeight = -MulDiv(t.pointSize, 96, 72);
  f.lfWeight = t.weight ? t.weight : FW_NORMAL;
  f.lfItalic = t.italic ? 1 : 0;
  f.lfCharSet = t.charset;
  // At most 31 characters are copied, so the zero-initialized entry after them terminates the
  // name.
  for (size_t i = 0; i < t.face.size() && i < 31; ++i) f.lfFaceName[i] = static_cast<WCHAR>(t.face[i]);
  return PermanentFont(f);
}

RECT FromUnits(SHORT x, SHORT y, SHORT cx, SHORT cy) {
  // Right and bottom are scaled from x+cx and y+cy rather than from the size, so adjacent items
  // meet without rounding gaps: x=1, cx=1 gives left 2 (1.5 rounded) and right 3.
  return RECT{MulDiv(x, kBaseX, 4), MulDiv(y, kBaseY, 8), MulDiv(x + cx, kBaseX, 4), MulDiv(y + cy, kBaseY, 8)};
}

// For these messages the dialog procedure's return value is the answer itself; for others a
// nonzero return only means handled, and the answer comes from msgResult.
bool IsSpecialAnswer(UINT msg) {
  return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM ||
         msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON;
}

// Tabbable needs WS_TABSTOP; Reachable, used inside an arrow-key group, does not.
bool Tabbable(Window* c) { return !c->dead && (c->style & WS_TABSTOP) && IsVisibleRecord(c) && IsEnabledRecord(c); }
bool Reachable(Window* c) { return !c->dead && IsVisibleRecord(c) && IsEnabledRecord(c); }

UINT DlgCode(Window* c, MSG* m) {
  // wParam is the key of the message being checked, 0 when there is none.
  return static_cast<UINT>(Send(c, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m)));
}

// Focus to a control as the dialog manager gives it: an edit's text selected.
void DlgSetFocus(Window* c) {
  if (!c) return;
  // Controls reporting DLGC_HASSETSEL get all their text selected first; that send may destroy the
  // control, so dead is checked before focusing.
  if (DlgCode(c, nullptr) & DLGC_HASSETSEL) Send(c, EM_SETSEL, 0, -1);
  if (!c->dead) SetFocus(c->handle);
}

Window* DefaultButton(Window* dlg) {
  LRESULT def = Send(dlg, DM_GETDEFID, 0, 0);
  // DM_GETDEFID answers with DC_HASDEFID in the high word; without it IDOK is used.
  int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
  return PeekWindowRecord(GetDlgItem(dlg->handle, id));
}

void Click(Window* dlg, int id) {
  HWND ctl = GetDlgItem(dlg->handle, id);
  Window* c = PeekWindowRecord(ctl);
  // A disabled control sends nothing; a missing control still yields WM_COMMAND with a null
  // lParam.
  if (c && !IsEnabledRecord(c)) return;
  Send(dlg, WM_COMMAND, MAKELONG(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
}

// The loop's answer, where EndDialog writes it even after the dialog died.
struct ModalEnd {
  // Set by EndDialog through ModalEnds; RunModal's loop stops once it is true.
  bool ended = false;
  INT_PTR result = 0;
};
// Maps each running modal dialog to the ModalEnd on RunModal's stack; entries are erased on
// WM_NCDESTROY and when RunModal finishes.
std::map<HWND, ModalEnd*>& ModalEnds() {
  // Never freed: records stay reachable until the process ends.
  static auto* ends = new std::map<HWND, ModalEnd*>;
  return *ends;
}

HWND CreateFromTemplate(HINSTANCE inst, const void* tpl, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                        bool modal) {
  DialogTemplate t;
  if (!tpl || !ParseTemplate(static_cast<const BYTE*>(tpl), size, &t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  Window* owner = nullptr;
  if (parent) {
    owner = FindWindowRecord(parent);
    if (!owner) return nullptr;
  }
  // The dialog is created hidden and shown only after WM_INITDIALOG.
  DWORD style = t.style & ~WS_VISIBLE;
  bool child = (style & WS_CHILD) != 0;
  RECT r = FromUnits(t.x, t.y, t.cx, t.cy);
  // A top-level dialog is placed relative to the owner's client origin; a child's position is
  // already in parent coordinates.
  if (!child && owner) {
    POINT o = ClientOrigin(owner);
    OffsetRectBy(&r, o.x, o.y);
  }
  if (!child && (t.style & DS_CENTER)) {
    RECT screen = DesktopRecord()->rect;
    LONG w = r.right - r.left, h = r.bottom - r.top;
    r.left = (screen.right - w) / 2;
    // DS_CENTER centers in the desktop rect, leaving 40 pixels at the bottom out: a screen 1080
    // high and a dialog 200 high gives top (1080 - 40 - 200) / 2 = 420.
    r.top = (screen.bottom - 40 - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
  }
  // Class: an ordinal, else the named class, else the standard dialog class #32770.
  LPCWSTR cls = t.clsOrd ? MAKEINTRESOURCEW(t.clsOrd) : !t.cls.empty() ? t.cls.c_str() : u"#32770";
  HWND h = CreateWindowExW(t.exStyle | WS_EX_CONTROLPARENT, cls, t.title.c_str(), style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent, nullptr, inst, nullptr);
  Window* dlg = PeekWindowRecord(h);
  if (!dlg) return nullptr;
  // Existing state is kept, so an EndDialog made during creation keeps its ended flag and result
  // for RunModal.
  if (!dlg->dialog) dlg->dialog = new DialogState;
  DialogState* d = dlg->dialog;
  d->proc = proc;
  d->modal = modal;
  d->faceName = t.face;
  d->pointSize = t.pointSize;
  HFONT font = DialogFontFor(t);
  if (font) Send(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const ItemTemplate& it : t.items) {
    // Creating a control sends messages that may destroy the dialog, so the handle is rechecked
    // before each item.
    if (!PeekWindowRecord(h)) return nullptr;
    LPCWSTR ccls = it.clsOrd ? ClassOfOrdinal(it.clsOrd) : it.cls.c_str();
    // An unknown ordinal or empty class name destroys the partly built dialog and fails.
    if (!ccls || !*ccls) {
      DestroyWindow(h);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    LPCWSTR title = it.titleOrd ? MAKEINTRESOURCEW(it.titleOrd) : it.title.c_str();
    RECT cr = FromUnits(it.x, it.y, it.cx, it.cy);
    // Items are created as children of the dialog with their template id as the menu value,
    // widened through LONG so it sign-extends; extra data is passed as the creation parameter.
    HWND c = CreateWindowExW(it.exStyle | WS_EX_NOPARENTNOTIFY, ccls, title, it.style | WS_CHILD, cr.left, cr.top,
                             cr.right - cr.left, cr.bottom - cr.top, h,
                             reinterpret_cast<HMENU>(static_cast<LONG_PTR>(static_cast<LONG>(it.id))), inst,
                             it.extraSize ? const_cast<BYTE*>(it.extra) : nullptr);
    if (!c) {
      DWORD err = GetLastError();
      if (IsWindow(h)) DestroyWindow(h);
      // The control's own error is kept across DestroyWindow; with none, class-not-found is
      // reported.
      SetLastError(err ? err : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (!PeekWindowRecord(h)) return nullptr;
  // The first tab stop is passed as wParam; a nonzero answer asks for default focus, recomputed
  // since WM_INITDIALOG may have changed the controls.
  HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
  if (Send(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && PeekWindowRecord(h)) {
    first = GetNextDlgTabItem(h, nullptr, FALSE);
    if (first) DlgSetFocus(PeekWindowRecord(first));
  }
  if (!PeekWindowRecord(h)) return nullptr;
  // Modal dialogs are shown here; modeless ones only when the template had WS_VISIBLE.
  if ((t.style & WS_VISIBLE) || modal) ShowWindow(h, SW_SHOWNORMAL);
  return PeekWindowRecord(h) ? h : nullptr;
}

const void* FindTemplate(HINSTANCE inst, LPCWSTR name, DWORD* size) {
  HRSRC r = FindResourceW(reinterpret_cast<HMODULE>(inst), name, RT_DIALOG);
  if (!r) return nullptr;
  HGLOBAL g = LoadResource(reinterpret_cast<HMODULE>(inst), r);
  *size = SizeofResource(reinterpret_cast<HMODULE>(inst), r);
  return g ? LockResource(g) : nullptr;
}

INT_PTR RunModal(HINSTANCE inst, const void* tpl, size_t size, HWND parent, DLGPROC proc, LPARAM param) {
  Window* owner = nullptr;
  if (parent) {
    owner = FindWindowRecord(parent);
    if (!owner) return -1;
    while (owner->parent) owner = owner->parent;
  }
  HWND ownerHandle = owner ? owner->handle : nullptr;
  // Only an owner that was enabled is disabled and later re-enabled, so an owner already disabled
  // stays disabled.
  bool disabledOwner = owner && IsEnabledRecord(owner);
  if (disabledOwner) EnableWindow(ownerHandle, FALSE);
  ModalEnd end;
  HWND h = CreateFromTemplate(inst, tpl, size, parent, proc, param, true);
  // EndDialog inside WM_INITDIALOG: the answer is kept for the loop.
  auto finish = [&](INT_PTR result) {
    // Every exit path runs this: the owner is re-enabled before the dialog is destroyed, then
    // reactivated if it is still enabled.
    if (disabledOwner && IsWindow(ownerHandle)) EnableWindow(ownerHandle, TRUE);
    if (IsWindow(h)) DestroyWindow(h);
    ModalEnds().erase(h);
    if (ownerHandle && IsWindow(ownerHandle) && IsWindowEnabled(ownerHandle)) SetActiveWindow(ownerHandle);
    return result;
  };
  // Creation failure returns -1 after restoring the owner.
  if (!h) return finish(-1);
  ModalEnds()[h] = &end;
  Window* dlg = PeekWindowRecord(h);
  // An EndDialog during creation could not find this loop's entry, so its flag and result are
  // copied from the dialog state here.
  if (dlg->dialog->ended) {
    end.ended = true;
    end.result = dlg->dialog->result;
  }
  EnterModal();
  while (!end.ended && IsWindow(h)) {
    MSG m;
    if (TakeMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT is posted again so the outer loop also sees it; the dialog then ends with result
      // 0.
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      if (!IsDialogMessageW(h, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    } else {
      RunIdle(h);
    }
  }
  LeaveModal();
  // A dialog destroyed without EndDialog returns 0.
  return finish(end.ended ? end.result : 0);
}

// How far an indirect template may be read: its global memory block when it
// lies in one, else 64 KiB (the caller gives no size, as on Windows).
size_t IndirectSize(const void* p) {
  // The last error is saved and restored around GlobalHandle so the size lookup leaves it
  // unchanged.
  DWORD error = GetLastError();
  HGLOBAL g = p ? GlobalHandle(p) : nullptr;
  SetLastError(error);
  // E.g. a template in a 2000-byte global block may be read up to 2000 bytes; a pointer outside
  // any block, up to 65536.
  return g ? GlobalSize(g) : 0x10000;
}

}  // namespace

void OffsetRectBy(RECT* r, LONG dx, LONG dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

void ForceEndDialog(Window* w) {
  // Ends only windows with dialog state, with IDCANCEL as the result.
  if (w->dialog) EndDialog(w->handle, IDCANCEL);
}

LRESULT DialogProcedure(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProcW(h, msg, wp, lp); }

}  // namespace zwin_internal

using namespace zwin_internal;

ZWINAPI LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowRecord(hDlg);
  if (!w) return 0;
  DialogState* d = w->dialog;
  if (d && d->proc) {
    // Cleared before each call so an answer left from an earlier message is not returned.
    d->msgResult = 0;
    INT_PTR r = CallProc(reinterpret_cast<WNDPROC>(d->proc), w, Msg, wParam, lParam);
    // If the procedure destroyed the dialog, its return value is passed on and no default runs.
    if (w->dead) return r;
    if (IsSpecialAnswer(Msg)) {
      // For WM_INITDIALOG the procedure's return is passed on even when 0, and no default runs.
      if (r || Msg == WM_INITDIALOG) return r;
    } else if (r) {
      // A handled message answers with msgResult, which the procedure may have set.
      return w->dialog ? w->dialog->msgResult : 0;
    }
  } else if (Msg == WM_INITDIALOG) {
    // Without a procedure, WM_INITDIALOG asks for default focus.
    return TRUE;
  }
  switch (Msg) {
    case WM_CLOSE: {
      // WM_CLOSE is Cancel.
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      // lParam carries the Cancel control's handle, null when there is none.
      Send(w, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      // On activation focus returns to the control saved at deactivation if it is still a child,
      // else to the first tab stop unless focus is already inside; on deactivation the focused
      // child is remembered.
      if (LOWORD(wParam) != WA_INACTIVE) {
        Window* saved = d ? PeekWindowRecord(d->focusSaved) : nullptr;
        if (saved && IsChild(hDlg, saved->handle)) SetFocus(saved->handle);
        else if (!GetFocus() || !IsChild(hDlg, GetFocus())) DlgSetFocus(PeekWindowRecord(GetNextDlgTabItem(hDlg, nullptr, FALSE)));
      } else if (d && GetFocus() && IsChild(hDlg, GetFocus())) {
        d->focusSaved = GetFocus();
      }
      return 0;
    case WM_SETFOCUS: {
      HWND first = GetNextDlgTabItem(hDlg, nullptr, FALSE);
      if (first) DlgSetFocus(PeekWindowRecord(first));
      return 0;
    }
    case DM_GETDEFID:
      // The first default push button among the children answers with its id in the low word and
      // DC_HASDEFID in the high word; 0 means none.
      for (Window* c : w->children)
        if (ClassIs(c, u"BUTTON") && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
          return MAKELONG(static_cast<WORD>(c->id), DC_HASDEFID);
      return 0;
    case DM_SETDEFID:
      // Demotes every other default push button and promotes the push button with the given id, so
      // only that id is styled default afterwards.
      for (Window* c : w->children) {
        if (!ClassIs(c, u"BUTTON")) continue;
        UINT type = c->style & BS_TYPEMASK;
        if (type == BS_DEFPUSHBUTTON && c->id != static_cast<LONG_PTR>(wParam))
          Send(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        else if (type == BS_PUSHBUTTON && c->id == static_cast<LONG_PTR>(wParam))
          Send(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      }
      return TRUE;
    case WM_NCDESTROY:
      // Drops any modal record so a later EndDialog finds none for this handle.
      ModalEnds().erase(hDlg);
      return DefaultProcedure(w, Msg, wParam, lParam);
    default:
      return DefaultProcedure(w, Msg, wParam, lParam);
  }
}

ZWINAPI INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, const void* lpTemplate, HWND hWndParent,
                                        DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  // Indirect templates come without a size, so the readable length is taken from their memory
  // block.
  return RunModal(hInstance, lpTemplate, IndirectSize(lpTemplate), hWndParent, lpDialogFunc, dwInitParam);
}

ZWINAPI INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam) {
  DWORD size = 0;
  const void* tpl = FindTemplate(hInstance, lpTemplateName, &size);
  // A missing resource returns -1, the same as a creation failure.
  if (!tpl) return -1;
  return RunModal(hInstance, tpl, size, hWndParent, lpDialogFunc, dwInitParam);
}

ZWINAPI HWND CreateDialogIndirectParamW(HINSTANCE hInstance, const void* lpTemplate, HWND hWndParent,
                                        DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  return CreateFromTemplate(hInstance, lpTemplate, IndirectSize(lpTemplate), hWndParent, lpDialogFunc, dwInitParam,
                            false);
}

ZWINAPI HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam) {
  DWORD size = 0;
  const void* tpl = FindTemplate(hInstance, lpTemplateName, &size);
  if (!tpl) return nullptr;
  return CreateFromTemplate(hInstance, tpl, size, hWndParent, lpDialogFunc, dwInitParam, false);
}

ZWINAPI BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  Window* w = FindWindowRecord(hDlg);
  if (!w) return FALSE;
  if (!w->dialog) w->dialog = new DialogState;
  // The result is stored in the dialog state even before any loop runs, so RunModal can pick it up
  // after creation.
  w->dialog->ended = true;
  w->dialog->result = nResult;
  auto it = ModalEnds().find(hDlg);
  if (it != ModalEnds().end()) {
    it->second->ended = true;
    it->second->result = nResult;
  }
  // The dialog disappears at once; the loop destroys it when it regains control.
  if (w->dialog->modal) ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

ZWINAPI HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  Window* w = FindWindowRecord(hDlg);
  if (!w) return nullptr;
  for (Window* c : w->children)
    if (!c->dead && static_cast<int>(c->id) == nIDDlgItem) return c->handle;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

ZWINAPI BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  return c ? SetWindowTextW(c, lpString) : FALSE;
}

ZWINAPI UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  if (!c) {
    // A missing control still leaves an empty string in a usable buffer.
    if (lpString && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(c, lpString, cchMax));
}

ZWINAPI BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  // Signed values print as int: 0xFFFFFFFF with bSigned gives "-1".
  std::string n = bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(uValue);
  std::u16string t(n.begin(), n.end());
  return SetDlgItemTextW(hDlg, nIDDlgItem, t.c_str());
}

ZWINAPI UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  if (lpTranslated) *lpTranslated = FALSE;
  WCHAR buf[32];
  // At most 31 characters are read; empty text fails.
  if (!GetDlgItemTextW(hDlg, nIDDlgItem, buf, 32)) return 0;
  const WCHAR* p = buf;
  while (*p == u' ') ++p;
  bool neg = bSigned && *p == u'-';
  if (neg) ++p;
  // Leading spaces are skipped, then at least one digit is required.
  if (*p < u'0' || *p > u'9') return 0;
  unsigned long long v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + static_cast<unsigned>(*p - u'0');
    // Parsing fails once the value passes 2^31 for signed or 2^32 - 1 for unsigned; 2^31 itself is
    // allowed for signed so that -2147483648 can be read.
    if (v > (bSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  while (*p == u' ') ++p;
  // Only trailing spaces may follow, and a positive signed value must fit 0x7FFFFFFF; e.g. " -12 "
  // signed gives 0xFFFFFFF4 with lpTranslated TRUE.
  if (*p || (bSigned && !neg && v > 0x7FFFFFFFull)) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

ZWINAPI LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(hDlg, nIDDlgItem);
  return c ? SendMessageW(c, Msg, wParam, lParam) : 0;
}

ZWINAPI BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND c = GetDlgItem(hDlg, nIDButton);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

ZWINAPI UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND c = GetDlgItem(hDlg, nIDButton);
  return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

ZWINAPI BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  Window* w = FindWindowRecord(hDlg);
  if (!w) return FALSE;
  for (Window* c : w->children) {
    int id = static_cast<int>(c->id);
    // Every child in the id range, of any class, gets BM_SETCHECK; only the chosen id is checked.
    if (id >= nIDFirstButton && id <= nIDLastButton)
      Send(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

ZWINAPI HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  Window* w = FindWindowRecord(hDlg);
  if (!w) return nullptr;
  const auto& kids = w->children;
  size_t n = kids.size();
  if (!n) return nullptr;
  size_t start;
  Window* from = hCtl ? PeekWindowRecord(hCtl) : nullptr;
  auto it = from ? std::find(kids.begin(), kids.end(), from) : kids.end();
  // With no current control the search starts just before the first child going forward or just
  // after the last going back, so the first or last tabbable child is found.
  if (it == kids.end()) start = bPrevious ? 0 : n - 1;  // the next one is the first (or last)
  else start = static_cast<size_t>(it - kids.begin());
  for (size_t step = 1; step <= n; ++step) {
    // Walks the children circularly, at most once around; e.g. n = 4, start 1, backward visits 0,
    // 3, 2, 1.
    size_t i = bPrevious ? (start + n - step % n) % n : (start + step) % n;
    if (Tabbable(kids[i])) return kids[i]->handle;
  }
  // With no tabbable child hCtl is returned unchanged, possibly null.
  return hCtl;
}

ZWINAPI HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  Window* w = FindWindowRecord(hDlg);
  if (!w) return nullptr;
  const auto& kids = w->children;
  Window* from = PeekWindowRecord(hCtl);
  auto it = from ? std::find(kids.begin(), kids.end(), from) : kids.end();
  // A control that is not a child of the dialog falls back to tab order.
  if (it == kids.end()) return GetNextDlgTabItem(hDlg, nullptr, bPrevious);
  // The group: from the WS_GROUP control at or before hCtl to the next one.
  size_t at = static_cast<size_t>(it - kids.begin());
  size_t first = at;
  while (first > 0 && !(kids[first]->style & WS_GROUP)) --first;
  size_t last = at + 1;
  while (last < kids.size() && !(kids[last]->style & WS_GROUP)) ++last;
  size_t n = last - first;
  for (size_t step = 1; step <= n; ++step) {
    // Wraps within the group; in that example, forward from child 3 goes to child 1.
    size_t i = first + (bPrevious ? (at - first + n - step % n) % n : (at - first + step) % n);
    if (Reachable(kids[i])) return kids[i]->handle;
  }
  return hCtl;
}

ZWINAPI BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  if (!FindWindowRecord(hDlg)) return FALSE;
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Same unit conversion as template coordinates.
  lpRect->left = MulDiv(lpRect->left, kBaseX, 4);
  lpRect->right = MulDiv(lpRect->right, kBaseX, 4);
  lpRect->top = MulDiv(lpRect->top, kBaseY, 8);
  lpRect->bottom = MulDiv(lpRect->bottom, kBaseY, 8);
  return TRUE;
}

// Fixed values; no font is measured.
ZWINAPI LONG GetDialogBaseUnits(void) { return MAKELONG(kBaseX, kBaseY); }

ZWINAPI BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  Window* dlg = FindWindowRecord(hDlg);
  if (!dlg || !lpMsg) return FALSE;
  // Messages for windows outside the dialog are left to the caller.
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  Window* target = PeekWindowRecord(lpMsg->hwnd);
  // If the target's record is gone the message counts as handled.
  if (!target) return TRUE;
  if (lpMsg->message == WM_KEYDOWN) {
    UINT code = DlgCode(target, lpMsg);
    // WM_GETDLGCODE may destroy windows; the key is then consumed.
    if (target->dead || dlg->dead) return TRUE;
    bool all = (code & DLGC_WANTALLKEYS) != 0;
    HWND focus = GetFocus();
    switch (lpMsg->wParam) {
      case VK_TAB:
        if (all || (code & DLGC_WANTTAB)) break;
        // Shift+Tab moves backward.
        DlgSetFocus(PeekWindowRecord(GetNextDlgTabItem(hDlg, focus, KeyDown(VK_SHIFT))));
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (all || (code & DLGC_WANTARROWS)) break;
        bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
        Window* next = PeekWindowRecord(GetNextDlgGroupItem(hDlg, focus, back));
        if (next && next->handle != focus) {
          DlgSetFocus(next);
          // A radio button is clicked as focus arrives, so arrow keys move the check.
          if (!next->dead && (DlgCode(next, nullptr) & DLGC_RADIOBUTTON)) Send(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      }
      case VK_RETURN: {
        // Enter reaches the control only if it wants all keys, or asks for messages and has
        // ES_WANTRETURN.
        if (all || ((code & DLGC_WANTMESSAGE) && (target->style & ES_WANTRETURN))) break;
        Window* f = PeekWindowRecord(focus);
        // Order: a focused default push button, a focused ordinary push button inside the dialog,
        // the default button, else a bare IDOK command.
        if (f && (DlgCode(f, nullptr) & DLGC_DEFPUSHBUTTON)) Click(dlg, static_cast<int>(f->id));
        else if (f && (DlgCode(f, nullptr) & DLGC_UNDEFPUSHBUTTON) && IsChild(hDlg, focus))
          Click(dlg, static_cast<int>(f->id));
        else if (Window* def = DefaultButton(dlg)) Click(dlg, static_cast<int>(def->id));
        else Send(dlg, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0);
        return TRUE;
      }
      case VK_ESCAPE:
        if (all) break;
        Click(dlg, IDCANCEL);
        if (!GetDlgItem(hDlg, IDCANCEL) && !dlg->dead) Send(dlg, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
      default:
        break;
    }
    // Keys the dialog does not claim are translated and dispatched here, so the caller must not
    // dispatch them again.
    TranslateMessage(lpMsg);
    DispatchMessageW(lpMsg);
    return TRUE;
  }
  if (lpMsg->message == WM_CHAR) {
    UINT code = DlgCode(target, lpMsg);
    WCHAR ch = static_cast<WCHAR>(lpMsg->wParam);
    // Tab, Enter and Escape characters are dropped unless the control wants all keys or
    // characters; a Tab still reaches a control that wants tabs.
    if ((ch == u'\t' || ch == u'\r' || ch == 27) && !(code & (DLGC_WANTALLKEYS | DLGC_WANTCHARS))) {
      if (!(ch == u'\t' && (code & DLGC_WANTTAB))) return TRUE;
    }
  }
  // All other messages are dispatched here and reported as handled.
  DispatchMessageW(lpMsg);
  return TRUE;
}
