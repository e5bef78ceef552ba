// The printer-font route of DrvTextOut: the font kind each font and string
// gets, the font cache, character codes and outlines, the opaque and extra
// rectangles.
#include <cmath>

#include "records/trig.h"
#include "text_fixture.h"
#include "zwin/sysinfo.h"

namespace gr_text_test {
namespace {

class PrinterFontTest : public TextTest {
 protected:
  // The font kind of a font record: 2 codes, 4 outlines.
  static int KindOf(const Record& font) {
    // KIND4 is tested before KIND2, so a record carrying both bits reports 4, and one carrying
    // neither reports 0.
    WORD flags = HeadOf<FontRecord>(font).flags;
    if ((flags & GR_FONTF_KIND4) != 0) return 4;
    if ((flags & GR_FONTF_KIND2) != 0) return 2;
    return 0;
  }
  // The profile change alone is not enough: the device reads its OS version from
  // pdev()->osVersion, so that copy is refreshed here before the next draw.
  void Windows(DWORD major, DWORD minor) {
    Profile([&](zwin::MachineProfile& p) {
      p.osMajor = major;
      p.osMinor = minor;
    });
    // GetVersionExW needs the structure size set before the call.
    pdev()->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    ASSERT_TRUE(GetVersionExW(&pdev()->osVersion));
    // A failed ASSERT in this void helper returns only from the helper, and the test goes on with
    // the wrong version.
    ASSERT_EQ(major, pdev()->osVersion.dwMajorVersion);
  }
};

// Each row draws on a page of its own, so the second loop can find a row's records by page number;
// the rows must keep the same order in both loops.
TEST_F(PrinterFontTest, KindsOfFontsAndStrings) {
  Profile([](zwin::MachineProfile& p) { p.ansiCodePage = 932; });
  struct Row {
    const char* name;
    DWORD major, minor;
    USHORT fsType;
    std::u16string family, face;
    DWORD eudc;
    FLONG flAccel;
    bool mirrored;
    DWORD printMethod;
    std::u16string text;
    int kind;
    bool glyphIndices;
    std::string faceOut;
  };
  const std::u16string plain = u"Zelm Test";
  // The kind can hang on the OS version: fsType 8 gives 2 at 6.1 but 4 at 5.1, while the families
  // a___b and 12345 give 4 at 6.1 but 2 at 5.1.
  const Row rows[] = {
      {"fsType 0 at 6.1", 6, 1, 0, plain, plain, 0, 0, false, 0, u"AB", 2, false, "Zelm Test"},
      {"fsType 4 at 6.1", 6, 1, 4, plain, plain, 0, 0, false, 0, u"AB", 4, false, "Zelm Test"},
      {"fsType 8 at 6.1", 6, 1, 8, plain, plain, 0, 0, false, 0, u"AB", 2, false, "Zelm Test"},
      {"fsType 0 at 5.1", 5, 1, 0, plain, plain, 0, 0, false, 0, u"AB", 2, false, "Zelm Test"},
      {"fsType 4 at 5.1", 5, 1, 4, plain, plain, 0, 0, false, 0, u"AB", 4, false, "Zelm Test"},
      {"fsType 8 at 5.1", 5, 1, 8, plain, plain, 0, 0, false, 0, u"AB", 4, false, "Zelm Test"},
      {".tmp at 6.1", 6, 1, 0, u"doc.tmp", plain, 0, 0, false, 0, u"AB", 4, false, "Zelm Test"},
      {".TMP at 5.1", 5, 1, 0, u"DOC.TMP", plain, 0, 0, false, 0, u"AB", 4, false, "Zelm Test"},
      {"a___b at 6.1", 6, 1, 0, u"a___b", plain, 0, 0, false, 0, u"AB", 4, false, "Zelm Test"},
      {"a___b at 5.1", 5, 1, 0, u"a___b", plain, 0, 0, false, 0, u"AB", 2, false, "Zelm Test"},
      {"12345 at 6.1", 6, 1, 0, u"12345", plain, 0, 0, false, 0, u"AB", 4, false, "Zelm Test"},
      {"12345 at 5.1", 5, 1, 0, u"12345", plain, 0, 0, false, 0, u"AB", 2, false, "Zelm Test"},
      {"EUDC, switch off", 6, 1, 4, u"EUDC", u"EUDC", 0, 0, false, 0, u"AB", 2, false, "EUDC"},
      {"EUDC, switch on", 6, 1, 0, u"EUDC", u"EUDC", 1, 0, false, 0, u"AB", 4, false, "EUDC_2a"},
      {"full-width DFG", 6, 1, 0, u"\uFF24\uFF26\uFF27 Font", plain, 0, 0, false, 0, u"AB", 4, false, "Zelm Test"},
      {"U+5916 U+5B57, switch on", 6, 1, 0, u"My\u5916\u5B57", plain, 1, 0, false, 0, u"AB", 4, false,
       "Zelm Test"},
      {"U+5916 U+5B57, switch off", 6, 1, 0, u"My\u5916\u5B57", plain, 0, 0, false, 0, u"AB", 2, false,
       "Zelm Test"},
      {"glyph indices", 6, 1, 0, plain, plain, 0, SO_GLYPHINDEX_TEXTOUT, false, 0, u"AB", 4, true, "Zelm Test"},
      {"mirrored", 6, 1, 0, plain, plain, 0, 0, true, 0, u"AB", 4, false, "Zelm Test"},
      {"print method 5, .tmp face", 6, 1, 0, plain, u"x.tmp", 0, 0, false, 5, u"AB", 4, false, "x.tmp"},
      {"other method, .tmp face", 6, 1, 0, plain, u"x.tmp", 0, 0, false, 0, u"AB", 2, false, "x.tmp"},
      {"private use", 6, 1, 0, plain, plain, 1, 0, false, 0, u"A\uE001", 4, false, "Zelm Test_2a"},
  };
  StartPrinterFonts();
  // Records count pages from 1, so the first row's page is 1.
  unsigned page = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Windows(r.major, r.minor);
    // The row's eudc value drives the switch that the EUDC and U+5916 U+5B57 rows turn on and off.
    pdev()->hiddenFunc15 = r.eudc;
    pdev()->printMethod = r.printMethod;
    TestFontSpec spec = Spec();
    spec.fsType = r.fsType;
    spec.familyName = r.family;
    spec.faceName = r.face;
    if (r.mirrored) {
      spec.useTransform = true;
      spec.transform = XFORML{20.0f / 2048, 0, 0, -20.0f / 2048, 0, 0};
    }
    // flAccel is added to SO_HORIZONTAL, so only the glyph-indices row sets SO_GLYPHINDEX_TEXTOUT.
    EXPECT_TRUE(Draw(Font(spec), Text(r.text, 100, 200, SO_HORIZONTAL | r.flAccel)));
    NextPage();
  }
  std::vector<Record> records = EndJob();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<Record> fonts = Only(records, GR_OP_FONT, page);
    // The font is announced once on each page, so each row's page holds exactly one font record.
    ASSERT_EQ(1u, fonts.size());
    EXPECT_EQ(r.kind, KindOf(fonts[0]));
    EXPECT_EQ(r.glyphIndices, (HeadOf<FontRecord>(fonts[0]).flags & GR_FONTF_KIND3) != 0);
    EXPECT_EQ(r.faceOut, FaceOf(fonts[0]));
    // Outlines go as character records with bodies, codes as one string.
    std::vector<Record> chars = Only(records, GR_OP_CHAR, page);
    // Kind 4 sends one character record for each of the two characters, while kind 2 sends one
    // string record.
    if (r.kind == 4) {
      ASSERT_EQ(2u, chars.size());
      EXPECT_EQ(1, HeadOf<CharRecord>(chars[0]).hasOutline);
    } else {
      EXPECT_EQ(1u, Only(records, GR_OP_STRING, page).size());
    }
    page++;
  }
}

