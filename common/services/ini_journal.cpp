// The ini write journal: the old file's bytes, taken before the first write,
// and the keys the writes touched. The write-back works on lines, as the
// profile functions read them: a section is its first header, a key its
// first line in that section.
#include "services/ini_journal.h"

#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "services/paths.h"
#include "zwin/codepage.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

// The keys one section lost or gained through the writes.
struct Touched {
  std::u16string folded;
  std::unordered_set<std::u16string> keys;  // folded
  bool wholeBefore = false;                 // every key the section had counts too
};

}  // namespace

struct IniJournal {
  std::u16string path;
  bool taken = false;
  bool absent = false;
  bool failed = false;
  std::string before;
  std::vector<Touched> sections;
  bool watching = false;
  IniJournal* nextWatching = nullptr;
};

namespace {

// The journals this thread's writes are noted in.
thread_local IniJournal* t_watching = nullptr;

constexpr DWORD kReadChunk = 65536;

enum class Kind { kBlank, kComment, kSection, kKey, kOther };

struct Line {
  std::string raw;  // encoded bytes without the line end
  std::string eol;
  Kind kind = Kind::kBlank;
  std::u16string name;   // folded section name or key
  std::u16string value;  // blanks trimmed
  bool equals = false;
};

struct Doc {
  bool utf16 = false;
  std::string tail;  // a UTF-16 file's odd last byte
  std::vector<Line> lines;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

std::u16string Fold(std::u16string text) {
  for (char16_t& c : text) c = zwin_towlower(c);
  return text;
}

std::u16string Trimmed(const std::u16string& s, size_t from, size_t to) {
  while (from < to && IsBlank(s[from])) ++from;
  while (to > from && IsBlank(s[to - 1])) --to;
  return s.substr(from, to - from);
}

std::u16string FoldedKeyOf(const WCHAR* text) {
  const std::u16string line(text);
  return Fold(Trimmed(line, 0, line.find(u'=') == std::u16string::npos ? line.size() : line.find(u'=')));
}

std::u16string DecodeAnsi(const std::string& raw) {
  bool plain = true;
  for (char c : raw) plain = plain && static_cast<unsigned char>(c) < 0x80 && c != 0;
  if (plain) return std::u16string(raw.begin(), raw.end());
  const int chars = MultiByteToWideChar(CP_ACP, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0);
  std::u16string text(chars > 0 ? static_cast<size_t>(chars) : 0, u'\0');
  if (chars > 0) MultiByteToWideChar(CP_ACP, 0, raw.data(), static_cast<int>(raw.size()), text.data(), chars);
  return text;
}

std::u16string DecodeUtf16(const std::string& raw) {
  std::u16string text(raw.size() / 2, u'\0');
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    text[i / 2] =
        static_cast<char16_t>(static_cast<unsigned char>(raw[i]) | static_cast<unsigned char>(raw[i + 1]) << 8);
  return text;
}

std::string Encode(const std::u16string& text, bool utf16) {
  if (utf16) {
    std::string raw(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
      raw[2 * i] = static_cast<char>(text[i] & 0xFF);
      raw[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return raw;
  }
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
  std::string raw(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), raw.data(), bytes, nullptr, nullptr);
  return raw;
}

std::string LineEnd(bool utf16) { return utf16 ? std::string("\r\0\n\0", 4) : std::string("\r\n"); }

std::u16string TextOf(const Line& line, bool utf16) { return utf16 ? DecodeUtf16(line.raw) : DecodeAnsi(line.raw); }

void Classify(Line* line, bool utf16) {
  const std::u16string s = TextOf(*line, utf16);
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  if (b == e) {
    line->kind = Kind::kBlank;
  } else if (s[b] == u'[') {
    size_t close = b + 1;
    while (close < e && s[close] != u']') ++close;
    line->kind = Kind::kSection;
    line->name = Fold(Trimmed(s, b + 1, close));
  } else if (s[b] == u';') {
    line->kind = Kind::kComment;
  } else {
    size_t eq = b;
    while (eq < e && s[eq] != u'=') ++eq;
    line->name = Fold(Trimmed(s, b, eq));
    if (line->name.empty()) {
      line->kind = Kind::kOther;
      return;
    }
    line->kind = Kind::kKey;
    line->equals = eq < e;
    if (line->equals) line->value = Trimmed(s, eq + 1, e);
  }
}

// Lines end at LF (CR LF, or NUL LF in UTF-16), as the profile functions
// split them.
Doc Parse(const std::string& bytes) {
  Doc doc;
  doc.utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
              static_cast<unsigned char>(bytes[1]) == 0xFE;
  const size_t unit = doc.utf16 ? 2 : 1;
  size_t start = doc.utf16 ? 2 : 0;
  size_t end = bytes.size();
  if (doc.utf16 && (end - start) % 2) {
    doc.tail = bytes.substr(end - 1);
    --end;
  }
  while (start < end) {
    size_t nl = start;
    while (nl < end && !(bytes[nl] == '\n' && (unit == 1 || bytes[nl + 1] == 0))) nl += unit;
    Line line;
    if (nl >= end) {
      line.raw = bytes.substr(start, end - start);
      start = end;
    } else {
      size_t stop = nl;
      if (stop >= start + unit && bytes[stop - unit] == '\r' && (unit == 1 || bytes[stop - 1] == 0)) stop -= unit;
      line.raw = bytes.substr(start, stop - start);
      line.eol = bytes.substr(stop, nl + unit - stop);
      start = nl + unit;
    }
    Classify(&line, doc.utf16);
    doc.lines.push_back(std::move(line));
  }
  return doc;
}

std::string Serialize(const Doc& doc) {
  std::string out = doc.utf16 ? std::string("\xFF\xFE") : std::string();
  for (const Line& line : doc.lines) out += line.raw + line.eol;
  return out + doc.tail;
}

// Line ranges of the sections: the first header of each name, up to the
// next header.
struct Span {
  size_t header = 0;
  size_t end = 0;
};

std::unordered_map<std::u16string, Span> Sections(const Doc& doc) {
  std::unordered_map<std::u16string, Span> spans;
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    if (doc.lines[i].kind != Kind::kSection) continue;
    size_t end = i + 1;
    while (end < doc.lines.size() && doc.lines[end].kind != Kind::kSection) ++end;
    spans.emplace(doc.lines[i].name, Span{i, end});
  }
  return spans;
}

// The first line of each key in the span.
std::unordered_map<std::u16string, size_t> Keys(const Doc& doc, const Span& span) {
  std::unordered_map<std::u16string, size_t> keys;
  for (size_t i = span.header + 1; i < span.end; ++i)
    if (doc.lines[i].kind == Kind::kKey) keys.emplace(doc.lines[i].name, i);
  return keys;
}

// The keys before the first header, which no section read reaches but a
// write-back still keeps.
Span Preamble(const Doc& doc) {
  size_t end = 0;
  while (end < doc.lines.size() && doc.lines[end].kind != Kind::kSection) ++end;
  return Span{static_cast<size_t>(-1), end};
}

std::unordered_map<std::u16string, size_t> PreambleKeys(const Doc& doc) {
  std::unordered_map<std::u16string, size_t> keys;
  const Span span = Preamble(doc);
  for (size_t i = 0; i < span.end; ++i)
    if (doc.lines[i].kind == Kind::kKey) keys.emplace(doc.lines[i].name, i);
  return keys;
}

// Keys compare without case, values as they are.
bool SameKeys(const Doc& a, const std::unordered_map<std::u16string, size_t>& ka, const Doc& b,
              const std::unordered_map<std::u16string, size_t>& kb) {
  if (ka.size() != kb.size()) return false;
  for (const auto& [name, at] : ka) {
    const auto other = kb.find(name);
    if (other == kb.end()) return false;
    const Line& x = a.lines[at];
    const Line& y = b.lines[other->second];
    if (x.equals != y.equals || x.value != y.value) return false;
  }
  return true;
}

// The same sections, keys and values, whatever the order, blanks and
// comments: what every profile read of the two files would answer alike.
bool SameSettings(const Doc& a, const Doc& b) {
  const auto sa = Sections(a);
  const auto sb = Sections(b);
  if (sa.size() != sb.size()) return false;
  if (!SameKeys(a, PreambleKeys(a), b, PreambleKeys(b))) return false;
  for (const auto& [name, span] : sa) {
    const auto other = sb.find(name);
    if (other == sb.end() || !SameKeys(a, Keys(a, span), b, Keys(b, other->second))) return false;
  }
  return true;
}

// A line of the old file as a line of the current one.
Line Carried(const Line& line, bool fromUtf16, bool toUtf16) {
  Line out = line;
  if (fromUtf16 != toUtf16) out.raw = Encode(TextOf(line, fromUtf16), toUtf16);
  if (out.eol.empty() || fromUtf16 != toUtf16) out.eol = LineEnd(toUtf16);
  return out;
}

using KeyLines = std::unordered_map<std::u16string, size_t>;

// The current file with each touched section rebuilt: the old section's
// lines in their order, a touched key as the old file had it, every other
// key as it stands now, and keys only another writer added after them.
class Rebuild {
 public:
  Rebuild(const Doc& before, const Doc& now)
      : before_(before),
        now_(now),
        utf16_(now.lines.empty() && now.tail.empty() ? before.utf16 : now.utf16),
        oldSections_(Sections(before)),
        newSections_(Sections(now)) {
    removed_.assign(now.lines.size(), false);
    after_.resize(now.lines.size());
  }

