// Fuzz target: arbitrary bytes as a settings file read into memory (the first
// byte picks the destination size and the code page: 1252, 932 or UTF-8).
// Every section found by its header answers every key of its lines within
// the destination, the resume offset never leaves the section, and appends
// never pass their buffer's capacity.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "services/ini_text.h"
#include "zelm/library_kind.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr const WCHAR* kPath = u"C:\\fuzz\\settings.ini";

void UseCodePage(UINT cp) {
  static UINT current = 0;
  if (cp == current) return;
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.ansiCodePage = cp;
  zwin::SetMachineProfile(p);
  current = cp;
}

// Bytes as UTF-16, one unit each (names of the text's own headers and keys).
std::u16string Widen(const char* begin, const char* end) {
  std::u16string out;
  for (const char* p = begin; p < end && out.size() < 300; ++p) out += static_cast<char16_t>(static_cast<uint8_t>(*p));
  return out;
}

size_t SectionLength(const char* section) {
  const char* line = section;
  while (*line && *line != '[') line = IniTextNextLine(line);
  return static_cast<size_t>(line - section);
}

void Lookups(const char* text, const std::u16string& name, UINT size, DWORD seed) {
  const char* section = IniTextFindSection(name.c_str(), text);
  if (!section) return;
  Check(section > text && (section[-1] == '\n' || section[0] == '\0'));
  size_t length = SectionLength(section);
  DWORD resume = seed;
  int keys = 0;
  for (const char* line = section; *line && *line != '[' && keys < 32; line = IniTextNextLine(line), ++keys) {
    const char* equals = line;
    while (*equals && *equals != '=' && *equals != '\n') ++equals;
    if (*equals != '=') continue;
    std::u16string key = Widen(line, equals);
    std::vector<WCHAR> out(size + 1, 0xEEEE);
    int got = IniTextGetString(key.c_str(), u"default", out.data(), size, section, &resume);
    Check(got >= 0 && static_cast<UINT>(got) < size);
    Check(out[size] == 0xEEEE);
    bool ended = false;
    for (UINT i = 0; i < size; ++i) ended = ended || out[i] == 0;
    Check(ended);
    Check(resume <= length);
    IniTextGetInt(key.c_str(), 7, section, &resume);
    Check(resume <= length);
  }
}

void Appends(const uint8_t* data, size_t size) {
  char buffer[64 + 8];
  std::memset(buffer, 0x5A, sizeof(buffer));
  std::memset(buffer, 0, 64);
  DWORD offset = 0;
  for (size_t i = 0; i + 2 < size && i < 96; i += 3) {
    std::u16string key = Widen(reinterpret_cast<const char*>(data + i), reinterpret_cast<const char*>(data + i + 1));
    // Now and then a line around the stack line's 512 units, of characters
    // that take three bytes in UTF-8.
    const uint8_t shape = data[i + 2];
    const size_t count = shape & 0x40 ? 500 + shape % 24 : shape % 24;
    const char16_t unit = shape & 0x80 ? static_cast<char16_t>(0x4E00 + data[i + 1])
                                      : static_cast<char16_t>(data[i + 1] | 0x20);
    std::u16string value(count, unit);
    IniTextAppend(&offset, key.c_str(), value.c_str(), buffer, 64);
    Check(offset < 64 && buffer[offset] == 0);
  }
  for (size_t i = 64; i < sizeof(buffer); ++i) Check(buffer[i] == 0x5A);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "zelm-fuzz-initext-XXXXXX").string();
    std::vector<char> buf(dir.begin(), dir.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return false;
    zwin::SetMachineRoot(buf.data());
    CreateDirectoryW(u"C:\\fuzz", nullptr);
    return true;
  }();
  if (!ready || size < 1) return 0;
  UseCodePage(data[0] & 0x80 ? 65001 : data[0] & 1 ? 932 : 1252);
  UINT destination = (data[0] >> 1) % 40 + 1;
  size_t n = size - 1 > 65536 ? 65536 : size - 1;
  const uint8_t* body = data + 1;

  HANDLE file = CreateFileW(kPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  Check(file != INVALID_HANDLE_VALUE);
  DWORD put = 0;
  Check(WriteFile(file, body, static_cast<DWORD>(n), &put, nullptr) && put == n);
  CloseHandle(file);

  char* text = IniTextLoad(kPath);
  Check(text != nullptr);
  Check(std::memcmp(text, body, n) == 0 && text[n] == '\0');

  // Every header of the text, and a few fixed names.
  int sections = 0;
  for (const char* line = text; *line && sections < 16; line = IniTextNextLine(line)) {
    if (*line != '[') continue;
    const char* close = line + 1;
    while (*close && *close != ']' && *close != '\n') ++close;
    if (*close != ']') continue;
    Lookups(text, Widen(line + 1, close), destination, 0);
    ++sections;
  }
  Lookups(text, u"", destination, 0);
  // An offset beyond the text counts as the section's end.
  Lookups(text, u"Settings", destination, 0xFFFFFFFFu);
  IniTextFree(text);
  Appends(body, n);
  return 0;
}
