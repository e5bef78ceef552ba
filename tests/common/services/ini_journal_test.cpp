// The ini write journal: a write-back puts back only the keys the watched
// writes touched, never a key another writer wrote, whenever it wrote, and
// never removes a file the writes did not create.
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "services/ini_journal.h"
#include "services/ini_journal_test_hooks.h"
#include "services/ini_section.h"
#include "services/path_ini.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/text.h"
#include "zwin/ustring.h"

namespace {

constexpr const char16_t* kIni = u"C:\\zelm\\journal.ini";
// The same writes of the other writer alone, on the old file.
constexpr const char16_t* kExpected = u"C:\\zelm\\expected.ini";
const std::string kAbsent = "<none>";

enum class Op { kKey, kDropKey, kMerge, kReplace, kDropSection };

// A write by the journalled caller (through the writers that note it) or by
// another writer (the profile functions themselves, which note nothing).
struct Write {
  bool other;
  Op op;
  const char16_t* section;
  const char16_t* key;    // kKey: the key; kMerge and kReplace: the list
  const char16_t* value;  // kKey only
  size_t listChars = 0;   // the list's length with its NULs
};

template <size_t N>
Write List(bool other, Op op, const char16_t* section, const char16_t (&list)[N]) {
  return Write{other, op, section, list, nullptr, N};
}

std::u16string Fold(std::u16string text) {
  for (char16_t& c : text) c = zwin_towlower(c);
  return text;
}

std::vector<std::u16string> Split(const std::u16string& list) {
  std::vector<std::u16string> items;
  for (size_t at = 0; at < list.size() && list[at];) {
    const size_t end = list.find(u'\0', at);
    items.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return items;
}

class IniJournalTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    CreateDirectoryW(u"C:\\zelm", nullptr);
  }
  void TearDown() override {
    zelm::test::SetIniMomentHook(nullptr);
    MachineTest::TearDown();
  }
  static void Put(const char16_t* path, const std::string& bytes) {
    if (bytes == kAbsent) {
      DeleteFileW(path);
      return;
    }
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  static std::string Get(const char16_t* path) {
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return kAbsent;
    return zwin_test::ReadMachineFile(path);
  }
  // What every profile read of the file answers: each section that has
  // keys, with the value of each key (its first line), in no order.
  static std::string Reads(const char16_t* path) {
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return kAbsent;
    std::u16string buffer(1 << 16, u'\0');
    const DWORD got = GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), path);
    std::map<std::u16string, std::map<std::u16string, std::u16string>> sections;
    for (const std::u16string& name : Split(buffer.substr(0, got))) {
      std::u16string lines(1 << 16, u'\0');
      const DWORD chars = GetPrivateProfileSectionW(name.c_str(), lines.data(), static_cast<DWORD>(lines.size()), path);
      for (const std::u16string& line : Split(lines.substr(0, chars))) {
        const size_t eq = line.find(u'=');
        sections[Fold(name)].emplace(Fold(line.substr(0, eq)),
                                     eq == std::u16string::npos ? u"" : line.substr(eq + 1));
      }
    }
    std::u16string text;
    for (const auto& [name, keys] : sections) {
      text += u"[" + name + u"]\n";
      for (const auto& [key, value] : keys) text += key + u"=" + value + u"\n";
    }
    return zwin::Utf16ToUtf8(text);
  }
  static void Apply(const Write& w, const char16_t* path) {
    const std::u16string list = w.key && w.listChars ? std::u16string(w.key, w.listChars) : std::u16string();
    switch (w.op) {
      case Op::kKey:
      case Op::kDropKey:
        if (w.other)
          WritePrivateProfileStringW(w.section, w.key, w.value, path);
        else
          IniWriteString(w.section, w.key, w.value, path);
        break;
      case Op::kDropSection:
        if (w.other)
          WritePrivateProfileStringW(w.section, nullptr, nullptr, path);
        else
          IniWriteString(w.section, nullptr, nullptr, path);
        break;
      case Op::kMerge:
        IniWriteSectionKeys(w.section, list.c_str(), path);
        break;
      case Op::kReplace:
        // As a settings section is saved: the whole section in one write.
        if (w.other || IniSectionWriteNotice(path, w.section, list.c_str(), 1))
          WritePrivateProfileSectionW(w.section, list.c_str(), path);
        break;
    }
  }
};