  void Section(const Touched& t) {
    const auto oldIt = oldSections_.find(t.folded);
    const auto newIt = newSections_.find(t.folded);
    const Span* oldSpan = oldIt == oldSections_.end() ? nullptr : &oldIt->second;
    const Span* newSpan = newIt == newSections_.end() ? nullptr : &newIt->second;
    if (!oldSpan && !newSpan) return;
    const KeyLines oldKeys = oldSpan ? Keys(before_, *oldSpan) : KeyLines();
    const KeyLines newKeys = newSpan ? Keys(now_, *newSpan) : KeyLines();
    auto touched = [&](const std::u16string& key) {
      return t.keys.count(key) != 0 || (t.wholeBefore && oldKeys.count(key) != 0);
    };
    std::vector<Line> body;
    if (oldSpan) {
      for (size_t i = oldSpan->header + 1; i < oldSpan->end; ++i) {
        const Line& line = before_.lines[i];
        const bool first = line.kind == Kind::kKey && oldKeys.at(line.name) == i;
        if (!first || touched(line.name)) {
          body.push_back(Carried(line, before_.utf16, utf16_));
          continue;
        }
        const auto now = newKeys.find(line.name);
        if (now != newKeys.end()) body.push_back(now_.lines[now->second]);
      }
    }
    // Keys another writer added go after the section's last line that is
    // not blank, where a profile write puts a new key.
    size_t at = body.size();
    while (at > 0 && body[at - 1].kind == Kind::kBlank) --at;
    std::vector<Line> added;
    if (newSpan) {
      for (size_t i = newSpan->header + 1; i < newSpan->end; ++i) {
        const Line& line = now_.lines[i];
        if (line.kind != Kind::kKey || newKeys.at(line.name) != i) continue;
        if (!oldKeys.count(line.name) && !touched(line.name)) added.push_back(line);
      }
    }
    body.insert(body.begin() + static_cast<long>(at), added.begin(), added.end());
    if (!newSpan) {
      // The section is gone: back at the end, header first.
      appended_.push_back(Carried(before_.lines[oldSpan->header], before_.utf16, utf16_));
      appended_.insert(appended_.end(), body.begin(), body.end());
      return;
    }
    for (size_t i = newSpan->header + 1; i < newSpan->end; ++i) removed_[i] = true;
    bool keys = false;
    for (const Line& line : body) keys = keys || line.kind == Kind::kKey;
    // A section the old file did not have goes when no key is left in it.
    if (!oldSpan && !keys) {
      removed_[newSpan->header] = true;
      return;
    }
    after_[newSpan->header] = std::move(body);
  }

