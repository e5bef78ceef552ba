// uiart: draws the pictures of the printer interface's resource libraries
// and writes them as .bmp files with the two bitmap scripts that name them.
//
//   uiart OUTDIR   writes OUTDIR/<id>.bmp and OUTDIR/language.rc (pictures
//                  of the per-language library) and OUTDIR/second.rc (of
//                  the second library), split by the libraries' id ranges,
//                  and the hand cursors hand.cur and hand_pressed.cur of
//                  the per-language library (8000, 8001)
//
// Every picture of the model's layout table is drawn: the hand-made ones
// below by id, the others by the families their resource names spell (paper
// and orientation, N-up order, duplex and booklet edges, staples, punch
// holes, covers and slip sheets, margins, quality samples, tray parts), at
// the layout's size.
//
// Pictures of 8 bits show the key colour (red 0xCC, green 0, blue 0x33)
// where the page behind them should show; 4-bit pictures are keyed by their
// first pixel, and one of them (the output tray, 6801) is RLE4-compressed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model_db.h"
#include "model/ui_tables.h"

namespace {

using Colour = uint32_t;  // 0xRRGGBB
constexpr Colour kKey = 0xCC0033, kWhite = 0xFFFFFF, kBlack = 0x000000, kPaper = 0xFAFAFA, kEdge = 0x505050,
                 kInk = 0x2050A0, kFold = 0xB0B0B0, kBody = 0xD8D8D8, kTray = 0xA8A8A8, kMark = 0xD02020;

// The per-language library's ranges; every other id goes to the second.
constexpr int kLanguageRanges[][2] = {{6001, 6228}, {6239, 6400}, {7955, 7972}, {7983, 7999}, {8101, 8169},
                                      {8184, 8212}};

bool InLanguageLibrary(int id) {
  for (const auto& r : kLanguageRanges)
    if (id >= r[0] && id <= r[1]) return true;
  return false;
}

struct Canvas {
  int width, height;
  std::vector<Colour> pixels;
  Canvas(int w, int h, Colour fill = kKey) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  void Set(int x, int y, Colour c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * width + x] = c;
  }
  void Fill(int l, int t, int r, int b, Colour c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Set(x, y, c);
  }
  void Frame(int l, int t, int r, int b, Colour c) {
    for (int x = l; x < r; ++x) Set(x, t, c), Set(x, b - 1, c);
    for (int y = t; y < b; ++y) Set(l, y, c), Set(r - 1, y, c);
  }
  // Text lines of a page: short strokes of ink.
  void Lines(int l, int t, int r, int b, int step) {
    for (int y = t; y + 1 < b; y += step) Fill(l, y, r, y + 1, kInk);
  }
};

// A sheet: portrait or landscape, with n pages laid on it (1, 2 or 4), a
// fold line for a duplex or booklet picture.
Canvas Sheet(bool landscape, int pages, bool duplex) {
  Canvas c(108, 91);
  int w = landscape ? 68 : 50, h = landscape ? 50 : 69;
  int l = (108 - w) / 2, t = (91 - h) / 2;
  if (duplex) c.Fill(l + 4, t - 3, l + w + 4, t + h - 3, kFold), c.Frame(l + 4, t - 3, l + w + 4, t + h - 3, kEdge);
  c.Fill(l, t, l + w, t + h, kPaper);
  c.Frame(l, t, l + w, t + h, kEdge);
  if (pages == 1) {
    c.Lines(l + 5, t + 6, l + w - 5, t + h - 5, 4);
  } else if (pages == 2) {
    bool across = landscape;  // two pages side by side on a landscape sheet
    if (across) {
      c.Fill(l + w / 2, t + 2, l + w / 2 + 1, t + h - 2, kFold);
      c.Lines(l + 4, t + 6, l + w / 2 - 3, t + h - 5, 4);
      c.Lines(l + w / 2 + 4, t + 6, l + w - 4, t + h - 5, 4);
    } else {
      c.Fill(l + 2, t + h / 2, l + w - 2, t + h / 2 + 1, kFold);
      c.Lines(l + 5, t + 5, l + w - 5, t + h / 2 - 3, 4);
      c.Lines(l + 5, t + h / 2 + 5, l + w - 5, t + h - 4, 4);
    }
  } else {
    c.Fill(l + w / 2, t + 2, l + w / 2 + 1, t + h - 2, kFold);
    c.Fill(l + 2, t + h / 2, l + w - 2, t + h / 2 + 1, kFold);
    for (int q = 0; q < 4; ++q) {
      int ql = l + (q % 2) * (w / 2), qt = t + (q / 2) * (h / 2);
      c.Lines(ql + 4, qt + 4, ql + w / 2 - 3, qt + h / 2 - 3, 4);
    }
  }
  return c;
}

