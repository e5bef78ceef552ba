// Deployment sets: names, export and the guarded removal.
#include <string>

#include "../../common/paths/paths_fixture.h"
#include "settings/names.h"
#include "setup/scenario.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

// Tests the deployment-set code. First it checks the identifier arithmetic on six-character
// base-36 names. Next comes the export, which copies a user's presets and quality settings into a
// clock-named folder of Q-prefixed files and writes a list file beside the saved file. Last is
// ScenarioRemove, which deletes that list and empties the set folder only when the recorded base
// file passes its checks. The Scenario fixture fixes the wall clock and builds the lists in the
// user ini. ScenarioMakeFolder runs before ScenarioExport, and ScenarioDeleteFolder clears a
// folder a failed export left behind. N turns an int into its decimal UTF-16 text.
std::u16string N(int value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

TEST(ScenarioNames, IdentifierArithmetic) {
  SYSTEMTIME time{};
  time.wYear = 2026;
  time.wMonth = 3;
  time.wDay = 5;
  time.wHour = 14;
  time.wMinute = 7;
  time.wSecond = 9;
  EXPECT_EQ(1805638029u, PseudoSecondsSince1970(&time));
  WCHAR id[7];
  // Base36Id6 writes six characters plus the terminator, which is why id holds 7.
  EXPECT_EQ(std::u16string(Base36Id6(1805638029u, id)), u"TV137X");
  struct Row {
    const char16_t* from;
    const char16_t* up;
  } rows[] = {{u"00000Z", u"000010"}, {u"ZZZZZZ", u"000000"}, {u"000009", u"00000A"}, {u"TV137X", u"TV137Y"}};
  for (const Row& row : rows) {
    std::u16string text = row.from;
    ScenarioIdIncrement(text.data());
    EXPECT_EQ(text, row.up);
    ScenarioIdDecrement(text.data());
    EXPECT_EQ(text, row.from);
  }
  EXPECT_EQ(u'9', ScenarioIndexChar(9));
  EXPECT_EQ(u'A', ScenarioIndexChar(10));
  EXPECT_EQ(u'Z', ScenarioIndexChar(35));
  // Only indexes 0 to 35 have a character; 36 gives 0.
  EXPECT_EQ(0, ScenarioIndexChar(36));
}

class Scenario : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Users", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Users\\me", nullptr));
    // The third field is the day of week; the fourth (5) is the day whose digits appear in the set
    // folder name.
    SYSTEMTIME time{2026, 3, 4, 5, 14, 7, 9, 0};
    FILETIME ticks{};
    ASSERT_TRUE(SystemTimeToFileTime(&time, &ticks));
    Profile([&](zwin::MachineProfile& p) {
      p.wallClock = (static_cast<ULONGLONG>(ticks.dwHighDateTime) << 32) | ticks.dwLowDateTime;
    });
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    ini_ = UserIniPath(context_.get());
    section_ = GetSettingsFileSection(context_.get());
    // Ten FreeSize sections carrying the settings section suffix are in the user ini before every
    // test.
    for (int i = 0; i < 10; ++i) Put(ini_, u"FreeSize" + N(i) + section_, u"Name", u"size");
  }
  static void Put(const std::u16string& file, const std::u16string& section, const char16_t* key,
                  const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value.c_str(), file.c_str()));
  }
  static std::u16string Get(const std::u16string& file, const std::u16string& section, const char16_t* key) {
    WCHAR value[300];
    GetPrivateProfileStringW(section.c_str(), key, u"<none>", value, 300, file.c_str());
    return value;
  }
  static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Per preset this writes a .qst file with one setting and one condition, plus PresetList<i> and
  // PresetList<i>Name keys in the printer's section pointing at it.
  void Presets(int count) {
    Put(ini_, paths_test::kPrinterName, u"Count", N(count));
    for (int i = 0; i < count; ++i) {
      const std::u16string file = u"C:\\_zelm\\user" + N(i) + u".qst";
      Put(file, paths_test::kPrinterName, u"Setting", u"v" + N(i));
      Put(file, u"condition", u"ConditionOption0_0", u"Duplex");
      Put(ini_, paths_test::kPrinterName, (u"PresetList" + N(i)).c_str(), file);
      Put(ini_, paths_test::kPrinterName, (u"PresetList" + N(i) + u"Name").c_str(), u"Mine");
    }
  }
  // Same shape for quality lists, keyed QualityCount, QualityList<i> and QualityList<i>Name.
  void Qualities(int count) {
    Put(ini_, paths_test::kPrinterName, u"QualityCount", N(count));
    for (int i = 0; i < count; ++i) {
      const std::u16string file = u"C:\\_zelm\\q" + N(i) + u".qsq";
      Put(file, paths_test::kPrinterName, u"Quality", u"q");
      Put(ini_, paths_test::kPrinterName, (u"QualityList" + N(i)).c_str(), file);
      Put(ini_, paths_test::kPrinterName, (u"QualityList" + N(i) + u"Name").c_str(), u"Fine");
    }
  }
  ContextPtr context_;
  std::u16string ini_, section_;
  // The saved file's stem, office, names the set folder and the office.lst list file written
  // beside it.
  const std::u16string saved_ = u"C:\\Users\\me\\office.qst";
};

