// A vector device of the sample printer with fonts and strings of the
// stand-in's GDI, DrvTextOut calls and the records of the job read back.
#pragma once

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "records/job_format.h"
#include "records/text_records.h"
#include "state_fixture.h"
#include "text/text.h"
#include "zwin/gdi/descriptions.h"

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace gr_text_test {

using gr_state_test::Opcodes;
using gr_state_test::HeadOf;
using gr_state_test::Only;
using gr_state_test::Record;
using zwin::gdi::TestFontSpec;
using zwin::gdi::TextSpec;

// Opcodes of the text records only (fonts, characters, glyphs).
inline std::string TextOpcodes(const std::vector<Record>& records, unsigned page = 0) {
  std::vector<Record> text;
  for (const Record& r : records) {
    if (r.opcode >= GR_OP_FONT && r.opcode <= GR_OP_GLYPH_STRING_ONCE) text.push_back(r);
  }
  return Opcodes(text, page);
}

// Flags and first colour of a colour record.
inline BYTE ColourFlags(const Record& r) { return static_cast<BYTE>(r.bytes.at(2)); }
inline std::string FirstColour(const Record& r) { return r.bytes.substr(4, 3); }

// The face name a font record (0x50) carries.
inline std::string FaceOf(const Record& font) {
  size_t at = font.opcode == GR_OP_FONT ? sizeof(FontRecord) : sizeof(FontDefinitionRecord);
  std::string name = font.bytes.substr(at);
  return name.substr(0, name.find('\0'));
}

inline std::vector<GrGlyphPosition> EntriesOf(const Record& r) {
  auto head = HeadOf<GlyphPositionsRecord>(r);
  std::vector<GrGlyphPosition> entries(head.count);
  std::memcpy(entries.data(), r.bytes.data() + sizeof(head), sizeof(GrGlyphPosition) * head.count);
  return entries;
}

class TextTest : public gr_state_test::StateTest {
 protected:
  void TearDown() override {
    for (STROBJ* s : strings_) zwin::gdi::DeleteStr(s);
    for (FONTOBJ* f : fonts_) zwin::gdi::DeleteTestFont(f);
    for (BRUSHOBJ* b : brushes_) zwin::gdi::DeleteBrush(b);
    StateTest::TearDown();
  }

  // The job, then the route: printer fonts (codes and outlines) or glyph
  // download (the sample's default).
  void StartPrinterFonts() {
    StartJob();
    pdev()->textAsBitmap = 0;
    routeSet_ = true;
  }
  void StartDownload() {
    StartJob();
    if (!routeSet_) {
      ASSERT_NE(0u, pdev()->textAsBitmap) << "the sample sends vector text as glyph bitmaps";
    }
    pdev()->textAsBitmap = 1;
  }

  FONTOBJ* Font(const TestFontSpec& spec) {
    FONTOBJ* f = zwin::gdi::CreateTestFont(spec);
    EXPECT_NE(f, nullptr);
    fonts_.push_back(f);
    return f;
  }
  static TestFontSpec Spec(ULONG iUniq = 0x2A) {
    TestFontSpec spec;
    spec.iUniq = iUniq;
    return spec;
  }
  STROBJ* Str(FONTOBJ* font, const TextSpec& spec) {
    STROBJ* s = zwin::gdi::CreateStr(font, spec);
    EXPECT_NE(s, nullptr);
    strings_.push_back(s);
    return s;
  }
  static TextSpec Text(const std::u16string& text, LONG x = 100, LONG y = 200, FLONG flAccel = SO_HORIZONTAL) {
    TextSpec spec;
    spec.text = text;
    spec.origin = POINTL{x, y};
    spec.flAccel = flAccel;
    return spec;
  }
  BRUSHOBJ* Solid(ULONG colour) {
    BRUSHOBJ* b = zwin::gdi::CreateSolidBrushObj(colour);
    brushes_.push_back(b);
    return b;
  }

  // One solid black brush for the calls that name none.
  BRUSHOBJ* Black() {
    if (black_ == nullptr) black_ = Solid(0);
    return black_;
  }

  struct Call {
    BRUSHOBJ* fore = nullptr;  // null: solid black
    RECTL* opaque = nullptr;
    BRUSHOBJ* opaqueBrush = nullptr;
    RECTL* extra = nullptr;
    MIX mix = R2_COPYPEN | (R2_NOP << 8);
  };
  BOOL Draw(STROBJ* text, FONTOBJ* font) { return Draw(text, font, Call()); }
  BOOL Draw(STROBJ* text, FONTOBJ* font, const Call& call) {
    BRUSHOBJ* fore = call.fore != nullptr ? call.fore : Black();
    POINTL origin = {0, 0};
    return DrvTextOut(&surface_, text, font, nullptr, call.extra, call.opaque, fore, call.opaqueBrush, &origin,
                      call.mix);
  }
  BOOL Draw(FONTOBJ* font, const TextSpec& spec) { return Draw(Str(font, spec), font); }

  std::vector<FONTOBJ*> fonts_;
  std::vector<STROBJ*> strings_;
  std::vector<BRUSHOBJ*> brushes_;
  BRUSHOBJ* black_ = nullptr;
  bool routeSet_ = false;
};

}  // namespace gr_text_test
