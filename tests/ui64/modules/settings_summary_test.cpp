// The settings summary: the row lists of the maintenance and status
// dialogs, the filter tables' consistency, and the text built from test
// lists on the sample printer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_db.h"
#include "model/model_lookup.h"
#include "model/ui_tables.h"
#include "modules/settings_summary.h"
#include "modules/summary_filters.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_display.h"
#include "settings/resource_libs.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/window.h"

namespace {

// The identifier of the item with that name, 0 for "-".
WORD IdentifierOf(const std::string& name) {
  // A "-" in the written lists marks an empty slot, so it maps to 0 without a lookup; any other
  // name is matched exactly against the names in g_itemRows.
  if (name == "-") return 0;
  // The list names are widened one char to one char16_t so they can be compared with the UTF-16
  // row names.
  const std::u16string wide(name.begin(), name.end());
  for (const ItemDbRecord& row : g_itemRows)
    if (row.name && wide == row.name) return static_cast<WORD>(row.identifier);
  // An unknown name fails the test but parsing goes on; 0xFFFF is returned rather than 0 so the
  // name is not taken for the "-" slot.
  ADD_FAILURE() << "no item " << name;
  return 0xFFFF;
}

// "label (switch; value); ..." as the list is written down.
std::vector<SummaryRow> Parse(const std::string& text) {
  std::vector<SummaryRow> rows;
  std::istringstream in(text);
  std::string label, rest;
  // Each pass reads the label up to '(' and the pair up to ')', both delimiters being consumed;
  // for "253 (zdmFuncSelectScale; zdmScaleType)" label is "253 " and rest is "zdmFuncSelectScale;
  // zdmScaleType".
  while (std::getline(in, label, '(') && std::getline(in, rest, ')')) {
    // The semicolon splits the pair into the switch name before it and the value name after it.
    const size_t semi = rest.find(';');
    // Strips the space left after the previous separator and the space before ';', so " 1006 "
    // becomes "1006".
    auto trim = [](std::string s) {
      while (!s.empty() && (s.front() == ' ' || s.front() == ';')) s.erase(s.begin());
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    // Fields go in SummaryRow order: label, switch identifier, value identifier.
    rows.push_back({static_cast<WORD>(std::stoi(trim(label))), IdentifierOf(trim(rest.substr(0, semi))),
                    IdentifierOf(trim(rest.substr(semi + 1)))});
    std::string sep;
    // Consumes up to the "; " that follows ')', so the next label starts cleanly; after the last
    // entry this hits end of input and the loop's next getline fails.
    std::getline(in, sep, ';');
  }
  return rows;
}

void ExpectRows(const SummaryRow* rows, size_t count, const std::string& text) {
  const std::vector<SummaryRow> expected = Parse(text);
  // The count is asserted first so the loop below never indexes past either the table or the
  // parsed rows.
  ASSERT_EQ(count, expected.size());
  for (size_t i = 0; i < count; ++i) {
    // Failures report the row index, which matters because labels such as 1201 or 1021 repeat in
    // the lists.
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].label, expected[i].label);
    EXPECT_EQ(rows[i].switchIdentifier, expected[i].switchIdentifier);
    EXPECT_EQ(rows[i].valueIdentifier, expected[i].valueIdentifier);
  }
}

