// Spinners (kinds 23, 81), sliders (82 and the custom-drawn 84) and the
// trackbar (85).
#include "draw/draw_services.h"
#include "kinds/control_kinds.h"
#include "kinds/slider_geometry.h"
#include "model/mdl_image.h"
#include "modules/ucf_modules.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "zwin/controls.h"
#include "zwin/loader.h"
#include "zwin/commctrl.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/sheets.h"
#include "zwin/dialogs.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// When this high bit of control->flags is set, the spinner edits a length: its range comes from
// ControlGetLengthRange and positions pass through ItemLengthToDisplay and ItemLengthFromDisplay.
constexpr DWORD kFlagLength = 0x80000000u;
// Event numbers for SendControlEvent and UcfNotifyModules: 43 reports a length spinner's new
// display position, 46 lets a module replace the spinner range, and 58 asks whether a slider runs
// mirrored.
constexpr UINT kEventSpinLength = 43;
constexpr UINT kEventSpinRange = 46;
constexpr UINT kEventMirrored = 58;

// Either bit of the 0xC mask in state counts as disabled; scroll input is then ignored, and the
// update handlers disable the window.
bool Disabled(const ControlRecord* control) { return (control->state & 0xC) != 0; }
WORD ItemNumber(const ControlRecord* control) { return static_cast<WORD>(control->item->itemNumber); }

// Reads back the range the scroll bar window holds, so clamping uses what the window was given,
// including a range a module overrode at init.
void Range(HWND window, LONG* minimum, LONG* maximum) {
  INT lo = 0, hi = 0;
  SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  *minimum = lo;
  *maximum = hi;
}

LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

// Tag-3 steps when the block names a bitmap.
bool Tag3Steps(const ControlRecord* control, LONG* line, LONG* page, WORD* bitmap) {
  // Block layout: [1] line step, [2] page step, [3] bitmap id; a zero bitmap counts as no block,
  // and then the outputs are left untouched so callers keep their defaults.
  const WORD* block = KindBlock(control, 3);
  if (!block || !block[3]) return false;
  *line = block[1];
  *page = block[2];
  // The bitmap output is optional; callers that only want steps pass null.
  if (bitmap) *bitmap = block[3];
  return true;
}

}  // namespace

// Gives 1 only when a module's answer to event 58 has a nonzero a field, so a slider is plain
// unless a module says otherwise.
int IsSliderMirrored(SettingsContext* context, ControlRecord* control) {
  return SendControlEvent(context, kEventMirrored, control, 0).a != 0 ? 1 : 0;
}

// The system's horizontal scroll-arrow width also serves as the width of each arrow box and of the
// thumb in the custom drawing and the marker.
int GetScrollArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }

// ---- Spinners ------------------------------------------------------------------------

INT_PTR SpinOnInit(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  // These defaults hold when neither a length range nor a numeric record supplies one.
  LONG minimum = -100, maximum = 100;
  NumericRecordView record{};
  if (control->flags & kFlagLength) {
    UINT lo = 0, hi = 0;
    // Length spinners take their range only from ControlGetLengthRange; if that fails, the
    // defaults stay and the numeric record is not consulted.
    if (ControlGetLengthRange(context, control, &lo, &hi)) minimum = static_cast<LONG>(lo), maximum = static_cast<LONG>(hi);
  } else if (ReadNumericRecord(control, &record)) {
    minimum = record.minimum;
    maximum = record.maximum;
  }
  // A module that sets answered to 1 overrides both bounds; a carries the maximum and b the
  // minimum, the reverse of the SBM_SETRANGE argument order below.
  ControlEventRecord answer{control, 0, 0, 0};
  UcfNotifyModules(context, kEventSpinRange, &answer);
  if (answer.answered == 1) {
    maximum = static_cast<LONG>(answer.a);
    minimum = static_cast<LONG>(answer.b);
  }
  // SBM_SETRANGE takes the minimum in wParam and the maximum in lParam.
  SendMessageW(control->window, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
  UpdateControl(context, page, control);
  return 0;
}

INT_PTR SpinOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  LONG position = static_cast<LONG>(ControlUi(context, control));
  if (control->flags & kFlagLength) {
    UINT lo = 0, hi = 0;
    LONG minimum = 0, maximum = 0;
    // The length range is checked on every update and re-sent only when it differs from what the
    // window holds.
    Range(control->window, &minimum, &maximum);
    if (ControlGetLengthRange(context, control, &lo, &hi) &&
        (static_cast<LONG>(lo) != minimum || static_cast<LONG>(hi) != maximum))
      SendMessageW(control->window, SBM_SETRANGE, lo, static_cast<LPARAM>(hi));
    // The stored length is turned into display units for the position; SpinOnMessage does the
    // reverse with ItemLengthFromDisplay.
    position = static_cast<LONG>(ItemLengthToDisplay(context, ItemNumber(control), position));
  }
  SendMessageW(control->window, SBM_SETPOS, static_cast<WPARAM>(position), TRUE);
  // This only disables; nothing here re-enables the window when the control becomes enabled again.
  if (Disabled(control) && IsWindowEnabled(control->window)) EnableWindow(control->window, FALSE);
  return 0;
}

