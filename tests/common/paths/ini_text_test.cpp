// In-memory ini text: load, section and key lookups with the resume offset,
// numbers, appends and the section-name clean-up.
#include <cstring>
#include <string>
#include <vector>

#include "services/ini_text.h"
#include "support/machine_fixture.h"
#include "zwin/errors.h"
#include "zwin/files.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/profile.h"

namespace {

class IniText : public zwin_test::MachineTest {
 protected:
  static constexpr const char16_t* kPath = u"C:\\ini\\settings.ini";

  void SetUp() override {
    MachineTest::SetUp();
    CreateDirectoryW(u"C:\\ini", nullptr);
  }
  void TearDown() override {
    IniTextFree(text_);
    MachineTest::TearDown();
  }

  static void Write(const std::string& bytes) {
    HANDLE file = CreateFileW(kPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  }

  const char* Load(const std::string& bytes, const char16_t* section) {
    Write(bytes);
    IniTextFree(text_);
    text_ = IniTextLoad(kPath);
    EXPECT_NE(nullptr, text_);
    return IniTextFindSection(section, text_);
  }

  static std::u16string Get(const char* section, const char16_t* key, DWORD* resume, UINT size = 64) {
    std::vector<WCHAR> buffer(size, u'#');
    IniTextGetString(key, u"<default>", buffer.data(), size, section, resume);
    return buffer.data();
  }

  char* text_ = nullptr;
};

TEST_F(IniText, MissingFileIsNotCreatedAndPathsNeedADrive) {
  // A read never creates the file it was given.
  EXPECT_EQ(nullptr, IniTextLoad(kPath));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(kPath));
  Write("");
  text_ = IniTextLoad(kPath);
  ASSERT_NE(nullptr, text_);
  EXPECT_EQ('\0', text_[0]);
  EXPECT_EQ(nullptr, IniTextFindSection(u"any", text_));
  EXPECT_EQ(nullptr, IniTextFindSection(u"any", nullptr));
  for (const char16_t* path : {u"", u"ini\\x.ini", u"\\\\server\\share\\x.ini", u"C:\\missing\\x.ini"})
    EXPECT_EQ(nullptr, IniTextLoad(path)) << std::u16string(path).size();
  EXPECT_EQ(nullptr, IniTextLoad(nullptr));
}

TEST_F(IniText, SectionHeaders) {
  const std::string text =
      " [Blank]\r\n"
      "[ Inner]\r\n"
      "[Office ,2F,] trailing words\r\n"
      "k=office\r\n"
      "[oFFice]\r\n"
      "k=second\r\n";
  const char* office = Load(text, u"OFFICE ,2f,");
  ASSERT_NE(nullptr, office);
  DWORD resume = 0;
  EXPECT_EQ(u"office", Get(office, u"k", &resume));
  resume = 0;
  EXPECT_EQ(u"second", Get(Load(text, u"Office"), u"k", &resume));
  EXPECT_EQ(nullptr, Load(text, u"Blank"));
  EXPECT_EQ(nullptr, Load(text, u"Inner"));
  EXPECT_EQ(nullptr, Load(text, u"Offic"));
}

TEST_F(IniText, KeysOutOfOrderAreFoundWithOneWrapAround) {
  const char* section = Load("[S]\r\na=1\r\nb=2\r\nc=3\r\n[T]\r\nd=4\r\n", u"S");
  ASSERT_NE(nullptr, section);
  DWORD resume = 0;
  EXPECT_EQ(u"3", Get(section, u"c", &resume));
  EXPECT_EQ(15u, resume);  // the section's end: the line "[T]"
  EXPECT_EQ(u"1", Get(section, u"a", &resume));
  EXPECT_EQ(5u, resume);
  EXPECT_EQ(u"2", Get(section, u"b", &resume));
  EXPECT_EQ(10u, resume);
  // Keys of the next section are not this section's.
  EXPECT_EQ(u"<default>", Get(section, u"d", &resume));
  EXPECT_EQ(10u, resume);
  // A missing key from the section's end sets the offset back to 0.
  resume = 15;
  EXPECT_EQ(u"<default>", Get(section, u"x", &resume));
  EXPECT_EQ(0u, resume);
  // An offset beyond the text counts as the end.
  resume = 100000;
  EXPECT_EQ(u"1", Get(section, u"A", &resume));
  EXPECT_EQ(5u, resume);
  // No section: the default, offset 0.
  resume = 7;
  EXPECT_EQ(u"<default>", Get(nullptr, u"a", &resume));
  EXPECT_EQ(0u, resume);
}

TEST_F(IniText, ValuesAndTheirLimits) {
  const char* section = Load("[S]\ncrlf=line\r\nlf=unix\nblank = spaced\nempty=\nlong=abcdefghij\nlast=end", u"S");
  ASSERT_NE(nullptr, section);
  DWORD resume = 0;
  EXPECT_EQ(u"line", Get(section, u"crlf", &resume));
  EXPECT_EQ(u"unix", Get(section, u"lf", &resume));
  EXPECT_EQ(u"<default>", Get(section, u"blank", &resume));
  WCHAR buffer[8];
  EXPECT_EQ(0, IniTextGetString(u"empty", u"d", buffer, 8, section, &resume));
  EXPECT_EQ(u"", std::u16string(buffer));
  EXPECT_EQ(4, IniTextGetString(u"long", u"d", buffer, 5, section, &resume));
  EXPECT_EQ(u"abcd", std::u16string(buffer));
  EXPECT_EQ(3, IniTextGetString(u"last", u"d", buffer, 8, section, &resume));
  EXPECT_EQ(u"end", std::u16string(buffer));
  // The default is cut the same way and its length returned.
  EXPECT_EQ(2, IniTextGetString(u"none", u"default", buffer, 3, section, &resume));
  EXPECT_EQ(u"de", std::u16string(buffer));
}

TEST_F(IniText, Numbers) {
  const char* section = Load(
      "[N]\r\nplain=42\r\nneg=-17\r\nplus=+5\r\nsuffix=12abc\r\nempty=\r\nword=abc\r\nbig=12345678901234\r\n"
      "cut=1234567890123456789\r\n",
      u"N");
  ASSERT_NE(nullptr, section);
  struct Case {
    const char16_t* key;
    int expected;
  } cases[] = {{u"plain", 42}, {u"neg", -17}, {u"plus", 5},   {u"suffix", 12},
               {u"empty", 99}, {u"word", 0},  {u"missing", 99},
               // The one reading of the settings files: 15 characters at most,
               // the digits wrapping in 32 bits.
               {u"big", 1942892530}, {u"cut", -2045911175}};
  DWORD resume = 0;
  for (const Case& c : cases) EXPECT_EQ(c.expected, IniTextGetInt(c.key, 99, section, &resume)) << c.expected;
}

TEST_F(IniText, AppendWithinItsCapacity) {
  char buffer[32] = {};
  DWORD offset = 0;
  EXPECT_EQ(1, IniTextAppend(&offset, u"key", u"value", buffer, sizeof(buffer)));
  EXPECT_EQ(1, IniTextAppend(&offset, u"empty", u"", buffer, sizeof(buffer)));
  EXPECT_EQ(1, IniTextAppend(&offset, u"", u"ignored", buffer, sizeof(buffer)));
  EXPECT_EQ(std::string("key=value\r\nempty=\r\n"), std::string(buffer));
  EXPECT_EQ(19u, offset);
  // "ab=cdefghij" CR LF is 13 bytes: with its NUL it needs 14 of the 13 left.
  EXPECT_EQ(0, IniTextAppend(&offset, u"ab", u"cdefghij", buffer, sizeof(buffer)));
  EXPECT_EQ(19u, offset);
  EXPECT_EQ(1, IniTextAppend(&offset, u"ab", u"cdefghi", buffer, sizeof(buffer)));
  EXPECT_EQ(31u, offset);
  EXPECT_EQ('\0', buffer[31]);
  EXPECT_EQ(0, IniTextAppend(&offset, u"a", u"", buffer, sizeof(buffer)));
  EXPECT_EQ(0, IniTextAppend(nullptr, u"a", u"b", buffer, sizeof(buffer)));
  EXPECT_EQ(0, IniTextAppend(&offset, nullptr, u"b", buffer, sizeof(buffer)));
  EXPECT_EQ(0, IniTextAppend(&offset, u"a", nullptr, buffer, sizeof(buffer)));
  EXPECT_EQ(0, IniTextAppend(&offset, u"a", u"b", nullptr, sizeof(buffer)));
}

// Lines go out in the ANSI page, whatever their length or form, and a line
// that does not fit leaves the buffer as it was.
TEST_F(IniText, AppendWritesTheAnsiLineOrNothing) {
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.ansiCodePage = 932;
  zwin::SetMachineProfile(profile);
  auto ansi = [](const std::u16string& text) {
    char bytes[4096] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    return std::string(bytes);
  };
  const std::u16string longValue(1500, u'x');
  const std::u16string longWide = std::u16string(700, u'日') + u"end";
  // "edge=" and these make 512 and 513 units: the longest line built on the
  // stack and the shortest built on the heap, two bytes a character.
  const std::u16string stackEdge(507, u'日');
  const std::u16string heapEdge(508, u'日');
  struct Case {
    std::u16string key;
    std::u16string value;
    std::string line;
  };
  const Case cases[] = {
      {u"zdmCopies", u"3", "zdmCopies=3\r\n"},
      {u"キー", u"日本 text", ansi(u"キー") + "=" + ansi(u"日本 text") + "\r\n"},
      {u"euro", u"a\u20ACb", ansi(u"euro=a\u20ACb") + "\r\n"},
      {u"pair", u"\xD83D\xDE00", ansi(u"pair=\xD83D\xDE00") + "\r\n"},
      {u"long", longValue, "long=" + std::string(1500, 'x') + "\r\n"},
      {u"wide", longWide, "wide=" + ansi(longWide) + "\r\n"},
      {u"edge", stackEdge, "edge=" + ansi(stackEdge) + "\r\n"},
      {u"edge", heapEdge, "edge=" + ansi(heapEdge) + "\r\n"},
      {u"lines", u"a\r\nb%", "lines=\x7F" "a%0D%0Ab%25\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    std::vector<char> buffer(4096, '#');
    DWORD offset = 3;
    ASSERT_EQ(1, IniTextAppend(&offset, c.key.c_str(), c.value.c_str(), buffer.data(), 4096));
    EXPECT_EQ(3 + c.line.size(), offset);
    EXPECT_EQ(c.line, std::string(buffer.data() + 3, c.line.size()));
    EXPECT_EQ(std::string(4096 - offset, '#'), std::string(buffer.data() + offset, 4096 - offset));
    // One byte short of the line and its NUL: nothing is written.
    std::vector<char> tight(4096, '#');
    const DWORD capacity = static_cast<DWORD>(3 + c.line.size());
    offset = 3;
    EXPECT_EQ(0, IniTextAppend(&offset, c.key.c_str(), c.value.c_str(), tight.data(), capacity));
    EXPECT_EQ(3u, offset);
    EXPECT_EQ(std::string(4096, '#'), std::string(tight.data(), 4096));
  }

  // A value cut inside a double-byte character reads its lead byte alone.
  const char* section = Load("[S]\r\nv=\x93\xFA\x96\x7B\r\nw=ab\x93\xFA\r\n", u"S");
  ASSERT_NE(nullptr, section);
  DWORD resume = 0;
  WCHAR buffer[8];
  EXPECT_EQ(1, IniTextGetString(u"v", u"d", buffer, 2, section, &resume));
  EXPECT_EQ(u"\x30FB", std::u16string(buffer));
  EXPECT_EQ(3, IniTextGetString(u"v", u"d", buffer, 4, section, &resume));
  EXPECT_EQ(u"日\x30FB", std::u16string(buffer));
  EXPECT_EQ(4, IniTextGetString(u"w", u"d", buffer, 8, section, &resume));
  EXPECT_EQ(u"ab日", std::u16string(buffer));
}

// Every page the machine can take, UTF-8 among them: a line takes as many
// bytes as the page gives its characters (three for these in UTF-8), is
// written whole or not at all, and reads back as the page maps it. The
// lines of 511 to 513 units and the mixed one of 512 (1026 bytes in UTF-8)
// sit either side of the longest line built on the stack.
TEST_F(IniText, AppendAndReadBackInEveryPage) {
  struct Page {
    UINT number;
    std::string cjk;  // U+4E2D in the page
  };
  const Page pages[] = {{1252, "?"}, {932, "\x92\x86"}, {65001, "\xE4\xB8\xAD"}};
  struct Value {
    std::u16string key;
    size_t ascii;  // 'a's after the CJK characters
    size_t cjk;
  };
  const Value values[] = {
      {u"Title", 9, 0},  {u"Title", 0, 10},  {u"edge", 0, 506},  // 511 units
      {u"edge", 0, 507}, {u"edge", 0, 508},  {u"K", 253, 257},   // 512 units, 1026 bytes in UTF-8
  };
  for (const Page& page : pages) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.ansiCodePage = page.number;
    zwin::SetMachineProfile(profile);
    ASSERT_EQ(page.number, GetACP());
    for (const Value& v : values) {
      SCOPED_TRACE(testing::Message() << "page " << page.number << " value " << (&v - values));
      const std::u16string value = std::u16string(v.cjk, u'\u4E2D') + std::u16string(v.ascii, u'a');
      std::string line(v.key.begin(), v.key.end());
      line += '=';
      for (size_t i = 0; i < v.cjk; ++i) line += page.cjk;
      line += std::string(v.ascii, 'a') + "\r\n";

      std::vector<char> buffer(4096, '#');
      DWORD offset = 5;
      std::memcpy(buffer.data(), "[S]\r\n", 5);
      ASSERT_EQ(1, IniTextAppend(&offset, v.key.c_str(), value.c_str(), buffer.data(), 4096));
      ASSERT_EQ(5 + line.size(), offset);
      EXPECT_EQ(line, std::string(buffer.data() + 5, line.size()));
      EXPECT_EQ(std::string(4096 - offset, '#'), std::string(buffer.data() + offset, 4096 - offset));

      // One byte short of the line and its NUL: nothing is written.
      std::vector<char> tight(4096, '#');
      DWORD tightOffset = 5;
      EXPECT_EQ(0, IniTextAppend(&tightOffset, v.key.c_str(), value.c_str(), tight.data(), offset));
      EXPECT_EQ(5u, tightOffset);
      EXPECT_EQ(std::string(4096, '#'), std::string(tight.data(), 4096));

      // Read back into a destination of a unit for each of the line's bytes
      // (a read keeps no more bytes than the destination has units): what
      // the page gives for the value.
      const char* section = Load(std::string(buffer.data(), offset), u"S");
      ASSERT_NE(nullptr, section);
      const std::u16string expected =
          page.number == 1252 ? std::u16string(v.cjk, u'?') + std::u16string(v.ascii, u'a') : value;
      DWORD resume = 0;
      EXPECT_EQ(expected, Get(section, v.key.c_str(), &resume, static_cast<UINT>(line.size())));
    }
  }
}

// Section and key names of every page are found however long their ANSI
// form: 200 CJK characters take 600 bytes in UTF-8.
TEST_F(IniText, LongNamesAreFoundInEveryPage) {
  const std::u16string section(200, u'\u4E2D');
  const std::u16string key = std::u16string(180, u'\u6587') + u"Key";
  for (UINT page : {932u, 65001u}) {
    SCOPED_TRACE(page);
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.ansiCodePage = page;
    zwin::SetMachineProfile(profile);
    DeleteFileW(kPath);
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), u"found", kPath));
    IniTextFree(text_);
    text_ = IniTextLoad(kPath);
    const char* found = IniTextFindSection(section.c_str(), text_);
    ASSERT_NE(nullptr, found);
    DWORD resume = 0;
    EXPECT_EQ(u"found", Get(found, key.c_str(), &resume));
  }
}

