// Lexer and statement parsers of the resource-script language (zrc.h).
#include <cctype>
#include <cstring>

#include "resource/module_table.h"
#include "zrc.h"

namespace zrc {
namespace {

// A kBad token carries its error message, or the one offending character, in its text.
enum class Tok { kEnd, kNumber, kIdent, kString, kLBrace, kRBrace, kComma, kBar, kBad };

// The number holds at most 0xFFFFFFFF, because the lexer rejects anything larger. line is the line
// where the token starts.
struct Token {
  Tok kind = Tok::kEnd;
  uint64_t number = 0;
  std::string text;  // identifier, or the string's UTF-8 bytes after escapes
  int line = 1;
};

// Holds only a view of the text, so the text must outlive the Lexer. It reads one token per Next
// call.
class Lexer {
 public:
  Lexer(std::string_view text) : s_(text) {}

  // At the end of input it returns kEnd carrying the current line, which error messages about a
  // missing '}' use.
  Token Next() {
    SkipBlanks();
    Token t;
    t.line = line_;
    if (p_ >= s_.size()) return t;
    char c = s_[p_];
    if (c == '{' || c == '}' || c == ',' || c == '|') {
      ++p_;
      t.kind = c == '{' ? Tok::kLBrace : c == '}' ? Tok::kRBrace : c == ',' ? Tok::kComma : Tok::kBar;
      return t;
    }
    // A number must start with a digit. There is no sign, so "-1" lexes as a bad '-' token.
    if (std::isdigit(static_cast<unsigned char>(c))) return Number(t);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t b = p_;
      while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_')) ++p_;
      t.kind = Tok::kIdent;
      t.text.assign(s_.substr(b, p_ - b));
      return t;
    }
    if (c == '"') return String(t);
    // Any other character becomes kBad with that character as its text, and Parser::Fail reports
    // it as the message.
    t.kind = Tok::kBad;
    t.text = std::string(1, c);
    ++p_;
    return t;
  }

  int line() const { return line_; }

