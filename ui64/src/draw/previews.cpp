// The previews over the page pictures (drawn from the watermark module's
// answer to event 7): the watermark and the copy-guard pattern, drawn into a
// memory bitmap the size of the picture and copied back onto it.
#include <algorithm>

#include "draw/draw_services.h"
#include "engine/engine_services.h"
#include "model/mdl_cache.h"
#include "model/ui_tables.h"
#include "settings/allowed_values.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "zwin/gdi/draw.h"
#include "zwin/window.h"

namespace {

// The kind-data tag of the watermark's item block; a control without it gets no watermark preview.
constexpr WORD kKindWatermark = 8;
// Items read directly by number; each select item turns its preview on only when it is stored as
// 1.
constexpr WORD kItemSelectWatermark = 60;
constexpr WORD kItemSelectCopyGuard = 79;
constexpr WORD kItemWatermarkKind = 117;
constexpr WORD kItemPaperLengthDots = 47;
constexpr WORD kItemPaperWidthDots = 48;
constexpr WORD kItemResolution = 38;
constexpr WORD kItemGuardColour = 512;
constexpr WORD kItemGuardDensity = 513;
constexpr WORD kItemGuardCopyGuard = 515;
constexpr WORD kItemGuardOutline = 517;
constexpr WORD kItemGuardRepeat = 519;
constexpr WORD kItemGuardReverse = 520;
constexpr WORD kItemGuardPosition = 523;
constexpr WORD kItemGuardText = 524;
constexpr WORD kItemGuardFontName = 525;
constexpr WORD kItemGuardFontStyle = 526;
constexpr WORD kItemGuardFontPoint = 527;
constexpr WORD kItemGuardAngle = 528;
constexpr WORD kItemGuardLinePitch = 529;
// The only two controls that draw the copy-guard preview.
constexpr WORD kControlPrintedPreview = 2931;
constexpr WORD kControlCopiedPreview = 2943;
// Every text buffer and string read here is capped at this many characters, terminator included.
constexpr int kTextChars = 260;

// Kind data 8: the watermark's items by identifier, entries 1 to 14. The
// choices (style, effect, colour, position, tiling, opaque) are read as
// stored codes; the numbers (density, angle, size, scale) as shown.
enum WatermarkEntry {
  // Entries start at 1, so data[0] is never read as an item.
  kWmText = 1,
  kWmFontName,
  kWmFontStyle,
  kWmEffect,
  kWmColour,
  kWmDensity,
  kWmAngle,
  kWmFontPoint,
  kWmImage,
  kWmImageScale,
  kWmPosition,
  kWmTile,
  kWmOpaque,
};

// Shown reads the value as displayed and Stored reads the stored code; the previews use Shown for
// sizes and densities and Stored for choices.
LONG Shown(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGetUi(context, item, nullptr)); }
LONG Stored(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGet(context, item, nullptr)); }

LONG EntryShown(SettingsContext* context, const WORD* data, int entry) {
  return static_cast<LONG>(ItemGetUiByIdentifier(context, data[entry], nullptr));
}

// Gives 0 when no item has the entry's identifier.
LONG EntryStored(SettingsContext* context, const WORD* data, int entry) {
  ItemRecord* record = ItemFindByIdentifier(context, data[entry]);
  return record ? static_cast<LONG>(ItemValueRead(context, record)) : 0;
}

// Leaves the text empty when the item is not found.
void EntryText(SettingsContext* context, const WORD* data, int entry, WCHAR* text) {
  text[0] = 0;
  if (ItemRecord* record = ItemFindByIdentifier(context, data[entry])) ItemGetString(context, record, text, kTextChars);
}

void ItemText(SettingsContext* context, WORD item, WCHAR* text) {
  text[0] = 0;
  if (ItemRecord* record = ItemFind(context, item)) ItemGetString(context, record, text, kTextChars);
}