std::string Utf16(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// The file reads as the old one with the other writer's writes alone. (The
// lines need not come back where they stood: a key the caller removed comes
// back at its section's end, a removed section at the file's end, a section
// the caller made stays as an empty header.)
TEST_F(IniJournalTest, PutsBackOnlyTheKeysTheCallerWrote) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<Write> writes;
  } const cases[] = {
      {"a changed value", "[A]\r\nk=1\r\n", {{false, Op::kKey, u"A", u"k", u"2"}}},
      {"blanks, comments, quotes and order",
       "; top\r\n[A]\r\n k = 1 \r\n; note\r\nb=2\r\n\r\n[B]\r\nx=\"q\"\r\n",
       {{false, Op::kKey, u"A", u"k", u"2"},
        {false, Op::kKey, u"A", u"n", u"3"},
        {false, Op::kKey, u"b", u"X", u"z"},
        {false, Op::kKey, u"New", u"a", u"1"}}},
      {"a removed key and a removed section",
       "[A]\r\na=1\r\nb=2\r\nc=3\r\n[B]\r\nx=1\r\n",
       {{false, Op::kDropKey, u"A", u"b", nullptr}, {false, Op::kDropSection, u"B", nullptr, nullptr}}},
      {"merged and replaced sections",
       "[A]\r\na=1\r\nb=2\r\n[S]\r\np=1\r\nq=2\r\n",
       {List(false, Op::kMerge, u"A", u"b=5\0c=6\0"), List(false, Op::kReplace, u"S", u"z=1\0p=7\0")}},
      {"an unterminated last line",
       "[A]\r\nk=1",
       {{false, Op::kKey, u"A", u"k", u"2"}, {false, Op::kKey, u"C", u"x", u"1"}}},
      {"a UTF-16 file",
       Utf16(u"[A]\r\nk=1\r\n"),
       {{false, Op::kKey, u"A", u"k", u"2"}, {false, Op::kKey, u"A", u"m", u"1"}}},
      {"a file the caller created",
       kAbsent,
       {{false, Op::kKey, u"A", u"k", u"1"}, List(false, Op::kReplace, u"S", u"p=1\0")}},
      {"another writer's section",
       "[A]\r\nk=1\r\n",
       {{false, Op::kKey, u"A", u"k", u"2"}, {true, Op::kKey, u"O", u"o", u"1"}, {false, Op::kKey, u"A", u"j", u"3"}}},
      {"another writer's key in a section the caller wrote",
       "[A]\r\na=1\r\nb=2\r\n",
       {{false, Op::kDropKey, u"A", u"b", nullptr},
        {false, Op::kKey, u"A", u"a", u"9"},
        {true, Op::kKey, u"A", u"m", u"5"},
        List(false, Op::kMerge, u"A", u"c=1\0")}},
      {"another writer's key after a section the caller replaced",
       "[S]\r\np=1\r\nq=2\r\n",
       {List(false, Op::kReplace, u"S", u"z=1\0"), {true, Op::kKey, u"S", u"m", u"5"}}},
      {"another writer's value of a key the caller wrote, written after it",
       "[A]\r\nk=1\r\nj=2\r\n",
       {{false, Op::kKey, u"A", u"k", u"2"},
        {false, Op::kDropKey, u"A", u"j", nullptr},
        {false, Op::kKey, u"A", u"n", u"1"},
        {true, Op::kKey, u"A", u"k", u"7"},
        {true, Op::kKey, u"A", u"j", u"8"}}},
      {"another writer's removals",
       "[A]\r\nk=1\r\n[O]\r\no=1\r\np=2\r\n[P]\r\nx=1\r\n",
       {{false, Op::kKey, u"A", u"k", u"2"},
        {true, Op::kDropKey, u"O", u"o", nullptr},
        {true, Op::kDropSection, u"P", nullptr, nullptr}}},
      {"another writer's section in a file the caller created",
       kAbsent,
       {{false, Op::kKey, u"A", u"k", u"1"}, {true, Op::kKey, u"O", u"o", u"1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(kIni, c.before);
    Put(kExpected, c.before);
    IniJournal* journal = IniJournalCreate(kIni);
    ASSERT_NE(journal, nullptr);
    IniJournalWatch(journal, 1);
    for (const Write& w : c.writes) {
      Apply(w, kIni);
      if (w.other) Apply(w, kExpected);
    }
    IniJournalWatch(journal, 0);
    EXPECT_EQ(IniJournalHasWrites(journal), 1);
    ASSERT_NE(Reads(kIni), Reads(kExpected));  // the writes did change the file
    EXPECT_EQ(IniJournalPutBack(journal), 1);
    EXPECT_EQ(Reads(kIni), Reads(kExpected));
    // A file the caller created goes only when nobody else wrote into it.
    EXPECT_EQ(Get(kIni) == kAbsent, Get(kExpected) == kAbsent);
    IniJournalFree(journal);
  }
}

// Values the caller merely changed go back where they stood: with nobody
// else writing, such a file keeps its very bytes.
TEST_F(IniJournalTest, ChangedValuesGoBackInPlace) {
  const std::string before = "[A]\r\na=1\r\nb=\"2\"\r\n[S]\r\np=1\r\nq=2\r\n";
  Put(kIni, before);
  IniJournal* journal = IniJournalCreate(kIni);
  IniJournalWatch(journal, 1);
  ASSERT_TRUE(IniWriteString(u"A", u"b", u"x", kIni));
  ASSERT_TRUE(IniWriteSectionKeys(u"A", u"a=5\0c=6\0", kIni));
  Apply(List(false, Op::kReplace, u"S", u"p=7\0q=8\0r=9\0"), kIni);
  IniJournalWatch(journal, 0);
  ASSERT_NE(Get(kIni), before);
  EXPECT_EQ(IniJournalPutBack(journal), 1);
  EXPECT_EQ(Get(kIni), before);
  IniJournalFree(journal);
}

// A line holding a NUL splits the section's list of lines, and a NUL in a
// key's name splits the list of key names alike: the piece after it is no
// key of the file, and a put-back never makes it one.
TEST_F(IniJournalTest, APieceOfALineSplitAtANulIsNoKey) {
  const std::string before("[s]\r\nc=1\r\n5\r\n5\0UserCode=du\r\nk=\r\n", 32);
  Put(kIni, before);
  WCHAR value[64] = {};
  GetPrivateProfileStringW(u"s", u"UserCode", u"<none>", value, 64, kIni);
  ASSERT_EQ(std::u16string(value), u"<none>");
  IniJournal* journal = IniJournalCreate(kIni);
  IniJournalWatch(journal, 1);
  ASSERT_TRUE(IniWriteString(u"s", u"UserCode", u"written", kIni));
  ASSERT_TRUE(IniWriteString(u"s", u"c", u"2", kIni));
  IniJournalWatch(journal, 0);
  EXPECT_EQ(IniJournalPutBack(journal), 1);
  IniJournalFree(journal);
  GetPrivateProfileStringW(u"s", u"UserCode", u"<none>", value, 64, kIni);
  EXPECT_EQ(std::u16string(value), u"<none>");
  GetPrivateProfileStringW(u"s", u"c", u"<none>", value, 64, kIni);
  EXPECT_EQ(std::u16string(value), u"1");
  GetPrivateProfileStringW(u"s", u"5", u"<none>", value, 64, kIni);
  EXPECT_EQ(std::u16string(value), u"");
}

// A key's name holding a NUL is listed cut at it, and what is left ends in
// blanks (or, after the NUL, begins with them). A key read trims them off,
// so the listed name reads as another key, here the one the call writes
// before it removes the section: the put-back leaves that key as it was,
// not as the call wrote it.
TEST_F(IniJournalTest, AKeyNameCutAtANulReadsAsTheKeyWithoutItsBlanks) {
  struct Case {
    const char* name;
    std::string before;
  } const cases[] = {
      {"a header without its bracket, a blank before the NUL", std::string("[s\nk \0", 6)},
      {"a closed header", std::string("[s]\r\nk \0\r\n", 10)},
      {"a tab before the NUL, a value after it", std::string("[s]\r\nk\t\0x=1\r\n", 13)},
      {"a blank after the NUL", std::string("[s]\r\nq\0 k=1\r\n", 13)},
      {"a UTF-16 file", Utf16(std::u16string(u"[s]\r\nk \0\r\n", 10))},
  };
  constexpr const char16_t* kSections[] = {u"s", u"ZELM Sample"};
  constexpr const char16_t* kKeys[] = {u"k", u"q", u"x"};
  auto keyReads = [&] {
    std::u16string text;
    for (const char16_t* section : kSections)
      for (const char16_t* key : kKeys) {
        WCHAR value[64] = {};
        GetPrivateProfileStringW(section, key, u"<none>", value, 64, kIni);
        text += std::u16string(section) + u"/" + key + u"=" + value + u"\n";
      }
    return zwin::Utf16ToUtf8(text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(kIni, c.before);
    const std::string before = keyReads();
    IniJournal* journal = IniJournalCreate(kIni);
    IniJournalWatch(journal, 1);
    ASSERT_TRUE(IniWriteString(u"s", u"k", u"written", kIni));
    ASSERT_TRUE(IniWriteString(u"ZELM Sample", u"k", u"second", kIni));
    ASSERT_TRUE(IniWriteString(u"s", nullptr, nullptr, kIni));
    IniJournalWatch(journal, 0);
    EXPECT_EQ(IniJournalPutBack(journal), 1);
    IniJournalFree(journal);
    EXPECT_EQ(keyReads(), before);
  }
}

// A file that is there but cannot be read is never taken for an absent one:
// the journal fails, refuses the writes and removes nothing.
TEST_F(IniJournalTest, AFileThatCannotBeReadIsNotWritten) {
  const std::string before = "[A]\r\nk=1\r\n";
  Put(kIni, before);
  // Another handle lets writers in but no reader.
  HANDLE holder = CreateFileW(kIni, GENERIC_READ, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  IniJournal* journal = IniJournalCreate(kIni);
  IniJournalWatch(journal, 1);
  EXPECT_FALSE(IniWriteString(u"A", u"k", u"2", kIni));
  EXPECT_FALSE(IniWriteSectionKeys(u"A", u"n=1\0", kIni));
  IniJournalWatch(journal, 0);
  EXPECT_EQ(IniJournalFailed(journal), 1);
  CloseHandle(holder);
  EXPECT_EQ(Get(kIni), before);
  EXPECT_EQ(IniJournalPutBack(journal), 1);
  EXPECT_EQ(Get(kIni), before);
  IniJournalFree(journal);

  // A missing folder is an absent file: the write goes ahead (and fails).
  journal = IniJournalCreate(u"C:\\missing\\x.ini");
  EXPECT_EQ(IniJournalTakeBefore(journal), 1);
  EXPECT_EQ(IniJournalFailed(journal), 0);
  IniJournalFree(journal);
}

// Only the watching thread's writes are the caller's.
TEST_F(IniJournalTest, AnotherThreadsWritesAreNotTheCallers) {
  const std::string before = "[A]\r\nk=1\r\n";
  Put(kIni, before);
  IniJournal* journal = IniJournalCreate(kIni);
  IniJournalWatch(journal, 1);
  ASSERT_TRUE(IniWriteString(u"A", u"k", u"2", kIni));
  std::thread other([] { IniWriteString(u"O", u"o", u"1", kIni); });
  other.join();
  IniJournalWatch(journal, 0);
  EXPECT_EQ(IniJournalPutBack(journal), 1);
  EXPECT_EQ(Get(kIni), before + "[O]\r\no=1\r\n");
  IniJournalFree(journal);
}

// Another writer comes in at one moment of a call: just before one of the
// caller's writes, or just before its write-back. Whatever it wrote is still
// there when the write-back is done.
struct Foreign {
  const char* name;
  const char16_t* section;
  const char16_t* key;
  const char16_t* value;
};
struct MomentPlan {
  const Foreign* write = nullptr;
  int at = -1;
  int seen = 0;
} g_moment;

void ForeignAtMoment(const WCHAR* path) {
  if (path && lstrcmpiW(path, kIni) != 0) return;
  if (g_moment.seen++ == g_moment.at)
    WritePrivateProfileStringW(g_moment.write->section, g_moment.write->key, g_moment.write->value, kIni);
}

TEST_F(IniJournalTest, AnotherWriterAtEachMomentKeepsItsWrite) {
  const std::string before = "[P]\r\na=1\r\nb=2\r\nu=3\r\n[D]\r\nd=1\r\n";
  // The caller writes each kind of write into the printer's section [P].
  const std::vector<Write> writes = {
      {false, Op::kKey, u"P", u"a", u"9"},
      List(false, Op::kMerge, u"P", u"b=8\0n=1\0"),
      List(false, Op::kReplace, u"P", u"a=9\0b=8\0n=1\0"),
      {false, Op::kDropKey, u"P", u"b", nullptr},
      {false, Op::kDropSection, u"D", nullptr, nullptr},
      {false, Op::kKey, u"N", u"x", u"1"},
  };
  const Foreign foreign[] = {
      {"another section", u"Other writer", u"tick", u"1"},
      {"an untouched key of the printer's section", u"P", u"u", u"foreign"},
      {"a new key of the printer's section", u"P", u"fresh", u"1"},
  };
  auto run = [&](const Foreign* write, int at) {
    g_moment = MomentPlan{write, at, 0};
    Put(kIni, before);
    IniJournal* journal = IniJournalCreate(kIni);
    IniJournalWatch(journal, 1);
    for (const Write& w : writes) Apply(w, kIni);
    IniJournalWatch(journal, 0);
    EXPECT_EQ(IniJournalPutBack(journal), 1);
    IniJournalFree(journal);
    return g_moment.seen;
  };
  zelm::test::SetIniMomentHook(ForeignAtMoment);
  const int moments = run(&foreign[0], -1);
  ASSERT_GT(moments, static_cast<int>(writes.size()));
  for (const Foreign& f : foreign) {
    SCOPED_TRACE(f.name);
    Put(kExpected, before);
    WritePrivateProfileStringW(f.section, f.key, f.value, kExpected);
    for (int at = 0; at < moments; ++at) {
      SCOPED_TRACE(at);
      run(&f, at);
      EXPECT_EQ(Reads(kIni), Reads(kExpected));
    }
  }
}

}  // namespace