TEST(SummaryRowLists, MaintenanceSummaryRows) {
  // The whole maintenance table is compared in order, 99 rows, including rows that repeat a label
  // with a different switch or value.
  ExpectRows(g_summaryRowsMaintenance, 99,
             "1001 (-; dmDefaultSource); 1002 (-; zdmMediaType); 1003 (-; zdmOutputTrayID); 1004 (-; zdmPrnMethod); "
             "253 (zdmFuncSelectScale; zdmScaleType); 1006 (-; zdmScaleV); 1007 (-; zdmScaleH); 1008 (-; zdmScaleH); "
             "1009 (zdmFuncSelectCover; -); 1010 (-; zdmCoverInputTray); 1011 (-; zdmCoverType); "
             "1015 (zdmFuncSelectMark; -); 1016 (-; zdmMPInputTray); 1017 (-; zdmMarkPaperType); "
             "1126 (zdmFuncSelectBack; -); 1127 (zdmBackCoverInputTray; -); 1128 (-; zdmBackCoverType); "
             "13097 (zdmExtOutput2ReverseCoverOutside; -); 1129 (zdmFuncSelectChapter; -); "
             "254 (zdmFuncSelectNup; wdmNUPType); 1201 (-; zdmNUPPOSTKind); 1201 (-; wdmNUPType); "
             "1020 (zdmNUPLine; -); 255 (zdmFuncSelectDuplex; wdmDuplexType); 256 (zdmFuncSelectWaterMark; -); "
             "1021 (-; zdmWmID); 1022 (-; wdmWmChar); 1023 (-; wdmWmFontName); 1024 (-; wdmWmFontStyle); "
             "1025 (-; wdmWmEffect); 1026 (-; wdmWmColor); 1027 (-; wdmWmDensity); 1028 (-; wdmWmFontPoint); "
             "1029 (-; wdmWmAngle); 1030 (-; wdmWmPosi); 1031 (wdmWmPosiTile; -); 1032 (wdmWmOpaque; -); "
             "1033 (wdmWmPage; -); 13075 (wdmWMFuncSelectOrder; -); 1021 (-; zdmWmID); 1030 (-; wdmWmPosi); "
             "1034 (-; wdmWmFontScale); 1031 (wdmWmPosiTile; -); 1032 (wdmWmOpaque; -); 1033 (wdmWmPage; -); "
             "13076 (wdmWMFuncSelectOrder; -); 1035 (-; zdmWmID); 1036 (wdmWmOpaque; -); 1033 (wdmWmPage; -); "
             "258 (zdmFuncSelectMargin; -); 1037 (-; -); 1038 (-; zdmHFFontName); 1039 (-; zdmHFFontPoint); "
             "1040 (zdmHFFuncSelectDate; -); 1043 (-; zdmHFDatePosi); 1044 (-; zdmHFDateForm); "
             "1041 (zdmHFFuncSelectPage; -); 1043 (-; zdmHFPagePosi); 1044 (-; zdmHFPageForm); "
             "1042 (zdmHFFuncSelectString; -); 1043 (-; zdmHFStrPosi); 1044 (-; zdmHFStrForm); 1045 (-; -); "
             "1046 (-; zdmShiftDir); 1047 (-; zdmShiftMarginX); 1048 (-; zdmShiftMarginX); "
             "1049 (-; zdmShiftMarginY); 1050 (-; zdmShiftMarginY); 1051 (-; -); 1052 (-; zdmMarginOdd); "
             "1053 (-; zdmMarginEven); 13077 (zdmHFFuncSelectOrder; -); 13163 (zdmFuncSelectCopyProtect; -); "
             "13164 (-; zdmCopyProtectDensity); 13167 (zdmCopyProtectFuncSelectMaskPattern; wdmCopyProtectTileMask); "
             "13166 (zdmCopyProtectFuncSelectSwitchPattern; -); 13179 (zdmCopyProtectFuncSelectCopyGuard; -); "
             "13168 (-; zdmCopyProtectChar); 13169 (-; zdmCopyProtectFontName); "
             "13170 (-; zdmCopyProtectFontStyle); 13173 (-; zdmCopyProtectPosi); "
             "13171 (-; zdmCopyProtectFontPoint); 13172 (-; zdmCopyProtectAngle); "
             "13178 (-; zdmCopyProtectLinePitch); 13176 (zdmCopyProtectFuncSelectRepeat; -); "
             "13177 (zdmCopyProtectFuncSelectReverse; -); 13174 (zdmCopyProtectFuncSelectOutline; -); "
             "13175 (zdmCopyProtectFuncSelectWhiteBackground; -); 257 (zdmFuncSelectSort; -); "
             "259 (zdmFuncSelectStaple; wdmStapleType); 260 (zdmFuncSelectPunch; wdmPunchType); "
             "1054 (zdmExtOutputDirection; -); 1055 (zdmExtOutputOrderly; -); 1056 (zdmExtOutputWhitePaper; -); "
             "13040 (zdmExtOutput2WhitePaperSuppress; -); 1057 (zdmExtOutputEMFSpool; -); 1058 (-; zdmEmulation); "
             "1134 (zdmExtOutputIndexRotation; -); 1135 (zdmExtOutputShiftPrint; -)");
}