  Doc Result() const {
    Doc out;
    out.utf16 = utf16_;
    out.tail = now_.tail;
    for (size_t i = 0; i < now_.lines.size(); ++i) {
      if (!removed_[i]) out.lines.push_back(now_.lines[i]);
      out.lines.insert(out.lines.end(), after_[i].begin(), after_[i].end());
    }
    out.lines.insert(out.lines.end(), appended_.begin(), appended_.end());
    // Every line but the last ends.
    for (size_t i = 0; i + 1 < out.lines.size(); ++i)
      if (out.lines[i].eol.empty()) out.lines[i].eol = LineEnd(out.utf16);
    return out;
  }

 private:
  const Doc& before_;
  const Doc& now_;
  const bool utf16_;
  const std::unordered_map<std::u16string, Span> oldSections_;
  const std::unordered_map<std::u16string, Span> newSections_;
  std::vector<bool> removed_;
  std::vector<std::vector<Line>> after_;
  std::vector<Line> appended_;
};

// The whole file; 1 read, 0 absent (file or path not found), -1 otherwise.
int ReadWhole(const WCHAR* path, std::string* bytes) {
  bytes->clear();
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
  }
  int result = 1;
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, chunk.data(), kReadChunk, &read, nullptr)) {
      result = -1;
      break;
    }
    if (!read) break;
    bytes->append(chunk.data(), read);
  }
  CloseHandle(file);
  return result;
}

