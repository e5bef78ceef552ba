// The print host's sample document: two pages of drawing operations, the
// first a test page naming the printer and its settings, the second text and
// an image that cross band edges.
#pragma once

#include <string>
#include <vector>

#include "zwin/gdi/harness.h"

struct SampleDocumentInfo {
  std::u16string printer, driver, paper, resolution, date;  // texts printed on page 1
  LONG width = 0, height = 0;  // the device surface size in pixels (GDIINFO ulHorzRes/ulVertRes)
  ULONG dpi = 600;
  bool colour = false;
};

// The two pages of the sample document, scaled to the page.
std::vector<zwin::gdi::PageSpec> SampleDocumentPages(const SampleDocumentInfo& info);
