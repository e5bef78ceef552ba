// The context-free ini wrappers and PathGetExtension.
#include <string>
#include <vector>

#include "services/ini_section.h"
#include "services/ini_text.h"
#include "services/path_ini.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"

namespace {

TEST(PathGetExtension, Cases) {
  struct Case {
    const char16_t* path;
    int offset;  // of the answer in the path
    int count;
  } cases[] = {
      {u"C:\\a.b\\c", 7, 0},  {u"a.qst", 2, 3},       {u"C:\\dir\\", 0, 0},     {u"", 0, 0},
      {u"x", 0, 0},           {u"a.b.c", 4, 1},       {u"C:\\d\\.hidden", 6, 6}, {u"C:\\d\\name.", 10, 0},
      {u"\\file.html", 6, 4},
  };
  // With a '.' in the file-name part, the answer points just after the last one and counts the
  // rest. So "a.b.c" gives offset 4 and count 1, ".hidden" gives 6 and 6, and "name." points at
  // the terminator with count 0. Without a '.' the count is 0, and the pointer is the file name,
  // or the path's start when the path ends in '\\'.
  for (const Case& c : cases) {
    int count = -1;
    const WCHAR* answer = PathGetExtension(c.path, &count);
    EXPECT_EQ(c.path + c.offset, answer) << std::u16string(c.path).size();
    EXPECT_EQ(c.count, count);
    EXPECT_EQ(c.path + c.offset, PathGetExtension(c.path, nullptr));
  }
  int count = 5;
  // A null path answers null and still sets the count to 0.
  EXPECT_EQ(nullptr, PathGetExtension(nullptr, &count));
  EXPECT_EQ(0, count);
}

class IniWrappers : public zwin_test::MachineTest {
 protected:
  static constexpr const char16_t* kIni = u"C:\\zelm\\test.ini";
  void SetUp() override {
    MachineTest::SetUp();
    CreateDirectoryW(u"C:\\zelm", nullptr);
  }
  void TearDown() override {
    // Allocation failures are stopped here too, so a test that ends early leaves none for the
    // next.
    zwin::test::StopFailingAllocations();
    MachineTest::TearDown();
  }
  // The default "<missing>" shows an absent key apart from any written value.
  static std::u16string Raw(const char16_t* section, const char16_t* key) {
    WCHAR buffer[64];
    GetPrivateProfileStringW(section, key, u"<missing>", buffer, 64, kIni);
    return buffer;
  }
};

TEST_F(IniWrappers, SectionNamesAreCleanedOfBrackets) {
  ASSERT_TRUE(IniWriteString(u"[a]b", u"Key", u"v1", kIni));
  // '[' and ']' in a section name become ',', so "[a]b" is stored as ",a,b"; the reader cleans the
  // name the same way and finds it.
  EXPECT_EQ(u"v1", Raw(u",a,b", u"Key"));
  WCHAR buffer[16];
  EXPECT_EQ(2u, IniReadString(u"[a]b", u"Key", u"d", buffer, 16, kIni));
  EXPECT_EQ(u"v1", std::u16string(buffer));
  ASSERT_TRUE(IniWriteString(u"P", u"Num", u"42", kIni));
  EXPECT_EQ(42, IniReadInt(u"P", u"Num", 7, kIni));
  EXPECT_EQ(7, IniReadInt(u"P", u"Missing", 7, kIni));
  EXPECT_EQ(1u, IniReadString(u"P", u"Missing", u"d", buffer, 16, kIni));
  EXPECT_EQ(u"d", std::u16string(buffer));
}

TEST(PathHasDrive, Cases) {
  // Only a character followed by ':' at the start counts; a UNC path, a bare ':', empty and null
  // do not.
  EXPECT_EQ(1, PathHasDrive(u"C:\\x.qst"));
  EXPECT_EQ(1, PathHasDrive(u"z:"));
  EXPECT_EQ(0, PathHasDrive(u"x.qst"));
  EXPECT_EQ(0, PathHasDrive(u"\\\\server\\share"));
  EXPECT_EQ(0, PathHasDrive(u":"));
  EXPECT_EQ(0, PathHasDrive(u""));
  EXPECT_EQ(0, PathHasDrive(nullptr));
}

// The one reading of a number: blanks, a sign, digits wrapping in 32 bits.
TEST(IniDecimalValue, Cases) {
  struct Case {
    const char16_t* text;
    LONG value;
  } cases[] = {
      {u"42", 42},          {u"  -7x", -7},        {u"+5", 5},           {u"\t9", 9},
      {u"", 0},             {u"abc", 0},           {u"4294967300", 4},   {u"-4294967292", 4}, 
      {u"2147483648", static_cast<LONG>(0x80000000u)}, {u"- 3", 0},
  };
  // 4294967300 is 2^32 + 4 and wraps to 4. 4294967292 is 2^32 - 4 and wraps to -4, which negated
  // gives 4. 2147483648 wraps to the lowest LONG. A blank between sign and digits gives 0.
  for (const Case& c : cases) EXPECT_EQ(c.value, IniDecimalValue(c.text)) << static_cast<int>(c.value);
  EXPECT_EQ(0, IniDecimalValue(nullptr));
}

// Keys into a section in one write: a held key changes where it stands (its
// first occurrence), a new key goes at the end, every other line stays.
TEST_F(IniWrappers, SectionKeysMergedInOneWrite) {
  // Section S holds a, B and b. "b=20" takes the place of the first case-insensitive match, B=2,
  // with its own spelling, and b=3 stays. a=10 replaces a=1, and new=5 goes at the end.
  const std::string before = "[Other]\r\nk=1\r\n[S]\r\na=1\r\nB=2\r\nb=3\r\nc=4\r\n";
  HANDLE file = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, before.data(), static_cast<DWORD>(before.size()), &written, nullptr);
  CloseHandle(file);
  // Counting starts from zero, so the checks below see only this merge.
  zwin::test::ResetProfileCounters();
  const char16_t list[] = u"b=20\0new=5\0a=10\0\0";
  ASSERT_TRUE(IniWriteSectionKeys(u"S", list, kIni));
  EXPECT_EQ(1u, zwin::test::ProfileSectionWrites());
  EXPECT_EQ(0u, zwin::test::ProfileKeyWrites());
  WCHAR buffer[256] = {};
  const DWORD got = GetPrivateProfileSectionW(u"S", buffer, 256, kIni);
  std::vector<std::u16string> lines;
  for (DWORD i = 0; i < got; i += static_cast<DWORD>(lines.back().size()) + 1) lines.emplace_back(&buffer[i]);
  const std::vector<std::u16string> expected = {u"a=10", u"b=20", u"b=3", u"c=4", u"new=5"};
  EXPECT_EQ(expected, lines);
  EXPECT_EQ(u"1", Raw(u"Other", u"k"));
  // A missing file is made with the section.
  ASSERT_TRUE(IniWriteSectionKeys(u"T", u"x=1\0\0", u"C:\\zelm\\fresh.ini"));
  WCHAR value[8];
  GetPrivateProfileStringW(u"T", u"x", u"", value, 8, u"C:\\zelm\\fresh.ini");
  EXPECT_EQ(u"1", std::u16string(value));
  EXPECT_FALSE(IniWriteSectionKeys(u"T", nullptr, kIni));
}

