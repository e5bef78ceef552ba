// Trackbars ("msctls_trackbar32"). Unlike a scroll bar the trackbar moves
// itself and then tells its parent (WM_HSCROLL, or WM_VSCROLL with
// TBS_VERT). A press on the thumb runs a tracking loop inside
// WM_LBUTTONDOWN: TB_THUMBTRACK for each new position, TB_THUMBPOSITION when
// the button comes up; a press beside the thumb moves a page towards it.
// Every press and key ends with TB_ENDTRACK. It paints a sunken channel
// along its length and a raised thumb at the position, on the background its
// parent gives for WM_CTLCOLORSTATIC.
#include <algorithm>

#include "window/wm.h"
#include "zwin/commctrl.h"

namespace zwin_internal {
namespace {

constexpr LONG kThumb = 10;  // along the channel
constexpr LONG kMargin = 8;  // channel ends inside the control

// pos is kept inside the inclusive min..max range by every setter. page and line are the steps for
// page presses and keys, stored as given, with no limit.
struct TrackState : ControlState {
  int min = 0;
  int max = 100;
  int pos = 0;
  int page = 20;
  int line = 1;
};

bool Vertical(const Window* w) { return (w->style & TBS_VERT) != 0; }
LONG Length(const Window* w) { return Vertical(w) ? w->rect.bottom - w->rect.top : w->rect.right - w->rect.left; }
LONG Across(const Window* w) { return Vertical(w) ? w->rect.right - w->rect.left : w->rect.bottom - w->rect.top; }
// Channel length is the control length minus kMargin at each end, and 0 when the control is
// shorter than two margins.
LONG Channel(const Window* w) { return std::max<LONG>(0, Length(w) - 2 * kMargin); }

int Clamp(const TrackState* s, int v) { return std::clamp(v, s->min, s->max); }

// Maps a position to a pixel along the control. Example: length 216 gives channel 200; with range
// 0..100, pos 25 lands at 8 + 200*25/100 = 58.
LONG PixelOf(const Window* w, const TrackState* s, int pos) {
  int span = s->max - s->min;
  return kMargin + (span > 0 ? static_cast<LONG>(static_cast<long long>(Channel(w)) * (pos - s->min) / span) : 0);
}

// Inverse of PixelOf, rounded to nearest. Pixel 58 gives at 50 and (50*100 + 100) / 200 = 25.
int PosAt(const Window* w, const TrackState* s, LONG along) {
  LONG channel = Channel(w);
  int span = s->max - s->min;
  if (channel <= 0 || span <= 0) return s->min;
  LONG at = std::clamp<LONG>(along - kMargin, 0, channel);
  return s->min + static_cast<int>((static_cast<long long>(at) * span + channel / 2) / channel);
}

// a0/a1 run along the control and c0/c1 across it; vertical controls swap them into x and y.
RECT Oriented(const Window* w, LONG a0, LONG a1, LONG c0, LONG c1) {
  return Vertical(w) ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1};
}

// The thumb is kThumb pixels along, centred on the position's pixel, and spans the full thickness.
RECT ThumbRect(const Window* w, const TrackState* s) {
  LONG at = PixelOf(w, s, s->pos);
  return Oriented(w, at - kThumb / 2, at + kThumb / 2, 0, Across(w));
}

RECT ChannelRect(const Window* w) {
  // The channel is 4 pixels thick, centred across the control.
  return Oriented(w, kMargin, kMargin + Channel(w), Across(w) / 2 - 2, Across(w) / 2 + 2);
}

void Paint(Window* w, TrackState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  // When BeginPaint gives no DC, the function returns without painting and without calling
  // EndPaint.
  if (!dc) return;
  RECT all{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  FillRect(dc, &all, ControlColours(w, WM_CTLCOLORSTATIC, dc));
  if (s) {
    RECT channel = ChannelRect(w);
    FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
    PaintSunkenFrame(dc, channel);
    PaintRaisedBox(dc, ThumbRect(w, s));
  }
  EndPaint(w->handle, &ps);
}

void Tell(Window* w, int code, int pos) {
  if (!w->parent || w->dead) return;
  Send(w->parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKELONG(static_cast<WORD>(code), static_cast<WORD>(pos)),
       reinterpret_cast<LPARAM>(w->handle));
}

// Moves to pos (clamped) and tells the parent with code when it moved.
void MoveBy(Window* w, TrackState* s, int pos, int code) {
  int p = Clamp(s, pos);
  if (p == s->pos) return;
  s->pos = p;
  InvalidateRect(w->handle, nullptr, TRUE);
  // Only thumb codes carry the position; other codes send 0. A clamped value equal to pos sends
  // nothing, so Page Down at max neither repaints nor notifies.
  Tell(w, code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? p : 0);
}

LONG Along(const Window* w, LPARAM lp) {
  return Vertical(w) ? static_cast<SHORT>(HIWORD(lp)) : static_cast<SHORT>(LOWORD(lp));
}

void Track(Window* w, TrackState* s, LPARAM lp) {
  HWND h = w->handle;
  LONG along = Along(w, lp);
  LONG at = PixelOf(w, s, s->pos);
  // The thumb's hit area is half-open around its pixel, from at - 5 up to but not including at +
  // 5.
  bool thumb = along >= at - kThumb / 2 && along < at + kThumb / 2;
  LONG grab = thumb ? along - at : 0;
  SetCapture(h);
  if (!thumb) {
    // A press beside the thumb moves one page towards the press, once; there is no repeat timer.
    if (along < at) MoveBy(w, s, s->pos - s->page, TB_PAGEUP);
    else MoveBy(w, s, s->pos + s->page, TB_PAGEDOWN);
  }
  EnterModal();
  while (PeekWindowRecord(h) && GetCapture() == h) {
    MSG m;
    if (!TakeMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      RunIdle(h);
      continue;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.hwnd == h && (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONDOWN)) break;
    if (m.hwnd == h && m.message == WM_MOUSEMOVE) {
      // Unlike the scroll bar, the trackbar moves itself on each drag step and notifies only when
      // the position changes.
      if (thumb) MoveBy(w, s, PosAt(w, s, Along(w, m.lParam) - grab), TB_THUMBTRACK);
      continue;
    }
    // Every other message of the thread goes on, for any window.
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  LeaveModal();
  // If the window was destroyed during the loop, w may no longer be valid, so nothing more is
  // done.
  if (!PeekWindowRecord(h)) return;
  if (GetCapture() == h) ReleaseCapture();
  // The final notification reports the position reached, not the one at the press.
  if (thumb) Tell(w, TB_THUMBPOSITION, s->pos);
  Tell(w, TB_ENDTRACK, 0);
}

}  // namespace

LRESULT TrackbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowRecord(h);
  if (!w) return 0;
  auto* s = StateOf<TrackState>(w);
  // Before WM_CREATE there is no state and all messages go to the default procedure, so every case
  // below has s set.
  if (!s && msg != WM_CREATE) return DefaultProcedure(w, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      w->control = new TrackState;
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case TBM_GETPOS:
      return s->pos;
    case TBM_GETRANGEMIN:
      return s->min;
    case TBM_GETRANGEMAX:
      return s->max;
    case TBM_SETPOS:
      // wParam is the redraw flag; a program's move never notifies.
      s->pos = Clamp(s, static_cast<int>(lp));
      if (wp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      if (msg == TBM_SETRANGE) {
        // TBM_SETRANGE packs a signed 16-bit min in the low word and max in the high word. The
        // single-end messages take a full int from lParam.
        s->min = static_cast<SHORT>(LOWORD(lp));
        s->max = static_cast<SHORT>(HIWORD(lp));
      } else if (msg == TBM_SETRANGEMIN) {
        s->min = static_cast<int>(lp);
      } else {
        s->max = static_cast<int>(lp);
      }
      // A reversed range is swapped and pos re-clamped. wParam asks for a repaint, and no
      // notification is sent.
      if (s->max < s->min) std::swap(s->min, s->max);
      s->pos = Clamp(s, s->pos);
      if (wp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TBM_SETPAGESIZE: {
      int old = s->page;
      // Any value is stored, including zero or negative; both size setters return the previous
      // value.
      s->page = static_cast<int>(lp);
      return old;
    }
    case TBM_GETPAGESIZE:
      return s->page;
    case TBM_SETLINESIZE: {
      int old = s->line;
      s->line = static_cast<int>(lp);
      return old;
    }
    case TBM_GETLINESIZE:
      return s->line;
    case TBM_GETTHUMBRECT:
      // The rectangle is in client coordinates and is written only when lParam is non-null.
      if (lp) *reinterpret_cast<RECT*>(lp) = ThumbRect(w, s);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = ChannelRect(w);
      return 0;
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      Paint(w, s);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (w->style & WS_TABSTOP) SetFocus(h);
      if (!w->dead) Track(w, s, lp);
      return 0;
    case WM_KEYDOWN:
      switch (wp) {
        case VK_UP:
        case VK_LEFT:
          // Each key moves through MoveBy, so keys both move the thumb and notify; Home and End
          // jump to min and max.
          MoveBy(w, s, s->pos - s->line, TB_LINEUP);
          return 0;
        case VK_DOWN:
        case VK_RIGHT:
          MoveBy(w, s, s->pos + s->line, TB_LINEDOWN);
          return 0;
        case VK_PRIOR:
          MoveBy(w, s, s->pos - s->page, TB_PAGEUP);
          return 0;
        case VK_NEXT:
          MoveBy(w, s, s->pos + s->page, TB_PAGEDOWN);
          return 0;
        case VK_HOME:
          MoveBy(w, s, s->min, TB_TOP);
          return 0;
        case VK_END:
          MoveBy(w, s, s->max, TB_BOTTOM);
          return 0;
        default:
          return DefaultProcedure(w, msg, wp, lp);
      }
    case WM_KEYUP:
      switch (wp) {
        case VK_UP:
        case VK_LEFT:
        case VK_DOWN:
        case VK_RIGHT:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
          // Releasing a key that moved the thumb ends the track, matching the end of a mouse
          // press.
          Tell(w, TB_ENDTRACK, 0);
          return 0;
        default:
          return DefaultProcedure(w, msg, wp, lp);
      }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
}

}  // namespace zwin_internal
