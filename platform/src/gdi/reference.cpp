// The reference renderer: a page drawn by the engine alone into one page
// bitmap, under the rules the harness plays the driver by (the device's
// palette and dither answer; the same coordinates, so the band invariance of
// the engine makes it the picture a raster job must produce); and the pixel
// comparison of two pages.
#include <algorithm>
#include <cstdlib>

#include "gdi/harness_int.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"

using namespace zwin::gdi;

namespace zwin::gdi {

// Makes a new page bitmap with NewPageBitmap and plays the page into all of it at origin (0,0)
// with the harness's device and dhpdev. It returns that bitmap's handle, which the caller then
// owns. It returns null when the harness has no surface or the bitmap cannot be made. The SURFOBJ
// is unlocked before returning, so the caller reads it by locking the handle again.
ZWIN_CXX HSURF RenderReference(Harness* h, const PageSpec& page) {
  if (!h || !h->so) return nullptr;
  HSURF handle = nullptr;
  SURFOBJ* so = zwin_gdi::NewPageBitmap(h, &handle);
  if (!so) return nullptr;
  RECTL whole{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  std::map<ULONG, FONTOBJ*> fonts;
  // Collects the FONTOBJs made while the ops play, keyed by ULONG. They are deleted only after
  // every op has played, so a font can serve several ops.
  zwin_gdi::PlayTarget t{so, h->hdev, false, 0, nullptr, h->dhpdev, POINTL{0, 0}, whole, &fonts, nullptr};
  std::vector<zwin_gdi::PreparedOp> prepared(page.ops.size());
  std::vector<OpOutcome> outcomes(page.ops.size());
  // Each op is prepared and then played before the next is prepared. Every prepared op stays alive
  // until the whole page is drawn, and all are released together afterwards.
  for (size_t i = 0; i < page.ops.size(); ++i) {
    zwin_gdi::PrepareOp(t, page.ops[i], &prepared[i], &outcomes[i]);
    zwin_gdi::PlayOp(t, prepared[i], &outcomes[i]);
  }
  for (auto& p : prepared) zwin_gdi::ReleaseOp(&p);
  for (auto& f : fonts) DeleteTestFont(f.second);
  // Only the lock is dropped here; the handle stays valid for the caller.
  EngUnlockSurface(so);
  return handle;
}

// Returns false only for a null argument, pages of different sizes, or a page whose RGB cannot be
// read. Otherwise it returns true with result filled in, even when the pages differ. first, actual
// and expected are written only while same is still true, so they describe the first differing
// pixel in row order.
ZWIN_CXX bool ComparePictures(const SURFOBJ* picture, const SURFOBJ* reference, const PageSpec& page,
                              const CompareRules& rules, Comparison* result) {
  if (!picture || !reference || !result || picture->sizlBitmap.cx != reference->sizlBitmap.cx ||
      picture->sizlBitmap.cy != reference->sizlBitmap.cy)
    return false;
  *result = Comparison();
  // The areas the rules leave out.
  std::vector<RECTL> skipped;
  // The rules are tried in a fixed order and the first one that matches names the reason. An op is
  // therefore excluded at most once, with one message.
  for (size_t i = 0; i < page.ops.size(); ++i) {
    const DrawOp& op = page.ops[i];
    std::string why;
    bool stretch = op.kind == DrawKind::StretchBlt || op.kind == DrawKind::StretchBltROP;
    auto patterned = [](const BrushSpec& b) {
      return b.kind == BrushSpec::Kind::Pattern || b.kind == BrushSpec::Kind::Hatch;
    };
    // A stretch counts as resampled only when its sizes differ. For example, source 10x10 and
    // destination 20x10 is resampled, while 10x10 to 10x10 is a plain copy.
    bool resampled = stretch && (op.dest.right - op.dest.left != op.src.right - op.src.left ||
                                 op.dest.bottom - op.dest.top != op.src.bottom - op.src.top);
    bool dashed = (op.pen.fl & LA_GEOMETRIC) != 0 && !op.pen.style.empty() &&
                  (op.kind == DrawKind::StrokePath || op.kind == DrawKind::StrokeAndFillPath);
    if (rules.vector && (patterned(op.brush) || (op.kind == DrawKind::Text && patterned(op.opaque))))
      why = "the printer's own pattern and hatch tiles";
    else if (rules.vector && rules.printerFonts && op.kind == DrawKind::Text)
      why = "text in printer fonts";
    else if (rules.vector && dashed)
      why = "a dashed geometric line (the printer's 32-unit pattern)";
    else if (rules.vector && resampled)
      why = "an image the printer resamples";
    else if (rules.stretchesHalftoned && stretch)
      why = "the driver draws stretches with its own halftone";
    else if (rules.brushOriginFree && (patterned(op.brush) || (op.kind == DrawKind::Text && patterned(op.opaque))))
      why = "the driver sets its own brush origin";
    if (why.empty()) continue;
    // Every pixel inside these bounds is left out of the comparison for the whole page, not just
    // for this op.
    RECTL bounds = zwin_gdi::OperationBounds(op);
    if (rules.vector && rules.printerFonts && op.kind == DrawKind::Text) {
      // The printer's character cells reach a font height round the glyphs.
      LONG grow = std::abs(op.font.heightPixels);
      bounds = RECTL{bounds.left - grow, bounds.top - grow, bounds.right + grow, bounds.bottom + grow};
    }
    skipped.push_back(bounds);
    result->notCompared.push_back("operation " + std::to_string(i) + ": " + why);
  }
  // Raw pixel values are compared only when both formats match and grey is off. Otherwise both
  // pages are first turned into 0x00RRGGBB.
  bool sameFormat = picture->iBitmapFormat == reference->iBitmapFormat && !rules.grey;
  std::vector<uint32_t> a, b;
  if (!sameFormat && (!ReadSurfaceRgb(picture, &a) || !ReadSurfaceRgb(reference, &b))) return false;
  LONG cx = picture->sizlBitmap.cx, cy = picture->sizlBitmap.cy;
  for (LONG y = 0; y < cy; ++y) {
    for (LONG x = 0; x < cx; ++x) {
      bool skip = false;
      // Rectangles are half-open: right and bottom are outside. Each pixel is tested against every
      // skipped rectangle.
      for (const RECTL& r : skipped) skip = skip || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
      if (skip) continue;
      ULONG pa = 0, pb = 0;
      if (sameFormat) {
        GetSurfacePixel(picture, x, y, &pa);
        GetSurfacePixel(reference, x, y, &pb);
      } else {
        pa = a[static_cast<size_t>(y) * cx + x];
        pb = b[static_cast<size_t>(y) * cx + x];
        if (rules.grey) {
          // The weights sum to 1024, so the shift by 10 divides by their total. For example, white
          // 0xFFFFFF gives (1024*255)>>10 = 255.
          auto grey = [](uint32_t c) { return (306 * (c >> 16 & 0xFF) + 601 * (c >> 8 & 0xFF) + 117 * (c & 0xFF)) >> 10; };
          pa = grey(pa);
          pb = grey(pb);
        }
      }
      if (pa == pb) continue;
      if (result->same) {
        result->first = POINTL{x, y};
        result->actual = pa;
        result->expected = pb;
      }
      result->same = false;
      // Counts every mismatching pixel, not only the first.
      ++result->differing;
    }
  }
  return true;
}

}  // namespace zwin::gdi
