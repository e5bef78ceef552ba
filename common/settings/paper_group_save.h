// The saved paper groups of the automatic paper fit: a fit at document
// start keeps the user's output paper, scaling switch and scale type so the
// device-mode block of the job can carry the user's choice. Group A belongs
// to bit 0x8 of the front functions (item 348), group B to bit 0x20.
#pragma once

#include <cstddef>

#include "zwin/types.h"

struct PaperGroupSave {
  DWORD mark;             // 1 while the values below are the user's
  DWORD outPaperSize;     // item 46
  DWORD funcSelectScale;  // item 55
  DWORD scaleType;        // item 87
};
static_assert(sizeof(PaperGroupSave) == 16);
static_assert(offsetof(PaperGroupSave, outPaperSize) == 4 && offsetof(PaperGroupSave, scaleType) == 12);

constexpr int kPaperGroupA = 0;
constexpr int kPaperGroupB = 1;
constexpr int kPaperGroupCount = 2;
