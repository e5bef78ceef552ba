// The sample document. Every operation is one the raster driver hands to the
// engine unchanged, so a page the driver drew can be held against the
// engine's own rendering of it: no cosmetic styled pens (the engine refuses
// them), and the one stretch asks for the halftone a monochrome job forces
// on every stretch, so even that area comes out the same.
//
// The layout is made on a grid of 1000 units across, scaled to the smaller
// side of the page, so every paper and resolution gets the same picture;
// the rulers alone are drawn in real millimetres.
#include "sample_document.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

using zwin::gdi::BitmapSpec;
using zwin::gdi::BrushSpec;
using zwin::gdi::DrawKind;
using zwin::gdi::DrawOp;
using zwin::gdi::PageSpec;
using zwin::gdi::PathFigure;

namespace {

// The faces of the document: headings, body text, listings, one line set
// in serif and one turned a quarter.
enum class Face : ULONG { Body, Heading, Listing, Serif, Sideways };

// GDI makes one font object per face and size for a device and keeps it
// across pages: texts of one face and size share an id, so the driver and
// the reference see the same font.
ULONG FontUniq(Face face, LONG heightPixels) {
  return 0x2800u + static_cast<ULONG>(face) * 0x10000u + static_cast<ULONG>(heightPixels);
}

constexpr COLORREF Rgb(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r | (static_cast<ULONG>(g) << 8) | (static_cast<ULONG>(b) << 16));
}

// Units of the layout grid to device pixels: lengths, and positions across
// (the grid is centred on a page wider than it).
struct Grid {
  double unit;
  LONG left;
  LONG operator()(double units) const { return static_cast<LONG>(std::lround(units * unit)); }
  LONG X(double units) const { return left + (*this)(units); }
  RECTL Rect(double x, double top, double width, double height) const {
    return RECTL{X(x), (*this)(top), X(x + width), (*this)(top + height)};
  }
};

BrushSpec Solid(COLORREF colour) {
  BrushSpec b;
  b.kind = BrushSpec::Kind::Solid;
  b.colour = colour;
  return b;
}

DrawOp Fill(const RECTL& r, const BrushSpec& brush) {
  DrawOp op;
  op.kind = DrawKind::Fill;
  op.dest = r;
  op.brush = brush;
  op.rop4 = 0xF0F0;
  return op;
}

DrawOp Text(const Grid& g, const std::u16string& text, double x, double baseline, double height, COLORREF colour,
            Face face = Face::Body) {
  DrawOp op;
  op.kind = DrawKind::Text;
  op.font.face = face == Face::Listing ? u"DejaVu Sans Mono" : face == Face::Serif ? u"DejaVu Serif" : u"DejaVu Sans";
  op.font.weight = face == Face::Heading ? 700 : 400;
  op.font.escapement = face == Face::Sideways ? 900 : 0;
  op.font.heightPixels = std::max<LONG>(g(height), 8);
  op.font.iUniq = FontUniq(face, op.font.heightPixels);
  op.text.text = text;
  op.text.origin = POINTL{g.X(x), g(baseline)};
  op.brush = Solid(colour);
  return op;
}

PathFigure Line(POINTL a, POINTL b) { return zwin::gdi::PolylineFigure({a, b}, false); }

DrawOp Stroke(std::vector<PathFigure> figures, const zwin::gdi::PenSpec& pen) {
  DrawOp op;
  op.kind = DrawKind::StrokePath;
  op.path.figures = std::move(figures);
  op.pen = pen;
  return op;
}

zwin::gdi::PenSpec Cosmetic(COLORREF colour) {
  zwin::gdi::PenSpec pen;
  pen.fl = 0;
  pen.colour = colour;
  return pen;
}

zwin::gdi::PenSpec Wide(FLOATL width, ULONG join, ULONG endCap, COLORREF colour) {
  zwin::gdi::PenSpec pen;
  pen.fl = LA_GEOMETRIC;
  pen.width = width;
  pen.join = join;
  pen.endCap = endCap;
  pen.colour = colour;
  return pen;
}

