// Fuzz target: the job decoder reads arbitrary bytes as a job and as a bare
// record stream, walks it and assembles its first pages, and must report a
// malformed stream instead of crashing; the page painter plays page 1 under
// a small pixel budget.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zelmjob_decode.h"
#include "zelmjob_paint.h"
#include "zelmjob_walk.h"
#include "zwin/gdi/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  ZjResult result;
  ZjDecode(data, size, ZJ_WHOLE_JOB, &text, &result);
  ZjDecode(data, size, ZJ_RECORDS_ONLY | ZJ_SHOW_DATA, nullptr, &result);
  // The walk and the page assembler read the same bytes.
  ZjPicture picture;
  ZjAssemblePage(data, size, 1, &picture);
  ZjAssemblePage(data, size, 2, &picture);
  HSURF painted = nullptr;
  if (ZjPaintPage(data, size, 1, 64 * 64, &painted, &text)) EngDeleteSurface(painted);
  return 0;
}