TEST(SummaryRowLists, StatusSummaryRows) {
  // 28 status rows; labels 244, 1114 and 1115 each appear four times with different value items.
  ExpectRows(g_summaryRowsStatus, 28,
             "240 (-; zdmDstResolutionW); 388 (-; zdmSmoothing); 241 (-; zdmResBorder); 1101 (zdmCharBlack; -); "
             "13182 (zdmQualityFuncEnhanceBOLD; -); 242 (-; zdmTTFont); 1105 (zdmImagePrint; -); "
             "1106 (zdmColorProcess; -); 1149 (zdmFuncSelectTonerSave; -); 13041 (zdmQualityFuncTextBitmap; -); "
             "1202 (-; -); 1112 (-; -); 244 (-; zdmDitherType); 1114 (-; zdmBrightness); 1115 (-; zdmContrast); "
             "1121 (-; -); 1122 (-; -); 244 (-; wdmDitherTypeText); 1114 (-; wdmBrightnessText); "
             "1115 (-; wdmContrastText); 1123 (-; -); 244 (-; wdmDitherTypeLine); 1114 (-; wdmBrightnessLine); "
             "1115 (-; wdmContrastLine); 1124 (-; -); 244 (-; wdmDitherTypeImage); 1114 (-; wdmBrightnessImage); "
             "1115 (-; wdmContrastImage)");
}

TEST(SummaryRowLists, TheTwoControlsCarryTheirLists) {
  struct Case {
    WORD control;
    const SummaryKindData* data;
  };
  // Each of the two controls must carry its own kind data in every control row with its id.
  for (const Case& c : {Case{2148, &g_kindDataSummaryMaintenance}, Case{2248, &g_kindDataSummaryStatus}}) {
    bool found = false;
    for (const ControlRecord& row : g_controlRows) {
      if (row.controlId != c.control) continue;
      found = true;
      EXPECT_EQ(row.kindData, c.data);
    }
    // The flag makes a missing control row fail instead of passing with no comparisons.
    EXPECT_TRUE(found) << c.control;
  }
}

TEST(SummaryFilters, TablesAreConsistent) {
  // Occurrences of a label count up from 0 without a gap.
  std::map<WORD, int> next;
  for (size_t i = 0; i < g_summaryOccurrencesCount; ++i) {
    const SummaryOccurrence& e = g_summaryOccurrences[i];
    // map::operator[] starts an unseen label at 0, so a label's entries must read 0, 1, 2...; for
    // example a label whose entries read 0 then 2 fails on the second one.
    EXPECT_EQ(e.occurrence, next[e.label]++) << e.label;
  }
  // A label sits in one of the first two tables at most, and table 2's
  // labels each once.
  std::set<WORD> equals, two;
  for (size_t i = 0; i < g_summaryItemEqualsCount; ++i) equals.insert(g_summaryItemEquals[i].label);
  for (size_t i = 0; i < g_summaryTwoItemsCount; ++i) {
    // insert reports false on a duplicate, so a label listed twice in the two-items table fails.
    EXPECT_TRUE(two.insert(g_summaryTwoItems[i].label).second) << g_summaryTwoItems[i].label;
    // The same label may not also be in the equals table.
    EXPECT_EQ(equals.count(g_summaryTwoItems[i].label), 0u) << g_summaryTwoItems[i].label;
  }
  for (size_t i = 0; i < g_summaryMarginSidesCount; ++i) {
    const SummaryMarginSide& e = g_summaryMarginSides[i];
    // Both sides lie in 1 to 4 and differ, so (1, 3) passes while (2, 2) or (0, 1) fail.
    EXPECT_TRUE(e.side1 >= 1 && e.side1 <= 4 && e.side2 >= 1 && e.side2 <= 4 && e.side1 != e.side2) << e.label;
  }
  // Every item a table reads is an item of the model.
  std::set<ULONG_PTR> items;
  // Item numbers of the model rows; each table's item fields below are looked up in this set.
  for (const ItemDbRecord& row : g_itemRows) items.insert(row.itemNumber);
  for (size_t i = 0; i < g_summaryItemEqualsCount; ++i) EXPECT_TRUE(items.count(g_summaryItemEquals[i].item));
  for (size_t i = 0; i < g_summaryTwoItemsCount; ++i)
    EXPECT_TRUE(items.count(g_summaryTwoItems[i].item1) && items.count(g_summaryTwoItems[i].item2));
  for (size_t i = 0; i < g_summaryOccurrencesCount; ++i) EXPECT_TRUE(items.count(g_summaryOccurrences[i].item1));
  for (size_t i = 0; i < g_summaryEmptyTextsCount; ++i) EXPECT_TRUE(items.count(g_summaryEmptyTexts[i].item));
  for (size_t i = 0; i < g_summaryHiddenSettingsCount; ++i)
    EXPECT_TRUE(items.count(g_summaryHiddenSettings[i].item));
  for (size_t i = 0; i < g_summaryPageFeaturesCount; ++i) EXPECT_TRUE(items.count(g_summaryPageFeatures[i].item));
}