// Millimetre rulers along the top and the left edge inside the frame.
DrawOp Rulers(const SampleDocumentInfo& info, const RECTL& inside, LONG small, LONG large) {
  std::vector<PathFigure> ticks;
  double perMm = info.dpi / 25.4;
  for (int mm = 0;; mm++) {
    LONG x = inside.left + static_cast<LONG>(std::lround(mm * perMm));
    if (x >= inside.right) break;
    LONG length = mm % 10 == 0 ? large : mm % 5 == 0 ? (small + large) / 2 : small;
    ticks.push_back(Line({x, inside.top}, {x, inside.top + length}));
  }
  for (int mm = 1;; mm++) {
    LONG y = inside.top + static_cast<LONG>(std::lround(mm * perMm));
    if (y >= inside.bottom) break;
    LONG length = mm % 10 == 0 ? large : mm % 5 == 0 ? (small + large) / 2 : small;
    ticks.push_back(Line({inside.left, y}, {inside.left + length, y}));
  }
  return Stroke(std::move(ticks), Cosmetic(Rgb(0, 0, 0)));
}

// Concentric rings with a checkered top-left quarter: a 1-bit picture at
// device size in the two colours of the palette (0x00RRGGBB).
BitmapSpec RingImage(LONG cx, LONG cy, std::vector<ULONG> palette) {
  BitmapSpec b;
  b.format = BMF_1BPP;
  b.cx = cx;
  b.cy = cy;
  b.palette = std::move(palette);
  b.pixels.resize(static_cast<size_t>(cx) * cy);
  LONG ring = std::max<LONG>(2, std::min(cx, cy) / 24);
  for (LONG y = 0; y < cy; y++) {
    for (LONG x = 0; x < cx; x++) {
      double dx = x - cx / 2.0, dy = y - cy / 2.0;
      ULONG bit = static_cast<ULONG>(std::sqrt(dx * dx + dy * dy)) / ring % 2;
      if (x < cx / 2 && y < cy / 2) bit = static_cast<ULONG>(x / ring + y / ring) % 2;
      b.pixels[static_cast<size_t>(y) * cx + x] = bit;
    }
  }
  return b;
}

// A colour field: hue across, lightness down (0x00RRGGBB).
BitmapSpec GradientImage(LONG cx, LONG cy) {
  BitmapSpec b;
  b.format = BMF_24BPP;
  b.cx = cx;
  b.cy = cy;
  b.pixels.resize(static_cast<size_t>(cx) * cy);
  for (LONG y = 0; y < cy; y++) {
    for (LONG x = 0; x < cx; x++) {
      ULONG r = static_cast<ULONG>(255 * x / std::max<LONG>(cx - 1, 1));
      ULONG gr = static_cast<ULONG>(255 * y / std::max<LONG>(cy - 1, 1));
      ULONG bl = 255 - (r + gr) / 2;
      b.pixels[static_cast<size_t>(y) * cx + x] = (r << 16) | (gr << 8) | bl;
    }
  }
  return b;
}

// Light and dark colour blocks in turn, crossed by two diagonals drawn
// dark on the light blocks and light on the dark ones, at device size; a
// monochrome job keeps them apart by the nearest colour.
BitmapSpec BlockImage(LONG cx, LONG cy) {
  BitmapSpec b;
  b.format = BMF_24BPP;
  b.cx = cx;
  b.cy = cy;
  b.pixels.reserve(static_cast<size_t>(cx) * static_cast<size_t>(cy));
  const ULONG colours[4] = {0xF0D020, 0xB02020, 0x60D0F0, 0x2040A0};
  LONG cellX = std::max<LONG>(cx / 4, 1), cellY = std::max<LONG>(cy / 3, 1);
  LONG line = std::max<LONG>(cx / 40, 1);
  for (LONG y = 0; y < cy; y++) {
    for (LONG x = 0; x < cx; x++) {
      ULONG block = static_cast<ULONG>(x / cellX + y / cellY) % 4;
      ULONG c = colours[block];
      LONG along = static_cast<LONG>(static_cast<long long>(y) * cx / cy);
      if (std::abs(x - along) < line || std::abs(cx - 1 - x - along) < line) c = block % 2 == 0 ? 0x000000 : 0xFFFFFF;
      b.pixels.push_back(c);
    }
  }
  return b;
}

DrawOp Image(const RECTL& dest, BitmapSpec source) {
  DrawOp op;
  op.kind = DrawKind::BitBlt;
  op.rop4 = 0xCCCC;  // SRCCOPY
  op.dest = dest;
  op.src = RECTL{0, 0, source.cx, source.cy};
  op.source = std::move(source);
  return op;
}

