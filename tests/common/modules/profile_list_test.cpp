// The colour-matching profile list: counts, entries, references, its two
// events, the judge items and the profile header test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/modules/modules_fixture.h"
#include "model/mdl_image.h"
#include "modules/quality_hooks.h"
#include "modules/ucf_modules.h"
#include "settings/cond_eval.h"
#include "settings/resource_libs.h"
#include "store/user_ini_merge.h"
#include "zwin/files.h"

namespace modules_test {
namespace {

class ProfileList : public ModulesTest {
 protected:
  LONG Judge(WORD item) {
    const CondCell program[] = {{COND_CELL_ITEM, item}, {COND_CELL_OPERATOR, COND_OP_END}};
    return CondEvaluate(program, context_);
  }
  ControlRecord* Combo() {
    PageRecord* page = PageFind(context_, 4010);
    return page ? ControlFindById(context_, page, 2256) : nullptr;
  }
};

TEST_F(ProfileList, CountsEntriesAndReferences) {
  // No section: count 0, four built in, room for 16.
  EXPECT_EQ(CmmGetCount(context_), 0);
  EXPECT_EQ(CmmGetDefault(context_), 4);
  EXPECT_EQ(CmmGetMax(context_), 16);
  WCHAR section[32];
  EXPECT_EQ(CmmFormatSection(context_, section, 0), static_cast<int>(Section(0).size()));
  EXPECT_EQ(std::u16string(section), Section(0));

  // Counts the ini holds are taken within 0..16.
  struct Count {
    const char16_t* text;
    int count;
  };
  for (const Count& k : {Count{u"17", 16}, Count{u"-3", 0}, Count{u"2147483647", 16}, Count{u"6", 6}}) {
    ListKey(u"CmmCount", k.text);
    ListKey(u"CmmMax", k.text);
    EXPECT_EQ(CmmGetCount(context_), k.count) << std::string(k.text, k.text + 2);
    EXPECT_EQ(CmmGetMax(context_), k.count);
  }
  ListKey(u"CmmMax", nullptr);

  Entries(6);
  // Value 205 names entry 5 while the count is 6, nothing at 5.
  EXPECT_EQ(CmmIndexFromValue(context_, 205), 5);
  EXPECT_EQ(CmmIndexFromValue(context_, 199), -1);
  ItemSet(context_, 962, 205);
  EXPECT_EQ(CmmIndexFromItem(context_, 962), 5);
  ListKey(u"CmmCount", u"5");
  EXPECT_EQ(CmmIndexFromItem(context_, 962), -1);
  ListKey(u"CmmCount", u"6");

  // Loading: beyond the count entry 0, negative empties.
  CmmLoadEntry(context_, 3);
  EXPECT_EQ(Name(), u"E3");
  EXPECT_EQ(std::u16string(context_->workArea->cmmEntryPath), u"C:\\p3.qcm");
  CmmLoadEntryByItemId(context_, 9);
  EXPECT_EQ(Name(), u"E0");
  CmmLoadEntry(context_, -1);
  EXPECT_EQ(Name(), u"");
  EXPECT_EQ(std::u16string(context_->workArea->cmmEntryPath), u"");

  // Storing outside 0..count - 1 writes nothing.
  SetName(u"Stored");
  CmmStoreEntry(context_, 6);
  CmmStoreEntry(context_, -1);
  EXPECT_EQ(IniGet(ini_, Section(6), u"zdmColorMatchingMode"), u"<missing>");
  CmmStoreEntry(context_, 2);
  EXPECT_EQ(EntryName(2), u"Stored");
  Entry(2, u"E2");

  // No selection and an index at the count change nothing.
  for (int index : {-1, 6, 100}) {
    EXPECT_EQ(CmmDeleteEntry(context_, index), 6) << index;
    EXPECT_EQ(CmmGetCount(context_), 6);
    EXPECT_EQ(EntryName(0), u"E0");
  }
  // Deleting entry 4 of 6 moves entry 5 down and leaves section 5.
  CmmDeleteEntry(context_, 4);
  EXPECT_EQ(CmmGetCount(context_), 5);
  EXPECT_EQ(EntryName(4), u"E5");
  EXPECT_EQ(EntryName(5), u"E5");
  EXPECT_EQ(EntryName(3), u"E3");
}

TEST_F(ProfileList, JudgesThroughAConditionProgram) {
  Bind();
  Entries(5);
  // Opening the print-quality dialog binds the profile combo (all objects).
  QualityActionHook(context_, 108, nullptr);
  ControlRecord* combo = Combo();
  struct Case {
    ULONGLONG value;  // the profile combo item's raw value
    LONG builtIn;     // judge 1292
  };
  // A model mode, a built-in entry and entry 4 (the first user entry).
  for (const Case& k : {Case{3, 1}, Case{203, 1}, Case{204, 0}}) {
    if (WithWindows()) {
      ASSERT_NE(combo, nullptr);
      ASSERT_NE(combo->item, nullptr);
      ItemValueWrite(context_, combo->item, k.value);
    }
    // Without windows no control is bound: the selection is none.
    EXPECT_EQ(Judge(1292), WithWindows() ? k.builtIn : 1) << k.value;
  }
  EXPECT_EQ(Judge(1293), 0);
  ListKey(u"CmmMax", u"5");
  EXPECT_EQ(Judge(1293), 1);
  // Judge 1294: the path text's header; the libraries without windows answer 1 unread.
  SetPath(u"C:\\missing.qcm");
  EXPECT_EQ(Judge(1294), WithWindows() ? 0 : 1);
}

void WriteFile(const std::u16string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Header(const char* deviceClass) {
  std::string bytes(128, '\0');
  bytes.replace(4, 4, "QCMS");
  bytes.replace(12, 4, deviceClass);
  bytes.replace(20, 4, "RGB ");
  bytes.replace(36, 4, "acsp");
  bytes.replace(48, 4, "QLTO");
  return bytes;
}

TEST_F(ProfileList, ProfileHeaders) {
  CreateDirectoryW(u"C:\\Profiles", nullptr);
  struct Case {
    const char16_t* path;
    std::string bytes;  // empty: no file
    int valid;
  };
  const Case cases[] = {
      {u"C:\\Profiles\\good.qcm", Header("prtr"), 1},
      {u"C:\\Profiles\\display.qcm", Header("mntr"), 0},
      {u"C:\\Profiles\\short.qcm", Header("prtr").substr(0, 51), 0},
      {u"C:\\Profiles\\exact.qcm", Header("prtr").substr(0, 52), 1},
      {u"C:\\Profiles\\missing.qcm", "", 0},
      // A name outside the code page opens itself, not its ANSI look-alike.
      {u"C:\\Profiles\\\u0444\u0430\u0439\u043b.qcm", Header("prtr"), 1},
  };
  for (const Case& k : cases) {
    if (!k.bytes.empty()) WriteFile(k.path, k.bytes);
    EXPECT_EQ(CheckIccProfileHeaderRead(k.path), k.valid) << std::string(k.path, k.path + 10);
    EXPECT_EQ(CheckIccProfileHeader(k.path), WithWindows() ? k.valid : 1);
  }
  EXPECT_EQ(CheckIccProfileHeaderRead(nullptr), 0);
}

TEST_F(ProfileList, EventFifteenCarriesTheListOver) {
  const std::u16string source = ini_.substr(0, ini_.rfind(u'\\')) + u"\\driver.ini";
  auto put = [&](const std::u16string& section, const char16_t* key, const char16_t* value) {
    WritePrivateProfileStringW(section.c_str(), key, value, source.c_str());
  };
  struct Case {
    bool sourceKeys;
    int flag;             // 1: the user ini is current, keep its count
    const char16_t* had;  // the target's "CmmCount" before, null: none
    const char16_t* count;
    const char16_t* max;
    const char16_t* builtIn;
  };
  const Case cases[] = {
      {true, 1, u"7", u"7", u"12", u"3"},         // kept
      {true, 1, nullptr, u"3", u"12", u"3"},      // none to keep: the built-in ones
      {true, 0, u"7", u"3", u"12", u"3"},         // a full copy resets the count
      {false, 0, u"7", u"4", u"16", u"4"},        // a source without keys: the readers' defaults
  };
  for (const Case& k : cases) {
    WritePrivateProfileStringW(language_.c_str(), nullptr, nullptr, source.c_str());
    if (k.sourceKeys) {
      put(language_, u"CmmMax", u"12");
      put(language_, u"CmmDefault", u"3");
    }
    for (int n = 0; n < 4; ++n) put(Section(n), u"zdmColorMatchingMode", (u"Built" + Number(n)).c_str());
    WritePrivateProfileStringW(language_.c_str(), nullptr, nullptr, ini_.c_str());
    WritePrivateProfileStringW(Section(0).c_str(), nullptr, nullptr, ini_.c_str());
    if (k.had) ListKey(u"CmmCount", k.had);
    ListsMergedEvent event{source.c_str(), ini_.c_str(), k.flag};
    EXPECT_EQ(QualityEventHook(context_, 15, &event, nullptr), 1);
    EXPECT_EQ(IniGet(ini_, language_, u"CmmCount"), k.count);
    EXPECT_EQ(IniGet(ini_, language_, u"CmmMax"), k.max);
    EXPECT_EQ(IniGet(ini_, language_, u"CmmDefault"), k.builtIn);
    // Reset to the built-in count, their sections come along.
    const bool reset = std::u16string(k.count) == k.builtIn;
    EXPECT_EQ(EntryName(0), reset ? u"Built0" : u"<missing>");
  }
}

TEST_F(ProfileList, EventSixteenNamesAnEntry) {
  Entries(6);
  Entry(5, std::u16string(200, u'n'));
  StringTextEventArgs args{570, nullptr};
  WCHAR wide[260] = {};
  args.buffer = wide;
  EXPECT_EQ(QualityEventHook(context_, 16, &args, nullptr), 1);
  EXPECT_EQ(std::u16string(wide), std::u16string(200, u'n'));
  args.stringId = 581;
  EXPECT_EQ(QualityEventHook(context_, 16, &args, nullptr), 0);
  args.stringId = 564;
  EXPECT_EQ(QualityEventHook(context_, 16, &args, nullptr), 0);
  // The decoration of a 64-character caller stays inside its buffer.
  std::vector<WCHAR> small(64, u'x');
  small[0] = 0;
  StringDecorate(context_, 570, small.data(), 64);
  EXPECT_EQ(std::u16string(small.data()), std::u16string(63, u'n'));
  StringDecorate(context_, 566, small.data(), 64);
  EXPECT_EQ(std::u16string(small.data()), u"E1");
}

}  // namespace
}  // namespace modules_test