// The font cache lasts a page: after NextPage, the same font is announced again (50) before its
// string (52).
TEST_F(PrinterFontTest, FontCache) {
  StartPrinterFonts();
  FONTOBJ* font = Font(Spec());
  EXPECT_TRUE(Draw(font, Text(u"AB")));
  EXPECT_TRUE(Draw(font, Text(u"CD", 100, 300)));
  NextPage();
  EXPECT_TRUE(Draw(font, Text(u"AB")));
  // EUDC text announces its font on every call.
  pdev()->hiddenFunc15 = 1;
  TestFontSpec eudc = Spec(0x2B);
  eudc.familyName = u"EUDC";
  FONTOBJ* eudcFont = Font(eudc);
  EXPECT_TRUE(Draw(eudcFont, Text(u"AB")));
  EXPECT_TRUE(Draw(eudcFont, Text(u"AB")));
  std::vector<Record> r = EndJob();
  EXPECT_EQ("50 52 52", TextOpcodes(r, 1));
  EXPECT_EQ("50 52 50 51 51 50 51 51", TextOpcodes(r, 2));
}

TEST_F(PrinterFontTest, CharacterCodes) {
  StartPrinterFonts();
  TestFontSpec proportional = Spec(0x31);
  proportional.fixedPitch = false;
  FONTOBJ* fixed = Font(Spec());
  FONTOBJ* prop = Font(proportional);
  // Fixed pitch, forward and reversed: one advance for all.
  TextSpec forward = Text(u"ABC", 100, 200, SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT);
  forward.charInc = 12;
  STROBJ* f = Str(fixed, forward);
  EXPECT_TRUE(Draw(f, fixed));
  TextSpec reversed = forward;
  reversed.flAccel |= SO_REVERSED;
  EXPECT_TRUE(Draw(fixed, reversed));
  // Proportional on one baseline: one advance each, the last 0.
  TextSpec spaced = Text(u"ABC");
  // The advances are the differences between x positions, 111-100=11 and 125-111=14, and the last
  // glyph gets 0.
  spaced.positions = {{100, 200}, {111, 200}, {125, 200}};
  EXPECT_TRUE(Draw(prop, spaced));
  // Vertical: the y steps.
  TextSpec vertical = Text(u"AB", 50, 60, SO_VERTICAL);
  // The vertical string steps in y, 85-60=25, so it still fits one string record with the advances
  // {25, 0}.
  vertical.positions = {{50, 60}, {50, 85}};
  EXPECT_TRUE(Draw(prop, vertical));
  // A broken baseline and an advance beyond 16 bits: one record each.
  TextSpec broken = Text(u"AB");
  // A y change from 200 to 203 breaks the baseline, so each glyph goes as its own character
  // record.
  broken.positions = {{100, 200}, {112, 203}};
  EXPECT_TRUE(Draw(prop, broken));
  TextSpec wide = Text(u"AB");
  // A step of 40000 exceeds the SHORT advance range, so this also goes as character records, and
  // the fixed-pitch charInc of 40000 below does too.
  wide.positions = {{100, 200}, {40100, 200}};
  EXPECT_TRUE(Draw(prop, wide));
  TextSpec wideFixed = Text(u"AB", 100, 200, SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT);
  wideFixed.charInc = 40000;
  EXPECT_TRUE(Draw(fixed, wideFixed));
  std::vector<Record> r = EndJob();
  // A font record (50) appears whenever the font changes: fixed, then prop, then fixed again for
  // the last draw.
  EXPECT_EQ("50 52 52 50 52 52 51 51 51 51 50 51 51", TextOpcodes(r));

  std::vector<Record> strings = Only(r, GR_OP_STRING);
  ASSERT_EQ(4u, strings.size());
  // Reads n 16-bit advances that follow the StringRecord header directly.
  auto advances = [](const Record& rec, size_t n) {
    std::vector<SHORT> out(n);
    std::memcpy(out.data(), rec.bytes.data() + sizeof(StringRecord), 2 * n);
    return out;
  };
  StringRecord s0 = HeadOf<StringRecord>(strings[0]);
  EXPECT_EQ(0, s0.flags);
  EXPECT_EQ(3, s0.count);
  // The fixed-pitch string starts at the background's top-left corner, while the proportional one
  // starts at its first position raised by the ascender.
  EXPECT_EQ(f->rclBkGround.left, s0.x);
  EXPECT_EQ(f->rclBkGround.top, s0.y);
  EXPECT_EQ(std::vector<SHORT>{12}, advances(strings[0], 1));
  EXPECT_EQ(std::vector<SHORT>{-12}, advances(strings[1], 1));
  StringRecord s2 = HeadOf<StringRecord>(strings[2]);
  EXPECT_EQ(GR_STRING_ADVANCES, s2.flags);
  EXPECT_EQ(100, s2.x);
  EXPECT_EQ(200 - 16, s2.y);  // the ascender above the baseline
  EXPECT_EQ((std::vector<SHORT>{11, 14, 0}), advances(strings[2], 3));
  EXPECT_EQ((std::vector<SHORT>{25, 0}), advances(strings[3], 2));
  // Characters one by one: the ascender above each glyph position.
  std::vector<Record> chars = Only(r, GR_OP_CHAR);
  ASSERT_EQ(6u, chars.size());
  CharRecord c1 = HeadOf<CharRecord>(chars[1]);
  EXPECT_EQ(112, c1.x);
  EXPECT_EQ(203 - 16, c1.y);
  EXPECT_EQ(0x42, c1.code);
  // The box extends 20 dots right and 20 dots down from the character's reference point (112,
  // 187).
  EXPECT_EQ(112 + 20, c1.box.right);
  EXPECT_EQ(187 + 20, c1.box.bottom);
  EXPECT_EQ(40100, HeadOf<CharRecord>(chars[3]).x);
  EXPECT_EQ(100 + 40000, HeadOf<CharRecord>(chars[5]).x);
}