INT_PTR SpinOnMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                      WPARAM wParam, LPARAM lParam) {
  // Only vertical scroll messages that come from this control's own window are handled.
  if (!control || !control->item || message != WM_VSCROLL || reinterpret_cast<HWND>(lParam) != control->window ||
      Disabled(control))
    return 0;
  // Spinners always step by 1 per line; the block's line step lands in unused and only its page
  // step is taken, so with no block page moves change nothing.
  LONG line = 1, pageStep = 0, unused = 0;
  if (!Tag3Steps(control, &unused, &pageStep, nullptr)) pageStep = 0;
  LONG position = static_cast<LONG>(SendMessageW(control->window, SBM_GETPOS, 0, 0));
  switch (LOWORD(wParam)) {
    // A spinner's up arrow raises the value, unlike the horizontal slider where SB_LINEUP lowers
    // it.
    case SB_LINEUP: position += line; break;
    case SB_LINEDOWN: position -= line; break;
    case SB_PAGEUP: position += pageStep; break;
    case SB_PAGEDOWN: position -= pageStep; break;
    case SB_THUMBPOSITION:
    // The thumb position arrives as 16 bits; the SHORT cast restores its sign, so 0xFFF6 becomes
    // -10 for ranges below zero.
    case SB_THUMBTRACK: position = static_cast<SHORT>(HIWORD(wParam)); break;
    default: break;
  }
  LONG minimum = 0, maximum = 0;
  Range(control->window, &minimum, &maximum);
  // The position is kept inside the window's range, e.g. 101 with range -100..100 becomes 100.
  position = Clamp(position, minimum, maximum);
  LONG value = position;
  if (control->flags & kFlagLength) {
    // Modules see the display position before it is converted back to the stored length.
    SendControlEvent(context, kEventSpinLength, control, position);
    value = static_cast<LONG>(ItemLengthFromDisplay(context, ItemNumber(control), position));
  }
  // The value is sign-extended to 64 bits before storing, so -5 is written as all ones except the
  // low bits of 5's complement.
  ItemValueWriteUi(context, control->item, static_cast<ULONGLONG>(static_cast<LONGLONG>(value)));
  // A linked control, if the page has one, gets a posted repaint so it shows the new value.
  if (ControlRecord* linked = PageFindControl(page, control->linkedControl))
    if (linked->window) PostMessageW(linked->window, WM_PAINT, 0, 0);
  // PSM_CHANGED tells the property sheet that this page has changed.
  if (page && page->window)
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  return 1;
}

// ---- Sliders -------------------------------------------------------------------------

