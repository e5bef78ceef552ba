// An ini file as lines. Lines keep their bytes, so a write changes only the
// lines it touches: bytes that the code page cannot round-trip survive in
// every other line. Files are ANSI in the machine's code page, or UTF-16LE
// when they start with its byte-order mark.
#pragma once

#include <string>
#include <vector>

#include "zwin/types.h"

namespace zwin_profile {

enum class LineKind { kBlank, kComment, kSection, kKey, kOther };

struct IniLine {
  std::string raw;  // encoded bytes without the line end
  std::string eol;  // encoded line end, empty on an unterminated last line
  std::u16string text;
  LineKind kind = LineKind::kBlank;
  std::u16string name;   // section name or key, blanks trimmed
  std::u16string value;  // key value, blanks trimmed, quotes kept
  bool hasEquals = false;
  bool dirty = false;  // raw must be encoded again from text
};

struct IniDoc {
  bool utf16 = false;
  std::vector<IniLine> lines;
  std::string tail;  // a UTF-16 file's odd last byte, kept at the very end
  // The section headers' line indexes in order, valid while `indexed`: a
  // parse and IndexSections set it, and whoever changes the lines clears it.
  std::vector<size_t> headers;
  bool indexed = false;
};

void IndexSections(IniDoc* doc);

void ParseIni(const std::string& bytes, IniDoc* doc);
std::string SerializeIni(const IniDoc& doc);

// The file's bytes, as SerializeIni gives them, with every changed line
// taking the bytes it is written as and the text those read back as: the
// document a parse of the bytes would give. parseAgain when a changed line's
// text holds a line break (it reads back as two lines).
std::string SerializeSettled(IniDoc* doc, bool* parseAgain);

// A new or changed line (classified, marked for encoding, CR LF ended).
IniLine MakeLine(std::u16string text);
void SetLineText(IniLine* line, std::u16string text);

// Gives an unterminated last line its line end before a line is added after it.
void EnsureEnded(IniDoc* doc, size_t index);

std::u16string TrimBlanks(const std::u16string& s);
std::u16string StripQuotes(const std::u16string& v);

// Index of the first header named `name` (without case), or -1. Both
// lookups take the header index when the document has one.
long FindSection(const IniDoc& doc, const std::u16string& name);
// Index of the line after a section's last line (the next header or the end).
size_t SectionEnd(const IniDoc& doc, size_t header);

}  // namespace zwin_profile
