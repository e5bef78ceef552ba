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
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kCanvasWidth = 256;
constexpr int kCanvasHeight = 192;
constexpr int kMarkerSize = 16;

using Colour = uint32_t;  // 0xRRGGBB
constexpr Colour kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0x808080, kRed = 0xD00000, kBlue = 0x1040C0,
                 kOrange = 0xE08000, kGreen = 0x108030;

struct Canvas {
  int width, height;
  std::vector<Colour> pixels;
  std::vector<uint8_t> cover;
  Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * h, kWhite), cover(size_t(w) * h, 0) {}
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

// Digits of a 3 x 5 font, each cell `scale` pixels.
void Number(Canvas& c, int x, int y, int number, Colour colour, int scale = 2) {
  static const char* const kGlyphs[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                          "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                          "111101111101111", "111101111001111"};
  std::string text = std::to_string(number);
  for (size_t k = 0; k < text.size(); ++k) {
    const char* glyph = kGlyphs[text[k] - '0'];
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 3; ++i)
        if (glyph[j * 3 + i] == '1') FillRect(c, x + int(k) * 4 * scale + i * scale, y + j * scale, scale, scale, colour);
  }
}

// ---- Pictures (placeholders: outlines where the parts go, numbered markers) --

void Base(Canvas& c) {
  Outline(c, 100, 40, 120, 140, kBlack);   // the machine
  for (int tray = 0; tray < 4; ++tray) Outline(c, 104, 112 + tray * 16, 112, 14, kGrey, 1);
}
void Base2(Canvas& c) {
  Outline(c, 100, 40, 120, 140, kBlack);   // the machine without tray 4
  for (int tray = 0; tray < 3; ++tray) Outline(c, 104, 126 + tray * 16, 112, 14, kGrey, 1);
}
void Caution(Canvas& c) { Outline(c, 4, 4, 40, 36, kOrange, 3); }
void Exter(Canvas& c) { Outline(c, 70, 60, 30, 20, kBlue); }
void Fin1A(Canvas& c) { Outline(c, 20, 30, 80, 120, kBlue); }
void Fin1B(Canvas& c) { Outline(c, 24, 34, 72, 112, kBlue, 1); }
void Fin2A(Canvas& c) { Outline(c, 30, 30, 70, 130, kGreen); }
void Fin2B(Canvas& c) { Outline(c, 34, 34, 62, 122, kGreen, 1); }
void Inser(Canvas& c) { Outline(c, 60, 16, 70, 24, kBlue); }
void Lct(Canvas& c) { Outline(c, 220, 96, 32, 60, kBlue); }
void PowerOff(Canvas& c) { Outline(c, 212, 4, 40, 36, kRed, 3); }
void Service(Canvas& c) { Outline(c, 166, 4, 40, 36, kRed, 3); }

template <int N>
void Marker(Canvas& c) {
  FillRect(c, 0, 0, kMarkerSize, kMarkerSize, kRed);
  Number(c, 2, 3, N, kWhite, N < 10 ? 2 : 1);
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
    {"BM_POINT_1", kMarkerSize, kMarkerSize, true, Marker<1>},
    {"BM_POINT_2", kMarkerSize, kMarkerSize, true, Marker<2>},
    {"BM_POINT_3", kMarkerSize, kMarkerSize, true, Marker<3>},
    {"BM_POINT_4", kMarkerSize, kMarkerSize, true, Marker<4>},
    {"BM_POINT_5", kMarkerSize, kMarkerSize, true, Marker<5>},
    {"BM_POINT_6", kMarkerSize, kMarkerSize, true, Marker<6>},
    {"BM_POINT_7", kMarkerSize, kMarkerSize, true, Marker<7>},
    {"BM_POINT_8", kMarkerSize, kMarkerSize, true, Marker<8>},
    {"BM_POINT_9", kMarkerSize, kMarkerSize, true, Marker<9>},
    {"BM_POINT_10", kMarkerSize, kMarkerSize, true, Marker<10>},
    {"BM_POINT_11", kMarkerSize, kMarkerSize, true, Marker<11>},
    {"BM_POINT_12", kMarkerSize, kMarkerSize, true, Marker<12>},
    {"BM_POINT_13", kMarkerSize, kMarkerSize, true, Marker<13>},
    {"BM_POINT_14", kMarkerSize, kMarkerSize, true, Marker<14>},
    {"BM_POINT_15", kMarkerSize, kMarkerSize, true, Marker<15>},
    {"BM_POINT_16", kMarkerSize, kMarkerSize, true, Marker<16>},
    {"BM_POINT_17", kMarkerSize, kMarkerSize, true, Marker<17>},
    {"BM_POINT_18", kMarkerSize, kMarkerSize, true, Marker<18>},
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
