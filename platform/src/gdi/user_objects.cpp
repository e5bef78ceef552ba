// The one table of user-mode GDI objects: bitmaps of module resources,
// brushes, pens and fonts (the dialog manager's fonts among them), and the
// stock objects.
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "gdi/user_objects.h"
#include "paint/dib_int.h"
#include "zwin/gdi/dib.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/user.h"
#include "zwin/resource.h"

namespace {

enum class UserObjectKind { kBitmap, kBrush, kPen, kFont, kPalette };

struct UserObject {
  UserObjectKind kind;
  bool stock = false;      // never freed
  bool permanent = false;  // alive for the process, not counted (dialog fonts)
  LOGBRUSH brush{};
  LOGPEN pen{};
  LOGFONTW font{};
  std::vector<COLORREF> palette{};
};

struct UserObjects {
  std::mutex lock;
  // Keyed by handle value. For brushes, pens, fonts and palettes the handle is the UserObject's
  // own address; for bitmaps it is the engine bitmap handle. One lookup therefore serves every
  // kind.
  std::unordered_map<const void*, UserObject*> objects;
  // Indexed by the GetStockObject number; slots that MakeStock does not fill stay null.
  HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
  HBRUSH sysBrushes[COLOR_MENUBAR + 1] = {};
  HBITMAP defaultBitmap = nullptr;
};

// Created on first use; a function-local static is initialised once even when threads race.
UserObjects& Objects() {
  static UserObjects* objects = new UserObjects;  // lives as long as the process
  return *objects;
}

// The stand-in's system colours (docs/platform/paint.md).
constexpr COLORREF kSysColors[COLOR_MENUBAR + 1] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(180, 180, 180),  // 25: unused
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 120, 215),    // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

// Registers the object under its own address while holding the lock, and returns that address as
// the handle.
HGDIOBJ Add(UserObject* o) {
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  objects.objects[o] = o;
  return o;
}

// Creates but does not register; callers hand the result to Add or insert it themselves.
UserObject* Brush(COLORREF colour, UINT style = BS_SOLID) {
  auto* o = new UserObject{UserObjectKind::kBrush};
  o->brush = LOGBRUSH{style, colour, 0};
  return o;
}

UserObject* Pen(int style, int width, COLORREF colour) {
  auto* o = new UserObject{UserObjectKind::kPen};
  o->pen = LOGPEN{static_cast<UINT>(style), POINT{width, 0}, colour};
  return o;
}

// Copies at most 31 characters, so lfFaceName[31] keeps its zeroed initial value and the name is
// always terminated.
UserObject* Font(const char16_t* face, LONG height, LONG weight) {
  auto* o = new UserObject{UserObjectKind::kFont};
  o->font.lfHeight = height;
  o->font.lfWeight = weight;
  for (size_t i = 0; face[i] && i < 31; ++i) o->font.lfFaceName[i] = face[i];
  return o;
}

// The stock set is built once; a non-null WHITE_BRUSH slot marks it as done, so later calls return
// at once.
void MakeStock(UserObjects& objects) {
  // Under the caller's lock.
  if (objects.stock[WHITE_BRUSH]) return;
  UserObject* made[DEFAULT_GUI_FONT + 1] = {};
  made[WHITE_BRUSH] = Brush(RGB(255, 255, 255));
  made[LTGRAY_BRUSH] = Brush(RGB(192, 192, 192));
  made[GRAY_BRUSH] = Brush(RGB(128, 128, 128));
  made[DKGRAY_BRUSH] = Brush(RGB(64, 64, 64));
  made[BLACK_BRUSH] = Brush(RGB(0, 0, 0));
  made[NULL_BRUSH] = Brush(0, BS_NULL);
  made[WHITE_PEN] = Pen(PS_SOLID, 0, RGB(255, 255, 255));
  made[BLACK_PEN] = Pen(PS_SOLID, 0, RGB(0, 0, 0));
  made[NULL_PEN] = Pen(PS_NULL, 0, 0);
  made[ANSI_VAR_FONT] = Font(u"MS Sans Serif", 12, FW_NORMAL);
  made[SYSTEM_FONT] = Font(u"System", 16, FW_BOLD);
  made[DEFAULT_GUI_FONT] = Font(u"MS Shell Dlg", -11, FW_NORMAL);
  made[DEFAULT_PALETTE] = new UserObject{UserObjectKind::kPalette};
  made[DEFAULT_PALETTE]->palette = zwin_internal::StaticColours();
  // Only filled slots are marked stock and registered, so GetStockObject gives null for numbers
  // that have no object here.
  for (int i = 0; i <= DEFAULT_GUI_FONT; ++i) {
    if (!made[i]) continue;
    made[i]->stock = true;
    objects.objects[made[i]] = made[i];
    objects.stock[i] = made[i];
  }
  // One solid stock brush per system colour, including the unused index 25.
  for (int i = 0; i <= COLOR_MENUBAR; ++i) {
    UserObject* b = Brush(kSysColors[i]);
    b->stock = true;
    objects.objects[b] = b;
    objects.sysBrushes[i] = reinterpret_cast<HBRUSH>(b);
  }
}

