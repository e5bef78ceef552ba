// Status 56 through the exports on the sample printer, with preset entries
// the test writes into the printer's section of the settings ini.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "status/preset_status.h"
#include "store/settings_files.h"
#include "store/user_presets.h"
#include "zwin/codepage.h"
#include "zwin/machine.h"
#include "zwin/profile.h"

namespace exc_api_test {
namespace {

// The preset file that every path entry points to. SetUp writes it with kItem at 1, so kItem
// reading 1 after a set shows the file was applied.
constexpr char16_t kOutside[] = u"C:\\outside\\copies5.qst";
constexpr char16_t kMissing[] = u"C:\\outside\\missing.qst";
constexpr WORD kItem = 88;

class PresetTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    CreateDirectoryW(u"C:\\outside", nullptr);
    // A preset file with centring on (a preset item), outside the data
    // folders.
    ItemSet(ctx_, kItem, 1);
    // The file is saved before kItem is reset to 0, so only applying the file can bring the value
    // 1 back.
    ASSERT_EQ(1, DrvSaveSettingsFile(ctx_->printerHandle, kOutside, kXferPreset, ctx_));
    ItemSet(ctx_, kItem, 0);
    // Count says 20 and all 20 path keys are written, yet numbers above 16 are still refused, as
    // NumbersStopAtTheSixteenSlots checks.
    Entry(u"Count", u"20");
    for (int i = 0; i < 20; ++i) {
      WCHAR key[48];
      Entry(PresetKeyFormat(key, i, kPresetKeyPath), kOutside);
    }
    // Records count from 1 and entries from 0, so record 1 reads PresetList0 and record 16 reads
    // PresetList15. The comment holds a backslash followed by n, which the get turns into CR LF.
    Entry(u"PresetList0Name", u"First");
    Entry(u"PresetList0Comment", u"a\\nb");
    Entry(u"PresetList15Name", u"Last");
  }
  void Entry(const WCHAR* key, const WCHAR* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(PrinterSectionNameGet(ctx_), key, value, UserIniPath(ctx_)));
  }
  // The version defaults to 2; version 1 is refused at every level from 3 to 16.
  static ZelmPresetRecord Rec(uint32_t number, int version = 2) {
    ZelmPresetRecord r{};
    r.version = version;
    r.number = number;
    return r;
  }
  int Set(uint32_t number, int version = 2) {
    ZelmPresetRecord r = Rec(number, version);
    return ZELMDrvSetStatus(handle_, 56, &r, nullptr, 1);
  }
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }
  static std::string Bytes(const char16_t* path) {
    char narrow[260] = {};
    WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr);
    std::string host = zwin::MachineRoot() + "/c/" + (narrow + 3);
    for (char& ch : host)
      if (ch == '\\') ch = '/';
    std::ifstream in(host, std::ios::binary);
    if (!in) return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

};

TEST_F(PresetTest, VersionsAndLevels) {
  for (int level = 3; level <= 16; ++level) {
    SetLevel(level);
    EXPECT_EQ(Set(1, 1), -1) << level;
  }
  SetLevel(10);
  EXPECT_EQ(Set(1), -1);
  SetLevel(11);
  EXPECT_EQ(Set(1), 0);
}