// The printer: a body with three trays and an output bin.
Canvas Printer() {
  Canvas c(147, 123);
  c.Fill(20, 20, 127, 110, kBody);
  c.Frame(20, 20, 127, 110, kEdge);
  c.Fill(30, 8, 117, 20, kPaper);  // paper in the output bin
  c.Frame(30, 8, 117, 20, kEdge);
  for (int t = 0; t < 3; ++t) {
    c.Fill(28, 60 + t * 16, 119, 72 + t * 16, kTray);
    c.Frame(28, 60 + t * 16, 119, 72 + t * 16, kEdge);
    c.Fill(66, 65 + t * 16, 80, 67 + t * 16, kEdge);  // handle
  }
  c.Fill(100, 28, 120, 40, kInk);  // panel
  return c;
}

// An arrow of the feed direction: up (6193) or right (6194).
Canvas Arrow(bool up) {
  Canvas c(13, 13);
  for (int i = 0; i < 6; ++i) {
    if (up) c.Fill(6 - i, 2 + i, 7 + i, 3 + i, kBlack), c.Fill(5, 8, 8, 12, kBlack);
    else c.Fill(10 - i, 6 - i, 11 - i, 7 + i, kBlack), c.Fill(1, 5, 5, 8, kBlack);
  }
  return c;
}

// A check bitmap (7001-7004): box, ticked, greyed, greyed and ticked.
Canvas Check(int kind) {
  Canvas c(13, 13);
  c.Fill(0, 0, 13, 13, kind >= 2 ? 0xE0E0E0 : kWhite);
  c.Frame(0, 0, 13, 13, kEdge);
  if (kind % 2)
    for (int i = 0; i < 7; ++i) c.Fill(3 + i, 7 - (i < 3 ? -i : i - 4) - 1, 4 + i, 9 - (i < 3 ? -i : i - 4) - 1, kBlack);
  return c;
}

// A small row icon: a sheet of paper with a coloured corner.
Canvas RowIcon(Colour mark) {
  Canvas c(16, 14);
  c.Fill(3, 1, 13, 13, kPaper);
  c.Frame(3, 1, 13, 13, kEdge);
  c.Fill(9, 1, 13, 5, mark);
  return c;
}

// A slider track (6495-6503): a bar as long as the step.
Canvas Track(int step) {
  Canvas c(24, 11);
  c.Fill(0, 4, 24, 7, kTray);
  c.Fill(0, 4, 2 + step * 2, 7, kInk);
  return c;
}

void Put16(std::string& s, uint32_t v) { s += char(v & 255), s += char((v >> 8) & 255); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

std::string Header(int w, int h, int bits, uint32_t compression, const std::vector<Colour>& palette,
                   size_t imageSize) {
  std::string s = "BM";
  uint32_t off = 14 + 40 + uint32_t(palette.size()) * 4;
  Put32(s, off + uint32_t(imageSize)), Put32(s, 0), Put32(s, off);
  Put32(s, 40), Put32(s, uint32_t(w)), Put32(s, uint32_t(h)), Put16(s, 1), Put16(s, uint32_t(bits));
  Put32(s, compression), Put32(s, uint32_t(imageSize)), Put32(s, 2835), Put32(s, 2835);
  Put32(s, uint32_t(palette.size())), Put32(s, 0);
  for (Colour c : palette) s += char(c & 255), s += char((c >> 8) & 255), s += char((c >> 16) & 255), s += char(0);
  return s;
}

// The colours of a canvas, at most `most`; the key colour first.
std::vector<Colour> PaletteOf(const Canvas& c, size_t most, Colour first) {
  std::vector<Colour> p{first};
  for (Colour v : c.pixels) {
    bool known = false;
    for (Colour q : p) known = known || q == v;
    if (!known && p.size() < most) p.push_back(v);
  }
  return p;
}

uint8_t IndexOf(const std::vector<Colour>& p, Colour v) {
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] == v) return uint8_t(i);
  return 0;
}

// 8 bits, bottom-up.
std::string Bmp8(const Canvas& c) {
  std::vector<Colour> p = PaletteOf(c, 256, kKey);
  size_t stride = (size_t(c.width) + 3) / 4 * 4;
  std::string rows;
  for (int y = c.height - 1; y >= 0; --y) {
    for (int x = 0; x < c.width; ++x) rows += char(IndexOf(p, c.pixels[size_t(y) * c.width + x]));
    rows.append(stride - size_t(c.width), '\0');
  }
  return Header(c.width, c.height, 8, 0, p, rows.size()) + rows;
}