INT_PTR SliderOnInit(SettingsContext*, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  NumericRecordView record{};
  // Sliders default to 0..200 when the control has no numeric record.
  LONG minimum = 0, maximum = 200;
  if (ReadNumericRecord(control, &record)) minimum = record.minimum, maximum = record.maximum;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE;
  info.nMin = minimum;
  info.nMax = maximum;
  SendMessageW(control->window, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  SendMessageW(control->window, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
  // Kind 84 is the custom-drawn slider.
  if (control->kind == 84) {
    // The track is drawn by the driver: no visual theme.
    if (HMODULE theme = LoadLibraryW(u"UxTheme.DLL")) {
      typedef LONG (*SetThemeProc)(HWND, const WCHAR*, const WCHAR*);
      // SetWindowTheme is looked up at run time; passing a single space as both the application
      // name and the class list turns the visual style off for that window.
      auto set = reinterpret_cast<SetThemeProc>(reinterpret_cast<void (*)()>(GetProcAddress(theme, "SetWindowTheme")));
      if (set) set(control->window, u" ", u" ");
      FreeLibrary(theme);
    }
  }
  return 0;
}

INT_PTR SliderOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  SendMessageW(control->window, SBM_SETPOS, static_cast<WPARAM>(ControlUi(context, control)), TRUE);
  if (Disabled(control)) EnableWindow(control->window, FALSE);
  return 0;
}

INT_PTR MirroredSliderOnUpdate(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT, WPARAM,
                               LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  // For a mirrored slider the thumb shows maximum minus value, e.g. range 0..200 and value 30 give
  // position 170; the clamp keeps values beyond the range inside it.
  LONG value = static_cast<LONG>(ControlUi(context, control));
  int mirrored = IsSliderMirrored(context, control);
  if (mirrored) {
    LONG minimum = 0, maximum = 0;
    Range(control->window, &minimum, &maximum);
    value = Clamp(maximum - value, minimum, maximum);
  }
  SendMessageW(control->window, SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
  if (Disabled(control)) EnableWindow(control->window, FALSE);
  // The custom drawing reads the position back from the window, so it must follow SBM_SETPOS.
  DrawSliderCore(context, page, control, mirrored);
  return 0;
}

INT_PTR SliderOnMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam) {
  if (!control) return 0;
  // A custom-drawn slider with a bitmap gets the null brush, so the scroll bar paints no
  // background over the composited bitmap.
  if (message == WM_CTLCOLORSCROLLBAR) {
    WORD bitmap = 0;
    LONG a = 0, b = 0;
    if (control->kind == 84 && reinterpret_cast<HWND>(lParam) == control->window && Tag3Steps(control, &a, &b, &bitmap))
      return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    return 0;
  }
  if (message != WM_HSCROLL || reinterpret_cast<HWND>(lParam) != control->window || Disabled(control) ||
      !control->item)
    return 0;
  // Defaults of 1 per line and 10 per page apply unless the control's block supplies steps.
  LONG line = 1, pageStep = 10;
  Tag3Steps(control, &line, &pageStep, nullptr);
  LONG position = static_cast<LONG>(SendMessageW(control->window, SBM_GETPOS, 0, 0));
  switch (LOWORD(wParam)) {
    case SB_LINEUP: position -= line; break;
    case SB_PAGEUP: position -= pageStep; break;
    case SB_LINEDOWN: position += line; break;
    case SB_PAGEDOWN: position += pageStep; break;
    case SB_TOP: position -= 1; break;      // Home moves one step, not to the end
    case SB_BOTTOM: position += 1; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = static_cast<SHORT>(HIWORD(wParam)); break;
    default: break;
  }
  LONG minimum = 0, maximum = 0;
  Range(control->window, &minimum, &maximum);
  position = Clamp(position, minimum, maximum);
  // The inverse of the mirrored display mapping: position 170 in 0..200 writes back the value 30.
  LONG value = IsSliderMirrored(context, control) ? maximum - position : position;
  SetControlValue(context, page, control, static_cast<WORD>(value));
  RefreshPage(context, page, 0);
  return 1;
}

// A marker is made only when x, measured from the control's left edge, lies within one arrow width
// of either end; e.g. arrow 17 and width 200 give left for x < 17, right for x >= 183, and null
// otherwise.
HWND MakeSliderMarker(SettingsContext* context, PageRecord* page, ControlRecord* control, int x) {
  if (!control || !control->window || !page) return nullptr;
  RECT r{};
  GetWindowRect(control->window, &r);
  int arrow = GetScrollArrowWidth();
  int width = r.right - r.left;
  bool left = x < arrow;
  bool right = x >= width - arrow;
  if (!left && !right) return nullptr;
  // The rectangle from GetWindowRect is in screen coordinates, which is what a WS_POPUP window is
  // placed in.
  int at = left ? r.left : r.right - arrow;
  HWND marker = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, at, r.top, arrow, r.bottom - r.top, page->window,
                                nullptr, nullptr, nullptr);
  if (!marker) return nullptr;
  ShowWindow(marker, SW_SHOWNOACTIVATE);
  // The right end raises the value unless the slider is mirrored, in which case the left end does;
  // only that end gets a plus sign.
  bool increases = right != (IsSliderMirrored(context, control) != 0);
  HDC dc = GetDC(marker);
  RECT face{0, 0, arrow, r.bottom - r.top};
  DrawButtonFace(context, page->window, control, nullptr, dc, &face, 0, 1, 0);
  LONG mid = face.bottom / 2;
  // Every marker gets the horizontal bar; the vertical bar added below turns it into a plus.
  RECT minus{4, mid - 1, arrow - 4, mid + 1};
  FillRectangle(dc, &minus, GetSysColor(COLOR_MENUTEXT));
  if (increases) {
    RECT plus{arrow / 2 - 1, 4, arrow / 2 + 1, face.bottom - 4};
    FillRectangle(dc, &plus, GetSysColor(COLOR_MENUTEXT));
  }
  ReleaseDC(marker, dc);
  return marker;
}