// On an ANSI page the system cannot convert, every text is empty and the
// failure is left in the last error.
TEST_F(IniText, PageThatConvertsNothing) {
  const char* section = Load("[S]\r\nk=value\r\n", u"S");
  ASSERT_NE(nullptr, section);
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.ansiCodePage = 4711;
  zwin::SetMachineProfile(profile);
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  DWORD offset = 0;
  SetLastError(0);
  // A line that does not convert is not written, and the call fails.
  EXPECT_EQ(0, IniTextAppend(&offset, u"key", u"value", buffer, sizeof buffer));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(0u, offset);
  EXPECT_EQ(std::string(sizeof buffer, '#'), std::string(buffer, sizeof buffer));
  // No key name converts: every read gives its default.
  DWORD resume = 0;
  WCHAR value[8];
  SetLastError(0);
  EXPECT_EQ(1, IniTextGetString(u"k", u"d", value, 8, section, &resume));
  EXPECT_EQ(u"d", std::u16string(value));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(IniText, ProfileWrittenFilesReadBackIdentically) {
  const char16_t* values[][2] = {{u"QstVersion", u"322"}, {u"zdmCopies", u"3"},      {u"wdmName", u"A4 draft"},
                                 {u"empty", u""},          {u"zdmPaper", u"-1"},      {u"Mixed", u"a=b"}};
  for (auto& kv : values) ASSERT_TRUE(WritePrivateProfileStringW(u"Office ,2F,", kv[0], kv[1], kPath));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"zdmCopies", u"7", kPath));
  text_ = IniTextLoad(kPath);
  const char* section = IniTextFindSection(u"office ,2f,", text_);
  ASSERT_NE(nullptr, section);
  DWORD resume = 0;
  for (auto& kv : values) EXPECT_EQ(std::u16string(kv[1]), Get(section, kv[0], &resume));
  EXPECT_EQ(3, IniTextGetInt(u"zdmCopies", 0, section, &resume));

  // A section whose lines were built by appends reads back the same once
  // the profile functions have written it.
  char lines[kIniTextSectionBufferBytes] = {};
  DWORD offset = 0;
  for (auto& kv : values) ASSERT_EQ(1, IniTextAppend(&offset, kv[0], kv[1], lines, sizeof(lines)));
  std::u16string list;
  for (DWORD i = 0; i < offset; ++i) {
    if (lines[i] == '\r') continue;
    list += lines[i] == '\n' ? u'\0' : static_cast<char16_t>(lines[i]);
  }
  list += u'\0';
  ASSERT_TRUE(WritePrivateProfileSectionW(u"Built", list.c_str(), kPath));
  IniTextFree(text_);
  text_ = IniTextLoad(kPath);
  const char* built = IniTextFindSection(u"Built", text_);
  ASSERT_NE(nullptr, built);
  resume = 0;
  for (auto& kv : values) EXPECT_EQ(std::u16string(kv[1]), Get(built, kv[0], &resume));
}