// 4 bits, keyed by the first pixel stored (the bottom-left one); RLE4 when
// compress is set (runs of one colour, end of line, end of bitmap).
std::string Bmp4(const Canvas& c, bool compress) {
  Colour first = c.pixels[size_t(c.height - 1) * c.width];
  std::vector<Colour> p = PaletteOf(c, 16, first);
  std::string rows;
  for (int y = c.height - 1; y >= 0; --y) {
    const Colour* row = &c.pixels[size_t(y) * c.width];
    if (compress) {
      for (int x = 0; x < c.width;) {
        int n = 1;
        while (x + n < c.width && n < 255 && row[x + n] == row[x]) ++n;
        uint8_t i = IndexOf(p, row[x]);
        rows += char(n), rows += char(i << 4 | i);
        x += n;
      }
      rows += char(0), rows += char(0);
    } else {
      std::string line;
      for (int x = 0; x < c.width; x += 2) {
        uint8_t hi = IndexOf(p, row[x]), lo = x + 1 < c.width ? IndexOf(p, row[x + 1]) : 0;
        line += char(hi << 4 | lo);
      }
      while (line.size() % 4) line += '\0';
      rows += line;
    }
  }
  if (compress) rows += char(0), rows += char(1);
  return Header(c.width, c.height, 4, compress ? 2 : 0, p, rows.size()) + rows;
}

// The hand cursor over hot pictures: a pointing hand, its finger's tip the
// hot spot; pressed, the finger bends into the fist. '#' black, 'o' white,
// anything else shows the screen.
constexpr const char* kHand[] = {
    "     ##         ",
    "    #oo#        ",
    "    #oo#        ",
    "    #oo#        ",
    "    #oo#        ",
    "    #oo###      ",
    "    #oo#oo###   ",
    "    #oo#oo#oo## ",
    " ## #oo#oo#oo#o#",
    "#oo##oooooooo#o#",
    "#ooo#ooooooooooo#",
    " #oo#ooooooooooo#",
    "  #ooooooooooooo#",
    "  #oooooooooooo# ",
    "   #ooooooooooo# ",
    "   #oooooooooo#  ",
    "    #ooooooooo#  ",
    "    #ooooooooo#  ",
    "    ###########  ",
};
constexpr const char* kHandPressed[] = {
    "                ",
    "                ",
    "                ",
    "                ",
    "     ##         ",
    "    #oo###      ",
    "    #oo#oo###   ",
    "    #oo#oo#oo## ",
    " ## #oo#oo#oo#o#",
    "#oo##oooooooo#o#",
    "#ooo#ooooooooooo#",
    " #oo#ooooooooooo#",
    "  #ooooooooooooo#",
    "  #oooooooooooo# ",
    "   #ooooooooooo# ",
    "   #oooooooooo#  ",
    "    #ooooooooo#  ",
    "    #ooooooooo#  ",
    "    ###########  ",
};

// A 32 x 32 monochrome cursor file: the drawing at (8, 4), hot spot at the
// top of the pointing finger.
template <size_t Rows>
std::string Cursor(const char* const (&art)[Rows]) {
  constexpr int kSide = 32, kLeft = 8, kTop = 4;
  std::string xorRows, andRows;
  for (int y = kSide - 1; y >= 0; --y) {
    uint32_t xorBits = 0, andBits = 0xFFFFFFFFu;
    for (int x = 0; x < kSide; ++x) {
      const int ay = y - kTop, ax = x - kLeft;
      char c = ' ';
      if (ay >= 0 && ay < int(Rows) && ax >= 0) {
        const std::string row = art[ay];
        if (ax < int(row.size())) c = row[size_t(ax)];
      }
      const uint32_t bit = 0x80000000u >> x;
      if (c == '#' || c == 'o') andBits &= ~bit;
      if (c == 'o') xorBits |= bit;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
      xorRows += char((xorBits >> shift) & 255);
      andRows += char((andBits >> shift) & 255);
    }
  }
  std::string image;
  Put32(image, 40), Put32(image, kSide), Put32(image, kSide * 2), Put16(image, 1), Put16(image, 1);
  Put32(image, 0), Put32(image, uint32_t(xorRows.size() + andRows.size())), Put32(image, 0), Put32(image, 0);
  Put32(image, 2), Put32(image, 0);
  Put32(image, 0x000000), Put32(image, 0xFFFFFF);
  image += xorRows + andRows;
  std::string file;
  Put16(file, 0), Put16(file, 2), Put16(file, 1);
  file += char(kSide), file += char(kSide), file += char(0), file += char(0);
  Put16(file, kLeft + 5), Put16(file, kTop);
  Put32(file, uint32_t(image.size())), Put32(file, 22);
  return file + image;
}

