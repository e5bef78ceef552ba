// zelmsheet on the sample printer, installed once in a machine root by
// zelmprint: each case plays its actions and reads what the tool printed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/machine_fixture.h"
#include "support/tool_run.h"

namespace {

using Result = zwin_test::ToolRun;
using zwin_test::RunTool;

// Reads the whole file as raw bytes through istreambuf_iterator, so CR/LF pairs come back
// unchanged. If the file cannot be opened, the stream yields nothing and the result is an empty
// string, which the chapter test treats as no picture.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test in the suite shares one machine root, installed once by zelmprint before the first
// test and removed after the last. Sheet runs zelmsheet as a fresh process against that root. The
// chapter test installs a root of its own, so its edited ini never reaches the shared one.
class ZelmSheetToolTest : public ::testing::Test {
 protected:
  // root_ is set before the install runs. A failed install is reported here with the tool's own
  // output, and TearDownTestSuite still finds the folder and removes it.
  static void SetUpTestSuite() {
    root_ = new std::string(zwin_test::MakeTempFolder("zelm-sheet-root-"));
    Result installed = RunTool(ZELMPRINT_PATH, {"install", "--root", *root_});
    ASSERT_EQ(installed.code, 0) << installed.out << installed.errors;
  }
  // remove_all with an error_code reports a failed delete in ec instead of throwing, so teardown
  // cannot abort the run. root_ is reset to null after it is freed.
  static void TearDownTestSuite() {
    std::error_code ec;
    if (root_) std::filesystem::remove_all(*root_, ec);
    delete root_;
    root_ = nullptr;
  }
  // args is taken by value so "--root <root>" can be put in front. The root option therefore
  // always comes before the caller's own actions.
  static Result Sheet(std::vector<std::string> args) {
    args.insert(args.begin(), {"--root", *root_});
    return RunTool(ZELMSHEET_PATH, args);
  }
  // Path of the shared root: set by SetUpTestSuite, freed by TearDownTestSuite, and null outside
  // the suite's run.
  static std::string* root_;
};

std::string* ZelmSheetToolTest::root_ = nullptr;

// One zelmsheet run and what it must print. The arguments follow the root option that Sheet adds.
struct Case {
  const char* name;
  std::vector<std::string> args;
  // Expected exit status. The cases below use 0 when the run completes, 1 when an action names
  // something the model or sheet lacks, and 2 for an option value the tool refuses.
  int code;
  std::vector<std::string> printed;  // lines of standard output, each present
  std::vector<std::string> absent;   // texts standard output must not hold
  const char* error;                 // text of standard error, or null
};

// Each case is its own process. Worked example for the spinner case: 50 is typed and committed by
// tab, line-up gives 51, and two line-downs give 49, so the saved change reads zdmScaleH 100 ->
// 49. In the first case the box answered abort clears the N-up tick again, so only the duplex
// change is reported and zdmFuncSelectNup must not appear.
TEST_F(ZelmSheetToolTest, ActionsChangeTheSettingsAndReportTheirBoxes) {
  const Case cases[] = {
      {"N-up with duplex refused by abort",
       {"--page", "1003", "--tick", "2086", "--tick", "ZVX_IDC_EDIT_CHOICE_NUP", "--answer", "abort"},
       0,
       {"page 1003", "tick 2086: checked",
        "message: Pages per sheet cannot be combined with this 2-sided setting. Choose Abort to turn off pages per "
        "sheet, or Ignore to keep both. -> abort",
        "tick ZVX_IDC_EDIT_CHOICE_NUP: unchecked",
        "document sheet: OK", "changed: zdmFuncSelectDuplex 0 -> 1"},
       {"zdmFuncSelectNup", "unanswered"},
       nullptr},
      {"an unanswered box takes its default button",
       {"--page", "ZVX_IDD_EDIT", "--tick", "2086", "--tick", "2082"},
       0,
       {"tick 2082: unchecked", "document sheet: OK"},
       {"zdmFuncSelectNup"},
       nullptr},
      {"a tray picked in its combo",
       {"--page", "1001", "--pick", "2007=Tray 2"},
       0,
       {"pick 2007=Tray 2: \"Tray 2\" selected", "changed: dmDefaultSource 7 -> 3"},
       {},
       nullptr},
      {"a scale typed, then stepped by its spinner",
       {"--page", "1002", "--type", "2049=50", "--key", "tab", "--scroll", "2050=line-up", "--scroll",
        "2050=line-down", "--scroll", "2050=line-down"},
       0,
       {"type 2049=50: \"50\"", "scroll 2050=line-up: position 51", "scroll 2050=line-down: position 49",
        "changed: zdmScaleH 100 -> 49"},
       {},
       nullptr},
      {"a scale pasted",
       {"--page", "1002", "--paste", "2049=75", "--key", "tab"},
       0,
       {"paste 2049=75: \"75\"", "changed: zdmScaleH 100 -> 75"},
       {},
       nullptr},
      {"cancel keeps everything", {"--page", "1003", "--tick", "2086", "--press", "cancel"}, 0,
       {"document sheet: cancelled"}, {"changed:"}, nullptr},
      {"an unknown control on the page", {"--page", "1003", "--tick", "2086", "--tick", "2999"}, 1,
       {"document sheet: cancelled"}, {"changed:"}, "no control 2999 on page 1003; nothing saved"},
      {"an unknown control name", {"--tick", "ZVX_IDC_NO_SUCH"}, 1, {}, {"sheet:"},
       "no control ZVX_IDC_NO_SUCH in the model; nothing saved"},
      {"an unknown row", {"--page", "1001", "--pick", "2007=Tray 9"}, 1, {"document sheet: cancelled"}, {"changed:"},
       "no row \"Tray 9\" in control 2007 (rows: \"Auto select\""},
      {"an unknown page", {"--page", "1999"}, 1, {}, {}, "no page 1999 in the model"},
      {"no open menu", {"--page", "1001", "--menu", "0"}, 1, {"document sheet: cancelled"}, {},
       "no open menu with an item 0"},
      {"a snap name with a folder", {"--snap", "a/b"}, 1, {}, {}, "--snap takes a plain NAME"},
      {"a page the sheet does not have", {"--page", "1017"}, 1, {"document sheet: cancelled"}, {},
       "the sheet has no page 1017"},
      {"a bad answer", {"--answer", "maybe", "--key", "tab"}, 2, {}, {}, "--answer takes ok, cancel"},
  };
  // SCOPED_TRACE labels every failure inside the loop with the case's name, since all cases share
  // one test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Sheet(c.args);
    EXPECT_EQ(r.code, c.code) << r.out << r.errors;
    // Appending "\n" means the expected text must end a line of output. So "document sheet: OK"
    // cannot be matched by a longer line that only begins with it.
    for (const std::string& line : c.printed) EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
    // Absent texts are plain substrings, so "changed:" rules out every changed line at once.
    for (const std::string& text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    // The error is matched as a substring, which lets the unknown-row case name only the first row
    // of the list. A null error instead demands that standard error be completely empty.
    if (c.error) EXPECT_NE(r.errors.find(c.error), std::string::npos) << r.errors;
    else EXPECT_EQ(r.errors, "");
  }
}

// A person's whole job: A5 landscape on the preset page, then two pages
// per sheet, then duplex (N-up turned on over duplex would be refused), OK,
// every page saved. The output device mode carries the choices.
TEST_F(ZelmSheetToolTest, AFiveLandscapeTwoUpThenDuplexEndToEnd) {
  // The pictures folder belongs to this test alone, so the page files found below can only come
  // from this run.
  const std::string pictures = zwin_test::MakeTempFolder("zelm-sheet-png-");
  // N-up is ticked before duplex, which keeps the run free of the refusal box. --png makes the
  // tool write each page of the sheet as a picture once OK is pressed.
  Result r = Sheet({"--page", "1001", "--pick", "ZVX_IDC_PRESET_CHOICE_PAPERSIZE=A5 (148 x 210 mm)", "--click", "2027",
                    "--page", "1003", "--tick", "ZVX_IDC_EDIT_CHOICE_NUP", "--tick", "ZVX_IDC_EDIT_CHOICE_DUPLEX",
                    "--press", "ok", "--png", pictures});
  EXPECT_EQ(r.code, 0) << r.out << r.errors;
  for (const char* line : {"tick ZVX_IDC_EDIT_CHOICE_NUP: checked", "tick ZVX_IDC_EDIT_CHOICE_DUPLEX: checked",
                           "document sheet: OK", "settings: orientation 2, paper 11, copies 1, colour 1, duplex 3, collate 0",
                           "changed: zdmFuncSelectNup 0 -> 1", "changed: zdmFuncSelectDuplex 0 -> 1"}) {
    EXPECT_NE(r.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << r.out;
  }
  // No "message:" line at all confirms that this order of ticks raised no box.
  EXPECT_EQ(r.out.find("message:"), std::string::npos) << r.out;
  // Each page must have both a picture named by its page id and a "page: <path>" line. The lines
  // are searched anywhere, so only the set of pages is checked, not their order.
  for (const char* page : {"1001", "1002", "1003", "1004", "1005", "1006", "1042"}) {
    const std::string path = pictures + "/" + page + ".png";
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    EXPECT_NE(r.out.find("page: " + path + "\n"), std::string::npos) << path;
  }
  // Removal with an error_code: a folder left behind is not a test failure.
  std::error_code ec;
  std::filesystem::remove_all(pictures, ec);
}

// The installed-options page of the printer sheet and the two lock dialogs.
TEST_F(ZelmSheetToolTest, OptionAndLockPicturesAreWritten) {
  const std::string dir = zwin_test::MakeTempFolder("zelm-sheet-png-");
  // --device opens the printer's sheet instead of the document sheet. Its page 1011 picture is
  // written even though the sheet is cancelled.
  Result sheet = Sheet({"--device", "--press", "cancel", "--png", dir});
  EXPECT_NE(sheet.out.find("page: " + dir + "/1011.png\n"), std::string::npos) << sheet.out << sheet.errors;
  // Each lock dialog is drawn by a run of its own into the same folder.
  for (const char* id : {"4031", "4032"}) {
    Result r = Sheet({"--dialog", id, "--png", dir});
    EXPECT_EQ(r.code, 0) << r.out << r.errors;
    EXPECT_NE(r.out.find("dialog: " + dir + "/" + id + ".png\n"), std::string::npos) << r.out;
  }
  // All three files are checked again after the last run, so no later run may have removed an
  // earlier picture.
  for (const char* name : {"1011", "4031", "4032"})
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + name + ".png")) << name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

// The options --png and --press come first, ahead of the page actions they govern. Each --snap
// NAME writes <dir>/NAME.png of whatever is showing at that point, so "preset-menu" is taken after
// the right-click on 2001.
TEST_F(ZelmSheetToolTest, PresetPagesAreSnapped) {
  const std::string dir = zwin_test::MakeTempFolder("zelm-sheet-png-");
  Result r = Sheet({"--png", dir, "--press", "cancel", "--page", "1002", "--pick", "2036=Booklet", "--snap", "basic",
                    "--page", "1001", "--snap", "preset", "--rclick", "2001", "--snap", "preset-menu"});
  EXPECT_EQ(r.code, 0) << r.out << r.errors;
  for (const char* name : {"basic", "preset", "preset-menu"}) {
    const std::string path = dir + "/" + name + ".png";
    EXPECT_NE(r.out.find("snap: " + path + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  // The pick on page 1002 must still be reported, even though the sheet is cancelled at the end.
  EXPECT_NE(r.out.find("pick 2036=Booklet: \"Booklet\" selected\n"), std::string::npos) << r.out;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The covers-and-chapters dialogs, each drawn on a context of its own.
TEST_F(ZelmSheetToolTest, CoverAndChapterDialogsAreDrawn) {
  const std::string dir = zwin_test::MakeTempFolder("zelm-sheet-png-");
  // A fresh process per dialog, and each is checked for both its "dialog:" line and a regular file
  // at that path.
  for (const char* dialog : {"1030", "1031", "1043", "1044", "4014"}) {
    Result r = Sheet({"--dialog", dialog, "--png", dir});
    EXPECT_EQ(r.code, 0) << dialog << r.out << r.errors;
    const std::string path = dir + "/" + dialog + ".png";
    EXPECT_NE(r.out.find("dialog: " + path + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// Keys of one section of an ini file set as given: the section's old lines
// of those keys dropped, the new ones put first.
void SetIniKeys(const std::string& path, const std::string& section,
                const std::vector<std::pair<std::string, std::string>>& keys) {
  std::istringstream in(ReadAll(path));
  std::string out, line, current;
  while (std::getline(in, line)) {
    // Each line keeps its own ending. A CR before the newline is stripped for matching and written
    // back as "\r\n"; a last line without any newline gets one.
    const bool crlf = !line.empty() && line.back() == '\r';
    if (crlf) line.pop_back();
    const std::string eol = crlf ? "\r\n" : "\n";
    // Any line that begins with '[' becomes the current section, including the target header
    // itself.
    if (!line.empty() && line[0] == '[') current = line;
    // When there is no '=', find returns npos and substr keeps the whole line, so header and blank
    // lines never equal a key.
    const std::string key = line.substr(0, line.find('='));
    bool replaced = false;
    // A line is dropped only inside the target section and only when its key equals one being set.
    // The same key in other sections is kept.
    for (const auto& k : keys) replaced = replaced || (current == "[" + section + "]" && key == k.first);
    if (!replaced) out += line + eol;
    // The new values are written right after the header, which puts them ahead of any lines the
    // section keeps.
    if (line == "[" + section + "]")
      for (const auto& k : keys) out += k.first + "=" + k.second + eol;
  }
  // The temporary ofstream truncates the file and writes the result. A failed open goes
  // unreported.
  std::ofstream(path, std::ios::trunc) << out;
}

// The chapter dialog of a printer whose settings give the chapter table a
// size and hold three chapters: its list shows them, unlike the sample's.
// The size is read under both names: the item's ini name when the context
// is made (the array's capacity), its own name when the chapter settings load.
TEST_F(ZelmSheetToolTest, ChapterDialogShowsThePrintersChapters) {
  // A root of its own, so editing its ini leaves the suite's shared root as installed.
  const std::string root = zwin_test::MakeTempFolder("zelm-sheet-chapters-");
  Result installed = RunTool(ZELMPRINT_PATH, {"install", "--root", root});
  ASSERT_EQ(installed.code, 0) << installed.out << installed.errors;
  SetIniKeys(root + "/c/_zelm/zelmcfg.ini", "ZELM Sample",
             {{"ChapterMax", "16"}, {"ChapterTrayMax", "4"}, {"wdmChapterMax", "16"}, {"wdmChapterTrayMax", "4"},
              {"wdmChapterNum", "3"},
              {"wdmChapterPage1", "1"}, {"wdmChapterTray1", "1"}, {"wdmChapterPage2", "5"},
              {"wdmChapterTray2", "2"}, {"wdmChapterPage3", "9"}, {"wdmChapterTray3", "3"}});
  const std::string plain = zwin_test::MakeTempFolder("zelm-sheet-png-");
  const std::string chapters = zwin_test::MakeTempFolder("zelm-sheet-png-");
  // "before" is drawn from the shared root's unchanged sample printer and "after" from the edited
  // root, both as dialog 1044.
  Result before = Sheet({"--dialog", "1044", "--png", plain});
  Result after = RunTool(ZELMSHEET_PATH, {"--root", root, "--dialog", "1044", "--png", chapters});
  EXPECT_EQ(before.code, 0) << before.out << before.errors;
  EXPECT_EQ(after.code, 0) << after.out << after.errors;
  // The emptiness check comes first, so a missing picture fails here rather than passing the byte
  // comparison with the plain one.
  const std::string drawn = ReadAll(chapters + "/1044.png");
  EXPECT_FALSE(drawn.empty()) << after.out;
  // Raw PNG bytes are compared: any difference shows the edited chapter settings changed what the
  // dialog drew.
  EXPECT_NE(drawn, ReadAll(plain + "/1044.png"));
  std::error_code ec;
  for (const std::string& dir : {root, plain, chapters}) std::filesystem::remove_all(dir, ec);
}

TEST_F(ZelmSheetToolTest, CommonModuleDialogsAreDrawn) {
  const std::string dir = zwin_test::MakeTempFolder("zelm-sheet-png-");
  // 1010 and 1015 are pages of the printer's sheet, drawn with it.
  for (const char* id : {"1019", "4005", "4020", "4021", "4022", "1025", "4027", "1027", "1065", "4029"}) {
    // Each id gets a run of its own. Only the exit status and the file's existence are checked,
    // not the "dialog:" line.
    Result r = Sheet({"--dialog", id, "--png", dir});
    EXPECT_EQ(r.code, 0) << id << r.out << r.errors;
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + id + ".png")) << id << r.out << r.errors;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// Dialogs drawn with a password typed: the picture is written, the text
// never printed.
TEST_F(ZelmSheetToolTest, DialogsAreDrawnWithATypedPassword) {
  const std::string dir = zwin_test::MakeTempFolder("zelm-sheet-png-");
  // One password dialog and the text typed into it.
  struct Case {
    const char* dialog;
    const char* typed;  // CONTROL=TEXT
  };
  // 4019 is opened through the printer sheet and snapped under its own id, so both cases leave
  // <dir>/<id>.png.
  for (const Case& c : {Case{"4005", "2527=Pw47"}, Case{"4019", "2988=Nk58"}}) {
    // The advanced tab is a page of the printer's sheet, snapped there.
    Result r = std::string(c.dialog) == "4019"
                   ? Sheet({"--device", "--press", "cancel", "--png", dir, "--page", c.dialog, "--type", c.typed,
                            "--snap", c.dialog})
                   : Sheet({"--dialog", c.dialog, "--png", dir, "--type", c.typed});
    EXPECT_EQ(r.code, 0) << c.dialog << r.out << r.errors;
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + c.dialog + ".png")) << c.dialog << r.out << r.errors;
    // The control ids here have four digits, so offset 5 skips "NNNN=": "2527=Pw47" gives "Pw47".
    const std::string text = std::string(c.typed).substr(5);
    // The typed text must appear in neither standard output nor standard error.
    EXPECT_EQ((r.out + r.errors).find(text), std::string::npos) << r.out << r.errors;
  }
  // Clicking control 1 on dialog 4005 with nothing typed must end with a nonzero status.
  EXPECT_NE(Sheet({"--dialog", "4005", "--png", dir, "--click", "1"}).code, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The custom-size and font-substitution dialogs, drawn with their lists
// filled by the modules' window halves.
TEST_F(ZelmSheetToolTest, CustomSizeAndFontDialogsAreDrawn) {
  const std::string dir = zwin_test::MakeTempFolder("zelm-sheet-png-");
  // Each dialog is a separate run, checked for its "dialog:" line and its file.
  for (const char* id : {"1013", "1017", "1041", "4004"}) {
    Result r = Sheet({"--dialog", id, "--png", dir});
    const std::string path = dir + "/" + id + ".png";
    EXPECT_EQ(r.code, 0) << id << r.out << r.errors;
    EXPECT_NE(r.out.find("dialog: " + path + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  // The font-substitution page is a page of the printer's sheet.
  Result fonts = Sheet({"--device", "--png", dir, "--press", "cancel", "--page", "1009", "--snap", "fonts"});
  EXPECT_EQ(fonts.code, 0) << fonts.out << fonts.errors;
  EXPECT_NE(fonts.out.find("snap: " + dir + "/fonts.png\n"), std::string::npos) << fonts.out;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/fonts.png")) << fonts.out;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The print-quality tab and its dialogs: the user-quality pages, the
// colour-profile dialogs and the profile browse drawn as pictures.
TEST_F(ZelmSheetToolTest, QualityPagesAndDialogsAreSnapped) {
  const std::string dir = zwin_test::MakeTempFolder("zelm-sheet-png-");
  // Page 1006 of the document sheet is snapped as quality.png, with the sheet cancelled.
  Result sheet = Sheet({"--png", dir, "--press", "cancel", "--page", "1006", "--snap", "quality"});
  EXPECT_EQ(sheet.code, 0) << sheet.out << sheet.errors;
  EXPECT_TRUE(std::filesystem::exists(dir + "/quality.png")) << sheet.out;
  // Each quality dialog gets a run of its own, checked for its line and its file.
  for (const char* id : {"1021", "1033", "4010", "4011", "4003"}) {
    Result r = Sheet({"--dialog", id, "--png", dir});
    const std::string path = dir + "/" + id + ".png";
    EXPECT_EQ(r.code, 0) << id << r.out << r.errors;
    EXPECT_NE(r.out.find("dialog: " + path + "\n"), std::string::npos) << id << r.out;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
