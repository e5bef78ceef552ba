// statusart: draws the status pictures of devstat64 from shapes in code and
// writes them as .bmp files with the bitmap script that names them.
//
//   statusart OUTDIR      writes OUTDIR/<NAME>.bmp for every picture and
//                         OUTDIR/bitmaps.rc (one `bitmap` statement each)
//
// Every picture is one row of kPictures: its name, its size, whether it has
// a "_B" mask, and a function that draws it with the shapes below. Pixels a
// shape touches are the picture's cover; a masked picture is written twice:
// NAME.bmp (the colours on the cover, black elsewhere) and NAME_B.bmp (black
// on the cover, white elsewhere), so that the monitor's AND of the mask and
// OR of the image put exactly the cover on the picture below. Unmasked
// pictures (the base images, copied) are white where nothing is drawn.
// Files are 24-bit uncompressed, bottom-up.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kCanvasWidth = 256;
constexpr int kCanvasHeight = 192;
constexpr int kMarkerSize = 16;

using Colour = uint32_t;  // 0xRRGGBB
constexpr Colour kBlack = 0x000000, kWhite = 0xFFFFFF;
// Flat colours of the machine: body, covers, trays, the options a little blue.
constexpr Colour kEdge = 0x3A3A3A, kBody = 0xDCDCDC, kTopBand = 0xCBCBCB, kPanel = 0xEEEEEE, kTray = 0xC2C2C2,
                 kHandle = 0x4E4E4E, kSlot = 0x2A2A2A, kPaperEdge = 0x9A9A9A, kOption = 0xCFD8E3,
                 kOptionPanel = 0xE7EDF4, kDisplay = 0x4F7FA0, kLed = 0x20B040, kKey = 0x30A040;
// Markers and symbols.
constexpr Colour kMarker = 0xE01818, kCautionYellow = 0xF8D000, kServiceBlue = 0x1F5FBF, kPowerGrey = 0x4A4A4A;

struct Canvas {
  int width, height;
  std::vector<Colour> pixels;
  std::vector<uint8_t> cover;
  Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * h, kWhite), cover(size_t(w) * h, 0) {}
  bool Covered(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && cover[size_t(y) * width + x];
  }
  void Set(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[size_t(y) * width + x] = c;
    cover[size_t(y) * width + x] = 1;
  }
};

// ---- Shapes ----------------------------------------------------------------

void FillRect(Canvas& c, int x, int y, int w, int h, Colour colour) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) c.Set(i, j, colour);
}

// A rectangle outline `t` pixels thick, inside (x, y, w, h).
void Outline(Canvas& c, int x, int y, int w, int h, Colour colour, int t = 2) {
  FillRect(c, x, y, w, t, colour);
  FillRect(c, x, y + h - t, w, t, colour);
  FillRect(c, x, y, t, h, colour);
  FillRect(c, x + w - t, y, t, h, colour);
}

// A filled rectangle with a one-pixel edge: the machine's panels and trays.
void Box(Canvas& c, int x, int y, int w, int h, Colour fill, Colour edge = kEdge) {
  FillRect(c, x, y, w, h, fill);
  Outline(c, x, y, w, h, edge, 1);
}

struct Point {
  double x, y;
};

// Every pixel whose centre lies inside the polygon (even-odd rule).
void FillPolygon(Canvas& c, std::initializer_list<Point> points, Colour colour) {
  const std::vector<Point> p(points);
  double left = p[0].x, right = p[0].x, top = p[0].y, bottom = p[0].y;
  for (const Point& q : p) left = std::min(left, q.x), right = std::max(right, q.x), top = std::min(top, q.y),
                           bottom = std::max(bottom, q.y);
  for (int j = int(top); j <= int(bottom); ++j) {
    for (int i = int(left); i <= int(right); ++i) {
      const double px = i + 0.5, py = j + 0.5;
      bool inside = false;
      for (size_t a = 0, b = p.size() - 1; a < p.size(); b = a++) {
        if ((p[a].y > py) != (p[b].y > py) &&
            px < (p[b].x - p[a].x) * (py - p[a].y) / (p[b].y - p[a].y) + p[a].x)
          inside = !inside;
      }
      if (inside) c.Set(i, j, colour);
    }
  }
}

