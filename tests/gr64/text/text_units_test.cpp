// The integer operations of vector text: the exact ceiling of a hypotenuse,
// the sizes a font transform gives, and the glyph cache's chains and
// generations.
#include <cmath>

#include "pdev/pdev_ops.h"
#include "text_fixture.h"

namespace gr_text_test {
namespace {

TEST(CeilHypot, ExactIn64Bits) {
  struct Row {
    LONG a, b;
    DWORD expected;
  };
  const Row rows[] = {
      {0, 0, 0},
      {0, -5, 5},
      {-7, 0, 7},
      {-3, 4, 5},
      {3, 3, 5},
      {1, 1, 2},
      {46341, 1, 46342},
      {65535, 1, 65536},
      {INT32_MIN, 0, 2147483648u},
      {0, INT32_MIN, 2147483648u},
      {INT32_MAX, INT32_MAX, 3037000499u},
      {INT32_MIN, INT32_MIN, 3037000500u},
      {INT32_MIN, INT32_MAX, 3037000500u},
  };
  for (const Row& r : rows) EXPECT_EQ(r.expected, GrCeilHypot(r.a, r.b)) << r.a << ", " << r.b;
}

TEST(TextMetrics, FromTheFontTransform) {
  // The test font's metrics: 2048 units, ascender 1638, descender 410,
  // average width 1229.
  IFIMETRICS ifi = {};
  ifi.fwdUnitsPerEm = 2048;
  ifi.fwdWinAscender = 1638;
  ifi.fwdWinDescender = 410;
  ifi.fwdAveCharWidth = 1229;
  const float s = 20.0f / 2048.0f;
  const float c30 = static_cast<float>(std::cos(M_PI / 6));
  const float s30 = static_cast<float>(std::sin(M_PI / 6));
  struct Row {
    const char* name;
    XFORML m;
    int fits;
    DWORD emWidth, emHeight, ascender, leading, average;
    LONG escapement;
    int mirrored;
  };
  const Row rows[] = {
      {"plain", {s, 0, 0, s, 0, 0}, 1, 20, 20, 16, 0, 12, 0, 0},
      {"twice as wide", {2 * s, 0, 0, s, 0, 0}, 1, 40, 20, 16, 0, 24, 0, 0},
      {"30 degrees", {s * c30, -(s * s30), s * s30, s * c30, 0, 0}, 1, 20, 20, 17, 1, 12, 30, 0},
      // R truncates toward zero: -195 / 10 is -19.
      {"mirrored", {s, 0, 0, -s, 0, 0}, 1, 20, 19, 15, 0, 12, 0, 1},
      {"upside down", {-s, 0, 0, -s, 0, 0}, 1, 19, 19, 15, 0, 11, 180, 0},
      // 81,920 pixels do not fit a 16-bit size: GDI draws it.
      {"huge", {40.0f, 0, 0, 40.0f, 0, 0}, 0, 81920, 81920, 65520, 0, 49160, 0, 0},
  };
  for (const Row& r : rows) {
    GrTextMetrics m = {};
    EXPECT_EQ(r.fits, GrTextMetricsOf(&ifi, &r.m, &m)) << r.name;
    EXPECT_EQ(r.emWidth, m.emWidth) << r.name;
    EXPECT_EQ(r.emHeight, m.emHeight) << r.name;
    EXPECT_EQ(r.ascender, m.ascender) << r.name;
    EXPECT_EQ(r.leading, m.internalLeading) << r.name;
    EXPECT_EQ(r.average, m.averageWidth) << r.name;
    EXPECT_EQ(r.escapement, m.escapement) << r.name;
    EXPECT_EQ(r.mirrored, m.mirrored) << r.name;
  }
}

TEST(TextMetrics, LargeFontKeepsItsDirection) {
  // eM11 of 8 gives x = 40,000: cut to 16 bits it would turn negative and
  // the baseline would point backwards.
  IFIMETRICS ifi = {};
  ifi.fwdUnitsPerEm = 16;
  ifi.fwdWinAscender = 12;
  ifi.fwdWinDescender = 4;
  ifi.fwdAveCharWidth = 8;
  XFORML m = {8.0f, -8.0f, 8.0f, 8.0f, 0, 0};
  GrTextMetrics metrics = {};
  ASSERT_EQ(1, GrTextMetricsOf(&ifi, &m, &metrics));
  EXPECT_EQ(45, metrics.escapement);
}

class GlyphCacheTest : public gr_state_test::StateTest {};

TEST_F(GlyphCacheTest, ChainsGenerationsAndBounds) {
  GrPdev* d = pdev();
  EXPECT_EQ(0x2Bu, GrGlyphBucket(0x2A, 0, 1));
  EXPECT_EQ(0x3FFu, GrGlyphBucket(0xFFFFFFFFu, 0, 0));
  EXPECT_EQ(0u, GrGlyphBucket(0xFFFFFFFFu, 0, 1));  // 32-bit wrap, then 10 bits
  // Three keys of one bucket stay in one chain, in the order they came.
  DWORD b = GrGlyphBucket(1, 0, 0x3FF);
  ASSERT_EQ(0u, b);
  GrGlyphEntry* first = GrGlyphCacheAdd(d, b, 1, 0, 0x3FF, 2);
  GrGlyphEntry* second = GrGlyphCacheAdd(d, b, 0x400, 0, 0, 2);
  GrGlyphEntry* third = GrGlyphCacheAdd(d, b, 0, 0, 0x400, 3);
  ASSERT_NE(nullptr, third);
  EXPECT_EQ(first, d->glyphCache[0]);
  EXPECT_EQ(second, first->next);
  EXPECT_EQ(third, second->next);
  EXPECT_EQ(1, GrGlyphCacheFind(d, b, 1, 0, 0x3FF, 2));
  EXPECT_EQ(1, GrGlyphCacheFind(d, b, 0x400, 0, 0, 2));
  EXPECT_EQ(1, GrGlyphCacheFind(d, b, 0, 0, 0x400, 3));
  EXPECT_EQ(0, GrGlyphCacheFind(d, b, 0, 0, 0x400, 2));  // another code kind
  EXPECT_EQ(0, GrGlyphCacheFind(d, b, 1, 1, 0x3FF, 2));  // another generation
  // Buckets beyond the table find and add nothing.
  EXPECT_EQ(nullptr, GrGlyphCacheAdd(d, GR_GLYPH_BUCKETS, 1, 0, 0x3FF, 2));
  EXPECT_EQ(0, GrGlyphCacheFind(d, GR_GLYPH_BUCKETS, 1, 0, 0x3FF, 2));
  // An emptying raises the generation; nothing is found under the old one.
  WORD before = d->glyphCounter;
  EXPECT_TRUE(GrGlyphCacheEmpty(d));
  EXPECT_EQ(static_cast<WORD>(before + 1), d->glyphCounter);
  EXPECT_EQ(nullptr, d->glyphCache[0]);
  EXPECT_EQ(0, GrGlyphCacheFind(d, b, 1, 0, 0x3FF, 2));
  // The generation wraps after 65,536 emptyings.
  d->glyphCounter = 0;
  for (int i = 0; i < 65536; i++) GrGlyphCacheEmpty(d);
  EXPECT_EQ(0, d->glyphCounter);
  // A pool that cannot give an entry: none.
  zwin::test::FailAllocations(0);
  EXPECT_EQ(nullptr, GrGlyphCacheAdd(d, 5, 5, 0, 0, 2));
  zwin::test::StopFailingAllocations();
}

}  // namespace
}  // namespace gr_text_test
