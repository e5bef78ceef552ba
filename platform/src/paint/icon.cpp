// DrawIcon: a module's icon image (colour rows, then the AND mask) or a
// system icon's plain sign, 32x32.
#include <cstring>

#include "paint/dib_int.h"
#include "paint/paint_int.h"
#include "zwin/resource.h"

using namespace zwin_internal;

namespace {

#pragma pack(push, 2)
// One 14-byte entry of an icon group directory. It is packed to 2 so memcpy from the resource
// bytes lines up with the fields.
struct GroupEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupEntry) == 14, "GroupEntry");

// An icon decoded: colour and mask, top-down.
struct IconImage {
  LONG width = 0;
  LONG height = 0;
  std::vector<ULONG> colour;
  std::vector<bool> mask;  // true: what lies under shows (XORed with colour)
};

// One icon image: a BITMAPINFOHEADER whose height counts both halves, the colour table, the colour
// rows, then 1-bit AND mask rows. Both halves are bottom-up.
bool DecodeIcon(const BYTE* data, size_t size, IconImage* out) {
  BITMAPINFOHEADER h;
  if (!data || size < sizeof(h)) return false;
  std::memcpy(&h, data, sizeof(h));
  // Half the height is colour and half mask, so it must be positive and even: biHeight 64 gives a
  // 32-row image.
  if (h.biHeight <= 0 || h.biHeight % 2) return false;
  BITMAPINFOHEADER half = h;
  half.biHeight = h.biHeight / 2;
  size_t count = 0, stride = 0;
  // Only uncompressed colour rows are accepted. biSize is checked against size because the colour
  // table is read right after the header.
  if (!CheckDibHeader(half, &count, &stride) || half.biCompression != BI_RGB || h.biSize > size) return false;
  size_t rows = h.biSize + count * 4;
  // Mask rows hold 1 bit a pixel, padded to 32 bits: width 32 gives 4 bytes, width 33 gives 8.
  size_t maskStride = ((static_cast<size_t>(half.biWidth) + 31) / 32) * 4;
  size_t height = static_cast<size_t>(half.biHeight);
  // rows is compared with size first, so size - rows cannot wrap before the colour and mask bytes
  // are checked.
  if (rows > size || (stride + maskStride) * height > size - rows) return false;
  std::vector<ULONG> colours;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* q = data + h.biSize + 4 * i;
    // Table entries are stored B, G, R, reserved and are reordered here to 0x00RRGGBB.
    colours.push_back(q[0] | q[1] << 8 | ULONG{q[2]} << 16);
  }
  DibPixels p;
  if (!DecodeDibRows(half, colours, data + rows, stride * height, 0, half.biHeight, &p)) return false;
  out->width = p.width;
  out->height = p.height;
  out->colour = p.pixels;
  out->mask.assign(p.pixels.size(), false);
  const BYTE* mask = data + rows + stride * height;
  // Mask scans run bottom-up like the colour rows, so scan 0 fills the last row. Bits are read
  // most significant first.
  for (LONG scan = 0; scan < p.height; ++scan) {
    const BYTE* row = mask + maskStride * static_cast<size_t>(scan);
    LONG y = p.height - 1 - scan;
    for (LONG x = 0; x < p.width; ++x)
      out->mask[static_cast<size_t>(y * p.width + x)] = (row[x / 8] >> (7 - x % 8)) & 1;
  }
  return true;
}

// group is read as the group directory itself: the entry count at byte 4, 14-byte entries from
// byte 6. The first 32-wide entry wins, else the first entry.
bool ModuleIcon(HMODULE module, HICON group, IconImage* out) {
  const auto* dir = reinterpret_cast<const BYTE*>(group);
  WORD count = 0;
  std::memcpy(&count, dir + 4, 2);
  if (count == 0) return false;
  GroupEntry chosen{};
  for (WORD i = 0; i < count; ++i) {
    GroupEntry e;
    std::memcpy(&e, dir + 6 + 14 * i, sizeof e);
    if (i == 0 || e.width == 32) chosen = e;
    if (e.width == 32) break;
  }
  HRSRC r = FindResourceW(module, MAKEINTRESOURCE(chosen.id), RT_ICON);
  HGLOBAL loaded = r ? LoadResource(module, r) : nullptr;
  const auto* data = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
  return data && DecodeIcon(data, SizeofResource(module, r), out);
}

// A system icon: a disc of its colour on what lies under, framed in black.
void SystemIcon(ULONG_PTR id, IconImage* out) {
  // Three ids get their own fill. Any other id gets the last one.
  ULONG fill = id == 32513 ? 0xD02020u : id == 32515 ? 0xF0C000u : id == 32512 ? 0xFFFFFFu : 0x2060D0u;
  out->width = out->height = 32;
  out->colour.assign(32 * 32, 0);
  out->mask.assign(32 * 32, true);
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 32; ++x) {
      // Doubling measures from pixel centres (centre 15.5 becomes 31). d above 30*30 lies outside
      // radius 15. Between 26*26 and 30*30 is the black ring, about two pixels wide.
      LONG dx = 2 * x - 31, dy = 2 * y - 31, d = dx * dx + dy * dy;
      if (d > 30 * 30) continue;
      out->mask[static_cast<size_t>(y * 32 + x)] = false;
      out->colour[static_cast<size_t>(y * 32 + x)] = d > 26 * 26 ? 0 : fill;
    }
  }
}

}  // namespace

ZWINAPI BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  HMODULE module = nullptr;
  ULONG_PTR systemId = 0;
  // ImageSource gives either a module, whose group directory is hIcon, or a system id with a null
  // module.
  if (!hIcon || !ImageSource(hIcon, &module, &systemId)) {
    SetLastError(ERROR_INVALID_ICON_HANDLE);
    return FALSE;
  }
  Target t;
  if (!Acquire(hDC, &t)) return FALSE;
  IconImage icon;
  if (module) {
    if (!ModuleIcon(module, hIcon, &icon)) {
      Release(&t);
      SetLastError(ERROR_INVALID_ICON_HANDLE);
      return FALSE;
    }
  } else {
    SystemIcon(systemId, &icon);
  }
  // With no surface (t.so null) nothing is drawn, yet TRUE is still returned.
  if (t.so) {
    for (LONG y = 0; y < icon.height; ++y) {
      for (LONG x = 0; x < icon.width; ++x) {
        LONG sx = X + x + t.offset.x, sy = Y + y + t.offset.y;
        size_t at = static_cast<size_t>(y * icon.width + x);
        ULONG c = icon.colour[at];
        // Mask-set pixels: black leaves what lies under. Any other colour is XORed straight into
        // surface memory, so the clip is tested here by hand.
        if (icon.mask[at]) {
          if (c == 0) continue;  // transparent
          bool inside = false;
          for (const RECT& r : t.clip) inside = inside || (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom);
          if (!inside) continue;
          // Rows are taken as 32-bit pixels. lDelta may be negative, hence the 64-bit product.
          auto* row = reinterpret_cast<ULONG*>(static_cast<BYTE*>(t.so->pvScan0) + LONGLONG{t.so->lDelta} * sy);
          row[sx] ^= c;
        } else {
          // Mask-clear pixels replace the destination with the icon's colour.
          FillPixels(t, RECT{sx, sy, sx + 1, sy + 1}, c);
        }
      }
    }
  }
  Release(&t);
  return TRUE;
}
