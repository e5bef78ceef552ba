// One "@PJL SET" line: read and written.
#include <cstring>

#include "exclusion/exc_text.h"
#include "model/mdl_lexer.h"

namespace {

const BYTE* SkipBlanks(const BYTE* p) {
  while (*p && MdlIsBlank(*p)) ++p;
  return p;
}

// A word runs to a NUL, blank or line end. nullptr when it does not fit the
// buffer (the line is then malformed and nothing is written past it).
const BYTE* ReadWord(const BYTE* p, char* out) {
  int n = 0;
  while (*p && !MdlIsBlank(*p) && !MdlIsLineEnd(*p)) {
    if (n + 1 >= kExcWordChars) return nullptr;
    out[n++] = static_cast<char>(*p++);
  }
  out[n] = 0;
  return p;
}

}  // namespace

int ExcParseSetLine(const char* text, char* name, char* value) {
  if (!text || !name || !value) return 0;
  name[0] = value[0] = 0;
  const BYTE* start = reinterpret_cast<const BYTE*>(text);
  const BYTE* p = SkipBlanks(start);
  if (*p == 0) return 0;
  if (std::strncmp(reinterpret_cast<const char*>(p), "@PJL", 4) != 0) return -1;
  p = SkipBlanks(p + 4);
  if (std::strncmp(reinterpret_cast<const char*>(p), "SET", 3) != 0) return -1;
  p = SkipBlanks(p + 3);
  p = ReadWord(p, name);
  if (!p) return -1;
  p = SkipBlanks(p);
  if (*p != '=') return -1;
  p = SkipBlanks(p + 1);
  p = ReadWord(p, value);
  if (!p) return -1;
  p = SkipBlanks(p);
  if (p[0] != '\r' || p[1] != '\n') return -1;
  p += 2;
  long long used = p - start;
  return used > 0x7fffffff ? -1 : static_cast<int>(used);
}

int ExcAppendSetLine(TextBuffer* buffer, const char* name, const char* value) {
  if (!buffer || !name || !value) return -1;
  int mark = buffer->length;
  if (TextBufferAppendText(buffer, "@PJL SET ") != 0 || TextBufferAppendText(buffer, name) != 0 ||
      TextBufferAppendText(buffer, " = ") != 0 || TextBufferAppendText(buffer, value) != 0 ||
      TextBufferAppendText(buffer, " \r\n") != 0) {
    TextBufferCut(buffer, mark);
    return -1;
  }
  return 0;
}

int ExcFindLineValue(const char* text, const char* name, char* value) {
  if (!value) return 0;
  value[0] = 0;
  if (!text || !name) return 0;
  char lineName[kExcWordChars];
  char lineValue[kExcWordChars];
  for (;;) {
    int used = ExcParseSetLine(text, lineName, lineValue);
    if (used <= 0) return 0;
    text += used;
    if (std::strcmp(lineName, name) == 0) {
      // An empty VALUE reads as no line of that NAME.
      std::memcpy(value, lineValue, std::strlen(lineValue) + 1);
      return value[0] != 0 ? 1 : 0;
    }
  }
}
