// Pens converted to line attributes: widths under transforms, joins, caps,
// miter limits and dash patterns, and the refusals that send a pen back to
// GDI.
#include <cmath>
#include <limits>

#include "path/path.h"
#include "state_fixture.h"
#include "zwin/gdi/descriptions.h"

namespace gr_state_test {
namespace {

// A pattern written as a string of 32 bits, first bit most significant.
DWORD Bits(const std::string& text) {
  // A string of the wrong length is reported as a failure but still converted; with more than 32
  // characters the leading bits are shifted out of the DWORD.
  EXPECT_EQ(32u, text.size()) << text;
  DWORD value = 0;
  // Each character shifts the value left one place, and only '1' sets the new low bit, so "1"
  // followed by 31 "0" gives 0x80000000 and Repeat("1100", 8) gives 0xCCCCCCCC.
  for (char c : text) value = (value << 1) | (c == '1' ? 1u : 0u);
  return value;
}

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Used both as a pen width, which must be refused, and as a miter limit, which is accepted.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// One pen conversion: the fields up to xform are the input, ok says whether conversion succeeds,
// and the fields after it are checked only when it does. The defaults let short rows take a round
// join and cap with a miter limit of 10.
struct PenCase {
  const char* name;
  FLONG fl;
  float width;
  std::vector<double> style;  // geometric: floats; cosmetic: integers
  WORD resolution;
  XFORML xform;
  bool ok;
  DWORD expectWidth;
  DWORD pattern;
  WORD unit;
  WORD offset;
  float miter = 10.0f;
  // The expected limit is the input times 256, as the rows show: 10 gives 2560 and 4 gives 1024,
  // 0.5 is raised to 1 and gives 256, and NaN gives 32767 * 256.
  LONG expectMiter = 2560;
  ULONG join = JOIN_ROUND;
  ULONG cap = ENDCAP_ROUND;
  // The rows map JOIN_ROUND, JOIN_BEVEL and JOIN_MITER to 0, 1 and 2, and ENDCAP_ROUND,
  // ENDCAP_BUTT and ENDCAP_SQUARE to 0, 1 and 2.
  WORD expectJoin = 0;
  WORD expectCap = 0;
};

const XFORML kIdentity = {1, 0, 0, 1, 0, 0};
const XFORML kTwo = {2, 0, 0, 2, 0, 0};
const XFORML kTwoByOne = {2, 0, 0, 1, 0, 0};
const float kC = 1.4142137f;  // 2 cos 45°, rounded up
// Each column has length kC * sqrt(2), about 2.0000001, so both axes scale by just over 2 and the
// 3-wide pen is expected at 6.
const XFORML kTwoAt45 = {kC, kC, -kC, kC, 0, 0};
// A quarter turn with scale 2: the diagonal is zero, yet the pen still converts to width 6 and
// XformScale gives 512.
const XFORML kTwoAt90 = {0, 2, -2, 0, 0, 0};

class LineAttrsTest : public StateTest {};

TEST_F(LineAttrsTest, ConvertsPens) {
  const DWORD solid = 0xFFFFFFFFu;
  const FLONG geo = LA_GEOMETRIC;
  const FLONG cosStyled = LA_STYLED;
  // Cosmetic patterns depend on the resolution: {1, 1} at 600 gives 13 on-bits then 19 off-bits,
  // {3, 1} at 300 gives 19 then 13. A single element or all zeros give a solid pattern, and a
  // style sum above 255 units clamps dashUnit to 255.
  const PenCase cases[] = {
      {"cosmetic solid", 0, 1, {}, 600, kIdentity, true, 1, solid, 1, 0},
      {"geometric 3 at 2x2", geo, 3, {}, 600, kTwo, true, 6, solid, 1, 0, 10.0f, 2560, JOIN_MITER, ENDCAP_BUTT, 2, 1},
      {"geometric 3 at 2x1", geo, 3, {}, 600, kTwoByOne, false, 0, 0, 0, 0},
      {"geometric 3 at 2x, 45 degrees", geo, 3, {}, 600, kTwoAt45, true, 6, solid, 1, 0, 10.0f, 2560, JOIN_BEVEL,
       ENDCAP_SQUARE, 1, 2},
      {"geometric 3 at 2x, 90 degrees", geo, 3, {}, 600, kTwoAt90, true, 6, solid, 1, 0},
      {"geometric below 1 at 2x2", geo, 0.5f, {}, 600, kTwo, true, 1, solid, 1, 0},
      {"geometric below 1 at 2x1", geo, 0.5f, {}, 600, kTwoByOne, false, 0, 0, 0, 0},
      {"geometric below 1, dashes scaled", geo, 0.5f, {2, 2}, 600, kTwo, true, 1, Bits(Repeat("11110000", 4)), 1,
       0},
      {"{1, 1} at 600", cosStyled, 1, {1, 1}, 600, kIdentity, true, 1, Bits(Repeat("1", 13) + Repeat("0", 19)), 1, 0},
      {"{3, 1} at 300", cosStyled, 1, {3, 1}, 300, kIdentity, true, 1, Bits(Repeat("1", 19) + Repeat("0", 13)), 1, 0},
      {"{2, 3} at 50", cosStyled, 1, {2, 3}, 50, kIdentity, true, 1, Bits("1110000" + Repeat("11000", 5)), 1, 0},
      {"{1, 1, 1} at 50", cosStyled, 1, {1, 1, 1}, 50, kIdentity, true, 1, Bits("1100" + Repeat("10", 14)), 1, 0},
      {"{100, 60} at 600", cosStyled, 1, {100, 60}, 600, kIdentity, true, 1, Bits(Repeat("1", 20) + Repeat("0", 12)),
       60, 0},
      {"sum 1000", cosStyled, 1, {600, 400}, 50, kIdentity, true, 1, Bits(Repeat("1", 20) + Repeat("0", 12)), 31, 0},
      {"sum above 255 units", cosStyled, 1, {700, 700}, 600, kIdentity, true, 1, Bits(Repeat("1", 16) + Repeat("0", 16)),
       255, 0},
      {"one element", cosStyled, 1, {5}, 600, kIdentity, true, 1, solid, 1, 0},
      {"all zeros", cosStyled, 1, {0, 0, 0}, 600, kIdentity, true, 1, solid, 1, 0},
      {"a zero takes its neighbour", cosStyled, 1, {2, 0, 4}, 50, kIdentity, true, 1,
       Bits("111" "00000" "1111" "00" "1111" "0000" "11" "0000" "1111"), 1, 0},
      {"negative cosmetic element", cosStyled, 1, {-5, 2}, 50, kIdentity, true, 1, Bits(Repeat("1100", 8)), 1, 0},
      {"geometric styled wider than 1", geo, 2, {2, 2}, 600, kIdentity, false, 0, 0, 0, 0},
      {"geometric element 1e30", geo, 1, {1e30, 2}, 600, kIdentity, false, 0, 0, 0, 0},
      {"geometric NaN element", geo, 1, {2, std::nan("")}, 600, kIdentity, false, 0, 0, 0, 0},
      {"geometric NaN width", geo, kNaN, {}, 600, kIdentity, false, 0, 0, 0, 0},
      {"geometric negative width", geo, -4, {}, 600, kIdentity, false, 0, 0, 0, 0},
      {"geometric infinite width", geo, std::numeric_limits<float>::infinity(), {}, 600, kIdentity, false, 0, 0, 0, 0},
      {"geometric miter NaN", geo, 1, {}, 600, kIdentity, true, 1, solid, 1, 0, kNaN, 32767 * 256},
      {"geometric miter 0.5", geo, 1, {}, 600, kIdentity, true, 1, solid, 1, 0, 0.5f, 256},
      {"styled miter 4", cosStyled, 1, {}, 600, kIdentity, true, 1, solid, 1, 0, 4.0f, 1024},
  };
  for (const PenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on every row because the same cosmetic style gives different patterns at different
    // resolutions.
    pdev()->resolution = c.resolution;
    std::vector<FLOAT_LONG> style(c.style.size());
    for (size_t i = 0; i < c.style.size(); ++i) {
      // FLOAT_LONG is a union: geometric styles are stored as floats, cosmetic ones as LONGs, so a
      // cosmetic -5 stays -5 and any fraction is truncated.
      if ((c.fl & LA_GEOMETRIC) != 0) style[i].e = static_cast<float>(c.style[i]);
      else style[i].l = static_cast<LONG>(c.style[i]);
    }
    LINEATTRS line = {};
    // Geometric pens get LA_STYLED only when the row has a style. Cosmetic rows carry it in fl
    // already, so "styled miter 4" passes LA_STYLED with no style array and still expects a solid
    // pattern.
    line.fl = c.fl | (c.style.empty() || (c.fl & LA_GEOMETRIC) == 0 ? 0 : LA_STYLED);
    line.iJoin = c.join;
    line.iEndCap = c.cap;
    line.elWidth.e = c.width;
    // elWidth is a union as well: for cosmetic pens the float just written is overwritten by the
    // integer width 1.
    if ((c.fl & LA_GEOMETRIC) == 0) line.elWidth.l = 1;
    line.eMiterLimit = c.miter;
    line.cstyle = static_cast<ULONG>(style.size());
    line.pstyle = style.empty() ? nullptr : style.data();
    // The transform is deleted straight after the call, before any ASSERT can leave the loop, so
    // no row leaves it behind.
    XFORMOBJ* xform = zwin::gdi::CreateXform(c.xform);
    GrLineAttrs out;
    // Starting at -1 shows that the call writes the flag on every row, refused ones included,
    // since it is checked before ok.
    int geometric = -1;
    // An arbitrary colour that must come back unchanged in out.colour.
    int ok = GrConvertLineAttrs(pdev(), &line, 0x123456, xform, &out, &geometric);
    zwin::gdi::DeleteXform(xform);
    EXPECT_EQ((c.fl & LA_GEOMETRIC) != 0 ? 1 : 0, geometric);
    ASSERT_EQ(c.ok ? 1 : 0, ok);
    // A refused pen leaves out unspecified, so nothing more is checked.
    if (!c.ok) continue;
    EXPECT_EQ(c.expectWidth, out.width);
    EXPECT_EQ(c.pattern, out.dashPattern) << std::hex << out.dashPattern;
    EXPECT_EQ(c.unit, out.dashUnit);
    EXPECT_EQ(c.offset, out.dashOffset);
    EXPECT_EQ(c.expectMiter, out.miterLimit);
    EXPECT_EQ(c.expectJoin, out.join);
    EXPECT_EQ(c.expectCap, out.cap);
    EXPECT_EQ(0x123456u, out.colour);
  }
}

// With LA_STARTGAP the first element becomes the dash offset: {4, 1, 1} at 600 gives the pattern
// of {1, 1} at 600 with offset 5, and {3, 1} leaves one element, so it draws solid with offset 0.
TEST_F(LineAttrsTest, StartGapSetsTheOffset) {
  struct GapCase {
    std::vector<LONG> style;
    WORD resolution;
    DWORD pattern;
    WORD offset;
  } cases[] = {
      {{4, 1, 1}, 600, Bits(Repeat("1", 13) + Repeat("0", 19)), 5},  // 4 * 32 / 24
      {{255, 1, 1}, 50, Bits(Repeat("10", 16)), 4080},                // 255 * 32 / 2
      {{0x104, 1, 1}, 600, Bits(Repeat("1", 13) + Repeat("0", 19)), 5},  // low 8 bits
      {{3, 1}, 600, 0xFFFFFFFFu, 0},                                  // one element left: solid
  };
  for (const GapCase& c : cases) {
    pdev()->resolution = c.resolution;
    std::vector<FLOAT_LONG> style(c.style.size());
    for (size_t i = 0; i < c.style.size(); ++i) style[i].l = c.style[i];
    LINEATTRS line = {};
    line.fl = LA_STYLED | LA_STARTGAP;
    line.elWidth.l = 1;
    line.cstyle = static_cast<ULONG>(style.size());
    line.pstyle = style.data();
    GrLineAttrs out;
    int geometric = 0;
    // No transform is passed; these cosmetic pens convert without one.
    ASSERT_EQ(1, GrConvertLineAttrs(pdev(), &line, 0, nullptr, &out, &geometric));
    EXPECT_EQ(c.pattern, out.dashPattern) << std::hex << out.dashPattern;
    EXPECT_EQ(c.offset, out.dashOffset);
  }
}

TEST_F(LineAttrsTest, WorkingStorageFromThePool) {
  std::vector<FLOAT_LONG> style(2);
  style[0].e = 2;
  style[1].e = 2;
  LINEATTRS line = {};
  line.fl = LA_GEOMETRIC | LA_STYLED;
  line.elWidth.e = 1;
  line.cstyle = 2;
  line.pstyle = style.data();
  GrLineAttrs out;
  int geometric = 0;
  // Every allocation made is given back: the pool holds no more entries.
  auto entries = [&] {
    // Walks the pool's linked list; equal counts before and after a call mean every block it took
    // was given back.
    int n = 0;
    for (GrPoolEntry* e = pdev()->pool->first; e != nullptr; e = e->next) ++n;
    return n;
  };
  int before = entries();
  ASSERT_EQ(1, GrConvertLineAttrs(pdev(), &line, 0, nullptr, &out, &geometric));
  EXPECT_EQ(Bits(Repeat("1100", 8)), out.dashPattern);
  EXPECT_EQ(before, entries());
  // Without storage a geometric pen is refused, a cosmetic one drawn solid.
  zwin::test::FailAllocations(0);
  EXPECT_EQ(0, GrConvertLineAttrs(pdev(), &line, 0, nullptr, &out, &geometric));
  // The same array is rewritten as integers so that the pen can be retried as cosmetic.
  style[0].l = 2;
  style[1].l = 2;
  line.fl = LA_STYLED;
  EXPECT_EQ(1, GrConvertLineAttrs(pdev(), &line, 0, nullptr, &out, &geometric));
  zwin::test::StopFailingAllocations();
  // The cosmetic pen fell back to a solid pattern rather than being refused.
  EXPECT_EQ(0xFFFFFFFFu, out.dashPattern);
  EXPECT_EQ(before, entries());
}

// Scales are in 1/256 units when both axes agree: 2 gives 512 and a pure offset 256, while
// identity and null give -1. Axes are compared in eighths: 2 and 2.2 are 16 and 17 eighths, which
// gives 0, but 2 and 2.01 are both 16 eighths and give their average, 2.005 * 256, about 513.28,
// so 513. A mirrored axis, an unreadable transform and 1e30 all give 0.
TEST_F(LineAttrsTest, XformScale) {
  struct ScaleCase {
    XFORML m;
    bool failing;
    LONG scale;
  } cases[] = {
      {kIdentity, false, -1},
      {kTwo, false, 512},
      {{2, 0, 0, 2.2f, 0, 0}, false, 0},    // eighths differ (16, 17)
      {{2, 0, 0, 2.01f, 0, 0}, false, 513},  // same eighths: the average
      {{-2, 0, 0, 2, 0, 0}, false, 0},
      {{1, 0, 0, 1, 5, 5}, false, 256},     // offset only
      {kTwoAt90, false, 512},
      {kIdentity, true, 0},                  // the transform cannot be read
      {{1e30f, 0, 0, 1e30f, 0, 0}, false, 0},
  };
  for (const ScaleCase& c : cases) {
    // The second argument makes the transform unreadable to GrXformScale.
    XFORMOBJ* xform = zwin::gdi::CreateXform(c.m, c.failing);
    // On failure the diagonal is printed to show which row broke.
    EXPECT_EQ(c.scale, GrXformScale(xform)) << c.m.eM11 << " " << c.m.eM22;
    zwin::gdi::DeleteXform(xform);
  }
  EXPECT_EQ(-1, GrXformScale(nullptr));
}

}  // namespace
}  // namespace gr_state_test