// Every pixel whose centre lies within `r` of (cx, cy).
void FillCircle(Canvas& c, double cx, double cy, double r, Colour colour) {
  for (int j = int(cy - r) - 1; j <= int(cy + r) + 1; ++j)
    for (int i = int(cx - r) - 1; i <= int(cx + r) + 1; ++i) {
      const double dx = i + 0.5 - cx, dy = j + 0.5 - cy;
      if (dx * dx + dy * dy <= r * r) c.Set(i, j, colour);
    }
}

// A one-pixel rim of `colour` around everything drawn so far, so a marker
// stands out on any part below it.
void Halo(Canvas& c, Colour colour) {
  std::vector<std::pair<int, int>> rim;
  for (int j = 0; j < c.height; ++j)
    for (int i = 0; i < c.width; ++i) {
      if (c.Covered(i, j)) continue;
      bool near = false;
      for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) near = near || c.Covered(i + di, j + dj);
      if (near) rim.emplace_back(i, j);
    }
  for (auto [i, j] : rim) c.Set(i, j, colour);
}

// A sheet of paper lying on a tray.
void Paper(Canvas& c, int x, int y, int w, int h) { Box(c, x, y, w, h, kWhite, kPaperEdge); }

// A tray drawer of the machine's front: the handle at row `handleY`.
void TrayDrawer(Canvas& c, int y, int h, int handleY) {
  Box(c, 104, y, 114, h, kTray);
  FillRect(c, 146, handleY, 26, 4, kHandle);
  Box(c, 202, handleY, 10, 4, kWhite, kPaperEdge);  // paper-level window
}

// ---- Pictures ----------------------------------------------------------------
//
// The machine stands on the right of the canvas (body x 100-221, trays from
// y 112), its options around it: the large-capacity tray on the right, the
// finishers on the left (kept clear of the leftmost 13 columns, because the
// interposer pushes them 13 pixels left), the interposer on top between the
// machine and the finisher, the external tray from the machine's left exit.
// The markers of the layer tables land on these parts; the caution, service
// and power-off symbols stand in the empty top right, clear of every marker.

// The machine; `tray4` gives four drawers, else a deep tray 1 and two more.
void Printer(Canvas& c, bool tray4) {
  FillRect(c, 106, 176, 8, 5, kSlot);  // casters
  FillRect(c, 207, 176, 8, 5, kSlot);
  Box(c, 100, 46, 122, 131, kBody);   // x 100-221, y 46-176
  Box(c, 100, 46, 122, 10, kTopBand);
  for (int k = 0; k < 10; ++k) FillRect(c, 108 + k * 7, 49, 4, 4, 0xAFAFAF);  // vents
  Box(c, 184, 38, 34, 9, 0x6A6A6A);  // operation panel
  FillRect(c, 188, 40, 16, 5, kDisplay);
  FillRect(c, 207, 41, 3, 3, kLed);
  FillRect(c, 212, 41, 3, 3, 0xE0A000);
  FillRect(c, 100, 74, 3, 9, kSlot);  // paper exit to the left
  // Front cover (marker 3 at (125, 64) points at its handle).
  Box(c, 104, 57, 114, 51, kPanel);
  FillRect(c, 146, 69, 26, 4, kHandle);
  Box(c, 196, 61, 17, 5, 0xC8C8C8);  // model plate
  // Trays: markers 1/13 at y 114, marker 2 at 132, 146 and 160 (tray 4), or
  // at 146 and 160 for trays 2 and 3 without tray 4.
  if (tray4) {
    TrayDrawer(c, 112, 19, 119);
    TrayDrawer(c, 132, 14, 137);
    TrayDrawer(c, 146, 14, 151);
    TrayDrawer(c, 160, 14, 165);
  } else {
    TrayDrawer(c, 112, 34, 119);
    TrayDrawer(c, 146, 14, 151);
    TrayDrawer(c, 160, 14, 165);
  }
  // Bypass tray, folded out of the right side (marker 4 at (230, 83)).
  FillRect(c, 219, 86, 3, 10, kSlot);
  Box(c, 222, 90, 31, 5, kTray);
  Paper(c, 224, 87, 25, 3);
}
void Base(Canvas& c) { Printer(c, true); }
void Base2(Canvas& c) { Printer(c, false); }