// A five-pointed star drawn in one closed figure.
PathFigure Star(POINTL centre, LONG radius) {
  std::vector<POINTL> points;
  for (int i = 0; i < 5; i++) {
    double angle = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    points.push_back({centre.x + static_cast<LONG>(std::lround(radius * std::cos(angle))),
                      centre.y + static_cast<LONG>(std::lround(radius * std::sin(angle)))});
  }
  return zwin::gdi::PolylineFigure(points, true);
}

PageSpec TestPage(const SampleDocumentInfo& info, const Grid& g) {
  PageSpec page;
  auto& ops = page.ops;
  const COLORREF black = Rgb(0, 0, 0);
  const COLORREF ink = Rgb(0x10, 0x30, 0x80);

  // Frame and rulers round the whole printable page.
  RECTL frame{g(6), g(6), info.width - g(6), info.height - g(6)};
  ops.push_back(Stroke({zwin::gdi::RectangleFigure(frame)}, Wide(static_cast<FLOATL>(g(3)), JOIN_MITER, ENDCAP_SQUARE,
                                                                  black)));
  RECTL inside{frame.left + g(3), frame.top + g(3), frame.right - g(3), frame.bottom - g(3)};
  if (info.dpi != 0) ops.push_back(Rulers(info, inside, g(8), g(22)));

  // Title and what the page was printed with.
  ops.push_back(Text(g, u"ZELM test page", 60, 90, 44, ink, Face::Heading));
  const std::u16string lines[] = {u"Printer: " + info.printer,   u"Driver: " + info.driver,
                                  u"Paper: " + info.paper,       u"Resolution: " + info.resolution,
                                  info.colour ? u"Colour" : u"Monochrome",
                                  u"Page 1 of 2",                u"Date: " + info.date};
  double baseline = 135;
  for (const std::u16string& line : lines) {
    ops.push_back(Text(g, line, 60, baseline, 20, black));
    baseline += 26;
  }

  // Grey steps from white to black, then colour patches.
  for (int i = 0; i <= 10; i++) {
    BYTE level = static_cast<BYTE>(255 - i * 255 / 10);
    ops.push_back(Fill(g.Rect(60 + i * 80, 310, 80, 60), Solid(Rgb(level, level, level))));
  }
  ops.push_back(Stroke({zwin::gdi::RectangleFigure(g.Rect(60, 310, 880, 60))}, Cosmetic(black)));
  const COLORREF patches[] = {Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(0, 0, 255), Rgb(0, 255, 255),
                              Rgb(255, 0, 255), Rgb(255, 255, 0), Rgb(255, 128, 0), Rgb(128, 64, 32)};
  for (int i = 0; i < 8; i++) ops.push_back(Fill(g.Rect(60 + i * 110, 390, 100, 60), Solid(patches[i])));

  // A pattern fill and two hatches.
  BrushSpec pattern;
  pattern.kind = BrushSpec::Kind::Pattern;
  pattern.colour = ink;
  pattern.backColour = Rgb(255, 240, 200);
  pattern.pattern.format = BMF_1BPP;
  pattern.pattern.cx = pattern.pattern.cy = 8;
  pattern.pattern.palette = {0x000000, 0xFFFFFF};
  for (LONG y = 0; y < 8; y++)
    for (LONG x = 0; x < 8; x++) pattern.pattern.pixels.push_back((x + y) % 4 == 0 || (x == 4 && y == 4) ? 0 : 1);
  ops.push_back(Fill(g.Rect(60, 480, 280, 160), pattern));
  BrushSpec hatch;
  hatch.kind = BrushSpec::Kind::Hatch;
  hatch.hatch = HS_DIAGCROSS;
  hatch.colour = Rgb(200, 0, 0);
  hatch.backColour = Rgb(255, 255, 255);
  ops.push_back(Fill(g.Rect(360, 480, 280, 160), hatch));
  hatch.hatch = HS_CROSS;
  hatch.colour = Rgb(0, 0, 0);
  ops.push_back(Fill(g.Rect(660, 480, 280, 160), hatch));

  // Images: 1 bit and 24 bits as they are, and a 24-bit one a quarter of
  // its size stretched.
  ops.push_back(Image(g.Rect(60, 670, 240, 240), RingImage(g(240), g(240), {0x000000, 0xFFFFFF})));
  ops.push_back(Image(g.Rect(660, 670, 280, 240), BlockImage(g(280), g(240))));
  DrawOp stretch = Image(g.Rect(330, 670, 300, 240), GradientImage(std::max<LONG>(g(75), 1), std::max<LONG>(g(60), 1)));
  stretch.kind = DrawKind::StretchBlt;
  stretch.stretchMode = HALFTONE;  // as applications print pictures; what a monochrome job forces anyway
  ops.push_back(stretch);

  // Cosmetic lines in a fan, then wide lines with the three joins.
  std::vector<PathFigure> fan;
  POINTL hub{g.X(60), g(1180)};
  for (int i = 0; i <= 12; i++) {
    double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 24;
    fan.push_back(Line(hub, {hub.x + g(230 * std::cos(angle)), hub.y + g(230 * std::sin(angle))}));
  }
  ops.push_back(Stroke(std::move(fan), Cosmetic(black)));
  const ULONG joins[] = {JOIN_ROUND, JOIN_BEVEL, JOIN_MITER};
  const ULONG caps[] = {ENDCAP_ROUND, ENDCAP_SQUARE, ENDCAP_BUTT};
  const COLORREF pens[] = {Rgb(0, 0, 0), Rgb(0, 96, 192), Rgb(192, 32, 32)};
  for (int i = 0; i < 3; i++) {
    double x = 340 + i * 100;
    std::vector<POINTL> zigzag = {{g.X(x), g(1180)}, {g.X(x + 40), g(960)}, {g.X(x + 80), g(1180)}};
    ops.push_back(Stroke({zwin::gdi::PolylineFigure(zigzag, false)},
                         Wide(static_cast<FLOATL>(g(14)), joins[i], caps[i], pens[i])));
  }

  // A filled star with a wide outline.
  DrawOp star;
  star.kind = DrawKind::StrokeAndFillPath;
  star.path.figures = {Star({g.X(810), g(1080)}, g(120))};
  star.fillMode = FP_WINDINGMODE;
  star.brush = Solid(Rgb(255, 200, 0));
  star.pen = Wide(static_cast<FLOATL>(g(4)), JOIN_MITER, ENDCAP_BUTT, ink);
  ops.push_back(star);

  ops.push_back(Text(g, u"Printed through zelmgr.dll", 60, 1250, 20, black));
  ops.push_back(Text(g, u"Set in DejaVu Serif: the quick brown fox jumps over the lazy dog.", 60, 1290, 20, black,
                     Face::Serif));
  // Up the right margin, reading from the foot of the page.
  ops.push_back(Text(g, u"DejaVu Sans turned a quarter", 978, 1300, 16, ink, Face::Sideways));
  return page;
}