void DrawSliderCore(SettingsContext* context, PageRecord* page, ControlRecord* control, int mirrored) {
  if (!control || !control->window) return;
  LONG minimum = 0, maximum = 0;
  Range(control->window, &minimum, &maximum);
  // Nothing is drawn when the range is empty or inverted.
  if (maximum <= minimum) return;
  HDC dc = GetPageDC(context, control->window);
  if (!dc) return;
  RECT client{};
  GetClientRect(control->window, &client);
  LONG w = GetScrollArrowWidth();
  LONG position = static_cast<LONG>(SendMessageW(control->window, SBM_GETPOS, 0, 0));
  LONG thumb = SliderThumbLeft(client.left, client.right, w, position, minimum, maximum);
  LONG a = 0, b = 0;
  WORD bitmap = 0;
  RECT track{client.left + w, client.top, client.right - w, client.bottom};
  // The bitmap is composited only when the block names one and SetIllustrationPalette(nullptr, 0,
  // 0) returns zero; otherwise the plain trough is filled.
  if (Tag3Steps(control, &a, &b, &bitmap) && !SetIllustrationPalette(nullptr, 0, 0)) {
    BeginComposite(context);
    DrvComposeBitmap(context, page, control, dc, &track, track.left, track.top, bitmap, 0, 2);
    EndComposite(context, control->window, &track);
  } else if (track.right > track.left) {
    // Plain drawing: the scroll bar's trough, so that the thumb shows where it sits.
    FillRectangle(dc, &track, GetSysColor(COLOR_SCROLLBAR));
  }
  RECT leftBox{client.left, client.top, client.left + w, client.bottom};
  RECT rightBox{client.right - w, client.top, client.right, client.bottom};
  RECT thumbBox{thumb, client.top, thumb + w, client.bottom};
  HWND dialog = page ? page->window : nullptr;
  DrawButtonFace(context, dialog, control, nullptr, dc, &leftBox, 0, 0, 0);
  DrawButtonFace(context, dialog, control, nullptr, dc, &rightBox, 0, 0, 0);
  // The thumb is drawn with the focus flag when the slider window has keyboard focus.
  DrawButtonFace(context, dialog, control, nullptr, dc, &thumbBox, 0, 0, GetFocus() == control->window);
  COLORREF ink = GetSysColor(COLOR_MENUTEXT);
  LONG mid = (client.top + client.bottom) / 2;
  for (const RECT* box : {&leftBox, &rightBox}) {
    RECT bar{box->left + 3, mid - 1, box->right - 4, mid + 1};
    FillRectangle(dc, &bar, ink);
  }
  // As in the marker, the end that raises the value gets the plus sign: the right box normally and
  // the left box when mirrored.
  const RECT& up = mirrored ? leftBox : rightBox;
  RECT vertical{(up.left + up.right) / 2 - 1, up.top + 4, (up.left + up.right) / 2 + 1, up.bottom - 4};
  FillRectangle(dc, &vertical, ink);
  ReleasePageDC(context, control->window, dc);
}

// Fixed-orientation wrappers that skip asking modules about mirroring.
void DrawSlider(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  DrawSliderCore(context, page, control, 0);
}

void DrawMirroredSlider(SettingsContext* context, PageRecord* page, ControlRecord* control) {
  DrawSliderCore(context, page, control, 1);
}

// ---- Trackbar ------------------------------------------------------------------------

INT_PTR TrackbarOnInit(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  NumericRecordView record{};
  LONG minimum = 0, maximum = 200;
  if (ReadNumericRecord(control, &record)) minimum = record.minimum, maximum = record.maximum;
  // MAKELONG packs the minimum into the low word and the maximum into the high word, so each bound
  // is carried in 16 bits.
  SendMessageW(control->window, TBM_SETRANGE, FALSE, MAKELONG(minimum, maximum));
  SendMessageW(control->window, TBM_SETPOS, TRUE, static_cast<LPARAM>(ControlUi(context, control)));
  return 0;
}

INT_PTR TrackbarOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  SendMessageW(control->window, TBM_SETPOS, TRUE, static_cast<LPARAM>(ControlUi(context, control)));
  return 0;
}

INT_PTR TrackbarOnMessage(SettingsContext* context, PageRecord*, ControlRecord* control, UINT message, WPARAM,
                          LPARAM lParam) {
  if (!control || !control->item || message != WM_HSCROLL || reinterpret_cast<HWND>(lParam) != control->window)
    return 0;
  // The trackbar writes its own position straight to the item, with no clamping, module event or
  // PSM_CHANGED notification.
  ItemValueWriteUi(context, control->item, static_cast<ULONG_PTR>(SendMessageW(control->window, TBM_GETPOS, 0, 0)));
  return 1;
}
