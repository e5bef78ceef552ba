// EDIT: single-line and multi-line (CR LF lines) text, selection, limit,
// password character, typing, backspace and the clipboard. Changes a person
// or EM_REPLACESEL makes give EN_UPDATE then EN_CHANGE; WM_SETTEXT does so
// on single-line edits only, as on Windows.
#include <algorithm>
#include <cstring>

#include "window/wm.h"
#include "zwin/kernel.h"

namespace zwin_internal {
namespace {

constexpr size_t kDefaultLimit = 30000;
constexpr size_t kMaxLimit = 0x7FFFFFFE;

struct EditState : ControlState {
  size_t limit = kDefaultLimit;
  size_t selStart = 0;  // anchor
  size_t selEnd = 0;    // caret
  WCHAR password = 0;
  bool modified = false;
};

bool Multi(const Window* w) { return (w->style & ES_MULTILINE) != 0; }

size_t Lo(const EditState* s) { return std::min(s->selStart, s->selEnd); }
size_t Hi(const EditState* s) { return std::max(s->selStart, s->selEnd); }

void Changed(Window* w) {
  HWND h = w->handle;
  NotifyParent(w, EN_UPDATE);
  if (PeekWindowRecord(h)) NotifyParent(w, EN_CHANGE);
  if (PeekWindowRecord(h)) InvalidateRect(h, nullptr, TRUE);
}

// Puts text in place of the selection, cut to the limit; EN_MAXTEXT when
// something did not fit. Answers whether the text changed.
bool Replace(Window* w, EditState* s, std::u16string insert, bool notify) {
  // Single-line edits drop every CR and LF from the inserted text, so text with line breaks
  // arrives joined into one line.
  if (!Multi(w)) insert.erase(std::remove_if(insert.begin(), insert.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }),
                              insert.end());
  // Case conversion touches only the ASCII letters; every other character passes through
  // unchanged.
  if (w->style & ES_UPPERCASE)
    for (auto& c : insert) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (w->style & ES_LOWERCASE)
    for (auto& c : insert) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  size_t lo = Lo(s), hi = Hi(s);
  // kept is the length that remains once the selection is deleted. Example: 10 characters,
  // selection 3..5, limit 12, inserting 6: kept is 8, 8 + 6 > 12, so the insert is cut to 4 and
  // cut is set.
  size_t kept = w->text.size() - (hi - lo);
  bool cut = false;
  if (kept + insert.size() > s->limit) {
    // When kept already exceeds the limit, nothing is inserted, but the selection is still
    // deleted.
    insert.resize(s->limit > kept ? s->limit - kept : 0);
    cut = true;
  }
  // An empty insert over an empty selection changes nothing and sends no notification.
  bool change = hi > lo || !insert.empty();
  if (change) {
    w->text.replace(lo, hi - lo, insert);
    // The caret collapses to just after the inserted text.
    s->selStart = s->selEnd = lo + insert.size();
    s->modified = true;
  }
  HWND h = w->handle;
  if (cut && notify) NotifyParent(w, EN_MAXTEXT);
  // EN_MAXTEXT comes before EN_UPDATE and EN_CHANGE, and the handle is checked again because the
  // EN_MAXTEXT handler may destroy the edit.
  if (change && notify && PeekWindowRecord(h)) Changed(w);
  return change;
}

void CopySelection(Window* w, EditState* s) {
  // Password edits and empty selections leave the clipboard untouched.
  if (s->password || Hi(s) == Lo(s)) return;
  if (!OpenClipboard(w->handle)) return;
  EmptyClipboard();
  std::u16string t = w->text.substr(Lo(s), Hi(s) - Lo(s));
  // The size includes the terminating null. The block is freed here only when SetClipboardData
  // does not take it.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (t.size() + 1) * sizeof(WCHAR));
  if (g) {
    std::memcpy(GlobalLock(g), t.c_str(), (t.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(g);
    if (!SetClipboardData(CF_UNICODETEXT, g)) GlobalFree(g);
  }
  CloseClipboard();
}

void Paste(Window* w, EditState* s) {
  if (w->style & ES_READONLY) return;
  if (!OpenClipboard(w->handle)) return;
  std::u16string t;
  if (HANDLE g = GetClipboardData(CF_UNICODETEXT)) {
    auto* p = static_cast<const char16_t*>(GlobalLock(g));
    // At most GlobalSize/2 characters are read, stopping at the first null, so a block with no
    // terminator is not read past its end.
    size_t max = GlobalSize(g) / 2, n = 0;
    while (n < max && p[n]) ++n;
    t.assign(p, n);
    GlobalUnlock(g);
  }
  CloseClipboard();
  // Pasted text goes through Replace, so it is stripped, case-converted, limited and notified as
  // typed text is.
  if (!t.empty()) Replace(w, s, t, true);
}

// Only the caret end moves. Without extend the anchor follows it, so the selection collapses.
void MoveCaret(EditState* s, size_t to, bool extend) {
  s->selEnd = to;
  if (!extend) s->selStart = to;
}

}  // namespace

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowRecord(h);
  if (!w) return 0;
  auto* s = StateOf<EditState>(w);
  // Until WM_CREATE builds the state, every other message goes to the default procedure.
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefaultProcedure(w, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      // The state is built only once, even if WM_CREATE arrives again.
      if (!s) {
        s = new EditState;
        if (w->style & ES_PASSWORD) s->password = u'*';
        w->control = s;
      }
      return 0;
    case WM_GETDLGCODE: {
      UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      auto* m = reinterpret_cast<const MSG*>(lp);
      // In a multi-line ES_WANTRETURN edit, Enter reaches the edit instead of the dialog.
      if (Multi(w) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && (w->style & ES_WANTRETURN))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETTEXT: {
      // A null lParam empties the text. The caret returns to the start and the modify flag is
      // cleared.
      w->text = lp ? std::u16string(reinterpret_cast<LPCWSTR>(lp)) : std::u16string();
      s->selStart = s->selEnd = 0;
      s->modified = false;
      if (!Multi(w)) Changed(w);
      else InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETSEL: {
      size_t lo = Lo(s), hi = Hi(s);
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(lo);
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(hi);
      // The return value packs both ends into 16-bit halves, each clamped to 0xFFFF (an end at
      // 70000 reads as 0xFFFF). The DWORD out-parameters carry the full values.
      return MAKELONG(static_cast<WORD>(std::min<size_t>(lo, 0xFFFF)), static_cast<WORD>(std::min<size_t>(hi, 0xFFFF)));
    }
    case EM_SETSEL: {
      // Both values are narrowed to int, so a -1 passed through an unsigned WPARAM compares as -1.
      LONG_PTR a = static_cast<LONG_PTR>(static_cast<int>(wp)), b = static_cast<int>(lp);
      size_t n = w->text.size();
      if (a == -1) {
        s->selStart = s->selEnd;  // -1: no selection
        return 0;
      }
      // A negative start clamps to 0 and ends past the text clamp to its length. A negative end
      // selects to the end. Example with 5 characters: (2,-1) gives 2..5 and (7,9) gives 5..5.
      s->selStart = std::min<size_t>(static_cast<size_t>(std::max<LONG_PTR>(a, 0)), n);
      s->selEnd = b < 0 ? n : std::min<size_t>(static_cast<size_t>(b), n);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL:
      Replace(w, s, lp ? std::u16string(reinterpret_cast<LPCWSTR>(lp)) : std::u16string(), true);
      return 0;
    case EM_LIMITTEXT:
      // Zero means the largest limit. Text already longer than a new limit is not cut; only later
      // inserts are limited.
      s->limit = wp ? std::min<size_t>(wp, kMaxLimit) : kMaxLimit;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_SETPASSWORDCHAR:
      s->password = static_cast<WCHAR>(wp);
      // The ES_PASSWORD style bit follows the character, on when it is nonzero and off when it is
      // zero.
      if (wp) w->style |= ES_PASSWORD;
      else w->style &= ~ES_PASSWORD;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR:
      return s->password;
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wp != 0;
      return 0;
    case EM_SETREADONLY:
      if (wp) w->style |= ES_READONLY;
      else w->style &= ~ES_READONLY;
      return TRUE;
    case EM_GETLINECOUNT: {
      if (!Multi(w)) return 1;
      LRESULT n = 1;
      // Only CR LF pairs start a line, so a lone CR or LF does not. Example: "a\r\nb\r\n" gives 3.
      for (size_t i = 0; i + 1 < w->text.size(); ++i)
        if (w->text[i] == u'\r' && w->text[i + 1] == u'\n') ++n;
      return n;
    }
    case WM_CHAR: {
      WCHAR ch = static_cast<WCHAR>(wp);
      switch (ch) {
        case 0x16:  // Ctrl+V: sent to itself, so a subclass sees it
          Send(w, WM_PASTE, 0, 0);
          return 0;
        // Like the paste character, these send WM_COPY and WM_CUT to the edit itself. 0x01 selects
        // the whole text without notifying or repainting.
        case 0x03:
          Send(w, WM_COPY, 0, 0);
          return 0;
        case 0x18:
          Send(w, WM_CUT, 0, 0);
          return 0;
        case 0x01:
          s->selStart = 0;
          s->selEnd = w->text.size();
          return 0;
        default:
          break;
      }
      // Read-only edits beep for every remaining character, including backspace and Enter.
      if (w->style & ES_READONLY) {
        MessageBeep(0);
        return 0;
      }
      if (ch == 8) {
        if (Hi(s) == Lo(s)) {
          if (Lo(s) == 0) return 0;
          // A backspace right after a line break deletes both CR and LF. Example: "a\r\n" with the
          // caret at 3 selects 1..3, leaving "a".
          size_t back = Lo(s) >= 2 && w->text[Lo(s) - 2] == u'\r' && w->text[Lo(s) - 1] == u'\n' ? 2 : 1;
          size_t at = Lo(s);
          s->selStart = at - back;
          s->selEnd = at;
        }
        Replace(w, s, u"", true);
        return 0;
      }
      // Enter in a single-line edit is swallowed.
      if (ch == u'\r') {
        if (Multi(w)) Replace(w, s, u"\r\n", true);
        return 0;
      }
      // Other control characters are dropped, and tab is kept only in multi-line edits.
      if (ch < 0x20 && ch != u'\t') return 0;
      if (ch == u'\t' && !Multi(w)) return 0;
      // ES_NUMBER accepts only the ASCII digits 0 to 9 from typing.
      if ((w->style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
        MessageBeep(0);
        return 0;
      }
      Replace(w, s, std::u16string(1, ch), true);
      return 0;
    }
    case WM_KEYDOWN: {
      // Shift comes from the calling thread's key table, kept by SetKeyDown.
      bool shift = KeyDown(VK_SHIFT);
      size_t n = w->text.size();
      switch (wp) {
        case VK_LEFT:
          // Left and Right move the caret end by one UTF-16 unit, clamped to 0 and the text
          // length.
          MoveCaret(s, s->selEnd ? s->selEnd - 1 : 0, shift);
          return 0;
        case VK_RIGHT:
          MoveCaret(s, std::min(n, s->selEnd + 1), shift);
          return 0;
        case VK_HOME:
          MoveCaret(s, 0, shift);
          return 0;
        case VK_END:
          MoveCaret(s, n, shift);
          return 0;
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          // With no selection, Delete removes the one unit after the caret; at the end of the text
          // nothing happens.
          if (Hi(s) == Lo(s)) {
            if (Lo(s) >= n) return 0;
            s->selEnd = Lo(s) + 1;
          }
          Replace(w, s, u"", true);
          return 0;
        default:
          return DefaultProcedure(w, msg, wp, lp);
      }
    }
    case WM_PASTE:
      Paste(w, s);
      return 0;
    case WM_COPY:
      CopySelection(w, s);
      return 0;
    case WM_CUT:
      // Password and read-only edits neither copy nor delete on a cut.
      if (s->password || (w->style & ES_READONLY)) return 0;
      CopySelection(w, s);
      // After copying, a cut shares WM_CLEAR's deletion of the selection.
      [[fallthrough]];
    case WM_CLEAR:
      if (!(w->style & ES_READONLY) && Hi(s) > Lo(s)) Replace(w, s, u"", true);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A click only takes the focus; the caret stays where it was.
      SetFocus(h);
      return 0;
    case WM_SETFOCUS:
      InvalidateRect(h, nullptr, FALSE);
      NotifyParent(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, FALSE);
      NotifyParent(w, EN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      // Painting receives the ordered selection, the mask character and whether the edit holds the
      // focus.
      PaintEditFace(w, dc, Lo(s), Hi(s), s->password, GetFocus() == h);
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
}

}  // namespace zwin_internal
