// The print host's page check: every raster page of a job, rebuilt from its
// image records, against the picture the driver's bands held. One walk over
// the job, band by band, into one band buffer that is reused from page to
// page and print to print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zwin/gdi/ddi.h"

struct ZpDrawnPage {
  const SURFOBJ* picture = nullptr;  // locked; 1 or 24 bits per pixel
  std::vector<LONG> bandTops;        // where each band began (empty: the page is one band)
  LONG bandHeight = 0;
};

// Rows of the page being rebuilt, 0x00RRGGBB with kGreyRecord added for
// pixels of images the driver converted to grey.
struct ZpCheckBuffer {
  std::vector<uint32_t> rows;
};

// 1 when page n of the job (1-based) equals pages[n - 1] for every n up to
// count: white where no image falls, images as the job's assembler paints
// them, grey-converted images against the grey of the driver's colour.
// 0 with *why naming the page, the band and the first differing pixel.
int ZpCheckPages(const unsigned char* job, size_t size, const ZpDrawnPage* pages, size_t count,
                 ZpCheckBuffer* buffer, std::string* why);