struct Output {
  std::string dir;
  std::string language, second;
  bool ok = true;
  void WriteCursor(int id, const char* name, const std::string& data) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) ok = false;
    if (f) std::fclose(f);
    language += "cursor " + std::to_string(id) + " \"" + name + "\"\n";
  }
  std::set<int> written;
  void Write(int id, const std::string& data) {
    written.insert(id);
    std::string name = std::to_string(id) + ".bmp";
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) ok = false;
    if (f) std::fclose(f);
    (InLanguageLibrary(id) ? language : second) += "bitmap " + std::to_string(id) + " \"" + name + "\"\n";
  }
};

// Landscape page pictures among 6001-6046 and 7414/7415 (the rest portrait).
bool Landscape(int id) {
  static const int kLandscape[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018, 6020, 6022, 6024, 6026,
                                   6028, 6030, 6032, 6034, 6035, 6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415};
  for (int v : kLandscape)
    if (v == id) return true;
  return id > 6046 && id < 7414 && id % 2 == 0;
}


// ---- Pictures drawn from their resource names ----------------------------------

constexpr Colour kGreyInk = 0x909090, kCover = 0x60A0E0, kSlip = 0xE0C040, kStaple = 0x303030;

// Digits and a few letters, 3 x 5, for the small pictures.
const char* Glyph(char c) {
  switch (c) {
    case '0': return "111101101101111";
    case '1': return "010110010010111";
    case '2': return "111001111100111";
    case '3': return "111001111001111";
    case '4': return "101101111001001";
    case '5': return "111100111001111";
    case '6': return "111100111101111";
    case '7': return "111001010010010";
    case '8': return "111101111101111";
    case '9': return "111101111001111";
    case 'B': return "110101110101110";
    case 'F': return "111100110100100";
    case 'L': return "100100100100111";
    case 'P': return "111101111100100";
    default: return "000000000000000";
  }
}

void Letter(Canvas& c, int x, int y, char ch, Colour ink) {
  const char* g = Glyph(ch);
  for (int i = 0; i < 15; ++i)
    if (g[i] == '1') c.Set(x + i % 3, y + i / 3, ink);
}

bool Has(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }

// The number after `key` in the name ("LAY_16A" -> 16), or 0.
int NumberAfter(std::string_view name, std::string_view key) {
  size_t at = name.find(key);
  if (at == std::string_view::npos) return 0;
  int n = 0;
  for (size_t i = at + key.size(); i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) n = n * 10 + (name[i] - '0');
  return n;
}

// The character after `key`, or 0.
char CharAfter(std::string_view name, std::string_view key) {
  size_t at = name.find(key);
  return at == std::string_view::npos || at + key.size() >= name.size() ? 0 : name[at + key.size()];
}

struct Sheet2 {
  int l, t, r, b;
};

// A sheet centred in the canvas, portrait or landscape, as large as fits.
Sheet2 PlaceSheet(const Canvas& c, bool landscape, int margin) {
  int h = c.height - 2 * margin, w = h * 5 / 7;
  if (landscape) w = std::min(c.width - 2 * margin, h * 7 / 5), h = w * 5 / 7;
  if (w > c.width - 2 * margin) w = c.width - 2 * margin, h = landscape ? w * 5 / 7 : w * 7 / 5;
  int l = (c.width - w) / 2, t = (c.height - h) / 2;
  return {l, t, l + w, t + h};
}

void PaperAt(Canvas& c, const Sheet2& s, Colour fill, Colour edge) {
  c.Fill(s.l, s.t, s.r, s.b, fill);
  c.Frame(s.l, s.t, s.r, s.b, edge);
}

// n pages (2, 4, 9, 16) in a grid; the first one inked, which shows the order
// letter A-D (across or down, from the left or the right).
void Grid(Canvas& c, const Sheet2& s, int n, char order, Colour ink) {
  int cols = n == 2 ? (s.r - s.l > s.b - s.t ? 2 : 1) : n == 4 ? 2 : n == 9 ? 3 : 4;
  int rows = n / cols;
  int cw = (s.r - s.l - 2) / cols, ch = (s.b - s.t - 2) / rows;
  for (int i = 0; i < cols; ++i)
    for (int j = 0; j < rows; ++j) {
      int l = s.l + 1 + i * cw, t = s.t + 1 + j * ch;
      c.Frame(l + 1, t + 1, l + cw - 1, t + ch - 1, kFold);
      if (cw > 6 && ch > 6) c.Lines(l + 3, t + 3, l + cw - 3, t + ch - 2, 3);
    }
  int first = (order == 'B' || order == 'D') ? cols - 1 : 0;
  int l = s.l + 1 + first * cw, t = s.t + 1;
  c.Fill(l + 1, t + 1, l + cw - 1, t + ch - 1, ink);
}