// The transform scales 20/2048 and turns 30 degrees, which the font record reports as an
// escapement of 30.
TEST_F(PrinterFontTest, RotatedText) {
  StartPrinterFonts();
  const float s = 20.0f / 2048.0f;
  const float c30 = static_cast<float>(std::cos(M_PI / 6));
  const float s30 = static_cast<float>(std::sin(M_PI / 6));
  TestFontSpec spec = Spec();
  spec.useTransform = true;
  spec.transform = XFORML{s * c30, -(s * s30), s * s30, s * c30, 0, 0};
  TextSpec text = Text(u"AB");
  text.positions = {{100, 200}, {110, 194}};
  EXPECT_TRUE(Draw(Font(spec), text));
  std::vector<Record> r = EndJob();
  std::vector<Record> fonts = Only(r, GR_OP_FONT);
  ASSERT_EQ(1u, fonts.size());
  EXPECT_EQ(30, HeadOf<FontRecord>(fonts[0]).escapement);
  std::vector<Record> chars = Only(r, GR_OP_CHAR);
  ASSERT_EQ(2u, chars.size());
  // Ascender 17 along the 30-degree direction.
  LONG dx = (17 * GrSin(30)) >> 14, dy = (17 * GrCos(30)) >> 14;
  EXPECT_EQ(100 - dx, HeadOf<CharRecord>(chars[0]).x);
  EXPECT_EQ(200 - dy, HeadOf<CharRecord>(chars[0]).y);
  EXPECT_EQ(110 - dx, HeadOf<CharRecord>(chars[1]).x);
  EXPECT_EQ(194 - dy, HeadOf<CharRecord>(chars[1]).y);
}

