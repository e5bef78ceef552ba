// Fuzz target: arbitrary bytes as text typed into a numeric edit (UTF-16),
// parsed with each divisor and both separators, and as the resource text a
// static control formats its value with. Parsing never overflows; a parse
// of the formatted result of a small value gives the value back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kinds/number_text.h"
#include "kinds/value_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> text(size / 2 + 1, 0);
  if (size >= 2) std::memcpy(text.data(), data, size / 2 * 2);
  const LONG divisors[] = {0, 1, 5, 10, 100, 250, 1000, 10000, -10};
  for (LONG divisor : divisors) {
    ParseNumberTextWith(text.data(), divisor, u'.');
    ParseNumberTextWith(text.data(), divisor, u',');
  }
  WCHAR out[64];
  LONG value = size >= 4 ? static_cast<LONG>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24) : 0;
  FormatOneValue(out, 64, text.data(), value);
  size_t n = 0;
  while (n < 64 && out[n]) ++n;
  if (n == 64) std::abort();
  FormatOneValue(out, 64, u"%d", value);
  if (ParseNumberTextWith(out, 0, u'.') != value) std::abort();
  return 0;
}