// Large-capacity tray on the machine's right (marker 5 at (227, 105)).
void Lct(Canvas& c) {
  FillRect(c, 227, 176, 6, 5, kSlot);
  FillRect(c, 245, 176, 6, 5, kSlot);
  Box(c, 223, 100, 31, 77, kOption);
  Box(c, 223, 100, 31, 9, kOptionPanel);  // LCT cover
  Box(c, 226, 111, 25, 60, kOptionPanel);
  FillRect(c, 245, 112, 3, 10, kHandle);
  Paper(c, 230, 140, 15, 3);  // paper-level window with its stack
  Paper(c, 230, 144, 15, 3);
  Paper(c, 230, 148, 15, 3);
}

// Interposer: the insert tray and its cover on top, the bridge down to the
// finisher in the 13 columns the finisher leaves (markers 7 and 8).
void Inser(Canvas& c) {
  Box(c, 87, 46, 13, 44, kOption);  // bridge, x 87-99
  FillRect(c, 91, 50, 5, 36, 0xB4BFCC);
  Box(c, 88, 26, 41, 21, kOption);
  Box(c, 92, 28, 34, 17, kOptionPanel);  // interposer cover
  FillRect(c, 121, 32, 3, 9, kHandle);
  Box(c, 58, 36, 32, 5, kTray);  // insert tray
  Paper(c, 61, 32, 26, 4);
  FillRect(c, 58, 30, 2, 7, kEdge);
}

// Finisher: upper tray on top (marker 9), shift tray from the left face
// (marker 10), the suspend/resume key above it (frame 11), the front cover
// (markers 6 and 12). Variant B: the shift tray lowered under a full stack.
void Finisher(Canvas& c, bool lowered) {
  FillRect(c, 34, 176, 6, 5, kSlot);
  FillRect(c, 89, 176, 6, 5, kSlot);
  Box(c, 30, 51, 70, 126, kOption);   // x 30-99
  Box(c, 22, 46, 62, 5, kTray);       // upper tray
  if (!lowered) Paper(c, 26, 43, 50, 3);
  FillRect(c, 22, 41, 2, 6, kEdge);
  Box(c, 50, 56, 46, 114, kOptionPanel);  // finisher front cover
  FillRect(c, 80, 67, 12, 4, kHandle);
  Box(c, 31, 65, 6, 5, kKey);  // suspend/resume key
  const int drop = lowered ? 8 : 0;
  FillRect(c, 30, 70, 20, 13 + drop, kSlot);  // exit of the shift tray
  Paper(c, 16, 72 + drop - (lowered ? 6 : 0), 32, 6 + (lowered ? 6 : 0));
  Box(c, 13, 78 + drop, 36, 4, kTray);
  FillRect(c, 13, 70 + drop, 2, 9, kEdge);
}
void Fin1A(Canvas& c) { Finisher(c, false); }
void Fin1B(Canvas& c) { Finisher(c, true); }

