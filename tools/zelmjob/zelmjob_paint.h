// The page painter: plays one page's command records with the engine's
// calls onto a white 24-bit bitmap of the page-begin size, the picture a
// vector page should make on the printer (the printer model is in
// docs/zelm-job-format.md, "Painting a vector page").
#pragma once

#include <cstddef>
#include <string>

#include "zwin/gdi/ddi.h"

// Paints page `page` (1-based) of the job. A page whose picture would take
// more than pixelBudget pixels is refused before anything is allocated.
// 1 with *picture a new 24-bit engine bitmap (delete with
// EngDeleteSurface); else 0, *picture null, and *error naming the problem
// and, for a record, its offset in the page's record stream.
int ZjPaintPage(const unsigned char* job, size_t size, unsigned page, unsigned long long pixelBudget,
                HSURF* picture, std::string* error);