// Glyph indices take the outline route, so every glyph is a character record with a body.
TEST_F(PrinterFontTest, Outlines) {
  StartPrinterFonts();
  TestFontSpec spec = Spec();
  spec.emptyGlyphs = {u'E'};
  spec.failingGlyphs = {u'F'};
  FONTOBJ* font = Font(spec);
  const FLONG indices = SO_HORIZONTAL | SO_GLYPHINDEX_TEXTOUT;
  EXPECT_TRUE(Draw(font, Text(u"AB", 100, 200, indices)));
  // An empty glyph sends nothing.
  EXPECT_TRUE(Draw(font, Text(u"AEB", 100, 300, indices)));
  // A glyph without an outline fails the call after the glyphs before it.
  EXPECT_FALSE(Draw(font, Text(u"AFB", 100, 400, indices)));
  std::vector<Record> r = EndJob();
  // Five character records: A and B, then A and B again (E sends nothing), then only A before F
  // stops the call.
  EXPECT_EQ("50 51 51 51 51 51", TextOpcodes(r));
  std::vector<Record> chars = Only(r, GR_OP_CHAR);
  CharRecord a = HeadOf<CharRecord>(chars[0]);
  EXPECT_EQ(1, a.hasOutline);
  EXPECT_GT(a.length, sizeof(CharRecord) + 4);
  // The test font's outline spans (0, -16)-(11, 4) around the glyph origin.
  EXPECT_EQ((RECT{100, 184, 111, 204}), a.box);
  EXPECT_EQ(100, a.x);
  EXPECT_EQ(184, a.y);
  EXPECT_EQ(0x41, a.code);
  EXPECT_EQ(0x42, HeadOf<CharRecord>(chars[3]).code);
  // The empty E still advances: B's origin is two 12-dot steps from 100, at 124.
  EXPECT_EQ(112 + 12, HeadOf<CharRecord>(chars[3]).box.left);
}

// With a real face, every character record must carry an outline and a box of positive width and
// height.
TEST_F(PrinterFontTest, RealFaceOutlines) {
  StartPrinterFonts();
  TestFontSpec spec;
  spec.face = u"DejaVu Sans";
  spec.heightPixels = 40;
  spec.fsType = FM_READONLY_EMBED;
  FONTOBJ* font = Font(spec);
  EXPECT_TRUE(Draw(font, Text(u"Hi")));
  std::vector<Record> r = EndJob();
  std::vector<Record> chars = Only(r, GR_OP_CHAR);
  ASSERT_EQ(2u, chars.size());
  for (const Record& c : chars) {
    CharRecord head = HeadOf<CharRecord>(c);
    EXPECT_EQ(1, head.hasOutline);
    EXPECT_LT(head.box.left, head.box.right);
    EXPECT_LT(head.box.top, head.box.bottom);
  }
  EXPECT_EQ(u'H', HeadOf<CharRecord>(chars[0]).code);
}

