// The stored watermarks of a printer as PJL SET command lines.
#pragma once

#include "exclusion/exclusion_handle.h"
#include "zelmexc.h"

struct ExcWatermarkLine {
  int kind;       // 0 text, 1 image, bits 4..7: both
  int skip;       // rows passed over after this one (unless item 941 is on)
  int valueKind;  // 1, 4, 8, 16, or 256: a fixed line of ExcFixedTexts
  int item;       // or the index of the fixed NAME
};

constexpr int kExcWatermarkLineCount = 18;
extern const ExcWatermarkLine ExcWatermarkLines[kExcWatermarkLineCount];
constexpr int kExcFixedTextCount = 2;
extern const char* const ExcFixedTexts[kExcFixedTextCount];