// A loaded text's sections are indexed; the same bytes outside a loaded text
// are scanned. Both give the same value and offset for every key (repeated
// ones in another case too) from every line the cursor can stand on.
TEST_F(IniText, IndexedLookupsAnswerAsTheScan) {
  const std::string bytes =
      "[S]\r\nA=1\r\nb=2\r\na=3\r\nc\r\n=e\r\nd=4=5\r\nB=6\r\n\r\n[T]\r\nz=9\r\n";
  const char* loaded = Load(bytes, u"S");
  ASSERT_NE(nullptr, loaded);
  const std::string copy = bytes;  // not a loaded text: looked up by scanning
  const char* scanned = IniTextFindSection(u"S", copy.c_str());
  ASSERT_NE(nullptr, scanned);
  const char16_t* keys[] = {u"a", u"B", u"c", u"", u"d", u"d=4", u"z", u"x"};
  for (DWORD start : {0u, 5u, 10u, 15u, 18u, 22u, 29u, 34u, 36u, 100u}) {
    for (const char16_t* key : keys) {
      DWORD indexedResume = start, scannedResume = start;
      EXPECT_EQ(Get(scanned, key, &scannedResume), Get(loaded, key, &indexedResume))
          << std::string(key, key + std::char_traits<char16_t>::length(key)).c_str() << " from " << start;
      EXPECT_EQ(scannedResume, indexedResume);
    }
  }
  EXPECT_EQ(u"1", [&] { DWORD r = 15; return Get(loaded, u"a", &r); }());
}

TEST(SanitizeSectionName, BracketsBecomeCommas) {
  WCHAR name[] = u"Office [2F]";
  EXPECT_EQ(name, SanitizeSectionName(name));
  EXPECT_EQ(u"Office ,2F,", std::u16string(name));
  EXPECT_EQ(nullptr, SanitizeSectionName(nullptr));
}

TEST(IniTextNextLine, StopsAtTheEnd) {
  const char text[] = "a\r\nb\nc";
  EXPECT_EQ(text + 3, IniTextNextLine(text));
  EXPECT_EQ(text + 5, IniTextNextLine(text + 3));
  EXPECT_EQ(text + 6, IniTextNextLine(text + 5));
  EXPECT_EQ(text + 6, IniTextNextLine(text + 6));
}

}  // namespace