 private:
  // Counts newlines to keep line_ current. A comment is skipped up to its newline but not past it,
  // so that newline is still counted.
  void SkipBlanks() {
    while (p_ < s_.size()) {
      char c = s_[p_];
      if (c == '\n') {
        ++line_;
        ++p_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++p_;
      } else if (c == '#' || (c == '/' && p_ + 1 < s_.size() && s_[p_ + 1] == '/')) {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  // Reads decimal digits, or hex digits after "0x" when more than two characters remain. Digits
  // run straight into the value, so "08" reads as 8. It stops as soon as the value passes
  // 0xFFFFFFFF. A letter or '_' right after the digits makes the number malformed, as in "12ab" or
  // "0x1G".
  Token Number(Token t) {
    uint64_t v = 0;
    bool hex = s_.size() - p_ > 2 && s_[p_] == '0' && (s_[p_ + 1] == 'x' || s_[p_ + 1] == 'X');
    if (hex) p_ += 2;
    size_t digits = 0;
    while (p_ < s_.size()) {
      char c = s_[p_];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) break;
      v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
      if (v > 0xFFFFFFFFull) {
        t.kind = Tok::kBad;
        t.text = "number too large";
        return t;
      }
      ++p_;
      ++digits;
    }
    if (digits == 0 || (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_'))) {
      t.kind = Tok::kBad;
      t.text = "malformed number";
      return t;
    }
    t.kind = Tok::kNumber;
    t.number = v;
    return t;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Writes a code point of up to 3 UTF-8 bytes. The escapes that call it produce at most four hex
  // digits, so their values stay below 0x10000.
  static void AppendUtf8(std::string* out, uint32_t c) {
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // The text is kept as UTF-8 bytes. Plain bytes are copied as they are and checked later by
  // Utf8ToUtf16. A newline before the closing quote is an error, so each text lies on one line,
  // and Parser::Text joins adjacent texts.
  Token String(Token t) {
    ++p_;
    while (true) {
      if (p_ >= s_.size() || s_[p_] == '\n') {
        t.kind = Tok::kBad;
        t.text = "unterminated text";
        return t;
      }
      char c = s_[p_++];
      if (c == '"') break;
      if (c != '\\') {
        t.text += c;
        continue;
      }
      // A backslash at the very end of the input falls back into the loop, which then reports
      // "unterminated text".
      if (p_ >= s_.size()) continue;
      char e = s_[p_++];
      switch (e) {
        case 'n': t.text += '\n'; break;
        case 't': t.text += '\t'; break;
        case 'r': t.text += '\r'; break;
        // Appends a real NUL byte. ReadFile rejects any file name that contains one.
        case '0': AppendUtf8(&t.text, 0); break;
        case '\\': t.text += '\\'; break;
        case '"': t.text += '"'; break;
        case 'x':
        case 'u': {
          int want = e == 'x' ? 2 : 4;
          uint32_t v = 0;
          for (int i = 0; i < want; ++i) {
            int d = p_ < s_.size() ? HexDigit(s_[p_]) : -1;
            if (d < 0) {
              t.kind = Tok::kBad;
              t.text = "malformed escape";
              return t;
            }
            v = v * 16 + static_cast<uint32_t>(d);
            ++p_;
          }
          // Without this check, AppendUtf8 would encode a surrogate as bytes that Utf8ToUtf16
          // later rejects.
          if (v >= 0xD800 && v < 0xE000) {
            t.kind = Tok::kBad;
            t.text = "surrogate escape";
            return t;
          }
          AppendUtf8(&t.text, v);
          break;
        }
        default:
          t.kind = Tok::kBad;
          t.text = "unknown escape";
          return t;
      }
    }
    t.kind = Tok::kString;
    return t;
  }

  std::string_view s_;
  size_t p_ = 0;
  int line_ = 1;
};

// Compares without case by lowering only a's characters, so b must be a lowercase literal. For
// example, "StringTable" matches "stringtable".
bool IEquals(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// Keeps one token of lookahead in tok_, and the constructor reads the first one. Each statement
// function is called with tok_ just after its keyword and consumes up to and including its closing
// token.
class Parser {
 public:
  Parser(std::string_view text, const std::string& fileName, const FileReader& reader, Module* m)
      : lex_(text), file_(fileName), reader_(reader), m_(m) {
    Advance();
  }

  bool Run(std::string* error);

 private:
  using Statement = bool (Parser::*)();
  struct Row {
    const char* keyword;
    Statement parse;
  };
  static const Row kStatements[];

  void Advance() { tok_ = lex_.Next(); }

  // A malformed token is reported as itself, whatever was expected.
  bool Fail(const std::string& message) {
    // Only the first error is kept. A kBad token reports its own message instead of what was
    // expected. Returning false lets callers write return Fail(...).
    const std::string& what = tok_.kind == Tok::kBad ? tok_.text : message;
    if (error_.empty()) error_ = file_ + ":" + std::to_string(tok_.line) + ": " + what;
    return false;
  }

  bool Expect(Tok kind, const char* what) {
    if (tok_.kind != kind) return Fail(std::string("expected ") + what);
    Advance();
    return true;
  }

  // Accepts a number token no larger than max. For example, Num(0xFFFF, "an id") given 70000 fails
  // with "an id out of range".
  bool Num(uint64_t max, const char* what, uint64_t* out) {
    if (tok_.kind != Tok::kNumber) return Fail(std::string("expected ") + what);
    if (tok_.number > max) return Fail(std::string(what) + " out of range");
    *out = tok_.number;
    Advance();
    return true;
  }

  // A text; adjacent texts join unless single.
  bool Text(std::u16string* out, bool single = false) {
    if (tok_.kind != Tok::kString) return Fail("expected a text");
    out->clear();
    for (bool first = true; tok_.kind == Tok::kString && (first || !single); first = false) {
      bool ok = true;
      *out += Utf8ToUtf16(tok_.text, &ok);
      if (!ok) return Fail("text is not UTF-8");
      Advance();
    }
    return true;
  }

  // A number is an id from 1 to 0xFFFF. An identifier or a quoted text is a name of 1 to 255
  // units, stored in upper case. So `bitmap 5` names id 5, while `bitmap "5"` names the text "5".
  bool ResName(Name* out) {
    *out = Name();
    if (tok_.kind == Tok::kNumber) {
      uint64_t v;
      if (!Num(0xFFFF, "an id", &v)) return false;
      if (v == 0) return Fail("an id must not be 0");
      out->id = static_cast<uint16_t>(v);
      return true;
    }
    if (tok_.kind == Tok::kIdent || tok_.kind == Tok::kString) {
      bool ok = true;
      std::u16string t = Utf8ToUtf16(tok_.text, &ok);
      if (!ok || t.empty() || t.size() > 255) return Fail("bad resource name");
      out->isId = false;
      out->text = zwin_internal::UpperName(t);  // as FindResource folds the name it is asked for
      Advance();
      return true;
    }
    return Fail("expected a resource name or id");
  }

  // Optional "language N" after a statement's keyword.
  bool OptLanguage(uint16_t* lang) {
    *lang = language_;
    if (tok_.kind == Tok::kIdent && IEquals(tok_.text, "language")) {
      Advance();
      uint64_t v;
      if (!Num(0xFFFF, "a language", &v)) return false;
      *lang = static_cast<uint16_t>(v);
    }
    return true;
  }

  // Passes the path to the reader exactly as written. The path is recorded in the module's
  // dependencies only after the reader succeeds.
  bool ReadFile(std::vector<uint8_t>* bytes) {
    if (tok_.kind != Tok::kString) return Fail("expected a file name");
    std::string path = tok_.text;
    if (path.empty() || path.find('\0') != std::string::npos) return Fail("bad file name");
    if (!reader_ || !reader_(path, bytes)) return Fail("cannot read \"" + path + "\"");
    m_->dependencies.push_back(path);
    Advance();
    return true;
  }

  bool Language();
  bool StringTable();
  bool VersionInfo();
  bool Bitmap();
  bool RcData();
  bool AnyResource();
  bool AddFileResource(Name type, Name name, bool bitmap);
  bool Cursor();
  bool Icon();
  bool AddImageGroup(Name name, bool cursor);
  bool Dialog();
  bool Menu();
  bool MenuItems(std::vector<uint8_t>* out, int depth);
  bool Styles(uint32_t* out);
  bool Coord(int16_t* out);

  Lexer lex_;
  Token tok_;
  std::string file_;
  // Only a reference is held, so the reader must outlive the Parser. ParseScript keeps both within
  // one call.
  const FileReader& reader_;
  Module* m_;
  // This default applies to later statements until a language statement changes it.
  uint16_t language_ = 0x0409;
  std::string error_;
};

const Parser::Row Parser::kStatements[] = {
    {"language", &Parser::Language},   {"stringtable", &Parser::StringTable},
    {"versioninfo", &Parser::VersionInfo}, {"bitmap", &Parser::Bitmap},
    {"rcdata", &Parser::RcData},       {"resource", &Parser::AnyResource},
    {"dialog", &Parser::Dialog},       {"menu", &Parser::Menu},
    {"cursor", &Parser::Cursor},       {"icon", &Parser::Icon},
};

// Runs statements until the end of input or the first failure. Keywords match without case. The
// result is false whenever an error was recorded.
bool Parser::Run(std::string* error) {
  while (tok_.kind != Tok::kEnd) {
    if (tok_.kind == Tok::kBad) {
      Fail(tok_.text);
      break;
    }
    const Row* row = nullptr;
    if (tok_.kind == Tok::kIdent)
      for (const Row& r : kStatements)
        if (IEquals(tok_.text, r.keyword)) row = &r;
    if (!row) {
      Fail("expected a statement");
      break;
    }
    Advance();
    // Calls the matched row's member function through its pointer, with tok_ already past the
    // keyword.
    if (!(this->*row->parse)()) break;
  }
  if (!error_.empty()) {
    *error = error_;
    return false;
  }
  return true;
}

// Changes only the default for later statements. Resources already parsed keep the language they
// were given.
bool Parser::Language() {
  uint64_t v;
  if (!Num(0xFFFF, "a language", &v)) return false;
  language_ = static_cast<uint16_t>(v);
  return true;
}

// All stringtable statements of one language fill the same map, so their blocks merge, and any id
// repeated across them is an error. The comma between id and text is optional.
bool Parser::StringTable() {
  uint16_t lang;
  if (!OptLanguage(&lang) || !Expect(Tok::kLBrace, "'{'")) return false;
  auto& table = m_->strings[lang];
  while (tok_.kind != Tok::kRBrace) {
    uint64_t id;
    if (!Num(0xFFFF, "a string id", &id)) return false;
    if (tok_.kind == Tok::kComma) Advance();
    std::u16string text;
    if (!Text(&text)) return false;
    // The limit is 0xFFFF because each entry in a string block has a 16-bit count.
    if (text.size() > 0xFFFF) return Fail("text too long");
    if (!table.emplace(static_cast<uint16_t>(id), text).second)
      return Fail("string " + std::to_string(id) + " given twice");
  }
  // Consumes the '}'. If the input ends inside the braces, Num fails with "expected a string id"
  // instead.
  Advance();
  return true;
}

// ---- Version information --------------------------------------------------

struct VNode {
  // The key is written as a NUL-terminated UTF-16 text.
  std::u16string key;
  // Texts use the default type 1. The root and Translation nodes set 0.
  uint16_t type = 1;
  std::vector<uint8_t> value;
  // Set by the caller: characters including the terminator for text values, and bytes for the
  // fixed block and Translation.
  uint16_t valueLength = 0;
  std::vector<VNode> children;
};

void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// Pads relative to the start of out. Since each resource's data starts empty, that is also
// relative to the resource.
void Pad4(std::vector<uint8_t>* out) {
  while (out->size() % 4) out->push_back(0);
}

// Writes a placeholder length first and fills it in once the children are written. For example, a
// node with key "A" and no value is 6 header bytes plus 4 key bytes, padded to 12, giving length
// 12.
bool WriteNode(const VNode& n, std::vector<uint8_t>* out) {
  Pad4(out);
  size_t start = out->size();
  Put16(out, 0);
  Put16(out, n.valueLength);
  Put16(out, n.type);
  for (char16_t c : n.key) Put16(out, c);
  Put16(out, 0);
  Pad4(out);
  out->insert(out->end(), n.value.begin(), n.value.end());
  for (const VNode& c : n.children)
    if (!WriteNode(c, out)) return false;
  size_t length = out->size() - start;
  // A node longer than 0xFFFF bytes fails, and VersionInfo reports "version information too
  // large".
  if (length > 0xFFFF) return false;
  (*out)[start] = static_cast<uint8_t>(length);
  (*out)[start + 1] = static_cast<uint8_t>(length >> 8);
  return true;
}

bool Parser::VersionInfo() {
  uint16_t lang;
  if (!OptLanguage(&lang) || !Expect(Tok::kLBrace, "'{'")) return false;
  // The layout is: words 2 and 3 hold the file version, 4 and 5 the product version, 6 to 11 the
  // fields in kFields below, and 12 the second filedate word. The defaults at 6, 8 and 9 are the
  // values for fileflagsmask, fileos and filetype.
  uint32_t fixed[13] = {0xFEEF04BDu, 0x00010000u, 0, 0, 0, 0, 0x3Fu, 0, 0x00040004u, 2, 0, 0, 0};
  std::vector<VNode> tables;
  std::vector<uint32_t> translations;
  while (tok_.kind != Tok::kRBrace) {
    if (tok_.kind != Tok::kIdent) return Fail("expected a version statement");
    std::string key = tok_.text;
    Advance();
    if (IEquals(key, "fileversion") || IEquals(key, "productversion")) {
      uint64_t part[4];
      for (int i = 0; i < 4; ++i) {
        if (i > 0 && !Expect(Tok::kComma, "','")) return false;
        if (!Num(0xFFFF, "a version number", &part[i])) return false;
      }
      int at = IEquals(key, "fileversion") ? 2 : 4;
      // For example, "fileversion 9, 0, 0, 1" gives fixed[2] = 0x00090000 and fixed[3] =
      // 0x00000001.
      fixed[at] = static_cast<uint32_t>(part[0] << 16 | part[1]);
      fixed[at + 1] = static_cast<uint32_t>(part[2] << 16 | part[3]);
    } else if (IEquals(key, "block")) {
      VNode table;
      if (!Text(&table.key, true)) return false;
      if (!Expect(Tok::kLBrace, "'{'")) return false;
      while (tok_.kind != Tok::kRBrace) {
        VNode s;
        std::u16string value;
        if (!Text(&s.key, true)) return false;
        if (tok_.kind == Tok::kComma) Advance();
        if (!Text(&value, true)) return false;
        // The limit leaves room for the terminator within the 16-bit valueLength.
        if (value.size() >= 0x7FFF) return Fail("text too long");
        for (char16_t c : value) Put16(&s.value, c);
        Put16(&s.value, 0);
        s.valueLength = static_cast<uint16_t>(value.size() + 1);
        table.children.push_back(s);
      }
      Advance();
      tables.push_back(table);
    } else if (IEquals(key, "translation")) {
      // Reads language and code page pairs separated by commas, packed with the code page high.
      // For example, "0x0409, 1200" gives 0x04B00409.
      do {
        if (tok_.kind == Tok::kComma) Advance();
        uint64_t l, cp;
        if (!Num(0xFFFF, "a language", &l) || !Expect(Tok::kComma, "','") || !Num(0xFFFF, "a code page", &cp))
          return false;
        translations.push_back(static_cast<uint32_t>(cp << 16 | l));
      } while (tok_.kind == Tok::kComma);
    } else {
      static const struct {
        const char* name;
        int index;
      } kFields[] = {{"fileflagsmask", 6}, {"fileflags", 7},    {"fileos", 8},
                     {"filetype", 9},      {"filesubtype", 10}, {"filedate", 11}};
      int index = -1;
      for (const auto& f : kFields)
        if (IEquals(key, f.name)) index = f.index;
      if (index < 0) return Fail("unknown version statement '" + key + "'");
      uint64_t v;
      if (!Num(0xFFFFFFFFull, "a number", &v)) return false;
      fixed[index] = static_cast<uint32_t>(v);
      // filedate is the only field that takes two numbers.
      if (index == 11) {  // filedate MS, LS
        if (!Expect(Tok::kComma, "','") || !Num(0xFFFFFFFFull, "a number", &v)) return false;
        fixed[12] = static_cast<uint32_t>(v);
      }
    }
  }
  Advance();
  VNode root;
  root.key = u"VS_VERSION_INFO";
  root.type = 0;
  for (uint32_t v : fixed) Put32(&root.value, v);
  // 52 bytes is the 13 words of fixed at 4 bytes each.
  root.valueLength = 52;
  // StringFileInfo and VarFileInfo are written only when the script gave a block or a translation.
  if (!tables.empty()) {
    VNode sfi;
    sfi.key = u"StringFileInfo";
    sfi.children = tables;
    root.children.push_back(sfi);
  }
  if (!translations.empty()) {
    VNode vfi, var;
    vfi.key = u"VarFileInfo";
    var.key = u"Translation";
    var.type = 0;
    for (uint32_t t : translations) Put32(&var.value, t);
    var.valueLength = static_cast<uint16_t>(var.value.size());
    vfi.children.push_back(var);
    root.children.push_back(vfi);
  }
  Resource r;
  // The type is 16 and the name is always 1, so a second versioninfo in the same language is
  // reported as given twice by BuildTable.
  r.type.id = 16;
  r.name.id = 1;
  r.language = lang;
  if (!WriteNode(root, &r.data)) return Fail("version information too large");
  m_->resources.push_back(std::move(r));
  return true;
}

// ---- Resources from files ---------------------------------------------------

bool Parser::AddFileResource(Name type, Name name, bool bitmap) {
  Resource r;
  r.type = type;
  r.name = name;
  if (!OptLanguage(&r.language)) return false;
  if (!ReadFile(&r.data)) return false;
  if (bitmap) {
    // A resource holds the bitmap without the 14-byte file header.
    if (r.data.size() < 14 + 12 || r.data[0] != 'B' || r.data[1] != 'M') return Fail("not a .bmp file");
    r.data.erase(r.data.begin(), r.data.begin() + 14);
  }
  m_->resources.push_back(std::move(r));
  return true;
}

bool Parser::Bitmap() {
  Name type, name;
  type.id = 2;
  return ResName(&name) && AddFileResource(type, name, true);
}

bool Parser::RcData() {
  Name type, name;
  type.id = 10;
  return ResName(&name) && AddFileResource(type, name, false);
}

// Both the type and the name may be either an id or a text name.
bool Parser::AnyResource() {
  Name type, name;
  return ResName(&type) && ResName(&name) && AddFileResource(type, name, false);
}

// A .cur or .ico file becomes one RT_CURSOR/RT_ICON resource per image
// (numbered after the module's highest so far) and an RT_GROUP_CURSOR/
// RT_GROUP_ICON directory naming them. A cursor image starts with its hot
// spot (two words); its directory entry gives width and doubled height.
bool Parser::AddImageGroup(Name name, bool cursor) {
  uint16_t lang;
  std::vector<uint8_t> file;
  if (!OptLanguage(&lang) || !ReadFile(&file)) return false;
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(file[at] | file[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16); };
  const char* kind = cursor ? "not a .cur file" : "not an .ico file";
  // The directory header is checked: a first word of 0, a second word of 2 for a cursor or 1 for
  // an icon, and a nonzero image count. Each directory entry that follows is 16 bytes.
  if (file.size() < 6 || u16(0) != 0 || u16(2) != (cursor ? 2 : 1) || u16(4) == 0) return Fail(kind);
  size_t count = u16(4);
  if (file.size() < 6 + count * 16) return Fail(kind);
  uint16_t imageType = cursor ? 1 : 3;
  // Numbering continues one past the highest image id of this type in the module so far, including
  // images from earlier scripts. With icons 1 and 2 already present, the next icon gets 3.
  uint16_t next = 1;
  for (const Resource& r : m_->resources)
    if (r.type.isId && r.type.id == imageType && r.name.isId && r.name.id >= next) next = static_cast<uint16_t>(r.name.id + 1);
  if (next + count > 0xFFFF) return Fail("too many images");
  Resource group;
  group.type.id = cursor ? 12 : 14;
  group.name = name;
  group.language = lang;
  Put16(&group.data, 0);
  Put16(&group.data, cursor ? 2 : 1);
  Put16(&group.data, static_cast<uint16_t>(count));
  for (size_t i = 0; i < count; ++i) {
    size_t e = 6 + i * 16;
    uint32_t size = u32(e + 8), offset = u32(e + 12);
    // An image must be at least 40 bytes and lie inside the file. Comparing size with file.size()
    // - offset avoids overflowing offset + size.
    if (size < 40 || offset > file.size() || size > file.size() - offset) return Fail(std::string(kind) + ": image past the end");
    Resource image;
    image.type.id = imageType;
    image.name.id = static_cast<uint16_t>(next + i);
    image.language = lang;
    // A width or height byte of 0 in the directory means 256.
    uint16_t width = file[e] ? file[e] : 256, height = file[e + 1] ? file[e + 1] : 256;
    if (cursor) {
      Put16(&image.data, u16(e + 4));  // hot spot
      Put16(&image.data, u16(e + 6));
      Put16(&group.data, width);
      Put16(&group.data, static_cast<uint16_t>(height * 2));
      Put16(&group.data, 1);  // planes and bits from the image's header
      // The bit count comes from bytes 14 and 15 of the image itself. This is within bounds
      // because size is at least 40.
      Put16(&group.data, static_cast<uint16_t>(file[offset + 14] | file[offset + 15] << 8));
      // The size includes the 4 bytes of hot spot put before the image data.
      Put32(&group.data, size + 4);
    } else {
      // An icon's group entry copies the first 8 bytes of the file's directory entry unchanged.
      group.data.insert(group.data.end(), file.begin() + static_cast<std::ptrdiff_t>(e),
                        file.begin() + static_cast<std::ptrdiff_t>(e + 8));
      Put32(&group.data, size);
    }
    Put16(&group.data, image.name.id);
    image.data.insert(image.data.end(), file.begin() + static_cast<std::ptrdiff_t>(offset),
                      file.begin() + static_cast<std::ptrdiff_t>(offset + size));
    m_->resources.push_back(std::move(image));
  }
  // The group is added after its images, so each image id it names already exists in the module.
  m_->resources.push_back(std::move(group));
  return true;
}

bool Parser::Cursor() {
  Name name;
  return ResName(&name) && AddImageGroup(name, true);
}

bool Parser::Icon() {
  Name name;
  return ResName(&name) && AddImageGroup(name, false);
}

// ---- Dialogs --------------------------------------------------------------------

// Style bits: numbers and names joined by '|'.
bool Parser::Styles(uint32_t* out) {
  *out = 0;
  for (;;) {
    if (tok_.kind == Tok::kNumber) {
      *out |= static_cast<uint32_t>(tok_.number);
      Advance();
    } else if (tok_.kind == Tok::kIdent) {
      uint32_t bits;
      if (!StyleBits(tok_.text, &bits)) return Fail("unknown style '" + tok_.text + "'");
      *out |= bits;
      Advance();
    } else {
      return Fail("expected a style");
    }
    if (tok_.kind != Tok::kBar) return true;
    Advance();
  }
}

// Accepts 0 to 0x7FFF. Negative coordinates cannot be written, because the lexer has no sign.
bool Parser::Coord(int16_t* out) {
  uint64_t v;
  if (!Num(0x7FFF, "a coordinate", &v)) return false;
  *out = static_cast<int16_t>(v);
  return true;
}

namespace {

void PutText(std::vector<uint8_t>* out, const std::u16string& s) {
  for (char16_t c : s) Put16(out, c);
  Put16(out, 0);
}

// sz_Or_Ord of a template: an ordinal, a text, or nothing.
void PutNameOrOrd(std::vector<uint8_t>* out, bool isOrd, uint16_t ord, const std::u16string& text) {
  if (isOrd) {
    Put16(out, 0xFFFF);
    Put16(out, ord);
  } else {
    PutText(out, text);
  }
}

struct Control {
  uint32_t helpId = 0, exStyle = 0, style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  bool classOrd = false;
  uint16_t classId = 0;
  std::u16string className;
  bool titleOrd = false;
  uint16_t titleId = 0;
  std::u16string title;
};

// Returns 0 for any other name, and the caller then keeps that name as a class text.
uint16_t PredefinedClass(const std::string& name) {
  static const struct {
    const char* name;
    uint16_t ord;
  } kClasses[] = {{"button", 0x80}, {"edit", 0x81},      {"static", 0x82},
                  {"listbox", 0x83}, {"scrollbar", 0x84}, {"combobox", 0x85}};
  for (const auto& c : kClasses)
    if (IEquals(name, c.name)) return c.ord;
  return 0;
}

}  // namespace

// dialog NAME [language N] {
//     style WS_POPUP | WS_CAPTION      (default: modal frame, popup, caption, system menu)
//     exstyle N    helpid N    position X, Y, CX, CY    caption "text"
//     font POINTS, "face" [, WEIGHT, ITALIC, CHARSET]    class "name"    menu NAME
//     control ID CLASS "text"|N X, Y, CX, CY [style ...] [exstyle ...] [helpid N] [hidden]
// }
// Compiled to DLGTEMPLATEEX; controls get WS_CHILD | WS_VISIBLE unless hidden.
bool Parser::Dialog() {
  Resource r;
  r.type.id = 5;
  if (!ResName(&r.name) || !OptLanguage(&r.language) || !Expect(Tok::kLBrace, "'{'")) return false;
  uint32_t style = 0x80000000u | 0x00C00000u | 0x00080000u | 0x80u;  // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
  uint32_t exStyle = 0, helpId = 0;
  int16_t pos[4] = {0, 0, 0, 0};
  std::u16string caption, face, className;
  Name menu;
  bool hasMenu = false, hasFont = false;
  uint16_t points = 0, weight = 0;
  // These values are written only when the font statement gives its optional tail. Otherwise the
  // weight and italic stay 0 and the charset stays 1.
  uint8_t italic = 0, charset = 1;
  std::vector<Control> controls;
  while (tok_.kind != Tok::kRBrace) {
    if (tok_.kind != Tok::kIdent) return Fail("expected a dialog statement");
    std::string key = tok_.text;
    Advance();
    uint64_t v;
    if (IEquals(key, "style")) {
      if (!Styles(&style)) return false;
    } else if (IEquals(key, "exstyle")) {
      if (!Styles(&exStyle)) return false;
    } else if (IEquals(key, "helpid")) {
      if (!Num(0xFFFFFFFFull, "a help id", &v)) return false;
      helpId = static_cast<uint32_t>(v);
    } else if (IEquals(key, "position")) {
      for (int i = 0; i < 4; ++i)
        if ((i > 0 && !Expect(Tok::kComma, "','")) || !Coord(&pos[i])) return false;
    } else if (IEquals(key, "caption")) {
      if (!Text(&caption)) return false;
    } else if (IEquals(key, "class")) {
      if (!Text(&className)) return false;
    } else if (IEquals(key, "menu")) {
      if (!ResName(&menu)) return false;
      hasMenu = true;
    } else if (IEquals(key, "font")) {
      if (!Num(0xFFFF, "a point size", &v) || !Expect(Tok::kComma, "','") || !Text(&face)) return false;
      points = static_cast<uint16_t>(v);
      if (tok_.kind == Tok::kComma) {
        uint64_t w, it, cs;
        Advance();
        if (!Num(1000, "a weight", &w) || !Expect(Tok::kComma, "','") || !Num(1, "0 or 1", &it) ||
            !Expect(Tok::kComma, "','") || !Num(0xFF, "a character set", &cs))
          return false;
        weight = static_cast<uint16_t>(w);
        italic = static_cast<uint8_t>(it);
        charset = static_cast<uint8_t>(cs);
      }
      hasFont = true;
    } else if (IEquals(key, "control")) {
      Control c;
      // idc_static, in any case, gives the control id 0xFFFFFFFF.
      if (tok_.kind == Tok::kIdent && IEquals(tok_.text, "idc_static")) {
        c.id = 0xFFFFFFFFu;
        Advance();
      } else {
        if (!Num(0xFFFFFFFFull, "a control id", &v)) return false;
        c.id = static_cast<uint32_t>(v);
      }
      // A predefined class becomes an ordinal. Any other identifier or text is kept as written,
      // without upper-casing.
      if (tok_.kind == Tok::kIdent && PredefinedClass(tok_.text)) {
        c.classOrd = true;
        c.classId = PredefinedClass(tok_.text);
        Advance();
      } else if (tok_.kind == Tok::kIdent || tok_.kind == Tok::kString) {
        bool ok = true;
        c.className = Utf8ToUtf16(tok_.text, &ok);
        if (!ok || c.className.empty()) return Fail("bad class name");
        Advance();
      } else {
        return Fail("expected a control class");
      }
      // A number in place of the text is written as an ordinal title.
      if (tok_.kind == Tok::kNumber) {
        if (!Num(0xFFFF, "a resource id", &v)) return false;
        c.titleOrd = true;
        c.titleId = static_cast<uint16_t>(v);
      } else if (!Text(&c.title)) {
        return false;
      }
      int16_t* at[4] = {&c.x, &c.y, &c.cx, &c.cy};
      for (int i = 0; i < 4; ++i)
        if ((i > 0 && !Expect(Tok::kComma, "','")) || !Coord(at[i])) return false;
      uint32_t extra = 0;
      bool hidden = false;
      // The options may come in any order. A repeated style, exstyle or helpid replaces the
      // earlier one.
      while (tok_.kind == Tok::kIdent) {
        if (IEquals(tok_.text, "style")) {
          Advance();
          if (!Styles(&extra)) return false;
        } else if (IEquals(tok_.text, "exstyle")) {
          Advance();
          if (!Styles(&c.exStyle)) return false;
        } else if (IEquals(tok_.text, "helpid")) {
          Advance();
          if (!Num(0xFFFFFFFFull, "a help id", &v)) return false;
          c.helpId = static_cast<uint32_t>(v);
        } else if (IEquals(tok_.text, "hidden")) {
          Advance();
          hidden = true;
        } else {
          break;
        }
      }
      // The last style given is ORed with WS_CHILD, and with WS_VISIBLE unless the control is
      // hidden.
      c.style = extra | 0x40000000u | (hidden ? 0 : 0x10000000u);
      controls.push_back(std::move(c));
      // The count is stored in 16 bits in the template header.
      if (controls.size() > 0xFFFF) return Fail("too many controls");
    } else {
      return Fail("unknown dialog statement '" + key + "'");
    }
  }
  Advance();
  // DS_SETFONT is added only when a font statement was given.
  if (hasFont) style |= 0x40u;  // DS_SETFONT
  std::vector<uint8_t>& out = r.data;
  // The first two words, 1 and 0xFFFF, mark the extended template format.
  Put16(&out, 1);
  Put16(&out, 0xFFFF);
  Put32(&out, helpId);
  Put32(&out, exStyle);
  Put32(&out, style);
  Put16(&out, static_cast<uint16_t>(controls.size()));
  for (int16_t p : pos) Put16(&out, static_cast<uint16_t>(p));
  if (hasMenu) PutNameOrOrd(&out, menu.isId, menu.id, menu.text);
  else Put16(&out, 0);
  if (className.empty()) Put16(&out, 0);
  else PutText(&out, className);
  PutText(&out, caption);
  // The font block is written when DS_SETFONT or DS_FIXEDSYS is set. A DS_FIXEDSYS style without a
  // font statement therefore writes zero points and an empty face.
  if (style & 0x48u) {  // DS_SETFONT or DS_FIXEDSYS
    Put16(&out, points);
    Put16(&out, weight);
    out.push_back(italic);
    out.push_back(charset);
    PutText(&out, face);
  }
  for (const Control& c : controls) {
    // Each control starts 4-aligned relative to the start of the template.
    Pad4(&out);
    Put32(&out, c.helpId);
    Put32(&out, c.exStyle);
    Put32(&out, c.style);
    for (int16_t p : {c.x, c.y, c.cx, c.cy}) Put16(&out, static_cast<uint16_t>(p));
    Put32(&out, c.id);
    PutNameOrOrd(&out, c.classOrd, c.classId, c.className);
    PutNameOrOrd(&out, c.titleOrd, c.titleId, c.title);
    Put16(&out, 0);  // no creation data
  }
  m_->resources.push_back(std::move(r));
  return true;
}

// ---- Menus ---------------------------------------------------------------------

// Items of one level: MF_END marks the last. Flags: MF_GRAYED 0x1,
// MF_CHECKED 0x8, MF_POPUP 0x10, MF_END 0x80.
bool Parser::MenuItems(std::vector<uint8_t>* out, int depth) {
  // Nesting is limited to 8 levels below the top. Each popup calls this again with depth + 1.
  if (depth > 8) return Fail("menus nested too deep");
  if (!Expect(Tok::kLBrace, "'{'")) return false;
  // lastFlags holds the offset of the flags word of the latest item at this level. SIZE_MAX means
  // no item yet.
  size_t lastFlags = SIZE_MAX;
  while (tok_.kind != Tok::kRBrace) {
    if (tok_.kind != Tok::kIdent) return Fail("expected popup, item or separator");
    std::string key = tok_.text;
    Advance();
    lastFlags = out->size();
    if (IEquals(key, "separator")) {
      // A separator is three zero words: flags, id and empty text.
      Put16(out, 0);
      Put16(out, 0);
      Put16(out, 0);
      continue;
    }
    bool popup = IEquals(key, "popup");
    if (!popup && !IEquals(key, "item")) return Fail("unknown menu statement '" + key + "'");
    std::u16string text;
    if (!Text(&text)) return false;
    uint64_t id = 0;
    if (!popup && !Num(0xFFFF, "a command id", &id)) return false;
    // A popup has no id word. Its child items follow its text directly.
    uint16_t flags = popup ? 0x10 : 0;
    while (tok_.kind == Tok::kIdent && (IEquals(tok_.text, "grayed") || IEquals(tok_.text, "checked"))) {
      flags |= IEquals(tok_.text, "grayed") ? 0x1 : 0x8;
      Advance();
    }
    Put16(out, flags);
    if (!popup) Put16(out, static_cast<uint16_t>(id));
    PutText(out, text);
    if (popup && !MenuItems(out, depth + 1)) return false;
  }
  Advance();
  if (lastFlags == SIZE_MAX) return Fail("an empty menu");
  (*out)[lastFlags] |= 0x80;
  return true;
}

// menu NAME [language N] { popup "text" { item "text" ID [grayed] [checked]  separator } ... }
// Compiled to the standard menu template (version 0).
bool Parser::Menu() {
  Resource r;
  r.type.id = 4;
  if (!ResName(&r.name) || !OptLanguage(&r.language)) return false;
  // The two zero words are the template header.
  Put16(&r.data, 0);
  Put16(&r.data, 0);
  if (!MenuItems(&r.data, 0)) return false;
  m_->resources.push_back(std::move(r));
  return true;
}

}  // namespace

// Decodes UTF-8 and writes code points above 0xFFFF as surrogate pairs. On any fault it sets *ok
// to false and returns what was decoded so far. For example, F0 9F 98 80 gives U+1F600, which
// becomes D83D DE00.
std::u16string Utf8ToUtf16(std::string_view s, bool* ok) {
  std::u16string out;
  *ok = true;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t c;
    size_t n;
    if (b < 0x80) {
      c = b;
      n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      n = 4;
    } else {
      *ok = false;
      return out;
    }
    if (s.size() - i < n) {
      *ok = false;
      return out;
    }
    for (size_t k = 1; k < n; ++k) {
      unsigned char cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) {
        *ok = false;
        return out;
      }
      c = (c << 6) | (cb & 0x3F);
    }
    // Rejects overlong forms, so C0 80 decodes to 0, which is below the 0x80 minimum for two
    // bytes. It also rejects values above 0x10FFFF and encoded surrogates.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      *ok = false;
      return out;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

// On failure, m may still hold the resources and strings of statements parsed before the fault.
bool ParseScript(std::string_view text, const std::string& fileName, const FileReader& reader, Module* m,
                 std::string* error) {
  Parser p(text, fileName, reader, m);
  return p.Run(error);
}

// Works one line at a time, cutting each line at ';' or '#'. A line whose first word is exactly
// "EXPORTS" or "LIBRARY", in that case, is skipped. Names must be C identifiers of at most 255
// characters. NONAME, PRIVATE and DATA are accepted and ignored.
bool ParseExports(std::string_view text, const std::string& fileName, std::vector<Export>* out,
                  std::string* error) {
  out->clear();
  int line = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string l(text.substr(pos, end - pos));
    pos = end + 1;
    ++line;
    size_t cut = l.find_first_of(";#");
    if (cut != std::string::npos) l.resize(cut);
    std::vector<std::string> words;
    size_t i = 0;
    while (i < l.size()) {
      while (i < l.size() && std::isspace(static_cast<unsigned char>(l[i]))) ++i;
      size_t b = i;
      while (i < l.size() && !std::isspace(static_cast<unsigned char>(l[i]))) ++i;
      if (i > b) words.push_back(l.substr(b, i - b));
    }
    if (words.empty()) continue;
    if (words[0] == "EXPORTS" || words[0] == "LIBRARY") continue;
    auto fail = [&](const std::string& m) {
      *error = fileName + ":" + std::to_string(line) + ": " + m;
      return false;
    };
    Export e;
    e.name = words[0];
    if (!(std::isalpha(static_cast<unsigned char>(e.name[0])) || e.name[0] == '_')) return fail("bad export name");
    for (char c : e.name)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return fail("bad export name");
    if (e.name.size() > 255) return fail("export name too long");
    for (size_t w = 1; w < words.size(); ++w) {
      const std::string& word = words[w];
      if (word[0] == '@') {
        // The ordinal may be attached, as "@12", or be the next word, as "@ 12".
        std::string digits = word.size() > 1 ? word.substr(1) : (w + 1 < words.size() ? words[++w] : "");
        // Up to five digits pass this check. The range check below then rejects values such as
        // 70000 and 0.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
          return fail("bad ordinal");
        unsigned long v = std::stoul(digits);
        if (v == 0 || v > 0xFFFF) return fail("ordinal out of range");
        e.ordinal = static_cast<uint16_t>(v);
      } else if (word != "NONAME" && word != "PRIVATE" && word != "DATA") {
        return fail("unexpected '" + word + "'");
      }
    }
    // A name or an ordinal that repeats an earlier line is an error at the later line.
    for (const Export& x : *out) {
      if (x.name == e.name) return fail("export " + e.name + " given twice");
      if (e.ordinal && x.ordinal == e.ordinal) return fail("ordinal " + std::to_string(e.ordinal) + " given twice");
    }
    out->push_back(e);
  }
  return true;
}

}  // namespace zrc
