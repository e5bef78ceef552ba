/*
 * Turns an ini file's bytes into classified lines and back. ParseIni splits the bytes at LF, or at
 * LF 00 units after an FF FE mark. It keeps each line's raw bytes and line end, decodes the text
 * and fills in kind, name and value; IndexSections then records the header positions that
 * FindSection and SectionEnd use. MakeLine and SetLineText mark a line dirty: SerializeIni encodes
 * only dirty lines again, and SerializeSettled also stores the new bytes back into them. NUL-free
 * ASCII lines skip the code page conversion when the page maps those bytes one to one.
 */
#include "profile/inifile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "files/ansi.h"
#include "files/names.h"
#include "zwin/codepage.h"

namespace zwin_profile {
namespace {

// CR counts as a blank, so an unterminated last line read as "a=1\r" keeps the CR in its text and
// still trims to value "1".
bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r'; }

// The part of s in [from, to) without its leading and trailing blanks.
void AssignTrimmed(std::u16string* out, const std::u16string& s, size_t from, size_t to) {
  while (from < to && IsBlank(s[from])) ++from;
  while (to > from && IsBlank(s[to - 1])) --to;
  out->assign(s, from, to - from);
}

// Works on positions in the line's text: every line of every parse and
// write passes here, so no trimmed copies are made on the way.
void Classify(IniLine* line) {
  const std::u16string& s = line->text;
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  line->name.clear();
  line->value.clear();
  line->hasEquals = false;
  if (b == e) {
    line->kind = LineKind::kBlank;
  } else if (s[b] == u'[') {
    // The name runs to the first ']', or to the end when there is none: "[ a ] x" gives "a" and
    // "[abc" gives "abc".
    size_t close = b + 1;
    while (close < e && s[close] != u']') ++close;
    line->kind = LineKind::kSection;
    AssignTrimmed(&line->name, s, b + 1, close);
  } else if (s[b] == u';') {
    // Only a leading ';' makes a comment; "k=1 ;x" is a key whose value is "1 ;x".
    line->kind = LineKind::kComment;
  } else {
    size_t eq = b;
    while (eq < e && s[eq] != u'=') ++eq;
    AssignTrimmed(&line->name, s, b, eq);
    // "=5" has an empty name, so it is kOther and no key lookup can match it.
    if (line->name.empty()) {
      line->kind = LineKind::kOther;
      return;
    }
    line->kind = LineKind::kKey;
    // A key without '=' keeps hasEquals false and an empty value.
    if (eq < e) {
      line->hasEquals = true;
      AssignTrimmed(&line->value, s, eq + 1, e);
    }
  }
}

std::u16string DecodeUtf16(const std::string& bytes) {
  // An odd last byte is dropped here; ParseLines moves it into tail before this is reached.
  std::u16string out(bytes.size() / 2, u'\0');
  // Little-endian: bytes 41 00 give u'A'.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out[i / 2] =
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return out;
}

std::string EncodeUtf16(const std::u16string& s) {
  std::string out(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<char>(s[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  return out;
}

// Whether bytes 0x01-0x7F of the machine's ANSI page are the same units
// (true of every ANSI page but checked, per page): lines of such bytes then
// convert without the page's tables.
bool AsciiPassesThrough() {
  static std::atomic<UINT> checkedPage{0};
  static std::atomic<bool> passes{false};
  const UINT page = GetACP();
  // checkedPage is stored with release after passes, so a reader that sees its page with acquire
  // also sees that page's result; a new GetACP value runs the check again.
  if (checkedPage.load(std::memory_order_acquire) == page) return passes.load(std::memory_order_relaxed);
  std::string bytes;
  std::u16string units;
  // Starts at 1: NUL is left to the callers' own NUL tests.
  for (int c = 1; c < 0x80; ++c) {
    bytes += static_cast<char>(c);
    units += static_cast<char16_t>(c);
  }
  const bool ok = zwin_files::AnsiToWide(bytes) == units && zwin_files::WideToAnsi(units) == bytes;
  passes.store(ok, std::memory_order_relaxed);
  checkedPage.store(page, std::memory_order_release);
  return ok;
}

// Gathers bits over the whole line instead of branching per character:
// every line of every parse is tested.
bool PlainAscii(const std::string& s) {
  unsigned char bits = 0;
  // The OR of all bytes is below 0x80 only when every byte is: "a=é" in a page where é is 0xE9
  // sets the high bit and goes through AnsiToWide.
  for (unsigned char c : s) bits |= c;
  return bits < 0x80 && std::memchr(s.data(), 0, s.size()) == nullptr;
}

// The line's units as bytes, one each; true when they are all plain ASCII
// (no NUL), so that the bytes are the line's encoding in the ANSI page.
// Every line of every write is tested.
bool NarrowPlain(const std::u16string& text, std::string* raw) {
  raw->resize(text.size());
  char* out = raw->data();
  unsigned bits = 0;
  for (char16_t c : text) {
    bits |= c;
    *out++ = static_cast<char>(c);
  }
  // The page check comes last, after the cheap tests on the bits and NULs.
  return bits < 0x80 && std::memchr(raw->data(), 0, raw->size()) == nullptr && AsciiPassesThrough();
}

std::u16string DecodeAnsi(const std::string& raw) {
  if (!PlainAscii(raw) || !AsciiPassesThrough()) return zwin_files::AnsiToWide(raw);
  return std::u16string(raw.begin(), raw.end());
}

std::string EncodeAnsi(const std::u16string& text) {
  std::string out;
  if (!NarrowPlain(text, &out)) return zwin_files::WideToAnsi(text);
  return out;
}

}  // namespace

std::u16string TrimBlanks(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::u16string StripQuotes(const std::u16string& v) {
  // Only a matching pair is removed: "'x'" gives x, while "\"x'" and a lone "\"" stay as they are.
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

void ParseUtf16(const std::string& bytes, IniDoc* doc) {
  // Offsets 0 and 1 hold the mark; bytes that are just FF FE give no lines at all.
  size_t start = 2, i = 2;
  while (i + 1 < bytes.size() || start < bytes.size()) {
    size_t j = i;
    while (j + 1 < bytes.size() && !(bytes[j] == '\n' && bytes[j + 1] == 0)) j += 2;
    IniLine line;
    if (j + 1 < bytes.size()) {
      size_t end = j;
      // A CR unit before the LF goes into eol, which is then "\r\0\n\0"; otherwise eol is "\n\0".
      if (end >= start + 2 && bytes[end - 2] == '\r' && bytes[end - 1] == 0) end -= 2;
      line.raw = bytes.substr(start, end - start);
      line.eol = bytes.substr(end, j + 2 - end);
      start = i = j + 2;
    } else {
      line.raw = bytes.substr(start);
      start = i = bytes.size();
    }
    line.text = DecodeUtf16(line.raw);
    Classify(&line);
    doc->lines.push_back(std::move(line));
  }
}

static void ParseLines(const std::string& bytes, IniDoc* doc) {
  doc->indexed = false;
  doc->lines.clear();
  doc->utf16 =
      bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
  doc->tail.clear();
  if (doc->utf16) {
    // An odd byte count keeps the last byte in tail, and both serializers write it after every
    // line.
    if (bytes.size() % 2 == 0) return ParseUtf16(bytes, doc);
    doc->tail = bytes.substr(bytes.size() - 1);
    return ParseUtf16(bytes.substr(0, bytes.size() - 1), doc);
  }
  size_t count = 0;
  // Counting the line breaks first lets the lines be reserved once, so no line is moved when the
  // vector grows.
  for (size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos; ++at) ++count;
  doc->lines.reserve(count + 1);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    IniLine& line = doc->lines.emplace_back();
    if (nl == std::string::npos) {
      line.raw.assign(bytes, start, std::string::npos);
      start = bytes.size();
    } else {
      size_t end = nl;
      // CR LF and a lone LF are both kept in eol exactly as read, so clean lines write back
      // unchanged.
      if (end > start && bytes[end - 1] == '\r') --end;
      line.raw.assign(bytes, start, end - start);
      line.eol.assign(bytes, end, nl + 1 - end);
      start = nl + 1;
    }
    line.text = DecodeAnsi(line.raw);
    Classify(&line);
  }
}

void ParseIni(const std::string& bytes, IniDoc* doc) {
  ParseLines(bytes, doc);
  IndexSections(doc);
}

void IndexSections(IniDoc* doc) {
  // Rebuilt in ascending order, which SectionEnd's binary search needs.
  doc->headers.clear();
  for (size_t i = 0; i < doc->lines.size(); ++i)
    if (doc->lines[i].kind == LineKind::kSection) doc->headers.push_back(i);
  doc->indexed = true;
}

std::string SerializeIni(const IniDoc& doc) {
  std::string out;
  if (doc.utf16) out = "\xFF\xFE";
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    const IniLine& l = doc.lines[i];
    // Clean lines go out byte for byte as they were read.
    if (!l.dirty) {
      out += l.raw;
      out += l.eol;
      continue;
    }
    if (doc.utf16) {
      out += EncodeUtf16(l.text);
      // The length is given because the embedded NULs would end a plain C string.
      out += l.eol.empty() ? std::string() : std::string("\r\0\n\0", 4);
    } else {
      out += EncodeAnsi(l.text);
      out += l.eol.empty() ? "" : "\r\n";
    }
  }
  out += doc.tail;
  return out;
}

std::string SerializeSettled(IniDoc* doc, bool* parseAgain) {
  *parseAgain = false;
  for (IniLine& l : doc->lines) {
    if (!l.dirty) continue;
    l.dirty = false;
    if (doc->utf16) {
      // A line break in the text splits the written bytes into two lines when they are read.
      if (l.text.find(u'\n') != std::u16string::npos) *parseAgain = true;
      l.raw = EncodeUtf16(l.text);
      if (!l.eol.empty()) l.eol.assign("\r\0\n\0", 4);
      continue;
    }
    if (!l.eol.empty()) l.eol = "\r\n";
    if (NarrowPlain(l.text, &l.raw)) {
      // Such a line reads back as written.
      if (std::memchr(l.raw.data(), '\n', l.raw.size())) *parseAgain = true;
      continue;
    }
    // From here on the line is not plain ASCII and goes through the code page, which may not map
    // every unit.
    if (l.text.find(u'\n') != std::u16string::npos) *parseAgain = true;
    l.raw = zwin_files::WideToAnsi(l.text);
    std::u16string back = DecodeAnsi(l.raw);
    // A lossy conversion replaces the text with what the bytes read back as; SetLineText
    // classifies it again, and dirty is cleared because raw already holds those bytes.
    if (back != l.text) {
      SetLineText(&l, back);
      l.dirty = false;
    }
  }
  // The 2 leaves room for the mark, so out is reserved once.
  size_t total = 2 + doc->tail.size();
  for (const IniLine& l : doc->lines) total += l.raw.size() + l.eol.size();
  std::string out;
  out.reserve(total);
  if (doc->utf16) out = "\xFF\xFE";
  for (const IniLine& l : doc->lines) {
    out += l.raw;
    out += l.eol;
  }
  out += doc->tail;
  return out;
}

IniLine MakeLine(std::u16string text) {
  IniLine line;
  line.eol = "\r\n";
  SetLineText(&line, std::move(text));
  return line;
}

void SetLineText(IniLine* line, std::u16string text) {
  line->text = std::move(text);
  line->dirty = true;
  // An edited line always ends; both serializers give it the line end of the file's encoding.
  if (line->eol.empty()) line->eol = "\r\n";
  Classify(line);
}

void EnsureEnded(IniDoc* doc, size_t index) {
  IniLine& l = doc->lines[index];
  // The encoding's own line end is needed because a clean line's eol is written as it stands.
  if (l.eol.empty()) l.eol = doc->utf16 ? std::string("\r\0\n\0", 4) : std::string("\r\n");
}

long FindSection(const IniDoc& doc, const std::u16string& name) {
  if (doc.indexed) {
    for (size_t i : doc.headers)
      if (zwin_files::EqualNoCase(doc.lines[i].name, name)) return static_cast<long>(i);
    return -1;
  }
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    const IniLine& l = doc.lines[i];
    if (l.kind == LineKind::kSection && zwin_files::EqualNoCase(l.name, name)) return static_cast<long>(i);
  }
  return -1;
}

size_t SectionEnd(const IniDoc& doc, size_t header) {
  if (doc.indexed) {
    auto next = std::upper_bound(doc.headers.begin(), doc.headers.end(), header);
    return next == doc.headers.end() ? doc.lines.size() : *next;
  }
  size_t i = header + 1;
  while (i < doc.lines.size() && doc.lines[i].kind != LineKind::kSection) ++i;
  return i;
}

}  // namespace zwin_profile
