// Sizes and offsets are static_asserted where the records are declared (every
// file that includes the header checks them); these tests pin the values of the constants the graphics driver combines, so a wrong
// bit shows up as a wrong combination the driver documents.
#include <gtest/gtest.h>

#include "zwin/gdi/ddi.h"

namespace {

TEST(GdiRecords, DriverMasksCombineAsTheDriverSendsThem) {
  EXPECT_EQ(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT, 0xBu);
  EXPECT_EQ(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH |
                HOOK_COPYBITS | HOOK_STRETCHBLTROP,
            0x24EBu);
  EXPECT_EQ(GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER, 0x430u);
  EXPECT_EQ(GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE, 0x1Fu);
  EXPECT_EQ(TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_90 | TC_CR_ANY | TC_UA_ABLE | TC_SO_ABLE |
                TC_VA_ABLE,
            0x581Fu);
  EXPECT_EQ(GCAPS_DONTJOURNAL, 0x2000u);
  EXPECT_EQ(GCAPS_FORCEDITHER, 0x800000u);
  EXPECT_EQ(GCAPS_ICM, 0x2000000u);
}

TEST(GdiRecords, FunctionIndicesOfTheDriverTable) {
  struct Row {
    ULONG index;
    ULONG expected;
  };
  const Row rows[] = {
      {INDEX_DrvEnablePDEV, 0},      {INDEX_DrvCompletePDEV, 1},    {INDEX_DrvDisablePDEV, 2},
      {INDEX_DrvEnableSurface, 3},   {INDEX_DrvDisableSurface, 4},  {INDEX_DrvResetPDEV, 7},
      {INDEX_DrvRealizeBrush, 12},   {INDEX_DrvDitherColor, 13},    {INDEX_DrvStrokePath, 14},
      {INDEX_DrvFillPath, 15},       {INDEX_DrvStrokeAndFillPath, 16}, {INDEX_DrvBitBlt, 18},
      {INDEX_DrvCopyBits, 19},       {INDEX_DrvStretchBlt, 20},     {INDEX_DrvTextOut, 23},
      {INDEX_DrvEscape, 24},         {INDEX_DrvQueryFont, 26},      {INDEX_DrvQueryFontTree, 27},
      {INDEX_DrvQueryFontData, 28},  {INDEX_DrvSendPage, 32},       {INDEX_DrvStartPage, 33},
      {INDEX_DrvEndDoc, 34},         {INDEX_DrvStartDoc, 35},       {INDEX_DrvGetGlyphMode, 37},
      {INDEX_DrvQueryAdvanceWidths, 53}, {INDEX_DrvStartBanding, 57}, {INDEX_DrvNextBand, 58},
      {INDEX_DrvIcmCreateColorTransform, 64}, {INDEX_DrvIcmDeleteColorTransform, 65}, {INDEX_DrvStretchBltROP, 69},
  };
  for (const Row& r : rows) EXPECT_EQ(r.index, r.expected);
}

}  // namespace
