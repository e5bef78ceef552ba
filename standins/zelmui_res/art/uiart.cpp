// uiart: draws the pictures of the printer interface's resource libraries
// and writes them as .bmp files with the two bitmap scripts that name them.
//
//   uiart OUTDIR   writes OUTDIR/<id>.bmp and OUTDIR/language.rc (pictures
//                  of the per-language library) and OUTDIR/second.rc (of
//                  the second library), split by the libraries' id ranges,
//                  and the hand cursors hand.cur and hand_pressed.cur of
//                  the per-language library (8000, 8001)
//
// Pictures of 8 bits show the key colour (red 0xCC, green 0, blue 0x33)
// where the page behind them should show; 4-bit pictures are keyed by their
// first pixel, and one of them (the output tray, 6801) is RLE4-compressed.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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
  void Write(int id, const std::string& data) {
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
