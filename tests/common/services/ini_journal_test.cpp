// The ini write journal: a write-back puts back only the keys the watched
// writes touched, byte for byte when nobody else wrote, and never removes a
// file the writes did not create.
#include <string>
#include <thread>
#include <vector>

#include "services/ini_journal.h"
#include "services/ini_section.h"
#include "services/path_ini.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"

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

class IniJournalTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    CreateDirectoryW(u"C:\\zelm", nullptr);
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
    ASSERT_NE(Get(kIni), Get(kExpected));  // the writes did change the file
    EXPECT_EQ(IniJournalPutBack(journal), 1);
    EXPECT_EQ(Get(kIni), Get(kExpected));
    IniJournalFree(journal);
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

}  // namespace
