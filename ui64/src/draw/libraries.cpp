// Pictures of the two resource libraries, chosen by id range; the
// common-controls version; the process palette of palette displays; icons.
#include <cstring>

#include "draw/draw_services.h"
#include "settings/context.h"
#include "settings/resource_libs.h"
#include "zwin/loader.h"
#include "zwin/resource.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

// Ranges of picture ids: the first row holding an id whose library loads.
// clang-format off
const BitmapRangeRow g_bitmapRangeRows[kBitmapRangeRowCount + 1] = {
    {8213, 10000, 1},
    {6001, 6228, 0},
    {6239, 6400, 0},
    {7955, 7972, 0},
    {7983, 7999, 0},
    {8101, 8169, 0},
    {8184, 8212, 0},
    {6229, 6238, 1},
    {6401, 7954, 1},
    {7973, 7982, 1},
    {8000, 8100, 1},
    {8170, 8183, 1},
    {0, 0, 0},
};
// clang-format on

HMODULE IllustrationLibrary(SettingsContext* context, LONG id) {
  // Rows are scanned in order up to the zero row, and the first match whose library loads wins.
  // Example: id 6230 matches the 6229 to 6238 row and uses the second library.
  for (const BitmapRangeRow* row = g_bitmapRangeRows; row->first; ++row) {
    if (id < row->first || id > row->last) continue;
    // A row value of 1 selects the second resource library and 0 selects the first.
    HMODULE library = row->library ? SecondResourceDllGet(context) : ResourceDllGet(context);
    if (library) return library;  // a missing library passes the row over
  }
  // Returns null when no row holds the id or no matching library is loaded.
  return nullptr;
}

HBITMAP LoadIllustrationBitmap(SettingsContext* context, WORD picture) {
  // Picture 0 is never looked up.
  HMODULE library = picture ? IllustrationLibrary(context, picture) : nullptr;
  if (!library) return nullptr;
  return LoadBitmapW(library, MAKEINTRESOURCE(picture));
}

const BYTE* LoadIllustrationResource(SettingsContext* context, LONG id, DWORD* size) {
  // Zeroed first, so every failure reports size 0.
  if (size) *size = 0;
  HMODULE library = IllustrationLibrary(context, id);
  // The 1 to 0xFFFF range keeps the id valid for MAKEINTRESOURCE, which takes a 16-bit id.
  if (!library || id <= 0 || id > 0xFFFF) return nullptr;
  HRSRC found = FindResourceW(library, MAKEINTRESOURCE(id), RT_BITMAP);
  HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
  const auto* data = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
  if (data && size) *size = SizeofResource(library, found);
  return data;
}

HBITMAP LoadNamedBitmap(SettingsContext* context, const WCHAR* name) {
  // Named bitmaps come only from the second library.
  HMODULE library = SecondResourceDllGet(context);
  return library && name ? LoadBitmapW(library, name) : nullptr;
}

// Encodes major times 100 plus minor, so 6.10 gives 610. Returns 0 when comctl32 cannot be loaded
// or DllGetVersion is absent or fails.
DWORD GetComctlVersion() {
  HMODULE comctl = LoadLibraryW(u"comctl32.dll");
  if (!comctl) return 0;
  DWORD version = 0;
  auto get = reinterpret_cast<PFN_DllGetVersion>(reinterpret_cast<void*>(GetProcAddress(comctl, "DllGetVersion")));
  DLLVERSIONINFO info{};
  info.cbSize = sizeof info;
  if (get && get(&info) == S_OK) version = info.dwMajorVersion * 100 + info.dwMinorVersion;
  FreeLibrary(comctl);
  return version;
}

namespace {

// The display kind, tested once per process, and the process palette.
enum class DisplayKind { kUntested, kPalette, kTrueColour };
DisplayKind g_displayKind = DisplayKind::kUntested;
HPALETTE g_palette = nullptr;
PALETTEENTRY g_entries[256];

bool PaletteDisplay() {
  if (g_displayKind == DisplayKind::kUntested) {
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    // A display that cannot reproduce the tested colour exactly counts as a palette display. If no
    // display DC can be made, it counts as true colour.
    bool palette = display && GetNearestColor(display, 0xFF3333) != 0xFF3333;
    if (display) DeleteDC(display);
    g_displayKind = palette ? DisplayKind::kPalette : DisplayKind::kTrueColour;
  }
  return g_displayKind == DisplayKind::kPalette;
}

}  // namespace

// With no DC, reports the display kind as handle 1 or 0. On a true-colour display, does nothing.
// Index -1 builds and selects the palette, and 0 to 255 records one entry.
HANDLE SetIllustrationPalette(HDC dc, int index, COLORREF colour) {
  if (!dc) return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(PaletteDisplay() ? 1 : 0));
  if (!PaletteDisplay()) return nullptr;
  if (index == -1) {
    // A palette of the entries kept so far, selected and realised; the one
    // it replaces is freed (the stand-in's palettes cannot be changed).
    if (g_palette) DeleteObject(g_palette);
    struct {
      WORD version, count;
      PALETTEENTRY e[256];
    } lp{0x300, 256, {}};
    std::memcpy(lp.e, g_entries, sizeof g_entries);
    g_palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
    // Returns the palette that was selected before, so the caller can select it back.
    HPALETTE previous = SelectPalette(dc, g_palette, FALSE);
    RealizePalette(dc);
    return previous;
  }
  // Other indices are ignored.
  if (index >= 0 && index < 256)
    g_entries[index] = PALETTEENTRY{GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
  return nullptr;
}

void DrawIllustrationIcon(SettingsContext* context, HDC dc, int x, int y, WORD id) {
  // Icons come from the first library only.
  HMODULE library = dc ? ResourceDllGet(context) : nullptr;
  if (!library) return;
  HICON icon = LoadIconW(library, MAKEINTRESOURCE(id));
  if (icon) DrawIcon(dc, x, y, icon);
}

void DrawIllustrationIconOnWindow(SettingsContext* context, HWND window, WORD id) {
  // Draws at the window DC's origin and releases the DC afterwards.
  HDC dc = window ? GetDC(window) : nullptr;
  if (!dc) return;
  DrawIllustrationIcon(context, dc, 0, 0, id);
  ReleaseDC(window, dc);
}