TEST_F(Scenario, ExportWritesTheSetAndRemoveTakesItAway) {
  Presets(2);
  Qualities(1);
  WCHAR base[260];
  ASSERT_EQ(1, ScenarioMakeFolder(saved_.c_str(), base, context_.get()));
  // The folder name is the clock's digits followed by the saved file's stem; the base file is Q
  // plus the six-character id and one more character.
  EXPECT_EQ(std::u16string(base), u"C:\\_zelm\\zelm\\20260305140709office\\QTV137X1.qsb");
  ASSERT_EQ(1, ScenarioExport(saved_.c_str(), base, context_.get()));
  EXPECT_EQ(std::u16string(base), u"C:\\_zelm\\zelm\\20260305140709office\\QTV137X1.qsb");
  const std::u16string set = u"C:\\_zelm\\zelm\\20260305140709office\\";
  // Deficonfiles2 names the second preset's file, QTV137X1.qsd; the quality file takes the
  // incremented id, QTV137Y0.
  EXPECT_EQ(Get(base, section_, u"Deficonfiles2"), u"%sysdir%QTV137X1.qsd");
  EXPECT_EQ(Get(base, section_, u"Defqualityfiles1"), u"%sysdir%QTV137Y0.qsq");
  // The exported preset carries its Setting under the settings section, not under the printer
  // section it was read from.
  EXPECT_EQ(Get(set + u"QTV137X1.qsd", section_, u"Setting"), u"v1");
  EXPECT_EQ(Get(set + u"QTV137X0.qsd", u"condition", u"ConditionOption0_0"), u"Duplex");
  // The quality file gets qualityname from QualityList0Name (Fine) rather than a copy of its
  // Quality key.
  EXPECT_EQ(Get(set + u"QTV137Y0.qsq", section_, u"qualityname"), u"Fine");
  const std::u16string list = u"C:\\Users\\me\\office.lst";
  EXPECT_EQ(Get(list, u"ScenarioInstallData", u"DefaultQst"), base);
  EXPECT_EQ(Get(list, u"ScenarioInstallData", u"OtherFiles3"), set + u"QTV137Y0.qsq");
  // The saved file itself also receives a ScenarioInstallData section holding DriverType.
  EXPECT_EQ(Get(saved_, u"ScenarioInstallData", u"DriverType"), u"ZELM");
  EXPECT_EQ(1, ScenarioRemove(saved_.c_str(), context_.get()));
  EXPECT_FALSE(Exists(list));
  EXPECT_FALSE(Exists(set));
  // Removal takes the list file and the set folder but leaves the source preset files.
  EXPECT_TRUE(Exists(u"C:\\_zelm\\user0.qst"));
}

TEST_F(Scenario, ThirtySevenQualityListsAreRefused) {
  Presets(1);
  Qualities(37);
  WCHAR base[260];
  ASSERT_EQ(1, ScenarioMakeFolder(saved_.c_str(), base, context_.get()));
  // With 37 quality lists the export returns 0 after the folder was already made, so the test
  // clears it.
  EXPECT_EQ(0, ScenarioExport(saved_.c_str(), base, context_.get()));
  // ScenarioDeleteFolder takes the base file's path and removes the folder that holds it.
  EXPECT_EQ(1, ScenarioDeleteFolder(base));
  EXPECT_FALSE(Exists(u"C:\\_zelm\\zelm\\20260305140709office"));
}

