// Fuzz target: the job decoder reads arbitrary bytes as a job and as a bare
// record stream, walks it and assembles its first pages, and must report a
// malformed stream instead of crashing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zelmjob_decode.h"
#include "zelmjob_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  ZjResult result;
  ZjDecode(data, size, ZJ_WHOLE_JOB, &text, &result);
  ZjDecode(data, size, ZJ_RECORDS_ONLY | ZJ_SHOW_DATA, nullptr, &result);
  // The walk and the page assembler read the same bytes.
  ZjPicture picture;
  ZjAssemblePage(data, size, 1, &picture);
  ZjAssemblePage(data, size, 2, &picture);
  return 0;
}