// Booklet finisher: upper tray (marker 15), shift trays 1 and 2 from the left
// face (marker 16 at y 65 and 89), the front cover (markers 14 and 18), the
// booklet tray low on the left. Variant B: the booklet tray pulled out.
void BookletFinisher(Canvas& c, bool extended) {
  FillRect(c, 42, 176, 6, 5, kSlot);
  FillRect(c, 89, 176, 6, 5, kSlot);
  Box(c, 38, 54, 62, 123, kOption);  // x 38-99
  Box(c, 30, 49, 62, 5, kTray);      // upper tray
  Paper(c, 34, 46, 50, 3);
  FillRect(c, 30, 44, 2, 6, kEdge);
  Box(c, 62, 58, 34, 112, kOptionPanel);  // finisher front cover
  FillRect(c, 89, 62, 3, 12, kHandle);
  for (int y : {70, 94}) {  // shift trays 1 and 2
    FillRect(c, 38, y, 22, 12, kSlot);
    Paper(c, 22, y + 2, 34, 5);
    Box(c, 19, y + 7, 38, 4, kTray);
    FillRect(c, 19, y, 2, 8, kEdge);
  }
  const int out = extended ? 5 : 0;  // booklet tray
  FillRect(c, 38, 140, 10, 14, kSlot);
  Box(c, 18 - out, 151, 30 + out, 4, kTray);
  Paper(c, 22 - out, 146, 20, 5);
  FillRect(c, 18 - out, 144, 2, 8, kEdge);
}
void Fin2A(Canvas& c) { BookletFinisher(c, false); }
void Fin2B(Canvas& c) { BookletFinisher(c, true); }

// External tray from the machine's left exit (marker 17 at (93, 70)).
void Exter(Canvas& c) {
  Box(c, 66, 80, 38, 4, kTray);
  Paper(c, 70, 76, 32, 4);
  FillRect(c, 66, 71, 3, 10, kEdge);
  FillRect(c, 96, 84, 4, 5, kEdge);  // bracket
}

// The three symbols, side by side in the top right.
void Caution(Canvas& c) {
  FillPolygon(c, {{164, 2}, {184, 34}, {144, 34}}, kBlack);
  FillPolygon(c, {{164, 8}, {179, 31}, {149, 31}}, kCautionYellow);
  FillRect(c, 162, 14, 4, 10, kBlack);
  FillRect(c, 162, 26, 4, 3, kBlack);
}
void Service(Canvas& c) {  // a spanner on a blue disc
  FillCircle(c, 204, 18, 15.5, kServiceBlue);
  FillPolygon(c, {{193, 27}, {196, 30}, {208, 18}, {205, 15}}, kWhite);
  FillCircle(c, 208.5, 13.5, 6, kWhite);
  FillPolygon(c, {{209, 10}, {215, 4}, {218, 7}, {212, 13}}, kServiceBlue);
  FillCircle(c, 194.5, 28.5, 1.5, kServiceBlue);
}
void PowerOff(Canvas& c) {  // the power symbol on a grey disc
  FillCircle(c, 238, 18, 15.5, kPowerGrey);
  FillCircle(c, 238, 19, 10, kWhite);
  FillCircle(c, 238, 19, 7, kPowerGrey);
  FillRect(c, 234, 6, 8, 10, kPowerGrey);
  FillRect(c, 236, 6, 4, 13, kWhite);
}

// Markers: a red arrow (its point at the part) or a red frame (around a small
// part), with a white rim. The red stays in rows 1-12 so a marker on a
// 14-pixel drawer keeps to that drawer.
void RightArrow(Canvas& c) {
  FillRect(c, 1, 5, 7, 4, kMarker);
  FillPolygon(c, {{7, 1}, {15, 7}, {7, 13}}, kMarker);
  Halo(c, kWhite);
}
void LeftArrow(Canvas& c) {
  FillRect(c, 8, 5, 7, 4, kMarker);
  FillPolygon(c, {{9, 1}, {1, 7}, {9, 13}}, kMarker);
  Halo(c, kWhite);
}
void Frame(Canvas& c) {
  Outline(c, 1, 1, 14, 14, kMarker, 2);
  Halo(c, kWhite);
}

struct Picture {
  const char* name;
  int width, height;
  bool masked;
  void (*draw)(Canvas&);
};