// ---------------------------------------------------------------------------
// Texts from test lists.

class SummaryTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    // The dialog tables are fixed up before any summary text is built from this context.
    FixupDialogTables(context_);
  }
  void TearDown() override {
    if (context_) SettingsContextDestroy(context_, 1);
    UiTest::TearDown();
  }
  // Wraps the rows in kind data on a blank control record and builds the text into a zeroed
  // 10240-character buffer; the result is read up to its first null.
  std::u16string Summary(const std::vector<SummaryRow>& rows) {
    SummaryKindData data = {4, static_cast<WORD>(rows.size()), rows.data()};
    ControlRecord control = {};
    control.kindData = &data;
    std::vector<WCHAR> text(10240);
    SettingsSummaryText(context_, &control, text.data(), 10240);
    return text.data();
  }
  std::u16string Label(WORD id) {
    WCHAR text[1025] = {};
    // The label is the resource string with that id, as the summary writes it.
    DrvLoadString(context_, id, text, 1025, TRUE);
    return text;
  }
  std::u16string Value(WORD identifier) {
    WCHAR text[1025] = {};
    // The value is the display text of the item's current setting, so it has to be read after the
    // case's items are set.
    ItemDisplayText(context_, identifier, text, 1025);
    return text;
  }

  SettingsContext* context_ = nullptr;
};

constexpr WORD kWmId = 671;         // zdmWmID
constexpr WORD kMargin = 648;       // zdmFuncSelectMargin
constexpr WORD kHfDatePos = 1173;   // zdmHFDatePosi
constexpr WORD kShiftX = 1199;      // zdmShiftMarginX
constexpr WORD kUserCode = 873;     // zdmUserCode
constexpr WORD kSource = 549;       // dmDefaultSource
constexpr WORD kNupKind = 662;      // zdmNUPPOSTKind
constexpr WORD kJobPassword = 1004;  // zdmJOBPassword

TEST_F(SummaryTest, RowsInForce) {
  // Guards the comparisons below: if labels failed to load, each expected string could be built
  // from empty labels and prove nothing.
  ASSERT_FALSE(Label(1021).empty());
  const std::u16string crlf = u"\r\n";
  struct Case {
    const char* what;
    std::vector<std::pair<WORD, LONG>> items;  // raw values set first
    std::vector<SummaryRow> rows;
    std::function<std::u16string()> expected;  // read once the items are set
  };
  const Case cases[] = {
      {"watermark kind 2: the second occurrence shows",
       {{60, 1}, {117, 2}},
       {{1021, 0, kWmId}, {1021, 0, kWmId}},
       [&] { return Label(1021) + Value(kWmId); }},
      {"margin off: its switch's off text, the rest hidden, a trailing line break",
       {{67, 0}},
       {{258, kMargin, 0}, {1037, 0, 0}, {1043, 0, kHfDatePos}, {1047, 0, kShiftX}},
       [&] { return Label(258) + Value(kMargin) + crlf; }},
      {"an empty user code: an empty line",
       {},
       {{13335, 0, kUserCode}, {1001, 0, kSource}},
       [&] { return crlf + Label(1001) + Value(kSource); }},
      {"more occurrences than entries: the third is not restricted",
       {{56, 0}},
       {{1201, 0, kNupKind}, {1201, 0, kNupKind}, {1201, 0, kNupKind}},
       [&] { return Label(1201) + Value(kNupKind); }},
      {"a secret shows its label only", {}, {{1001, 0, kJobPassword}}, [&] { return Label(1001); }},
  };
  // Item 203 is emptied once for all cases; the cases run in order and items set by one case stay
  // set for the cases after it.
  ItemSetString(context_, ItemFind(context_, 203), u"");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [item, value] : c.items) ItemSet(context_, item, static_cast<ULONGLONG>(value));
    // The whole text for the case's rows must equal the expected text exactly, line breaks
    // included.
    EXPECT_EQ(Summary(c.rows), c.expected());
  }
}

