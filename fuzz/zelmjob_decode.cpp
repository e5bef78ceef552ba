// Fuzz target: the job decoder reads arbitrary bytes as a job and as a bare
// record stream, and must report a malformed stream instead of crashing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zelmjob_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  ZjResult result;
  ZjDecode(data, size, ZJ_WHOLE_JOB, &text, &result);
  ZjDecode(data, size, ZJ_RECORDS_ONLY | ZJ_SHOW_DATA, nullptr, &result);
  return 0;
}