const Picture kPictures[] = {
    {"BM_BASE", kCanvasWidth, kCanvasHeight, false, Base},
    {"BM_BASE2", kCanvasWidth, kCanvasHeight, false, Base2},
    {"BM_CAUTION", kCanvasWidth, kCanvasHeight, true, Caution},
    {"BM_EXTER", kCanvasWidth, kCanvasHeight, true, Exter},
    {"BM_FIN1A", kCanvasWidth, kCanvasHeight, true, Fin1A},
    {"BM_FIN1B", kCanvasWidth, kCanvasHeight, true, Fin1B},
    {"BM_FIN2A", kCanvasWidth, kCanvasHeight, true, Fin2A},
    {"BM_FIN2B", kCanvasWidth, kCanvasHeight, true, Fin2B},
    {"BM_INSER", kCanvasWidth, kCanvasHeight, true, Inser},
    {"BM_LCT", kCanvasWidth, kCanvasHeight, true, Lct},
    {"BM_POINT_1", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POINT_2", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POINT_3", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POINT_4", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POINT_5", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POINT_6", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POINT_7", kMarkerSize, kMarkerSize, true, LeftArrow},
    {"BM_POINT_8", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POINT_9", kMarkerSize, kMarkerSize, true, LeftArrow},
    {"BM_POINT_10", kMarkerSize, kMarkerSize, true, LeftArrow},
    {"BM_POINT_11", kMarkerSize, kMarkerSize, true, Frame},
    {"BM_POINT_12", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POINT_13", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POINT_14", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POINT_15", kMarkerSize, kMarkerSize, true, LeftArrow},
    {"BM_POINT_16", kMarkerSize, kMarkerSize, true, LeftArrow},
    {"BM_POINT_17", kMarkerSize, kMarkerSize, true, LeftArrow},
    {"BM_POINT_18", kMarkerSize, kMarkerSize, true, RightArrow},
    {"BM_POWEROFF", kCanvasWidth, kCanvasHeight, true, PowerOff},
    {"BM_SERVICE", kCanvasWidth, kCanvasHeight, true, Service},
};

// ---- Files -------------------------------------------------------------------

void Put16(std::string& out, uint32_t v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); }
void Put32(std::string& out, uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

// `colourOf(index)` gives the pixel at index (row-major, top row first).
template <typename ColourOf>
bool WriteBmp(const std::string& path, int width, int height, ColourOf colourOf) {
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t bits = stride * uint32_t(height);
  std::string out;
  out += "BM";
  Put32(out, 14 + 40 + bits);
  Put32(out, 0);
  Put32(out, 14 + 40);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));  // bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, bits);
  Put32(out, 2835), Put32(out, 2835), Put32(out, 0), Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      Colour c = colourOf(size_t(y) * width + x);
      out += char(c & 0xFF), out += char(c >> 8 & 0xFF), out += char(c >> 16 & 0xFF);
    }
    out.append(stride - (out.size() - start), '\0');
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: statusart OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::string script =
      "# Generated by statusart (devstat/art): the status pictures, language\n"
      "# neutral. Do not edit; change the drawings in devstat/art/statusart.cpp.\n"
      "language 0x0000\n";
  for (const Picture& p : kPictures) {
    Canvas canvas(p.width, p.height);
    p.draw(canvas);
    const std::string name = p.name;
    bool ok;
    if (p.masked) {
      ok = WriteBmp(dir + "/" + name + ".bmp", p.width, p.height,
                    [&](size_t i) { return canvas.cover[i] ? canvas.pixels[i] : kBlack; }) &&
           WriteBmp(dir + "/" + name + "_B.bmp", p.width, p.height,
                    [&](size_t i) { return canvas.cover[i] ? kBlack : kWhite; });
      script += "bitmap " + name + " \"" + name + ".bmp\"\n";
      script += "bitmap " + name + "_B \"" + name + "_B.bmp\"\n";
    } else {
      ok = WriteBmp(dir + "/" + name + ".bmp", p.width, p.height, [&](size_t i) { return canvas.pixels[i]; });
      script += "bitmap " + name + " \"" + name + ".bmp\"\n";
    }
    if (!ok) {
      std::fprintf(stderr, "statusart: cannot write %s in %s\n", p.name, dir.c_str());
      return 1;
    }
  }
  FILE* f = std::fopen((dir + "/bitmaps.rc").c_str(), "wb");
  if (!f || std::fwrite(script.data(), 1, script.size(), f) != script.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "statusart: cannot write %s/bitmaps.rc\n", dir.c_str());
    return 1;
  }
  return 0;
}