// Decodes a packed DIB of `size` bytes into a new engine bitmap, or null.
HBITMAP DecodeDib(const BYTE* data, DWORD size) {
  zwin_internal::DibPixels pixels;
  if (!zwin_internal::DecodePackedDib(data, size, &pixels)) return nullptr;
  return zwin_internal::EngineBitmapOf(pixels);
}

// FindResource's null result passes through without changing the last error; a resource that does
// not decode sets ERROR_INVALID_DATA.
HBITMAP LoadBitmapResource(HINSTANCE module, HRSRC found) {
  if (!found) return nullptr;  // FindResource's error stays
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
  if (!data) return nullptr;
  HBITMAP bitmap = DecodeDib(data, SizeofResource(module, found));
  if (!bitmap) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  // The decoded engine bitmap handle itself becomes the table key, counted and freeable by
  // DeleteObject.
  objects.objects[bitmap] = new UserObject{UserObjectKind::kBitmap};
  return bitmap;
}

}  // namespace

ZWINAPI HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  return LoadBitmapResource(hInstance, FindResourceA(hInstance, lpBitmapName, RT_BITMAP));
}

ZWINAPI HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  return LoadBitmapResource(hInstance, FindResourceW(hInstance, lpBitmapName, RT_BITMAP));
}

// Looks up and unlinks the object under the lock, then frees it outside the lock. Stock and
// permanent objects report TRUE but stay in the table. For a bitmap, the result is that of
// deleting its engine surface.
ZWINAPI BOOL DeleteObject(HGDIOBJ ho) {
  UserObjects& objects = Objects();
  UserObject* o;
  {
    std::lock_guard<std::mutex> guard(objects.lock);
    // A null handle is treated like an unknown one.
    auto it = ho ? objects.objects.find(ho) : objects.objects.end();
    if (it == objects.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    o = it->second;
    if (o->stock || o->permanent) return TRUE;
    objects.objects.erase(it);
  }
  UserObjectKind kind = o->kind;
  delete o;
  if (kind == UserObjectKind::kBitmap) return EngDeleteSurface(static_cast<HSURF>(ho));
  return TRUE;
}

ZWINAPI HGDIOBJ GetStockObject(int i) {
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  // Builds the stock set on the first call; numbers outside 0 to DEFAULT_GUI_FONT give null
  // without setting an error.
  MakeStock(objects);
  return i >= 0 && i <= DEFAULT_GUI_FONT ? objects.stock[i] : nullptr;
}

ZWINAPI HBRUSH CreateSolidBrush(COLORREF color) {
  // The top byte of the COLORREF is cleared, so 0x01FF0000 becomes 0x00FF0000.
  return reinterpret_cast<HBRUSH>(Add(Brush(color & 0xFFFFFFu)));
}

ZWINAPI HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
  // Only solid and null brushes are accepted; any other style fails.
  if (!plbrush || (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HBRUSH>(Add(Brush(plbrush->lbColor, plbrush->lbStyle)));
}

ZWINAPI HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle != PS_SOLID && iStyle != PS_DASH && iStyle != PS_DOT && iStyle != PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A negative width is stored as 0.
  return reinterpret_cast<HPEN>(Add(Pen(iStyle, cWidth < 0 ? 0 : cWidth, color)));
}

ZWINAPI HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new UserObject{UserObjectKind::kFont};
  o->font = *lplf;
  // Forces the face name to end within its 32 characters, whatever the caller passed.
  o->font.lfFaceName[31] = 0;
  return reinterpret_cast<HFONT>(Add(o));
}

