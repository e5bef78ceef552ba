#include "profile/inifile.h"

#include <atomic>

#include "files/ansi.h"
#include "files/names.h"
#include "zwin/codepage.h"

namespace zwin_profile {
namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r'; }

void Classify(IniLine* line) {
  std::u16string t = TrimBlanks(line->text);
  line->name.clear();
  line->value.clear();
  line->hasEquals = false;
  if (t.empty()) {
    line->kind = LineKind::kBlank;
  } else if (t[0] == u'[') {
    size_t close = t.find(u']');
    line->kind = LineKind::kSection;
    line->name = TrimBlanks(t.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
  } else if (t[0] == u';') {
    line->kind = LineKind::kComment;
  } else {
    size_t eq = t.find(u'=');
    line->name = TrimBlanks(t.substr(0, eq));
    if (line->name.empty()) {
      line->kind = LineKind::kOther;
      return;
    }
    line->kind = LineKind::kKey;
    if (eq != std::u16string::npos) {
      line->hasEquals = true;
      line->value = TrimBlanks(t.substr(eq + 1));
    }
  }
}

std::u16string DecodeUtf16(const std::string& bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return out;
}

std::string EncodeUtf16(const std::u16string& s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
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
  if (checkedPage.load(std::memory_order_acquire) == page) return passes.load(std::memory_order_relaxed);
  std::string bytes;
  std::u16string units;
  for (int c = 1; c < 0x80; ++c) {
    bytes += static_cast<char>(c);
    units += static_cast<char16_t>(c);
  }
  const bool ok = zwin_files::AnsiToWide(bytes) == units && zwin_files::WideToAnsi(units) == bytes;
  passes.store(ok, std::memory_order_relaxed);
  checkedPage.store(page, std::memory_order_release);
  return ok;
}

bool PlainAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c == 0 || c >= 0x80) return false;
  return true;
}

bool PlainAscii(const std::u16string& s) {
  for (char16_t c : s)
    if (c == 0 || c >= 0x80) return false;
  return true;
}

std::u16string DecodeAnsi(const std::string& raw) {
  if (!PlainAscii(raw) || !AsciiPassesThrough()) return zwin_files::AnsiToWide(raw);
  return std::u16string(raw.begin(), raw.end());
}

std::string EncodeAnsi(const std::u16string& text) {
  if (!PlainAscii(text) || !AsciiPassesThrough()) return zwin_files::WideToAnsi(text);
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i]);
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
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

void ParseUtf16(const std::string& bytes, IniDoc* doc) {
  size_t start = 2, i = 2;
  while (i + 1 < bytes.size() || start < bytes.size()) {
    size_t j = i;
    while (j + 1 < bytes.size() && !(bytes[j] == '\n' && bytes[j + 1] == 0)) j += 2;
    IniLine line;
    if (j + 1 < bytes.size()) {
      size_t end = j;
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

void ParseIni(const std::string& bytes, IniDoc* doc) {
  doc->lines.clear();
  doc->utf16 =
      bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
  doc->tail.clear();
  if (doc->utf16) {
    if (bytes.size() % 2 == 0) return ParseUtf16(bytes, doc);
    doc->tail = bytes.substr(bytes.size() - 1);
    return ParseUtf16(bytes.substr(0, bytes.size() - 1), doc);
  }
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    IniLine line;
    if (nl == std::string::npos) {
      line.raw = bytes.substr(start);
      start = bytes.size();
    } else {
      size_t end = nl;
      if (end > start && bytes[end - 1] == '\r') --end;
      line.raw = bytes.substr(start, end - start);
      line.eol = bytes.substr(end, nl + 1 - end);
      start = nl + 1;
    }
    line.text = DecodeAnsi(line.raw);
    Classify(&line);
    doc->lines.push_back(std::move(line));
  }
}

std::string SerializeIni(const IniDoc& doc) {
  std::string out;
  if (doc.utf16) out = "\xFF\xFE";
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    const IniLine& l = doc.lines[i];
    if (!l.dirty) {
      out += l.raw;
      out += l.eol;
      continue;
    }
    if (doc.utf16) {
      out += EncodeUtf16(l.text);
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
    if (l.text.find(u'\n') != std::u16string::npos) *parseAgain = true;
    if (doc->utf16) {
      l.raw = EncodeUtf16(l.text);
      if (!l.eol.empty()) l.eol.assign("\r\0\n\0", 4);
      continue;
    }
    l.raw = EncodeAnsi(l.text);
    if (!l.eol.empty()) l.eol = "\r\n";
    std::u16string back = DecodeAnsi(l.raw);
    if (back != l.text) {
      SetLineText(&l, back);
      l.dirty = false;
    }
  }
  std::string out;
  if (doc->utf16) out = "\xFF\xFE";
  for (const IniLine& l : doc->lines) {
    out += l.raw;
    out += l.eol;
  }
  out += doc->tail;
  return out;
}

IniLine MakeLine(const std::u16string& text) {
  IniLine line;
  line.eol = "\r\n";
  SetLineText(&line, text);
  return line;
}

void SetLineText(IniLine* line, const std::u16string& text) {
  line->text = text;
  line->dirty = true;
  if (line->eol.empty()) line->eol = "\r\n";
  Classify(line);
}

void EnsureEnded(IniDoc* doc, size_t index) {
  IniLine& l = doc->lines[index];
  if (l.eol.empty()) l.eol = doc->utf16 ? std::string("\r\0\n\0", 4) : std::string("\r\n");
}

long FindSection(const IniDoc& doc, const std::u16string& name) {
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    const IniLine& l = doc.lines[i];
    if (l.kind == LineKind::kSection && zwin_files::EqualNoCase(l.name, name)) return static_cast<long>(i);
  }
  return -1;
}

size_t SectionEnd(const IniDoc& doc, size_t header) {
  size_t i = header + 1;
  while (i < doc.lines.size() && doc.lines[i].kind != LineKind::kSection) ++i;
  return i;
}

}  // namespace zwin_profile