TEST_F(IniWrappers, ValuesNeverEndTheirLineEarly) {
  const std::u16string values[] = {u"A\r\nPlanted=77", u"two\nlines", u"cr\ronly", u"[x]", u"a=b",
                                   u"50%0A", u"\x7F" u"lead", u"%", u"plain C:\\dir\\file.qst"};
  for (const std::u16string& v : values) {
    SCOPED_TRACE(std::string(v.begin(), v.end()));
    // The profile writer.
    ASSERT_TRUE(IniWriteString(u"S", u"Key", v.c_str(), kIni));
    WCHAR buffer[64];
    // Line breaks, brackets, '=' and '%' survive the round trip: the value reads back whole with
    // its length, and no "Planted" key appears.
    EXPECT_EQ(v.size(), IniReadString(u"S", u"Key", u"d", buffer, 64, kIni));
    EXPECT_EQ(v, std::u16string(buffer));
    EXPECT_EQ(u"<missing>", Raw(u"S", u"Planted"));
    // The in-memory writer and reader.
    char text[256] = "[S]\r\n";
    DWORD offset = 5;
    // IniTextAppend moves offset past each line it adds and returns 1; the second key shows where
    // the first value's line ends.
    ASSERT_EQ(1, IniTextAppend(&offset, u"Key", v.c_str(), text, sizeof text));
    ASSERT_EQ(1, IniTextAppend(&offset, u"Next", u"1", text, sizeof text));
    const char* section = IniTextFindSection(u"S", text);
    DWORD resume = 0;
    EXPECT_EQ(static_cast<int>(v.size()), IniTextGetString(u"Key", u"d", buffer, 64, section, &resume));
    EXPECT_EQ(v, std::u16string(buffer));
    resume = 0;
    EXPECT_EQ(1, IniTextGetString(u"Planted", u"d", buffer, 64, section, &resume));
  }
  // Written before: a plain value with '%' reads as it is, and a decoded
  // value cut to a short buffer keeps its start.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Old", u"100%0D", kIni));
  WCHAR old[16];
  // Written by the plain profile call, "100%0D" is not decoded: all 6 characters come back.
  EXPECT_EQ(6u, IniReadString(u"S", u"Old", u"d", old, 16, kIni));
  EXPECT_EQ(u"100%0D", std::u16string(old));
  WCHAR small[5];
  ASSERT_TRUE(IniWriteString(u"S", u"Long", u"ab\ncdef", kIni));
  // A 5-WCHAR buffer holds 4 characters and the terminator, so the decoded "ab\ncdef" keeps its
  // start, "ab\nc".
  EXPECT_EQ(4u, IniReadString(u"S", u"Long", u"d", small, 5, kIni));
  EXPECT_EQ(u"ab\nc", std::u16string(small));
}

