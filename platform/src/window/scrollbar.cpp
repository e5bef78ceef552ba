// SCROLLBAR controls (SB_CTL). The bar never moves itself: it tells its
// parent (WM_HSCROLL/WM_VSCROLL) and the parent sets the position. A press
// runs the tracking loop inside WM_LBUTTONDOWN until the button comes up:
// an arrow or page press repeats on a timer (first after 400 ms, then every
// 100 ms of the test clock), a thumb drag sends SB_THUMBTRACK and at the end
// SB_THUMBPOSITION; every press ends with SB_ENDSCROLL.
#include <algorithm>

#include "window/wm.h"

namespace zwin_internal {
namespace {

// Timer id used for the arrow and page repeat while Track runs; Track kills it on exit whether or
// not it was ever set.
constexpr UINT_PTR kRepeatTimer = 0xFFF0;
// Delay before the first repeat. The first WM_TIMER re-arms the same timer with kRepeat, so later
// repeats come at the shorter period.
constexpr UINT kFirstRepeat = 400;
constexpr UINT kRepeat = 100;

// min..max is an inclusive range. page is the amount shown at once, 0 meaning no proportional
// thumb. pos is the committed position, and every setter clamps it with Clamp. trackPos is the
// drag position reported while tracking. arrows holds ESB_ disable bits, and tracking is true only
// inside Track.
struct BarState : ControlState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT arrows = ESB_ENABLE_BOTH;
  bool tracking = false;
};

bool Vertical(const Window* w) { return (w->style & SBS_VERT) != 0; }

// Highest position the thumb can reach: max minus (page - 1), never below min. Example: min 0, max
// 100, page 10 gives 91, and page 0 or 1 gives 100.
int MaxPos(const BarState* s) { return std::max(s->min, s->max - std::max<int>(0, static_cast<int>(s->page) - 1)); }

// Applied after every change to pos, range or page, so pos always stays between min and the
// reachable maximum.
int Clamp(const BarState* s, int v) { return std::clamp(v, s->min, MaxPos(s)); }

// Pixel sizes along the bar: whole length, size of each arrow button, thumb offset from the top or
// left edge, and thumb size.
struct Layout {
  LONG length, arrow, thumbStart, thumbSize;
};

// Each arrow is as long as the bar is thick, but never more than half the length; the track is
// what remains. With a page the thumb is track*page/range, at least 8 px; without one it is
// arrow-sized. Example: vertical 16x200 bar, range 0..99, page 10: arrow 16, track 168, thumb 16.
// MaxPos is 90, so pos 45 gives thumbStart 16 + 152*45/90 = 92.
Layout Measure(const Window* w, const BarState* s) {
  LONG cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
  Layout l{};
  l.length = Vertical(w) ? cy : cx;
  LONG across = Vertical(w) ? cx : cy;
  l.arrow = std::min(across, l.length / 2);
  LONG track = std::max<LONG>(0, l.length - 2 * l.arrow);
  int range = s->max - s->min + 1;
  l.thumbSize = s->page ? std::max<LONG>(8, static_cast<LONG>(track * static_cast<long long>(s->page) / std::max(1, range)))
                        : std::min<LONG>(l.arrow, track);
  // Keeps the 8 px minimum, or a page larger than the range, from pushing the thumb past the
  // track.
  l.thumbSize = std::min(l.thumbSize, track);
  int span = MaxPos(s) - s->min;
  // With no span (MaxPos equals min) the thumb sits right after the first arrow.
  l.thumbStart = l.arrow + (span > 0 ? static_cast<LONG>((track - l.thumbSize) * static_cast<long long>(s->pos - s->min) / span) : 0);
  return l;
}

// The part under a point along the bar: an SB_ code, or SB_THUMBTRACK.
int PartAt(const Window* w, const BarState* s, LONG along) {
  // The arrows are tested first, so on a bar shorter than two arrows the ends win over the thumb
  // and page areas.
  Layout l = Measure(w, s);
  if (along < l.arrow) return SB_LINEUP;
  if (along >= l.length - l.arrow) return SB_LINEDOWN;
  if (along < l.thumbStart) return SB_PAGEUP;
  if (along >= l.thumbStart + l.thumbSize) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}

// Inverse of Measure's thumb placement. grab is where the press landed inside the thumb, so the
// thumb stays under the pointer. The result rounds to nearest: with 152 free pixels and span 90,
// offset 77 gives (77*90 + 76) / 152 = 46.
int PosAt(const Window* w, const BarState* s, LONG along, LONG grab) {
  Layout l = Measure(w, s);
  LONG track = l.length - 2 * l.arrow - l.thumbSize;
  int span = MaxPos(s) - s->min;
  // No free travel or no span: every point maps to min.
  if (track <= 0 || span <= 0) return s->min;
  LONG at = std::clamp<LONG>(along - grab - l.arrow, 0, track);
  return s->min + static_cast<int>((static_cast<long long>(at) * span + track / 2) / track);
}

// The code goes in the low word and pos in the high word, truncated to 16 bits, with the bar's
// handle as lParam. Nothing is sent without a parent or once the window is marked dead.
void Tell(Window* w, int code, int pos) {
  if (!w->parent || w->dead) return;
  Send(w->parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKELONG(static_cast<WORD>(code), static_cast<WORD>(pos)),
       reinterpret_cast<LPARAM>(w->handle));
}

// Only the two arrow codes can be disabled; page and thumb parts never are here.
bool ArrowDisabled(const BarState* s, int code) {
  if (code == SB_LINEUP) return (s->arrows & ESB_DISABLE_LTUP) != 0;
  if (code == SB_LINEDOWN) return (s->arrows & ESB_DISABLE_RTDN) != 0;
  return false;
}

// The coordinate is read as signed 16 bits, so a captured pointer left of or above the bar gives a
// negative value rather than a large one.
LONG Along(const Window* w, LPARAM lp) {
  return Vertical(w) ? static_cast<SHORT>(HIWORD(lp)) : static_cast<SHORT>(LOWORD(lp));
}

void Track(Window* w, BarState* s, LPARAM lp) {
  HWND h = w->handle;
  int code = PartAt(w, s, Along(w, lp));
  // A press on a disabled arrow, or any press while both arrows are disabled, is ignored entirely:
  // no capture, no notification, no SB_ENDSCROLL.
  if (ArrowDisabled(s, code) || s->arrows == ESB_DISABLE_BOTH) return;
  LONG grab = 0;
  if (code == SB_THUMBTRACK) grab = Along(w, lp) - Measure(w, s).thumbStart;
  s->tracking = true;
  // The drag starts from the committed position, so a move only notifies once it reaches a
  // different position.
  s->trackPos = s->pos;
  SetCapture(h);
  if (code != SB_THUMBTRACK) {
    // An arrow or page press notifies once at once. The repeat timer is armed only if the parent's
    // handling left the window alive.
    Tell(w, code, 0);
    if (PeekWindowRecord(h)) SetTimer(h, kRepeatTimer, kFirstRepeat, nullptr);
  }
  EnterModal();
  // The loop also ends if the window is destroyed or loses capture to another window.
  while (PeekWindowRecord(h) && GetCapture() == h) {
    MSG m;
    // When no message is waiting, RunIdle(h) is called and the loop polls again.
    if (!TakeMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      RunIdle(h);
      continue;
    }
    if (m.message == WM_QUIT) {
      // WM_QUIT is posted again so the outer message loop still sees it after this loop ends.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.hwnd == h && (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONDOWN)) break;
    if (m.hwnd == h && m.message == WM_MOUSEMOVE) {
      // Moves matter only for a thumb drag. An arrow or page press keeps repeating its original
      // code even if the pointer leaves that part.
      if (code == SB_THUMBTRACK) {
        int p = PosAt(w, s, Along(w, m.lParam), grab);
        // Only a changed position is reported, and pos itself is not touched; the parent must
        // answer with SBM_SETPOS to move the bar.
        if (p != s->trackPos) {
          s->trackPos = p;
          Tell(w, SB_THUMBTRACK, p);
        }
      }
      continue;
    }
    if (m.hwnd == h && m.message == WM_TIMER && m.wParam == kRepeatTimer) {
      // Re-arming switches the period from kFirstRepeat to kRepeat after the first tick.
      SetTimer(h, kRepeatTimer, kRepeat, nullptr);
      Tell(w, code, 0);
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
  KillTimer(h, kRepeatTimer);
  if (GetCapture() == h) ReleaseCapture();
  s->tracking = false;
  // The final position is the last trackPos; for a press with no movement that is the starting
  // pos.
  if (code == SB_THUMBTRACK) Tell(w, SB_THUMBPOSITION, s->trackPos);
  Tell(w, SB_ENDSCROLL, 0);
}

}  // namespace

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindWindowRecord(h);
  if (!w) return 0;
  auto* s = StateOf<BarState>(w);
  // State exists only from WM_CREATE on. Before that every message except WM_NCCREATE and
  // WM_CREATE goes to the default procedure; WM_NCCREATE falls through the switch to the default
  // as well. Every case below other than WM_PAINT therefore assumes s is set.
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefaultProcedure(w, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      w->control = new BarState;
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      int old = s->pos;
      // wp is the requested position and lp the redraw flag. The return value is the position
      // before the call, which differs from the request when it was clamped.
      s->pos = Clamp(s, static_cast<int>(wp));
      if (lp && s->pos != old) InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case SBM_GETPOS:
      return s->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = s->pos;
      s->min = static_cast<int>(wp);
      s->max = static_cast<int>(lp);
      // A reversed range is swapped, so (10, 0) is stored as 0..10. page is not re-limited here.
      if (s->max < s->min) std::swap(s->min, s->max);
      s->pos = Clamp(s, s->pos);
      if (msg == SBM_SETRANGEREDRAW) InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = s->min;
      if (lp) *reinterpret_cast<int*>(lp) = s->max;
      return 0;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
      // Either the full structure size or one 4 bytes smaller is accepted. A missing or wrongly
      // sized structure changes nothing and returns the current position.
      if (!si || (si->cbSize != sizeof(SCROLLINFO) && si->cbSize != sizeof(SCROLLINFO) - 4)) return s->pos;
      if (si->fMask & SIF_RANGE) {
        s->min = si->nMin;
        s->max = std::max(si->nMin, si->nMax);
      }
      if (si->fMask & SIF_PAGE)
        s->page = std::min<UINT>(si->nPage, static_cast<UINT>(s->max - s->min + 1));
      if (si->fMask & SIF_POS) s->pos = si->nPos;
      // Clamping comes last so pos fits the new range and page even when SIF_POS was not set.
      s->pos = Clamp(s, s->pos);
      if (wp) InvalidateRect(h, nullptr, TRUE);
      return s->pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lp);
      if (!si) return FALSE;
      if (si->fMask & SIF_RANGE) {
        si->nMin = s->min;
        si->nMax = s->max;
      }
      if (si->fMask & SIF_PAGE) si->nPage = s->page;
      if (si->fMask & SIF_POS) si->nPos = s->pos;
      // Outside a drag the track position reads the same as the committed one.
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s->tracking ? s->trackPos : s->pos;
      return TRUE;
    }
    case SBM_ENABLE_ARROWS:
      // Returns FALSE only when wp equals the current setting exactly; any other value is masked
      // to the two disable bits and stored.
      if (s->arrows == static_cast<UINT>(wp)) return FALSE;
      s->arrows = static_cast<UINT>(wp) & ESB_DISABLE_BOTH;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Focus is taken only by tab stops. The dead check skips tracking if the window is torn down
      // during focus change.
      if (w->style & WS_TABSTOP) SetFocus(h);
      if (!w->dead) Track(w, s, lp);
      return 0;
    case WM_KEYDOWN: {
      int code;
      // Keys only notify the parent; the bar does not move. Home and End send SB_TOP and SB_BOTTOM
      // with position 0.
      switch (wp) {
        case VK_UP:
        case VK_LEFT:
          code = SB_LINEUP;
          break;
        case VK_DOWN:
        case VK_RIGHT:
          code = SB_LINEDOWN;
          break;
        case VK_PRIOR:
          code = SB_PAGEUP;
          break;
        case VK_NEXT:
          code = SB_PAGEDOWN;
          break;
        case VK_HOME:
          code = SB_TOP;
          break;
        case VK_END:
          code = SB_BOTTOM;
          break;
        default:
          return DefaultProcedure(w, msg, wp, lp);
      }
      Tell(w, code, 0);
      return 0;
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
          // Releasing any key that scrolled ends the scroll, mirroring the SB_ENDSCROLL that ends
          // each press.
          Tell(w, SB_ENDSCROLL, 0);
          return 0;
        default:
          return DefaultProcedure(w, msg, wp, lp);
      }
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      // The parent can choose the background through WM_CTLCOLORSCROLLBAR; the whole client area
      // is filled with it, even when there is no state.
      HBRUSH brush = ControlColours(w, WM_CTLCOLORSCROLLBAR, dc);
      RECT all{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
      FillRect(dc, &all, brush);
      if (s) {
        // Arrow buttons at both ends, the thumb between them.
        Layout l = Measure(w, s);
        bool vertical = Vertical(w), enabled = IsEnabledRecord(w);
        auto along = [&](LONG from, LONG to) {
          return vertical ? RECT{0, from, all.right, to} : RECT{from, 0, to, all.bottom};
        };
        PaintArrowButton(dc, along(0, l.arrow), vertical ? 0 : 2, enabled);
        PaintArrowButton(dc, along(l.length - l.arrow, l.length), vertical ? 1 : 3, enabled);
        // A disabled bar, or one with no room for a thumb, shows arrows only.
        if (l.thumbSize > 0 && enabled) PaintRaisedBox(dc, along(l.thumbStart, l.thumbStart + l.thumbSize));
      }
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefaultProcedure(w, msg, wp, lp);
  }
}

}  // namespace zwin_internal