TEST_F(Scenario, RemovalEmptiesOnlyItsOwnSetFolder) {
  const std::u16string list = u"C:\\Users\\me\\office.lst";
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm\\zelm", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm\\zelm\\set", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Users\\me\\docs", nullptr));
  // Identical base files sit in the set folder and in a folder outside the zelm tree, which the
  // link below also reaches.
  Put(u"C:\\_zelm\\zelm\\set\\QABCDEF1.qsb", u"x", u"k", u"v");
  Put(u"C:\\Users\\me\\docs\\QABCDEF1.qsb", u"x", u"k", u"v");
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm\\zelm\\link", u"C:\\Users\\me\\docs", SYMBOLIC_LINK_FLAG_DIRECTORY));
  struct Row {
    const char16_t* base;
    const char16_t* type;
    bool removed;  // the set folder emptied
  } rows[] = {
      {u"C:\\Users\\me\\docs\\QABCDEF1.qsb", u"ZELM", false},                // another folder
      {u"C:\\_zelm\\zelm\\link\\QABCDEF1.qsb", u"ZELM", false},              // through a link
      {u"C:\\_zelm\\zelm\\set\\..\\..\\..\\Users\\me\\docs\\QABCDEF1.qsb", u"ZELM", false},
      {u"C:\\_zelm\\zelm\\set\\other.qsb", u"ZELM", false},                  // not the template
      {u"C:\\_zelm\\zelm\\set\\QABCDEF1.qsb", u"OTHER", false},              // a foreign header
      {u"C:\\_zelm\\zelm\\.\\set\\QABCDEF1.qsb", u"ZELM", true},
  };
  // Rows point the list at a base file reached through another folder, a link, ".." segments,
  // another name or another type; only the last row resolves into the set folder, names the
  // template file and carries ZELM, so only it empties the set.
  for (const Row& row : rows) {
    Put(list, u"ScenarioInstallData", u"DefaultQst", row.base);
    Put(list, u"ScenarioInstallData", u"DriverType", row.type);
    EXPECT_EQ(1, ScenarioRemove(saved_.c_str(), context_.get()));
    // The list file goes on every call, whether or not the set folder is emptied, and the outside
    // copy always survives.
    EXPECT_FALSE(Exists(list));
    EXPECT_TRUE(Exists(u"C:\\Users\\me\\docs\\QABCDEF1.qsb"));
    EXPECT_EQ(!row.removed, Exists(u"C:\\_zelm\\zelm\\set\\QABCDEF1.qsb"));
  }
  // No list file: nothing else goes.
  EXPECT_EQ(1, ScenarioRemove(saved_.c_str(), context_.get()));
  EXPECT_TRUE(Exists(u"C:\\Users\\me\\docs\\QABCDEF1.qsb"));
}

TEST_F(Scenario, DeletingTheFolderRemovesALinkAsALink) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm\\zelm", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm\\zelm\\set", nullptr));
  Put(u"C:\\Users\\me\\keep.ini", u"x", u"k", u"v");
  // The link's target lies outside the folder and is read-only.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Users\\me\\keep.ini", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateSymbolicLinkW(u"C:\\_zelm\\zelm\\set\\a.qsd", u"C:\\Users\\me\\keep.ini", 0));
  Put(u"C:\\_zelm\\zelm\\set\\QABCDEF1.qsb", u"x", u"k", u"v");
  // Deleting the folder removes the link itself: the target keeps existing and its attributes stay
  // exactly read-only.
  EXPECT_EQ(1, ScenarioDeleteFolder(u"C:\\_zelm\\zelm\\set\\QABCDEF1.qsb"));
  EXPECT_TRUE(Exists(u"C:\\Users\\me\\keep.ini"));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), GetFileAttributesW(u"C:\\Users\\me\\keep.ini"));
}

}  // namespace
