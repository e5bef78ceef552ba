// Illustrations: pictures of the resource libraries composed off screen,
// their key-colour pixels showing the background (plain, the themed tab
// pane, or what lay under with overlay), base pictures colour-adjusted.
#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/draw_services.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "zwin/commctrl.h"
#include "zwin/loader.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

constexpr WORD kMachineTypeColor = 234;  // zdmMachineTypeColor: 0 on a monochrome printer
constexpr int kTabPane = 9;
constexpr DWORD kKeyedMode = 0x100;  // an adjusted picture keyed over the target

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// The 32-bit pixels of a bitmap, top-down (0x00RRGGBB).
bool PixelsOf(HDC dc, HBITMAP bitmap, LONG w, LONG h, std::vector<DWORD>* out) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  out->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  return GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), out->data(), &info, DIB_RGB_COLORS) == h;
}

bool SetPixelsOf(HDC dc, HBITMAP bitmap, LONG w, LONG h, const std::vector<DWORD>& pixels) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  return SetDIBits(dc, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS) == h;
}

DWORD Device(COLORREF c) { return (c & 0xFFu) << 16 | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

// A picture taken from its source, with what its resource says.
struct Picture {
  HBITMAP bitmap = nullptr;
  LONG width = 0;
  LONG height = 0;
  const BYTE* resource = nullptr;  // packed DIB of a library picture
  DWORD resourceSize = 0;
  WORD bits = 32;
  bool file = false;
  bool preview = false;  // the work area's preview bitmap: not ours to free
};

bool TakePicture(SettingsContext* context, ULONG_PTR source, Picture* p) {
  ContextWorkArea* work = DrawState(context);
  if (source == 0) {
    if (!work || !work->previewBitmap) return false;
    p->bitmap = static_cast<HBITMAP>(work->previewBitmap);
    work->previewBitmap = nullptr;
    p->preview = true;
  } else if (source < 0x10000) {
    p->bitmap = LoadIllustrationBitmap(context, static_cast<WORD>(source));
    p->resource = LoadIllustrationResource(context, static_cast<LONG>(source), &p->resourceSize);
    if (p->resource && p->resourceSize >= sizeof(BITMAPINFOHEADER)) {
      BITMAPINFOHEADER h;
      std::memcpy(&h, p->resource, sizeof h);
      p->bits = h.biBitCount;
    }
  } else {
    const auto* name = reinterpret_cast<const WCHAR*>(source);
    if (name[0] && name[1] == u':') {
      p->file = true;
      p->bitmap = LoadBitmapFile(name, &p->width, &p->height);
    } else {
      p->bitmap = LoadNamedBitmap(context, name);
    }
  }
  if (!p->bitmap) return false;
  BITMAP bm{};
  GetObjectW(p->bitmap, sizeof bm, &bm);
  p->width = bm.bmWidth;
  p->height = bm.bmHeight;
  return true;
}

void DropPicture(Picture* p) {
  if (p->bitmap) DeleteObject(p->bitmap);
  p->bitmap = nullptr;
}

// The tab control of the sheet a page is a tab of; null for a page that is
// no child window (a dialog of its own).
HWND SheetTabControl(HWND page) {
  if (!(GetWindowLongW(page, GWL_STYLE) & WS_CHILD)) return nullptr;
  HWND sheet = GetParent(page);
  return sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)) : nullptr;
}