TEST_F(PresetTest, NumbersStopAtTheSixteenSlots) {
  struct Case {
    uint32_t number;
    int result;
  } const cases[] = {{0, -1}, {17, -1}, {20, -1}, {0xFFFFFFFFu, -1}, {1, 0}, {16, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // Both items are reset for each case so that a refused set shows kItem at 0 and item 37 at
    // 255. For a number that is taken, item 37 holds number minus one: 16 gives 15.
    ItemSet(ctx_, kItem, 0);
    ItemSetUi(ctx_, 37, 255);
    EXPECT_EQ(Set(c.number), c.result);
    EXPECT_EQ(Item(kItem), c.result == 0 ? 1 : 0);
    EXPECT_EQ(Item(37), c.result == 0 ? static_cast<LONG>(c.number - 1) : -1);  // 255 read signed
  }
}

TEST_F(PresetTest, NamesAndComments) {
  ASSERT_EQ(Set(1), 0);
  ZelmPresetRecord r = Rec(0);
  SetLevel(13);
  // Below level 14 the get fails with error 7; from level 14 it fills 824 bytes.
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 56, &r, 2), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), 7);
  SetLevel(14);
  ASSERT_EQ(ZELMDrvGetStatus(handle_, 56, &r, 2), 824);
  EXPECT_STREQ(r.name, "First");
  EXPECT_STREQ(r.comment, "a\r\nb");
  r = Rec(16);
  ASSERT_EQ(ZELMDrvGetStatus(handle_, 56, &r, 2), 824);
  EXPECT_STREQ(r.name, "Last");
  EXPECT_STREQ(r.comment, "");
  for (uint32_t bad : {17u, 0xFFFFFFFFu}) {
    r = Rec(bad);
    EXPECT_EQ(ZELMDrvGetStatus(handle_, 56, &r, 2), -1);
    EXPECT_EQ(ZELMDrvGetLastError(handle_), 7);
  }
  // After another status no preset is current: empty texts.
  ZelmHeaderFooterRecord off{};
  off.version = 2;
  // Status 47 is set only so that no preset is current. The name is then filled with 'x' so that
  // its emptying shows.
  ASSERT_EQ(ZELMDrvSetStatus(handle_, 47, &off, nullptr, 1), 0);
  r = Rec(0);
  memset(r.name, 'x', sizeof r.name);
  ASSERT_EQ(ZELMDrvGetStatus(handle_, 56, &r, 2), 824);
  EXPECT_STREQ(r.name, "");
  EXPECT_STREQ(r.comment, "");
}

TEST_F(PresetTest, CommentLineBreaksSkipDoubleByteCharacters) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.ansiCodePage = 932;
  zwin::SetMachineProfile(p);
  // U+8868 is 0x95 0x5C in code page 932: its trail byte is '\'.
  Entry(u"PresetList1Comment", u"\u8868n\\n");
  // Record 2 reads PresetList1Comment. The 0x5C trail byte is kept as it is, and only the later
  // backslash-n becomes CR LF.
  ZelmPresetRecord r = Rec(2);
  ASSERT_EQ(ZELMDrvGetStatus(handle_, 56, &r, 2), 824);
  EXPECT_STREQ(r.comment, "\x95\x5Cn\r\n");
}

TEST_F(PresetTest, WatermarkRecheckAndPaths) {
  // A preset file naming a watermark that is not stored switches it off.
  ItemSet(ctx_, 60, 1);
  ItemSetUi(ctx_, 118, 7);
  ASSERT_EQ(1, DrvSaveSettingsFile(ctx_->printerHandle, u"C:\\outside\\wm.qst", kXferPreset, ctx_));
  Entry(u"PresetList3", u"C:\\outside\\wm.qst");
  ItemSet(ctx_, 60, 0);
  ASSERT_EQ(Set(4), 0);
  EXPECT_EQ(Item(60), 0);
  EXPECT_EQ(static_cast<LONG>(ItemGetUi(ctx_, 118, nullptr)), 0);

  // Read from outside the data folders, never written; a missing file is
  // not created; a UNC entry reads nothing.
  const std::string before = Bytes(kOutside);
  Entry(u"PresetList4", kMissing);
  Entry(u"PresetList5", u"\\\\server\\share\\p.qst");
  ItemSet(ctx_, kItem, 0);
  ASSERT_EQ(Set(1), 0);
  EXPECT_EQ(Item(kItem), 1);
  // Records 5 and 6 name the missing file and a UNC path; both sets still return 0.
  EXPECT_EQ(Set(5), 0);
  EXPECT_EQ(Set(6), 0);
  EXPECT_EQ(Bytes(kMissing), "<none>");
  EXPECT_EQ(Bytes(kOutside), before);
  // An empty entry falls back to PresetList0.
  Entry(u"PresetList6", u"");
  ItemSet(ctx_, kItem, 0);
  // Takes the entry index, not the record number, so index 6 with an empty entry reads
  // PresetList0's file.
  DrvPresetApplyByIndex(ctx_, 6);
  EXPECT_EQ(Item(kItem), 1);
  ItemSet(ctx_, kItem, 0);
  // Index 16 lies past the sixteen slots and -1 lies before them; neither applies anything, so
  // kItem stays 0.
  DrvPresetApplyByIndex(ctx_, 16);
  DrvPresetApplyByIndex(ctx_, -1);
  EXPECT_EQ(Item(kItem), 0);
}

}  // namespace
}  // namespace exc_api_test
