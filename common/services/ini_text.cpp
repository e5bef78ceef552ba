// In-memory ini text.
#include "services/ini_text.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/memory.h"
#include "services/text_convert.h"
#include "zwin/codepage.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"
#include "services/path_ini.h"

namespace {

// A section or key name's ANSI room: 261 units at two bytes each, and at
// three in a UTF-8 page, so that it holds as many characters there.
constexpr int kNameUnits = 261;
constexpr int kNameBytes = kNameUnits * 2;
constexpr int kNameRoomMost = kNameUnits * kAnsiUnitBytes;

int NameRoom() { return GetACP() == CP_UTF8 ? kNameRoomMost : kNameBytes; }

// Case folding by table: the scans fold every byte they compare.
struct FoldTable {
  char map[256];
  constexpr FoldTable() : map() {
    for (int c = 0; c < 256; ++c) map[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
};
constexpr FoldTable kFold;

char FoldCase(char c) { return kFold.map[static_cast<unsigned char>(c)]; }

// The text begins with the name's bytes, compared without case. Stops at the
// text's NUL, so it never reads past the text.
bool StartsWithNoCase(const char* text, const char* name) {
  for (; *name; ++text, ++name) {
    if (FoldCase(*text) != FoldCase(*name)) return false;
  }
  return true;
}

bool AtSectionEnd(const char* line) { return *line == '\0' || *line == '['; }

// Looks a folded key up without a string of its own.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using KeyIndex = std::unordered_map<std::string, DWORD, KeyHash, std::equal_to<>>;

// Texts of IniTextLoad, until IniTextFree: their bytes do not change, so a
// section's keys are indexed once and a settings read of a thousand keys
// costs no rescan of the lines before each one (a repeated key answers its
// first line wherever the cursor stands).
struct LoadedText {
  size_t bytes = 0;
  // Section start -> folded key -> offset of the key's first line.
  std::map<const char*, std::unordered_map<std::string, DWORD, KeyHash, std::equal_to<>>> sections;
};
std::mutex g_loadedLock;
std::map<const char*, LoadedText>* g_loaded = nullptr;
// The section of the last lookup and its index: a read asks one section for
// key after key. Forgotten whenever a text is released.
const char* g_lastSection = nullptr;
KeyIndex* g_lastIndex = nullptr;

void IndexSection(const char* section, KeyIndex* keys) {
  for (const char* line = section; !AtSectionEnd(line); line = IniTextNextLine(line)) {
    const size_t span = std::strcspn(line, "=\n");
    if (line[span] != '=') continue;
    std::string key(line, span);
    for (char& c : key) c = FoldCase(c);
    keys->emplace(std::move(key), static_cast<DWORD>(line - section));
  }
}

// The first line of the key in an indexed section: 1 found, 0 not there, -1
// when the section is not in a loaded text (the caller scans).
int IndexedKeyLine(const char* section, const char* name, const char** line) {
  if (std::strpbrk(name, "=\n")) return -1;
  std::lock_guard<std::mutex> lock(g_loadedLock);
  if (!g_loaded) return -1;
  KeyIndex* index = g_lastIndex;
  if (section != g_lastSection) {
    auto owner = g_loaded->upper_bound(section);
    if (owner == g_loaded->begin()) return -1;
    --owner;
    if (section > owner->first + owner->second.bytes) return -1;
    auto [slot, made] = owner->second.sections.try_emplace(section);
    if (made) IndexSection(section, &slot->second);
    index = &slot->second;
    g_lastSection = section;
    g_lastIndex = index;
  }
  char folded[kNameRoomMost];
  const size_t length = std::strlen(name);
  if (length >= sizeof folded) return -1;
  for (size_t i = 0; i < length; ++i) folded[i] = FoldCase(name[i]);
  auto found = index->find(std::string_view(folded, length));
  if (found == index->end()) return 0;
  *line = section + found->second;
  return 1;
}

// Whether the value goes out in its stored form (see IniValueEncode), and
// else its length: one test per character while no control character comes.
bool NeedsEscape(const WCHAR* value, size_t* length) {
  if (value[0] == kIniEscapeMark) return true;
  for (const WCHAR* p = value;; ++p) {
    const WCHAR c = *p;
    if (c > u'\r') continue;
    if (c == 0) {
      *length = static_cast<size_t>(p - value);
      return false;
    }
    if (c == u'\r' || c == u'\n') return true;
  }
}

// The text in ANSI into out (room bytes, its NUL included): the bytes
// without the NUL; 0 for a text that does not convert (WideToAnsi gives it
// empty too); -1 when the room is short, with the last error as it was.
int AnsiInto(const WCHAR* text, char* out, int room) {
  if (!text[0]) return 0;
  const DWORD lastError = GetLastError();
  const int written = WideCharToMultiByte(CP_ACP, 0, text, -1, out, room, nullptr, nullptr);
  if (written > 0) return written - 1;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0;
  SetLastError(lastError);
  return -1;
}

// A key name in ANSI (kNameRoomMost bytes), as WideToAnsi gives it into the
// page's name room.
void NameToAnsi(char* name, const WCHAR* key) {
  const int room = NameRoom();
  if (key && key[0]) {
    const int bytes = AnsiInto(key, name, room);
    if (bytes >= 0) {
      name[bytes] = 0;
      return;
    }
  }
  WideToAnsi(name, key, room);
}

int CopyDefault(const WCHAR* defaultValue, WCHAR* destination, UINT size) {
  std::memset(destination, 0, size * sizeof(WCHAR));
  if (defaultValue) lstrcpynW(destination, defaultValue, static_cast<int>(size));
  return static_cast<int>(zwin_wcslen(destination));
}

int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

std::u16string IniValueEncode(const WCHAR* value) {
  std::u16string out;
  if (!value) return out;
  bool needed = value[0] == kIniEscapeMark;
  for (const WCHAR* p = value; *p && !needed; ++p) needed = *p == u'\r' || *p == u'\n';
  if (!needed) return std::u16string(value);
  out.push_back(kIniEscapeMark);
  for (const WCHAR* p = value; *p; ++p) {
    switch (*p) {
      case u'%': out += u"%25"; break;
      case u'\r': out += u"%0D"; break;
      case u'\n': out += u"%0A"; break;
      case kIniEscapeMark: out += u"%7F"; break;
      default: out.push_back(*p);
    }
  }
  return out;
}

DWORD IniValueDecode(WCHAR* text) {
  if (!text) return 0;
  if (text[0] != kIniEscapeMark) return static_cast<DWORD>(zwin_wcslen(text));
  WCHAR* out = text;
  for (const WCHAR* p = text + 1; *p; ++p) {
    int high = p[0] == u'%' && p[1] ? HexDigit(p[1]) : -1;
    int low = high >= 0 && p[2] ? HexDigit(p[2]) : -1;
    if (low >= 0) {
      *out++ = static_cast<WCHAR>(high * 16 + low);
      p += 2;
    } else {
      *out++ = *p;  // cut short or not an escape: kept as it is
    }
  }
  *out = 0;
  return static_cast<DWORD>(out - text);
}

char* IniTextLoad(const WCHAR* path) {
  if (!PathHasDrive(path)) return nullptr;
  // A profile writer of the file goes ahead meanwhile: it replaces the file
  // whole (this handle keeps reading the old one), as nothing here keeps
  // deletion out.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  char* text = nullptr;
  // One read of the whole file: its size must fit a single read count.
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < 0xFFFFFFFFLL) {
    DWORD bytes = static_cast<DWORD>(size.QuadPart);
    text = static_cast<char*>(MemAlloc(static_cast<SIZE_T>(bytes) + 1));
    DWORD read = 0;
    if (text && bytes > 0 && (!ReadFile(file, text, bytes, &read, nullptr) || read != bytes)) {
      MemFree(text);
      text = nullptr;
    }
  }
  CloseHandle(file);
  if (text) {
    text[size.QuadPart] = '\0';
    std::lock_guard<std::mutex> lock(g_loadedLock);
    if (!g_loaded) g_loaded = new std::map<const char*, LoadedText>();
    (*g_loaded)[text].bytes = static_cast<size_t>(size.QuadPart);
  }
  return text;
}

int IniTextFree(char* text) {
  if (text) {
    std::lock_guard<std::mutex> lock(g_loadedLock);
    g_lastSection = nullptr;
    g_lastIndex = nullptr;
    if (g_loaded) {
      g_loaded->erase(text);
      // Nothing is kept while no text is loaded: the driver libraries that
      // hold this are unloaded, and their globals with them.
      if (g_loaded->empty()) {
        delete g_loaded;
        g_loaded = nullptr;
      }
    }
  }
  MemFree(text);
  return 1;
}

const char* IniTextNextLine(const char* text) {
  if (!text) return text;
  const char* end = std::strchr(text, '\n');
  return end ? end + 1 : text + std::strlen(text);
}

const char* IniTextFindSection(const WCHAR* section, const char* text) {
  if (!text) return nullptr;
  char name[kNameRoomMost];
  NameToAnsi(name, section);
  size_t length = std::strlen(name);
  for (const char* line = text; *line; line = IniTextNextLine(line)) {
    if (line[0] == '[' && StartsWithNoCase(line + 1, name) && line[1 + length] == ']') return IniTextNextLine(line);
  }
  return nullptr;
}

int IniTextGetString(const WCHAR* key, const WCHAR* defaultValue, WCHAR* destination, UINT size,
                     const char* section, DWORD* resume) {
  if (!destination || size == 0) return 0;
  if (!section) {
    if (resume) *resume = 0;
    return CopyDefault(defaultValue, destination, size);
  }
  char name[kNameRoomMost];
  NameToAnsi(name, key);
  size_t nameLength = std::strlen(name);
  DWORD offset = resume ? *resume : 0;
  // The caller keeps the offset between lookups; one past the text counts as
  // the end of the section.
  const char* start = section + strnlen(section, offset);
  const char* line = start;
  const int indexed = IndexedKeyLine(section, name, &line);
  if (indexed == 0) {
    if (resume && AtSectionEnd(start)) *resume = 0;
    return CopyDefault(defaultValue, destination, size);
  }
  bool secondPass = indexed == 1;
  for (; indexed != 1;) {
    if (AtSectionEnd(line)) {
      if (secondPass) {
        if (resume) *resume = 0;
        return CopyDefault(defaultValue, destination, size);
      }
      secondPass = true;
      line = section;
      continue;
    }
    if (secondPass && line == start) return CopyDefault(defaultValue, destination, size);
    if (StartsWithNoCase(line, name) && line[nameLength] == '=') break;
    line = IniTextNextLine(line);
  }
  // A key the section repeats reads as the profile functions read it: the
  // first occurrence wins, wherever the lookup began.
  if (!secondPass) {
    for (const char* earlier = section; earlier < start && !AtSectionEnd(earlier);
         earlier = IniTextNextLine(earlier)) {
      if (StartsWithNoCase(earlier, name) && earlier[nameLength] == '=') {
        line = earlier;
        break;
      }
    }
  }
  const char* value = line + nameLength + 1;
  size_t length = std::strcspn(value, "\r\n");
  if (resume) *resume = static_cast<DWORD>(IniTextNextLine(line) - section);
  if (static_cast<unsigned char>(value[0]) == kIniEscapeMark) {
    // The whole stored form decoded first, then cut to the destination.
    std::vector<char> copy(value, value + length);
    copy.push_back('\0');
    std::vector<WCHAR> wide(length + 1, 0);
    AnsiToWide(wide.data(), copy.data(), static_cast<int>(wide.size()));
    DWORD decoded = IniValueDecode(wide.data());
    std::memset(destination, 0, size * sizeof(WCHAR));
    lstrcpynW(destination, wide.data(), static_cast<int>(size));
    return static_cast<int>(decoded < size ? decoded : size - 1);
  }
  if (length + 1 > size) length = size - 1;
  // The value's bytes converted where they stand: each byte gives at most
  // one unit, so the result and its NUL fit, as for a copy ended by a NUL.
  if (length == 0) {
    AnsiToWide(destination, "", static_cast<int>(size));
    return 0;
  }
  std::memset(destination, 0, size * sizeof(WCHAR));
  MultiByteToWideChar(CP_ACP, 0, value, static_cast<int>(length), destination, static_cast<int>(size));
  return static_cast<int>(length);
}

LONG IniDecimalValue(const WCHAR* text) {
  if (!text) return 0;
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  ULONG value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10u + static_cast<ULONG>(*text - u'0');
  return static_cast<LONG>(negative ? 0u - value : value);
}

int IniTextGetInt(const WCHAR* key, int defaultValue, const char* section, DWORD* resume) {
  WCHAR text[kIniNumberChars];
  if (IniTextGetString(key, u"", text, kIniNumberChars, section, resume) == 0 || !text[0]) return defaultValue;
  return static_cast<int>(IniDecimalValue(text));
}

namespace {

// Lines of up to this many UTF-16 units are built on the stack.
constexpr size_t kStackLineUnits = 512;

// The line placed in the buffer when it fits with a NUL behind it.
int PlaceLine(DWORD* offset, const char* line, size_t bytes, char* buffer, DWORD capacity) {
  if (*offset >= capacity || bytes >= capacity - *offset) return 0;
  std::memcpy(buffer + *offset, line, bytes);
  *offset += static_cast<DWORD>(bytes);
  return 1;
}

}  // namespace

int IniTextAppend(DWORD* offset, const WCHAR* key, const WCHAR* value, char* buffer, DWORD capacity) {
  if (!offset || !key || !value || !buffer) return 0;
  if (!key[0]) return 1;
  // "key=value" in one conversion: '=' is a character of its own in every
  // page, so the parts convert as they would apart. A save appends a
  // thousand short lines: each is built on the stack, a longer one on the
  // heap. Not in thread_local strings: their destructors would keep the
  // module mapped after its last FreeLibrary.
  std::u16string encoded;
  size_t valueLength = 0;
  if (NeedsEscape(value, &valueLength)) {
    encoded = IniValueEncode(value);
    value = encoded.data();
    valueLength = encoded.size();
  }
  const size_t keyLength = zwin_wcslen(key);
  const size_t units = keyLength + 1 + valueLength;
  // Room for the longest form of every unit (three bytes in UTF-8) and the
  // CR LF: a line of the stack's units always fits its stack line.
  const size_t room = units * kAnsiUnitBytes + 2;
  WCHAR stackWide[kStackLineUnits];
  char stackLine[kStackLineUnits * kAnsiUnitBytes + 2];
  std::u16string heapWide;
  std::string heapLine;
  WCHAR* wide = stackWide;
  char* line = stackLine;
  if (units > kStackLineUnits) {
    heapWide.resize(units);
    heapLine.resize(room);
    wide = heapWide.data();
    line = heapLine.data();
  }
  std::memcpy(wide, key, keyLength * sizeof(WCHAR));
  wide[keyLength] = u'=';
  std::memcpy(wide + keyLength + 1, value, valueLength * sizeof(WCHAR));
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(units), line, static_cast<int>(room - 2),
                                  nullptr, nullptr);
  // A line that does not convert (a page that converts nothing, or one cut
  // short) is never written: a line without its key would lose the value.
  if (bytes <= 0) return 0;
  line[static_cast<size_t>(bytes)] = '\r';
  line[static_cast<size_t>(bytes) + 1] = '\n';
  return PlaceLine(offset, line, static_cast<size_t>(bytes) + 2, buffer, capacity);
}

WCHAR* SanitizeSectionName(WCHAR* name) {
  if (!name) return name;
  for (WCHAR* p = name; *p; ++p) {
    if (*p == u'[' || *p == u']') *p = u',';
  }
  return name;
}
