/*
 * Test helpers for the exclusion tests: they manage the handle's base text with the services
 * allocator, split NUL-separated list answers into strings, build "@PJL SET" lines in the form the
 * parser accepts, and read the sample's command base from disk.
 */
#include "exclusion_fixture.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "services/memory.h"

namespace exc_test {

void ExclusionTest::MemFreeBase() {
  MemFree(handle_->base);
  handle_->base = nullptr;
  handle_->baseLength = 0;
}

// The copy includes the closing NUL, so the length SetBase records, size plus one, covers every
// byte copied. If allocation fails, this returns null and copies nothing.
void* ExclusionTest::MemAllocCopy(const std::string& text) {
  void* copy = MemAlloc(text.size() + 1);
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Stops at the given length or at an empty text, so a doubled NUL ends the list. For example,
// "a\0b\0\0" with length 5 gives {"a", "b"}. Each piece must be NUL-terminated inside the data.
std::vector<std::string> Texts(const char* data, int length) {
  std::vector<std::string> texts;
  int i = 0;
  while (i < length && data[i]) {
    std::string text(data + i);
    texts.push_back(text);
    i += static_cast<int>(text.size()) + 1;
  }
  return texts;
}

// For example, Line("COPIES", "3") gives "@PJL SET COPIES = 3 \r\n", 22 characters, with the space
// before "\r\n" that the writer also emits.
std::string Line(const std::string& name, const std::string& value) {
  return "@PJL SET " + name + " = " + value + " \r\n";
}

std::string SampleBase() {
  // Binary mode keeps the file's "\r\n" line ends intact for the parser.
  std::ifstream file(std::string(ZELM_SAMPLES_DIR) + "/zelmexc-base.txt", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace exc_test