TEST_F(IniWrappers, NullValueDeletesTheKeyAndNullKeyTheSection) {
  ASSERT_TRUE(IniWriteString(u"S", u"A", u"1", kIni));
  ASSERT_TRUE(IniWriteString(u"S", u"B", u"2", kIni));
  // A null value deletes only that key; the null key below deletes the whole section.
  ASSERT_TRUE(IniWriteString(u"S", u"A", nullptr, kIni));
  EXPECT_EQ(u"<missing>", Raw(u"S", u"A"));
  EXPECT_EQ(u"2", Raw(u"S", u"B"));
  ASSERT_TRUE(IniWriteString(u"S", nullptr, nullptr, kIni));
  EXPECT_EQ(u"<missing>", Raw(u"S", u"B"));
}

TEST_F(IniWrappers, WithoutMemoryForTheSection) {
  ASSERT_TRUE(IniWriteString(u"S", u"A", u"stored", kIni));
  zwin::test::FailAllocations(0);
  // Without memory for the section, the readers answer their defaults though A is stored: 9, and
  // "default" cut to 4 characters with the count 4. The write fails and leaves the stored value as
  // it was.
  EXPECT_EQ(9, IniReadInt(u"S", u"A", 9, kIni));
  WCHAR buffer[5] = {u'#', u'#', u'#', u'#', u'#'};
  EXPECT_EQ(4u, IniReadString(u"S", u"A", u"default", buffer, 5, kIni));
  EXPECT_EQ(u"defa", std::u16string(buffer));
  EXPECT_FALSE(IniWriteString(u"S", u"A", u"new", kIni));
  zwin::test::StopFailingAllocations();
  EXPECT_EQ(u"stored", Raw(u"S", u"A"));
}

}  // namespace