// The themed tab pane behind a control, in a bitmap of cx by cy, when every
// condition holds; null otherwise. The caller deletes the bitmap.
HBITMAP ThemedBackground(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc, LONG cx,
                         LONG cy, DWORD mode) {
  ContextWorkArea* work = DrawState(context);
  // Whether the page runs as a modal dialog is its run-time flag: a page
  // flagged as a dialog is also a tab of a sheet.
  if (mode != 0 || !page || !page->window || page->ended || !work ||
      work->backgroundColour != GetSysColor(COLOR_BTNFACE))
    return nullptr;
  HMODULE theme = LoadLibraryW(u"UxTheme.dll");
  if (!theme) return nullptr;
  auto open = reinterpret_cast<PFN_OpenThemeData>(reinterpret_cast<void*>(GetProcAddress(theme, "OpenThemeData")));
  auto close =
      reinterpret_cast<PFN_CloseThemeData>(reinterpret_cast<void*>(GetProcAddress(theme, "CloseThemeData")));
  auto draw = reinterpret_cast<PFN_DrawThemeBackground>(
      reinterpret_cast<void*>(GetProcAddress(theme, "DrawThemeBackground")));
  auto active = reinterpret_cast<BOOL (*)()>(reinterpret_cast<void*>(GetProcAddress(theme, "IsThemeActive")));
  HBITMAP result = nullptr;
  if (open && close && draw && active) {
    HTHEME tab = open(page->window, u"Tab");
    if (tab && active() == TRUE && GetComctlVersion() >= 600) {
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, cx, cy) : nullptr;
      if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The pane is the tab control's frame around the page (the page
        // fills its display area), in the control's coordinates, clipped
        // to the control's client area.
        RECT pane{};
        GetClientRect(page->window, &pane);
        if (HWND tabs = SheetTabControl(page->window))
          SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&pane));
        if (control && control->window) MapWindowPoints(page->window, control->window, reinterpret_cast<POINT*>(&pane), 2);
        RECT clip{0, 0, cx, cy};
        draw(tab, memory, kTabPane, 0, &pane, &clip);
        SelectObject(memory, old);
        result = bitmap;
      }
      if (memory) DeleteDC(memory);
    }
    if (tab) close(tab);
  }
  FreeLibrary(theme);
  return result;
}

}  // namespace

// ---- The composition -----------------------------------------------------------------------

void BeginComposite(SettingsContext* context) {
  ContextWorkArea* work = DrawState(context);
  if (!work) return;
  work->compositePending = 1;
  work->compositeDc = nullptr;
  work->compositeBaseDrawn = 0;
  work->compositeBaseWidth = work->compositeBaseHeight = 0;
}

namespace {

// While a composition is pending, drawing goes to its DC, made on first use
// from what the target shows; the target moves to the origin.
void Redirect(SettingsContext* context, HDC* dc, RECT* rect) {
  ContextWorkArea* work = DrawState(context);
  if (!work || !work->compositePending) return;
  if (!work->compositeDc) {
    LONG w = std::max<LONG>(1, Width(*rect)), h = std::max<LONG>(1, Height(*rect));
    HDC memory = CreateCompatibleDC(*dc);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(*dc, w, h) : nullptr;
    if (!bitmap) {
      if (memory) DeleteDC(memory);
      return;
    }
    work->compositeSavedBitmap = SelectObject(memory, bitmap);
    work->compositeBitmap = bitmap;
    work->compositeDc = memory;
    BitBlt(memory, 0, 0, w, h, *dc, rect->left, rect->top, SRCCOPY);
  }
  *dc = work->compositeDc;
  *rect = RECT{0, 0, Width(*rect), Height(*rect)};
}

}  // namespace

void EndComposite(SettingsContext* context, HWND window, const RECT* rect) {
  ContextWorkArea* work = DrawState(context);
  if (!work || (!window && !rect) || !work->compositePending) return;
  if (work->compositeDc) {
    RECT target{};
    if (rect) target = *rect;
    else GetClientRect(window, &target);
    HDC dc = GetPageDC(context, window);
    if (dc) {
      BITMAP bm{};
      GetObjectW(work->compositeBitmap, sizeof bm, &bm);
      if (work->compositeBaseDrawn)
        StretchBlt(dc, target.left, target.top, Width(target), Height(target), work->compositeDc, 0, 0,
                   std::max<LONG>(1, work->compositeBaseWidth), std::max<LONG>(1, work->compositeBaseHeight), SRCCOPY);
      else
        BitBlt(dc, target.left, target.top, std::min(Width(target), bm.bmWidth),
               std::min(Height(target), bm.bmHeight), work->compositeDc, 0, 0, SRCCOPY);
      ReleasePageDC(context, window, dc);
    }
    SelectObject(work->compositeDc, work->compositeSavedBitmap);
    DeleteObject(work->compositeBitmap);
    DeleteDC(work->compositeDc);
  }
  work->compositeDc = nullptr;
  work->compositeBitmap = nullptr;
  work->compositeSavedBitmap = nullptr;
  work->compositePending = 0;
  work->compositeBaseDrawn = 0;
}

