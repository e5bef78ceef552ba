// Paper geometry against a small model: custom and standard papers, the
// custom-size clamp, output paper 1024, the derived public fields and the
// selected user quality.
#include <zwin/devmode.h>
#include <zwin/files.h>
#include <zwin/text.h>

#include <vector>

#include "checks_fixture.h"
#include "modules/ucf_modules.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/free_size.h"
#include "settings/item_rules.h"
#include "settings/option_flags.h"
#include "settings/paper_geometry.h"
#include "settings/value_checks.h"
#include "store/user_stamps_sizes.h"

namespace {

using checks_test::ModelContextTest;

// A4 with a PageValue row at 600 dpi portrait; A5 only at 300 dpi.
std::string GeometryModel() {
  // Each PageValue row is keyed by paper, resolution and orientation. The fixture sets 600 dpi and
  // portrait, so only the A4 row can match, while A5 is offered with no usable row.
  return "*OpenUI *ZVX_RADIOLIST_1: PickOne\n"
         "*ZVX_RADIOLIST_1 IDC_PRESET_RADIO_PORTRAIT: \"P\"\n"
         "*ZVX_RADIOLIST_1 IDC_PRESET_RADIO_LANDSCAPE: \"L\"\n"
         "*CloseUI: *ZVX_RADIOLIST_1\n"
         "*OpenUI *ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION: PickOne\n"
         "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_300: \"300\"\n"
         "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_600: \"600\"\n"
         "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_1200: \"1200\"\n"
         "*CloseUI: *ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION\n"
         "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
         "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
         "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"A5\"\n"
         "*PageMMValue A4 IDS_PAPERSIZE_A4: \"2100 2970\"\n"
         "*PageValue A4 IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT \"100 118 4760 6779 4960 7015\"\n"
         "*PageMMValue A5 IDS_PAPERSIZE_A5: \"1480 2100\"\n"
         "*PageValue A5 IDS_PAPERSIZE_A5: IDS_RESOLUTION_300 IDC_PRESET_RADIO_PORTRAIT \"50 59 1648 2361 1748 2480\"\n"
         "*CloseUI: *ZVX_IDC_PRESET_CHOICE_PAPERSIZE\n";
}

// Items 40-52 are set to this value before every test, so a check can tell an item the geometry
// code left alone from one it wrote.
constexpr LONG kUntouched = 77;

class PaperGeometryTest : public ModelContextTest {
 protected:
  void SetUp() override {
    ModelContextTest::SetUp();
    Attach(GeometryModel());
    // Item 7 holds the orientation and items 38 and 39 the resolution that rows are looked up
    // with. The free-size limits give the custom-size clamp a known range.
    Set(7, 1);
    Set(38, 600);
    Set(39, 600);
    ctx()->profile->freeSizeWidthMin = 1200;
    ctx()->profile->freeSizeWidthMax = 200000;
    ctx()->profile->freeSizeLengthMin = 1200;
    ctx()->profile->freeSizeLengthMax = 200000;
    for (WORD item = 40; item <= 52; ++item) {
      // Item 46 is skipped because it holds the output paper code, which tests set themselves.
      if (item != 46) Set(item, kUntouched);
    }
  }
  void SetEntry(int index, LONG width, LONG length, WORD tray = 0) {
    FreeSizeEntry* entry = FreeSizeEntryGet(ctx(), index);
    ASSERT_NE(entry, nullptr);
    MarkChangeGroups(ctx(), kChangeGroupFreeSizes);  // the list counts as loaded
    entry->width = width;
    entry->length = length;
    entry->tray = tray;
  }
  // Returns the values of the inclusive item range first..last, in item order.
  std::vector<LONG> Items(WORD first, WORD last) {
    std::vector<LONG> values;
    for (WORD item = first; item <= last; ++item) values.push_back(Get(item));
    return values;
  }
};

TEST_F(PaperGeometryTest, StandardPaperFromItsPageValueRow) {
  devmode()->pub.dmPaperSize = 9;
  Set(8, 9);
  devmode()->pub.dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
  EXPECT_EQ(SetSrcPaperGeometry(9, 8, ctx(), devmode()), 1);
  // The row's six numbers land in items 40-45 in reverse order: the row reads 100 118 4760 6779
  // 4960 7015 and item 40 gets 7015. The public width and length, 2100 and 2970, come from the
  // PageMMValue row, and dmFields is replaced by DM_PAPERSIZE alone.
  EXPECT_EQ(Items(40, 45), (std::vector<LONG>{7015, 4960, 6779, 4760, 100, 118}));
  EXPECT_EQ(devmode()->pub.dmFields, DM_PAPERSIZE);
  EXPECT_EQ(devmode()->pub.dmPaperLength, 2970);
  EXPECT_EQ(devmode()->pub.dmPaperWidth, 2100);
}

TEST_F(PaperGeometryTest, StandardPaperWithoutARowLeavesTheItems) {
  // A5 passes as a paper but has no 600 dpi portrait row. The items therefore stay at kUntouched,
  // DM_PAPERSIZE is not set, and the output side returns 0 for the same paper.
  EXPECT_EQ(SetSrcPaperGeometry(11, 8, ctx(), devmode()), 1);  // A5 is valid, its row is at 300 dpi
  EXPECT_EQ(Items(40, 45), std::vector<LONG>(6, kUntouched));
  EXPECT_EQ(devmode()->pub.dmFields & DM_PAPERSIZE, 0u);
  EXPECT_EQ(SetDstPaperGeometry(11, 46, ctx(), devmode()), 0);
  EXPECT_EQ(Items(47, 52), std::vector<LONG>(6, kUntouched));
}

TEST_F(PaperGeometryTest, CustomPaperOverTheSideLimit) {
  SetEntry(0, 100000, 160000);
  devmode()->pub.dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
  devmode()->pub.dmPaperLength = 100;
  // Code 384 names custom entry 0, just as code 387 names entry 3.
  EXPECT_EQ(SetSrcPaperGeometry(384, 8, ctx(), devmode()), 1);
  // Item 85 flags the over-limit case. The public length and width are then cleared, and dmFields
  // keeps only DM_PAPERSIZE.
  EXPECT_EQ(Get(85), 1);
  EXPECT_EQ(devmode()->pub.dmPaperLength, 0);
  EXPECT_EQ(devmode()->pub.dmPaperWidth, 0);
  EXPECT_EQ(devmode()->pub.dmFields, DM_PAPERSIZE);
  // The entry holds 1200 dpi dots and the items hold 600 dpi dots, so each side is halved: 160000
  // becomes 80000 and 100000 becomes 50000, with zero margins.
  EXPECT_EQ(Items(40, 45), (std::vector<LONG>{80000, 50000, 80000, 50000, 0, 0}));
}

TEST_F(PaperGeometryTest, CustomPaperWithinTheLimitAndTheLandscapeExchange) {
  SetEntry(1, 9921, 14031);
  EXPECT_EQ(SetSrcPaperGeometry(385, 8, ctx(), devmode()), 1);
  EXPECT_EQ(Get(85), 0);
  // 14031 / 2 = 7015.5 and 9921 / 2 = 4960.5, both rounded down. The public width is in tenths of
  // a millimetre: 9921 dots at 1200 dpi is about 210 mm, hence 2100.
  EXPECT_EQ(Get(40), 7015);
  EXPECT_EQ(Get(41), 4960);
  EXPECT_EQ(devmode()->pub.dmFields, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  EXPECT_EQ(devmode()->pub.dmPaperWidth, 2100);
  // Landscape in the device mode swaps length and width only through SetSrcPaperGeometryOriented.
  // The plain call keeps portrait order.
  devmode()->pub.dmOrientation = 2;
  EXPECT_EQ(SetSrcPaperGeometry(385, 8, ctx(), devmode()), 1);
  EXPECT_EQ(Get(40), 7015);  // no exchange without the oriented form
  EXPECT_EQ(SetSrcPaperGeometryOriented(385, 8, ctx(), devmode()), 1);
  EXPECT_EQ(Get(40), 4960);
  EXPECT_EQ(Get(41), 7015);
}

TEST_F(PaperGeometryTest, CustomWidthBelowTheMinimumIsRaised) {
  SetEntry(2, 100, 14031);
  EXPECT_EQ(SetSrcPaperGeometry(386, 8, ctx(), devmode()), 1);
  UINT minimum = 0;
  UINT maximum = 0;
  // The expected width is the lower limit of item 916, turned from display units into a length and
  // then scaled from 1200 to 600 dpi, the unit item 41 is stored in.
  ASSERT_EQ(FreeSizeItemRange(ctx(), 916, &minimum, &maximum), 1);
  UINT raised = ItemLengthFromDisplay(ctx(), 0, static_cast<LONG>(minimum));
  EXPECT_GE(raised, 1100u);
  EXPECT_EQ(Get(41), static_cast<LONG>(ScaleDots(raised, 1200, 600)));
}

TEST_F(PaperGeometryTest, OutputPaperSameAsInput) {
  // A standard input paper: the input paper's rows.
  devmode()->pub.dmPaperSize = 9;
  Set(8, 9);
  // Output code 1024 means the same paper as the input. For a standard input, the input paper's
  // PageValue row is read into items 47-52 in the same reversed order.
  Set(46, 1024);
  EXPECT_EQ(SetDstPaperGeometry(1024, 46, ctx(), devmode()), 1);
  EXPECT_EQ(Items(47, 52), (std::vector<LONG>{7015, 4960, 6779, 4760, 100, 118}));
  // A custom input paper: items 40-45 copied.
  devmode()->pub.dmPaperSize = 384;
  // Distinct values 400..450 make the copy from items 40-45 into 47-52 visible item by item.
  for (WORD item = 40; item <= 45; ++item) Set(item, item * 10);
  EXPECT_EQ(SetDstPaperGeometry(1024, 46, ctx(), devmode()), 1);
  EXPECT_EQ(Items(47, 52), (std::vector<LONG>{400, 410, 420, 430, 440, 450}));
}

TEST_F(PaperGeometryTest, ModuleMayFillThePaperFields) {
  // The counter is static because the hook is a captureless lambda turned into a function pointer.
  // It is reset so each run counts from zero.
  static int events = 0;
  events = 0;
  UcfModule row{};
  row.eventHook = [](SettingsContext*, UINT event, void* argument, void*) -> int {
    if (event != kEventSrcPaperGeometry) return 0;
    ++events;
    auto* args = static_cast<PaperGeometryEventArgs*>(argument);
    args->devmode->pub.dmPaperLength = 1234;
    // With handled set, the length 1234 survives the geometry call and DM_PAPERLENGTH is still
    // marked in dmFields, as the checks below expect.
    args->handled = 1;
    return 1;
  };
  ASSERT_EQ(zelm::test::SetContextModuleRows(ctx(), &row, 1), 1);
  SetEntry(0, 9921, 14031);
  SetSrcPaperGeometry(384, 8, ctx(), devmode());
  EXPECT_EQ(events, 1);
  EXPECT_EQ(devmode()->pub.dmPaperLength, 1234);
  EXPECT_EQ(devmode()->pub.dmFields & DM_PAPERLENGTH, DM_PAPERLENGTH);
}

TEST_F(PaperGeometryTest, ResolutionItems) {
  Set(14, 1200);
  // Item 14 holds the print quality. It is copied to both resolution items 38 and 39 and to item
  // 17, and item 178 becomes 18 for 1200 dpi and 17 for 600 dpi.
  SetResolutionItemsFromPrintQuality(devmode(), ctx());
  EXPECT_EQ(Items(38, 39), (std::vector<LONG>{1200, 1200}));
  EXPECT_EQ(Get(17), 1200);
  EXPECT_EQ(Get(178), 18);
  Set(14, 600);
  SetResolutionItemsFromPrintQuality(devmode(), ctx());
  EXPECT_EQ(Get(178), 17);
  Set(38, 300);
  // Syncing runs the other way: the resolution in item 38 is copied to items 39, 14 and 17.
  SyncResolutionItems(devmode(), ctx());
  EXPECT_EQ(Get(39), 300);
  EXPECT_EQ(Get(14), 300);
  EXPECT_EQ(Get(17), 300);
}

TEST_F(PaperGeometryTest, PublicDuplexFollowsTheBindingType) {
  struct Case {
    LONG on, type, orientation, duplex;
  };
  // The fields are duplex on (item 58), binding type (item 94), orientation and the expected
  // dmDuplex. With duplex off or type 0 the answer is 1. Type 17 gives 2 in landscape and 3 in
  // portrait, and type 3 gives the reverse.
  const Case cases[] = {
      {1, 17, 2, 2}, {1, 17, 1, 3}, {1, 3, 2, 3}, {1, 3, 1, 2}, {1, 0, 2, 1}, {0, 17, 2, 1},
  };
  for (const Case& c : cases) {
    Set(58, c.on);
    Set(94, c.type);
    devmode()->pub.dmOrientation = static_cast<SHORT>(c.orientation);
    devmode()->pub.dmDuplex = 0;
    SetPublicDuplex(devmode(), ctx());
    EXPECT_EQ(devmode()->pub.dmDuplex, c.duplex) << c.type << " " << c.orientation;
  }
  Set(54, 3);
  // The public media type is copied from item 54.
  SetPublicMediaType(devmode(), ctx());
  EXPECT_EQ(devmode()->pub.dmMediaType, 3u);
}

TEST_F(PaperGeometryTest, DescribedOrientationIsCheckedAgainstItsMapUncorrected) {
  EXPECT_EQ(IsOrientationValid(2, ctx()), 1);
  EXPECT_EQ(IsOrientationValid(3, ctx()), 0);
  // Orientation 3 is rejected, yet item 7 keeps 1, because the check only answers and corrects
  // nothing.
  EXPECT_EQ(Get(7), 1);
  EXPECT_EQ(IsPaperSizeValid(9, ctx()), 1);
  EXPECT_EQ(IsPaperSizeValid(8, ctx()), 0);  // A3 is not offered
}

TEST_F(PaperGeometryTest, CustomPaperTray) {
  SetEntry(3, 9921, 14031, 2);
  // With argument 0 the call returns the entry's own tray, 2. With 1 it returns 1 and stores the
  // tray in item 13. With 2 it returns 0, as it does for a standard code such as 9.
  EXPECT_EQ(GetCustomPaperTray(ctx(), 387, 0), 2);
  EXPECT_EQ(GetCustomPaperTray(ctx(), 387, 1), 1);
  EXPECT_EQ(Get(13), 2);
  EXPECT_EQ(GetCustomPaperTray(ctx(), 387, 2), 0);
  EXPECT_EQ(GetCustomPaperTray(ctx(), 9, 0), 0);
}

TEST_F(PaperGeometryTest, UserPrintMacro160SelectsEntry128) {
  std::u16string ini = u"C:\\zelmcfg.ini";
  zwin_wcscpy(work()->settingsIniPath, ini.c_str());
  zwin_wcscpy(work()->printerName, u"ZELM Test");
  // The quality names are read from the printer's section of the settings ini. Entry 0 is written
  // too, so a wrong index would show as Coarse.
  IniWriteString(u"ZELM Test", u"QualityList128Name", u"Fine", ini.c_str());
  IniWriteString(u"ZELM Test", u"QualityList0Name", u"Coarse", ini.c_str());
  // Item 176 turns the selected quality on, and item 179 holds the number that picks the entry,
  // here 160 for entry 128.
  Set(176, 1);
  Set(179, 160);
  // The name is loaded only while kMergeKeepHiddenOptions is in the merge flags.
  work()->mergeFlags = kMergeKeepHiddenOptions;
  ApplySelectedQualityFile(ctx());
  WCHAR name[64] = {};
  ItemGetString(ctx(), ItemFind(ctx(), 927), name, 64);
  EXPECT_EQ(std::u16string(name), u"Fine");
  // Without the flag the name stays; 40 is outside 32-39 and 160.
  ItemSetString(ctx(), ItemFind(ctx(), 927), u"");
  work()->mergeFlags = 0;
  ApplySelectedQualityFile(ctx());
  // Number 40 selects no entry, so even with the flag set again the cleared name stays empty.
  Set(179, 40);
  work()->mergeFlags = kMergeKeepHiddenOptions;
  ApplySelectedQualityFile(ctx());
  ItemGetString(ctx(), ItemFind(ctx(), 927), name, 64);
  EXPECT_EQ(std::u16string(name), u"");
}

TEST_F(PaperGeometryTest, ModuleEventsAndCollate) {
  static std::vector<UINT> seen;
  seen.clear();
  UcfModule row{};
  // Returning 0 leaves each event unhandled; the hook only records the order in which events
  // arrive.
  row.eventHook = [](SettingsContext*, UINT event, void*, void*) -> int {
    seen.push_back(event);
    return 0;
  };
  ASSERT_EQ(zelm::test::SetContextModuleRows(ctx(), &row, 1), 1);
  NotifyChapterRecheck(ctx());
  NotifyModulesEvent13(ctx());
  // The chapter recheck sends event 11 and NotifyModulesEvent13 sends 13, one each and in call
  // order.
  EXPECT_EQ(seen, (std::vector<UINT>{11, 13}));
  // Collation is reported as supported exactly when HasSortTypeChoice answers the same way.
  EXPECT_EQ(IsCollateSupported(ctx()), HasSortTypeChoice(ctx()));
}

}  // namespace