TEST_F(PrinterFontTest, OpaqueAndExtraRectangles) {
  StartPrinterFonts();
  FONTOBJ* font = Font(Spec());
  RECTL opaque = {90, 180, 200, 210};
  // The extra array ends at the all-zero rectangle; {1, 1, 5, 5} after it is never drawn.
  RECTL extras[] = {{90, 205, 200, 207}, {90, 190, 200, 191}, {0, 0, 0, 0}, {1, 1, 5, 5}};
  Call solid;
  solid.fore = Solid(0x112233);
  solid.fore->flColorType = BR_HOST_ICM;
  solid.opaque = &opaque;
  solid.opaqueBrush = Solid(0x445566);
  solid.extra = extras;
  EXPECT_TRUE(Draw(Str(font, Text(u"AB")), font, solid));
  std::vector<Record> r1 = EndJob();
  // The opaque rectangle (10) is drawn before the text, and the two extra rectangles (10 10) after
  // it.
  EXPECT_EQ("40 30 32 31 10 30 50 52 10 10", Opcodes(r1));
  std::vector<Record> colours = Only(r1, GR_OP_COLOR);
  EXPECT_EQ(GR_COLOR_FOREGROUND | GR_COLOR_TEXT | GR_COLOR_HOST_ICM, ColourFlags(colours[0]));
  // The first colour record carries the opaque brush's colour, and the second carries the text
  // colour.
  EXPECT_EQ(std::string("\x44\x55\x66", 3), FirstColour(colours[0]));
  EXPECT_EQ(std::string("\x11\x22\x33", 3), FirstColour(colours[1]));
  std::vector<Record> rects = Only(r1, GR_OP_RECT);
  ASSERT_EQ(3u, rects.size());
  EXPECT_EQ(1, HeadOf<RectRecord>(rects[0]).kind);
  EXPECT_EQ((RECT{90, 180, 200, 210}), HeadOf<RectRecord>(rects[0]).rect);
  // The opaque rectangle record repeats the same rectangle in rect and rect2.
  EXPECT_EQ((RECT{90, 180, 200, 210}), HeadOf<RectRecord>(rects[0]).rect2);
  // rects[2] is the second extra rectangle, which shows the extras are drawn in array order.
  EXPECT_EQ((RECT{90, 190, 200, 191}), HeadOf<RectRecord>(rects[2]).rect);

  // A pattern opaque brush: opaque with the realised colours; an array
  // whose first rectangle is empty draws none.
  StartPrinterFonts();
  // The hatch brush must be bound to the surface before Draw and is released only after the call.
  BRUSHOBJ* hatch = zwin::gdi::CreateHatchBrushObj(HS_CROSS, 0x0000FF, 0x00FF00);
  ASSERT_TRUE(zwin::gdi::BindBrush(hatch, &surface_));
  // The first extra has zero width, so no extra is drawn, not even the nonempty {1, 1, 4, 4} after
  // it.
  RECTL none[] = {{5, 5, 5, 9}, {1, 1, 4, 4}, {0, 0, 0, 0}};
  Call pattern;
  pattern.opaque = &opaque;
  pattern.opaqueBrush = hatch;
  pattern.extra = none;
  EXPECT_TRUE(Draw(Str(font, Text(u"AB")), font, pattern));
  zwin::gdi::ReleaseBrush(hatch);
  std::vector<Record> r2 = EndJob();
  // After the opaque rectangle, a second "40 30 32" comes before the text, and no rectangle
  // follows it.
  EXPECT_EQ("40 30 32 31 10 40 30 32 50 52", Opcodes(r2));
  EXPECT_EQ(GR_COLOR_FOREGROUND | GR_COLOR_BACKGROUND | GR_COLOR_TEXT, ColourFlags(Only(r2, GR_OP_COLOR)[0]));
}

TEST_F(PrinterFontTest, HiddenDrawingSendsNothing) {
  StartPrinterFonts();
  // With this switch set, Draw still returns true, but the job gets no records at all, not even
  // the opaque rectangle.
  pdev()->hiddenFunc18 = 1;
  FONTOBJ* font = Font(Spec());
  RECTL opaque = {90, 180, 200, 210};
  Call call;
  call.opaque = &opaque;
  call.opaqueBrush = Solid(0xFFFFFF);
  EXPECT_TRUE(Draw(Str(font, Text(u"AB")), font, call));
  EXPECT_EQ("", Opcodes(EndJob()));
}

}  // namespace
}  // namespace gr_text_test