// With a null buffer, returns the record's size. Otherwise copies min(c, size) bytes and returns
// that count; c = 4 for a pen copies and returns 4 of the LOGPEN's bytes.
ZWINAPI int GetObjectW(HANDLE h, int c, LPVOID pv) {
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  auto it = h ? objects.objects.find(h) : objects.objects.end();
  if (it == objects.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const UserObject* o = it->second;
  const void* record = nullptr;
  int size = 0;
  BITMAP bm{};
  switch (o->kind) {
    case UserObjectKind::kBrush: record = &o->brush, size = sizeof(LOGBRUSH); break;
    case UserObjectKind::kPen: record = &o->pen, size = sizeof(LOGPEN); break;
    case UserObjectKind::kFont: record = &o->font, size = sizeof(LOGFONTW); break;
    case UserObjectKind::kPalette: {
      // A palette's record is its number of entries.
      static thread_local WORD count;
      count = static_cast<WORD>(o->palette.size());
      record = &count, size = sizeof(WORD);
      break;
    }
    case UserObjectKind::kBitmap: {
      // A bitmap's table key is its engine handle. If the surface cannot be locked, a zeroed
      // BITMAP is still copied at full size.
      SURFOBJ* surface = EngLockSurface(reinterpret_cast<HSURF>(const_cast<void*>(it->first)));
      if (surface) {
        bm.bmType = 0;
        bm.bmWidth = surface->sizlBitmap.cx;
        bm.bmHeight = surface->sizlBitmap.cy;
        // A bottom-up surface has a negative lDelta; the width in bytes is its absolute value.
        bm.bmWidthBytes = surface->lDelta < 0 ? -surface->lDelta : surface->lDelta;
        bm.bmPlanes = 1;
        // Reported as one plane of 32 bits per pixel, whatever format the surface has.
        bm.bmBitsPixel = 32;
        EngUnlockSurface(surface);
      }
      record = &bm, size = sizeof(BITMAP);
      break;
    }
  }
  if (!pv) return size;
  if (c <= 0) return 0;
  int n = c < size ? c : size;
  std::memcpy(pv, record, static_cast<size_t>(n));
  return n;
}

ZWINAPI DWORD GetObjectType(HGDIOBJ h) {
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  auto it = h ? objects.objects.find(h) : objects.objects.end();
  // Unknown or null handles give 0 without setting an error.
  if (it == objects.objects.end()) return 0;
  switch (it->second->kind) {
    case UserObjectKind::kBrush: return OBJ_BRUSH;
    case UserObjectKind::kPen: return OBJ_PEN;
    case UserObjectKind::kFont: return OBJ_FONT;
    case UserObjectKind::kBitmap: return OBJ_BITMAP;
    case UserObjectKind::kPalette: return OBJ_PAL;
  }
  return 0;
}

ZWINAPI DWORD GetSysColor(int nIndex) {
  // Indexes outside the table give 0, the same value as black.
  return nIndex >= 0 && nIndex <= COLOR_MENUBAR ? kSysColors[nIndex] : 0;
}

ZWINAPI HBRUSH GetSysColorBrush(int nIndex) {
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  // Builds the stock set first, because the system-colour brushes are made together with it.
  MakeStock(objects);
  return nIndex >= 0 && nIndex <= COLOR_MENUBAR ? objects.sysBrushes[nIndex] : nullptr;
}

namespace zwin_internal {

// Returns a copy made under the lock, so the caller keeps a usable record even after the object is
// deleted; an unknown handle leaves kind as kNone.
UserRecord ReadUserObject(HGDIOBJ h) {
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  UserRecord r;
  auto it = h ? objects.objects.find(h) : objects.objects.end();
  if (it == objects.objects.end()) return r;
  const UserObject* o = it->second;
  switch (o->kind) {
    case UserObjectKind::kBitmap: r.kind = UserKind::kBitmap; break;
    case UserObjectKind::kBrush: r.kind = UserKind::kBrush; break;
    case UserObjectKind::kPen: r.kind = UserKind::kPen; break;
    case UserObjectKind::kFont: r.kind = UserKind::kFont; break;
    case UserObjectKind::kPalette: r.kind = UserKind::kPalette; break;
  }
  r.palette = o->palette;
  r.brush = o->brush;
  r.pen = o->pen;
  r.font = o->font;
  return r;
}

HBITMAP AddUserBitmap(HBITMAP engineBitmap) {
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  // Registered under the engine bitmap's own handle and counted until DeleteObject.
  objects.objects[engineBitmap] = new UserObject{UserObjectKind::kBitmap};
  return engineBitmap;
}

HPALETTE AddUserPalette(const std::vector<COLORREF>& entries) {
  auto* o = new UserObject{UserObjectKind::kPalette};
  o->palette = entries;
  return reinterpret_cast<HPALETTE>(Add(o));
}

HGDIOBJ DefaultPalette() { return GetStockObject(DEFAULT_PALETTE); }

// Created lazily as a stock 1x1 32bpp top-down bitmap; if EngCreateBitmap fails, null is returned
// and the next call tries again.
HBITMAP DefaultBitmap() {
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  if (!objects.defaultBitmap) {
    objects.defaultBitmap = EngCreateBitmap(SIZEL{1, 1}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
    if (!objects.defaultBitmap) return nullptr;
    auto* o = new UserObject{UserObjectKind::kBitmap};
    o->stock = true;
    objects.objects[objects.defaultBitmap] = o;
  }
  return objects.defaultBitmap;
}

// Scans the whole table for a permanent font with a byte-identical LOGFONTW, so records that
// differ only in bytes after the face name's terminator get separate handles.
HFONT PermanentFont(const LOGFONTW& font) {
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  for (const auto& entry : objects.objects) {
    const UserObject* o = entry.second;
    if (o->permanent && o->kind == UserObjectKind::kFont && std::memcmp(&o->font, &font, sizeof font) == 0)
      return reinterpret_cast<HFONT>(const_cast<void*>(entry.first));
  }
  auto* o = new UserObject{UserObjectKind::kFont};
  o->font = font;
  o->permanent = true;
  // Keyed by its own address; DeleteObject leaves permanent fonts in place.
  objects.objects[o] = o;
  return reinterpret_cast<HFONT>(o);
}

}  // namespace zwin_internal

namespace zwin::test {

// Counts entries that are neither stock nor permanent, that is, objects created and not yet
// deleted.
unsigned OpenGdiObjectCount() {
  UserObjects& objects = Objects();
  std::lock_guard<std::mutex> guard(objects.lock);
  unsigned n = 0;
  for (const auto& entry : objects.objects) n += !entry.second->stock && !entry.second->permanent;
  return n;
}

}  // namespace zwin::test
