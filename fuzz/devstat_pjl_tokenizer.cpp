// Printer replies through the PJL tokenizer: every text ends, no token
// outgrows its buffer, and nothing is read past the terminator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pjl_tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reply as the monitor hands it over: text up to a terminating zero,
  // in a block of exactly that size.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const char* end = text.data() + std::strlen(text.data());

  // The buffer sizes the answer handling and the answer check use.
  for (DWORD bufferSize : {33u, 100u, 1u}) {
    std::vector<char> buffer(bufferSize);
    devstat::PjlScanner scanner;
    devstat::StartPjlScan(&scanner, text.data());
    // Every step moves on or changes state, and no chain of standing steps
    // is longer than a few; a text that takes more never ends.
    size_t limit = 8 * (size + 2);
    size_t steps = 0;
    for (;;) {
      DWORD type = 0;
      DWORD result = devstat::NextPjlToken(&scanner, buffer.data(), bufferSize, &type);
      if (std::strlen(buffer.data()) >= bufferSize) std::abort();
      if (scanner.position < text.data() || scanner.position > end) std::abort();
      if (result != 0 && (result != devstat::kPjlSyntaxError || scanner.state != 1)) std::abort();
      if (scanner.state < 1 || scanner.state > 14) std::abort();
      if (type == devstat::kPjlEnd && result == 0) break;
      if (++steps > limit) std::abort();
    }
  }
  return 0;
}