int TextLength(const WCHAR* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// The drawing area of a preview: a memory DC over a bitmap the size of the
// picture less its frame, and where it sits on the picture.
struct PreviewArea {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The memory DC's original bitmap, selected back before the DC is deleted.
  HGDIOBJ kept = nullptr;
  LONG width = 0;
  LONG height = 0;
  // Where the area's top-left lands on the target picture.
  LONG x0 = 0;
  LONG y0 = 0;
};

// The area is the picture less a one-pixel frame, centred on the rectangle's centre and shifted
// left by dx and up by dyTall (taller than wide) or dyWide. Example: rect {0,0,100,80}, 50 by 69
// and dx 1, dyTall 2 give 48 by 67 at (25,5).
bool OpenArea(ContextWorkArea* work, HDC target, const RECT* rect, int width, int height, LONG dx, LONG dyTall,
              LONG dyWide, PreviewArea* area) {
  area->width = width - 2;
  area->height = height - 2;
  // A picture two pixels or less on a side gets no preview.
  if (area->width <= 0 || area->height <= 0 || !target || !rect) return false;
  const LONG cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
  area->x0 = cx - area->width / 2 - dx;
  area->y0 = cy - area->height / 2 - (area->width < area->height ? dyTall : dyWide);
  area->dc = CreateCompatibleDC(target);
  if (!area->dc) return false;
  area->bitmap = CreateCompatibleBitmap(target, area->width, area->height);
  // The DC is freed when the bitmap fails, so a false return leaves nothing open.
  if (!area->bitmap) {
    DeleteDC(area->dc);
    area->dc = nullptr;
    return false;
  }
  area->kept = SelectObject(area->dc, area->bitmap);
  // Published in the work area only while open; CloseArea clears it.
  work->previewBitmap = area->bitmap;
  return true;
}

// Handles a partly opened area and resets it, so a second call frees nothing.
void CloseArea(ContextWorkArea* work, PreviewArea* area) {
  if (area->dc) {
    SelectObject(area->dc, area->kept);
    DeleteDC(area->dc);
  }
  if (area->bitmap) DeleteObject(area->bitmap);
  work->previewBitmap = nullptr;
  *area = PreviewArea{};
}

// A memory DC the size of the area, white, for drawing in black where the
// display cannot show the colour (a palette display); null otherwise.
struct Mask {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ kept = nullptr;
};

bool OpenMask(HDC target, const PreviewArea& area, Mask* mask) {
  mask->dc = CreateCompatibleDC(target);
  if (!mask->dc) return false;
  mask->bitmap = CreateCompatibleBitmap(target, area.width, area.height);
  if (!mask->bitmap) {
    DeleteDC(mask->dc);
    mask->dc = nullptr;
    return false;
  }
  mask->kept = SelectObject(mask->dc, mask->bitmap);
  // Starts white, so only what is drawn in black marks where the colour goes.
  PatBlt(mask->dc, 0, 0, area.width, area.height, WHITENESS);
  return true;
}

// Colours the black of the mask into the area and frees the mask.
void ApplyMask(const PreviewArea& area, Mask* mask, COLORREF colour, bool opaque) {
  // Does nothing when the mask was never opened.
  if (!mask->dc) return;
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ keptBrush = SelectObject(mask->dc, brush);
  // The opaque path ANDs the mask into the area, inverts the mask, combines it with the colour
  // brush, and ORs it in. The other path combines the brush into the mask with one pattern
  // operation and ANDs it into the area.
  if (opaque) {
    BitBlt(area.dc, 0, 0, area.width, area.height, mask->dc, 0, 0, SRCAND);
    BitBlt(mask->dc, 0, 0, area.width, area.height, nullptr, 0, 0, DSTINVERT);
    PatBlt(mask->dc, 0, 0, area.width, area.height, 0xA000C9);
    BitBlt(area.dc, 0, 0, area.width, area.height, mask->dc, 0, 0, SRCPAINT);
  } else {
    PatBlt(mask->dc, 0, 0, area.width, area.height, 0xFA0089);
    BitBlt(area.dc, 0, 0, area.width, area.height, mask->dc, 0, 0, SRCAND);
  }
  SelectObject(mask->dc, keptBrush);
  DeleteObject(brush);
  SelectObject(mask->dc, mask->kept);
  DeleteDC(mask->dc);
  DeleteObject(mask->bitmap);
  *mask = Mask{};
}

// The font of the dialog the control sits on, with the watermark's face,
// height, turn and style.
HFONT MakeFont(const ControlRecord* control, const WCHAR* face, LONG height, LONG escapement, LONG style) {
  LOGFONTW font{};
  HWND parent = control && control->window ? GetParent(control->window) : nullptr;
  HFONT dialogFont = parent ? reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr;
  // Starts from the dialog's font so the other fields match it; falls back to an all-zero
  // description.
  if (!dialogFont || !GetObjectW(dialogFont, sizeof font, &font)) font = LOGFONTW{};
  font.lfCharSet = 1;
  font.lfPitchAndFamily = 0;
  int i = 0;
  // Copies at most LF_FACESIZE-1 characters and always terminates the name.
  for (; face && face[i] && i < LF_FACESIZE - 1; ++i) font.lfFaceName[i] = face[i];
  font.lfFaceName[i] = 0;
  font.lfHeight = height;
  font.lfWidth = 0;
  // Escapement and orientation are both in tenths of a degree.
  font.lfEscapement = escapement;
  font.lfOrientation = escapement;
  // Style 1 is bold, 2 is italic, 3 is both, and any other value is normal.
  font.lfWeight = (style == 1 || style == 3) ? FW_BOLD : FW_NORMAL;
  font.lfItalic = (style == 2 || style == 3) ? 1 : 0;
  return CreateFontIndirectW(&font);
}

// The box origin of a placement code inside the area, for a box W by H.
POINT PlaceBox(LONG code, const PreviewArea& area, LONG w, LONG h) {
  // Codes 0, 2, 4, 8, 16 and 32 give centre, top centre, top right, bottom left, bottom centre and
  // bottom right; any other code is the top left. Example: a 48 by 67 area, a 20 by 10 box and
  // code 32 give (28,57).
  const LONG midX = area.width / 2 - w / 2, midY = area.height / 2 - h / 2;
  switch (code) {
    case 0: return POINT{midX, midY};
    case 2: return POINT{midX, 0};
    case 4: return POINT{area.width - w, 0};
    case 8: return POINT{0, area.height - h};
    case 16: return POINT{midX, area.height - h};
    case 32: return POINT{area.width - w, area.height - h};
    default: return POINT{0, 0};
  }
}

// One turned text with its frame or circle, at the box origin.
void DrawTextBox(HDC dc, const RotatedBox& box, POINT at, const WCHAR* text, int length, LONG effect, LONG side) {
  // p[4] is where the text starts inside the box; p[0] to p[3] are its corners.
  TextOutW(dc, at.x + box.p[4].x, at.y + box.p[4].y, text, length);
  if (effect == 1) {
    MoveToEx(dc, at.x + box.p[0].x, at.y + box.p[0].y, nullptr);
    for (int i : {1, 2, 3, 0}) LineTo(dc, at.x + box.p[i].x, at.y + box.p[i].y);
  } else if (effect == 2) {
    // Identical start and end points make the arc a full circle inside the side-by-side square.
    Arc(dc, at.x, at.y, at.x + side, at.y + side, at.x + side, at.y + side / 2, at.x + side, at.y + side / 2);
  }
}

void DrawTextWatermark(SettingsContext* context, const ControlRecord* control, const WORD* data,
                       const PreviewArea& area, HDC target, LONG longerSide, LONG resolution, bool opaque) {
  // Colour comes from the stored colour code and the shown density. Height comes from the point
  // size, the longer paper side, the resolution and the angle.
  const COLORREF colour =
      PreviewColour(EntryStored(context, data, kWmColour), DensityComponent(EntryShown(context, data, kWmDensity), 100));
  const LONG angle = EntryShown(context, data, kWmAngle);
  const LONG height = WatermarkFontHeight(EntryShown(context, data, kWmFontPoint), longerSide, resolution, angle);
  if (height <= 0) return;
  WCHAR face[kTextChars], text[kTextChars];
  EntryText(context, data, kWmFontName, face);
  EntryText(context, data, kWmText, text);
  const int length = TextLength(text);
  if (!length) return;
  Mask mask;
  // Draws through a black mask only when the target cannot show the exact colour. If the mask
  // cannot open, it draws in the colour directly.
  const bool palette = GetNearestColor(target, colour) != colour && OpenMask(target, area, &mask);
  HDC dc = palette ? mask.dc : area.dc;
  const COLORREF ink = palette ? RGB(0, 0, 0) : colour;
  HFONT font = MakeFont(control, face, height, angle * 10, EntryStored(context, data, kWmFontStyle));
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HGDIOBJ keptFont = SelectObject(dc, font);
  HGDIOBJ keptPen = SelectObject(dc, pen);
  // A null brush keeps the frame and circle from being filled.
  HGDIOBJ keptBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  SetTextColor(dc, ink);
  SetBkMode(dc, TRANSPARENT);
  const LONG effect = EntryStored(context, data, kWmEffect);
  SIZE extent = CorrectedTextExtent(dc, text, length);
  if (extent.cx > 0 && extent.cy > 0) {
    // The box is padded two pixels wide and ten tall, with the text placed at (1,5) inside it.
    const LONG cx = extent.cx + 2, cy = extent.cy + 10;
    RotatedBox box{};
    LONG side = 0;
    if (effect == 2) {
      // The circle: the text box turned about the middle of a square.
      side = std::max(cx, cy) + 12;
      const LONG half = side / 2;
      const POINT p0{half - cx / 2, half - cy / 2};
      const POINT points[5] = {p0, {p0.x, p0.y + cy}, {p0.x + cx, p0.y + cy}, {p0.x + cx, p0.y}, {p0.x + 1, p0.y + 5}};
      // Normalises and negates the angle into 0 to 359: 30 gives 330, -30 gives 30, and 0 stays 0.
      const int t = (360 - ((angle % 360) + 360) % 360) % 360;
      for (int i = 0; i < 5; ++i) {
        const LONG x = points[i].x - half, y = points[i].y - half;
        // Turns each point about the square's centre. The table values are scaled by 100, and the
        // division truncates.
        box.p[i] = POINT{(TableCos(t) * x - TableSin(t) * y) / 100 + half, (TableSin(t) * x + TableCos(t) * y) / 100 + half};
      }
      box.width = box.height = side;
    } else {
      box = TurnTextBox(cx, cy, POINT{1, 5}, angle);
    }
    // Effect 3 collects the text into a path and strokes it, giving outlined letters.
    if (effect == 3) BeginPath(dc);
    // Tile 1 repeats the box from the origin with one-pixel gaps; otherwise one box is placed by
    // the position code.
    if (EntryStored(context, data, kWmTile) == 1) {
      for (LONG y = 0; y < area.height; y += box.height + 1)
        for (LONG x = 0; x < area.width; x += box.width + 1) DrawTextBox(dc, box, POINT{x, y}, text, length, effect, side);
    } else {
      DrawTextBox(dc, box, PlaceBox(EntryStored(context, data, kWmPosition), area, box.width, box.height), text, length,
                  effect, side);
    }
    if (effect == 3) {
      EndPath(dc);
      StrokePath(dc);
    }
  }
  SelectObject(dc, keptBrush);
  SelectObject(dc, keptPen);
  SelectObject(dc, keptFont);
  DeleteObject(pen);
  DeleteObject(font);
  if (palette) ApplyMask(area, &mask, colour, opaque);
}

// Nothing is drawn when the path is empty, the file does not load, or a scaled side is not
// positive. Tiles are laid edge to edge with no gaps.
void DrawImageWatermark(SettingsContext* context, const WORD* data, const PreviewArea& area, LONG longerSide,
                        LONG resolution) {
  WCHAR path[kTextChars];
  EntryText(context, data, kWmImage, path);
  if (!path[0]) return;
  LONG width = 0, height = 0;
  HBITMAP image = LoadBitmapFile(path, &width, &height);
  if (!image) return;
  const LONG scale = EntryShown(context, data, kWmImageScale);
  const LONG w = WatermarkImageSide(width, scale, resolution, longerSide);
  const LONG h = WatermarkImageSide(height, scale, resolution, longerSide);
  HDC source = CreateCompatibleDC(area.dc);
  if (source && w > 0 && h > 0) {
    HGDIOBJ kept = SelectObject(source, image);
    if (EntryStored(context, data, kWmTile) == 1) {
      for (LONG y = 0; y < area.height; y += h)
        for (LONG x = 0; x < area.width; x += w) StretchBlt(area.dc, x, y, w, h, source, 0, 0, width, height, SRCCOPY);
    } else {
      const POINT at = PlaceBox(EntryStored(context, data, kWmPosition), area, w, h);
      StretchBlt(area.dc, at.x, at.y, w, h, source, 0, 0, width, height, SRCCOPY);
    }
    SelectObject(source, kept);
  }
  if (source) DeleteDC(source);
  // Deleted only after being deselected from the source DC.
  DeleteObject(image);
}

}  // namespace