TEST_F(SummaryTest, TheTextStopsWithEtcBeforeItFills) {
  // 2000 copies of one row give far more text than the buffer holds.
  const std::vector<SummaryRow> rows(2000, SummaryRow{1001, 0, kSource});
  const std::u16string text = Summary(rows);
  const std::u16string etc = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";
  ASSERT_GE(text.size(), etc.size());
  // The cut text ends with five U+30FB characters followed by "etc".
  EXPECT_EQ(text.substr(text.size() - etc.size()), etc);
  EXPECT_LT(text.size(), 10240u);
  // The etc string is 8 characters, so the text must be longer than 10240 - 256 - 8 - 64 = 9912
  // and shorter than the buffer: it stops close to the end, not early.
  EXPECT_GT(text.size(), 10240u - 256u - etc.size() - 64u);
}

TEST_F(SummaryTest, OptionAndTraySections) {
  const std::u16string text = Summary({{13442, 0, 0}, {13444, 0, 0}});
  // rfind at position 0 tests that the text starts with label 13442 followed by a line break.
  ASSERT_EQ(text.rfind(Label(13442) + u"\r\n", 0), 0u);
  // Every installed option of the model's table has its line.
  size_t lines = 0;
  // Counts line breaks; the search goes on 2 past each "\r\n" found.
  for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at + 2)) ++lines;
  EXPECT_GE(lines, 2u);
  EXPECT_NE(text.find(Label(13444) + u"\r\n"), std::u16string::npos);
  // The sample's tray list: the three cassettes and the bypass, each with its
  // paper, media and lock lines.
  size_t trays = 0;
  const std::u16string paper = Label(13446);
  for (size_t at = text.find(paper); at != std::u16string::npos; at = text.find(paper, at + 1)) ++trays;
  // Label 13446 begins each tray's lines, so the count must be 4 for the sample's trays.
  EXPECT_EQ(trays, 4u);
}

TEST_F(SummaryTest, TheStatusPagePaintsItsControl) {
  PageRecord* page = PageFind(context_, 1020);
  ASSERT_NE(page, nullptr);
  BindDialogTables(context_, page);
  ControlRecord* control = PageFindControl(page, 2248);
  ASSERT_NE(control, nullptr);
  HWND owner = CreateWindowExW(0, u"#32770", u"page", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  control->window = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 200, 100, owner,
                                    nullptr, nullptr, nullptr);
  // Painting the status control writes the summary into its edit window, and the hook answers 0.
  EXPECT_EQ(StatusControlHook(context_, page, control, WM_PAINT, 0, 0, nullptr), 0);
  WCHAR text[10240] = {};
  GetWindowTextW(control->window, text, 10240);
  WCHAR built[10240] = {};
  SettingsSummaryText(context_, control, built, 10240);
  EXPECT_GT(std::u16string(text).size(), 0u);
  // The painted text must be the same text SettingsSummaryText builds for that control.
  EXPECT_EQ(std::u16string(text), std::u16string(built));
  // The record's handle is cleared first; destroying the owner also destroys its child edit
  // window.
  control->window = nullptr;
  DestroyWindow(owner);
}

TEST_F(SummaryTest, ResourceTextsTheDialogsLoad) {
  // Each id must load a non-empty string from the resource library.
  for (WORD id : {564, 10016, 10024, 10031, 10032, 10049, 10052, 13445, 13446, 13447, 13448, 372, 373})
    EXPECT_FALSE(Label(id).empty()) << id;
  for (int n = 0; n < 16; ++n) {
    const std::string digits = std::to_string(n);
    // Ids 119 to 134 read "PresetList0" to "PresetList15".
    EXPECT_EQ(Label(static_cast<WORD>(119 + n)), u"PresetList" + std::u16string(digits.begin(), digits.end()));
  }
  HMENU menu = LoadMenuW(ResourceDllGet(context_), MAKEINTRESOURCEW(20001));
  ASSERT_NE(menu, nullptr);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  // In menu 20001's first popup, command 20003 comes before 20002.
  EXPECT_EQ(GetMenuItemID(popup, 0), 20003u);
  EXPECT_EQ(GetMenuItemID(popup, 1), 20002u);
  // The menu came from LoadMenuW, so it is destroyed here.
  DestroyMenu(menu);
}

}  // namespace
