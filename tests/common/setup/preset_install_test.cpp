// The default preset and quality installer.
#include "batch_fixture.h"
#include "setup/preset_install.h"

namespace {

using batch_test::BatchTest;
using batch_test::Write;

// Each row pairs a flag word with whether the list is emptied before installing; 0x0041 empties
// but 0x00C1 and 0x0141 do not, and 0x0001 empties but 0x0002 does not.
TEST(PresetInstallFlags, ListIsEmptiedFirst) {
  struct Row {
    DWORD flags;
    int empties;
  } rows[] = {{0x0102, 0}, {0x0101, 1}, {0x0001, 1}, {0x0011, 1}, {0x00C1, 0},
              {0x0002, 0}, {0x1002, 0}, {0x0141, 0}, {0x0041, 1}, {0x0181, 0}};
  for (const Row& row : rows) EXPECT_EQ(row.empties, PresetInstallEmptiesList(row.flags)) << std::hex << row.flags;
}

// Names match when their first eight characters agree with case ignored: "abcdefgh_new" matches
// "ABCDEFGH_old", while "abcdefgX" differs at the eighth.
TEST(PresetListContainsFile, FirstEightCharactersCaseBlind) {
  PresetListRecord records[2] = {};
  const char16_t a[] = u"C:\\x\\ABCDEFGH_old.qsd";
  const char16_t b[] = u"C:\\x\\short.qsd";
  // sizeof(a) / 2 counts the char16_t units including the terminating zero, so presetPath holds a
  // terminated string.
  std::copy(a, a + sizeof(a) / 2, records[0].presetPath);
  std::copy(b, b + sizeof(b) / 2, records[1].presetPath);
  int index = -1;
  EXPECT_EQ(1, PresetListContainsFile(u"D:\\abcdefgh_new.qsd", 2, records, &index));
  EXPECT_EQ(0, index);
  // For a name shorter than eight the comparison runs past it: "SHORT.qs" matches "short.qs", but
  // "shor.qsd" differs at the fifth character.
  EXPECT_EQ(1, PresetListContainsFile(u"D:\\SHORT.qsd", 2, records, &index));
  EXPECT_EQ(1, index);
  EXPECT_EQ(0, PresetListContainsFile(u"D:\\abcdefgX.qsd", 2, records, &index));
  // A failed search returns 0; index is not checked in that case.
  EXPECT_EQ(0, PresetListContainsFile(u"D:\\shor.qsd", 2, records, &index));
}

// A bundle of 20 presets in mode 0x0001 fills only 16 entries, Preset 1 to Preset 16.
TEST_F(BatchTest, ListModeStopsAtSixteenAndAppendCountsTheList) {
  const std::u16string bundle = MakeBundle(u"twenty.qsb", 20, 0);
  EXPECT_EQ(1, PresetFilesInstall(bundle.c_str(), language_.c_str(), 0x0001, context_.get(), 0, nullptr));
  EXPECT_EQ(UserValue(u"Count"), u"16");
  EXPECT_EQ(UserValue(u"PresetList0Name"), u"Preset 1");
  EXPECT_EQ(UserValue(u"PresetList15Name"), u"Preset 16");
  // Fourteen listed: append mode adds two (never the first entry).
  Write(userIni_, paths_test::kPrinterName, u"Count", u"14");
  // Mode 0x00C1 keeps the 14 entries, skips the bundle's first preset and stops at 16, so entry 14
  // is Preset 2.
  EXPECT_EQ(1, PresetFilesInstall(bundle.c_str(), language_.c_str(), 0x00C1, context_.get(), 0, nullptr));
  EXPECT_EQ(UserValue(u"Count"), u"16");
  EXPECT_EQ(UserValue(u"PresetList14Name"), u"Preset 2");
}

TEST_F(BatchTest, MissingEntriesAreSkippedAndNoCountInstallsNothing) {
  const std::u16string bundle = MakeBundle(u"five.qsb", 5, 0);
  // One empty entry is skipped: four of the five presets are listed and the later ones move up, so
  // entry 2 is Preset 4.
  Write(bundle, language_, u"Deficonfiles3", u"");
  EXPECT_EQ(1, PresetFilesInstall(bundle.c_str(), language_.c_str(), 0x0001, context_.get(), 0, nullptr));
  EXPECT_EQ(UserValue(u"Count"), u"4");
  EXPECT_EQ(UserValue(u"PresetList2Name"), u"Preset 4");
  const std::u16string empty = u"C:\\bundle\\empty.qsb";
  Write(empty, language_, u"Other", u"1");
  // A bundle with no count installs nothing; because mode 0x0001 empties the list first, Count
  // drops from 4 to 0.
  EXPECT_EQ(1, PresetFilesInstall(empty.c_str(), language_.c_str(), 0x0001, context_.get(), 0, nullptr));
  EXPECT_EQ(UserValue(u"Count"), u"0");
}

TEST_F(BatchTest, BatchModeMakesTheInstalledCopyAndWritesTheDoneMarkers) {
  const std::u16string bundle = MakeBundle(u"b.qsb", 2, 1);
  // Mode 0x0101 writes DrvInstPresetDone and DrvInstQualityDone back into the bundle and lists the
  // installed copy under C:\_zelm.
  EXPECT_EQ(1, PresetFilesInstall(bundle.c_str(), language_.c_str(), 0x0101, context_.get(), 0, nullptr));
  EXPECT_EQ(1, DrvInstallQualityFiles(bundle.c_str(), language_.c_str(), 0x0101, context_.get()));
  EXPECT_EQ(batch_test::Read(bundle, language_, u"DrvInstPresetDone"), u"1");
  EXPECT_EQ(batch_test::Read(bundle, language_, u"DrvInstQualityDone"), u"1");
  EXPECT_EQ(UserValue(u"Count"), u"2");
  EXPECT_EQ(UserValue(u"PresetList0"), u"C:\\_zelm\\p1.qsr");
  EXPECT_EQ(UserValue(u"QualityCount"), u"1");
  // Without the batch bit no marker.
  const std::u16string plain = MakeBundle(u"c.qsb", 1, 1);
  PresetFilesInstall(plain.c_str(), language_.c_str(), 0x0001, context_.get(), 0, nullptr);
  DrvInstallQualityFiles(plain.c_str(), language_.c_str(), 0x0001, context_.get());
  EXPECT_EQ(batch_test::Read(plain, language_, u"DrvInstPresetDone"), u"<none>");
  EXPECT_EQ(batch_test::Read(plain, language_, u"DrvInstQualityDone"), u"<none>");
}

// Container sections named condition, disable or the language followed by a file name are copied
// as the sections condition, disable and the language into that file beside the bundle.
TEST_F(BatchTest, DistributionCopiesTheContainerSectionsWhole) {
  const std::u16string bundle = MakeBundle(u"dist.qsb", 1, 1);
  Write(bundle, language_, u"Deficonfiles0", u"C:\\bundle\\container.ini");
  Write(bundle, language_, u"Defqualityfiles0", u"C:\\bundle\\container.ini");
  const std::u16string container = u"C:\\bundle\\container.ini";
  Write(container, u"conditionp1.qsd", u"Group1", u"Duplex");
  Write(container, u"disablep1.qsd", paths_test::kDriverName, u"0");
  // A section longer than one read buffer arrives whole.
  Write(container, language_ + u"p1.qsd", u"Long", std::u16string(400, u'x'));
  // One hundred keys of 400 characters plus the Long key make the section over 40,000 characters
  // long.
  for (int i = 0; i < 100; ++i) {
    WCHAR key[16];
    wsprintfW(key, u"K%03d", i);
    Write(container, language_ + u"p1.qsd", key, std::u16string(400, u'y'));
  }
  Write(container, language_ + u"q1.qsq", u"qualityname", u"From container");
  Write(container, u"conditionq1.qsq", u"Group1", u"never");
  // DefaultQst in the driver ini names the bundle that the distribution reads.
  Write(driverIni_, language_, u"DefaultQst", bundle);
  EXPECT_EQ(1, DefaultBundleDistributeSections(context_.get()));
  EXPECT_EQ(batch_test::Read(u"C:\\bundle\\p1.qsd", u"condition", u"Group1"), u"Duplex");
  EXPECT_EQ(batch_test::Read(u"C:\\bundle\\p1.qsd", u"disable", paths_test::kDriverName), u"0");
  EXPECT_EQ(batch_test::Read(u"C:\\bundle\\p1.qsd", language_, u"K099"), std::u16string(400, u'y'));
  EXPECT_EQ(batch_test::Read(u"C:\\bundle\\q1.qsq", language_, u"qualityname"), u"From container");
  // The condition section meant for the quality file is not copied into it.
  EXPECT_EQ(batch_test::Read(u"C:\\bundle\\q1.qsq", u"condition", u"Group1"), u"<none>");
}

}  // namespace
