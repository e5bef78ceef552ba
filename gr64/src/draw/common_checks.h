// The checks every drawing entry makes before it draws.
#pragma once

#include "pdev.h"

enum GrDrawCheck {
  GR_DRAW_GO,         // draw
  GR_DRAW_INVALID,    // invalid device: ERROR_INVALID_PARAMETER set, FALSE
  GR_DRAW_NOTHING,    // item 367: TRUE with nothing drawn
  GR_DRAW_FAILED_JOB, // the job's output failed: FALSE
};

// device receives the checked device (or null).
GrDrawCheck GrCommonChecks(SURFOBJ* surface, GrPdev** device);
// The answer of a check that is not GR_DRAW_GO.
inline BOOL GrCheckAnswer(GrDrawCheck check) { return check == GR_DRAW_NOTHING ? TRUE : FALSE; }