void DrawWatermarkPreview(SettingsContext* context, ControlRecord* control, int width, int height, HDC dc,
                          const RECT* rect) {
  ContextWorkArea* work = DrawState(context);
  const WORD* data = control ? GetControlKindData(control, kKindWatermark) : nullptr;
  // Draws only when the control carries watermark data and the watermark is selected.
  if (!work || !data || Stored(context, kItemSelectWatermark) != 1) return;
  const LONG longerSide = std::max(Stored(context, kItemPaperWidthDots), Stored(context, kItemPaperLengthDots));
  const LONG resolution = Stored(context, kItemResolution);
  // A paper or resolution of 0 (a damaged device mode): no preview.
  if (longerSide <= 0 || resolution <= 0) return;
  PreviewArea area;
  if (!OpenArea(work, dc, rect, width, height, 1, 2, 3, &area)) return;
  const bool opaque = EntryStored(context, data, kWmOpaque) == 1;
  // Opaque starts from the picture underneath and copies back as is. Otherwise it starts white and
  // is ANDed back, so white leaves the picture unchanged and drawn colour darkens it.
  if (opaque) BitBlt(area.dc, 0, 0, area.width, area.height, dc, area.x0, area.y0, SRCCOPY);
  else PatBlt(area.dc, 0, 0, area.width, area.height, WHITENESS);
  // Any kind other than 1 or 2 leaves the area blank, so the picture comes back unchanged.
  const LONG kind = Stored(context, kItemWatermarkKind);
  if (kind == 1) DrawTextWatermark(context, control, data, area, dc, longerSide, resolution, opaque);
  else if (kind == 2) DrawImageWatermark(context, data, area, longerSide, resolution);
  BitBlt(dc, area.x0, area.y0, area.width, area.height, area.dc, 0, 0, opaque ? SRCCOPY : SRCAND);
  CloseArea(work, &area);
}