// Lines of text one under the other and an image, both running to the foot
// of the page, so every band edge cuts through text and image.
PageSpec BandPage(const SampleDocumentInfo& info, const Grid& g) {
  PageSpec page;
  auto& ops = page.ops;
  double foot = info.height / g.unit;
  ops.push_back(Text(g, u"Page 2 of 2", 40, 70, 36, Rgb(0x10, 0x30, 0x80), Face::Heading));
  // The cells of the lines overlap a little, so no rounding leaves a gap
  // between them for a band edge to fall into.
  const double lineHeight = 20;
  int n = 1;
  for (double baseline = 110; baseline < foot + lineHeight; baseline += lineHeight, n++) {
    std::u16string number(1, static_cast<char16_t>(u'0' + n / 10 % 10));
    number += static_cast<char16_t>(u'0' + n % 10);
    ops.push_back(
        Text(g, u"Line " + number + u" runs across the bands", 40, baseline, 21, Rgb(0, 0, 0), Face::Listing));
  }
  LONG top = g(90), imageHeight = std::max<LONG>(info.height - top, 1);
  ops.push_back(Image(RECTL{g.X(600), top, g.X(600) + g(200), top + imageHeight},
                      RingImage(g(200), imageHeight, {0x103080, 0xFFF0C8})));
  return page;
}

}  // namespace

std::vector<PageSpec> SampleDocumentPages(const SampleDocumentInfo& info) {
  if (info.width <= 0 || info.height <= 0) return {};
  double unit = std::min(info.width / 1000.0, info.height / 1414.0);
  Grid g{unit, (info.width - static_cast<LONG>(std::lround(1000 * unit))) / 2};
  // Moved in: an initializer list would copy every page's bitmaps.
  std::vector<PageSpec> pages;
  pages.reserve(2);
  pages.push_back(TestPage(info, g));
  pages.push_back(BandPage(info, g));
  return pages;
}
