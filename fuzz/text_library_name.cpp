// Fuzz target: arbitrary bytes as the printer data "HelpFileName" (UTF-16),
// turned into the name of the text library of escape 122. An accepted name
// is a plain file name: no separator, no ':', no "..", ending in ".dll",
// and it fits the buffer with its terminator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entry/document_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> help(size / 2 + 1, 0);
  std::memcpy(help.data(), data, size / 2 * 2);
  WCHAR out[32];
  std::memset(out, 0xAB, sizeof(out));
  if (!TextLibraryName(help.data(), out, 32)) return 0;
  size_t n = 0;
  while (n < 32 && out[n]) ++n;
  if (n < 5 || n == 32) std::abort();
  for (size_t i = 0; i < n; ++i) {
    if (out[i] == u'\\' || out[i] == u'/' || out[i] == u':') std::abort();
    if (i + 1 < n && out[i] == u'.' && out[i + 1] == u'.') std::abort();
  }
  if (out[n - 4] != u'.' || out[n - 3] != u'd' || out[n - 2] != u'l' || out[n - 1] != u'l') std::abort();
  return 0;
}