void DrawCopyGuardPreview(SettingsContext* context, ControlRecord* control, int width, int height, HDC dc,
                          const RECT* rect) {
  ContextWorkArea* work = DrawState(context);
  if (!work || !control) return;
  // Only the printed and copied sample controls draw this preview.
  if (control->controlId != kControlPrintedPreview && control->controlId != kControlCopiedPreview) return;
  if (Stored(context, kItemSelectCopyGuard) != 1) return;
  PreviewArea area;
  // Shifted left 2 and up 2 when tall, or up 1 when wide.
  if (!OpenArea(work, dc, rect, width, height, 2, 2, 1, &area)) return;
  BitBlt(area.dc, 0, 0, area.width, area.height, dc, area.x0, area.y0, SRCCOPY);
  const bool copyGuard = Stored(context, kItemGuardCopyGuard) == 1;
  LONG density = Shown(context, kItemGuardDensity);
  // The copied sample with the copy guard on shows the model's density.
  if (control->controlId == kControlCopiedPreview && copyGuard) {
    // If the item is not found, the shown density stays.
    if (ItemRecord* record = ItemFind(context, kItemGuardDensity))
      density = static_cast<LONG>(ItemRawToUi(context, record, static_cast<ULONGLONG>(MdlGetDefaultValue(kItemGuardDensity, context))));
  }
  // Passes 5 where the text watermark passes 100.
  const COLORREF colour = PreviewColour(Stored(context, kItemGuardColour), DensityComponent(density, 5));
  Mask mask;
  const bool palette = GetNearestColor(dc, colour) != colour && OpenMask(dc, area, &mask);
  HDC target = palette ? mask.dc : area.dc;
  const COLORREF ink = palette ? RGB(0, 0, 0) : colour;
  // The printed sample is always filled; the copied sample is filled only when the copy guard is
  // on.
  if (control->controlId == kControlPrintedPreview || copyGuard) {
    RECT all{0, 0, area.width, area.height};
    HBRUSH fill = CreateSolidBrush(ink);
    FillRect(target, &all, fill);
    DeleteObject(fill);
  }
  WCHAR face[kTextChars], text[kTextChars];
  ItemText(context, kItemGuardFontName, face);
  ItemText(context, kItemGuardText, text);
  const int length = TextLength(text);
  const LONG angle = Shown(context, kItemGuardAngle);
  const LONG longerSide = std::max(Stored(context, kItemPaperWidthDots), Stored(context, kItemPaperLengthDots));
  const LONG fontHeight =
      WatermarkFontHeight(Shown(context, kItemGuardFontPoint), longerSide, Stored(context, kItemResolution), angle);
  // Text is drawn only when it is non-empty and its height is positive.
  if (length && fontHeight > 0) {
    const LONG style = Stored(context, kItemGuardFontStyle);
    const bool reverse = Stored(context, kItemGuardReverse) == 1;
    const bool outline = Stored(context, kItemGuardOutline) == 1;
    const LONG escapement = angle * 10;
    // Turns the escapement by 180 degrees: 300 gives 2100, and 2100 gives 300.
    const LONG turned = escapement < 1800 ? escapement + 3600 - 1800 : escapement - 1800;
    HFONT font = MakeFont(control, face, fontHeight, escapement, style);
    // The turned font exists only when reverse is on.
    HFONT turnedFont = reverse ? MakeFont(control, face, fontHeight, turned, style) : nullptr;
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ keptFont = SelectObject(target, font);
    HGDIOBJ keptPen = SelectObject(target, pen);
    SetTextColor(target, ink);
    SetBkMode(target, TRANSPARENT);
    const SIZE extent = CorrectedTextExtent(target, text, length);
    RotatedBox box = TurnTextBox(extent.cx, extent.cy, POINT{0, 0}, angle);
    RotatedBox turnedBox = box;
    if (turnedFont) {
      SelectObject(target, turnedFont);
      const SIZE turnedExtent = CorrectedTextExtent(target, text, length);
      // Measured with the turned font selected, since its extent can differ.
      turnedBox = TurnTextBox(turnedExtent.cx, turnedExtent.cy, POINT{0, 0}, turned / 10);
      SelectObject(target, font);
    }
    if (extent.cx > 0 && extent.cy > 0) {
      if (outline) BeginPath(target);
      // The shown line pitch divided by 70 is added between rows.
      const LONG pitch = Shown(context, kItemGuardLinePitch) / 70;
      // With repeat on, rows run down the area. With reverse, every even row uses the turned font
      // and is laid right to left from the area's right edge.
      if (Stored(context, kItemGuardRepeat) == 1) {
        int row = 1;
        for (LONG y = 0; y < area.height; y += box.height + pitch, ++row) {
          if (reverse && row % 2 == 0) {
            SelectObject(target, turnedFont);
            for (LONG x = area.width; x > 0; x -= turnedBox.width + 1)
              TextOutW(target, x - box.p[4].x, y + turnedBox.p[4].y, text, length);
            SelectObject(target, font);
          } else {
            for (LONG x = 0; x < area.width; x += box.width + 1)
              TextOutW(target, x + box.p[4].x, y + box.p[4].y, text, length);
          }
        }
      } else {
        // Without repeat, one line of text is placed by the position code.
        const POINT at = PlaceBox(Stored(context, kItemGuardPosition), area, box.width, box.height);
        TextOutW(target, at.x + box.p[4].x, at.y + box.p[4].y, text, length);
      }
      if (outline) {
        EndPath(target);
        StrokePath(target);
      }
    }
    SelectObject(target, keptPen);
    SelectObject(target, keptFont);
    DeleteObject(pen);
    DeleteObject(font);
    if (turnedFont) DeleteObject(turnedFont);
  }
  // The copy-guard mask is always applied as opaque.
  if (palette) ApplyMask(area, &mask, colour, true);
  // The area started as a copy of the picture, so it is copied straight back.
  BitBlt(dc, area.x0, area.y0, area.width, area.height, area.dc, 0, 0, SRCCOPY);
  CloseArea(work, &area);
}