void EdgeBar(Canvas& c, const Sheet2& s, char edge, Colour colour) {
  if (edge == 'L') c.Fill(s.l, s.t, s.l + 2, s.b, colour);
  else if (edge == 'R') c.Fill(s.r - 2, s.t, s.r, s.b, colour);
  else c.Fill(s.l, s.t, s.r, s.t + 2, colour);
}

void Holes(Canvas& c, const Sheet2& s, char edge, int count) {
  const int d = s.b - s.t > 50 ? 4 : 3;
  for (int i = 0; i < count; ++i) {
    if (edge == 'T') {
      int x = s.l + (s.r - s.l) * (i + 1) / (count + 1);
      c.Fill(x - 1, s.t + 2, x - 1 + d, s.t + 2 + d, kEdge);
    } else {
      int y = s.t + (s.b - s.t) * (i + 1) / (count + 1);
      int x = edge == 'R' ? s.r - 2 - d : s.l + 2;
      c.Fill(x, y - 1, x + d, y - 1 + d, kEdge);
    }
  }
}

void Staples(Canvas& c, const Sheet2& s, std::string_view code) {
  bool slanted = Has(code, "S");
  char where = code.empty() ? 'L' : code.back();
  if (code[0] == '1') {
    int x = where == 'R' ? s.r - 7 : s.l + 2;
    for (int i = 0; i < 5; ++i) c.Fill(x + i, s.t + 3 + (slanted ? (where == 'R' ? i : 4 - i) : 0), x + i + 1,
                                      s.t + 5 + (slanted ? (where == 'R' ? i : 4 - i) : 0), kStaple);
    return;
  }
  for (int k = 1; k <= 2; ++k) {
    if (where == 'T') {
      int x = s.l + (s.r - s.l) * k / 3;
      c.Fill(x - 2, s.t + 2, x + 3, s.t + 4, kStaple);
    } else if (where == 'M') {
      int y = s.t + (s.b - s.t) * k / 3, x = (s.l + s.r) / 2;
      c.Fill(x, y - 2, x + 2, y + 3, kStaple);
    } else {
      int y = s.t + (s.b - s.t) * k / 3, x = where == 'R' ? s.r - 4 : s.l + 2;
      c.Fill(x, y - 2, x + 2, y + 3, kStaple);
    }
  }
}

// An arrow from the sheet's middle towards a side: 'L', 'R', 'U', 'D'.
void ShiftArrow(Canvas& c, const Sheet2& s, char side, Colour ink) {
  int cx = (s.l + s.r) / 2, cy = (s.t + s.b) / 2, len = std::min(s.r - s.l, s.b - s.t) / 3;
  for (int i = 0; i < len; ++i) {
    int x = cx + (side == 'L' ? -i : side == 'R' ? i : 0), y = cy + (side == 'U' ? -i : side == 'D' ? i : 0);
    c.Fill(x, y, x + 2, y + 2, ink);
  }
  int tx = cx + (side == 'L' ? -len : side == 'R' ? len : 0), ty = cy + (side == 'U' ? -len : side == 'D' ? len : 0);
  for (int i = 0; i < 4; ++i) {
    if (side == 'L' || side == 'R') {
      int x = side == 'L' ? tx + i : tx - i;
      c.Fill(x, ty - i, x + 1, ty + i + 2, ink);
    } else {
      int y = side == 'U' ? ty + i : ty - i;
      c.Fill(tx - i, y, tx + i + 2, y + 1, ink);
    }
  }
}

// A small icon (13 x 13 and such): a sheet with a coloured corner and a
// character naming the variant (a digit, B back, F front).
Canvas SmallIcon(int w, int h, Colour mark, char label) {
  Canvas c(w, h);
  c.Fill(1, 0, w - 2, h, kPaper);
  c.Frame(1, 0, w - 2, h, kEdge);
  c.Fill(w - 6, 0, w - 2, 4, mark);
  if (label) Letter(c, 3, h / 2 - 2, label, kBlack);
  return c;
}

