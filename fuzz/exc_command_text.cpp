// Fuzz target: bytes as three NUL-separated texts, a command base, a new
// command list and an issued text, through the exclusion engine's line
// parser, command lookup, diff and merge on a printer context. Every line
// written parses again, and a merged base never has more lines than the
// base.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "exclusion/exc_test_hooks.h"
#include "exclusion/exc_text.h"
#include "fuzz_printer.h"

namespace {

// Lines of a written text; aborts on a line that does not parse.
int CheckedLines(const TextBuffer& buffer) {
  std::string text(buffer.data, static_cast<size_t>(buffer.length));
  zelm_fuzz::Check(text.find('\0') == std::string::npos);
  char name[kExcWordChars];
  char value[kExcWordChars];
  int lines = 0;
  for (const char* p = text.c_str(); *p;) {
    int used = ExcParseSetLine(p, name, value);
    zelm_fuzz::Check(used > 0);
    p += used;
    ++lines;
  }
  return lines;
}

int ParsedLines(const char* text) {
  char name[kExcWordChars];
  char value[kExcWordChars];
  int lines = 0;
  for (;;) {
    int used = ExcParseSetLine(text, name, value);
    if (used <= 0) return lines;
    text += used;
    ++lines;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zelm_fuzz::FuzzPrinter printer("zelm-fuzz-exc-", 0, CTXK_EXCLUSION);
  static ExclusionHandle* handle = zelm::test::MakeExclusionHandle(printer.context);
  zelm_fuzz::Check(handle != nullptr);
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t first = input.find('\0');
  size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
  std::string base = input.substr(0, first);
  std::string list = first == std::string::npos ? std::string() : input.substr(first + 1, second - first - 1);
  std::string issued = second == std::string::npos ? std::string() : input.substr(second + 1);
  const char* issuedText = second == std::string::npos ? nullptr : issued.c_str();

  // Every line of the base: parse and look its command up.
  char name[kExcWordChars];
  char value[kExcWordChars];
  char found[kExcWordChars];
  for (const char* p = base.c_str();;) {
    int used = ExcParseSetLine(p, name, value);
    if (used <= 0) break;
    p += used;
    for (ULONGLONG usage : {kExcUseCommand, kExcUsePrinterOption, kExcUseBase, kExcUsePrinterValue})
      ExcFindCommand(handle, name, usage);
    zelm_fuzz::Check(ExcFindLineValue(base.c_str(), name, found) == (found[0] != 0 ? 1 : 0));
  }

  TextBuffer change;
  TextBuffer merged;
  zelm_fuzz::Check(TextBufferInit(&change) == 0 && TextBufferInit(&merged) == 0);
  ExcDiffCommandLists(&change, base.c_str(), list.c_str(), issuedText);
  ExcMergeChange(&merged, handle, base.c_str(), list.c_str(), issuedText);
  CheckedLines(change);
  zelm_fuzz::Check(CheckedLines(merged) <= ParsedLines(base.c_str()));
  TextBufferFree(&change);
  TextBufferFree(&merged);
  return 0;
}