using namespace zwin_internal;

namespace {

// Resolves a handle only for SB_CTL on a SCROLLBAR-class window; other combinations set
// ERROR_INVALID_PARAMETER. An unknown handle returns null without setting an error.
Window* Bar(HWND h, int nBar) {
  Window* w = FindWindowRecord(h);
  if (!w) return nullptr;
  // Only scroll-bar controls: windows have no scroll bars of their own here.
  if (nBar != SB_CTL || !ClassIs(w, u"SCROLLBAR")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w;
}

}  // namespace

ZWINAPI BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  Window* w = Bar(hWnd, static_cast<int>(wSBflags));
  // Returns what SBM_ENABLE_ARROWS returns, so FALSE also when the arrows already had that
  // setting.
  return w ? static_cast<BOOL>(Send(w, SBM_ENABLE_ARROWS, wArrows, 0)) : FALSE;
}

ZWINAPI int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  Window* w = Bar(hWnd, nBar);
  return w ? static_cast<int>(Send(w, SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw)) : 0;
}

ZWINAPI int GetScrollPos(HWND hWnd, int nBar) {
  Window* w = Bar(hWnd, nBar);
  return w ? static_cast<int>(Send(w, SBM_GETPOS, 0, 0)) : 0;
}

ZWINAPI BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  Window* w = Bar(hWnd, nBar);
  if (!w) return FALSE;
  // Returns TRUE whenever the bar is found; a reversed range is accepted and swapped by the
  // control.
  Send(w, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
  return TRUE;
}

ZWINAPI BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  Window* w = Bar(hWnd, nBar);
  if (!w) return FALSE;
  Send(w, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
  return TRUE;
}