// A quality sample: a small landscape scene (sky, hills, sun), with text
// lines for the document kinds (variant 1) or a line drawing (variant 2); in
// grey for the monochrome ones.
void Sample(Canvas& c, const Sheet2& s, bool grey, int variant) {
  auto put = [&](int x, int y, Colour col) {
    if (grey) {
      int g = (((col >> 16) & 255) * 3 + ((col >> 8) & 255) * 6 + (col & 255)) / 10;
      col = Colour(g << 16 | g << 8 | g);
    }
    c.Set(x, y, col);
  };
  const int w = s.r - s.l, h = s.b - s.t;
  for (int y = s.t + 1; y < s.b - 1; ++y)
    for (int x = s.l + 1; x < s.r - 1; ++x) {
      int hill = s.t + h * 3 / 5 + ((x - s.l) % 16 < 8 ? (x - s.l) % 8 : 8 - (x - s.l) % 8) / 2;
      Colour col = y < hill ? Colour(0x80C0F0 - ((y - s.t) * 0x40 / std::max(1, h)) * 0x10000) : 0x40A040;
      int dx = x - (s.r - w / 4), dy = y - (s.t + h / 4);
      if (dx * dx + dy * dy <= (h / 7) * (h / 7)) col = 0xF0D020;
      put(x, y, col);
    }
  if (variant == 1) c.Lines(s.l + 3, s.t + 3, s.l + w / 2, s.t + h / 2, 3);
  if (variant == 2)
    for (int i = 0; i < std::min(w, h) - 4; ++i) put(s.l + 2 + i, s.b - 3 - i / 2, kBlack);
}