Touched* SectionOf(IniJournal* journal, const WCHAR* section) {
  std::u16string folded = Fold(Trimmed(section, 0, zwin_wcslen(section)));
  for (Touched& t : journal->sections)
    if (t.folded == folded) return &t;
  journal->sections.push_back(Touched{std::move(folded), {}, false});
  return &journal->sections.back();
}

// Each journal watching the path takes the old file first; 0 when one of
// them cannot.
template <typename Note>
int Notice(const WCHAR* path, const WCHAR* section, Note note) {
  if (!path || !section) return 1;
  int allowed = 1;
  for (IniJournal* journal = t_watching; journal; journal = journal->nextWatching) {
    if (lstrcmpiW(journal->path.c_str(), path) != 0) continue;
    if (!IniJournalTakeBefore(journal)) {
      allowed = 0;
      continue;
    }
    note(SectionOf(journal, section));
  }
  return allowed;
}

}  // namespace

IniJournal* IniJournalCreate(const WCHAR* path) {
  if (!path || !path[0]) return nullptr;
  auto* journal = new (std::nothrow) IniJournal();
  if (journal) journal->path = path;
  return journal;
}

void IniJournalFree(IniJournal* journal) {
  if (!journal) return;
  IniJournalWatch(journal, 0);
  delete journal;
}

int IniJournalTakeBefore(IniJournal* journal) {
  if (!journal) return 0;
  if (journal->taken) return journal->failed ? 0 : 1;
  journal->taken = true;
  const int read = ReadWhole(journal->path.c_str(), &journal->before);
  journal->absent = read == 0;
  journal->failed = read < 0;
  if (journal->failed) journal->before.clear();
  return journal->failed ? 0 : 1;
}

void IniJournalWatch(IniJournal* journal, int on) {
  if (!journal || journal->watching == (on != 0)) return;
  if (on) {
    journal->nextWatching = t_watching;
    t_watching = journal;
  } else {
    for (IniJournal** link = &t_watching; *link; link = &(*link)->nextWatching) {
      if (*link != journal) continue;
      *link = journal->nextWatching;
      break;
    }
    journal->nextWatching = nullptr;
  }
  journal->watching = on != 0;
}

int IniJournalFailed(const IniJournal* journal) { return journal && journal->failed ? 1 : 0; }

int IniJournalHasWrites(const IniJournal* journal) { return journal && !journal->sections.empty() ? 1 : 0; }

int IniJournalPutBack(IniJournal* journal) {
  if (!journal) return 0;
  // A failed journal let no write through.
  if (journal->sections.empty() || journal->failed || !journal->taken) return 1;
  std::string current;
  const int read = ReadWhole(journal->path.c_str(), &current);
  if (read < 0) return 0;
  const Doc before = Parse(journal->before);
  const Doc now = Parse(current);
  Rebuild rebuild(before, now);
  for (const Touched& t : journal->sections) rebuild.Section(t);
  const Doc result = rebuild.Result();
  if (SameSettings(result, before)) {
    // Nobody else wrote: the old bytes, or no file when there was none.
    if (journal->absent && !read) return 1;
    return FileRestoreBytes(journal->path.c_str(), journal->absent ? 1 : 0,
                            reinterpret_cast<const BYTE*>(journal->before.data()),
                            static_cast<DWORD>(journal->before.size()));
  }
  const std::string bytes = Serialize(result);
  return FileRestoreBytes(journal->path.c_str(), 0, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

int IniWriteNotice(const WCHAR* path, const WCHAR* section, const WCHAR* key) {
  return Notice(path, section, [&](Touched* t) {
    if (key)
      t->keys.insert(FoldedKeyOf(key));
    else
      t->wholeBefore = true;
  });
}

int IniSectionWriteNotice(const WCHAR* path, const WCHAR* section, const WCHAR* lines, int replaces) {
  return Notice(path, section, [&](Touched* t) {
    if (replaces) t->wholeBefore = true;
    for (const WCHAR* p = lines; p && *p; p += zwin_wcslen(p) + 1) {
      std::u16string key = FoldedKeyOf(p);
      if (!key.empty()) t->keys.insert(std::move(key));
    }
  });
}