namespace {

void DrawTransparent(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc, const RECT& target,
                     LONG x, LONG y, Picture* p, DWORD flags, DWORD mode);

// A base picture: the whole picture at the target's origin at its own size,
// an 8-bit or smaller library picture with its palette adjusted (its key
// colour kept, so that a keyed picture stays keyed).
void DrawBase(SettingsContext* context, HDC dc, const RECT& target, Picture* p, bool keyed) {
  ContextWorkArea* work = DrawState(context);
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  if (p->file) {
    HGDIOBJ old = SelectObject(memory, p->bitmap);
    StretchBlt(dc, target.left, target.top, Width(target), Height(target), memory, 0, 0, p->width, p->height,
               SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return;
  }
  if (p->resource && p->bits <= 8) {
    // The palette adjusted, grey for a monochrome printer.
    BITMAPINFOHEADER h;
    std::memcpy(&h, p->resource, sizeof h);
    size_t colours = h.biClrUsed ? h.biClrUsed : (size_t{1} << p->bits);
    size_t table = h.biSize + colours * 4;
    if (table <= p->resourceSize) {
      std::vector<DWORD> copy((p->resourceSize + 3) / 4);
      std::memcpy(copy.data(), p->resource, p->resourceSize);
      auto* bytes = reinterpret_cast<BYTE*>(copy.data());
      int grey = ItemGetUi(context, kMachineTypeColor, nullptr) == 0 ? 1 : 0;
      COLORREF key = IllustrationKeyColour(p->resource, p->resourceSize);
      for (size_t i = 0; i < colours; ++i) {
        BYTE* q = bytes + h.biSize + 4 * i;
        COLORREF c = RGB(q[2], q[1], q[0]);
        if (!keyed || c != key) c = AdjustPaletteColor(context, c, grey);
        q[0] = GetBValue(c), q[1] = GetGValue(c), q[2] = GetRValue(c);
        SetIllustrationPalette(dc, static_cast<int>(i), c);
      }
      HBITMAP adjusted = CreateDIBitmap(dc, &h, CBM_INIT, bytes + table, reinterpret_cast<BITMAPINFO*>(bytes),
                                        DIB_RGB_COLORS);
      if (adjusted) {
        DropPicture(p);
        p->bitmap = adjusted;
      }
    }
  }
  HANDLE previous = SetIllustrationPalette(dc, -1, 0);
  DeleteDC(memory);
  if (keyed) {
    DrawTransparent(context, nullptr, nullptr, dc, RECT{target.left, target.top, target.left + p->width,
                                                        target.top + p->height},
                    0, 0, p, kLayoutOverlay, 1);
  } else {
    memory = CreateCompatibleDC(dc);
    HGDIOBJ old = memory ? SelectObject(memory, p->bitmap) : nullptr;
    if (memory) BitBlt(dc, target.left, target.top, p->width, p->height, memory, 0, 0, SRCCOPY);
    if (memory) SelectObject(memory, old);
    if (memory) DeleteDC(memory);
  }
  if (previous) SelectPalette(dc, static_cast<HPALETTE>(previous), FALSE);
  if (work) {
    work->compositeBaseDrawn = 1;
    work->compositeBaseWidth = p->width;
    work->compositeBaseHeight = p->height;
  }
}

// A picture laid over the target: combined directly, or with its key-colour
// pixels showing the background.
void DrawTransparent(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc, const RECT& target,
                     LONG x, LONG y, Picture* p, DWORD flags, DWORD mode) {
  ContextWorkArea* work = DrawState(context);
  LONG tw = Width(target), th = Height(target);
  if (work && work->compositeBaseDrawn) tw = work->compositeBaseWidth, th = work->compositeBaseHeight;
  if (flags & kLayoutRightX) x -= p->width;
  else if (flags & kLayoutCentreX) x -= p->width / 2;
  if (flags & kLayoutBottomY) y -= p->height;
  else if (flags & kLayoutCentreY) y -= p->height / 2;
  if (tw <= 0 || th <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  HDC source = memory ? CreateCompatibleDC(dc) : nullptr;
  HBITMAP canvas = source ? CreateCompatibleBitmap(dc, tw, th) : nullptr;
  if (!canvas) {
    if (source) DeleteDC(source);
    if (memory) DeleteDC(memory);
    return;
  }
  HGDIOBJ oldCanvas = SelectObject(memory, canvas);
  HGDIOBJ oldSource = SelectObject(source, p->bitmap);
  bool direct = p->file || (flags & (kLayoutOpaque | kLayoutCompanion | kLayoutAnd | kLayoutMergePaint));
  if (direct) {
    BitBlt(memory, 0, 0, tw, th, dc, target.left, target.top, SRCCOPY);
    DWORD rop = (flags & kLayoutOpaque) ? SRCCOPY : (flags & kLayoutAnd) ? SRCAND : (flags & kLayoutMergePaint) ? MERGEPAINT : SRCPAINT;
    BitBlt(memory, x, y, p->width, p->height, source, 0, 0, rop);
  } else if (p->bits > 8 || !p->resource) {
    // More than 8 bits: no key colour, the picture as it is.
    PatBlt(memory, 0, 0, tw, th, BLACKNESS);
    BitBlt(memory, 0, 0, tw, th, dc, target.left, target.top, SRCCOPY);
    BitBlt(memory, x, y, p->width, p->height, source, 0, 0, SRCCOPY);
  } else {
    // The background of the key-colour pixels: what lay under (overlay),
    // the themed pane, or the background colour.
    HBITMAP themed = nullptr;
    if (flags & kLayoutOverlay) {
      BitBlt(memory, 0, 0, tw, th, dc, target.left, target.top, SRCCOPY);
    } else if ((themed = ThemedBackground(context, page, control, dc, tw, th, mode)) != nullptr) {
      HDC t = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(t, themed);
      BitBlt(memory, 0, 0, tw, th, t, 0, 0, SRCCOPY);
      SelectObject(t, old);
      DeleteDC(t);
      DeleteObject(themed);
    } else {
      HBRUSH brush = CreateSolidBrush(work ? work->backgroundColour : GetSysColor(COLOR_BTNFACE));
      RECT all{0, 0, tw, th};
      FillRect(memory, &all, brush);
      DeleteObject(brush);
    }
    DWORD key = Device(IllustrationKeyColour(p->resource, p->resourceSize));
    std::vector<DWORD> pic, back;
    if (PixelsOf(dc, p->bitmap, p->width, p->height, &pic) && PixelsOf(dc, canvas, tw, th, &back)) {
      SelectObject(memory, oldCanvas);
      for (LONG py = 0; py < p->height; ++py) {
        for (LONG px = 0; px < p->width; ++px) {
          LONG cx = x + px, cy = y + py;
          if (cx < 0 || cy < 0 || cx >= tw || cy >= th) continue;
          DWORD v = pic[static_cast<size_t>(py * p->width + px)] & 0xFFFFFFu;
          if (v != key) back[static_cast<size_t>(cy * tw + cx)] = v;
        }
      }
      SetPixelsOf(dc, canvas, tw, th, back);
      SelectObject(memory, canvas);
    }
  }
  BitBlt(dc, target.left, target.top, tw, th, memory, 0, 0, SRCCOPY);
  SelectObject(source, oldSource);
  SelectObject(memory, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(source);
  DeleteDC(memory);
}

int Compose(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc, const RECT* rect, int x,
            int y, ULONG_PTR source, DWORD flags, DWORD mode) {
  if (!dc || !rect) return 0;
  RECT target = *rect;
  if (source == 0) {
    x = target.right / 2;
    y = target.bottom / 2;
    flags |= kLayoutCentreX | kLayoutCentreY;
  }
  Picture p;
  if (!TakePicture(context, source, &p)) return 0;
  Redirect(context, &dc, &target);
  if (flags & kLayoutBase) DrawBase(context, dc, target, &p, mode == kKeyedMode);
  else DrawTransparent(context, page, control, dc, target, x, y, &p, flags, mode);
  DropPicture(&p);
  return 1;
}

}  // namespace

int DrvComposeBitmap(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc, const RECT* rect,
                     int x, int y, WORD bitmapId, DWORD flag1, DWORD flag2) {
  return Compose(context, page, control, dc, rect, x, y, bitmapId, flag1, flag2);
}

int DrvComposeBitmapSource(SettingsContext* context, PageRecord* page, ControlRecord* control, HDC dc,
                           const RECT* rect, int x, int y, const WCHAR* source, DWORD flags, DWORD mode) {
  return source ? Compose(context, page, control, dc, rect, x, y, reinterpret_cast<ULONG_PTR>(source), flags, mode)
                : 0;
}

int DrvComposeAdjustedBitmap(SettingsContext* context, HDC dc, const RECT* rect, int x, int y, WORD picture,
                             DWORD flags) {
  if (!flags) return 0;
  // The adjusted picture keyed over what lies under, at its own size.
  return Compose(context, nullptr, nullptr, dc, rect, x, y, picture, flags | kLayoutBase, kKeyedMode);
}