// One picture by its resource name ("IDB_..." without the prefix), at the
// layout's size. "D_" pictures are the disabled form: grey ink.
Canvas Named(std::string_view name, int w, int h) {
  const bool small = w <= 24 && h <= 24;
  const Colour ink = name.rfind("D_", 0) == 0 ? kGreyInk : kInk;
  char last = name.empty() ? 'P' : name.back();
  if (Has(name, "MAIL")) return Track(NumberAfter(name, "MAIL_") ? (NumberAfter(name, "MAIL_2_") ? NumberAfter(name, "MAIL_2_") : NumberAfter(name, "MAIL_")) - 1 : 0);
  if (Has(name, "M_BASE")) return Printer();
  if (Has(name, "M_IN_")) {
    Canvas c(w, h);
    c.Fill(1, 2, w - 1, h - 2, kTray);
    c.Frame(1, 2, w - 1, h - 2, kEdge);
    int n = NumberAfter(name, "M_IN_");
    for (int i = 0; i < n; ++i) c.Fill(4 + i * 4, 4, 6 + i * 4, h - 4, kEdge);
    return c;
  }
  if (Has(name, "M_LCT") || Has(name, "M_FIN") || Has(name, "M_INSER")) {
    Canvas c(w, h);
    c.Fill(1, 1, w - 1, h - 1, kBody);
    c.Frame(1, 1, w - 1, h - 1, kEdge);
    int step = Has(name, "M_LCT") ? 4 : Has(name, "INSER") ? 5 : 6;
    for (int y = 4; y + 2 < h; y += step) c.Fill(3, y, w - 3, y + 1, kTray);
    if (Has(name, "FIN1B")) c.Fill(w / 2 - 1, 2, w / 2 + 1, h - 2, kEdge);
    return c;
  }
  if (small) {
    Colour mark = Has(name, "COVER") || Has(name, "COV") ? kCover
                  : Has(name, "SLIP")                  ? kSlip
                  : Has(name, "DESIG")                 ? 0x40B060
                  : Has(name, "OUT")                   ? 0x8040C0
                  : Has(name, "DEL")                   ? kMark
                                                       : kInk;
    char label = 0;
    if (last >= '0' && last <= '9') label = last;
    else if (Has(name, "_B") && (last == 'B')) label = 'B';
    else if (last == 'F') label = 'F';
    else if (Has(name, "SCALE_P")) label = 'P';
    else if (Has(name, "SCALE_L")) label = 'L';
    Canvas c = SmallIcon(w, h, mark, label);
    if (Has(name, "ARR") || Has(name, "MOV")) ShiftArrow(c, {1, 0, w - 2, h}, last == 'B' ? 'L' : 'R', kBlack);
    return c;
  }
  // Pages: the orientation is the last letter (or the "LAND"/"PORT" word).
  bool landscape = (last == 'L' && !Has(name, "PUN_T") && !Has(name, "_1SL")) || Has(name, "LAND");
  if (Has(name, "_1SL_L") || Has(name, "MAR_2LL") || Has(name, "MAR_2TL") || Has(name, "MAR_2RL")) landscape = true;
  if (Has(name, "MAR_2LP") || Has(name, "MAR_2TP") || Has(name, "MAR_2RP")) landscape = false;
  Canvas c(w, h);
  const int margin = h > 60 ? 8 : 4;
  Sheet2 s = PlaceSheet(c, landscape, margin);
  // Sheets behind: duplex, booklet, covers, slip sheets, sets, overlays.
  int behind = Has(name, "DUP") || Has(name, "BOO") || Has(name, "OVER") || Has(name, "SET") || Has(name, "MIX") ? 1 : 0;
  int covers = Has(name, "COV_") || Has(name, "CV_") ? NumberAfter(name, Has(name, "COV_") ? "COV_" : "CV_") : 0;
  if (Has(name, "COVER") && !covers) covers = 1;
  for (int i = covers; i >= 1; --i) {
    Sheet2 b{s.l + 3 * i, s.t - 2 * i, s.r + 3 * i, s.b - 2 * i};
    PaperAt(c, b, kCover, kEdge);
  }
  if (behind) {
    Sheet2 b{s.l + 3, s.t - 2, s.r + 3, s.b - 2};
    if (Has(name, "MIX")) b = {s.l + 3, s.t - 2, s.r + 3 + (s.r - s.l) / 3, s.b - 2};
    PaperAt(c, b, kFold, kEdge);
  }
  if (Has(name, "SLP") || Has(name, "SLIP")) {
    int n = Has(name, "SLP_") ? NumberAfter(name, "SLP_") : 1;
    if (n) PaperAt(c, {s.l + 2, s.t - 1, s.r + 2, s.b - 1}, kSlip, kEdge);
  }
  PaperAt(c, s, kPaper, kEdge);
  int n = NumberAfter(name, "LAY_");
  if (!n) n = NumberAfter(name, "ARR_");
  if (!n) n = NumberAfter(name, "POS_");
  if (n >= 2) {
    Grid(c, s, n, Has(name, "POS_") ? 'A' : CharAfter(name, std::to_string(n)), ink);
  } else if (name.rfind("Q_", 0) == 0) {
    Sample(c, s, Has(name, "MONO") || Has(name, "BACK"), Has(name, "DTP") ? 1 : Has(name, "CAD") ? 2 : 0);
    // The custom entries carry their number.
    if (int k = NumberAfter(name, "CUS_")) Letter(c, s.l + 2, s.b - 7, char('0' + k % 10), kBlack);
  } else if (Has(name, "MS_")) {
    // A pattern per code: hatching of its own step and slant.
    size_t at = name.find("MS_") + 3;
    int code = 0;
    for (size_t i = at; i < name.size(); ++i) code = code * 31 + name[i];
    int step = 3 + code % 4, slant = code % 3 - 1;
    for (int y = s.t + 2; y < s.b - 2; ++y)
      for (int x = s.l + 2; x < s.r - 2; ++x)
        if (((x + slant * y) % step + step) % step == 0) c.Set(x, y, ink);
  } else {
    c.Lines(s.l + 4, s.t + 5, s.r - 4, s.b - 4, h > 60 ? 4 : 3);
  }
  if (Has(name, "DUP_")) EdgeBar(c, s, CharAfter(name, "DUP_"), kMark);
  if (Has(name, "BOO_")) {
    if (landscape) c.Fill(s.l + 1, (s.t + s.b) / 2, s.r - 1, (s.t + s.b) / 2 + 1, kMark);
    else c.Fill((s.l + s.r) / 2, s.t + 1, (s.l + s.r) / 2 + 1, s.b - 1, kMark);
  }
  if (Has(name, "STP_")) {
    size_t at = name.find("STP_") + 4, end = name.find('_', at);
    Staples(c, s, name.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
  }
  if (Has(name, "PUN")) {
    char edge = Has(name, "PUN1_") ? CharAfter(name, "PUN1_") : CharAfter(name, "PUN_");
    Holes(c, s, edge ? edge : 'L', Has(name, "PUN1") ? 3 : 2);
  }
  if (Has(name, "MAR_")) {
    // MAR_2LP: side L/T/R; MAR_1_RDP: right or left, up or down.
    char side = Has(name, "MAR_2") ? CharAfter(name, "MAR_2") : CharAfter(name, "MAR_1_");
    if (Has(name, "MAR_1_")) ShiftArrow(c, s, CharAfter(name, "MAR_1_") == 'R' ? 'R' : 'L', kMark),
        ShiftArrow(c, s, name[name.find("MAR_1_") + 7] == 'U' ? 'U' : 'D', kMark);
    else ShiftArrow(c, s, side == 'T' ? 'U' : side, kMark);
  }
  if (Has(name, "Z_FOLD")) {
    for (int x = s.l + 2; x < s.r - 2; ++x) c.Set(x, s.t + 3 + (x / 4 % 2 ? x % 4 : 3 - x % 4), kMark);
  }
  if (Has(name, "COL_")) {
    const Colour sw[] = {0xD02020, 0x20A040, 0x2050D0};
    int bw = std::max(2, (s.r - s.l - 4) / 3);
    for (int i = 0; i < 3; ++i) c.Fill(s.l + 2 + i * bw, s.b - 9, s.l + 2 + (i + 1) * bw, s.b - 3,
                                      CharAfter(name, "COL_") == 'N' ? sw[i] : CharAfter(name, "COL_") == 'S' ? sw[(i + 1) % 3] : 0x808080);
  }
  if (Has(name, "SCA") || Has(name, "SIZE")) c.Frame(s.l + 4, s.t + 4, s.r - 4 - (Has(name, "_S") ? 6 : 0), s.b - 4, kMark);
  if (Has(name, "COPY") || Has(name, "FSECK")) {
    for (int i = 0; i < std::min(s.r - s.l, s.b - s.t) - 4; ++i) c.Set(s.l + 2 + i, s.b - 3 - i, kMark);
  }
  if (Has(name, "HF")) c.Fill(s.l + 2, s.t + 2, s.r - 2, s.t + 4, kMark), c.Fill(s.l + 2, s.b - 4, s.r - 2, s.b - 2, kMark);
  if (Has(name, "DES") || Has(name, "CHA")) c.Fill(s.r - 1, s.t + 4, s.r + 2, s.t + 10, 0x40B060);
  if (Has(name, "MOV") || Has(name, "ISELY")) ShiftArrow(c, s, 'R', kMark);
  return c;
}

// The resource name of a picture id, without "IDB_", or empty.
std::string_view PictureName(int id) {
  for (const SymbolRecord& row : g_resourceNameRows) {
    std::string_view name = row.name ? row.name : "";
    if (row.value == id && name.rfind("IDB_", 0) == 0) return name.substr(4);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: uiart OUTDIR\n");
    return 2;
  }
  Output out;
  out.dir = argv[1];
  const char* head =
      "# Generated by uiart (standins/zelmui_res/art): pictures of the printer\n"
      "# interface. Do not edit; change the drawings in uiart.cpp.\nlanguage 0x0000\n";
  out.language = head;
  out.second = head;
  // Page pictures: paper, orientation, N-up (every third id two pages, every
  // fifth four), duplex and binding (every seventh).
  for (int id = 6001; id <= 6129; ++id)
    if (PictureName(id).empty())
      out.Write(id, Bmp8(Sheet(Landscape(id), id % 5 == 0 ? 4 : id % 3 == 0 ? 2 : 1, id % 7 == 0)));
  for (int id : {7414, 7415}) out.Write(id, Bmp8(Sheet(Landscape(id), 1, false)));
  // The printer illustration and its variants.
  for (int id = 6205; id <= 6208; ++id) out.Write(id, Bmp8(Printer()));
  out.Write(6193, Bmp8(Arrow(true)));
  out.Write(6194, Bmp8(Arrow(false)));
  // Row icons of the lists.
  const Colour marks[] = {0x2080D0, 0x20A040, 0xD08020, kMark, 0x8040C0};
  for (int i = 0; i < 5; ++i) out.Write(6230 + i, Bmp4(RowIcon(marks[i]), false));
  // Slider track steps.
  for (int i = 0; i < 9; ++i) out.Write(6495 + i, Bmp8(Track(i)));
  // The output tray, RLE4.
  Canvas tray(13, 13, kWhite);
  tray.Fill(2, 4, 11, 9, kTray);
  tray.Frame(2, 4, 11, 9, kEdge);
  out.Write(6801, Bmp4(tray, true));
  for (int k = 0; k < 4; ++k) out.Write(7001 + k, Bmp8(Check(k)));
  Canvas indicator(16, 16);
  indicator.Fill(4, 4, 12, 12, kMark);
  out.Write(7006, Bmp8(indicator));
  // Every other picture of the layout table, by its name.
  const IllustrationLayoutRow* rows = g_illustrationLayoutRows;
  for (int i = 0; i < kIllustrationLayoutCount; ++i) {
    const int id = rows[i].pictureId;
    if (out.written.count(id)) continue;
    std::string_view name = PictureName(id);
    Canvas picture = name.empty() ? Sheet(Landscape(id), 1, false) : Named(name, rows[i].width, rows[i].height);
    out.Write(id, Bmp8(picture));
  }
  out.WriteCursor(8000, "hand.cur", Cursor(kHand));
  out.WriteCursor(8001, "hand_pressed.cur", Cursor(kHandPressed));
  for (const auto& [name, text] : {std::pair<const char*, std::string*>{"language.rc", &out.language},
                                   std::pair<const char*, std::string*>{"second.rc", &out.second}}) {
    FILE* f = std::fopen((out.dir + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(text->data(), 1, text->size(), f) != text->size()) out.ok = false;
    if (f) std::fclose(f);
  }
  if (!out.ok) {
    std::fprintf(stderr, "uiart: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
