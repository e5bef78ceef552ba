// Preset files: condition expressions and groups, the disable list, the
// tint-block gate, path macros, the refresh of an installed copy, and the
// preset and quality lists of the settings ini.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/store/settings_files_fixture.h"
#include "modules/setting_modules.h"
#include "settings/paths.h"
#include "settings/setup_services.h"
#include "store/preset_files.h"
#include "zwin/sysinfo.h"
#include "zwin/text.h"

namespace {

using files_test::SettingsFilesTest;

// Term values by name; unknown names are false.
int TermOf(const char* name, void* data) {
  // Callers pass the address of a std::map<std::string, int> as data, as every call in this file
  // does, and the returned int is the term's value.
  auto* values = static_cast<std::map<std::string, int>*>(data);
  auto it = values->find(name);
  return it == values->end() ? 0 : it->second;
}

// Each row gives an expression, the values of A, B and C, and the expected result. "A | B & C"
// with 1, 0, 0 gives 0, and "A & B | C" with 0, 1, 1 also gives 0, so neither row treats & as
// binding tighter than |. The tab row shows that blanks and tabs around names and operators are
// skipped, and "Unknown" reads as 0 through TermOf, so "!Unknown" is 1.
TEST(ConditionExpressions, LeftToRightWithoutPrecedence) {
  struct Case {
    const char* text;
    int a, b, c;
    int expected;
  };
  const Case cases[] = {
      {"A | B & C", 1, 0, 1, 1}, {"A | B & C", 1, 0, 0, 0}, {"A | B & C", 0, 0, 1, 0},
      {"A | B & C", 0, 1, 1, 1}, {"A & B | C", 0, 1, 1, 0}, {"A & B | C", 1, 0, 1, 1},
      {"A&B", 1, 1, 0, 1},       {"!A", 0, 0, 0, 1},        {"!A", 1, 0, 0, 0},
      {"\t A \t|\tC", 0, 0, 1, 1}, {"Unknown", 1, 1, 1, 0},  {"!Unknown", 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    std::map<std::string, int> values{{"A", c.a}, {"B", c.b}, {"C", c.c}};
    // The second argument, 1, seeds the running value. The streamed text names the failing row's
    // expression and its three values.
    EXPECT_EQ(c.expected, ConditionExpressionEvaluate(c.text, 1, TermOf, &values))
        << c.text << " " << c.a << c.b << c.c;
  }
  // "! A" ends before the name: the running value stays.
  std::map<std::string, int> values{{"A", 1}};
  EXPECT_EQ(1, ConditionExpressionEvaluate("! A", 1, TermOf, &values));
  EXPECT_EQ(0, ConditionExpressionEvaluate("! A", 0, TermOf, &values));
}

TEST(ConditionExpressions, TokensAndOverlongNames) {
  char name[kConditionNameBytes];
  int negate = 0, andFlag = 0;
  // The return is the count of characters consumed, all five of " !ab&". So the leading blank, the
  // '!' and the '&' after the name all belong to this one token.
  EXPECT_EQ(5, ConditionTokenNext(" !ab&", name, &negate, &andFlag));
  EXPECT_STREQ("ab", name);
  EXPECT_EQ(1, negate);
  EXPECT_EQ(1, andFlag);
  // andFlag was 1 from the previous call and is now 0, so each call writes it afresh. A name
  // followed by '|' is an or-token.
  ConditionTokenNext("x | y", name, &negate, &andFlag);
  EXPECT_EQ(0, andFlag);
  // The tokenizer reports this 300-character name by setting negate to -1 instead of 0 or 1.
  const std::string longName(300, 'N');
  std::map<std::string, int> values{{std::string(259, 'N'), 1}};
  ConditionTokenNext(longName.c_str(), name, &negate, &andFlag);
  EXPECT_EQ(-1, negate);
  // The 259-character prefix maps to 1, yet the expression gives 0. An overlong name is not cut
  // down to a shorter term that could match.
  EXPECT_EQ(0, ConditionExpressionEvaluate(longName.c_str(), 1, TermOf, &values));
  values["A"] = 1;
  // Evaluation goes on past the overlong term: with A at 1, "<long> | A" gives 1.
  EXPECT_EQ(1, ConditionExpressionEvaluate((longName + " | A").c_str(), 1, TermOf, &values));
}

// Each test gets a fresh context from Make(), and a null one stops the test in SetUp.
class PresetFiles : public SettingsFilesTest {
 protected:
  void SetUp() override {
    SettingsFilesTest::SetUp();
    context_ = Make();
    ASSERT_NE(context_, nullptr);
  }
  // Writes a [condition] section holding the given lines to cond.qsr in the driver directory, then
  // evaluates its groups with TermOf. values is a copy, so its address stays valid for the whole
  // call.
  int Groups(const std::string& condition, std::map<std::string, int> values) {
    const std::u16string path = DriverFile(u"cond.qsr");
    WriteFileText(path, "[condition]\r\n" + condition);
    return PresetConditionsEvaluate(path.c_str(), TermOf, &values);
  }
  SettingsContext* context_ = nullptr;
};

// Keys are ConditionOption<group>_<index>. One met option meets its group (F then T gives 1),
// every group present must be met (group 0 true with group 2 false gives 0), group numbers may
// skip, and no keys at all gives 1.
TEST_F(PresetFiles, ConditionGroups) {
  const std::map<std::string, int> v{{"T", 1}, {"F", 0}};
  EXPECT_EQ(1, Groups("", v));
  EXPECT_EQ(1, Groups("ConditionOption0_0=F\r\nConditionOption0_1=T\r\n", v));
  EXPECT_EQ(0, Groups("ConditionOption0_0=F\r\nConditionOption0_1=F\r\n", v));
  EXPECT_EQ(1, Groups("ConditionOption0_1=F\r\n", v));  // 0_0 missing: the group is met
  EXPECT_EQ(1, Groups("ConditionOption0_0=T\r\nConditionOption2_0=T\r\n", v));
  EXPECT_EQ(0, Groups("ConditionOption0_0=T\r\nConditionOption2_0=F\r\n", v));
  EXPECT_EQ(0, Groups("ConditionOption0_0=F\r\nConditionOption2_0=T\r\n", v));
}

// The sample's installed options against its default configuration (256 MB):
// an option the printer has reads as hidden, so the frame-memory option of
// 256 MB meets a condition and that of 32 MB does not.
TEST_F(PresetFiles, ConditionsAgainstTheInstalledOptions) {
  struct Case {
    const char* condition;
    int expected;
  };
  const Case cases[] = {
      {"", 1},
      {"ConditionOption0_0=Opt_Frame256MB\r\n", 1},
      {"ConditionOption0_0=Opt_Frame32MB\r\n", 0},
      {"ConditionOption0_0=!Opt_Frame32MB\r\n", 1},
      {"ConditionOption0_0=Opt_Frame32MB | Opt_Frame256MB\r\n", 1},
      {"ConditionOption0_0=Opt_Frame32MB\r\nConditionOption0_1=Opt_Frame256MB\r\n", 1},
      {"ConditionOption0_0=Opt_Frame256MB\r\nConditionOption1_0=Opt_Frame32MB\r\n", 0},
      {"ConditionOption0_0=Opt_NoSuchOption\r\n", 0},
  };
  // The same file is rewritten for each case, so every case sees only its own section.
  const std::u16string path = DriverFile(u"cond.qsr");
  for (const Case& c : cases) {
    WriteFileText(path, std::string("[condition]\r\n") + c.condition);
    // Term values come from the context's installed options. An unknown option reads as false, and
    // options in separate groups (0_0 and 1_0) must both hold.
    EXPECT_EQ(c.expected, PresetConditionMatches(path.c_str(), context_)) << c.condition;
  }
}

// A [disable] key named after the driver makes PresetAllowedForDriver give 0 when set to 1, and 1
// when set to 0.
TEST_F(PresetFiles, DisableListAndTintGate) {
  const std::u16string path = DriverFile(u"p.qsr");
  for (int value : {1, 0}) {
    WriteFileText(path, "[disable]\r\nZELM Printer Driver=" + std::to_string(value) + "\r\n");
    EXPECT_EQ(value ? 0 : 1, PresetAllowedForDriver(path.c_str(), context_));
  }
  // The ini key name of item 60 replaces the "X" of each "X=" line in the cases below. An empty
  // name would leave the cases testing nothing, hence the assert.
  const std::string wmKey = files_test::Narrow(Key(context_, 60));
  ASSERT_FALSE(wmKey.empty());
  // With item 540 at 0 the gate passes anything, even a .txt file that does not exist. At 1 the
  // file's contents decide.
  ItemSet(context_, 540, 0);
  EXPECT_EQ(1, PresetPassesTintBlockCheck(DriverFile(u"any.txt").c_str(), context_));
  ItemSet(context_, 540, 1);
  struct Case {
    const char16_t* name;
    const char* text;
    int expected;
  };
  const std::string lang = files_test::Narrow(GetLanguageSection(context_));
  // A .qsr is read in the "ZELM Test" section and a .qsd in the language section; there the key at
  // 1 fails and at 0 passes. An upper-case .QSR and a .txt fail even with 0.
  const Case cases[] = {
      {u"a.qsr", "[ZELM Test]\r\nX=0\r\n", 1}, {u"b.qsr", "[ZELM Test]\r\nX=1\r\n", 0},
      {u"c.qsd", "[LANG]\r\nX=1\r\n", 0},      {u"d.qsd", "[LANG]\r\nX=0\r\n", 1},
      {u"e.QSR", "[ZELM Test]\r\nX=0\r\n", 0}, {u"f.txt", "", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // Replaces only the 'X', so "X=0" becomes "<key>=0".
    if (auto at = text.find("X="); at != std::string::npos) text.replace(at, 1, wmKey);
    if (auto at = text.find("LANG"); at != std::string::npos) text.replace(at, 4, lang);
    const std::u16string file = DriverFile(c.name);
    WriteFileText(file, text);
    EXPECT_EQ(c.expected, PresetPassesTintBlockCheck(file.c_str(), context_)) << files_test::Narrow(c.name);
  }
}

// Mode 1 resolves against the driver: %windir% and bare names go to the driver directory, %sysdir%
// to the printer's data folder, and ".." to the parent of the system directory. Mode 0 uses the
// Windows and system directories instead. A backslash after a macro is kept as written, so mode 0
// doubles it, and an absolute path is left alone.
TEST_F(PresetFiles, PathMacros) {
  WCHAR system[260], windows[260];
  GetSystemDirectoryW(system, 260);
  GetWindowsDirectoryW(windows, 260);
  const std::u16string driverDir = DriverFile(u"");
  WCHAR data[260] = {};
  // An empty file name gives the data folder itself, which is what %sysdir% expands to in mode 1.
  DataFolderPathForPrinter(data, 260, u"", context_, nullptr);
  const std::u16string sys = system, win = windows;
  // The system directory without its last component, which is what ".." gives in mode 1.
  const std::u16string parent = sys.substr(0, sys.rfind(u'\\'));
  struct Case {
    const char16_t* name;
    int mode;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"%windir%\\a.qsr", 1, driverDir + u"\\a.qsr"},
      {u"%WINDIR%\\a.qsr", 0, win + u"\\\\a.qsr"},
      {u"%sysdir%\\a.qsr", 1, std::u16string(data) + u"\\a.qsr"},
      {u"%sysdir%\\a.qsr", 0, sys + u"\\\\a.qsr"},
      {u"..\\a.qsr", 1, parent + u"\\a.qsr"},
      {u".\\a.qsr", 1, driverDir + u"a.qsr"},
      {u".\\a.qsr", 0, sys + u"\\a.qsr"},
      {u"a.qsr", 1, driverDir + u"a.qsr"},
      {u"a.qsr", 0, sys + u"\\a.qsr"},
      {u"D:\\x\\a.qsr", 0, u"D:\\x\\a.qsr"},
  };
  for (const Case& c : cases) {
    WCHAR path[260];
    // Each case expands in place in a 260-character buffer and must report 1.
    lstrcpynW(path, c.name, 260);
    EXPECT_EQ(1, ExpandPresetPath(path, 260, c.mode, context_)) << files_test::Narrow(c.name);
    EXPECT_EQ(c.expected, std::u16string(path)) << files_test::Narrow(c.name) << " " << c.mode;
  }
  // A 270-character name makes the expansion answer 0 even though the buffer holds 300.
  WCHAR longName[300];
  for (int i = 0; i < 270; ++i) longName[i] = u'x';
  longName[270] = 0;
  EXPECT_EQ(0, ExpandPresetPath(longName, 300, 1, context_));
  // ExpandPresetFilePath refuses a four-letter extension such as ".qsrx" and takes ".qsr".
  WCHAR four[260] = u"preset.qsrx";
  EXPECT_EQ(0, ExpandPresetFilePath(four, 260, context_));
  WCHAR three[260] = u"preset.qsr";
  EXPECT_EQ(1, ExpandPresetFilePath(three, 260, context_));
  // An 8-character buffer cannot take the expanded path. The call answers 0 and leaves an empty
  // string, not a partial path.
  WCHAR small[8] = u"a.qsr";
  EXPECT_EQ(0, ExpandPresetPath(small, 8, 1, context_));
  EXPECT_EQ(0, small[0]);
}

TEST_F(PresetFiles, RefreshCopiesLongSectionsWhole) {
  std::string condition = "[condition]\r\n";
  int count = 0;
  // Appends numbered 200-character keys until the text passes 70,000 bytes; count ends as the
  // number of keys written.
  while (condition.size() < 70000) {
    condition += "Key" + std::to_string(count++) + "=" + std::string(200, 'c') + "\r\n";
  }
  const std::u16string driver = DriverFile(u"drv.qsr");
  const std::u16string installed = DriverFile(u"inst.qsr");
  WriteFileText(driver, condition + "[disable]\r\nOther=1\r\n");
  WriteFileText(installed, "[condition]\r\nstale=1\r\n");
  PresetFileRefreshSections(installed.c_str(), driver.c_str(), 4, context_);
  std::vector<std::u16string> keys = SectionKeys(installed, u"condition");
  // The installed section ends with as many keys as the driver copy, Key0 first, so it was copied
  // whole and not cut short.
  ASSERT_EQ(static_cast<size_t>(count), keys.size());
  EXPECT_EQ(u"Key" + std::u16string(1, u'0'), keys.front());
  // The [disable] section comes across too, and the refresh stamps QstVersion 322 into the "ZELM
  // Test" section.
  EXPECT_EQ(u"1", IniGet(installed, u"disable", u"Other"));
  EXPECT_EQ(u"322", IniGet(installed, u"ZELM Test", u"QstVersion"));
}

TEST_F(PresetFiles, ListsOfTheSettingsIni) {
  const std::u16string ini = IniPath(context_);
  // Both ways of adding append to one list: Count reaches 2 and entries are numbered from 0.
  EXPECT_EQ(1, PresetListAppend(context_, u"C:\\a.qst", u"First", u"note"));
  EXPECT_EQ(1, PresetListAddChecked(ini.c_str(), u"C:\\b.qsr", nullptr, nullptr, 0, context_));
  EXPECT_EQ(u"2", IniGet(ini, u"ZELM Test", u"Count"));
  EXPECT_EQ(u"First", IniGet(ini, u"ZELM Test", u"PresetList0Name"));
  EXPECT_EQ(u"C:\\b.qsr", IniGet(ini, u"ZELM Test", u"PresetList1"));
  // A null name is stored as "NoName" and a null comment as an empty string.
  EXPECT_EQ(u"NoName", IniGet(ini, u"ZELM Test", u"PresetList1Name"));
  EXPECT_EQ(u"", IniGet(ini, u"ZELM Test", u"PresetList1Comment"));

  // The quality list keeps its own QualityCount beside Count, and QualityListClear sets it back to
  // 0.
  QualityListAddEntry(ini.c_str(), u"C:\\q.qsq", nullptr, 0, context_);
  EXPECT_EQ(u"1", IniGet(ini, u"ZELM Test", u"QualityCount"));
  EXPECT_EQ(u"NoName", IniGet(ini, u"ZELM Test", u"QualityList0Name"));
  QualityListClear(context_);
  EXPECT_EQ(u"0", IniGet(ini, u"ZELM Test", u"QualityCount"));

  WCHAR path[260];
  // A .qsr path yields a .qsd settings-data path and a .qsq quality-data path with the same base
  // name. An empty name gives 0.
  ASSERT_EQ(1, MakeSettingsDataPath(path, u"C:\\x\\name.qsr", 260, 4, context_));
  EXPECT_EQ(u"name.qsd", std::u16string(PathGetFileName(path)));
  ASSERT_EQ(1, MakeQualityDataPath(path, u"C:\\x\\name.qsr", 260, context_));
  EXPECT_EQ(u"name.qsq", std::u16string(PathGetFileName(path)));
  EXPECT_EQ(0, ChangeExtToSettingsData(path, u"", 260));
}

TEST_F(PresetFiles, DefaultQstOfTheDriverIni) {
  WCHAR buffer[260];
  // Without a DefaultQst key in the driver ini, the call answers 0.
  EXPECT_EQ(0, DriverIniGetDefaultQst(buffer, context_));
  const std::u16string ini = DriverIniPath(context_);
  WritePrivateProfileStringW(GetLanguageSection(context_), u"DefaultQst", u"bundle.qsb", ini.c_str());
  EXPECT_EQ(1, DriverIniGetDefaultQst(buffer, context_));
  EXPECT_EQ(u"bundle.qsb", std::u16string(buffer));
  // The bare name read from the ini becomes, in place, a path in the driver directory.
  DriverDirAbsolutePath(buffer, 260, context_);
  EXPECT_EQ(DriverFile(u"bundle.qsb"), std::u16string(buffer));
}

}  // namespace
